/*
 * Builds a find or a replace dialog whose widgets depend on the kind. The replace kind adds a
 * replacement field with Replace and Replace All buttons, and the find kind adds a direction group
 * instead. Buttons only emit request signals, and the receiver reads the current settings through
 * Options and the accessors. Find Next, Replace and Replace All stay disabled while the search
 * field is empty.
 */
#include "QuilletSearch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TQuilletSearchDialog::TQuilletSearchDialog(Kind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_kind(kind)
{
    const bool replace = kind == Kind::Replace;
    setObjectName(replace ? QStringLiteral("ReplaceDialog1") : QStringLiteral("FindDialog1"));
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    // Not modal, so the editor stays usable while the dialog is open.
    setModal(false);

    auto *fields = new QGridLayout;
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    auto *findLabel = new QLabel(tr("Fi&nd what:"), this);
    // The buddy makes the label's & shortcut move focus into the field.
    findLabel->setBuddy(m_findEdit);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findEdit, 0, 1);
    if (replace) {
        m_replaceEdit = new QLineEdit(this);
        m_replaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
        auto *replaceLabel = new QLabel(tr("Re&place with:"), this);
        replaceLabel->setBuddy(m_replaceEdit);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(m_replaceEdit, 1, 1);
    }

    m_wholeWord = new QCheckBox(tr("Match &whole word only"), this);
    m_matchCase = new QCheckBox(tr("Match &case"), this);
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    auto *options = new QHBoxLayout;
    options->addLayout(checks);
    if (!replace) {
        auto *direction = new QGroupBox(tr("Direction"), this);
        m_up = new QRadioButton(tr("&Up"), direction);
        m_down = new QRadioButton(tr("&Down"), direction);
        // Searching starts downwards.
        m_down->setChecked(true);
        auto *directionLayout = new QHBoxLayout(direction);
        directionLayout->addWidget(m_up);
        directionLayout->addWidget(m_down);
        options->addWidget(direction);
    }

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch(1);

    auto *buttons = new QVBoxLayout;
    m_findNext = new QPushButton(tr("&Find Next"), this);
    // As the default button, Find Next is pressed by Enter in either field.
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    if (replace) {
        m_replace = new QPushButton(tr("&Replace"), this);
        m_replaceAll = new QPushButton(tr("Replace &All"), this);
        buttons->addWidget(m_replace);
        buttons->addWidget(m_replaceAll);
        // Replace and Replace All exist only in the replace dialog, so only it wires them.
        connect(m_replace, &QPushButton::clicked, this, &TQuilletSearchDialog::ReplaceRequested);
        connect(m_replaceAll, &QPushButton::clicked, this,
                &TQuilletSearchDialog::ReplaceAllRequested);
    }
    auto *cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(m_findNext, &QPushButton::clicked, this, &TQuilletSearchDialog::FindNextRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_findEdit, &QLineEdit::textChanged, this, &TQuilletSearchDialog::UpdateButtons);
    // Run once so that the buttons start disabled for the empty field.
    UpdateButtons();
}

QString TQuilletSearchDialog::FindText() const
{
    return m_findEdit->text();
}

void TQuilletSearchDialog::SetFindText(const QString &text)
{
    m_findEdit->setText(text);
}

TSearchOptions TQuilletSearchDialog::Options() const
{
    TSearchOptions options;
    options.Text = m_findEdit->text();
    // In the find dialog there is no replacement field, and the replacement stays empty.
    if (m_replaceEdit)
        options.Replacement = m_replaceEdit->text();
    // The replace dialog starts and stays with the downward direction set.
    options.Down = !m_up || !m_up->isChecked();
    options.MatchCase = m_matchCase->isChecked();
    options.WholeWord = m_wholeWord->isChecked();
    return options;
}

void TQuilletSearchDialog::UpdateButtons()
{
    const bool any = !m_findEdit->text().isEmpty();
    m_findNext->setEnabled(any);
    // m_replace is null in the find dialog, and so is m_replaceAll.
    if (m_replace) {
        m_replace->setEnabled(any);
        m_replaceAll->setEnabled(any);
    }
}

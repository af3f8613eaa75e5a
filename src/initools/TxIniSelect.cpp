/*
 * Provides a dialog for picking one item from a list. The caller fills it with SetItems, may
 * preselect with SelectItem, shows it, and reads SelectedText once it closes with mrOk or
 * mrCancel. Items are sorted by folded keys, and list rows match m_items and m_shown by position.
 * The filter field only hides rows, so a row number is always an index into m_items. Selection
 * changes update the status bar through an optional describer, and every way out here ends in
 * done, which saves the placement the constructor restores.
 */
#include "TxIniSelect.h"

#include "EditorText.h"
#include "IniText.h"
#include "TxPlacement.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

TSelectSectionForm *SelectSectionForm = nullptr;

namespace {

constexpr int ItemHeight = 13;

// An item as the user sees it: UTF-8 where the bytes are UTF-8, else one character per byte, as
// the INI text editor shows such a file, so that no two names look alike on screen.
QString shown(const std::string &bytes)
{
    return EditorText::IsValidUtf8(bytes)
               ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
               : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Rows of the list box's fixed item height.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Keeps the style's width but fixes every row at ItemHeight pixels.
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
};

} // namespace

TSelectSectionForm::TSelectSectionForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QLatin1String(SelectSectionFormName));
    setWindowTitle(QStringLiteral("Select Item"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    move(332, 185);
    resize(247, 316);
    setMinimumSize(155, 142);

    m_toolBar1 = new QToolBar(this);
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setMovable(false);
    m_toolBar1->setContentsMargins(0, 0, 0, 0);
    m_toolBar1->layout()->setContentsMargins(1, 1, 1, 1);
    m_toolBar1->layout()->setSpacing(0);
    // Makes a fixed-size, text-only button and adds it to the tool bar.
    auto makeButton = [this](const char *name, const QString &text) {
        auto *button = new QToolButton(m_toolBar1);
        button->setObjectName(QLatin1String(name));
        // Set on the button itself, so that the "&" gives it its Alt shortcut.
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFixedSize(47, 21);
        // Tool bar buttons take no focus: the keyboard stays in the list.
        button->setFocusPolicy(Qt::NoFocus);
        m_toolBar1->addWidget(button);
        return button;
    };
    m_acceptBtn = makeButton("AcceptBtn", QStringLiteral("&Accept"));
    m_cancelBtn = makeButton("CancelBtn", QStringLiteral("&Cancel"));

    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(QStringLiteral("ListBox"));
    m_listBox->setFrameShape(QFrame::NoFrame);
    // Uniform sizes let the view take one row's height for all rows, which the delegate makes
    // equal.
    m_listBox->setUniformItemSizes(true);
    m_listBox->setItemDelegate(new FixedHeightDelegate(m_listBox));
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_filterEd = new QLineEdit(this);
    m_filterEd->setObjectName(QStringLiteral("FilterEd"));
    m_filterEd->setPlaceholderText(QStringLiteral("Type to narrow the list"));
    m_filterEd->setClearButtonEnabled(true);
    // Through the event filter, the field passes the list's navigation keys on to the list.
    m_filterEd->installEventFilter(this);
    // Focus given to the dialog lands in the filter field.
    setFocusProxy(m_filterEd);
    setTabOrder(m_filterEd, m_listBox);

    auto *statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusText = new QLabel(statusBar1);
    statusBar1->addWidget(m_statusText, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar1);
    layout->addWidget(m_filterEd);
    layout->addWidget(m_listBox, 1);
    layout->addWidget(statusBar1);

    connect(m_acceptBtn, &QToolButton::clicked, this, &TSelectSectionForm::AcceptBtnClick);
    connect(m_cancelBtn, &QToolButton::clicked, this, &TSelectSectionForm::CancelBtnClick);
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, &TSelectSectionForm::ListBoxClick);
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, &TSelectSectionForm::ListBoxDblClick);
    connect(m_filterEd, &QLineEdit::textChanged, this, &TSelectSectionForm::SetFilter);

    FormCreate();
}

void TSelectSectionForm::FormCreate()
{
    RestorePlacement(*this, false, true);
}

void TSelectSectionForm::SetItems(const std::vector<std::string> &items)
{
    // Sorted once by folded keys: a comparison that folded both texts each time would fold
    // every name some twenty times over for a long list.
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const std::string &item : items)
        keys.push_back(IniText::upper(item));
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable, so items whose keys are equal keep their input order; with equal keys for items 1
    // and 2, 1 stays before 2.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });

    m_items.clear();
    m_items.reserve(items.size());
    QStringList texts;
    texts.reserve(qsizetype(items.size()));
    for (size_t i : order) {
        m_items.push_back(items[i]);
        texts.append(shown(items[i]));
    }
    {
        // Cleared with signals blocked so that SetFilter does not run over the old rows; the new
        // rows all start unhidden.
        const QSignalBlocker quiet(m_filterEd);
        m_filterEd->clear();
    }
    m_shown = texts;
    // Blocked so that refilling fires no selection change; the status text is cleared by hand
    // instead.
    const QSignalBlocker blocker(m_listBox);
    m_listBox->clear();
    m_listBox->addItems(texts);
    // No row starts current; FormActivate picks the first one when the dialog is activated.
    m_listBox->setCurrentRow(-1);
    m_statusText->clear();
}

void TSelectSectionForm::SelectItem(const std::string &text)
{
    // An empty name leaves the current selection as it is.
    if (text.empty())
        return;
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&text](const std::string &s) {
        return IniText::equalsIgnoreCase(s, text);
    });
    // A name that is not listed leaves nothing selected.
    if (found == m_items.end()) {
        m_listBox->setCurrentRow(-1);
        m_listBox->clearSelection();
        return;
    }
    const int row = int(found - m_items.begin());
    // An item the filter hides is listed again: the selection is always in sight.
    if (m_listBox->isRowHidden(row)) {
        // The field is cleared silently and SetFilter is called directly, so every row is unhidden
        // in one pass.
        const QSignalBlocker quiet(m_filterEd);
        m_filterEd->clear();
        SetFilter(QString());
    }
    // Not blocked, so the selection change updates the status text through ListBoxClick.
    m_listBox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_listBox->scrollToItem(m_listBox->item(row));
}

int TSelectSectionForm::SelectedIndex() const
{
    const QList<QListWidgetItem *> selected = m_listBox->selectedItems();
    // Selected items are used, not the current row, so a current row without a selection counts as
    // none.
    return selected.isEmpty() ? -1 : m_listBox->row(selected.front());
}

std::string TSelectSectionForm::SelectedText() const
{
    const int index = SelectedIndex();
    // Rows never move while filtering, so the row is an index into m_items.
    return index < 0 ? std::string() : m_items[size_t(index)];
}

QString TSelectSectionForm::StatusText() const
{
    return m_statusText->text();
}

void TSelectSectionForm::SetFilter(const QString &text)
{
    // A text that differs from the field's is put into the field; its textChanged signal calls
    // back with equal texts, and the filtering happens then.
    if (m_filterEd->text() != text) {
        // Through the field, whose change calls back here once.
        m_filterEd->setText(text);
        return;
    }
    // Hiding rows only: the items keep their positions, so SelectedIndex still indexes m_items,
    // and a long list narrows without being rebuilt.
    int first = -1;
    m_listBox->setUpdatesEnabled(false);
    for (int row = 0; row < m_shown.size(); ++row) {
        // Matches the displayed text without regard to case; an empty filter lists every row.
        const bool listed = text.isEmpty() || m_shown[row].contains(text, Qt::CaseInsensitive);
        // Only rows whose state changes are touched.
        if (m_listBox->isRowHidden(row) == listed)
            m_listBox->setRowHidden(row, !listed);
        if (listed && first < 0)
            first = row;
    }
    m_listBox->setUpdatesEnabled(true);
    const int selected = SelectedIndex();
    // A selection that stays visible is kept. Otherwise the first listed row is selected, or, when
    // nothing is listed, the selection is cleared.
    if (selected >= 0 && !m_listBox->isRowHidden(selected)) {
        m_listBox->scrollToItem(m_listBox->item(selected));
        return;
    }
    if (first >= 0) {
        m_listBox->setCurrentRow(first, QItemSelectionModel::ClearAndSelect);
        m_listBox->scrollToItem(m_listBox->item(first));
    } else {
        m_listBox->setCurrentRow(-1);
        m_listBox->clearSelection();
        // Refreshes the status text for the now empty selection.
        ListBoxClick();
    }
}

int TSelectSectionForm::ListedCount() const
{
    int count = 0;
    for (int row = 0; row < m_listBox->count(); ++row)
        count += m_listBox->isRowHidden(row) ? 0 : 1;
    return count;
}

bool TSelectSectionForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter field keeps the keyboard; the keys that move through a list go to the list.
    if (watched == m_filterEd && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Sent to the list as a new event; returning true keeps the field from handling the
            // key as well.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_listBox, &copy);
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSelectSectionForm::AcceptBtnClick()
{
    done(mrOk);
}

void TSelectSectionForm::CancelBtnClick()
{
    done(mrCancel);
}

void TSelectSectionForm::ListBoxClick()
{
    // When a describer is set, it turns the selected name into the status text; otherwise the name
    // is shown as it is, empty when nothing is selected.
    const std::string text = m_describer ? m_describer(SelectedText()) : SelectedText();
    m_statusText->setText(shown(text));
}

void TSelectSectionForm::ListBoxDblClick()
{
    done(mrOk);
}

void TSelectSectionForm::FormActivate()
{
    // On activation, a list without a selection gets its first row, so Enter has something to
    // accept whenever there are items.
    if (SelectedIndex() < 0 && m_listBox->count() > 0)
        m_listBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    ListBoxClick();
}

void TSelectSectionForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Runs after the base class, once the window has become active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TSelectSectionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts in the filter field, so that typing narrows the list at once.
    m_filterEd->setFocus();
}

void TSelectSectionForm::keyPressEvent(QKeyEvent *event)
{
    // Enter accepts the selected item, as a double click does.
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter on its own accepts the dialog, the same as the Accept button.
        AcceptBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectSectionForm::reject()
{
    // Escape and the close button come here and end in done, so the placement is saved.
    done(mrCancel);
}

void TSelectSectionForm::done(int result)
{
    // Saved before closing, whatever the result.
    SavePlacement(*this);
    QDialog::done(result);
}

#include "TxInstallDataConfirm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

enum class Glyph { Later, All };

// Paints one 16x16 picture of a top-band button in the given colour.
QPixmap paintGlyph(Glyph glyph, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (glyph == Glyph::Later) {
        // A clock: the answer waits for another day.
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.drawLine(QPointF(8, 8), QPointF(8, 4));
        painter.drawLine(QPointF(8, 8), QPointF(11, 10));
    } else {
        // Two ticks: yes to this and to everything after it.
        painter.drawPolyline(QPolygonF({{1, 8}, {4, 11.5}, {10, 3}}));
        painter.drawPolyline(QPolygonF({{6, 8}, {9, 11.5}, {15, 3}}));
    }
    return pixmap;
}

// The two-state glyph: a normal and a greyed picture.
QIcon makeGlyph(Glyph glyph)
{
    QIcon icon;
    icon.addPixmap(
        paintGlyph(glyph, glyph == Glyph::Later ? QColor(0, 70, 160) : QColor(0, 128, 0)),
        QIcon::Normal);
    icon.addPixmap(paintGlyph(glyph, QColor(150, 150, 150)), QIcon::Disabled);
    return icon;
}

QPushButton *makeButton(QWidget *parent, const QString &text, const QString &hint, int left,
                        int top)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(hint);
    button->setGeometry(left, top, 95, 25);
    return button;
}

QPlainTextEdit *makeMemo(QWidget *panel, int top)
{
    auto *memo = new QPlainTextEdit(panel);
    // Shown for comparison only: what the user types here would never be used. The caret stays,
    // so that a memo reached with Tab shows its focus and scrolls and selects by keyboard.
    memo->setReadOnly(true);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, top, 0, 0);
    layout->addWidget(memo);
    return memo;
}

QString joinLines(const std::vector<std::string> &lines)
{
    QStringList list;
    for (const std::string &line : lines)
        list << QString::fromStdString(line);
    return list.join(QLatin1Char('\n'));
}

} // namespace

TConfirmChangeDlg::TConfirmChangeDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Install notice"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(397, 465);

    m_panel3 = new QWidget(this);
    m_panel3->setFixedHeight(39);
    m_laterBtn = makeButton(m_panel3, QStringLiteral("&Decide later"),
                            QStringLiteral("Decide all later"), 172, 8);
    m_laterBtn->setIcon(makeGlyph(Glyph::Later));
    m_allBtn = makeButton(m_panel3, QStringLiteral("&Accept All"),
                          QStringLiteral("Accept all installed data"), 284, 8);
    m_allBtn->setIcon(makeGlyph(Glyph::All));

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);

    m_panel2 = new QWidget(m_splitter);
    m_userMemo = makeMemo(m_panel2, 30);
    m_userBtn = makeButton(m_panel2, QStringLiteral("Keep your data"),
                           QStringLiteral("Keep your data and ignore installed data"), 8, 2);

    m_panel1 = new QWidget(m_splitter);
    m_qvsMemo = makeMemo(m_panel1, 36);
    m_qvsBtn = makeButton(m_panel1, QStringLiteral("Use install data"),
                          QStringLiteral("Replace your data with install data"), 8, 8);
    m_qvsBtn->setDefault(true);

    m_splitter->addWidget(m_panel2);
    m_splitter->addWidget(m_panel1);
    // The install part keeps its height when the dialog is resized; the user's part takes the
    // rest.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({465 - 39 - 3 - 204, 204});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel3);
    layout->addWidget(m_splitter, 1);

    connect(m_laterBtn, &QPushButton::clicked, this, &TConfirmChangeDlg::LaterBtnClick);
    connect(m_allBtn, &QPushButton::clicked, this, &TConfirmChangeDlg::AllBtnClick);
    connect(m_userBtn, &QPushButton::clicked, this, &TConfirmChangeDlg::UserBtnClick);
    connect(m_qvsBtn, &QPushButton::clicked, this, &TConfirmChangeDlg::QVSBtnClick);

    // The button first in reach, so that Enter answers with the default at once.
    m_qvsBtn->setFocus();
}

TMergeChoice TConfirmChangeDlg::Confirm(const std::string &caption,
                                        const std::vector<std::string> &userLines,
                                        const std::vector<std::string> &installLines)
{
    setWindowTitle(QString::fromStdString(caption));
    m_userMemo->setPlainText(joinLines(userLines));
    m_qvsMemo->setPlainText(joinLines(installLines));
    exec();
    return m_choice;
}

void TConfirmChangeDlg::showEvent(QShowEvent *event)
{
    // The focused button shows its focus from the start, not only after the first key.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void TConfirmChangeDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc answers "Decide later", as the dialog's cancel button; the base class would only
    // close the dialog, which keeps the last answer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_laterBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TConfirmChangeDlg::LaterBtnClick()
{
    Choose(TMergeChoice::mcDecideLater);
}

void TConfirmChangeDlg::AllBtnClick()
{
    Choose(TMergeChoice::mcAcceptAll);
}

void TConfirmChangeDlg::UserBtnClick()
{
    Choose(TMergeChoice::mcKeepUser);
}

void TConfirmChangeDlg::QVSBtnClick()
{
    Choose(TMergeChoice::mcUseInstall);
}

void TConfirmChangeDlg::Choose(TMergeChoice choice)
{
    m_choice = choice;
    done(int(choice));
}

/*
 * Lays out the list view's fixed window: a panel filling the whole window holds the maroon
 * word-wrapped note, the list and the OK button, all at fixed positions. OK ends the modal run
 * with mrOk, and SetItems refills the list by decoding each byte string.
 */
#include "TxShowList.h"

#include "EditorText.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Keeps the style's row width but forces every row to 13 pixels high.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

} // namespace

TShowListForm::TShowListForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ShowListForm"));
    setWindowTitle(QStringLiteral("List View"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    move(337, 172);
    // The panel below takes exactly this size, so it covers the whole window.
    setFixedSize(213, 277);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, 0, 213, 277);

    m_title = new QLabel(QStringLiteral("Note."), panel);
    m_title->setObjectName(QStringLiteral("Title"));
    m_title->setGeometry(3, 7, 206, 36);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette maroon = m_title->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_title->setPalette(maroon);

    m_list = new QListWidget(panel);
    m_list->setObjectName(QStringLiteral("List"));
    m_list->setGeometry(3, 48, 206, 193);
    // Lets the list assume all rows share one height, which holds because the delegate gives every
    // row the same 13 pixels.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new FixedHeightDelegate(m_list));

    m_okBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), panel);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setGeometry(134, 248, 75, 25);
    m_okBtn->setDefault(true);
    m_okBtn->setFocus();
    // done(mrOk) makes a modal exec() of this window return 1.
    connect(m_okBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TShowListForm::SetItems(const std::vector<std::string> &items)
{
    // Clearing first makes each call replace the texts rather than add to them.
    m_list->clear();
    for (const std::string &item : items)
        // Names from a file that is not UTF-8 one character per byte, as the section picker and
        // the INI text editor show them.
        m_list->addItem(EditorText::IsValidUtf8(item)
                            ? QString::fromUtf8(item.data(), qsizetype(item.size()))
                            : QString::fromLatin1(item.data(), qsizetype(item.size())));
}

/*
 * A frameless, stay-on-top dialog holding one list that fills its client area. FillList reads the
 * kind and the current index from the grid field in field mode or from the edit field otherwise,
 * lists that kind's unit labels and sizes the window to them. Return, Enter or any mouse press on
 * the list accepts and Esc rejects; done first runs FormClose while the dialog is visible, which
 * in field mode writes the current row back to the grid field, then resets field mode to true. The
 * list takes the focus whenever the dialog is shown or activated.
 */
#include "TxUnitsForm.h"

#include "TxFmtEdit.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The list closes the window on any mouse press, after it has selected the item under the
// mouse.
class UnitsListBox : public QListWidget
{
public:
    UnitsListBox(QWidget *parent, std::function<void()> pressed)
        : QListWidget(parent), m_pressed(std::move(pressed))
    {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler runs first, so the item under the mouse is already current when the
        // callback closes the window.
        QListWidget::mousePressEvent(event);
        m_pressed();
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

TUnitsForm::TUnitsForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("UnitsForm"));
    setWindowTitle(QStringLiteral("Units"));
    QFont designFont(QStringLiteral("MS Sans Serif"));
    designFont.setPointSize(8);
    setFont(designFont);
    resize(DesignWidth, DesignHeight);

    m_listBox1 = new UnitsListBox(this, [this] { done(QDialog::Accepted); });
    m_listBox1->setObjectName(QStringLiteral("ListBox1"));
    m_listBox1->setFrameShape(QFrame::NoFrame);
    m_listBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listBox1->setUniformItemSizes(true);
    m_listBox1->setSpacing(0);
    m_listBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sees Return, Enter and Esc before the list handles them.
    m_listBox1->installEventFilter(this);
    // Fills the designed size here; FillList reapplies this after resizing the window.
    m_listBox1->setGeometry(rect());

    FormCreate();
}

void TUnitsForm::FormCreate()
{
    m_fieldMode = true;
}

void TUnitsForm::FillList()
{
    m_listBox1->clear();
    TUnitsType kind = utNone;
    int selected = -1;
    // Without the field for the current mode, kind stays utNone and nothing is selected.
    if (m_fieldMode) {
        if (m_numField) {
            kind = m_numField->PickUnitsType();
            selected = m_numField->PickUnitsValue();
        }
    } else if (m_edit) {
        kind = m_edit->UnitsType();
        selected = m_edit->UnitsValue();
    }

    const QFontMetrics metrics(m_listBox1->font());
    int widest = 0;
    const int count = UnitCount(kind);
    for (int i = 0; i < count; ++i) {
        const QString label = QString::fromStdString(std::string(UnitLabelOf(kind, i)));
        const int width = metrics.horizontalAdvance(label);
        widest = std::max(widest, width);
        auto *item = new QListWidgetItem(label, m_listBox1);
        // Every row is ItemHeight pixels high and as wide as its label.
        item->setSizeHint(QSize(width, ItemHeight));
    }
    // An index outside the listed units leaves no row selected.
    m_listBox1->setCurrentRow(selected >= 0 && selected < count ? selected : -1);

    int windowHeight = height();
    if (count > 0)
        windowHeight = static_cast<int>(std::nearbyint(ItemHeight * (count + 0.5)));
    // A widest label of 30 pixels gives 60; one of 80 gives 90.
    resize(std::max(widest, 50) + 10, windowHeight);
    m_listBox1->setGeometry(rect());
}

void TUnitsForm::FormActivate()
{
    m_listBox1->setFocus(Qt::ActiveWindowFocusReason);
}

void TUnitsForm::FormClose()
{
    if (m_fieldMode && m_numField) {
        // An empty selection becomes a valid index, as it does for an edit field.
        const TUnitsType kind = m_numField->PickUnitsType();
        m_numField->SetPickUnitsValue(ClampUnitsIndex(kind, m_listBox1->currentRow()));
    }
    // Edit mode lasts for one showing only; a caller serving an edit field must clear field mode
    // again before each use.
    m_fieldMode = true;
}

void TUnitsForm::done(int result)
{
    // done hides the dialog, so FormClose runs once per showing even if done is called again.
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

void TUnitsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TUnitsForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TUnitsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // The result only informs the caller; in field mode FormClose writes the current row
            // back after Esc as well.
            done(key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
            // Consuming the key keeps it from the list and from the dialog's own Esc handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

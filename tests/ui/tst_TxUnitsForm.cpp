/*
 * Exercises TUnitsForm, the modal list for picking a measurement unit, in both of its modes. In
 * one mode it edits a TFmtEdit's unit, and it opens when a TFmtEditLabel tied to one or more
 * fields is clicked. In field mode it reads and writes a TUnitsPickField. Because exec() blocks,
 * PickerDriver starts a zero-delay timer before the picker opens. The timer fires inside the
 * picker's event loop, waits for the picker to become the active modal widget, presses keys or
 * clicks on it, and fails if it is left open. The helpers compare the listed items with
 * UnitLabelOf and check that no picker window is left afterwards.
 */
#include "TxUnitsForm.h"

#include "TxFmtEdit.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// Gives the labels the picker is expected to list, in unit index order.
QStringList LabelsOf(TUnitsType kind)
{
    QStringList labels;
    for (int i = 0; i < UnitCount(kind); ++i)
        labels.append(QString::fromStdString(std::string(UnitLabelOf(kind, i))));
    return labels;
}

QStringList ItemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// The first kind with `count` units.
TUnitsType KindWithUnits(int count)
{
    // Starts at code 1, so code 0 is never returned as a match; utNone is the "no such kind"
    // answer the size test asserts against.
    for (int code = 1; code < UnitsTypeCount; ++code) {
        if (UnitCount(static_cast<TUnitsType>(code)) == count)
            return static_cast<TUnitsType>(code);
    }
    return utNone;
}

// Runs `action` on the units picker once it is shown modally and active. The timer belongs to
// the test, so it never fires after it; a picker the action leaves open is rejected.
class PickerDriver
{
public:
    explicit PickerDriver(std::function<void(TUnitsForm &)> action)
    {
        m_timer.setSingleShot(true);
        // The lambda runs on the first event-loop pass, which happens inside exec() or inside the
        // modal loop that the label click starts.
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            TUnitsForm *form = nullptr;
            // Polls up to 500 times with a 10 ms wait, about five seconds, because the picker
            // becomes the active modal widget only after exec() has started.
            for (int i = 0; i < 500 && !form; ++i) {
                form = qobject_cast<TUnitsForm *>(QApplication::activeModalWidget());
                if (!form)
                    QTest::qWait(10);
            }
            if (!form) {
                ADD_FAILURE() << "the units picker did not open";
                return;
            }
            if (!QTest::qWaitForWindowActive(form)) {
                ADD_FAILURE() << "the units picker did not become active";
                // Rejecting ends the modal loop, so a failed check does not leave the test
                // hanging.
                form->reject();
                return;
            }
            // Set just before the action runs, so tests can tell a run that gave up early from one
            // that reached the picker.
            ran = true;
            action(*form);
            // Every action is expected to close the picker itself; otherwise it is closed here so
            // exec() can return.
            if (form->isVisible()) {
                ADD_FAILURE() << "the units picker is still open";
                form->reject();
            }
        });
        m_timer.start(0);
    }

    bool ran = false;

private:
    QTimer m_timer;
};

void Press(Qt::Key key)
{
    // Keys go to whichever widget has focus, which the tests expect to be the picker's list.
    QTest::keyClick(QApplication::focusWidget(), key);
}

bool PickerExists()
{
    // Scans top-level widgets, so this checks that the picker was destroyed and not just hidden.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TUnitsForm *>(widget))
            return true;
    }
    return false;
}

// --- FillList -----------------------------------------------------------------------------

struct SizeCase
{
    // Number of units of the kind under test.
    int units;
    // Expected form height in pixels for that many units.
    int height;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.units << " units";
}

class UnitsFormSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(UnitsFormSize, HeightHoldsHalfAnItemMoreThanTheList)
{
    const SizeCase &c = GetParam();
    const TUnitsType kind = KindWithUnits(c.units);
    // Every expected kind must exist in the units table, or the row is skipped as a failure.
    ASSERT_NE(kind, utNone) << "no kind with " << c.units << " units";
    TFmtEdit edit;
    edit.SetUnitsType(kind);
    edit.SetUnitsValue(1);

    TUnitsForm form;
    form.SetFieldMode(false);
    form.SetEdit(&edit);
    form.FillList();

    const QStringList labels = LabelsOf(kind);
    EXPECT_EQ(ItemsOf(form.ListBox1()), labels);
    // SetUnitsValue(1) above makes row 1 the current one.
    EXPECT_EQ(form.ListBox1()->currentRow(), 1);
    EXPECT_EQ(form.height(), c.height);
    const QFontMetrics metrics(form.ListBox1()->font());
    int widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Width is the widest label in the list's font, at least 50, plus 10; the exact pixels depend
    // on the font.
    EXPECT_EQ(form.width(), std::max(widest, 50) + 10);
    // The list fills the whole form.
    EXPECT_EQ(form.ListBox1()->geometry(), form.rect());
}

// The expected heights grow by 12 or 14 per added unit, from 32 for two units to 110 for eight.
INSTANTIATE_TEST_SUITE_P(Units, UnitsFormSize,
                         ::testing::Values(SizeCase{2, 32}, SizeCase{3, 46}, SizeCase{4, 58},
                                           SizeCase{5, 72}, SizeCase{6, 84}, SizeCase{7, 98},
                                           SizeCase{8, 110}),
                         [](const auto &info) { return std::to_string(info.param.units); });

TEST(UnitsForm, HasItsDesignedWindowSettings)
{
    TUnitsForm form;
    EXPECT_TRUE(form.FieldMode());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.objectName(), "UnitsForm");
    EXPECT_EQ(form.windowTitle(), "Units");
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // 135 x 147 is the design size, before FillList resizes the form.
    EXPECT_EQ(form.size(), QSize(135, 147));
    EXPECT_EQ(form.ListBox1()->objectName(), "ListBox1");
    EXPECT_EQ(form.ListBox1()->frameShape(), QFrame::NoFrame);
}

TEST(UnitsForm, FieldWithoutUnitsGivesEmptyListAtDesignedHeight)
{
    TFmtEdit edit;
    TUnitsForm form;
    form.SetFieldMode(false);
    form.SetEdit(&edit);
    form.FillList();
    EXPECT_EQ(form.ListBox1()->count(), 0);
    // With no labels the width formula gives max(0, 50) + 10 = 60, and the height keeps its design
    // value of 147.
    EXPECT_EQ(form.size(), QSize(60, 147));
}

TEST(UnitsForm, ThicknessListsLengthUnitsWithCurrentSelected)
{
    TFmtEdit edit;
    edit.SetUnitsType(utLengthSec);
    edit.SetUnitsBase(2);
    edit.SetUnitsValue(2);
    TUnitsForm form;
    form.SetFieldMode(false);
    form.SetEdit(&edit);
    form.FillList();
    EXPECT_EQ(ItemsOf(form.ListBox1()), (QStringList{"m", "cm", "mm", "inch", "ft"}));
    // Base 2 and value 2 select row 2, "mm"; five units give the height 72 that matches
    // SizeCase{5, 72}.
    EXPECT_EQ(form.ListBox1()->currentRow(), 2);
    EXPECT_EQ(form.height(), 72);
}

// --- Field mode (grid field definitions) --------------------------------------------------

struct FakeField : TUnitsPickField
{
    TUnitsType PickUnitsType() const override { return kind; }
    int PickUnitsValue() const override { return index; }
    void SetPickUnitsValue(int value) override
    {
        index = value;
        // Counting writes lets a test check that the picker writes the field exactly once.
        ++writes;
    }

    TUnitsType kind = utLengthSec;
    int index = 0;
    int writes = 0;
};

TEST(UnitsForm, FieldModeReadsAndWritesTheFieldDefinition)
{
    FakeField field;
    field.index = 3;
    TUnitsForm form;
    // Giving the form a pick field makes it read the unit kind and current index from that field
    // instead of from an edit.
    form.SetNumField(&field);
    form.move(100, 100);
    form.FillList();
    EXPECT_EQ(ItemsOf(form.ListBox1()), LabelsOf(utLengthSec));
    EXPECT_EQ(form.ListBox1()->currentRow(), 3);

    PickerDriver driver([](TUnitsForm &picker) {
        EXPECT_EQ(QApplication::focusWidget(), picker.ListBox1());
        // Down moves from row 3 to row 4, and Return writes 4 to the field.
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
    });
    form.exec();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(field.index, 4);
    EXPECT_EQ(field.writes, 1);
    EXPECT_TRUE(form.FieldMode());
}

TEST(UnitsForm, FieldModeWritesAValidIndexForAStoredOneOutOfRange)
{
    FakeField field;
    // Index 9 is past the five length units.
    field.index = 9;
    TUnitsForm form;
    form.SetNumField(&field);
    form.FillList();
    PickerDriver driver([](TUnitsForm &) { Press(Qt::Key_Escape); });
    form.exec();
    EXPECT_TRUE(driver.ran);
    EXPECT_GE(field.index, 0);
    // Even though Escape is pressed, a value in range is written back.
    EXPECT_LT(field.index, UnitCount(utLengthSec));
}

// --- Units label click --------------------------------------------------------------------

// A window with two thickness fields (100 mm and 250 mm) tied to one units label.
class UnitsLabelClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Owned by the fixture, so the two edits and the label, which are its children, are
        // destroyed with it.
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_label = new TFmtEditLabel(m_window.get());
        layout->addWidget(m_label);
        for (double value : {100.0, 250.0}) {
            auto *edit = new TFmtEdit(m_window.get());
            edit->SetFormatStr("%0.1f");
            edit->SetUnitsType(utLengthSec);
            edit->SetUnitsBase(2);
            edit->SetUnitsLabel(m_label);
            // Base 2 and value 2 show both fields in mm, the third of the five length units.
            edit->SetUnitsValue(2);
            edit->SetValue(value);
            // Records each field whose unit the picker changed, in the order the fields are told.
            edit->SetOnUnitsEdited([this](TxCustomEdit *sender) { m_unitsEdited.append(sender); });
            layout->addWidget(edit);
            m_edits.append(edit);
        }
        m_label->SetOnClick([this](TFmtEditLabel *sender) {
            EXPECT_EQ(sender, m_label);
            ++m_clicks;
        });
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The window must be active, or the focus and mouse clicks the tests rely on are not
        // delivered.
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_edits[0]->setFocus();
    }

    void ClickLabel() { QTest::mouseClick(m_label, Qt::LeftButton); }

    std::unique_ptr<QWidget> m_window;
    TFmtEditLabel *m_label = nullptr;
    QList<TFmtEdit *> m_edits;
    QList<TxCustomEdit *> m_unitsEdited;
    int m_clicks = 0;
};

TEST_F(UnitsLabelClick, PickerOpensAtCursorAndAppliesTheChoiceToEveryField)
{
    QCursor::setPos(200, 150);
    // Read back because the platform may not put the cursor exactly where it was asked.
    const QPoint cursor = QCursor::pos();
    PickerDriver driver([cursor](TUnitsForm &picker) {
        // The picker opens 5 pixels right of and below the cursor.
        EXPECT_EQ(picker.pos(), cursor + QPoint(5, 5));
        EXPECT_FALSE(picker.FieldMode());
        EXPECT_EQ(QApplication::focusWidget(), picker.ListBox1());
        EXPECT_EQ(ItemsOf(picker.ListBox1()), (QStringList{"m", "cm", "mm", "inch", "ft"}));
        EXPECT_EQ(picker.ListBox1()->currentRow(), 2);
        // Down moves from mm to inch, and Return applies it.
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
    });
    ClickLabel();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(m_edits[0]->UnitsValue(), 3);
    EXPECT_EQ(m_edits[1]->UnitsValue(), 3);
    // 100 mm becomes 3.94 inch and 250 mm becomes 9.84 inch.
    EXPECT_EQ(m_edits[0]->text(), "3.94");
    EXPECT_EQ(m_edits[1]->text(), "9.84");
    EXPECT_EQ(m_label->text(), "inch");
    // Both fields are reported, in the order they were tied to the label.
    EXPECT_EQ(m_unitsEdited, (QList<TxCustomEdit *>{m_edits[0], m_edits[1]}));
    // The label's own click handler runs once, besides opening the picker.
    EXPECT_EQ(m_clicks, 1);
    EXPECT_FALSE(PickerExists());
}

TEST_F(UnitsLabelClick, EscAtOnceKeepsTheUnit)
{
    PickerDriver driver([](TUnitsForm &) { Press(Qt::Key_Escape); });
    ClickLabel();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(m_edits[0]->UnitsValue(), 2);
    EXPECT_EQ(m_edits[0]->text(), "100.0");
    EXPECT_EQ(m_label->text(), "mm");
    // Both fields are still reported as edited, even though their unit did not change.
    EXPECT_EQ(m_unitsEdited.size(), 2);
}

TEST_F(UnitsLabelClick, EscAppliesTheUnitSelectedBeforeIt)
{
    PickerDriver driver([](TUnitsForm &) {
        // Up moves from mm to cm, and Escape applies it instead of discarding it: 100 mm is shown
        // as 10.00 cm.
        Press(Qt::Key_Up);
        Press(Qt::Key_Escape);
    });
    ClickLabel();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(m_edits[0]->UnitsValue(), 1);
    EXPECT_EQ(m_edits[0]->text(), "10.00");
    EXPECT_EQ(m_label->text(), "cm");
}

TEST_F(UnitsLabelClick, AnyMouseButtonOnTheListPicksAndCloses)
{
    // A left click on row 4 picks ft, then a right click on row 0 picks m; each pass opens a new
    // picker.
    for (const auto &[button, row, label] :
         {std::tuple{Qt::LeftButton, 4, "ft"}, std::tuple{Qt::RightButton, 0, "m"}}) {
        PickerDriver driver([button, row](TUnitsForm &picker) {
            QListWidget *list = picker.ListBox1();
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), button, Qt::NoModifier, at);
        });
        ClickLabel();
        EXPECT_TRUE(driver.ran);
        EXPECT_EQ(m_edits[0]->UnitsValue(), row);
        EXPECT_EQ(m_label->text(), label);
    }
    // After the last pass the field is in metres, so 100 mm is shown as 0.100.
    EXPECT_EQ(m_edits[0]->text(), "0.100");
}

TEST_F(UnitsLabelClick, LabelWithoutFieldsOnlyFiresItsClick)
{
    TFmtEditLabel lone(m_window.get());
    int clicks = 0;
    lone.SetOnClick([&clicks](TFmtEditLabel *) { ++clicks; });
    lone.show();
    // A picker that opens anyway would block: close it and fail.
    QTimer guard;
    // After 100 ms, any modal widget that opened is closed so the test can go on and report the
    // failure.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a picker opened";
            modal->close();
        }
    });
    guard.start(100);
    QTest::mouseClick(&lone, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(PickerExists());
}

TEST_F(UnitsLabelClick, FieldDestroyedFirstLeavesTheOthersWorking)
{
    // Deleting a field removes it from the label's list of tied fields.
    delete m_edits.takeFirst();
    ASSERT_EQ(m_label->Edits(), QList<TxCustomEdit *>{m_edits[0]});
    PickerDriver driver([](TUnitsForm &picker) {
        // The remaining field still sets the current row to mm.
        EXPECT_EQ(picker.ListBox1()->currentRow(), 2);
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
    });
    ClickLabel();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(m_edits[0]->text(), "9.84");
    EXPECT_EQ(m_unitsEdited, QList<TxCustomEdit *>{m_edits[0]});
}

TEST_F(UnitsLabelClick, HandlerMayDestroyALaterField)
{
    // While the picker's choice is applied to the first field, its handler deletes the second
    // field, which the apply step has not reached yet.
    m_edits[0]->SetOnUnitsEdited([this](TxCustomEdit *) { delete m_edits.takeLast(); });
    PickerDriver driver([](TUnitsForm &) {
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
    });
    ClickLabel();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(m_edits.size(), 1);
    EXPECT_EQ(m_edits[0]->text(), "3.94");
    // The deleted field is gone from the label's list, and the first field still received the new
    // unit.
    EXPECT_EQ(m_label->Edits(), QList<TxCustomEdit *>{m_edits[0]});
}

} // namespace

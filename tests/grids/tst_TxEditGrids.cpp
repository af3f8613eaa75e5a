// The edit grid in a window: what a selected cell hands the editor, the editing aids (property
// editor, pull-down list, spin buttons), enumerated cells, heading clicks, disabled fields and
// their painting, focus entry and the default column width. Driven through a column grid.

#include "ColGridFixture.h"
#include "TxUnitsForm.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

using Texts = std::vector<std::string>;

// Definitions with one of each kind of field: plain, spin, enumerated, property editor.
const std::vector<std::string> MixedDefs = {
    "#; ; ;",
    "Name; %S; ; NPE",
    "L; %0.0f; mm; Spin; 0; 10000",
    "Type; enum; ; A; B; C",
    "Note; %S; ; PE",
    "Many; enum; ; one; two; three; four; five; six; seven; eight; nine; ten",
    "Off; %0.1f; ; Spin; 0; 10",
};

// Fixture for most tests in this file. Each test starts with a 560 by 160 grid of 4 rows built
// from MixedDefs, with column 6 ("Off") disabled. Column 2 spins over 0..10000, column 3 lists A,
// B and C, column 4 has a property editor, and column 5 lists ten items.
class EditGrid : public ColGridWindow
{
protected:
    // The field definitions are applied after the row count, and field 6 is disabled only once its
    // definition exists. The final assert stops every test at once if the grid recorded any
    // message while taking MixedDefs.
    void SetUp() override
    {
        ColGridWindow::SetUp();
        grid->setFixedSize(560, 160);
        grid->SetRowCount(4);
        grid->SetFieldDefList(MixedDefs);
        grid->SetFieldEnabled(6, false);
        ASSERT_TRUE(grid->messages.empty());
    }

    // Sets the column before the row, then runs pending events so the aid buttons are shown or
    // hidden before the caller checks them.
    void select(int col, int row)
    {
        grid->SetCurCol(col);
        grid->SetCurRow(row);
        QApplication::processEvents();
    }

    // A button's rectangle in the grid's client (viewport) coordinates.
    QRect inViewport(const QWidget *button) const
    {
        // The buttons are positioned in the grid's own coordinates, while CellBounds is compared
        // in viewport coordinates. Mapping the button's position into the viewport lets the two
        // rectangles be compared directly.
        return QRect(grid->viewport()->mapFrom(grid, button->pos()), button->size());
    }
};

// After the units change, the display range is the held 0..10000 mm shown in metres, so 0..10.
// Typing 5 displays "5.000" and stores 5000.0, since the held value stays in millimetres.
TEST_F(EditGrid, SelectedCellHandsTheEditorItsFieldsFormatAndDisplayRange)
{
    grid->SetFieldUnits(2, utLengthSec, 2, 0, ft_Fixed, 1.0, 0.0); // mm held, m shown
    select(2, 1);
    EXPECT_EQ(grid->EditFormat(), "%0.3f");
    EXPECT_EQ(grid->EditRangeLo(), 0);
    EXPECT_EQ(grid->EditRangeHi(), 10);
    EXPECT_EQ(grid->ActiveNumField(), &grid->Field(2));
    EXPECT_EQ(grid->ActiveEnumField(), nullptr);
    // Selecting the enumerated cell clears the format and range. ActiveNumField still points at
    // column 2, which the next assertion checks.
    select(3, 2);
    EXPECT_EQ(grid->EditFormat(), "");
    EXPECT_EQ(grid->EditRangeHi(), 0);
    EXPECT_EQ(grid->ActiveEnumField(), &grid->Field(3));
    // The spin buttons keep the last numeric field.
    EXPECT_EQ(grid->ActiveNumField(), &grid->Field(2));

    // The first typed character opens the in-place editor, which copies its range and format from
    // the selected numeric field.
    show();
    select(2, 1);
    QTest::keyClicks(grid, QStringLiteral("5"));
    TxInplaceEdit *editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->RangeHi(), 10);
    EXPECT_EQ(editor->FormatStr(), QStringLiteral("%0.3f"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("5.000"));
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(5000.0));
}

// The definitions are set again after item numbers are switched on. Clicks on the heading row (row
// 0) and the number column (column 0) leave the current cell at (2, 2). Setting row 0 or column 0
// directly is ignored as well.
TEST_F(EditGrid, HeadingAndItemNumberCellsNeverBecomeCurrent)
{
    grid->SetShowItemNumbers(true);
    grid->SetFieldDefList(MixedDefs);
    show();
    select(2, 2);
    click(2, 0);
    click(0, 3);
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_EQ(grid->CurRow(), 2);
    grid->SetCurRow(0);
    grid->SetCurCol(0);
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_EQ(grid->CurRow(), 2);
    // A click on an ordinary cell both moves the current cell and records its column as the
    // clicked field.
    click(4, 3);
    EXPECT_EQ(grid->CurCol(), 4);
    EXPECT_EQ(grid->CurRow(), 3);
    EXPECT_EQ(grid->ClickedField(), 4);
}

// Field 6 is current (ActiveField) but gets no spin buttons and is not the active numeric field.
// Neither typing nor F2 opens an editor, so the cell keeps "0.0".
TEST_F(EditGrid, DisabledFieldIsWrittenButNeverEditedAndShowsNoAid)
{
    show();
    select(6, 1);
    EXPECT_FALSE(grid->SpinUpButton()->isVisible());
    EXPECT_EQ(grid->ActiveField(), &grid->Field(6));
    EXPECT_NE(grid->ActiveNumField(), &grid->Field(6));
    QTest::keyClicks(grid, QStringLiteral("7"));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    EXPECT_EQ(grid->CellText(6, 1), QStringLiteral("0.0"));
    // Writing from code still works on a disabled field. 7.25 under the field's %0.1f format is
    // shown as "7.2".
    grid->SetCellValue(6, 1, 7.25);
    EXPECT_EQ(grid->CellText(6, 1), QStringLiteral("7.2"));

    // Enabled again, it edits.
    grid->SetFieldEnabled(6, true);
    QTest::keyClicks(grid, QStringLiteral("3"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
}

// The sampled cells are filled with long values so there is text to sample. The current cell is
// moved to (1, 1) so no highlight covers either sampled cell.
TEST_F(EditGrid, DisabledFieldsArePaintedInGrey)
{
    grid->SetCellValue(2, 2, 8888.0);
    grid->SetCellValue(6, 2, 8.8);
    show();
    select(1, 1);
    const QImage image = shot();
    const QColor enabled = textColourIn(image, grid->CellBounds(2, 2));
    const QColor disabled = textColourIn(image, grid->CellBounds(6, 2));
    EXPECT_EQ(enabled, grid->palette().color(QPalette::Text));
    EXPECT_EQ(disabled, grid->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_NE(enabled, disabled);
}

// With focus moved elsewhere, the current cell's text must still be drawn in its field's normal
// colour. That is the normal text colour for column 2 and the disabled colour for column 6.
TEST_F(EditGrid, CurrentCellOfAGridWithoutFocusKeepsItsTextVisible)
{
    grid->SetCellValue(2, 2, 8888.0);
    grid->SetCellValue(6, 2, 8.8);
    show();
    for (int col : {2, 6}) {
        select(col, 2);
        other->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(grid->hasFocus());
        const QColor expected = col == 2
                                    ? grid->palette().color(QPalette::Text)
                                    : grid->palette().color(QPalette::Disabled, QPalette::Text);
        EXPECT_EQ(textColourIn(shot(), grid->CellBounds(col, 2)), expected) << col;
        // Focus goes back to the grid so the next round's select and focus change start from the
        // same state.
        grid->setFocus();
    }
}

// One row per column of MixedDefs. Only spin, enumerated and property-editor fields show an aid.
// Column 6 is a spin field, but being disabled it shows none.
TEST_F(EditGrid, AidsSitBesideTheSelectedCellByStyle)
{
    show();
    struct Case
    {
        int col;
        bool propEdit, pullDown, spin;
    };
    const Case cases[] = {
        {1, false, false, false}, {2, false, false, true}, {3, false, true, false},
        {4, true, false, false},  {5, false, true, false}, {6, false, false, false},
    };
    for (const Case &c : cases) {
        select(c.col, 2);
        EXPECT_EQ(grid->PropEditButton()->isVisible(), c.propEdit) << c.col;
        EXPECT_EQ(grid->PullDownButton()->isVisible(), c.pullDown) << c.col;
        EXPECT_EQ(grid->SpinUpButton()->isVisible(), c.spin) << c.col;
        EXPECT_EQ(grid->SpinDownButton()->isVisible(), c.spin) << c.col;
    }
    // At the cell's right edge, as high as its row; the spin buttons split that height.
    select(2, 2);
    const QRect cell = grid->CellBounds(2, 2);
    const QRect up = inViewport(grid->SpinUpButton());
    const QRect down = inViewport(grid->SpinDownButton());
    // The button's last pixel lies one past the cell's last pixel. Each button is as wide as the
    // row is high. The two buttons stack without a gap and their heights add up to the row height.
    EXPECT_EQ(up.right(), cell.right() + 1);
    EXPECT_EQ(up.top(), cell.top());
    EXPECT_EQ(up.width(), cell.height());
    EXPECT_EQ(up.height() + down.height(), cell.height());
    EXPECT_EQ(down.top(), up.bottom() + 1);
    // They follow the cell when its column is widened.
    grid->SetColWidths(1, grid->ColWidths(1) + 30);
    QApplication::processEvents();
    EXPECT_EQ(inViewport(grid->SpinUpButton()).right(), grid->CellBounds(2, 2).right() + 1);
    // The editor covers the cell: the spin buttons go, the pull-down button stays.
    QTest::keyClicks(grid, QStringLiteral("4"));
    EXPECT_FALSE(grid->SpinUpButton()->isVisible());
}

// Column 2 spins by 1 within 0..10000. `stored` counts the store handler's calls, so each spin
// that changes the value must call it exactly once.
TEST_F(EditGrid, SpinButtonsStepWithinTheRange)
{
    show();
    select(2, 1);
    int stored = 0;
    grid->OnDoSetData = [&](TxDrawGrid *, int32_t, int32_t) { ++stored; };
    // The handler is installed first, yet writing 10000 from code adds no call: stored is still 0
    // after the next click.
    grid->SetCellValue(2, 1, 10000.0);
    // Up at the top (10000) changes nothing and stores nothing. Down gives 9999 and the first
    // call.
    QTest::mouseClick(grid->SpinUpButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("10000"));
    EXPECT_EQ(stored, 0);
    QTest::mouseClick(grid->SpinDownButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("9999"));
    EXPECT_EQ(stored, 1);
    grid->SetCellValue(2, 1, 0.0);
    // Down at the bottom (0) changes nothing. Up gives 1, the second call, so stored reaches 2.
    QTest::mouseClick(grid->SpinDownButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("0"));
    QTest::mouseClick(grid->SpinUpButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("1"));
    EXPECT_EQ(stored, 2);
    // A cell that holds no number does not spin.
    grid->SetCellText(2, 1, QStringLiteral("abc"));
    QTest::mouseClick(grid->SpinUpButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("abc"));
}

// The handler receives the cell's current value and may change it. The change is stored only when
// the handler returns 1. Returns of 2 and 0 leave the cell as it was, even though the handler
// overwrote `value` each time.
TEST_F(EditGrid, PropertyEditorStoresOnlyWhatItsHandlerAccepts)
{
    int answer = 1;
    std::vector<TCellValue> seen;
    grid->Field(4).SetOnPropEdit([&](TCellValue &value) {
        seen.push_back(value);
        value = std::string("changed");
        return answer;
    });
    grid->SetCellValue(4, 1, std::string("first"));
    show();
    select(4, 1);
    ASSERT_TRUE(grid->PropEditButton()->isVisible());
    QTest::mouseClick(grid->PropEditButton(), Qt::LeftButton);
    EXPECT_EQ(grid->CellText(4, 1), QStringLiteral("changed"));
    for (int other : {2, 0}) {
        answer = other;
        grid->SetCellValue(4, 1, std::string("kept"));
        QTest::mouseClick(grid->PropEditButton(), Qt::LeftButton);
        EXPECT_EQ(grid->CellText(4, 1), QStringLiteral("kept")) << other;
    }
    // `seen` proves the handler was called once per click and each time got the cell's value at
    // that moment, not its own earlier output.
    EXPECT_EQ(seen, (std::vector<TCellValue>{std::string("first"), std::string("kept"),
                                             std::string("kept")}));
}

// Column 3 holds A, B and C. Value 2 selects "C", so item indices start at 0.
TEST_F(EditGrid, EnumeratedCellsCycleWithArrowsAndDoubleClicks)
{
    show();
    select(3, 1);
    grid->SetCellValue(3, 1, std::int64_t(2));
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("C"));
    // Right on "C" wraps to "A" and is consumed by the cycle: the current column stays 3. Left on
    // "A" wraps back to "C", then gives "B".
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("A"));
    EXPECT_EQ(grid->CurCol(), 3);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("C"));
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("B"));
    // A double click steps forward one item, from "B" to "C".
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(3, 1));
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("C"));
    // A text that is no item steps to the first item forwards, the last backwards.
    for (auto [forward, expected] : {std::pair{true, "A"}, std::pair{false, "C"}}) {
        grid->SetCellText(3, 1, QStringLiteral("zzz"));
        grid->CycleEnum(forward);
        EXPECT_EQ(grid->CellText(3, 1).toStdString(), expected);
    }
    // On other fields the arrows move the current cell.
    select(4, 1);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->CurCol(), 3);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("C"));
    // A disabled enumerated field does not cycle.
    grid->SetFieldEnabled(3, false);
    QTest::keyClick(grid, Qt::Key_Right);
    grid->CycleEnum(true);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("C"));
    EXPECT_EQ(grid->CurCol(), 4);
}

// The list's current row starts at 0 for a cell that has not been set.
TEST_F(EditGrid, PullDownListOpensBelowTheCellAndStoresTheChosenItem)
{
    show();
    select(3, 2);
    ASSERT_TRUE(grid->PullDownButton()->isVisible());
    QTest::mouseClick(grid->PullDownButton(), Qt::LeftButton);
    TMyListBox *list = grid->PullDownList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    // Three items: four item heights asked for, of which the list shows the whole items that
    // fit inside its border.
    const int itemHeight = grid->DefaultRowHeight();
    EXPECT_EQ(list->height(), 3 * itemHeight + 2 * list->frameWidth());
    const QPoint cellOnScreen = grid->viewport()->mapToGlobal(grid->CellBounds(3, 2).topLeft());
    // The list's top-left corner sits one grid line in from the cell's left edge. Its top is one
    // row height below the cell's top, so the list opens directly beneath the cell.
    EXPECT_EQ(list->geometry().left(), cellOnScreen.x() + grid->GridLineWidth());
    EXPECT_EQ(list->geometry().top(),
              cellOnScreen.y() + grid->GridLineWidth() + grid->DefaultRowHeight());
    EXPECT_GE(list->width(), grid->CellBounds(3, 2).width());

    // Each key release stores the item; Enter closes the list.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(grid->CellText(3, 2), QStringLiteral("B"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(grid->CellText(3, 2), QStringLiteral("C"));
    // Return hides the list and gives focus back to the grid.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(grid->hasFocus());

    // A click on an item stores it and closes the list.
    QTest::mouseClick(grid->PullDownButton(), Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(grid->CellText(3, 2), QStringLiteral("A"));
    EXPECT_FALSE(list->isVisible());

    // Escape closes it without a change.
    QTest::mouseClick(grid->PullDownButton(), Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(grid->CellText(3, 2), QStringLiteral("A"));

    // Ten items: six item heights asked for, five whole items shown, with a scroll bar.
    select(5, 2);
    QTest::mouseClick(grid->PullDownButton(), Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 10);
    EXPECT_EQ(list->height(), 5 * itemHeight + 2 * list->frameWidth());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
}

// The definitions are set again after growing to 40 rows. Selecting row 30 scrolls the view, so
// cell positions no longer match their unscrolled places.
TEST_F(EditGrid, AidsAndPullDownListFollowAScrolledViewAndAnOpenEditor)
{
    grid->SetRowCount(40);
    grid->SetFieldDefList(MixedDefs);
    show();
    select(3, 30);
    ASSERT_GT(grid->FirstRow(), 1);
    ASSERT_TRUE(grid->PullDownButton()->isVisible());
    EXPECT_EQ(inViewport(grid->PullDownButton()).right(), grid->CellBounds(3, 30).right() + 1);
    EXPECT_EQ(inViewport(grid->PullDownButton()).top(), grid->CellBounds(3, 30).top());

    // An editor open on the enumerated cell: the item chosen in the list replaces its text.
    QTest::keyClicks(grid, QStringLiteral("x"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    ASSERT_TRUE(grid->PullDownButton()->isVisible());
    QTest::mouseClick(grid->PullDownButton(), Qt::LeftButton);
    TMyListBox *list = grid->PullDownList();
    ASSERT_TRUE(list->isVisible());
    const QPoint cellOnScreen = grid->viewport()->mapToGlobal(grid->CellBounds(3, 30).topLeft());
    EXPECT_EQ(list->geometry().left(), cellOnScreen.x() + grid->GridLineWidth());
    EXPECT_EQ(list->geometry().top(),
              cellOnScreen.y() + grid->GridLineWidth() + grid->DefaultRowHeight());
    // The typed "x" is no item; the key goes to the item after the list's current one.
    QTest::keyClick(list, Qt::Key_Down);
    // The test only requires that Down leaves some item current. It then checks that the item's
    // text ends up in the cell. If the editor is still open, its text must match that item and
    // Return commits it.
    ASSERT_GE(list->currentRow(), 0);
    const QString chosen = list->currentItem()->text();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(grid->CellText(3, 30), chosen);
    if (grid->InplaceEditor()->isVisible()) {
        EXPECT_EQ(grid->InplaceEditor()->text(), chosen);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    }
    EXPECT_EQ(grid->CellText(3, 30), chosen);
    // Row 29 keeps "A", the text an untouched enumerated cell shows. This proves only the scrolled
    // cell was written.
    EXPECT_EQ(grid->CellText(3, 29), QStringLiteral("A"));

    // Spin buttons on a scrolled cell step that cell only.
    select(2, 35);
    ASSERT_TRUE(grid->SpinUpButton()->isVisible());
    EXPECT_EQ(inViewport(grid->SpinUpButton()).top(), grid->CellBounds(2, 35).top());
    QTest::mouseClick(grid->SpinUpButton(), Qt::LeftButton);
    // Up takes the empty spin cell of row 35 to "1". Row 34 stays "0".
    EXPECT_EQ(grid->CellText(2, 35), QStringLiteral("1"));
    EXPECT_EQ(grid->CellText(2, 34), QStringLiteral("0"));
    // Scrolled away, the buttons hide; back, they return beside the cell.
    grid->SetFirstRow(1);
    QApplication::processEvents();
    EXPECT_FALSE(grid->SpinUpButton()->isVisible());
    grid->SetFirstRow(30);
    QApplication::processEvents();
    ASSERT_TRUE(grid->SpinUpButton()->isVisible());
    EXPECT_EQ(inViewport(grid->SpinUpButton()).top(), grid->CellBounds(2, 35).top());
}

// Ways the selected cell leaves the view: it ends up just past the right or bottom edge (its
// neighbour before it still whole), and is brought back by undoing the change.
enum class Leave { ColumnBeforeWidened, GridNarrowed, GridLowered };

// Runs each test three ways. Each Leave value pushes the selected cell just out of view, and
// comeBack undoes the change. `saved` holds the grid size and the width of the column before the
// cell, taken in leave.
class EditGridEdges : public EditGrid, public testing::WithParamInterface<Leave>
{
protected:
    // Gives the grid a client (viewport) area of the given size; scroll bars that come or go on
    // the way are allowed for.
    void setClient(int width, int height)
    {
        // Resizing can add or remove a scroll bar, which changes the viewport again. The loop
        // corrects up to three times. For example, for a 300-wide client from a 560 grid with a
        // 540 viewport, the grid is first set to 320 wide.
        for (int i = 0; i < 3 && grid->viewport()->size() != QSize(width, height); ++i) {
            grid->setFixedSize(grid->width() + width - grid->viewport()->width(),
                               grid->height() + height - grid->viewport()->height());
            QApplication::processEvents();
        }
        ASSERT_EQ(grid->viewport()->size(), QSize(width, height));
    }

    // `saved` is taken before any change so comeBack can restore either the column width or the
    // grid size.
    void leave(int col, int row)
    {
        saved = {grid->size(), grid->ColWidths(col - 1)};
        const QRect cell = grid->CellBounds(col, row);
        const QSize client = grid->viewport()->size();
        switch (GetParam()) {
        // For example, with a 540-wide client and the column before starting at 130, its width
        // becomes 410. It then ends on pixel 539, and the cell starts at 540.
        case Leave::ColumnBeforeWidened:
            // The column before ends on the last client pixel; the cell starts one past it.
            grid->SetColWidths(col - 1,
                               client.width() - grid->CellBounds(col - 1, row).left());
            break;
        case Leave::GridNarrowed:
            // A client width (or height) of cell.left() - 1 (or cell.top() - 1) ends the client
            // before the cell's first pixel.
            setClient(cell.left() - 1, client.height());
            break;
        case Leave::GridLowered:
            setClient(client.width(), cell.top() - 1);
            break;
        }
        QApplication::processEvents();
        // The tests rely on CellBounds returning a null rectangle for a cell that is not in view.
        ASSERT_TRUE(grid->CellBounds(col, row).isNull()) << "the cell has left the view";
    }

    void comeBack(int col)
    {
        if (GetParam() == Leave::ColumnBeforeWidened)
            grid->SetColWidths(col - 1, saved.second);
        else
            grid->setFixedSize(saved.first);
        QApplication::processEvents();
    }

    std::pair<QSize, int> saved;
};

// The row's texts already show the editor's "4". The typed "77" must not appear in any cell of row
// 2 while the cell is out of view.
TEST_P(EditGridEdges, OpenEditorHidesWithItsCellTakesNoKeysAndFollowsItBack)
{
    show();
    select(2, 2);
    QTest::keyClicks(grid, QStringLiteral("4"));
    TxInplaceEdit *editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    const Texts before = rowTexts(2);
    ASSERT_EQ(before.at(2), "4");
    leave(2, 2);
    EXPECT_FALSE(editor->isVisible());
    // Keys typed now would reach a cell the user cannot see: they change nothing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("77"));
    EXPECT_EQ(rowTexts(2), before);
    comeBack(2);
    // On return the editor reappears over the cell's new bounds with its unfinished text. Return
    // then commits "4".
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), grid->CellBounds(2, 2));
    EXPECT_EQ(editor->text(), QStringLiteral("4"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("4"));
}

// Each case holds a pointer to a grid member function that returns the button. This lets one loop
// check both spin buttons and the pull-down button.
TEST_P(EditGridEdges, AidButtonsHideWithTheirCellAndFollowItBack)
{
    show();
    struct Case
    {
        int col;
        QToolButton *(TxEditGrid::*button)() const;
    };
    const Case cases[] = {{2, &TxEditGrid::SpinUpButton},
                          {2, &TxEditGrid::SpinDownButton},
                          {3, &TxEditGrid::PullDownButton}};
    for (const Case &c : cases) {
        select(c.col, 2);
        QToolButton *button = (grid->*c.button)();
        ASSERT_TRUE(button->isVisible()) << c.col;
        leave(c.col, 2);
        EXPECT_FALSE(button->isVisible()) << c.col;
        comeBack(c.col);
        ASSERT_TRUE(button->isVisible()) << c.col;
        EXPECT_EQ(inViewport(button).right(), grid->CellBounds(c.col, 2).right() + 1) << c.col;
        // The spin-down button sits below the spin-up button, so its expected top is offset by the
        // up button's height.
        EXPECT_EQ(inViewport(button).top(), grid->CellBounds(c.col, 2).top()
                                                 + (c.button == &TxEditGrid::SpinDownButton
                                                        ? grid->SpinUpButton()->height()
                                                        : 0))
            << c.col;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EditGridEdges,
                         testing::Values(Leave::ColumnBeforeWidened, Leave::GridNarrowed,
                                         Leave::GridLowered),
                         [](const auto &info) {
                             // Gives each instantiation a readable test name suffix instead of an
                             // index.
                             switch (info.param) {
                             case Leave::ColumnBeforeWidened:
                                 return std::string("ColumnBeforeWidened");
                             case Leave::GridNarrowed:
                                 return std::string("GridNarrowed");
                             case Leave::GridLowered:
                                 return std::string("GridLowered");
                             }
                             return std::string();
                         });

// The units handler receives the grid, the column, the click's screen position and the field. Here
// it changes a numeric field's format to %0.2f. The after-click handler must run after it, once
// per click.
TEST_F(EditGrid, HeadingClickRunsTheUnitsHandlerThenAfterRightClick)
{
    std::vector<std::string> events;
    QPoint where;
    grid->SetUnitsClickHandler([&](QObject *sender, int index, int x, int y, TField &field) {
        EXPECT_EQ(sender, grid);
        events.push_back("units " + std::to_string(index));
        where = QPoint(x, y);
        if (auto *num = dynamic_cast<TNumField *>(&field))
            num->SetFormat("%0.2f");
    });
    grid->OnAfterRightClick = [&](TxEditGrid *sender, int index) {
        EXPECT_EQ(sender, grid);
        events.push_back("after " + std::to_string(index));
    };
    grid->SetCellValue(2, 1, 12.0);
    show();
    select(2, 1);
    // A right click on heading 2 runs both handlers in order. It does not change the current row,
    // which the test checks as 1 afterwards.
    click(2, 0, Qt::RightButton);
    EXPECT_EQ(events, (Texts{"units 2", "after 2"}));
    EXPECT_EQ(where, grid->viewport()->mapToGlobal(centre(2, 0)));
    // The cells and the editor's format follow the field's new format.
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("12.00"));
    EXPECT_EQ(grid->EditFormat(), "%0.2f");
    EXPECT_EQ(grid->CurRow(), 1);

    // An enumerated field's heading too: the handler decides (PickFieldUnits does nothing).
    events.clear();
    // A left click on heading 3 runs both handlers too. Afterwards the cell's "b" is shown as the
    // item "B".
    grid->SetCellText(3, 1, QStringLiteral("b"));
    click(3, 0);
    EXPECT_EQ(events, (Texts{"units 3", "after 3"}));
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("B"));
    // No heading does anything without a handler.
    events.clear();
    // Without a units handler, a heading click records nothing, not even the after-click event,
    // although OnAfterRightClick is still set.
    grid->SetUnitsClickHandler(nullptr);
    click(2, 0);
    EXPECT_TRUE(events.empty());
}

// The picker opens modally inside click(2, 0), so the keys are sent from a queued timer. The timer
// runs within the picker's own event loop.
TEST_F(EditGrid, HeadingClickWithPickFieldUnitsConvertsTheColumn)
{
    grid->SetRowCount(3);
    SetUpLayerTable(*grid);
    grid->SetCellValue(2, 1, 105.0);
    grid->SetCellValue(2, 2, 12.5);
    int after = -1;
    grid->OnAfterRightClick = [&](TxEditGrid *, int index) { after = index; };
    show();
    // The picker is modal: once it shows, choose "inch" (index 3) with the keys. A picker
    // that stays open is closed, so a failing test never hangs.
    QPoint pickerAt;
    // The picker is polled up to 500 times at 10 ms each, so about five seconds. An ASSERT inside
    // the lambda only returns from the lambda, so the test continues afterwards.
    QTimer::singleShot(0, [&] {
        TUnitsForm *form = nullptr;
        for (int i = 0; i < 500 && !form; ++i) {
            form = qobject_cast<TUnitsForm *>(QApplication::activeModalWidget());
            if (!form)
                QTest::qWait(10);
        }
        ASSERT_NE(form, nullptr) << "the units picker did not open";
        pickerAt = form->pos();
        // One Down and Return choose the next item in the picker's list. If the picker is still
        // open after that, it is rejected so the modal loop ends.
        QTest::keyClick(form->ListBox1(), Qt::Key_Down);
        QTest::keyClick(form->ListBox1(), Qt::Key_Return);
        if (form->isVisible()) {
            ADD_FAILURE() << "the units picker is still open";
            form->reject();
        }
    });
    click(2, 0);
    // The picker opens at the heading cell's centre in screen coordinates.
    EXPECT_EQ(pickerAt, grid->viewport()->mapToGlobal(centre(2, 0)));
    EXPECT_EQ(after, 2);
    EXPECT_EQ(grid->GetUnitsValue(2), 3);
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("inch"));
    // The shown figures are the held values divided by 25.4: 105 gives 4.1339, shown as "4.13",
    // and 12.5 gives 0.4921, shown as "0.49".
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("4.13"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("0.49"));
    // Switching the display units back leaves the held values exactly 105 and 12.5. Conversions
    // only affect display.
    grid->SetUnitsValue(2, 2);
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(105.0));
    EXPECT_EQ(grid->GetCellValue(2, 2), TCellValue(12.5));
}

// The pull-down button is hidden by hand while the grid is unshown, and the flag is cleared. Only
// the tab-focus entry can then set the flag and bring the button back beside the current
// enumerated cell.
TEST_F(EditGrid, FocusEntryMarksTheGridEnteredAndShowsTheAid)
{
    select(3, 1);
    grid->PullDownButton()->hide();
    GridEnteredFlag = false;
    show();
    other->setFocus();
    QApplication::processEvents();
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(GridEnteredFlag);
    EXPECT_TRUE(grid->PullDownButton()->isVisible());
}

// The new default width reaches the fixed column 0 as well as column 4. The fixed row and column
// counts and the current cell (3, 2) are unchanged.
TEST_F(EditGrid, DefaultColWidthReachesTheFixedColumnAndKeepsTheCurrentCell)
{
    select(3, 2);
    grid->SetDefaultColWidth(80);
    EXPECT_EQ(grid->ColWidths(0), 80);
    EXPECT_EQ(grid->ColWidths(4), 80);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->CurCol(), 3);
    EXPECT_EQ(grid->CurRow(), 2);
}

// A grid built without the fixture has 5 columns and 5 rows. Its widths are 20, 50, 50 and 60, its
// edit colours equal the grid colour, and it has no fields. Its edit format is then "%S".
TEST(EditGridCreation, StartsWithItsOwnSettings)
{
    TxColGrid grid;
    EXPECT_EQ(grid.Delim(), ';');
    EXPECT_EQ(grid.DefaultColWidth(), 60);
    EXPECT_EQ(grid.DefaultRowHeight(), 16);
    EXPECT_EQ(grid.ColWidths(0), 20);
    EXPECT_EQ(grid.ColWidths(1), 50);
    EXPECT_EQ(grid.ColWidths(2), 50);
    EXPECT_EQ(grid.ColWidths(3), 60);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.ColorEditCol(), grid.Color());
    EXPECT_EQ(grid.ColorEditMode(), grid.Color());
    EXPECT_EQ(grid.Options(),
              TxGridOptions(xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine
                            | xgoRangeSelect | xgoColSizing | xgoEditing));
    EXPECT_FALSE(grid.ShowItemNumbers());
    EXPECT_EQ(grid.FieldCount(), 0);
    EXPECT_EQ(grid.EditFormat(), "%S");
}

// --- Starting an edit on a cell out of view ----------------------------------------------------

TEST_P(EditGridEdges, KeyThatStartsAnEditBringsTheCellIntoViewFirst)
{
    show();
    struct Start
    {
        const char *name;
        // Qt::Key_unknown marks the round where typing itself opens the editor, so no key is sent
        // first.
        Qt::Key key; // Qt::Key_unknown: the first typed character starts the edit
    };
    const Start starts[] = {{"typed", Qt::Key_unknown}, {"F2", Qt::Key_F2},
                            {"Return", Qt::Key_Return}};
    // Each round types a different number. In the F2 round, the cell still holds the previous
    // round's "50", so the editor expects "5051". The Return round expects plain "52".
    int value = 50;
    for (const Start &start : starts) {
        SCOPED_TRACE(start.name);
        select(2, 2);
        // Each round must start with no editor open. Otherwise the starting key would go to an
        // editor instead of opening one.
        ASSERT_EQ(grid->InplaceEditor() && grid->InplaceEditor()->isVisible(), false);
        leave(2, 2);
        if (start.key != Qt::Key_unknown)
            QTest::keyClick(grid, start.key);
        const QString typed = QString::number(value);
        // F2 keeps the cell's text and puts the caret after it; the others replace it.
        const QString expected
            = (start.key == Qt::Key_F2 ? grid->CellText(2, 2) : QString()) + typed;
        // The key that starts the edit must first scroll the cell back into view. Only then must
        // the editor open exactly over the cell.
        QTest::keyClicks(grid, typed);
        TxInplaceEdit *editor = grid->InplaceEditor();
        const QRect cell = grid->CellBounds(2, 2);
        ASSERT_FALSE(cell.isNull()) << "the cell was scrolled into view";
        ASSERT_TRUE(editor && editor->isVisible());
        EXPECT_EQ(editor->geometry(), cell);
        EXPECT_EQ(editor->text(), expected);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(grid->CellText(2, 2), expected);
        comeBack(2);
        // After comeBack, the view is scrolled back to the first non-fixed cell so every round
        // leaves from the same view.
        grid->SetTopLeft(grid->FixedCols(), grid->FixedRows());
        QApplication::processEvents();
        ++value;
    }
}

} // namespace

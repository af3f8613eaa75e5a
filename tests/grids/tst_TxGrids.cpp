// The grid control driven as a user drives it: keys, mouse and wheel on the offscreen platform,
// event orders recorded as sequences, and painting checked on grabbed images.

#include "TxGrids.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// Drives the draw grid through key, mouse, wheel, focus and scroll bar events, then checks the
// current cell, selection, first row and column, editor mode, handler call order and painted
// pixels. GridTest gives each test a fresh borderless grid without scroll bars, so the viewport is
// the whole 320 by 80 widget. Its helpers show and focus the grid, click and wheel on the
// viewport, and grab it as an image. Tables of cases feed parameterised fixtures, each case
// printed by its name. EventRecorder writes handler calls as strings, EditorGridTest follows the
// in-place editor between two focus widgets, and GridScrollScreenTest compares screen pixels after
// scrolling with a fresh paint.
constexpr QRgb Silver = 0xFFC0C0C0;
constexpr QRgb Gray = 0xFF808080;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

// Writes every grid event into one list, so orders can be compared as sequences.
struct EventRecorder
{
    // Recorded event names in call order; take() hands them over and leaves the list empty, so
    // each check sees only what happened since the last take.
    std::vector<std::string> log;
    // Off by default, so hover moves during a press do not mix MouseMove entries into every order;
    // only PressWithoutEditingEventOrder turns it on.
    bool withMouseMove = false;

    // Assigning these handlers replaces any the test set before, so a test that needs its own
    // handler sets it after attach or not at all.
    void attach(TxDrawGrid &g)
    {
        g.OnKeyDown = [this](TxCustomGrid *, int &, Qt::KeyboardModifiers) { add("KeyDown"); };
        g.OnKeyPress = [this](TxCustomGrid *, QChar &) { add("KeyPress"); };
        g.OnClick = [this](TxCustomGrid *) { add("Click"); };
        g.OnEnter = [this](TxCustomGrid *) { add("Enter"); };
        g.OnMouseDown = [this](TxCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            add("MouseDown");
        };
        g.OnMouseUp = [this](TxCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            add("MouseUp");
        };
        g.OnMouseMove = [this](TxCustomGrid *, Qt::KeyboardModifiers, int, int) {
            if (withMouseMove)
                add("MouseMove");
        };
        g.OnColWidthsChanged = [this](TxCustomGrid *) { add("ColWidthsChanged"); };
        g.OnTopLeftChanged = [this](TxDrawGrid *) { add("TopLeftChanged"); };
        g.OnSelectCell = [this](TxDrawGrid *, int32_t, int32_t, bool &) { add("SelectCell"); };
        g.OnCanEditShow = [this](TxDrawGrid *, int32_t, int32_t, bool &) { add("CanEditShow"); };
        g.OnGetEditText = [this](TxDrawGrid *, int32_t, int32_t, QString &) { add("GetEditText"); };
        g.OnRowMoved = [this](TxDrawGrid *, int32_t, int32_t) { add("RowMoved"); };
        g.OnColumnMoved = [this](TxDrawGrid *, int32_t, int32_t) { add("ColumnMoved"); };
    }
    void add(const char *e) { log.emplace_back(e); }
    // std::exchange returns the old list and leaves an empty one in its place, which is why tests
    // call take() once to drop setup events before the action they check.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

class GridTest : public testing::Test
{
protected:
    // Border and scroll bars are switched off, so the viewport is the whole 320 by 80 widget. With
    // 64-pixel columns, 16-pixel rows and 1-pixel lines, that gives 3 whole scrollable columns and
    // 3 whole scrollable rows.
    void SetUp() override
    {
        m_grid = std::make_unique<TxDrawGrid>();
        g().SetBorderStyle(TxCustomGrid::bsNone);
        g().SetScrollBars(TxCustomGrid::ssNone);
        g().resize(320, 80);
    }

    // Scroll ranges, the focus rectangle and key delivery all depend on a shown, active and
    // focused grid, so most tests call this before acting.
    void showGrid()
    {
        g().show();
        g().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g()));
        g().setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(g().hasFocus());
    }

    TxDrawGrid &g() { return *m_grid; }
    // Mouse, wheel and paint checks target the viewport, where the cells are drawn and hit-tested,
    // rather than the grid widget itself.
    QWidget *vp() { return m_grid->viewport(); }
    // Options form a bit set; these read the current set, clear or set the given bits, and write
    // it back, leaving other options alone.
    void removeOptions(TxGridOptions o) { g().SetOptions(g().Options() & ~o); }
    void addOptions(TxGridOptions o) { g().SetOptions(g().Options() | o); }

    // Centre of a cell in client coordinates.
    QPoint centre(int32_t col, int32_t row) { return g().CellBounds(col, row).center(); }

    void click(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(vp(), Qt::LeftButton, mods, p);
    }

    // Sends one wheel notch at the centre of cell (1,1). A delta of 120 is one step up and -120
    // one step down, with no pixel delta and no scroll phase.
    void wheel(int delta)
    {
        const QPoint p = centre(1, 1);
        QWheelEvent e(p, vp()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp(), &e);
    }

    // Grabbing renders the viewport through its paint path. Converting to ARGB32 makes pixel()
    // return values that compare directly with the QRgb constants above.
    QImage shot() { return vp()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Created anew in each SetUp, so no test sees a grid another test changed.
    std::unique_ptr<TxDrawGrid> m_grid;
};

// ---- properties and per-index arrays ---------------------------------------------------------

TEST_F(GridTest, NewGridHasDocumentedStartState)
{
    // Built here rather than taken from the fixture, because SetUp has already changed the border
    // and scroll bars.
    TxDrawGrid fresh;
    EXPECT_EQ(fresh.size(), QSize(320, 80));
    EXPECT_EQ(fresh.ColCount(), 5);
    EXPECT_EQ(fresh.RowCount(), 5);
    EXPECT_EQ(fresh.FixedCols(), 1);
    EXPECT_EQ(fresh.FixedRows(), 1);
    EXPECT_EQ(fresh.DefaultColWidth(), 64);
    EXPECT_EQ(fresh.DefaultRowHeight(), 16);
    EXPECT_EQ(fresh.DefaultColFormatStr(), "%S");
    EXPECT_EQ(fresh.GridLineWidth(), 1);
    EXPECT_EQ(fresh.Options(), TxGridOptions(xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine
                                             | xgoHorzLine | xgoRangeSelect | xgoEditing));
    EXPECT_EQ(fresh.BorderStyle(), TxCustomGrid::bsSingle);
    EXPECT_EQ(fresh.ScrollBars(), TxCustomGrid::ssBoth);
    EXPECT_TRUE(fresh.DefaultDrawing());
    EXPECT_FALSE(fresh.Editing());
    EXPECT_EQ(fresh.CurCol(), 1);
    EXPECT_EQ(fresh.CurRow(), 1);
    EXPECT_EQ(fresh.FirstCol(), 1);
    EXPECT_EQ(fresh.FirstRow(), 1);
    // Written as left, top, right, bottom: the selection starts as the single current cell (1,1).
    EXPECT_EQ(fresh.SelectedRange(), (CellRange{1, 1, 1, 1}));
}

// One row of the error table: a name for the test, the call that must throw, and the exact text
// the exception must carry.
struct ErrorCase
{
    const char *name;
    std::function<void(TxDrawGrid &)> action;
    const char *message;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes when a case fails.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every action runs on the fixture's default 5 by 5 grid with one fixed column and one fixed row.
// Index 5 is therefore one past the end, and a fixed count of 5 equals the total.
const ErrorCase errorCases[] = {
    {"FixedColsEqualToColCount", [](TxDrawGrid &g) { g.SetFixedCols(5); },
     "Fixed column count must be less than column count"},
    {"FixedRowsEqualToRowCount", [](TxDrawGrid &g) { g.SetFixedRows(5); },
     "Fixed row count must be less than row count"},
    {"NegativeFixedCols", [](TxDrawGrid &g) { g.SetFixedCols(-1); }, "Grid index out of range"},
    {"ColWidthAtCount", [](TxDrawGrid &g) { g.SetColWidths(5, 10); }, "Grid index out of range"},
    {"NegativeRowHeightIndex", [](TxDrawGrid &g) { g.SetRowHeights(-1, 10); },
     "Grid index out of range"},
    {"FormatStrAtCount", [](TxDrawGrid &g) { g.SetColFormatStr(5, "%d"); },
     "Grid index out of range"},
    {"MoveCurrentOutsideGrid", [](TxDrawGrid &g) { g.MoveCurrent(5, 1, true, true); },
     "Grid index out of range"},
    {"RowCountTooLargeForHeights",
     [](TxDrawGrid &g) {
         // An individual height makes the grid keep a per-row array, which the huge count below
         // must then grow.
         g.SetRowHeights(1, 20);
         g.SetRowCount(0x7FFFFFE);
     },
     "Grid too large for operation"},
};

class GridErrorTest : public GridTest, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(GridErrorTest, RaisesExactMessageAndKeepsState)
{
    // FAIL() ends the test body at once, so the state checks below run only after an exception was
    // caught.
    try {
        GetParam().action(g());
        FAIL() << "no error raised";
    } catch (const EInvalidGridOperation &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    // A rejected call must leave the counts, the fixed counts and the current cell as they were
    // before it.
    EXPECT_EQ(g().ColCount(), 5);
    EXPECT_EQ(g().RowCount(), 5);
    EXPECT_EQ(g().FixedCols(), 1);
    EXPECT_EQ(g().FixedRows(), 1);
    EXPECT_EQ(g().CurCol(), 1);
    EXPECT_EQ(g().CurRow(), 1);
}

// The lambda turns each case's name into the test name, so a failure names its table row.
INSTANTIATE_TEST_SUITE_P(Table, GridErrorTest, testing::ValuesIn(errorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridTest, CountBelowOneBecomesOneAndFixedCountFollowsDown)
{
    // Starting from 5 columns, 3 fixed is valid. Cutting the count to 3 then forces the fixed
    // count to 2, one less than the new count.
    g().SetFixedCols(3);
    g().SetColCount(3);
    EXPECT_EQ(g().FixedCols(), 2) << "lowering the count to the fixed count lowers it first";
    // A count of 0 is raised to 1, and the fixed count drops to 0, the most a single column
    // allows.
    g().SetColCount(0);
    EXPECT_EQ(g().ColCount(), 1);
    EXPECT_EQ(g().FixedCols(), 0);
}

TEST_F(GridTest, ColWidthSameValueChangesNothingNewValueNotifies)
{
    int changed = 0;
    g().OnColWidthsChanged = [&](TxCustomGrid *) { ++changed; };
    // 64 is the current default, so this set changes no value and fires no notification.
    g().SetColWidths(2, 64);
    EXPECT_EQ(changed, 0);
    g().SetColWidths(2, 80);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(g().ColWidths(2), 80);
    EXPECT_EQ(g().ColWidths(3), 64);
    // A new default width clears every individual width and notifies once more.
    g().SetDefaultColWidth(50);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(g().ColWidths(2), 50) << "a new default discards the individual widths";
}

TEST_F(GridTest, FormatStringsKeepTwelveCharactersAndNewDefaultResetsThem)
{
    // Only the first 12 characters are kept: "%0.1f mm and" is exactly 12.
    g().SetColFormatStr(1, "%0.1f mm and more text");
    EXPECT_EQ(g().ColFormatStr(1), "%0.1f mm and");
    EXPECT_EQ(g().ColFormatStr(2), "%S");
    // The new default is cut the same way, and it replaces the individual string of column 1 as
    // well.
    g().SetDefaultColFormatStr("%0.5g and more text");
    EXPECT_EQ(g().DefaultColFormatStr(), "%0.5g and mo");
    EXPECT_EQ(g().ColFormatStr(1), "%0.5g and mo");
}

TEST_F(GridTest, MovingColumnMovesItsWidthAndFormatString)
{
    g().SetColCount(6);
    g().SetColWidths(1, 11);
    g().SetColWidths(2, 22);
    g().SetColWidths(3, 33);
    g().SetColFormatStr(1, "%d");
    std::vector<std::pair<int, int>> moved;
    g().OnColumnMoved = [&](TxDrawGrid *, int32_t f, int32_t t) { moved.emplace_back(f, t); };
    // Moving column 1 to 3 shifts columns 2 and 3 left by one, so widths 11, 22, 33 become 22, 33,
    // 11. The format string travels from 1 to 3, and column 1 is left with the default.
    g().MoveColumn(1, 3);
    EXPECT_EQ(g().ColWidths(1), 22);
    EXPECT_EQ(g().ColWidths(2), 33);
    EXPECT_EQ(g().ColWidths(3), 11);
    EXPECT_EQ(g().ColFormatStr(3), "%d");
    EXPECT_EQ(g().ColFormatStr(1), "%S");
    EXPECT_EQ(g().CurCol(), 3) << "the current column moves with its column";
    EXPECT_THAT(moved, ElementsAre(std::make_pair(1, 3)));
}

TEST_F(GridTest, ArraysFollowCountChangesWithTheCurrentDefault)
{
    // Setting one row height creates the height array. A new default column width set afterwards
    // creates no width array.
    g().SetRowHeights(2, 30);
    g().SetDefaultColWidth(70);
    // Growing to 8 rows keeps row 2 at 30 and gives rows 5 to 7 the default height 16.
    g().SetRowCount(8);
    EXPECT_EQ(g().RowHeights(2), 30);
    EXPECT_EQ(g().RowHeights(7), 16);
    EXPECT_FALSE(g().HasColWidths());
    g().SetColCount(9);
    EXPECT_FALSE(g().HasColWidths()) << "a count change does not make an array";
    // With no array, the width of any column comes from the current default, 70 here.
    EXPECT_EQ(g().ColWidths(8), 70);
}

TEST_F(GridTest, FailedCountChangePutsOldCountsBack)
{
    // This makes the width array exist, so the huge count below fails while growing it; the old
    // count and width must come back.
    g().SetColWidths(1, 10);
    EXPECT_THROW(g().SetColCount(0x7FFFFFE), EInvalidGridOperation);
    EXPECT_EQ(g().ColCount(), 5);
    EXPECT_EQ(g().ColWidths(1), 10);
}

TEST_F(GridTest, RowSelectDropsAlwaysShowEditorAndSelectsWholeRow)
{
    // Current cell (3,2) first. Turning on row select then moves the current column to 1 and
    // widens the selection to columns 1 to 4 of row 2.
    g().MoveCurrent(3, 2, true, false);
    addOptions(xgoRowSelect | xgoAlwaysShowEditor);
    // Row select and always-show-editor cannot both hold: adding both leaves always-show-editor
    // off.
    EXPECT_FALSE(g().Options() & xgoAlwaysShowEditor);
    EXPECT_EQ(g().CurCol(), 1);
    EXPECT_EQ(g().SelectedRange(), (CellRange{1, 2, 4, 2}));
}

TEST_F(GridTest, AlwaysShowEditorOptionTurnsEditorModeOn)
{
    // Adding always-show-editor switches editor mode on at once.
    addOptions(xgoAlwaysShowEditor);
    EXPECT_TRUE(g().Editing());
    removeOptions(xgoAlwaysShowEditor);
    EXPECT_TRUE(g().Editing()) << "a change made while editor mode is on leaves it on";
}

// ---- scrolling and the current cell ----------------------------------------------------------

TEST_F(GridTest, HorizontalRangeIsEmptyUntilAColumnDoesNotFit)
{
    // With scroll bars on, 5 columns of 64 pixels plus a 1-pixel line each take 325 pixels. That
    // fits in 330, so there is nothing to scroll.
    g().SetScrollBars(TxCustomGrid::ssBoth);
    g().resize(330, 200);
    showGrid();
    EXPECT_EQ(g().horizontalScrollBar()->maximum(), 0) << "5 columns of 65 fit in 330";
    // A sixth column no longer fits. The bar gets a range of 127, while the first column may only
    // be 1 or 2.
    g().SetColCount(6);
    EXPECT_EQ(g().horizontalScrollBar()->maximum(), 127);
    // scBottom and scTop move to the last and first allowed first column and put the bar at the
    // matching end of its range.
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scBottom, 0, true);
    EXPECT_EQ(g().FirstCol(), 2);
    EXPECT_EQ(g().horizontalScrollBar()->value(), 127);
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scTop, 0, true);
    EXPECT_EQ(g().FirstCol(), 1);
    EXPECT_EQ(g().horizontalScrollBar()->value(), 0);
}

TEST_F(GridTest, LineDownPassesZeroWidthColumnsInOneRequest)
{
    // Ten columns, with columns 2 and 3 zero wide: one line step from column 1 passes both and
    // makes column 4 first.
    g().SetColCount(10);
    g().SetColWidths(2, 0);
    g().SetColWidths(3, 0);
    showGrid();
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineDown, 0, true);
    EXPECT_EQ(g().FirstCol(), 4);
}

TEST_F(GridTest, PageDownMovesByVisibleRowsMinusOneAndPageUpReturns)
{
    // 102 pixels hold the 17-pixel fixed row and exactly 5 rows of 17.
    g().SetRowCount(100);
    g().resize(320, 102); // the fixed row and 5 whole rows
    showGrid();
    ASSERT_EQ(g().VisibleRowCount(), 5);
    // A page is the visible rows minus one, so first row 1 becomes 1 + 5 - 1 = 5.
    g().ScrollRequest(Qt::Vertical, TxCustomGrid::scPageDown, 0, true);
    EXPECT_EQ(g().FirstRow(), 5);
    g().ScrollRequest(Qt::Vertical, TxCustomGrid::scPageUp, 0, true);
    EXPECT_EQ(g().FirstRow(), 1) << "the old first row is now the last whole one";
    // With 100 rows the last is 99, and 5 whole rows end there when the first is 95.
    g().ScrollRequest(Qt::Vertical, TxCustomGrid::scBottom, 0, true);
    EXPECT_EQ(g().FirstRow(), 95);
}

TEST_F(GridTest, OneColumnGridScrollsInPixels)
{
    // No fixed column and a single 500-pixel column in a 300-pixel client: the bar then counts
    // pixels, so its maximum is 500 - 300 = 200.
    g().SetFixedCols(0);
    g().SetColCount(1);
    g().SetColWidths(0, 500);
    g().SetScrollBars(TxCustomGrid::ssBoth);
    g().resize(300, 200);
    showGrid();
    QScrollBar *bar = g().horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 200);
    // A line step scrolls by the width of the digit '0' in the grid's font.
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineDown, 0, true);
    EXPECT_EQ(g().ColPixelOffset(), QFontMetrics(g().font()).horizontalAdvance('0'));
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scBottom, 0, true);
    EXPECT_EQ(g().ColPixelOffset(), 200);
    EXPECT_EQ(bar->value(), 200);
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scTop, 0, true);
    EXPECT_EQ(g().ColPixelOffset(), 0);

    // The grid is scrolled to 200, then the client widens to 400, so the offset is cut to 500 -
    // 400 = 100.
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scBottom, 0, true);
    g().resize(400, 200);
    QApplication::processEvents();
    EXPECT_EQ(g().ColPixelOffset(), 100) << "no empty space shows right of the column";
}

TEST_F(GridTest, ReducingRowCountBelowCurrentRowSelectsLastRow)
{
    // Without editing, MoveAnchor below extends the selection instead of moving the current cell.
    removeOptions(xgoEditing);
    g().SetRowCount(10);
    showGrid();
    // Current (2,8) and anchor (3,6) select columns 2 to 3 and rows 6 to 8. Dropping to 5 rows
    // makes the last row, 4, current and collapses the selection to that one cell.
    g().MoveCurrent(2, 8, true, true);
    g().MoveAnchor({3, 6});
    g().SetRowCount(5);
    EXPECT_EQ(g().CurRow(), 4);
    EXPECT_EQ(g().SelectedRange(), (CellRange{2, 4, 2, 4}));
}

TEST_F(GridTest, FewerRowsThanTheFirstShownRowBringRowsBackIntoView)
{
    g().SetRowCount(100);
    showGrid();
    // Rows from 60 on are shown, while the current cell stays in row 1.
    g().SetTopLeft(1, 60); // the current cell stays at row 1
    // Ten rows end at row 9. With 3 whole rows in the 80-pixel client, the first row becomes 9 - 3
    // + 1 = 7, so no empty space shows below.
    g().SetRowCount(10);
    EXPECT_EQ(g().CurRow(), 1);
    EXPECT_EQ(g().FirstRow(), 7) << "the last rows fill the client";
}

TEST_F(GridTest, ScrollIntoViewMakesCellFirstOrLastWholeColumn)
{
    g().SetColCount(20);
    showGrid();
    // Column 10 lies right of the view, so it becomes the last whole column: first column 10 - 3 +
    // 1 = 8.
    g().ScrollIntoView({10, 1});
    EXPECT_EQ(g().FirstCol(), 8);
    EXPECT_EQ(g().Layout().Horz.LastWholeCell, 10);
    // Column 2 lies left of first column 8, so it becomes the first one.
    g().ScrollIntoView({2, 1});
    EXPECT_EQ(g().FirstCol(), 2);
}

TEST_F(GridTest, MoveAnchorExtendsOnlyWithoutEditing)
{
    showGrid();
    // With editing on, moving the anchor also moves the current cell, leaving the single cell
    // (3,3) selected.
    g().MoveAnchor({3, 3});
    EXPECT_EQ(g().SelectedRange(), (CellRange{3, 3, 3, 3})) << "with xgoEditing it moves";
    removeOptions(xgoEditing);
    // Without editing, only the anchor moves: current (3,3) and anchor (2,2) select columns 2 to 3
    // and rows 2 to 3.
    g().MoveAnchor({2, 2});
    EXPECT_EQ(g().CurCol(), 3);
    EXPECT_EQ(g().SelectedRange(), (CellRange{2, 2, 3, 3}));
}

TEST_F(GridTest, RefusedCellChangesNothingNotEvenEditorMode)
{
    showGrid();
    g().SetEditing(true);
    // The handler refuses every cell, so the move to (2,2) is dropped and editor mode stays as it
    // was set.
    g().OnSelectCell = [](TxDrawGrid *, int32_t, int32_t, bool &can) { can = false; };
    g().MoveCurrent(2, 2, true, true);
    EXPECT_EQ(g().CurCol(), 1);
    EXPECT_EQ(g().CurRow(), 1);
    EXPECT_TRUE(g().Editing());
}

TEST_F(GridTest, RowSelectPinsCurrentColumnAndSelectsTheRow)
{
    g().SetRowCount(10);
    // Row select pins the current column to 1, the first scrollable one, whatever column is asked
    // for.
    addOptions(xgoRowSelect);
    g().MoveCurrent(3, 5, true, true);
    EXPECT_EQ(g().CurCol(), 1);
    EXPECT_EQ(g().CurRow(), 5);
    EXPECT_EQ(g().SelectedRange(), (CellRange{1, 5, 4, 5}));
}

// ---- keyboard --------------------------------------------------------------------------------

struct KeyCase
{
    // Each case gives a name, options added to the defaults, the layout direction, the start cell
    // and first row, a key with its modifiers, and the expected current cell and first column and
    // row.
    const char *name;
    TxGridOptions extra;
    bool rightToLeft;
    CellPoint start;
    int32_t startFirstRow;
    int key;
    Qt::KeyboardModifiers mods;
    CellPoint expected;
    CellPoint expectedTopLeft;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// 5 columns of which 3 are whole in 320 pixels, 100 rows of which 5 are whole in 102 pixels.
const KeyCase keyCases[] = {
    {"DownMovesCurrent", {}, false, {1, 1}, 1, Qt::Key_Down, {}, {1, 2}, {1, 1}},
    {"CtrlDownScrollsWithoutMoving",
     {},
     false,
     {1, 1},
     1,
     Qt::Key_Down,
     Qt::ControlModifier,
     {1, 1},
     {1, 2}},
    {"DownPastLastWholeRowScrolls", {}, false, {1, 5}, 1, Qt::Key_Down, {}, {1, 6}, {1, 2}},
    {"UpStopsAtFirstScrollableRow", {}, false, {1, 1}, 1, Qt::Key_Up, {}, {1, 1}, {1, 1}},
    {"PageDownMovesCellAndTopByPage", {}, false, {1, 2}, 1, Qt::Key_PageDown, {}, {1, 6}, {1, 5}},
    {"CtrlPageUpGoesToFirstShownRow",
     {},
     false,
     {1, 8},
     6,
     Qt::Key_PageUp,
     Qt::ControlModifier,
     {1, 6},
     {1, 6}},
    {"CtrlPageDownGoesToLastWholeRow",
     {},
     false,
     {1, 1},
     1,
     Qt::Key_PageDown,
     Qt::ControlModifier,
     {1, 5},
     {1, 1}},
    {"HomeGoesToFirstScrollableColumn", {}, false, {3, 3}, 1, Qt::Key_Home, {}, {1, 3}, {1, 1}},
    {"EndGoesToLastColumn", {}, false, {1, 3}, 1, Qt::Key_End, {}, {4, 3}, {2, 1}},
    {"CtrlHomeGoesToFirstCell",
     {},
     false,
     {3, 50},
     48,
     Qt::Key_Home,
     Qt::ControlModifier,
     {1, 1},
     {1, 1}},
    {"CtrlEndGoesToLastCell",
     {},
     false,
     {1, 1},
     1,
     Qt::Key_End,
     Qt::ControlModifier,
     {4, 99},
     {2, 95}},
    {"CtrlRightMovesByPageWidth",
     {},
     false,
     {1, 1},
     1,
     Qt::Key_Right,
     Qt::ControlModifier,
     {3, 1},
     {2, 1}},
    {"TabWrapsFromLastCellToFirst", xgoTabs, false, {4, 99}, 95, Qt::Key_Tab, {}, {1, 1}, {1, 1}},
    {"TabWrapsToNextRow", xgoTabs, false, {4, 2}, 1, Qt::Key_Tab, {}, {1, 3}, {1, 1}},
    {"ShiftTabWrapsFromFirstCellToLast",
     xgoTabs,
     false,
     {1, 1},
     1,
     Qt::Key_Tab,
     Qt::ShiftModifier,
     {4, 99},
     {2, 95}},
    {"AltTabLeavesGridAlone",
     xgoTabs,
     false,
     {2, 2},
     1,
     Qt::Key_Tab,
     Qt::AltModifier,
     {2, 2},
     {1, 1}},
    {"RowSelectRightMovesRow", xgoRowSelect, false, {1, 3}, 1, Qt::Key_Right, {}, {1, 4}, {1, 1}},
    {"RowSelectLeftMovesRow", xgoRowSelect, false, {1, 3}, 1, Qt::Key_Left, {}, {1, 2}, {1, 1}},
    {"RightToLeftReversesLeft", {}, true, {1, 1}, 1, Qt::Key_Left, {}, {2, 1}, {1, 1}},
    {"RightToLeftReversesRight", {}, true, {2, 1}, 1, Qt::Key_Right, {}, {1, 1}, {1, 1}},
};

class GridKeyTest : public GridTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(GridKeyTest, MovesCurrentCellAndTopLeft)
{
    const KeyCase &c = GetParam();
    // 100 rows in a 102-pixel client give 5 whole rows; 320 pixels give 3 whole columns out of the
    // 4 scrollable ones.
    g().SetRowCount(100);
    g().resize(320, 102);
    addOptions(c.extra);
    // The direction is set before showing, so the grid is laid out mirrored from the start.
    if (c.rightToLeft)
        g().setLayoutDirection(Qt::RightToLeft);
    showGrid();
    // Setting the first row after the current cell fixes the view each case starts from, with the
    // first column always reset to 1.
    g().MoveCurrent(c.start.X, c.start.Y, true, false);
    g().SetTopLeft(1, c.startFirstRow);
    QTest::keyClick(&g(), Qt::Key(c.key), c.mods);
    // For PageDownMovesCellAndTopByPage, row 2 and first row 1 both move by 5 - 1 = 4, giving row
    // 6 and first row 5.
    EXPECT_EQ(g().CurCol(), c.expected.X);
    EXPECT_EQ(g().CurRow(), c.expected.Y);
    // For CtrlEndGoesToLastCell, the last cell (4,99) gives first column 4 - 3 + 1 = 2 and first
    // row 99 - 5 + 1 = 95.
    EXPECT_EQ(g().FirstCol(), c.expectedTopLeft.X);
    EXPECT_EQ(g().FirstRow(), c.expectedTopLeft.Y);
}

INSTANTIATE_TEST_SUITE_P(Table, GridKeyTest, testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridTest, ShiftDownExtendsSelectionWithRangeSelect)
{
    // Without editing, Shift plus an arrow extends the selection from the anchor, which stays at
    // (1,1).
    removeOptions(xgoEditing);
    showGrid();
    QTest::keyClick(&g(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g().SelectedRange(), (CellRange{1, 1, 2, 2}));
    // An unshifted arrow from the moved corner (2,2) collapses the selection to the cell below it.
    QTest::keyClick(&g(), Qt::Key_Down);
    EXPECT_EQ(g().SelectedRange(), (CellRange{2, 3, 2, 3}));
}

TEST_F(GridTest, EnterTogglesEditorModeAndAsksForCurrentCellAgain)
{
    showGrid();
    std::vector<CellPoint> asked;
    // Records every cell the grid asks to select, to show which Enter presses ask.
    g().OnSelectCell = [&](TxDrawGrid *, int32_t c, int32_t r, bool &) { asked.push_back({c, r}); };
    // Switching editor mode on asks nothing. Switching it off asks once for the current cell
    // (1,1), and F2 turns it on again.
    QTest::keyClick(&g(), Qt::Key_Return);
    EXPECT_TRUE(g().Editing());
    EXPECT_TRUE(asked.empty());
    QTest::keyClick(&g(), Qt::Key_Return);
    EXPECT_FALSE(g().Editing());
    EXPECT_THAT(asked, ElementsAre(CellPoint{1, 1}));
    QTest::keyClick(&g(), Qt::Key_F2);
    EXPECT_TRUE(g().Editing());
}

TEST_F(GridTest, TypedCharacterOpensEditorInsteadOfKeyPress)
{
    showGrid();
    int presses = 0;
    g().OnKeyPress = [&](TxCustomGrid *, QChar &) { ++presses; };
    // QTest gives Key_A the text "a". With editing allowed, that character opens the editor.
    QTest::keyClick(&g(), Qt::Key_A);
    EXPECT_TRUE(g().Editing());
    // Not on the grid's own path: once, when the editor hands the character to the grid's key
    // press, and the character lands in the editor.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(g().InplaceEditor()->text(), "a");

    // With editor mode off and xgoEditing removed, the same key only reaches OnKeyPress, adding
    // the second count.
    g().SetEditing(false);
    removeOptions(xgoEditing);
    QTest::keyClick(&g(), Qt::Key_A);
    EXPECT_FALSE(g().Editing());
    EXPECT_EQ(presses, 2);
}

TEST_F(GridTest, AlwaysShowEditorKeepsEnterFromTogglingEditorMode)
{
    addOptions(xgoAlwaysShowEditor);
    showGrid();
    // With always-show-editor, Enter does not switch editor mode off, and an arrow moves the cell
    // without closing it.
    QTest::keyClick(&g(), Qt::Key_Return);
    EXPECT_TRUE(g().Editing());
    QTest::keyClick(&g(), Qt::Key_Down);
    EXPECT_TRUE(g().Editing()) << "moving keeps the editor";
}

TEST_F(GridTest, WheelMovesCurrentRowAndCountsAsHandledAtTheEnds)
{
    showGrid();
    // One notch down from row 1 moves the current row to 2; the two notches up then stop at row 1.
    wheel(-120);
    EXPECT_EQ(g().CurRow(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(g().CurRow(), 1) << "wheel up stops at the first scrollable row";
    // Row 4 is the last of 5 rows, so a notch down cannot move the current cell. It is still taken
    // without firing OnClick.
    g().SetCurRow(4);
    int clicks = 0;
    g().OnClick = [&](TxCustomGrid *) { ++clicks; };
    wheel(-120);
    EXPECT_EQ(g().CurRow(), 4);
    EXPECT_EQ(clicks, 0);
    // A wheel-up handler that sets handled takes the notch, so the grid leaves the row alone.
    g().OnMouseWheelUp
        = [](TxCustomGrid *, Qt::KeyboardModifiers, QPoint, bool &handled) { handled = true; };
    wheel(120);
    EXPECT_EQ(g().CurRow(), 4) << "a handler that handles the wheel stops the move";
}

// ---- mouse -----------------------------------------------------------------------------------

TEST_F(GridTest, FirstClickOnCurrentCellOpensEditorOtherCellOnlyMoves)
{
    showGrid();
    click(centre(2, 2));
    EXPECT_EQ(g().CurCol(), 2);
    EXPECT_EQ(g().CurRow(), 2);
    EXPECT_FALSE(g().Editing());
    // Waiting longer than the double-click interval keeps the second click from counting as a
    // double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The second click lands on what is now the current cell, and that opens the editor.
    click(centre(2, 2));
    EXPECT_TRUE(g().Editing());
}

TEST_F(GridTest, ClickRightAfterGridWasEnteredMovesInsteadOfOpeningEditor)
{
    showGrid();
    // GridEnteredFlag is not a member of the grid, so it is set directly. While it is set, a press
    // on the current cell does not open the editor.
    GridEnteredFlag = true;
    click(centre(1, 1));
    EXPECT_FALSE(g().Editing());
    EXPECT_FALSE(GridEnteredFlag) << "the press clears the flag";
}

TEST_F(GridTest, DraggingSelectsBlockWithoutEditing)
{
    // Without editing, a press on a cell starts selection mode; dragging extends from the pressed
    // cell, which stays current.
    removeOptions(xgoEditing);
    showGrid();
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(1, 1));
    EXPECT_EQ(g().MouseMode(), TxCustomGrid::mmSelecting);
    QTest::mouseMove(vp(), centre(2, 2));
    QTest::mouseMove(vp(), centre(3, 3));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(3, 3));
    EXPECT_EQ(g().MouseMode(), TxCustomGrid::mmNone);
    EXPECT_EQ(g().SelectedRange(), (CellRange{1, 1, 3, 3}));
    EXPECT_EQ(g().CurCol(), 1);
}

struct ResizeCase
{
    const char *name;
    // Both points lie at y 8, inside the fixed row. The width changes by release minus press, so
    // 126 to 156 gives 64 + 30 = 94.
    int pressX;
    int releaseX;
    int32_t expectedWidth;
};

void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Column 1 spans 65..128 with its line at 129; its hot zone is 126..133.
const ResizeCase resizeCases[] = {
    {"PressLeftOfEdgeWidens", 126, 156, 94},
    {"PressRightOfEdgeWidens", 133, 163, 94},
    {"OutsideZoneDoesNothing", 125, 160, 64},
    // The line ends 1 pixel right of the column's left edge: ignored.
    {"OnePixelWideIsIgnored", 129, 66, 64},
    {"TwoPixelsWideIsTaken", 129, 67, 2},
};

class GridResizeTest : public GridTest, public testing::WithParamInterface<ResizeCase>
{
};

TEST_P(GridResizeTest, ColumnWidthAfterDrag)
{
    const ResizeCase &c = GetParam();
    removeOptions(xgoEditing);
    // Column sizing must be on for the edge zone to react to a press.
    addOptions(xgoColSizing);
    showGrid();
    // The new width is 64 + release - press. So 129 to 67 gives 2, which is taken, while 129 to 66
    // would give 1, which leaves 64.
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(c.pressX, 8));
    QTest::mouseMove(vp(), QPoint(c.releaseX, 8));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(c.releaseX, 8));
    EXPECT_EQ(g().ColWidths(1), c.expectedWidth);
    EXPECT_EQ(g().MouseMode(), TxCustomGrid::mmNone);
}

INSTANTIATE_TEST_SUITE_P(Table, GridResizeTest, testing::ValuesIn(resizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridTest, RowDraggedOverFixedColumnMovesByTimer)
{
    // The press on (0,2), inside the fixed column, picks row 2 up for moving.
    addOptions(xgoRowMoving);
    g().SetRowCount(10);
    g().resize(320, 200);
    showGrid();
    std::vector<std::pair<int, int>> moved;
    g().OnRowMoved = [&](TxDrawGrid *, int32_t f, int32_t t) { moved.emplace_back(f, t); };
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0, 2));
    EXPECT_EQ(g().MouseMode(), TxCustomGrid::mmRowMoving);
    QTest::mouseMove(vp(), centre(0, 5));
    QTest::qWait(200); // over the fixed column only the drag timer advances the move
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0, 5));
    // The release over row 5 drops row 2 there, reported once as (2,5).
    EXPECT_THAT(moved, ElementsAre(std::make_pair(2, 5)));
}

TEST_F(GridTest, RowMovingNeverStartsWithoutFixedColumn)
{
    addOptions(xgoRowMoving);
    // With no fixed column, column 0 is scrollable, so a press there does not start a row move.
    g().SetFixedCols(0);
    showGrid();
    bool moved = false;
    g().OnRowMoved = [&](TxDrawGrid *, int32_t, int32_t) { moved = true; };
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0, 2));
    EXPECT_NE(g().MouseMode(), TxCustomGrid::mmRowMoving);
    QTest::mouseMove(vp(), centre(0, 4));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0, 4));
    EXPECT_FALSE(moved);
}

TEST_F(GridTest, RowDraggedAboveScrollableAreaScrollsOneRowPerTick)
{
    addOptions(xgoRowMoving);
    g().SetRowCount(30);
    g().resize(320, 200);
    showGrid();
    // First row 10 and a press on row 12 in the fixed column. The move to y 5 lands in the fixed
    // row, above the scrollable area.
    g().SetTopLeft(1, 10);
    std::vector<int32_t> firstRows;
    g().OnTopLeftChanged = [&](TxDrawGrid *s) { firstRows.push_back(s->FirstRow()); };
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0, 12));
    QTest::mouseMove(vp(), QPoint(20, 5));
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(250);
    // The number of 60 ms ticks that fit in the elapsed time bounds how many scroll steps may have
    // come.
    const qint64 ticks = clock.elapsed() / 60;
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(20, 5));
    ASSERT_GE(firstRows.size(), 2u);
    ASSERT_LE(qint64(firstRows.size()), ticks + 1) << "at most one row per 60 ms tick";
    // Each tick moves the first row up by one, so the recorded first rows run 9, 8, 7 and onwards.
    for (size_t i = 0; i < firstRows.size(); ++i)
        EXPECT_EQ(firstRows[i], 9 - int32_t(i));
}

TEST_F(GridTest, CursorShowsSplitOverSizingZonesOnly)
{
    addOptions(xgoColSizing | xgoRowSizing);
    showGrid();
    // x 130 is next to column 1's line at 129, in the fixed row: a horizontal split cursor.
    QTest::mouseMove(vp(), QPoint(130, 8));
    EXPECT_EQ(vp()->cursor().shape(), Qt::SplitHCursor);
    // y 33 is row 1's line, inside the fixed column: a vertical split cursor.
    QTest::mouseMove(vp(), QPoint(20, 33));
    EXPECT_EQ(vp()->cursor().shape(), Qt::SplitVCursor);
    // (100,40) lies inside a scrollable cell, away from every sizing zone.
    QTest::mouseMove(vp(), QPoint(100, 40));
    EXPECT_EQ(vp()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GridTest, RowResizeByDraggingInFixedColumn)
{
    addOptions(xgoRowSizing);
    showGrid();
    // Row 1's line is at 33, so a press at 34 is in its zone. Dragging 10 pixels down makes the
    // height 16 + 10 = 26.
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(20, 34)); // row 1 ends at 33
    QTest::mouseMove(vp(), QPoint(20, 44));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(20, 44));
    EXPECT_EQ(g().RowHeights(1), 26);
}

TEST_F(GridTest, CancelRequestEndsResizeWithoutResizing)
{
    addOptions(xgoColSizing);
    showGrid();
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(129, 8));
    QTest::mouseMove(vp(), QPoint(160, 8));
    ASSERT_EQ(g().MouseMode(), TxCustomGrid::mmColSizing);
    // CancelMode drops the resize in progress, so the later release finds no mode and the width
    // stays 64.
    g().CancelMode();
    EXPECT_EQ(g().MouseMode(), TxCustomGrid::mmNone);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(160, 8));
    EXPECT_EQ(g().ColWidths(1), 64);
}

TEST_F(GridTest, DragBelowGridExtendsSelectionAndScrollsByTimer)
{
    removeOptions(xgoEditing);
    g().SetRowCount(20);
    showGrid();
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(1, 2));
    // y 79 is in row 4, below row 3, the last whole row of the 80-pixel client, so the drag timer
    // scrolls and extends the selection.
    QTest::mouseMove(vp(), QPoint(centre(1, 2).x(), 79)); // below the last whole row
    QTest::qWait(250);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(centre(1, 2).x(), 79));
    EXPECT_EQ(g().SelectedRange().Top, 2);
    EXPECT_GE(g().SelectedRange().Bottom, 5);
    EXPECT_GT(g().FirstRow(), 1);
    // The pressed row 2 stays current and stays the top of the selection; only the far end moves.
    EXPECT_EQ(g().CurRow(), 2);
}

TEST_F(GridTest, DoubleClickNotifiesWithoutMovingCell)
{
    showGrid();
    int doubles = 0;
    g().OnDblClick = [&](TxCustomGrid *) { ++doubles; };
    // A double click on the already current cell (1,1) fires OnDblClick once and moves nothing.
    QTest::mouseDClick(vp(), Qt::LeftButton, {}, centre(1, 1));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(g().CurCol(), 1);
    EXPECT_EQ(g().CurRow(), 1);
}

TEST_F(GridTest, ErrorFromMouseDownHandlerIsDiscarded)
{
    showGrid();
    // The handler throws. The exception must not escape the press, and the grid's own work around
    // the handler still happens.
    g().OnMouseDown = [](TxCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        throw std::runtime_error("handler failed");
    };
    GridEnteredFlag = true;
    EXPECT_NO_THROW(QTest::mousePress(vp(), Qt::LeftButton, {}, centre(2, 2)));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(2, 2));
    // The press still moved the current cell to column 2 and cleared the flag.
    EXPECT_EQ(g().CurCol(), 2);
    EXPECT_FALSE(GridEnteredFlag);
}

TEST_F(GridTest, ScrollBarArrowsAndThumbSendScrollRequests)
{
    // Rows 1 to 95 can be first, which is 94 steps, mapped onto a bar range of 127.
    g().SetRowCount(100);
    g().SetScrollBars(TxCustomGrid::ssVertical);
    g().resize(340, 102);
    showGrid();
    QScrollBar *bar = g().verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 127);
    // A single step sends a line-down request: first row 1 becomes 2, and the bar position is 1 of
    // 94 steps scaled to 127 with the fraction dropped.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g().FirstRow(), 2);
    EXPECT_EQ(bar->value(), 1); // 1 x 127 / 94
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(g().FirstRow(), 95);
    EXPECT_EQ(bar->value(), 127);
    // setSliderDown(true) stands for a thumb drag in progress; setSliderDown(false) is its
    // release.
    bar->setSliderDown(true);
    bar->setSliderPosition(64);
    EXPECT_EQ(g().FirstRow(), 95) << "without thumb tracking the grid waits for the release";
    bar->setSliderDown(false);
    EXPECT_EQ(g().FirstRow(), 48); // 1 + 64 x 94 / 127
    EXPECT_EQ(bar->value(), 64);
}

TEST_F(GridTest, RightToLeftReversesHorizontalBarPositionsAndLineSteps)
{
    g().setLayoutDirection(Qt::RightToLeft);
    // Ten columns with 3 whole in 320 pixels: the first column can be 1 to 7, six steps over a bar
    // range of 127.
    g().SetColCount(10);
    g().SetScrollBars(TxCustomGrid::ssHorizontal);
    g().resize(320, 120);
    showGrid();
    QScrollBar *bar = g().horizontalScrollBar();
    ASSERT_EQ(bar->maximum(), 127);
    EXPECT_EQ(bar->value(), 127) << "the first column shows at the mirrored end";
    // In the mirrored bar, adding a step moves towards column 1, which is already first, so
    // nothing changes; subtracting a step makes column 2 first.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g().FirstCol(), 1) << "towards the start of the mirrored bar";
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(g().FirstCol(), 2);
    EXPECT_EQ(bar->value(), 127 - 21); // 127 - round(1 x 127 / (7 - 1))
}

TEST_F(GridTest, LeavingGridEndsEditorModeUnlessAlwaysShown)
{
    // The host holds the grid with a line edit after it, so Tab has a widget to move the focus to.
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *grid = new TxDrawGrid(&host);
    auto *edit = new QLineEdit(&host);
    layout->addWidget(grid);
    layout->addWidget(edit);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    grid->setFocus();
    int exits = 0;
    grid->OnExit = [&](TxCustomGrid *) { ++exits; };
    grid->SetEditing(true);
    QTest::keyClick(grid, Qt::Key_Tab); // no xgoTabs: the focus moves on
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(exits, 1);

    // With always-show-editor, focusing the grid switches editor mode on, and losing the focus
    // keeps it on.
    grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    grid->setFocus();
    EXPECT_TRUE(grid->Editing());
    edit->setFocus();
    EXPECT_TRUE(grid->Editing());
}

// ---- event orders ----------------------------------------------------------------------------

TEST_F(GridTest, KeyboardMoveEventOrder)
{
    g().SetRowCount(100);
    g().resize(320, 102);
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    // Start from (1,2) with first row 1; the events of this setup are taken and dropped.
    g().MoveCurrent(1, 2, true, false);
    rec.take();
    // PageDown scrolls first and selects afterwards, so TopLeftChanged comes before SelectCell.
    QTest::keyClick(&g(), Qt::Key_PageDown);
    EXPECT_THAT(rec.take(),
                ElementsAre("KeyDown", "TopLeftChanged", "SelectCell", "CanEditShow", "Click"));
    // After the page, rows 5 to 9 are shown, so row 9 is the last whole row. Down then selects row
    // 10 first and only then scrolls, the reverse order.
    g().MoveCurrent(1, 9, true, false);
    rec.take();
    QTest::keyClick(&g(), Qt::Key_Down);
    EXPECT_THAT(rec.take(),
                ElementsAre("KeyDown", "SelectCell", "TopLeftChanged", "CanEditShow", "Click"));
}

TEST_F(GridTest, PressOnCurrentCellWithEditingEventOrder)
{
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(1, 1));
    // The editor is wanted now, so the sync asks twice, and loads the cell's text in between.
    EXPECT_THAT(rec.take(),
                ElementsAre("CanEditShow", "GetEditText", "CanEditShow", "Click", "MouseDown"));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(1, 1));
    // The release syncs the editor twice more and only then reports MouseUp.
    EXPECT_THAT(rec.take(), ElementsAre("CanEditShow", "CanEditShow", "MouseUp"));
}

TEST_F(GridTest, PressOnOtherCellWithEditingEventOrder)
{
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(2, 2));
    // A press on another cell asks SelectCell before the editor sync, then fires Click, with
    // MouseDown last.
    EXPECT_THAT(rec.take(), ElementsAre("SelectCell", "CanEditShow", "Click", "MouseDown"));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(2, 2));
    EXPECT_THAT(rec.take(), ElementsAre("CanEditShow", "MouseUp"));
}

TEST_F(GridTest, PressWithoutEditingEventOrder)
{
    // Without editing, Click waits for the release, and the release sequence begins with its own
    // MouseMove.
    removeOptions(xgoEditing);
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    rec.withMouseMove = true;
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(2, 2));
    EXPECT_THAT(rec.take(), ElementsAre("SelectCell", "MouseDown"));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(2, 2));
    EXPECT_THAT(rec.take(), ElementsAre("MouseMove", "CanEditShow", "Click", "MouseUp"));
}

TEST_F(GridTest, PressIntoUnfocusedGridEntersFirst)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *edit = new QLineEdit(&host);
    auto *grid = new TxDrawGrid(&host);
    layout->addWidget(edit);
    layout->addWidget(grid);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The line edit holds the focus, so the press first brings the focus to the grid, which fires
    // Enter before any selection.
    edit->setFocus();
    QApplication::processEvents();
    EventRecorder rec;
    rec.attach(*grid);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->CellBounds(2, 2).center());
    // The focus arrival syncs the editor once before the press moves the current cell.
    EXPECT_THAT(rec.take(), ElementsAre("Enter", "CanEditShow", "SelectCell", "CanEditShow",
                                        "Click", "MouseDown"));
    EXPECT_TRUE(grid->hasFocus());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->CellBounds(2, 2).center());
}

TEST_F(GridTest, ColumnResizeEventOrder)
{
    addOptions(xgoColSizing);
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    // 129 is column 1's line, so this press starts a column resize.
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(129, 8));
    EXPECT_TRUE(rec.take().empty()) << "no OnMouseDown for the press that starts a resize";
    // Move events are taken and dropped, so only the release's events are checked.
    QTest::mouseMove(vp(), QPoint(150, 8));
    rec.take();
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(150, 8));
    // ColWidthsChanged fires at the release, after an editor sync and before MouseUp.
    EXPECT_THAT(rec.take(), ElementsAre("CanEditShow", "ColWidthsChanged", "MouseUp"));
}

TEST_F(GridTest, ColumnMoveEventOrder)
{
    removeOptions(xgoEditing);
    addOptions(xgoColMoving);
    showGrid();
    EventRecorder rec;
    rec.attach(g());
    // A press in the fixed row at (1,0) picks column 1 up; the release over column 3 drops it
    // there.
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(1, 0));
    QTest::mouseMove(vp(), centre(3, 1));
    rec.take();
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(3, 1));
    EXPECT_THAT(rec.take(), ElementsAre("ColumnMoved", "CanEditShow", "CanEditShow", "MouseUp"));
    // The current cell was in column 1 and travels with it to column 3.
    EXPECT_EQ(g().CurCol(), 3);
}

// ---- painting --------------------------------------------------------------------------------

struct LineCase
{
    // Each case gives the options taken away, the grid colour, one pixel in client coordinates,
    // and the colour expected there.
    const char *name;
    TxGridOptions removed;
    QRgb gridColor;
    QPoint pixel;
    QRgb expected; // 0: the fixed colour
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

// Column 0 ends at 64 (its line), column 1 at 129; row 0 at 16, row 1 at 33.
const LineCase lineCases[] = {
    {"FixedVerticalLineBlack", {}, White, {64, 24}, Black},
    {"FixedHorizontalLineBlack", {}, White, {100, 16}, Black},
    {"ScrollableVerticalLineSilver", {}, White, {129, 24}, Silver},
    {"ScrollableHorizontalLineSilver", {}, White, {100, 33}, Silver},
    {"FixedVertLineOffPaintedInFixedColor", xgoFixedVertLine, White, {64, 24}, 0},
    {"FixedVertLineOffKeepsScrollableLines", xgoFixedVertLine, White, {129, 24}, Silver},
    {"VertLineOffPaintedInGridColor", xgoVertLine, White, {129, 24}, White},
    {"SilverGridGetsGrayLines", {}, Silver, {129, 24}, Gray},
};

class GridLinePaintTest : public GridTest, public testing::WithParamInterface<LineCase>
{
};

TEST_P(GridLinePaintTest, PixelColour)
{
    const LineCase &c = GetParam();
    // The removed option decides how that line is painted; the grid colour fills cells and any
    // line drawn in it.
    removeOptions(c.removed);
    g().SetColor(QColor::fromRgb(c.gridColor));
    showGrid();
    g().MoveCurrent(3, 3, true, true); // keep the focus rectangle away from the pixels
    const QRgb expected = c.expected ? c.expected : g().FixedColor().rgb();
    // Colours are compared by name(), the #RRGGBB form, so alpha plays no part.
    EXPECT_EQ(QColor(shot().pixel(c.pixel)).name(), QColor(expected).name());
}

INSTANTIATE_TEST_SUITE_P(Table, GridLinePaintTest, testing::ValuesIn(lineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridTest, WideLinesFillTheirWholeWidth)
{
    // Three-pixel lines move every edge: each cell and line pair now takes 64 + 3 = 67 pixels
    // across.
    g().SetGridLineWidth(3);
    showGrid();
    g().MoveCurrent(3, 3, true, true);
    const QImage img = shot();
    // Fixed end 67; column 1 spans 67..130, its line 131..133; row 1 spans 19..34.
    EXPECT_EQ(img.pixel(130, 28), White);
    EXPECT_EQ(img.pixel(131, 28), Silver);
    EXPECT_EQ(img.pixel(133, 28), Silver);
    // 134 is the first pixel of column 2, back in the cell colour.
    EXPECT_EQ(img.pixel(134, 28), White);
}

TEST_F(GridTest, FixedCellsRaisedAndUncoveredAreaInGridColour)
{
    // Three columns take 3 x 65 = 195 pixels, so x 300 lies in the uncovered area, painted in the
    // grid colour, yellow.
    g().SetColCount(3);
    g().SetColor(Qt::yellow);
    showGrid();
    const QImage img = shot();
    const QPalette &pal = g().palette();
    // Fixed cell (0, 1) spans x 0..63, y 17..32.
    EXPECT_EQ(img.pixel(0, 24), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(30, 17), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(63, 24), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(img.pixel(30, 32), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(img.pixel(30, 24), g().FixedColor().rgb());
    EXPECT_EQ(img.pixel(300, 24), QColor(Qt::yellow).rgb()) << "right of the last column";
}

TEST_F(GridTest, ScrollingOneRowRepaintsOnlyTheUncoveredRow)
{
    g().SetRowCount(100);
    g().resize(320, 102);
    showGrid();
    std::vector<CellPoint> drawn;
    g().OnDrawCell = [&](TxDrawGrid *, int32_t c, int32_t r, const QRect &, TxGridDrawState) {
        drawn.push_back({c, r});
    };
    // Pending paints run and are then forgotten, so only the scroll's paint is recorded.
    QApplication::processEvents();
    drawn.clear();
    // Ctrl+Down scrolls one row without moving the current cell, so rows 2 to 6 show and only row
    // 6 is new.
    QTest::keyClick(&g(), Qt::Key_Down, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(g().FirstRow(), 2);
    ASSERT_FALSE(drawn.empty());
    // Every drawn cell must be in row 6; rows 2 to 5 are moved on screen, not redrawn.
    for (const CellPoint &c : drawn)
        EXPECT_EQ(c.Y, 6) << "cell " << c.X << "," << c.Y << " was repainted";
}

TEST_F(GridTest, CurrentCellIsNotPaintedWhileEditing)
{
    showGrid();
    std::vector<CellPoint> drawn;
    // Every drawn cell is filled red, so a cell left unpainted keeps the magenta of the prepared
    // image.
    g().OnDrawCell = [&](TxDrawGrid *s, int32_t c, int32_t r, const QRect &rect, TxGridDrawState) {
        drawn.push_back({c, r});
        s->Canvas()->fillRect(rect, Qt::red);
    };
    g().SetEditing(true);
    QImage img(vp()->size(), QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    // With no render flags, the background is not filled, so magenta survives wherever nothing
    // draws.
    vp()->render(&img, QPoint(), QRegion(), {});
    EXPECT_EQ(img.pixel(centre(1, 1)), QColor(Qt::magenta).rgb()) << "left for the editor";
    EXPECT_EQ(img.pixel(centre(2, 1)), QColor(Qt::red).rgb());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), CellPoint{1, 1}), 0);

    // With editor mode off, the current cell is drawn again.
    g().SetEditing(false);
    img.fill(Qt::magenta);
    vp()->render(&img, QPoint(), QRegion(), {});
    EXPECT_EQ(img.pixel(centre(1, 1)), QColor(Qt::red).rgb());
}

TEST_F(GridTest, OnlyCellsInsideTheRepaintAreaAreDrawn)
{
    showGrid();
    std::vector<CellPoint> drawn;
    g().OnDrawCell = [&](TxDrawGrid *, int32_t c, int32_t r, const QRect &, TxGridDrawState) {
        drawn.push_back({c, r});
    };
    // repaint with a cell rectangle paints at once, and only cell (2,3) overlaps that rectangle.
    vp()->repaint(g().CellBounds(2, 3));
    EXPECT_THAT(drawn, ElementsAre(CellPoint{2, 3}));
}

TEST_F(GridTest, ExtendingSelectionRepaintsOnlyTheNewCells)
{
    removeOptions(xgoEditing);
    g().resize(320, 102);
    showGrid();
    // Anchor (3,3) with current (1,1) selects columns 1 to 3 and rows 1 to 3.
    g().MoveAnchor({3, 3});
    QApplication::processEvents();
    std::vector<CellPoint> drawn;
    g().OnDrawCell = [&](TxDrawGrid *, int32_t c, int32_t r, const QRect &, TxGridDrawState) {
        drawn.push_back({c, r});
    };
    // Extending to row 4 adds cells (1,4), (2,4) and (3,4); only those are redrawn, in column
    // order.
    g().MoveAnchor({3, 4});
    QApplication::processEvents();
    EXPECT_THAT(drawn, ElementsAre(CellPoint{1, 4}, CellPoint{2, 4}, CellPoint{3, 4}));
}

TEST_F(GridTest, FocusedCellTakesSelectionColoursOnlyWithDrawFocusSelected)
{
    showGrid();
    // The focused cell is white by default and takes the highlight colour only with
    // xgoDrawFocusSelected.
    const QRgb highlight = g().palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(shot().pixel(centre(1, 1)), White);
    addOptions(xgoDrawFocusSelected);
    EXPECT_EQ(shot().pixel(centre(1, 1)), highlight);
}

TEST_F(GridTest, RightToLeftMirrorsColumnsButHandlerSeesOrdinaryRects)
{
    g().setLayoutDirection(Qt::RightToLeft);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    QRect col0;
    g().OnDrawCell = [&](TxDrawGrid *s, int32_t c, int32_t r, const QRect &rect, TxGridDrawState) {
        if (c == 0 && r == 1)
            col0 = rect;
        // Each column gets its own colour from the array, so a pixel tells which column was drawn
        // there.
        s->Canvas()->fillRect(rect, colours[c]);
    };
    showGrid();
    g().MoveCurrent(3, 3, true, true);
    const QImage img = shot();
    // Column 0 occupies the mirrored slot 256 to 319, and the handler receives it as a plain
    // rectangle at x 256.
    EXPECT_EQ(col0, QRect(320 - 64, 17, 64, 16));
    EXPECT_EQ(img.pixel(320 - 30, 24), QColor(Qt::red).rgb()) << "column 0 on the right";
    EXPECT_EQ(img.pixel(320 - 100, 24), QColor(Qt::green).rgb());
    // A pixel at x is shown at 319 - x: column 0's line at 64 shows at 255, and column 1's line at
    // 129 shows at 190.
    EXPECT_EQ(img.pixel(320 - 65, 24), Black) << "fixed line left of column 0";
    EXPECT_EQ(img.pixel(320 - 130, 24), Silver);
    EXPECT_EQ(g().CellAtPoint(320 - 30, 24), (CellPoint{0, 1}));
    click(centre(2, 2));
    EXPECT_EQ(g().CurCol(), 2) << "clicks are mirrored before hit testing";
    EXPECT_EQ(g().CurRow(), 2);
}

TEST_F(GridTest, RowSelectDrawsFocusAroundTheRowNotTheCell)
{
    addOptions(xgoRowSelect);
    showGrid();
    g().MoveCurrent(1, 2, true, true);
    const QImage img = shot();
    const QRgb highlight = g().palette().color(QPalette::Highlight).rgb();
    // Row 2 spans y 34..49; the row's rectangle starts at x 65 and cell 1 ends at 128.
    int dotted = 0;
    for (int y = 35; y <= 48; ++y) {
        // x 128 is column 1's last pixel, inside the row. A focus rectangle around the cell would
        // make it dotted.
        EXPECT_EQ(img.pixel(128, y), highlight) << "no focus rectangle around the cell, y " << y;
        // Roughly every other pixel of a dotted edge differs from the highlight, so 14 rows give
        // between 5 and 9.
        dotted += img.pixel(65, y) != highlight;
    }
    EXPECT_GE(dotted, 5) << "the row's left edge is dotted";
    EXPECT_LE(dotted, 9);
}

TEST_F(GridTest, FocusedCellGetsDottedRectangleOnlyWhileActive)
{
    showGrid();
    // Pixels of the cell's left edge that differ from the cell's own colour.
    auto edgePixels = [&] {
        const QImage img = shot();
        const QRgb fill = img.pixel(centre(1, 1));
        int changed = 0;
        for (int y = 18; y <= 31; ++y)
            changed += img.pixel(65, y) != fill;
        return changed;
    };
    EXPECT_GE(edgePixels(), 5);
    EXPECT_LE(edgePixels(), 9);
    // A separate top-level line edit takes activation and focus away from the grid's window.
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QApplication::processEvents();
    // A grid that is a window of its own is active only while it holds the keyboard focus.
    EXPECT_EQ(edgePixels(), 0);
}

} // namespace

// ---- faults found on review -----------------------------------------------------------------

namespace {

// What a key event looks like when the platform sends it.
void sendKey(QWidget *w, int key, const QString &text, Qt::KeyboardModifiers mods = {})
{
    // Press and release are sent synchronously, both with the same key, modifiers and text.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

struct TypedKeyCase
{
    // Each case gives the key code, the text the event carries, whether editor mode must be on
    // afterwards, and how often OnKeyPress must run.
    const char *name;
    int key;
    const char *text;
    bool opensEditor;
    int keyPresses;
};

void PrintTo(const TypedKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// A character that opens the editor reaches OnKeyPress once, through the editor.
const TypedKeyCase typedKeyCases[] = {
    {"DeleteAsThePlatformSendsIt", Qt::Key_Delete, "\x7f", false, 0},
    {"DeleteWithoutText", Qt::Key_Delete, "", false, 0},
    {"BackspaceOpens", Qt::Key_Backspace, "\b", true, 1},
    {"LetterOpens", Qt::Key_A, "a", true, 1},
    {"SpaceOpens", Qt::Key_Space, " ", true, 1},
    {"EscapeIsAKeyPressOnly", Qt::Key_Escape, "\x1b", false, 1},
    {"ControlCharacterIsAKeyPressOnly", Qt::Key_C, "\x03", false, 1},
};

class GridTypedKeyTest : public GridTest, public testing::WithParamInterface<TypedKeyCase>
{
};

TEST_P(GridTypedKeyTest, OnlyBackspaceAndPrintableCharactersOpenTheEditor)
{
    const TypedKeyCase &c = GetParam();
    showGrid();
    int presses = 0;
    g().OnKeyPress = [&](TxCustomGrid *, QChar &) { ++presses; };
    // Modifiers are empty in every case; only the key and the text vary.
    sendKey(&g(), c.key, QString::fromLatin1(c.text));
    EXPECT_EQ(g().Editing(), c.opensEditor);
    EXPECT_EQ(presses, c.keyPresses);
}

INSTANTIATE_TEST_SUITE_P(Table, GridTypedKeyTest, testing::ValuesIn(typedKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridTest, KeyUpFiresOnKeyUpWithKeyAndModifiers)
{
    showGrid();
    std::vector<std::pair<int, Qt::KeyboardModifiers>> ups;
    g().OnKeyUp = [&](TxCustomGrid *, int &key, Qt::KeyboardModifiers shift) {
        ups.emplace_back(key, shift);
    };
    // QTest::keyRelease with Shift releases Down and then Shift itself, which arrives as a key up
    // of its own with no modifiers left.
    QTest::keyRelease(&g(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyRelease(&g(), Qt::Key_A);
    // Letting go of Shift is a key up of its own.
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    EXPECT_THAT(ups, ElementsAre(std::make_pair(int(Qt::Key_Down), shift),
                                 std::make_pair(int(Qt::Key_Shift), Qt::KeyboardModifiers()),
                                 std::make_pair(int(Qt::Key_A), Qt::KeyboardModifiers())));
}

TEST_F(GridTest, RowSelectTypedLetterLeavesEditorModeOffAndTheRowPainted)
{
    // Row select plus a typed letter: no editor opens, and cell (1,1) keeps the row's highlight.
    addOptions(xgoRowSelect);
    showGrid();
    const QRgb highlight = g().palette().color(QPalette::Highlight).rgb();
    sendKey(&g(), Qt::Key_A, "a");
    EXPECT_FALSE(g().Editing());
    EXPECT_EQ(shot().pixel(centre(1, 1)), highlight);
    QTest::keyClick(&g(), Qt::Key_Return);
    EXPECT_FALSE(g().Editing()) << "nothing can be edited under row select";
}

// A dialog whose default button counts its clicks, with the grid focused in it.
struct DialogWithGrid
{
    // Declared first, so it exists before the grid and button that take it as their parent, and it
    // deletes them when it goes.
    QDialog dialog;
    TxDrawGrid *grid = new TxDrawGrid(&dialog);
    QPushButton *ok = new QPushButton("OK", &dialog);
    int clicks = 0;

    DialogWithGrid()
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        layout->addWidget(ok);
        ok->setDefault(true);
        // Counts clicks of the default button, which a dialog activates on Enter when the focused
        // widget leaves the key alone.
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Returns false instead of asserting, so the caller decides with ASSERT_TRUE.
    bool show()
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        grid->setFocus();
        QApplication::processEvents();
        return grid->hasFocus();
    }
};

TEST(GridInDialog, EnterWithoutEditingGoesToTheDefaultButtonOnly)
{
    DialogWithGrid d;
    // With editing removed, the grid lets Enter through, so the dialog's default button takes it
    // once.
    d.grid->SetOptions(d.grid->Options() & ~TxGridOptions(xgoEditing));
    ASSERT_TRUE(d.show());
    QTest::keyClick(d.grid, Qt::Key_Return);
    EXPECT_EQ(d.clicks, 1);
    EXPECT_FALSE(d.grid->Editing());
}

TEST(GridInDialog, EnterWithEditingIsTheGridsOwn)
{
    DialogWithGrid d;
    ASSERT_TRUE(d.show());
    // xgoEditing is on by default, so Enter switches editor mode on and the button sees nothing.
    QTest::keyClick(d.grid, Qt::Key_Return);
    EXPECT_EQ(d.clicks, 0);
    EXPECT_TRUE(d.grid->Editing());
}

TEST_F(GridTest, FirstShownCellStaysWithinFixedCountsAndTheLargestFirstCell)
{
    g().SetRowCount(100);
    g().resize(320, 102);
    showGrid();
    std::vector<int32_t> rows;
    g().OnDrawCell = [&](TxDrawGrid *, int32_t, int32_t r, const QRect &, TxGridDrawState) {
        rows.push_back(r);
    };
    // A first row below the fixed count is raised to 1, the first scrollable row.
    g().SetFirstRow(-2);
    EXPECT_EQ(g().FirstRow(), 1);
    g().SetFirstCol(0);
    EXPECT_EQ(g().FirstCol(), 1);
    // Painting after the clamp must not ask for negative rows.
    vp()->repaint();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(*std::min_element(rows.begin(), rows.end()), 0);
    // Past the end, the first row is lowered to 95, the largest first row that still fills 5 whole
    // rows up to row 99.
    g().SetTopLeft(1, 1000);
    EXPECT_EQ(g().FirstRow(), 95);
    // Columns 1 to 4, with 3 whole ones in view, allow first columns up to 2.
    g().SetFirstCol(9);
    EXPECT_EQ(g().FirstCol(), 2);
}

TEST_F(GridTest, HugeSizesAreClampedAndTheLayoutDoesNotOverflow)
{
    g().SetRowCount(200);
    showGrid();
    // The largest int width is cut to MaxCellSize, and the smallest int height is cut to its
    // negative.
    g().SetColWidths(1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g().ColWidths(1), MaxCellSize);
    // Column 1 starts after the 65 pixels of column 0 and its line, and its bounds are cut at the
    // client's last pixel, 319.
    const QRect b = g().CellBounds(1, 1);
    EXPECT_EQ(b.left(), 65);
    EXPECT_EQ(b.right(), 319) << "cut at the client edge";
    EXPECT_EQ(g().CellAtPoint(300, 20), (CellPoint{1, 1}));
    g().SetDefaultRowHeight(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g().DefaultRowHeight(), MaxCellSize);
    g().SetRowHeights(2, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(g().RowHeights(2), -MaxCellSize);
    // Many huge fixed rows: their end lies far beyond the client, never below 0.
    g().SetFixedRows(150);
    const GridLayout l = g().Layout();
    EXPECT_GT(l.Vert.FixedEnd, 0);
    EXPECT_GE(l.Vert.CellsEnd, 0);
    // Scrolling to the end and grabbing an image must still work with these extreme sizes.
    g().ScrollRequest(Qt::Vertical, TxCustomGrid::scBottom, 0, true);
    EXPECT_FALSE(shot().isNull());
}

// A draw grid that counts the editors it makes, to drive the editing life cycle.
class StubEditorGrid : public TxDrawGrid
{
public:
    // Number of NewEditor calls so far.
    int made = 0;

protected:
    // Each call is counted; the first SetEditing(true) must cause exactly one.
    TxInplaceEdit *NewEditor() override
    {
        ++made;
        return new TxInplaceEdit;
    }
};

class EditorGridTest : public testing::Test
{
protected:
    // The grid and a line edit share a shown host, so the focus can move between them. The fixed
    // size keeps the layout from changing the 320 by 102 client, which holds 3 whole columns and 5
    // whole rows.
    void SetUp() override
    {
        layout = new QVBoxLayout(&host);
        grid = new StubEditorGrid;
        grid->SetBorderStyle(TxCustomGrid::bsNone);
        grid->SetScrollBars(TxCustomGrid::ssNone);
        grid->SetRowCount(100);
        grid->SetColCount(20);
        grid->setFixedSize(320, 102);
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(grid->hasFocus());
    }
    QWidget *editor() { return grid->InplaceEditor(); }

    QWidget host;
    QVBoxLayout *layout = nullptr;
    StubEditorGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(EditorGridTest, EditorLiesOverTheCurrentCellAndTakesTheFocus)
{
    // With the current cell at (2,3), the editor must be a child of the viewport with that cell's
    // bounds, visible and focused.
    grid->MoveCurrent(2, 3, true, true);
    grid->SetEditing(true);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(grid->made, 1);
    EXPECT_EQ(editor()->parentWidget(), grid->viewport());
    EXPECT_EQ(editor()->geometry(), grid->CellBounds(2, 3));
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_TRUE(editor()->hasFocus());
    grid->SetEditing(false);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(grid->hasFocus()) << "hiding the editor hands the focus back to the grid";
}

TEST_F(EditorGridTest, EditorHidesWhenItsCellScrollsAwayAndReturnsWithIt)
{
    grid->SetEditing(true);
    ASSERT_TRUE(editor()->isVisible());
    // First column 3 leaves current column 1 off screen, so the editor hides while editor mode
    // stays on.
    grid->SetTopLeft(3, 1); // column 1 scrolls out of view
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(grid->Editing());
    grid->SetTopLeft(1, 1);
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->geometry(), grid->CellBounds(1, 1));
    grid->MoveCurrent(2, 2, true, true);
    grid->SetEditing(true);
    // Cell (2,2), made top-left, sits right after the fixed column and row, at (65,17).
    grid->SetTopLeft(2, 2);
    EXPECT_EQ(editor()->geometry(), grid->CellBounds(2, 2)) << "moved with its cell";
    EXPECT_EQ(editor()->geometry().topLeft(), QPoint(65, 17));
}

TEST_F(EditorGridTest, ClosedEditorStaysHiddenWhenTheGridScrolls)
{
    // Always-show-editor shows the editor at once; moving the focus away then closes it but keeps
    // editor mode.
    grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    ASSERT_TRUE(editor()->isVisible());
    other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(editor()->isVisible());
    ASSERT_TRUE(grid->Editing());
    // Scrolling away and back must not reopen the closed editor.
    grid->SetTopLeft(1, 2);
    grid->SetTopLeft(1, 1);
    EXPECT_FALSE(editor()->isVisible()) << "scrolling does not bring back an editor that closed";
}

TEST_F(EditorGridTest, FocusLeavingFromTheEditorEndsEditorModeAndFiresExit)
{
    int exits = 0;
    grid->OnExit = [&](TxCustomGrid *) { ++exits; };
    grid->SetEditing(true);
    ASSERT_TRUE(editor()->hasFocus());
    // Tab inside the editor moves the focus past the grid to the line edit.
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(exits, 1);

    grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    grid->setFocus();
    ASSERT_TRUE(editor()->hasFocus());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(editor()->isVisible()) << "the editor closes";
    EXPECT_TRUE(grid->Editing()) << "editor mode stays with xgoAlwaysShowEditor";
    EXPECT_EQ(exits, 2);
    // The focus returning to the grid reopens the editor under always-show-editor.
    grid->setFocus();
    EXPECT_TRUE(editor()->isVisible()) << "and the editor comes back with the focus";
}

TEST_F(EditorGridTest, ShiftTabFromTheEditorLeavesTheGridBackwards)
{
    QLineEdit before;
    // The line edit is placed before the grid in both layout and tab order, so Shift+Tab from the
    // editor has a target.
    layout->insertWidget(0, &before);
    before.show();
    QWidget::setTabOrder(&before, grid);
    grid->SetEditing(true);
    ASSERT_TRUE(editor()->hasFocus());
    QTest::keyClick(editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before.hasFocus());
    EXPECT_FALSE(grid->Editing());
    layout->removeWidget(&before);
}

// ---- the screen after scrolling matches a fresh paint ---------------------------------------

class GridScrollScreenTest : public GridTest
{
protected:
    void SetUp() override
    {
        // Thirty columns, two of them fixed, and 100 rows, with one 40-pixel column and one
        // 30-pixel row, in a 330 by 140 client.
        GridTest::SetUp();
        g().SetColCount(30);
        g().SetRowCount(100);
        g().SetFixedCols(2);
        g().SetColWidths(3, 40);
        g().SetRowHeights(4, 30);
        g().resize(330, 140);
        // Each cell is filled with a hue from its column and row and labelled with both, so any
        // cell copied to the wrong place differs from a fresh paint.
        g().OnDrawCell = [](TxDrawGrid *s, int32_t c, int32_t r, const QRect &rect,
                            TxGridDrawState) {
            s->Canvas()->fillRect(rect, QColor::fromHsv((c * 37 + r * 11) % 360, 120, 230));
            s->Canvas()->drawText(rect, Qt::AlignCenter, QStringLiteral("%1,%2").arg(c).arg(r));
        };
    }
    // What the window shows now, cut to the viewport.
    QImage screen()
    {
        // Pending paints are flushed first. Then the window's real pixels are taken from the
        // screen and cut to the viewport's rectangle inside the grid.
        QApplication::processEvents();
        const QPoint at = vp()->mapTo(&g(), QPoint(0, 0));
        return g()
            .screen()
            ->grabWindow(g().winId())
            .toImage()
            .copy(QRect(at, vp()->size()))
            .convertToFormat(QImage::Format_RGB32);
    }
    // A full paint of the viewport as it stands, independent of whatever earlier scrolling copied
    // on screen.
    QImage fresh() { return vp()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(GridScrollScreenTest, HorizontalScroll)
{
    showGrid();
    g().MoveCurrent(2, 99, true, false); // the focus rectangle away from the rows shown
    // A first screen() call flushes the initial paint, so the scroll starts from a settled window.
    screen();
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineDown, 0, true);
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineDown, 0, true);
    // With 2 fixed columns the first scrollable column is 2, and two line steps make column 4
    // first.
    ASSERT_EQ(g().FirstCol(), 4);
    EXPECT_EQ(screen(), fresh());
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineUp, 0, true);
    EXPECT_EQ(screen(), fresh());
}

TEST_F(GridScrollScreenTest, DiagonalScroll)
{
    showGrid();
    g().MoveCurrent(2, 99, true, false);
    screen();
    g().SetTopLeft(3, 3);
    EXPECT_EQ(screen(), fresh());
    g().SetTopLeft(4, 5);
    EXPECT_EQ(screen(), fresh());
    g().SetTopLeft(3, 2);
    EXPECT_EQ(screen(), fresh());
}

TEST_F(GridScrollScreenTest, RightToLeftScroll)
{
    g().setLayoutDirection(Qt::RightToLeft);
    showGrid();
    g().MoveCurrent(2, 99, true, false);
    screen();
    // In the mirrored grid, one line step still makes column 3 first.
    g().ScrollRequest(Qt::Horizontal, TxCustomGrid::scLineDown, 0, false);
    ASSERT_EQ(g().FirstCol(), 3);
    EXPECT_EQ(screen(), fresh());
    g().SetTopLeft(4, 3);
    EXPECT_EQ(screen(), fresh());
}

TEST_F(GridTest, WheelOverTheScrollBarMovesTheGrid)
{
    g().SetRowCount(100);
    g().SetScrollBars(TxCustomGrid::ssVertical);
    g().resize(340, 102);
    showGrid();
    QScrollBar *bar = g().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The wheel events go to the bar itself, at its centre.
    const QPoint p(bar->width() / 2, bar->height() / 2);
    for (int i = 0; i < 10; ++i) {
        QWheelEvent e(p, bar->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    }
    // Ten notches down from row 1 reach row 11. As the last of 5 whole rows, row 11 makes 11 - 5 +
    // 1 = 7 the first row.
    EXPECT_EQ(g().CurRow(), 11) << "the wheel over the bar works as over the cells";
    EXPECT_EQ(g().FirstRow(), 7);
    EXPECT_EQ(bar->value(), scrollBarPosition(7, 1, 95));
}

} // namespace

namespace {

// A parent that counts the keys its child passed on.
class KeyCountingHost : public QWidget
{
public:
    std::vector<int> keys;

protected:
    // Keys the grid leaves alone reach its parent, where they are recorded in arrival order.
    void keyPressEvent(QKeyEvent *e) override { keys.push_back(e->key()); }
};

TEST(GridKeysToTheWindow, OnlyKeysTheGridDoesNotWantGoOn)
{
    KeyCountingHost host;
    auto *layout = new QVBoxLayout(&host);
    auto *grid = new TxDrawGrid;
    layout->addWidget(grid);
    // With xgoTabs the grid keeps Tab for itself, moving current column 1 to 2.
    grid->SetOptions(grid->Options() | xgoTabs);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    // The grid also keeps Ctrl+C and Down, so nothing has reached the host so far.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_TRUE(host.keys.empty());
    EXPECT_EQ(grid->CurCol(), 2);
    // Under row select, the grid takes neither Q nor Escape, and both reach the host in order.
    grid->SetOptions(grid->Options() | xgoRowSelect);
    QTest::keyClick(grid, Qt::Key_Q);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_THAT(host.keys, ElementsAre(int(Qt::Key_Q), int(Qt::Key_Escape)));
}

} // namespace

// Navigation arithmetic without a window: the key table, scroll steps, pixel scrolling of a
// one-column grid, drag-selection scrolling and index shifts, each as a table of cases.

#include "GridMoves.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// ---- key table ------------------------------------------------------------------------------

// A grid of 5 columns (3 whole ones shown) and 100 rows (5 whole ones shown), one fixed column
// and row; the largest first cell is (2, 95).
struct KeyState
{
    CellPoint current{1, 1};
    int32_t firstRow = 1;
    bool rowSelect = false;
    bool rightToLeft = false;

    // pageWidth 2 and pageHeight 4 are one less than the 3 whole columns and 5 whole rows.
    // lastWholeRow follows the first shown row, so it is row 5 before any scroll.
    GridKeyState make() const
    {
        GridKeyState s;
        s.current = current;
        s.topLeft = {1, firstRow};
        s.maxTopLeft = {2, 95};
        s.fixedCols = 1;
        s.fixedRows = 1;
        s.colCount = 5;
        s.rowCount = 100;
        s.pageWidth = 2;
        s.pageHeight = 4;
        s.lastWholeRow = firstRow + 4;
        s.rowSelect = rowSelect;
        s.rightToLeft = rightToLeft;
        return s;
    }
};

struct KeyCase
{
    const char *name;
    KeyState state;
    GridKey key;
    bool shift, ctrl, alt;
    CellPoint current, topLeft;
    // Whether the selection anchor follows the current cell; Shift+Down keeps it where it is,
    // while Shift+Tab moves it.
    bool moveAnchor = true;
    bool showEditor = false;
    bool repaintAll = false;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Page and Ctrl+Right steps move the current cell and the first shown cell by the page size, then
// clamp. PageDown from row 2 gives row 6 and first row 5. Ctrl+Right gives column 3 but first
// column 2, the largest first column. PageDown from row 94 with first row 93 gives 98, and 97
// clamped to 95.
const KeyCase keyCases[] = {
    {"DownMovesCurrentRow", {}, GridKey::Down, false, false, false, {1, 2}, {1, 1}},
    {"CtrlDownScrollsOnly", {}, GridKey::Down, false, true, false, {1, 1}, {1, 2}},
    {"UpStopsAtFirstScrollableRow", {}, GridKey::Up, false, false, false, {1, 1}, {1, 1}},
    {"CtrlUpStopsAtFixedRows", {}, GridKey::Up, false, true, false, {1, 1}, {1, 1}},
    {"RightMovesColumn", {}, GridKey::Right, false, false, false, {2, 1}, {1, 1}},
    {"RightToLeftReversesRight",
     {.current = {2, 1}, .rightToLeft = true},
     GridKey::Right,
     false,
     false,
     false,
     {1, 1},
     {1, 1}},
    {"CtrlRightMovesByPageWidth", {}, GridKey::Right, false, true, false, {3, 1}, {2, 1}},
    {"CtrlLeftUnderRowSelectDoesNothing",
     {.current = {1, 3}, .rowSelect = true},
     GridKey::Left,
     false,
     true,
     false,
     {1, 3},
     {1, 1}},
    {"RowSelectLeftMovesRowUp",
     {.current = {1, 3}, .rowSelect = true},
     GridKey::Left,
     false,
     false,
     false,
     {1, 2},
     {1, 1}},
    {"PageDownMovesCellAndTop",
     {.current = {1, 2}},
     GridKey::PageDown,
     false,
     false,
     false,
     {1, 6},
     {1, 5}},
    {"PageUpClampsToFixedRows",
     {.current = {1, 3}, .firstRow = 2},
     GridKey::PageUp,
     false,
     false,
     false,
     {1, 1},
     {1, 1}},
    {"CtrlPageUpGoesToFirstShownRow",
     {.current = {1, 8}, .firstRow = 6},
     GridKey::PageUp,
     false,
     true,
     false,
     {1, 6},
     {1, 6}},
    {"CtrlPageDownGoesToLastWholeRow", {}, GridKey::PageDown, false, true, false, {1, 5}, {1, 1}},
    {"PageDownNearEndClampsTopToLargestFirstRow",
     {.current = {1, 94}, .firstRow = 93},
     GridKey::PageDown,
     false,
     false,
     false,
     {1, 98},
     {1, 95}},
    {"HomeGoesToFirstScrollableColumn",
     {.current = {3, 3}},
     GridKey::Home,
     false,
     false,
     false,
     {1, 3},
     {1, 1}},
    {"RowSelectHomeGoesToFirstRow",
     {.current = {1, 30}, .firstRow = 28, .rowSelect = true},
     GridKey::Home,
     false,
     false,
     false,
     {1, 1},
     {1, 28}},
    {"CtrlEndGoesToLastCell", {}, GridKey::End, false, true, false, {4, 99}, {1, 1}},
    {"CtrlHomeRightToLeftRepaintsAll",
     {.current = {3, 3}, .rightToLeft = true},
     GridKey::Home,
     false,
     true,
     false,
     {1, 1},
     {1, 1},
     true,
     false,
     true},
    {"TabWrapsToNextRow", {.current = {4, 2}}, GridKey::Tab, false, false, false, {1, 3}, {1, 1}},
    {"TabOnLastCellWrapsToFirst",
     {.current = {4, 99}, .firstRow = 95},
     GridKey::Tab,
     false,
     false,
     false,
     {1, 1},
     {1, 95}},
    {"ShiftTabWrapsBackAndMovesTheAnchor",
     {},
     GridKey::Tab,
     true,
     false,
     false,
     {4, 99},
     {1, 1},
     true},
    {"AltTabDoesNothing", {.current = {2, 2}}, GridKey::Tab, false, false, true, {2, 2}, {1, 1}},
    {"ShiftDownKeepsTheAnchor", {}, GridKey::Down, true, false, false, {1, 2}, {1, 1}, false},
    {"F2StartsEditorMode", {}, GridKey::F2, false, false, false, {1, 1}, {1, 1}, true, true},
    {"CtrlF2DoesNothing", {}, GridKey::F2, false, true, false, {1, 1}, {1, 1}, true, false},
    {"OtherKeyDoesNothing",
     {.current = {2, 3}},
     GridKey::None,
     false,
     false,
     false,
     {2, 3},
     {1, 1}},
};

class KeyMoveTest : public testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyMoveTest, CurrentAndFirstShownCell)
{
    const KeyCase &c = GetParam();
    const GridKeyMove m = keyMove(c.state.make(), c.key, c.shift, c.ctrl, c.alt);
    EXPECT_EQ(m.current, c.current);
    // topLeft holds only the scroll that the key itself asks for: Ctrl+End moves to (4, 99) yet
    // leaves the first shown cell at (1, 1).
    EXPECT_EQ(m.topLeft, c.topLeft);
    EXPECT_EQ(m.moveAnchor, c.moveAnchor);
    EXPECT_EQ(m.showEditor, c.showEditor);
    // Of these cases, only the mirrored Ctrl+Home asks for a full repaint.
    EXPECT_EQ(m.repaintAll, c.repaintAll);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyMoveTest, testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- scroll steps ---------------------------------------------------------------------------

// An axis of 100 rows of 16 pixels plus a line, one fixed row, in a client of 102 pixels: the
// fixed row and 5 whole rows; the largest first row is 95.
struct AxisSpec
{
    std::vector<int32_t> sizes;
    int32_t first = 1;
    int32_t count = 100;

    AxisLayout make() const
    {
        AxisParams p;
        p.lineWidth = 1;
        p.fixedCount = 1;
        p.firstScrollCell = first;
        p.cellCount = count;
        // Cells without an entry in `sizes` take 16 pixels; the client is fixed at 102 pixels.
        p.sizes = {sizes.empty() ? nullptr : sizes.data(), int32_t(sizes.size()), 16};
        return makeAxisLayout(p, 102);
    }
};

struct StepCase
{
    const char *name;
    AxisSpec axis;
    TxScrollCode code;
    // -1 mirrors the axis: a line down then goes back a row, and thumb positions count from the
    // end.
    int factor;
    int position;
    bool tracking;
    // The largest first cell, which bounds the result; the 1 passed in the call is the lower bound
    // that line up, page up and top stop at.
    int32_t hi;
    int32_t expected;
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

// Rows 2 and 3 have no size, so a line down from row 1 passes them and lands on row 4; hi is 5 on
// this 10-row axis.
const std::vector<int32_t> hiddenRows = {16, 16, 0, 0, 16, 16, 16, 16, 16, 16};

// Thumb positions span 0 to 127 over rows 1 to 95: 1 + 64 x 94 / 127 = 48.4 gives 48. Page steps
// move by the 5 whole rows less one, so from 1 to 5, and PageUp from 5 back to 1 makes row 5 the
// last whole row.
const StepCase stepCases[] = {
    {"LineDown", {}, scLineDown, 1, 0, false, 95, 2},
    {"LineUpStopsAtFixedCount", {}, scLineUp, 1, 0, false, 95, 1},
    {"MirroredLineDownGoesBack", {.first = 5}, scLineDown, -1, 0, false, 95, 4},
    {"PageDownByWholeCellsMinusOne", {}, scPageDown, 1, 0, false, 95, 5},
    {"PageUpShowsOldFirstAsLastWhole", {.first = 5}, scPageUp, 1, 0, false, 95, 1},
    {"PageDownClampsToLargestFirst", {.first = 93}, scPageDown, 1, 0, false, 95, 95},
    {"ThumbReleased", {}, scPosition, 1, 64, false, 95, 48},
    {"MirroredThumbCountsFromTheEnd", {}, scPosition, -1, 0, false, 95, 95},
    {"ThumbDraggedWithoutTrackingWaits", {.first = 7}, scTrack, 1, 64, false, 95, 7},
    {"ThumbDraggedWithTracking", {}, scTrack, 1, 64, true, 95, 48},
    {"ToTheStart", {.first = 40}, scTop, 1, 0, false, 95, 1},
    {"ToTheEnd", {}, scBottom, 1, 0, false, 95, 95},
    {"EndOfScrollChangesNothing", {.first = 9}, scEndScroll, 1, 0, false, 95, 9},
    {"LineDownPassesRowsOfNoSize",
     {.sizes = hiddenRows, .count = 10},
     scLineDown,
     1,
     0,
     false,
     5,
     4},
    {"NothingToScrollStaysAtFixedCount", {.count = 3}, scBottom, 1, 0, false, 1, 1},
};

class ScrollStepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(ScrollStepTest, NewFirstCell)
{
    const StepCase &c = GetParam();
    const AxisLayout a = c.axis.make();
    // The starting first cell is the axis's own, so each case sets it only through AxisSpec.
    EXPECT_EQ(scrollStep(a, c.code, c.axis.first, 1, c.hi, c.factor, c.position, c.tracking),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollStepTest, testing::ValuesIn(stepCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- one-column pixel scrolling -------------------------------------------------------------

struct PixelCase
{
    const char *name;
    TxScrollCode code;
    // The current pixel offset of the column's content.
    int32_t offset;
    int factor;
    int position;
    bool tracking;
    int32_t expected;
};

void PrintTo(const PixelCase &c, std::ostream *os)
{
    *os << c.name;
}

// A column 500 pixels wide in 300 pixels of room; the character "0" is 7 pixels wide.
const PixelCase pixelCases[] = {
    {"LineDownByOneCharacter", scLineDown, 0, 1, 0, false, 7},
    {"LineUpStopsAtZero", scLineUp, 3, 1, 0, false, 0},
    {"MirroredLineUpMovesOn", scLineUp, 10, -1, 0, false, 17},
    {"PageDownByTheRoom", scPageDown, 0, 1, 0, false, 200},
    {"PageUpByTheRoom", scPageUp, 200, 1, 0, false, 0},
    {"ThumbPositionIsPixels", scPosition, 0, 1, 120, false, 120},
    {"MirroredThumbFromTheEnd", scPosition, 0, -1, 50, false, 150},
    {"DraggedThumbWaitsWithoutTracking", scTrack, 30, 1, 120, false, 30},
    {"ToTheEnd", scBottom, 0, 1, 0, false, 200},
    {"ToTheStart", scTop, 90, 1, 0, false, 0},
    {"PositionBeyondTheEndIsClamped", scPosition, 0, 1, 900, false, 200},
};

class PixelScrollTest : public testing::TestWithParam<PixelCase>
{
};

TEST_P(PixelScrollTest, NewOffset)
{
    const PixelCase &c = GetParam();
    // A 500-pixel column in 300 pixels of room can scroll from 0 to 200. Line steps move by the
    // 7-pixel character and page steps by the 300-pixel room, each clamped. So PageDown from 0
    // stops at 200, and a mirrored thumb at 50 gives 200 - 50 = 150.
    EXPECT_EQ(pixelScrollOffset(c.code, c.offset, 500, 300, 7, c.factor, c.position, c.tracking),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PixelScrollTest, testing::ValuesIn(pixelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PixelScroll, ColumnNarrowerThanTheRoomNeverScrolls)
{
    // A 200-pixel column in 300 pixels of room leaves a range of 0, so every step stays at 0.
    EXPECT_EQ(pixelScrollOffset(scBottom, 0, 200, 300, 7, 1, 0, false), 0);
    EXPECT_EQ(pixelScrollOffset(scLineDown, 0, 200, 300, 7, 1, 0, false), 0);
}

// ---- drag selection -------------------------------------------------------------------------

struct DirectionCase
{
    const char *name;
    int32_t x, y;
    bool rightToLeft;
    // A mask of the sd direction flags.
    uint8_t expected;
};

void PrintTo(const DirectionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Columns: fixed end 65, whole cells end 260 in a 320-pixel client; rows: fixed end 17, whole
// cells end 102 in a 110-pixel client.
GridLayout dragLayout()
{
    AxisParams h;
    h.lineWidth = 1;
    h.fixedCount = 1;
    h.firstScrollCell = 1;
    h.cellCount = 10;
    h.sizes = {nullptr, 0, 64};
    // Rows copy the column settings and differ only in count and default size.
    AxisParams v = h;
    v.cellCount = 100;
    v.sizes = {nullptr, 0, 16};
    return {makeAxisLayout(h, 320), makeAxisLayout(v, 110)};
}

// Under right to left, x is mirrored by the client width 320. x 300 is 20 from the right edge,
// inside the 65-pixel fixed column, so left. x 30 is 290 from it, past the whole columns ending at
// 260, so right.
const DirectionCase directionCases[] = {
    {"InsideTheCellsNone", 100, 50, false, 0},
    {"OverTheFixedColumnLeft", 30, 50, false, sdLeft},
    {"PastTheWholeColumnsRight", 300, 50, false, sdRight},
    {"OverTheFixedRowUp", 100, 5, false, sdUp},
    {"BelowTheWholeRowsDown", 100, 105, false, sdDown},
    {"CornerBoth", 300, 105, false, sdRight | sdDown},
    {"RightToLeftFixedColumnIsOnTheRight", 300, 50, true, sdLeft},
    {"RightToLeftPastTheCellsIsOnTheLeft", 30, 50, true, sdRight},
};

class AutoScrollTest : public testing::TestWithParam<DirectionCase>
{
};

TEST_P(AutoScrollTest, Directions)
{
    const DirectionCase &c = GetParam();
    EXPECT_EQ(autoScrollDirections(dragLayout(), c.x, c.y, 320, c.rightToLeft), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoScrollTest, testing::ValuesIn(directionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AutoScrollAnchor, StepsOneCellPerDirectionWithinTheScrollableCells)
{
    // With bounds 1, 1, 5, 5 the anchor stays within 1 to 4 on each axis: a step left or up from
    // 1, or right or down from 4, keeps it in place, and no direction leaves it alone.
    EXPECT_EQ(autoScrollAnchor({3, 3}, sdLeft | sdUp, 1, 1, 5, 5), (CellPoint{2, 2}));
    EXPECT_EQ(autoScrollAnchor({3, 3}, sdRight | sdDown, 1, 1, 5, 5), (CellPoint{4, 4}));
    EXPECT_EQ(autoScrollAnchor({1, 1}, sdLeft | sdUp, 1, 1, 5, 5), (CellPoint{1, 1}));
    EXPECT_EQ(autoScrollAnchor({4, 4}, sdRight | sdDown, 1, 1, 5, 5), (CellPoint{4, 4}));
    EXPECT_EQ(autoScrollAnchor({2, 2}, 0, 1, 1, 5, 5), (CellPoint{2, 2}));
}

// ---- index shifts ---------------------------------------------------------------------------

TEST(ShiftedIndex, MovedEntryGoesToTargetAndTheOnesBetweenCloseUp)
{
    struct Case
    {
        int32_t p, from, to, expected;
    };
    // Moving 1 to 3 sends 1 to 3 and pulls 2 and 3 back to 1 and 2. The reverse move pushes 1 and
    // 2 on to 2 and 3, indices outside the span keep their place, and a move onto itself changes
    // nothing.
    const Case cases[] = {
        {1, 1, 3, 3}, {2, 1, 3, 1}, {3, 1, 3, 2}, {4, 1, 3, 4}, {0, 1, 3, 0},
        {3, 3, 1, 1}, {1, 3, 1, 2}, {2, 3, 1, 3}, {4, 3, 1, 4}, {2, 2, 2, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shiftedIndex(c.p, c.from, c.to), c.expected)
            << c.p << " moving " << c.from << " to " << c.to;
}

} // namespace

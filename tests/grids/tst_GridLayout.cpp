// Layout arithmetic and per-index array rules, without a window.

#include "GridArrays.h"
#include "GridLayout.h"

#include <QString>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// The case tables name only the fields that differ from a new grid's axis.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// An axis like a new grid's columns: default size 64, one fixed cell, line width 1.
struct AxisSpec
{
    std::vector<int32_t> sizes; // empty: every cell has defaultSize
    int32_t defaultSize = 64;
    int32_t lineWidth = 1;
    int32_t fixed = 1;
    // The first scrollable cell shown; the cells from `fixed` up to it are scrolled off and take
    // no room, so with first 3 cell 3 starts at 65.
    int32_t first = 1;
    int32_t count = 5;
    // Client size along the axis in pixels, where the layout's cells are cut off.
    int32_t extent = 320;

    // Builds the layout that the grid functions below take. `sizes` is handed over as pointer,
    // count and default size, and an empty vector goes in as a null pointer so that every cell
    // reads defaultSize.
    AxisLayout make() const
    {
        AxisParams p;
        p.lineWidth = lineWidth;
        p.fixedCount = fixed;
        p.firstScrollCell = first;
        p.cellCount = count;
        p.sizes = {sizes.empty() ? nullptr : sizes.data(), int32_t(sizes.size()), defaultSize};
        return makeAxisLayout(p, extent);
    }
};

// ---- one axis -------------------------------------------------------------------------------

struct AxisCase
{
    const char *name;
    AxisSpec spec;
    // Expected pixel ends of the fixed cells and of all cells, the latter stopping at the client
    // edge when they pass it, then the index of the last whole cell and where the whole cells end.
    int32_t fixedEnd, cellsEnd, lastWhole, wholeEnd;
};

void PrintTo(const AxisCase &c, std::ostream *os)
{
    *os << c.name;
}

// With the default axis each cell takes 64 + 1 = 65 pixels: the fixed cell runs from 0 to 65, then
// scrollable cells start at 65, 130, 195 and 260. CellsEnd is the client extent only when the
// cells pass it, as AllCellsFitLeavesSpace shows with 325 in a client of 400.
const AxisCase axisCases[] = {
    // 65 + 4 x 65 = 325 passes 320 + 1: the last column is cut at the client edge.
    {"LastCellCutAtClientEdge", {}, 65, 320, 3, 260},
    // The line of column 4 ends at 325 = 324 + 1: a line only just past the edge still counts.
    {"LineJustPastEdgeStillWhole", {.extent = 324}, 65, 325, 4, 325},
    {"AllCellsFitLeavesSpace", {.extent = 400}, 65, 325, 4, 325},
    {"NoLinesOnAxis", {.lineWidth = 0, .extent = 320}, 64, 320, 4, 320},
    // The first cell is wider than the client: it is still the last whole cell.
    {"FirstCellWiderThanClient",
     {.sizes = {20, 500, 30}, .count = 3, .extent = 100},
     21,
     100,
     1,
     21},
    {"ScrolledFirstCell", {.first = 3, .extent = 320}, 65, 195, 4, 195},
    {"WideLines", {.lineWidth = 3, .count = 3, .extent = 500}, 67, 201, 2, 201},
};

class AxisLayoutTest : public testing::TestWithParam<AxisCase>
{
};

TEST_P(AxisLayoutTest, EndsAndLastWholeCell)
{
    const AxisCase &c = GetParam();
    // The fields need not agree: in FirstCellWiderThanClient LastWholeCell is 1 while
    // WholeCellsEnd stays at the fixed end, 21, because cell 1 never ends inside the client.
    const AxisLayout a = c.spec.make();
    EXPECT_EQ(a.FixedEnd, c.fixedEnd);
    EXPECT_EQ(a.CellsEnd, c.cellsEnd);
    EXPECT_EQ(a.LastWholeCell, c.lastWhole);
    EXPECT_EQ(a.WholeCellsEnd, c.wholeEnd);
    // ClientExtent echoes the extent given to makeAxisLayout in every case.
    EXPECT_EQ(a.ClientExtent, c.spec.extent);
}

INSTANTIATE_TEST_SUITE_P(Table, AxisLayoutTest, testing::ValuesIn(axisCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- largest first cell ---------------------------------------------------------------------

struct LargestCase
{
    const char *name;
    AxisSpec spec;
    int32_t target;
    // The first scrollable cell that the layout gives for showing the target cell whole.
    int32_t expected;
};

void PrintTo(const LargestCase &c, std::ostream *os)
{
    *os << c.name;
}

// The result comes from walking down from the target while cells still fit after the fixed cells.
// In LastRowGivesMaximumTopRow 100 - 17 leaves 83 pixels: rows 9, 8, 7 and 6 take 68, and a fifth
// row would reach 85, so 6. The target itself is taken even when it alone is wider than the
// client, and the result never goes below the fixed count.
const LargestCase largestCases[] = {
    // 10 rows of 16 + 1 in a 100 pixel client with one fixed row: 4 scrollable rows fit.
    {"LastRowGivesMaximumTopRow", {.defaultSize = 16, .count = 10, .extent = 100}, 9, 6},
    {"EverythingFitsGivesFixedCount", {.defaultSize = 16, .count = 4, .extent = 100}, 3, 1},
    {"TargetWiderThanClientStaysTarget",
     {.sizes = {10, 10, 300, 10}, .count = 4, .extent = 100},
     2,
     2},
    // Zero-size cells are skipped and do not use room, not even for their lines.
    {"ZeroSizeCellsSkipped",
     {.sizes = {16, 16, 0, 0, 0, 0, 0, 16}, .defaultSize = 16, .count = 8, .extent = 52},
     7,
     1},
    // A zero-size target takes the first cell with a size found below it.
    {"ZeroSizeTargetTakesCellBelow",
     {.sizes = {16, 16, 16, 16, 0}, .defaultSize = 16, .count = 5, .extent = 20},
     4,
     3},
};

class LargestFirstCellTest : public testing::TestWithParam<LargestCase>
{
};

TEST_P(LargestFirstCellTest, Result)
{
    const LargestCase &c = GetParam();
    EXPECT_EQ(largestFirstCell(c.spec.make(), c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LargestFirstCellTest, testing::ValuesIn(largestCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- cell at a point ------------------------------------------------------------------------

struct HitCase
{
    const char *name;
    AxisSpec spec;
    int32_t p;
    // The cell index holding pixel p, or -1.
    int32_t expected;
};

void PrintTo(const HitCase &c, std::ostream *os)
{
    *os << c.name;
}

// A cell's trailing line belongs to it, so on the default axis 0 to 64 is cell 0 and 65 to 129 is
// cell 1. The scan goes on past the client extent: in BeyondClientStillScanned pixel 400 lies in
// cell 6 (390 to 454) of a 100-pixel client, and only a point past the last cell gives -1.
const HitCase hitCases[] = {
    {"FixedCell", {}, 10, 0},
    {"LineAfterFixedCellBelongsToIt", {}, 64, 0},
    {"FirstScrollableCell", {}, 65, 1},
    {"LineAfterCellBelongsToIt", {}, 129, 1},
    {"ScrolledGridCountsFromFirstShown", {.first = 3}, 65, 3},
    {"PastLastCellIsNone", {.extent = 1000}, 325, -1},
    {"BeyondClientStillScanned", {.count = 10, .extent = 100}, 400, 6},
    {"NegativeWithoutFixedCellsIsNone", {.fixed = 0, .first = 0}, -3, -1},
};

class CellAtPositionTest : public testing::TestWithParam<HitCase>
{
};

TEST_P(CellAtPositionTest, Index)
{
    const HitCase &c = GetParam();
    EXPECT_EQ(cellAtPosition(c.spec.make(), c.p), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CellAtPositionTest, testing::ValuesIn(hitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Columns as on the default axis; rows of 16 + 1 in an 80-pixel client. Row 1 spans 17 to 33, and
// row 4 starts at 68 and is cut at 80.
GridLayout smallGrid(int32_t firstCol = 1, int32_t firstRow = 1)
{
    AxisSpec h{.first = firstCol, .count = 5, .extent = 320};
    AxisSpec v{.defaultSize = 16, .first = firstRow, .count = 5, .extent = 80};
    return {h.make(), v.make()};
}

// One index outside its axis makes the whole point (-1, -1). At y 85 nothing is left after row 4,
// the last row; at x 330 nothing is left after column 4, which ends at 325.
TEST(CellAtPoint, EitherIndexOutsideMakesBothMinusOne)
{
    const GridLayout l = smallGrid();
    EXPECT_EQ(cellAtPoint(l, 70, 20), (CellPoint{1, 1}));
    EXPECT_EQ(cellAtPoint(l, 70, 85), (CellPoint{-1, -1})); // row 4 ends at 85
    EXPECT_EQ(cellAtPoint(l, 330, 20), (CellPoint{-1, -1}));
}

// ---- range to rectangle ---------------------------------------------------------------------

struct RectCase
{
    const char *name;
    int32_t firstCol, firstRow;
    CellRange range;
    // The range is left, top, right, bottom cell indices; `lines` adds each cell's trailing line
    // to the right and bottom edges.
    bool lines;
    GridRect expected;
};

void PrintTo(const RectCase &c, std::ostream *os)
{
    *os << c.name;
}

// Without lines cell (1, 1) spans 65 to 129 and 17 to 33; with lines both ends grow by the line
// width to 130 and 34. Cells scrolled off before the first shown one are dropped: with column 3
// shown first, columns 1 to 4 cover only columns 3 and 4, from 65 to 194. A range with left past
// right gives the all-zero rectangle.
const RectCase rectCases[] = {
    {"SingleCellWithoutLines", 1, 1, {1, 1, 1, 1}, false, {65, 17, 129, 33}},
    {"SingleCellWithLines", 1, 1, {1, 1, 1, 1}, true, {65, 17, 130, 34}},
    {"FixedCell", 1, 1, {0, 0, 0, 0}, false, {0, 0, 64, 16}},
    {"BlockAcrossFixedAndScrollable", 1, 1, {0, 0, 2, 2}, false, {0, 0, 194, 50}},
    // Column 4 is cut at 320 and row 4 at 80.
    {"PartlyVisibleCellClippedToClient", 1, 1, {4, 4, 4, 4}, false, {260, 68, 320, 80}},
    {"ScrolledOffStartBeginsAtFirstShown", 3, 1, {1, 1, 4, 1}, false, {65, 17, 194, 33}},
    {"WhollyScrolledOffIsEmpty", 3, 1, {1, 1, 2, 1}, true, {}},
    {"EmptyRangeIsEmpty", 1, 1, {3, 1, 2, 1}, false, {}},
};

class RangeRectTest : public testing::TestWithParam<RectCase>
{
};

TEST_P(RangeRectTest, Pixels)
{
    const RectCase &c = GetParam();
    EXPECT_EQ(rangeRect(smallGrid(c.firstCol, c.firstRow), c.range, c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RangeRectTest, testing::ValuesIn(rectCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RangeRect, RangeBeyondLastWholeCellPlusOneIsEmpty)
{
    // Twenty columns in 320 pixels; LastWholeCell is 3. The cut column 4 is still drawn, clipped
    // to 320, while columns 5 and 6 lie wholly past the client and give nothing.
    AxisSpec h{.count = 20, .extent = 320};
    AxisSpec v{.defaultSize = 16, .count = 5, .extent = 80};
    const GridLayout l{h.make(), v.make()};
    ASSERT_EQ(l.Horz.LastWholeCell, 3);
    EXPECT_EQ(rangeRect(l, {5, 1, 6, 1}, false), GridRect{});
    EXPECT_EQ(rangeRect(l, {4, 1, 4, 1}, false), (GridRect{260, 17, 320, 33}));
}

// A cell with nothing on screen has an all-zero rectangle, wherever it lies: a rectangle made for
// it from a start read as 0 would put an editor over the cells at the other edge.
struct EdgeCase
{
    const char *name;
    AxisSpec cols, rows;
    CellPoint cell;
    GridRect expected;
};

void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Twenty columns in 320 pixels and twenty rows in 80, so column 4 and row 4 are the ones cut by
// the client edge.
const AxisSpec wideCols{.count = 20, .extent = 320};
const AxisSpec tallRows{.defaultSize = 16, .count = 20, .extent = 80};

const EdgeCase edgeCases[] = {
    // Column 4 ends at 324 exactly (a whole cell); column 5 starts at 325.
    {"ColumnJustPastRightEdge", {.count = 20, .extent = 324}, tallRows, {5, 1}, {}},
    {"ColumnStartingOnRightEdge", {.count = 20, .extent = 325}, tallRows, {5, 1}, {}},
    {"ColumnCutByRightEdgeIsClipped", wideCols, tallRows, {4, 1}, {260, 17, 320, 33}},
    {"LastWholeColumnIsWhole", {.count = 20, .extent = 324}, tallRows, {4, 1}, {260, 17, 324, 33}},
    // Row 4 ends at 84 exactly; row 5 starts at 85.
    {"RowJustPastBottomEdge", wideCols, {.defaultSize = 16, .count = 20, .extent = 84}, {1, 5}, {}},
    {"RowCutByBottomEdgeIsClipped", wideCols, tallRows, {1, 4}, {65, 68, 129, 80}},
    {"ColumnScrolledOffLeft", {.first = 3, .count = 20, .extent = 320}, tallRows, {2, 1}, {}},
    {"RowScrolledOffTop", wideCols, {.defaultSize = 16, .first = 3, .count = 20, .extent = 80},
     {1, 2}, {}},
    {"FirstShownColumnAfterScroll", {.first = 3, .count = 20, .extent = 320}, tallRows, {3, 1},
     {65, 17, 129, 33}},
    // Three fixed columns in a client 100 wide: column 1 is cut, column 2 starts at 130, and the
    // first scrollable column at 195.
    {"FixedColumnCutByRightEdge", {.fixed = 3, .first = 3, .count = 20, .extent = 100}, tallRows,
     {1, 1}, {65, 17, 100, 33}},
    {"FixedColumnPastRightEdge", {.fixed = 3, .first = 3, .count = 20, .extent = 100}, tallRows,
     {2, 1}, {}},
    {"ScrollableColumnBehindFixedOnes", {.fixed = 3, .first = 3, .count = 20, .extent = 100},
     tallRows, {3, 1}, {}},
    {"NoClientAreaYet", {.count = 20, .extent = 0}, tallRows, {0, 0}, {}},
};

class CellPastEdgeTest : public testing::TestWithParam<EdgeCase>
{
};

TEST_P(CellPastEdgeTest, RectangleIsEmptyOrClipped)
{
    const EdgeCase &c = GetParam();
    const GridLayout l{c.cols.make(), c.rows.make()};
    EXPECT_EQ(rangeRect(l, {c.cell.X, c.cell.Y, c.cell.X, c.cell.Y}, false), c.expected);
    // With lines the rectangle is empty all the same.
    if (c.expected == GridRect{}) {
        EXPECT_EQ(rangeRect(l, {c.cell.X, c.cell.Y, c.cell.X, c.cell.Y}, true), GridRect{});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CellPastEdgeTest, testing::ValuesIn(edgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- selection difference -------------------------------------------------------------------

TEST(SelectionDifference, DisjointRectanglesAreBothRepainted)
{
    // out receives up to four rectangles to repaint, and the return value says how many are
    // filled.
    GridRect out[4];
    const GridRect a{0, 0, 10, 10}, b{20, 20, 30, 30};
    // Disjoint rectangles come back unchanged, the old one first.
    ASSERT_EQ(selectionDifference(a, b, out), 2);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
}

TEST(SelectionDifference, GrowingDownRepaintsOnlyTheNewStrip)
{
    GridRect out[4];
    // When the new selection only extends the old one downward, the strip from 10 to 20 is the
    // single rectangle given.
    ASSERT_EQ(selectionDifference({0, 0, 10, 10}, {0, 0, 10, 20}, out), 1);
    EXPECT_EQ(out[0], (GridRect{0, 10, 10, 20}));
}

TEST(SelectionDifference, SameRectangleRepaintsNothing)
{
    GridRect out[4];
    EXPECT_EQ(selectionDifference({5, 5, 10, 10}, {5, 5, 10, 10}, out), 0);
}

TEST(SelectionDifference, CrossingRectanglesGiveStripsAroundTheIntersection)
{
    GridRect out[4];
    // The four strips tile the bounding box of both rectangles, {0, 0, 30, 30}, around their
    // intersection {10, 10, 20, 20}, so the corners that lie in neither rectangle are repainted
    // too.
    const int n = selectionDifference({0, 10, 30, 20}, {10, 0, 20, 30}, out);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0], (GridRect{0, 0, 10, 30}));
    EXPECT_EQ(out[1], (GridRect{10, 0, 20, 10}));
    EXPECT_EQ(out[2], (GridRect{20, 0, 30, 30}));
    EXPECT_EQ(out[3], (GridRect{10, 20, 20, 30}));
}

// ---- sizing hot zone ------------------------------------------------------------------------

struct SizingCase
{
    const char *name;
    AxisSpec spec;
    int32_t p;
    bool hit;
    // On a hit: the cell whose trailing edge is grabbed, that edge's position, and offset =
    // position - p. For example, 129 - 126 = 3 and 129 - 133 = -4.
    int32_t index, position, offset;
};

void PrintTo(const SizingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Column 1 ends at 129 (65 + 64).
const SizingCase sizingCases[] = {
    {"ThreeLeftOfEdgeHits", {}, 126, true, 1, 129, 3},
    {"FourRightOfEdgeHits", {}, 133, true, 1, 129, -4},
    {"FourLeftOfEdgeMisses", {}, 125, false, -1, 0, 0},
    {"FiveRightOfEdgeMisses", {}, 134, false, -1, 0, 0},
    // Line width 9: the zone is the 9 pixels from the edge, no margin before it.
    {"WideLineZoneIsTheLine", {.lineWidth = 9}, 137, true, 1, 137, 0},
    {"WideLineBeforeEdgeMisses", {.lineWidth = 9}, 136, false, -1, 0, 0},
    // At the client edge that cuts a cell, the edge itself resizes the cut cell.
    {"ClientEdgeResizesCutCell", {.count = 10, .extent = 300}, 298, true, 4, 300, 2},
};

class AxisSizingHitTest : public testing::TestWithParam<SizingCase>
{
};

TEST_P(AxisSizingHitTest, Zone)
{
    const SizingCase &c = GetParam();
    // With line width 1 the zone around column 1's edge at 129 runs from 126 to 133. With line
    // width 9 column 1 ends at 73 + 64 = 137, and the zone starts exactly there. At a cutting
    // client edge, 300, the edge grabs cell 4, which runs from 260 to 324.
    const AxisSizingHit h = axisSizingHit(c.spec.make(), c.p);
    EXPECT_EQ(h.hit, c.hit);
    // The table's index, position and offset for misses are never compared.
    if (c.hit) {
        EXPECT_EQ(h.index, c.index);
        EXPECT_EQ(h.position, c.position);
        EXPECT_EQ(h.offset, c.offset);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AxisSizingHitTest, testing::ValuesIn(sizingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- scroll bar positions -------------------------------------------------------------------

TEST(ScrollBarPosition, ScalesToZeroTo127AndRounds)
{
    // The first cell is scaled from min..max onto 0..127 and rounded: (2 - 1) / (4 - 1) x 127 =
    // 42.33 gives 42, and min equal to max gives 0.
    EXPECT_EQ(scrollBarPosition(1, 1, 11), 0);
    EXPECT_EQ(scrollBarPosition(11, 1, 11), 127);
    EXPECT_EQ(scrollBarPosition(2, 1, 4), 42);        // 42.33
    EXPECT_EQ(scrollBarPosition(3, 1, 4), 85);        // 84.67
    EXPECT_EQ(scrollBarPosition(5, 5, 5), 0);         // nothing to scroll
    // thumbToFirstCell maps back: 1 + 64 x 10 / 127 = 6.04 gives 6. With its last argument true,
    // thumb 0 maps to the far end, 11.
    EXPECT_EQ(thumbToFirstCell(64, 1, 11, false), 6); // 5.04
    EXPECT_EQ(thumbToFirstCell(127, 1, 11, false), 11);
    EXPECT_EQ(thumbToFirstCell(0, 1, 11, true), 11);
}

TEST(AxisDistance, SignFollowsDirectionAndStopsPastLimit)
{
    const AxisLayout a = AxisSpec{.count = 1000000}.make();
    // Moving the first cell from 1 to 3 passes cells 1 and 2 of 65 pixels each, 130. The sign is
    // negative toward higher indices.
    EXPECT_EQ(axisDistance(a, 1, 3, 1000), -130);
    EXPECT_EQ(axisDistance(a, 3, 1, 1000), 130);
    // A jump far beyond the client does not walk the whole axis.
    EXPECT_LT(axisDistance(a, 1, 999999, 255), -255);
    EXPECT_GT(axisDistance(a, 1, 999999, 255), -400);
}

// ---- per-index arrays -----------------------------------------------------------------------

TEST(GridIndexArray, AbsentArrayGivesDefaultEverywhere)
{
    GridIndexArray<int32_t> a;
    EXPECT_FALSE(a.exists());
    EXPECT_EQ(a.value(0, 64), 64);
    EXPECT_EQ(a.value(-1, 64), 64);
    // Only ensure creates the storage; a count change leaves an absent array reading the default.
    a.resize(10, 64);
    EXPECT_FALSE(a.exists()) << "a count change does not make the array";
}

TEST(GridIndexArray, CreatedWithCurrentDefaultThenResizedWithNewDefault)
{
    GridIndexArray<int32_t> a;
    // ensure creates three entries at 64. set reports whether the value changed, so a second equal
    // set returns false.
    a.ensure(3, 64);
    EXPECT_TRUE(a.set(1, 10));
    EXPECT_FALSE(a.set(1, 10));
    // Growing fills only the new entries 3 and 4 with the new default 20; entries 0 to 2 keep the
    // 64 and the 10 they had.
    a.resize(5, 20);
    EXPECT_EQ(a.count(), 5);
    EXPECT_EQ(a.value(0, 99), 64);
    EXPECT_EQ(a.value(1, 99), 10);
    EXPECT_EQ(a.value(4, 99), 20);
    EXPECT_EQ(a.value(5, 99), 99) << "index past the count reads the default";
    a.resize(2, 20);
    EXPECT_EQ(a.count(), 2);
    a.resize(0, 20);
    EXPECT_FALSE(a.exists()) << "a resize to 0 entries frees the array";
}

TEST(GridIndexArray, MoveShiftsEntriesBetween)
{
    GridIndexArray<QString> a;
    a.ensure(5, QStringLiteral("x"));
    for (int i = 0; i < 5; ++i)
        a.set(i, QString::number(i));
    // move(1, 3) lifts entry 1 out, shifts entries 2 and 3 down by one and drops it at 3, giving
    // 0, 2, 3, 1, 4.
    a.move(1, 3);
    EXPECT_EQ(a.value(1, {}), "2");
    EXPECT_EQ(a.value(2, {}), "3");
    EXPECT_EQ(a.value(3, {}), "1");
    // Toward the start, the entry at 3, which holds "1", goes to 0 and entries 0 to 2 shift up,
    // giving 1, 0, 2, 3, 4.
    a.move(3, 0);
    EXPECT_EQ(a.value(0, {}), "1");
    EXPECT_EQ(a.value(1, {}), "0");
}

struct ArrayErrorCase
{
    const char *name;
    int64_t count;
    const char *message;
};

void PrintTo(const ArrayErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// 0x7FFFFFE is rejected as too large while one less is accepted below; the negative count -1 is
// reported as too many deleted.
const ArrayErrorCase arrayErrorCases[] = {
    {"AtLimitTooLarge", 0x7FFFFFE, "Grid too large for operation"},
    {"NegativeTooManyDeleted", -1, "Too many rows or columns deleted"},
};

class GridIndexArrayErrorTest : public testing::TestWithParam<ArrayErrorCase>
{
};

TEST_P(GridIndexArrayErrorTest, ResizeRaisesAndKeepsEntries)
{
    const ArrayErrorCase &c = GetParam();
    GridIndexArray<int32_t> a;
    a.ensure(4, 7);
    try {
        a.resize(c.count, 0);
        FAIL() << "no error";
    } catch (const EInvalidGridOperation &e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    // A refused resize leaves the count at 4.
    EXPECT_EQ(a.count(), 4);
}

INSTANTIATE_TEST_SUITE_P(Table, GridIndexArrayErrorTest, testing::ValuesIn(arrayErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GridIndexArray, OneBelowLimitIsAccepted)
{
    EXPECT_NO_THROW(GridArrays::checkEntryCount(0x7FFFFFD));
}

TEST(GridIndexArray, SetOutsideCountRaisesIndexError)
{
    GridIndexArray<int32_t> a;
    a.ensure(3, 0);
    // Valid indices for set run from 0 to count - 1, so 3 and -1 both throw, whereas value reads
    // the default outside the count.
    EXPECT_THROW(a.set(3, 1), EInvalidGridOperation);
    EXPECT_THROW(a.set(-1, 1), EInvalidGridOperation);
}

} // namespace

// ---- size after a sizing drag ---------------------------------------------------------------

TEST(SizeAtLine, LinePositionMinusTheCellsStart)
{
    // sizeAtLine is the dragged line's position minus the cell's start: 159 - 65 = 94 for column
    // 1. With line width 3, column 2 starts at 67 + 67 = 134, so 150 gives 16.
    struct Case
    {
        const char *name;
        AxisSpec spec;
        int32_t index, line;
        int64_t expected;
    };
    // Column 1 starts at 65, column 2 at 130; with first column 3 shown, column 3 starts at 65.
    const Case cases[] = {
        {"FirstScrollableColumn", {}, 1, 159, 94},
        {"SecondColumn", {}, 2, 180, 50},
        {"ScrolledColumn", {.first = 3}, 3, 100, 35},
        {"LineLeftOfTheStartGivesANegativeSize", {}, 2, 120, -10},
        {"WideLines", {.lineWidth = 3}, 2, 150, 16},
    };
    // A plain loop rather than a parameterised suite, so each failure message names its case.
    for (const Case &c : cases)
        EXPECT_EQ(sizeAtLine(c.spec.make(), c.index, c.line), c.expected) << c.name;
}

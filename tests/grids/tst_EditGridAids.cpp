// The arithmetic of the edit grid's aids (button placement, pull-down list sizing) and the
// store of exact values kept beside rounded cells, as tables of cases.

#include "EditGridAids.h"
#include "KeptValues.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

std::ostream &operator<<(std::ostream &os, const GridRect &r)
{
    return os << "{" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << "}";
}

namespace {

struct ButtonCase
{
    const char *name;
    GridRect cell;
    int originX, originY;
    GridRect square, up, down;
};

// A sunken frame is 2 pixels wide (left + cell right - side + 3, top + cell top + 2); without a
// frame the origin is 0 (cell right - side + 1, cell top).
const ButtonCase ButtonCases[] = {
    {"RowOf16WithFrame",
     {41, 17, 91, 33},
     2,
     2,
     {78, 19, 94, 35},
     {78, 19, 94, 27},
     {78, 27, 94, 35}},
    {"RowOf16NoFrame",
     {41, 17, 91, 33},
     0,
     0,
     {76, 17, 92, 33},
     {76, 17, 92, 25},
     {76, 25, 92, 33}},
    // Half of 15 is 7.5: to the even neighbour, 8.
    {"OddRowHalvesToEven", {0, 0, 60, 15}, 1, 1, {47, 1, 62, 16}, {47, 1, 62, 9}, {47, 9, 62, 17}},
    // Half of 13 is 6.5: 6.
    {"OddRowHalvesDown",
     {10, 20, 50, 33},
     0,
     0,
     {38, 20, 51, 33},
     {38, 20, 51, 26},
     {38, 26, 51, 32}},
    {"CellOffScreen", {}, 2, 2, {}, {}, {}},
};

class AidButtons : public testing::TestWithParam<ButtonCase>
{
};

TEST_P(AidButtons, SitAtTheCellsRightEdgeOverTheLine)
{
    const ButtonCase &c = GetParam();
    EXPECT_EQ(AidButtonRect(c.cell, c.originX, c.originY), c.square);
    const SpinButtonRects spin = SpinButtonsRect(c.cell, c.originX, c.originY);
    EXPECT_EQ(spin.Up, c.up);
    EXPECT_EQ(spin.Down, c.down);
}

INSTANTIATE_TEST_SUITE_P(Cases, AidButtons, testing::ValuesIn(ButtonCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ListCase
{
    const char *name;
    std::vector<int> textWidths;
    GridRect cell;
    GridRect screen;
    GridRect rect;
    int shownHeight;
};

// Grid client origin on screen (100, 200), line width 1, rows and items 16 high, border 1.
const ListCase ListCases[] = {
    // 3 items: 4 item heights asked, 3 whole items and the border shown.
    {"ThreeItems", {20, 30, 25}, {41, 17, 91, 33}, {}, {142, 234, 193, 298}, 50},
    // 10 items: 6 item heights asked, 5 whole items shown (the rest scrolls).
    {"TenItems", std::vector<int>(10, 30), {41, 17, 91, 33}, {}, {142, 234, 193, 330}, 82},
    {"NoItems", {}, {41, 17, 91, 33}, {}, {142, 234, 193, 250}, 18},
    // Widened to the widest item below 200 (text + 8), never to one of 200 or more.
    {"WidensToLongItems", {60, 120, 191, 250}, {41, 17, 91, 33}, {}, {142, 234, 341, 314}, 66},
    {"ItemOf192IsTooWide", {192}, {41, 17, 91, 33}, {}, {142, 234, 193, 266}, 18},
    // Near the screen's bottom the list opens above the cell; near its right edge it moves left.
    {"AboveWhenNoRoomBelow",
     {20, 30, 25},
     {41, 17, 91, 33},
     {0, 0, 1024, 270},
     {142, 167, 193, 231},
     50},
    {"LeftWhenNoRoomRight",
     {20, 30, 25},
     {41, 17, 91, 33},
     {0, 0, 170, 768},
     {119, 234, 170, 298},
     50},
};

class PullDownList : public testing::TestWithParam<ListCase>
{
};

TEST_P(PullDownList, OpensBelowTheCellSizedToItsItems)
{
    const ListCase &c = GetParam();
    PullDownListParams p;
    p.Cell = c.cell;
    p.OriginX = 100;
    p.OriginY = 200;
    p.GridLineWidth = 1;
    p.DefaultRowHeight = 16;
    p.ItemHeight = 16;
    p.FrameWidth = 1;
    p.TextWidths = c.textWidths;
    p.Screen = c.screen;
    const PullDownListGeometry g = PullDownListRect(p);
    EXPECT_EQ(g.Rect, c.rect);
    EXPECT_EQ(g.ShownHeight, c.shownHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, PullDownList, testing::ValuesIn(ListCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Kept values ---------------------------------------------------------------------------

TWrittenValue kept(const std::string &text, double held)
{
    return {text, TCellValue(held)};
}

// The rows (or columns) holding an entry, in a column (or row) of the store, by their text.
std::vector<std::string> rowsOf(const TKeptValues &store, int col, int rows)
{
    std::vector<std::string> texts;
    for (int r = 0; r < rows; ++r) {
        const TWrittenValue *v = store.Get(col, r);
        texts.push_back(v ? v->Text : "-");
    }
    return texts;
}

struct MoveCase
{
    const char *name;
    int from, to;
    std::vector<std::string> after;
};

const MoveCase MoveCases[] = {
    {"Down", 1, 4, {"a", "-", "d", "-", "b", "f"}},
    {"Up", 4, 1, {"a", "-", "b", "-", "d", "f"}},
    {"FromEmptyDown", 2, 4, {"a", "b", "d", "-", "-", "f"}},
    {"ToTheEnd", 0, 5, {"b", "-", "d", "-", "f", "a"}},
    {"Nowhere", 3, 3, {"a", "b", "-", "d", "-", "f"}},
};

class KeptMoves : public testing::TestWithParam<MoveCase>
{
};

TEST_P(KeptMoves, FollowTheirRowsAndColumns)
{
    const MoveCase &c = GetParam();
    // Rows 0, 1, 3 and 5 hold entries a, b, d and f in column 2.
    TKeptValues rows;
    for (auto [r, t] : {std::pair{0, "a"}, {1, "b"}, {3, "d"}, {5, "f"}})
        rows.Put(2, r, kept(t, r));
    rows.MoveRow(c.from, c.to);
    EXPECT_EQ(rowsOf(rows, 2, 6), c.after);
    EXPECT_EQ(rows.Count(), 4u);

    // The same in a row, by column.
    TKeptValues cols;
    for (auto [col, t] : {std::pair{0, "a"}, {1, "b"}, {3, "d"}, {5, "f"}})
        cols.Put(col, 7, kept(t, col));
    cols.MoveColumn(c.from, c.to);
    std::vector<std::string> texts;
    for (int col = 0; col < 6; ++col) {
        const TWrittenValue *v = cols.Get(col, 7);
        texts.push_back(v ? v->Text : "-");
    }
    EXPECT_EQ(texts, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptMoves, testing::ValuesIn(MoveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeptValues, ForgetOneCellOrAColumn)
{
    TKeptValues store;
    store.Put(1, 1, kept("4.13", 105));
    store.Put(2, 1, kept("0.33", 1.0 / 3));
    store.Put(2, 9, kept("0.67", 2.0 / 3));
    store.Forget(1, 1);
    store.Forget(5, 5); // nothing there
    EXPECT_EQ(store.Get(1, 1), nullptr);
    ASSERT_NE(store.Get(2, 1), nullptr);
    EXPECT_EQ(store.Get(2, 1)->Held, TCellValue(1.0 / 3));
    store.ForgetColumn(2);
    EXPECT_EQ(store.Count(), 0u);
}

} // namespace

// The string grid: its cells and their storage, the row views, moves and removals, the editor
// fed from the cells, painting with and without the focus, and the persisted layout lists.

#include "GridLayoutLists.h"
#include "TxGrids.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;

namespace {

// Each test gets a fresh host widget holding the grid above a line edit, so focus can be moved off
// the grid; the layout parented to the host owns both widgets, so they are destroyed with it and
// no TearDown is needed.
class StringGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&host);
        grid = new TxStringGrid;
        grid->SetBorderStyle(TxCustomGrid::bsNone);
        grid->SetScrollBars(TxCustomGrid::ssNone);
        // A fixed size and font with no border or scroll bars keep cell bounds and glyph pixels
        // the same from run to run, which the pixel checks below depend on.
        grid->setFixedSize(400, 120);
        grid->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
    }
    // Painting and keyboard tests call this first: keys reach the grid and focus-dependent
    // painting shows only once the window is active and the grid holds the focus.
    void show()
    {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(grid->hasFocus());
    }
    QImage shot()
    {
        // Converting to RGB32 makes pixel() return plain QRgb values that compare directly with
        // palette colours.
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Pixels of a cell that differ from its most common colour: the ink of its text.
    static int ink(const QImage &img, const QRect &cell)
    {
        // The cell rectangle is inclusive of its right and bottom edges, so every pixel is
        // counted; e.g. a 64x18 cell has 1152 pixels, and if 1100 share one colour the ink is 52.
        std::map<QRgb, int> counts;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ++counts[img.pixel(x, y)];
        int most = 0;
        for (const auto &[rgb, n] : counts)
            most = std::max(most, n);
        return cell.width() * cell.height() - most;
    }
    static QRgb background(const QImage &img, const QRect &cell)
    {
        // Samples one pixel inside the bottom-right corner, a spot that text starting near the
        // top-left does not reach in these tests.
        return img.pixel(cell.right() - 1, cell.bottom() - 1);
    }
    // Records the cells OnDrawCell sees from now on.
    std::set<std::pair<int32_t, int32_t>> &recordDrawn()
    {
        // Processing events before clearing flushes paints already pending, so the set holds only
        // cells drawn because of the steps that follow.
        grid->OnDrawCell
            = [this](TxDrawGrid *, int32_t c, int32_t r, const QRect &, TxGridDrawState) {
                  drawn.insert({c, r});
              };
        QApplication::processEvents();
        drawn.clear();
        return drawn;
    }

    QWidget host;
    TxStringGrid *grid = nullptr;
    QLineEdit *other = nullptr;
    // Pairs of (column, row), in the order OnDrawCell receives them.
    std::set<std::pair<int32_t, int32_t>> drawn;
};

// ---- cells and storage ----------------------------------------------------------------------

TEST_F(StringGridTest, EmptyTextLeavesNoItemUnlessAnObjectIsSet)
{
    EXPECT_EQ(grid->CellText(3, 4), "");
    // CellText on an untouched cell returns an empty string without creating the row list.
    EXPECT_FALSE(grid->HasRowList(4)) << "reading makes nothing";
    grid->SetCellText(2, 3, "x");
    EXPECT_EQ(grid->CellText(2, 3), "x");
    EXPECT_TRUE(grid->HasCellItem(2, 3));
    // Setting empty text removes the item when no object is attached to the cell.
    grid->SetCellText(2, 3, "");
    EXPECT_FALSE(grid->HasCellItem(2, 3));
    int object = 0;
    // The grid holds only the address of this local int, which outlives every use within the test.
    grid->SetCellObject(2, 3, &object);
    EXPECT_TRUE(grid->HasCellItem(2, 3));
    EXPECT_EQ(grid->CellText(2, 3), "");
    EXPECT_EQ(grid->CellObject(2, 3), &object);
    // Attaching an object makes both the row view and the column view exist.
    EXPECT_TRUE(grid->HasRowView(3));
    EXPECT_TRUE(grid->HasColumnView(2));
}

TEST_F(StringGridTest, CellsBeyondTheCountsAreKeptAndShowWhenTheGridGrows)
{
    show();
    // With the default five columns and rows, (10, 10) lies outside the grid, yet its text is
    // stored and can be read back.
    grid->SetCellText(10, 10, "far");
    EXPECT_EQ(grid->CellText(10, 10), "far");
    grid->SetCellText(2, 3, "near");
    grid->SetColCount(11);
    grid->SetRowCount(11);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    EXPECT_EQ(grid->CellText(2, 3), "near") << "lowering the counts drops nothing";
    grid->SetColCount(11);
    grid->SetRowCount(11);
    // The 400x120 grid cannot show cell (10, 10) without scrolling; once it is scrolled into view,
    // CellBounds returns a non-empty rectangle that can be checked for ink.
    grid->ScrollIntoView({10, 10});
    const QRect cell = grid->CellBounds(10, 10);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_GT(ink(shot(), cell), 10) << "the text is painted";
}

TEST_F(StringGridTest, NegativeIndexRaisesTheListError)
{
    // Both column and row indexes are checked by readers and writers alike, and the message
    // carries the rejected index.
    EXPECT_THROW(grid->CellText(-1, 0), EListError);
    EXPECT_THROW(grid->CellText(0, -1), EListError);
    EXPECT_THROW(grid->SetCellText(0, -2, "x"), EListError);
    EXPECT_THROW(grid->SetCellObject(-3, 0, nullptr), EListError);
    try {
        grid->SetCellText(-7, 1, "x");
    } catch (const EListError &e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-7)");
    }
}

TEST_F(StringGridTest, ProgramWritesRepaintTheirCellOnly)
{
    show();
    auto &cells = recordDrawn();
    grid->SetCellText(2, 2, "a");
    QApplication::processEvents();
    // A write made by the program repaints only its own cell, not its row or the whole grid.
    EXPECT_EQ(cells, (std::set<std::pair<int32_t, int32_t>>{{2, 2}}));
}

// ---- row views ------------------------------------------------------------------------------

TEST_F(StringGridTest, RowAssignedFromShorterListKeepsTheRestAndRepaintsOnce)
{
    grid->SetColCount(7);
    show();
    for (int c = 0; c < 7; ++c)
        grid->SetCellText(c, 1, QStringLiteral("old%1").arg(c));
    auto &cells = recordDrawn();
    // Only three entries are assigned, so columns 3 to 6 keep their old text.
    grid->SetRowStrings(1, TxStringList{"a", "b", "c"});
    EXPECT_TRUE(cells.empty()) << "nothing repaints while the view is updated";
    QApplication::processEvents();
    // Cell (4, 3) lies outside row 1, so seeing it drawn shows that the whole grid repaints once,
    // rather than each assigned cell separately.
    EXPECT_TRUE(cells.count({4, 3})) << "the whole grid repaints, once the update ends";
    std::vector<std::string> row;
    for (int c = 0; c < 7; ++c)
        row.push_back(grid->CellText(c, 1).toStdString());
    EXPECT_THAT(row, ElementsAre("a", "b", "c", "old3", "old4", "old5", "old6"));
}

TEST_F(StringGridTest, RowViewAddFillsTheFirstEmptyColumn)
{
    // The view is cached per row, and its Count follows the column count, which is five by
    // default.
    TStringGridStrings *row = grid->RowStrings(2);
    EXPECT_EQ(row, grid->RowStrings(2)) << "made once and kept";
    EXPECT_EQ(row->Count(), 5);
    grid->SetCellText(0, 2, "x");
    grid->SetCellText(1, 2, "x");
    // Add stores in the first empty column and returns that column's index; columns 0 and 1 are
    // filled, so it returns 2.
    EXPECT_EQ(row->Add("y"), 2);
    EXPECT_EQ(grid->CellText(2, 2), "y");
    row->Add("y");
    row->Add("y");
    // After two more Adds fill columns 3 and 4 no empty column is left, so Add returns -1 and
    // leaves every cell as it was.
    EXPECT_EQ(row->Add("z"), -1);
    EXPECT_EQ(row->Get(4), "y");
}

TEST_F(StringGridTest, RowViewRefusesInsertAndDelete)
{
    grid->SetCellText(1, 1, "keep");
    TStringGridStrings *row = grid->RowStrings(1);
    const std::function<void()> calls[]
        = {[&] { row->Insert(0, "x"); }, [&] { row->Delete(1); }, [&] { row->Move(1, 2); }};
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGridOperation &e) {
            EXPECT_STREQ(e.what(), "Cannot insert or delete rows from grid");
        }
    }
    EXPECT_EQ(grid->CellText(1, 1), "keep");
}

TEST_F(StringGridTest, RowViewClearEmptiesTextsAndObjects)
{
    int object = 0;
    grid->SetCellText(1, 2, "a");
    grid->SetCellObject(3, 2, &object);
    // Column 9 lies beyond the count, yet Clear still removes it along with the texts and objects
    // in range.
    grid->SetCellText(9, 2, "beyond the count");
    grid->SetCellText(1, 3, "other row");
    grid->RowStrings(2)->Clear();
    EXPECT_FALSE(grid->HasCellItem(1, 2));
    EXPECT_FALSE(grid->HasCellItem(3, 2));
    EXPECT_FALSE(grid->HasCellItem(9, 2));
    EXPECT_EQ(grid->CellText(1, 3), "other row");
}

TEST_F(StringGridTest, EmptyViewShowsNothing)
{
    // A view built with index 0 has no entries: Get returns an empty string and Put changes
    // nothing.
    TStringGridStrings empty(grid, 0);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.Get(3), "");
    empty.Put(0, "x");
    EXPECT_EQ(grid->CellText(0, 0), "");
    // A complemented index (~2, that is -3) gives a view of column 2 with one entry per row, five
    // by default.
    TStringGridStrings column(grid, ~2);
    EXPECT_EQ(column.Count(), 5);
    column.Put(4, "down");
    EXPECT_EQ(grid->CellText(2, 4), "down");
    column.Clear();
    EXPECT_EQ(grid->CellText(2, 4), "");
    EXPECT_FALSE(grid->HasRowList(0)) << "clearing a column makes no rows";
}

// ---- moves and removals ---------------------------------------------------------------------

TEST_F(StringGridTest, RemovingARowMovesItToTheEndOnePlaceAtATime)
{
    std::vector<std::pair<int, int>> moved;
    grid->OnRowMoved = [&](TxDrawGrid *, int32_t f, int32_t t) { moved.emplace_back(f, t); };
    // Rows 0 to 4 get distinct texts in column 1, so each row's new position can be checked after
    // the removal.
    for (int r = 0; r < 5; ++r)
        grid->SetCellText(1, r, QStringLiteral("row%1").arg(r));
    grid->RemoveRow(1);
    // Removing row 1 of five swaps it down one place at a time, and each swap fires OnRowMoved:
    // row 2 to 1, then 3 to 2, then 4 to 3.
    EXPECT_THAT(moved,
                ElementsAre(std::make_pair(2, 1), std::make_pair(3, 2), std::make_pair(4, 3)));
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->CellText(1, 1), "row2");
    EXPECT_EQ(grid->CellText(1, 3), "row4");
    // The count drops to four, but the removed row's text remains at index 4, beyond the count.
    EXPECT_EQ(grid->CellText(1, 4), "row1") << "kept beyond the count";
    EXPECT_EQ(grid->CurRow(), 1);
}

TEST_F(StringGridTest, MovingAColumnMovesTheTextsOfEveryRow)
{
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            grid->SetCellText(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
    std::vector<std::pair<int, int>> moved;
    grid->OnColumnMoved = [&](TxDrawGrid *, int32_t f, int32_t t) { moved.emplace_back(f, t); };
    // The whole move fires OnColumnMoved once with (0, 2), unlike RemoveRow, which reports each
    // single step; columns 1 and 2 shift one place left.
    grid->MoveColumn(0, 2);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(grid->CellText(0, r), QStringLiteral("1:%1").arg(r));
        EXPECT_EQ(grid->CellText(1, r), QStringLiteral("2:%1").arg(r));
        EXPECT_EQ(grid->CellText(2, r), QStringLiteral("0:%1").arg(r));
    }
    EXPECT_THAT(moved, ElementsAre(std::make_pair(0, 2)));
}

TEST_F(StringGridTest, MovingARowKeepsTheRowViewsOnTheirIndex)
{
    grid->SetCellText(1, 1, "first");
    grid->SetCellText(1, 3, "third");
    TStringGridStrings *view = grid->RowStrings(1);
    // Row 1 goes to index 3 and the rows between shift up, so the old row 3 ends up at index 2.
    grid->MoveRow(1, 3);
    EXPECT_EQ(grid->CellText(1, 3), "first");
    EXPECT_EQ(grid->CellText(1, 2), "third");
    EXPECT_EQ(view->Get(1), "") << "the view shows whatever row sits at its index";
    EXPECT_EQ(grid->RowStrings(3)->Get(1), "first");
}

// ---- the editor and the cells ---------------------------------------------------------------

TEST_F(StringGridTest, EditorShowsTheCellAndTypingStoresAtOnceWithoutReloading)
{
    grid->SetCellText(1, 1, "abc");
    show();
    std::vector<std::string> set;
    grid->OnSetEditText
        = [&](TxDrawGrid *, int32_t, int32_t, const QString &v) { set.push_back(v.toStdString()); };
    // F2 opens the inplace editor with the text loaded from the current cell, which is (1, 1)
    // here.
    QTest::keyClick(grid, Qt::Key_F2);
    TxInplaceEdit *editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->text(), "abc");
    editor->setCursorPosition(1);
    QTest::keyClicks(editor, "XY");
    EXPECT_EQ(grid->CellText(1, 1), "aXYbc");
    EXPECT_EQ(editor->cursorPosition(), 3) << "the editor was not reloaded by its own store";
    // Every keystroke stores into the cell and fires OnSetEditText, so each intermediate text is
    // reported.
    EXPECT_THAT(set, ElementsAre("aXbc", "aXYbc"));
}

TEST_F(StringGridTest, ProgramWritingTheEditedCellReloadsTheEditor)
{
    grid->SetCellText(1, 1, "abc");
    show();
    QTest::keyClick(grid, Qt::Key_F2);
    TxInplaceEdit *editor = grid->InplaceEditor();
    QTest::keyClicks(editor, "typed");
    // Writing a different cell leaves the editor's typed text alone.
    grid->SetCellText(2, 1, "other cell");
    EXPECT_EQ(editor->text(), "abctyped") << "another cell does not reload";
    grid->SetCellText(1, 1, "from program");
    EXPECT_EQ(editor->text(), "from program");
    // Writing the edited cell from the program reloads the editor and selects the whole new text.
    EXPECT_EQ(editor->selectedText(), "from program");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->CellText(1, 1), "from program") << "the typed text was not stored over it";
}

TEST_F(StringGridTest, GetEditTextHandlerMayChangeTheLoadedText)
{
    grid->SetCellText(1, 1, "12.5");
    // The handler changes the text on its way into the editor, and the editor shows the changed
    // text.
    grid->OnGetEditText = [](TxDrawGrid *, int32_t, int32_t, QString &v) { v += " mm"; };
    show();
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(grid->InplaceEditor()->text(), "12.5 mm");
}

// ---- painting -------------------------------------------------------------------------------

TEST_F(StringGridTest, TextIsDrawnTwoPixelsInFromTheCellsTopLeft)
{
    grid->SetCellText(2, 2, "W");
    show();
    // Moving the current cell away from (2, 2) makes that cell paint as a plain, unselected cell.
    grid->MoveCurrent(4, 4, true, true);
    const QImage img = shot();
    const QRect cell = grid->CellBounds(2, 2);
    const QRgb bg = background(img, cell);
    // Starting at the bottom-right corner means any ink pixel found lowers left and top to the
    // glyph's leftmost column and topmost row.
    int left = cell.right(), top = cell.bottom();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (img.pixel(x, y) != bg) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_GE(left, cell.left() + 2);
    // One pixel of slack to the right allows for the glyph's own left side bearing.
    EXPECT_LE(left, cell.left() + 3);
    EXPECT_GE(top, cell.top() + 2);
    EXPECT_LE(top, cell.top() + 6) << "the glyph's top lies below the line's top";
}

TEST_F(StringGridTest, SelectedCellsLoseTheirHighlightWithoutTheFocusUnlessAlwaysShown)
{
    grid->SetOptions(grid->Options() & ~TxGridOptions(xgoEditing));
    grid->SetCellText(2, 2, "sel");
    show();
    // The current cell (1, 1) and the anchor (3, 3) span a 3x3 selection that contains (2, 2).
    grid->MoveCurrent(1, 1, true, true);
    grid->MoveAnchor({3, 3});
    const QRgb highlight = grid->palette().color(QPalette::Highlight).rgb();
    const QRgb base = grid->Color().rgb();
    const QRect cell = grid->CellBounds(2, 2);
    EXPECT_EQ(background(shot(), cell), highlight);
    other->setFocus();
    QApplication::processEvents();
    const QImage unfocused = shot();
    // Once focus moves to the line edit, the selected cell paints in the grid's own colour,
    // without the highlight.
    EXPECT_EQ(background(unfocused, cell), base);
    EXPECT_GT(ink(unfocused, cell), 5) << "the text is drawn again";
    // With AlwaysShowCell set, the highlight returns even though the grid still lacks the focus.
    grid->SetAlwaysShowCell(true);
    EXPECT_EQ(background(shot(), cell), highlight);
}

// ---- persisted layout lists -----------------------------------------------------------------

TEST_F(StringGridTest, LayoutListsRoundTripThroughTheSetters)
{
    grid->SetColCount(7);
    const char *stored = "ColWidths = (32 153 47 54 53 53 45)\n";
    int notified = 0;
    grid->OnColWidthsChanged = [&](TxCustomGrid *) { ++notified; };
    // Seven widths match the seven columns, and each one passes through the ordinary width setter.
    grid->LoadLayoutLists(stored);
    EXPECT_EQ(grid->ColWidths(1), 153);
    EXPECT_EQ(grid->ColWidths(6), 45);
    EXPECT_EQ(notified, 7) << "each entry through the ordinary setter";
    // Since the text has no RowHeights line, the row heights stay at their defaults and are not
    // saved.
    EXPECT_FALSE(grid->HasRowHeights());
    EXPECT_EQ(grid->SaveLayoutLists(), stored);

    // The saved format text is cut to its first 12 characters, '%0.1f and a ', while the other
    // columns save the default '%S'.
    grid->SetColFormatStr(2, "%0.1f and a long tail");
    // Once any row height is set, the whole list is saved with 16 for each untouched row; the
    // lists are written in the order ColWidths, ColFormatStr, RowHeights.
    grid->SetRowHeights(3, 30);
    const std::string all = grid->SaveLayoutLists();
    EXPECT_EQ(all, "ColWidths = (32 153 47 54 53 53 45)\n"
                   "ColFormatStr = ('%S' '%S' '%0.1f and a ' '%S' '%S' '%S' '%S')\n"
                   "RowHeights = (16 16 16 30 16)\n");
    TxStringGrid copy;
    copy.SetColCount(7);
    // A second grid with the same column count loads the saved text and saves it back unchanged.
    copy.LoadLayoutLists(all);
    EXPECT_EQ(copy.SaveLayoutLists(), all);
}

struct BadListCase
{
    // Used as the test name in the suite, so it must hold only letters and digits.
    const char *name;
    const char *text;
    // A substring expected somewhere in the error's message.
    const char *message;
};

// Prints only the case name, so gtest does not dump the struct's raw bytes.
void PrintTo(const BadListCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each case is loaded into a grid of six columns and five rows: a list's entry count must equal
// that count, and a width of 2147483647 fails a range check.
const BadListCase badListCases[] = {
    {"SevenWidthsForSixColumns", "ColWidths = (32 153 47 54 53 53 45)",
     "ColWidths holds 7 entries for 6 columns"},
    {"TooFewFormats", "ColFormatStr = ('%S')", "ColFormatStr holds 1 entries for 6 columns"},
    {"RowHeightsForOtherRows", "RowHeights = (16 16)", "RowHeights holds 2 entries for 5 rows"},
    {"AbsurdSize", "ColWidths = (1 1 1 1 1 2147483647)", "size 2147483647 out of range"},
    {"GoodListBeforeABadOne", "RowHeights = (9 9 9 9 9)\nColWidths = (1)",
     "ColWidths holds 1 entries"},
};

class StringGridBadListTest : public StringGridTest, public testing::WithParamInterface<BadListCase>
{
};

TEST_P(StringGridBadListTest, IsAStreamErrorAndChangesNothing)
{
    grid->SetColCount(6);
    // Setting a width on column 0 means the saved text differs from a default grid, so any partial
    // load would show in the comparison.
    grid->SetColWidths(0, 70);
    const std::string before = grid->SaveLayoutLists();
    try {
        grid->LoadLayoutLists(GetParam().text);
        FAIL() << "no error";
    } catch (const EStreamError &e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
    }
    EXPECT_EQ(grid->SaveLayoutLists(), before);
    // Even the valid RowHeights line of the last case leaves no row heights set.
    EXPECT_FALSE(grid->HasRowHeights());
}

INSTANTIATE_TEST_SUITE_P(Table, StringGridBadListTest, testing::ValuesIn(badListCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

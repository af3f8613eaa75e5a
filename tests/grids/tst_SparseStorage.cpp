// The string grid's sparse storage and the text form of the layout lists, without a window.

#include "GridLayout.h"
#include "GridLayoutLists.h"
#include "SparseStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

void *ptr(intptr_t n)
{
    return reinterpret_cast<void *>(n);
}

// ---- TSparsePointerArray --------------------------------------------------------------------

TEST(SparsePointerArray, HoldsWhatWasPutAndNullElsewhere)
{
    // Both section sizes must behave the same for reads, writes, the high bound and the visiting
    // order.
    for (auto size : {TSparsePointerArray::ssSmall, TSparsePointerArray::ssLarge}) {
        TSparsePointerArray a(size);
        // An empty array answers null for any index, however far out, and reports a high bound of
        // -1.
        EXPECT_EQ(a.Get(0), nullptr);
        EXPECT_EQ(a.Get(123456), nullptr);
        EXPECT_EQ(a.HighBound(), -1);
        a.Put(5, ptr(1));
        a.Put(300, ptr(2));
        a.Put(17, ptr(3));
        EXPECT_EQ(a.Get(5), ptr(1));
        EXPECT_EQ(a.Get(300), ptr(2));
        EXPECT_EQ(a.Get(17), ptr(3));
        EXPECT_EQ(a.Get(16), nullptr);
        // A negative index reads as null here rather than raising an error.
        EXPECT_EQ(a.Get(-1), nullptr);
        EXPECT_EQ(a.HighBound(), 300);
        std::vector<int32_t> seen;
        // Items were put in the order 5, 300, 17, yet the callback must see them sorted by index;
        // returning 0 keeps the walk going.
        a.ForEach([&](int32_t i, void *) {
            seen.push_back(i);
            return 0;
        });
        EXPECT_THAT(seen, ElementsAre(5, 17, 300)) << "index order";
    }
}

TEST(SparsePointerArray, ClearingTheHighestSlotFindsTheNextHighest)
{
    // With no argument the array takes its default section size.
    TSparsePointerArray a;
    a.Put(3, ptr(1));
    a.Put(40, ptr(2));
    a.Put(41, ptr(3));
    // Putting null over the highest item removes it, so the bound falls back from 41 to 40.
    a.Put(41, nullptr);
    EXPECT_EQ(a.HighBound(), 40);
    a.Put(40, nullptr);
    EXPECT_EQ(a.HighBound(), 3) << "across a section that holds nothing";
    a.Put(3, nullptr);
    EXPECT_EQ(a.HighBound(), -1);
    // Writing null where nothing was stored must neither create an item nor raise the bound.
    a.Put(1000, nullptr);
    EXPECT_EQ(a.HighBound(), -1) << "null over null makes nothing";
}

TEST(SparsePointerArray, ForEachStopsAtTheFirstNonZeroResult)
{
    TSparsePointerArray a;
    for (int i = 1; i <= 5; ++i)
        a.Put(i * 10, ptr(i));
    int visited = 0;
    // Items sit at 10, 20, 30, 40 and 50; the callback returns 7 at index 30, so only three items
    // are visited and that 7 becomes the result of ForEach.
    const int32_t r = a.ForEach([&](int32_t index, void *) {
        ++visited;
        return index == 30 ? 7 : 0;
    });
    EXPECT_EQ(r, 7);
    EXPECT_EQ(visited, 3);
}

TEST(SparsePointerArray, LargestIndexesOfEachSectionSize)
{
    TSparsePointerArray small(TSparsePointerArray::ssSmall);
    // Each size has its own largest legal index: that slot can be written and read back, and one
    // past it raises EListError instead of growing the array.
    EXPECT_EQ(TSparsePointerArray::MaxIndex(TSparsePointerArray::ssSmall), 1048559);
    small.Put(1048559, ptr(1));
    EXPECT_EQ(small.Get(1048559), ptr(1));
    EXPECT_THROW(small.Put(1048560, ptr(1)), EListError);
    TSparsePointerArray large(TSparsePointerArray::ssLarge);
    EXPECT_EQ(TSparsePointerArray::MaxIndex(TSparsePointerArray::ssLarge), 16776959);
    large.Put(16776959, ptr(2));
    EXPECT_EQ(large.Get(16776959), ptr(2));
    EXPECT_THROW(large.Put(16776960, ptr(2)), EListError);
}

// ---- TSparseList against the rules written out plainly --------------------------------------

// The list's rules over a map of the non-null positions.
struct ReferenceList
{
    // Only non-null positions are kept; an absent key reads as null.
    std::map<int32_t, void *> items;
    // The list length, which may exceed highBound() + 1 when an insert or delete leaves null
    // positions at the end.
    int32_t count = 0;

    // Gives -1 for an empty map, matching the array's empty high bound.
    int32_t highBound() const { return items.empty() ? -1 : items.rbegin()->first; }
    void *at(int32_t i) const
    {
        const auto it = items.find(i);
        return it == items.end() ? nullptr : it->second;
    }
    // Writing null erases the key, so the map never holds a null value.
    void set(int32_t i, void *p)
    {
        if (p)
            items[i] = p;
        else
            items.erase(i);
    }
    // A put resets the length to one past the highest non-null item, so clearing the last item
    // shortens the list: items at 2 and 6 give 7, clearing 6 gives 3.
    void put(int32_t i, void *p)
    {
        set(i, p);
        count = highBound() + 1;
    }
    // Items from i to the end move up one, starting from the top so none is overwritten before it
    // is copied. An insert past the end stretches the list: with count 3, inserting at 10 gives
    // count 11.
    void insert(int32_t i, void *p)
    {
        for (int32_t k = count - 1; k >= i; --k)
            set(k + 1, at(k));
        set(i, p);
        if (i > count)
            count = i;
        ++count;
    }
    // Deleting outside the list is ignored; otherwise items above i move down one and the freed
    // last slot is cleared.
    void remove(int32_t i)
    {
        if (i < 0 || i >= count)
            return;
        for (int32_t k = i + 1; k < count; ++k)
            set(k - 1, at(k));
        set(count - 1, nullptr);
        --count;
    }
    // Both writes go through put, so after an exchange the length is again one past the highest
    // non-null item.
    void exchange(int32_t i, int32_t j)
    {
        void *first = at(i);
        put(i, at(j));
        put(j, first);
    }
    // A move is a delete followed by an insert of the saved item; a source beyond the list saves
    // null and the delete leaves the list unchanged.
    void move(int32_t from, int32_t to)
    {
        if (from == to)
            return;
        void *item = at(from);
        remove(from);
        insert(to, item);
    }
};

// Compares the length and the first 80 positions; an ASSERT here returns only from this function,
// which is why the caller checks for fatal failures.
void expectSame(const TSparseList &list, const ReferenceList &ref, const std::string &step)
{
    ASSERT_EQ(list.Count(), ref.count) << step;
    for (int32_t i = 0; i < 80; ++i)
        ASSERT_EQ(list.Get(i), ref.at(i)) << step << ", position " << i;
}

TEST(SparseList, RandomOperationsFollowTheListRules)
{
    // A fixed seed keeps the sequence of operations the same on every run, so a failure can be
    // replayed from the step named in its message.
    std::mt19937 random(20240611);
    for (auto size : {TSparsePointerArray::ssSmall, TSparsePointerArray::ssLarge}) {
        TSparseList list(size);
        ReferenceList ref;
        for (int step = 0; step < 4000; ++step) {
            // Six outcomes: five list operations and a sixth that clears the list only once in
            // about fifty draws and otherwise changes nothing, so the lists can grow long between
            // clears.
            const int op = int(random() % 6);
            const auto i = int32_t(random() % 40);
            const auto j = int32_t(random() % 40);
            // About a third of the stored values are null, to exercise removal of items and the
            // shortening of the list.
            void *p = (random() % 3 == 0) ? nullptr : ptr(intptr_t(1 + random() % 1000));
            std::string what;
            switch (op) {
            case 0:
                list.Put(i, p);
                ref.put(i, p);
                what = "put";
                break;
            case 1:
                list.Insert(i, p);
                ref.insert(i, p);
                what = "insert";
                break;
            case 2:
                list.Delete(i);
                ref.remove(i);
                what = "delete";
                break;
            case 3:
                list.Exchange(i, j);
                ref.exchange(i, j);
                what = "exchange";
                break;
            case 4:
                list.Move(i, j);
                ref.move(i, j);
                what = "move";
                break;
            default:
                if (random() % 50 == 0) {
                    list.Clear();
                    ref = ReferenceList();
                    what = "clear";
                }
                break;
            }
            expectSame(list, ref,
                       "step " + std::to_string(step) + " " + what + " " + std::to_string(i) + ","
                           + std::to_string(j));
            // Stops at the first mismatch rather than repeating the failure for thousands of later
            // steps.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(SparseList, ClearingTheLastItemShortensTheList)
{
    TSparseList list;
    list.Put(2, ptr(1));
    list.Put(6, ptr(2));
    // The length is one past the highest filled position: 7 with items at 2 and 6, then 3 once
    // position 6 is cleared.
    EXPECT_EQ(list.Count(), 7);
    list.Put(6, nullptr);
    EXPECT_EQ(list.Count(), 3);
    list.Insert(10, ptr(3));
    EXPECT_EQ(list.Count(), 11) << "an insert past the end reaches it";
    EXPECT_EQ(list.Get(10), ptr(3));
}

TEST(SparseList, NegativeIndexRaisesTheListError)
{
    TSparseList list;
    // Each call uses a different negative index so the message shows which index was refused.
    const std::function<void()> calls[] = {
        [&] { list.Get(-1); },
        [&] { list.Put(-2, ptr(1)); },
        [&] { list.Insert(-3, ptr(1)); },
    };
    const char *messages[] = {"List index out of bounds (-1)", "List index out of bounds (-2)",
                              "List index out of bounds (-3)"};
    for (size_t k = 0; k < std::size(calls); ++k) {
        try {
            calls[k]();
            ADD_FAILURE() << "no error for call " << k;
        } catch (const EListError &e) {
            EXPECT_STREQ(e.what(), messages[k]);
        }
    }
    // Unlike Get, Put and Insert, Delete does not raise for an index outside the list.
    EXPECT_NO_THROW(list.Delete(-1)) << "delete outside the list does nothing";
    EXPECT_EQ(list.Count(), 0);
}

// ---- TStringSparseList ----------------------------------------------------------------------

TEST(StringSparseList, EmptyTextWithoutObjectLeavesNoItem)
{
    TStringSparseList row;
    int changes = 0;
    // OnChange fires once for each Put or PutObject here, including those that remove an item or
    // store nothing, six calls in all.
    row.OnChange = [&](TStringSparseList *) { ++changes; };
    row.Put(2, "x");
    EXPECT_TRUE(row.HasItem(2));
    EXPECT_EQ(row.Get(2), "x");
    // An empty text with no object removes the item, leaving the list empty.
    row.Put(2, "");
    EXPECT_FALSE(row.HasItem(2));
    EXPECT_EQ(row.Count(), 0);
    int object = 0;
    row.PutObject(3, &object);
    EXPECT_TRUE(row.HasItem(3));
    EXPECT_EQ(row.Get(3), "");
    row.Put(3, "y");
    // Replacing the text of an item keeps its object, and while an object is present an empty text
    // no longer removes the item.
    EXPECT_EQ(row.GetObject(3), &object) << "a new text keeps the object";
    row.Put(3, "");
    EXPECT_TRUE(row.HasItem(3)) << "an item with an object stays";
    row.PutObject(7, nullptr);
    EXPECT_FALSE(row.HasItem(7));
    EXPECT_EQ(changes, 6);
}

TEST(StringSparseList, TextsOfEveryKindComeBackWhole)
{
    // Empty, plain, non-ASCII and 300-character texts must come back unchanged through the sparse
    // storage.
    const QString texts[] = {"",
                             "a",
                             "R123456C7",
                             QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
                             QString::fromUtf8("W/m\xC2\xB2\xC2\xB7K"),
                             QString::fromUtf8("\xCE\xA9 \xE2\x84\x83"),
                             QString::fromUtf8("\xF0\x9F\x98\x80 smile"),
                             QString(300, 'z')};
    TStringSparseList row;
    int32_t i = 0;
    for (const QString &t : texts)
        row.Insert(i++, t);
    i = 0;
    for (const QString &t : texts)
        EXPECT_EQ(row.Get(i++), t);
}

TEST(StringSparseList, InsertDeleteMoveAndClear)
{
    TStringSparseList row;
    int a = 1, b = 2;
    row.Put(0, "a");
    row.PutObject(0, &a);
    row.Put(1, "b");
    row.PutObject(1, &b);
    row.Put(2, "c");
    // Trace: a, b, c; the insert gives a, new, b, c; Move(0, 2) gives new, b, a, c; Delete(0)
    // gives b, a, c; Exchange(0, 2) gives c, a, b.
    row.Insert(1, "new");
    EXPECT_EQ(row.Count(), 4);
    EXPECT_EQ(row.Get(1), "new");
    EXPECT_EQ(row.Get(2), "b");
    EXPECT_EQ(row.GetObject(2), &b);
    row.Move(0, 2);
    EXPECT_EQ(row.Get(0), "new");
    EXPECT_EQ(row.Get(1), "b");
    EXPECT_EQ(row.Get(2), "a");
    EXPECT_EQ(row.GetObject(2), &a) << "the object moves with its text";
    row.Delete(0);
    EXPECT_EQ(row.Count(), 3);
    EXPECT_EQ(row.Get(0), "b");
    row.Exchange(0, 2);
    EXPECT_EQ(row.Get(0), "c");
    EXPECT_EQ(row.Get(2), "b");
    row.Clear();
    EXPECT_EQ(row.Count(), 0);
    EXPECT_EQ(row.Get(0), "");
}

TEST(StringSparseList, UpdatesReportOneChangeAtTheirEnd)
{
    TStringSparseList row;
    int changes = 0;
    row.OnChange = [&](TStringSparseList *) { ++changes; };
    // Updates nest: only the outer EndUpdate reports, and it reports the two puts as a single
    // change.
    row.BeginUpdate();
    row.BeginUpdate();
    row.Put(0, "a");
    row.Put(1, "b");
    row.EndUpdate();
    EXPECT_EQ(changes, 0);
    row.EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST(StringList, AssignCopiesTextsAndObjects)
{
    int x = 0;
    TxStringList source{"one", "two"};
    source.PutObject(1, &x);
    TxStringList target{"old"};
    target.Assign(source);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Get(1), "two");
    EXPECT_EQ(target.GetObject(1), &x);
    // Assign dropped the target's single old item and took the source's two; unlike the sparse
    // list, this list raises for a read past its end.
    EXPECT_THROW(target.Get(2), EListError);
}

// ---- layout lists -----------------------------------------------------------------------------

TEST(LayoutLists, WrittenInOrderAndReadBackTheSame)
{
    GridLayoutLists lists;
    lists.ColWidths = std::vector<int32_t>{32, 153, 47, 54, 53, 53, 45};
    // The texts cover a format, a quote, an empty text, a tab and non-ASCII bytes; the last
    // literal is split so the C is not read as part of the hex escape.
    lists.ColFormatStr = std::vector<std::string>{"%S",
                                                  "%0.1f",
                                                  "it's",
                                                  "",
                                                  "a\tb",
                                                  "\xC2\xB0"
                                                  "C"};
    lists.RowHeights = std::vector<int32_t>{16, -3, 0, MaxCellSize};
    const std::string text = writeLayoutLists(lists);
    // Lists are written in a fixed order, one per line; a quote inside a text is doubled, the tab
    // is written outside the quotes as #9, and MaxCellSize writes as 16777215.
    EXPECT_EQ(text, "ColWidths = (32 153 47 54 53 53 45)\n"
                    "ColFormatStr = ('%S' '%0.1f' 'it''s' '' 'a'#9'b' '\xC2\xB0"
                    "C')\n"
                    "RowHeights = (16 -3 0 16777215)\n");
    const GridLayoutLists back = readLayoutLists(text);
    EXPECT_EQ(back.ColWidths, lists.ColWidths);
    EXPECT_EQ(back.ColFormatStr, lists.ColFormatStr);
    EXPECT_EQ(back.RowHeights, lists.RowHeights);
}

TEST(LayoutLists, OnlyTheListsThatExistAreWritten)
{
    GridLayoutLists lists;
    lists.RowHeights = std::vector<int32_t>{20};
    EXPECT_EQ(writeLayoutLists(lists), "RowHeights = (20)\n");
    // A list that was never set is not written; with none set the text is empty.
    EXPECT_EQ(writeLayoutLists({}), "");
    // The reader accepts blank lines, CR LF endings, no spaces around the equals sign and line
    // breaks inside the brackets.
    const GridLayoutLists back = readLayoutLists("\n  RowHeights=(\r\n 20\n)  \n");
    EXPECT_FALSE(back.ColWidths);
    EXPECT_FALSE(back.ColFormatStr);
    EXPECT_EQ(back.RowHeights, std::vector<int32_t>{20});
}

struct BadStreamCase
{
    const char *name;
    const char *text;
    const char *message;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const BadStreamCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each bad text is paired with the part of the message that must appear. Sizes of -3 and 16777215
// are accepted elsewhere, while 2147483647 and -16777216 are refused, and a figure too long for 64
// bits is not read as a size at all.
const BadStreamCase badStreamCases[] = {
    {"UnknownList", "ColWidth = (1)", "unknown list ColWidth"},
    {"ListGivenTwice", "ColWidths = (1)\nColWidths = (2)", "ColWidths given twice"},
    {"NoEquals", "ColWidths (1)", "ColWidths: '=' expected"},
    {"NoOpeningBracket", "ColWidths = 1 2", "ColWidths: '(' expected"},
    {"NoClosingBracket", "ColWidths = (1 2", "ColWidths: ')' expected"},
    {"SizeNotANumber", "RowHeights = (16 x)", "RowHeights: a size expected"},
    {"SizeBeyondTheLimit", "ColWidths = (2147483647)", "ColWidths: size 2147483647 out of range"},
    {"SizeBeyond64Bits", "ColWidths = (99999999999999999999999)", "ColWidths: a size expected"},
    {"HugeNegativeSize", "ColWidths = (-16777216)", "ColWidths: size -16777216 out of range"},
    {"TextWithoutClosingQuote", "ColFormatStr = ('%S", "a text without its closing quote"},
    {"TextBrokenByALine", "ColFormatStr = ('%S\n')", "a line break inside a text"},
    {"TextNotQuoted", "ColFormatStr = (%S)", "ColFormatStr: a quoted text expected"},
    {"CharacterCodeTooLarge", "ColFormatStr = (#300)", "a character code from 0 to 127 expected"},
    {"GarbageAfterTheLists", "ColWidths = (1) ;", "a list name expected"},
};

class BadStreamTest : public testing::TestWithParam<BadStreamCase>
{
};

TEST_P(BadStreamTest, IsAStreamErrorNamingTheFault)
{
    try {
        readLayoutLists(GetParam().text);
        FAIL() << "no error";
    } catch (const EStreamError &e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
    }
}

// The name field also names each generated test, so a failure shows which bad text caused it.
INSTANTIATE_TEST_SUITE_P(Table, BadStreamTest, testing::ValuesIn(badStreamCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Random text either fails with a stream error or reads into lists that write and read back
// the same; nothing else may happen (the sanitizers watch for the rest).
TEST(LayoutLists, ArbitraryTextIsAStreamErrorOrRoundTrips)
{
    std::mt19937 random(7);
    // The pieces are tokens of the format plus stray characters, so joined at random they
    // sometimes form valid lists and more often nearly valid ones.
    const std::string pieces[] = {"ColWidths", "RowHeights", "ColFormatStr", "=",        "(", ")",
                                  "'",         "''",         "#9",           "#",        " ", "-",
                                  "12",        "99999999",   "\n",           "\xC3\xA9", "x"};
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = int(random() % 12);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % std::size(pieces)];
        GridLayoutLists lists;
        try {
            lists = readLayoutLists(text);
        } catch (const EStreamError &) {
            continue;
        }
        ++read;
        // Whatever was read must survive one write and one read unchanged.
        const GridLayoutLists back = readLayoutLists(writeLayoutLists(lists));
        EXPECT_EQ(back.ColWidths, lists.ColWidths) << text;
        EXPECT_EQ(back.ColFormatStr, lists.ColFormatStr) << text;
        EXPECT_EQ(back.RowHeights, lists.RowHeights) << text;
    }
    // Guards against a generator whose texts always fail, which would let the test pass without
    // checking a single round trip.
    EXPECT_GT(read, 0) << "some random texts are lists";
}

} // namespace

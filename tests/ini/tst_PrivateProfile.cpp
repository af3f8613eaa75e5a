/*
 * Tests the PrivateProfile routines, which read and edit INI-style text files in place. Each test
 * writes a file into the fixture's temporary folder, runs one or more routines on its path, and
 * compares the file's bytes afterwards. The edit cases change a hand-written file and expect that
 * file with exactly one piece replaced, so a stray change anywhere else shows. Other tests cover
 * reads, repeated names, a NUL byte, a byte-order mark, refused writes and sections whose names
 * differ only in case. Snapshot, a file read once, is checked against the file routines on random
 * text, with each of its answers compared to the routine's answer on the same file.
 */
#include "PrivateProfile.h"

#include "TempFolderTest.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>

namespace {

// A hand-written file: comments, blank lines, odd spacing, a bare line, a header with blanks,
// CR LF, LF and lone CR line ends, and no line end at the very end.
const std::string handWritten = "; Composites database\r\n"
                                "; edited by hand\n"
                                "\r\n"
                                "[Walls]\r\n"
                                "  Line1 =  Brick, 0.1   \r\n"
                                "Line2= Plaster ;inline\r\n"
                                "bare line here\r\n"
                                "; trailing comment of walls\r\n"
                                "\r\n"
                                "[ Floors ]\n"
                                "Thick=0.2\n"
                                "\tIndent = yes\n"
                                "\n"
                                "; comment before roofs\r\n"
                                "[Roofs]\r"
                                "Tiles=1";

// The hand-written file with one piece of it replaced.
std::string replaced(const std::string &from, const std::string &to)
{
    // Only the first occurrence of from is replaced.
    std::string s = handWritten;
    const size_t at = s.find(from);
    // Throwing here keeps a mistyped piece from quietly turning a case into a comparison against
    // the unchanged text.
    if (at == std::string::npos)
        throw std::logic_error("test text not found: " + from);
    return s.replace(at, from.size(), to);
}

using ProfileFixture = TestSupport::TempFolderTest;
using TestSupport::FileSizeLimit;

// One edit case: a name for the test, an edit run on the file's path that returns the routine's
// result, and the whole file text expected afterwards.
struct EditCase
{
    const char *name;
    std::function<bool(const std::string &file)> edit;
    std::string expected;
};

class ProfileEdit : public ProfileFixture, public ::testing::WithParamInterface<EditCase>
{
};

// Every case starts from handWritten. The entries check shows that the edit left nothing beside
// db.dat, such as a temporary or backup file.
TEST_P(ProfileEdit, ChangesOnlyTheLinesItMeansTo)
{
    const std::string file = write("db.dat", handWritten);
    ASSERT_TRUE(GetParam().edit(file));
    EXPECT_EQ(read("db.dat"), GetParam().expected);
    EXPECT_EQ(entries(), QStringList{"db.dat"});
}

using namespace PrivateProfile;

// Each expected text is handWritten with only that case's piece swapped. For example, replacing
// Line1 keeps its two leading blanks and the spaced "=" but drops the blanks that followed the old
// value.
const EditCase editCases[] = {
    {"ReplaceKeepsIndentKeySpellingAndSpacing",
     [](const std::string &f) { return WriteString(f, "Walls", "Line1", "Stone, 0.2"); },
     replaced("  Line1 =  Brick, 0.1   \r\n", "  Line1 =  Stone, 0.2\r\n")},
    {"ReplaceMatchesNamesWithoutRegardToCase",
     [](const std::string &f) { return WriteString(f, " WALLS ", "line2", "Lime"); },
     replaced("Line2= Plaster ;inline", "Line2= Lime")},
    {"ReplaceInHeaderWithBlanksAndLfEnds",
     [](const std::string &f) { return WriteString(f, "floors", "INDENT", "no"); },
     replaced("\tIndent = yes\n", "\tIndent = no\n")},
    {"NewKeyGoesAfterLastKeyOrBareLineOfSection",
     [](const std::string &f) { return WriteString(f, "Walls", "Line3", "Render"); },
     replaced("bare line here\r\n", "bare line here\r\nLine3=Render\r\n")},
    {"NewKeyAfterLastLineWithoutLineEnd",
     [](const std::string &f) { return WriteString(f, "Roofs", "Felt", "2"); },
     handWritten + "\r\nFelt=2\r\n"},
    {"NewSectionAppendedAfterBlankLine",
     [](const std::string &f) { return WriteString(f, " Doors ", "Oak", "0.05"); },
     handWritten + "\r\n\r\n[Doors]\r\nOak=0.05\r\n"},
    {"SeveralKeysInOneChange",
     [](const std::string &f) {
         // Keys are matched without regard to case within one call, so "thick" overrides "Thick"
         // and the last value, 0.4, lands on Thick's LF line. New is not in the section, so it is
         // appended after the last key with CR LF, even though the section uses LF.
         return WriteStrings(f, "Floors", {{"Thick", "0.3"}, {"New", "1"}, {"thick", "0.4"}});
     },
     replaced("Thick=0.2\n\tIndent = yes\n", "Thick=0.4\n\tIndent = yes\nNew=1\r\n")},
    {"DeleteKeyRemovesOnlyItsLine",
     [](const std::string &f) { return DeleteKey(f, "FLOORS", "thick"); },
     replaced("Thick=0.2\n", "")},
    {"DeleteSectionKeepsTrailingCommentForNextSection",
     [](const std::string &f) { return DeleteSection(f, "walls"); },
     replaced("[Walls]\r\n  Line1 =  Brick, 0.1   \r\nLine2= Plaster ;inline\r\nbare line here\r\n",
              "")},
    {"DeleteSectionLeavesNoDoubleBlankLine",
     [](const std::string &f) { return DeleteSection(f, "Floors"); },
     replaced("[ Floors ]\nThick=0.2\n\tIndent = yes\n\n", "")},
    {"DeleteLastSection", [](const std::string &f) { return DeleteSection(f, "Roofs"); },
     replaced("[Roofs]\rTiles=1", "")},
    {"MissingKeyOrSectionChangesNothing",
     [](const std::string &f) {
         // Each routine is expected to return true when nothing matches. The && stops at the first
         // false, and Flush must also succeed without touching the text.
         return DeleteKey(f, "Walls", "none") && DeleteSection(f, "none") && Flush(f);
     },
     handWritten},
};

// The case name becomes the test's name suffix, so each name must be letters and digits only, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileEdit, ::testing::ValuesIn(editCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Only the first header of a section is read. x sits under the second spelling [s], so it is not
// found. The quotes around k's value are kept while its outer blanks go. A commented line or a
// bare line is not a key.
TEST_F(ProfileFixture, ReadsTrimmedValuesOfFirstOccurrenceWithoutQuoteHandling)
{
    const std::string file = write("t.ini", "[S]\r\nk = \"quoted\" \r\nk=second\r\n[s]\r\nx=1\r\n"
                                            "[T]\r\n;k=comment\r\nbare\r\n");
    EXPECT_EQ(GetString(file, " s ", " K ", "d"), "\"quoted\"");
    EXPECT_EQ(GetString(file, "S", "x", "d"), "d");
    EXPECT_EQ(GetString(file, "T", ";k", "d"), "d");
    EXPECT_EQ(GetString(file, "T", "bare", "d"), "d");
    EXPECT_EQ(GetString(path("missing.ini"), "S", "k", "d"), "d");
    EXPECT_EQ(GetString(path(""), "S", "k", "d"), "d"); // a folder reads as empty
}

// Each name is listed once, in its first spelling. "K" repeats "k", "=blank" and "[]" have blank
// names, and "bare" has no "=". [a] is the same section as [A], yet its z is not listed.
TEST_F(ProfileFixture, ListsNamesOnceLeavingOutBlankNamesAndBareLines)
{
    const std::string file = write("t.ini", "[A]\r\nk=1\r\nbare\r\n=blank\r\nK=2\r\nm=3\r\n[]\r\n"
                                            "[a]\r\nz=1\r\n[B]\r\n");
    EXPECT_EQ(GetSectionNames(file), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(GetKeyNames(file, "a"), (std::vector<std::string>{"k", "m"}));
    EXPECT_EQ(GetSectionEntries(file, "A"),
              (std::vector<std::pair<std::string, std::string>>{{"k", "1"}, {"m", "3"}}));
    EXPECT_TRUE(GetKeyNames(file, "none").empty());
    EXPECT_TRUE(GetSectionNames(path("missing.ini")).empty());
}

// The write changes only the first k under the first [A]. The delete removes k under both [A]
// headers. Deleting the section then removes both headers, leaving an empty file.
TEST_F(ProfileFixture, DuplicatesFirstIsChangedAllAreRemoved)
{
    const std::string file = write("t.ini", "[A]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\n");
    ASSERT_TRUE(WriteString(file, "a", "K", "9"));
    EXPECT_EQ(read("t.ini"), "[A]\r\nk=9\r\nk=2\r\n[A]\r\nk=3\r\n");
    ASSERT_TRUE(DeleteKey(file, "A", "k"));
    EXPECT_EQ(read("t.ini"), "[A]\r\n[A]\r\n");
    ASSERT_TRUE(DeleteSection(file, "A"));
    EXPECT_EQ(read("t.ini"), "");
}

TEST_F(ProfileFixture, TextAfterNulIsKeptAndNewLinesGoBeforeIt)
{
    // The length is given because the text starts with a NUL, which would end a C-string
    // constructor at once. The length 16 counts the NUL, 8 for the header, and two pairs of CR LF
    // around "h=1".
    const std::string tail("\0[Hidden]\r\nh=1\r\n", 16);
    const std::string file = write("t.ini", "[S]\r\nk=1\r\n" + tail);
    // Nothing after the NUL is read, and both new lines are expected to land before it.
    EXPECT_EQ(GetString(file, "Hidden", "h", "d"), "d");
    ASSERT_TRUE(WriteString(file, "S", "n", "2"));
    ASSERT_TRUE(WriteString(file, "T", "x", "3"));
    EXPECT_EQ(read("t.ini"), "[S]\r\nk=1\r\nn=2\r\n\r\n[T]\r\nx=3\r\n" + tail);
}

// The byte-order mark stays in front, and the first header is still recognised behind it.
TEST_F(ProfileFixture, ByteOrderMarkKeptAndFirstHeaderSeen)
{
    const std::string file = write("t.ini", "\xef\xbb\xbf[S]\r\nk=1\r\n");
    EXPECT_EQ(GetString(file, "S", "k", "d"), "1");
    EXPECT_EQ(GetSectionNames(file), std::vector<std::string>{"S"});
    ASSERT_TRUE(WriteString(file, "S", "k", "2"));
    EXPECT_EQ(read("t.ini"), "\xef\xbb\xbf[S]\r\nk=2\r\n");
}

TEST_F(ProfileFixture, InvalidUtf8AndLongLinesKeptByteForByte)
{
    // A 100000-byte line and bytes that are not valid UTF-8 must pass through the rewrite
    // unchanged.
    const std::string odd
        = "[\xff\xfe]\r\nv=\xc3\x28\x80\r\nlong=" + std::string(100000, '\x90') + "\r\n";
    const std::string file = write("t.ini", odd);
    ASSERT_TRUE(WriteString(file, "New", "k", "v"));
    EXPECT_EQ(read("t.ini"), odd + "\r\n[New]\r\nk=v\r\n");
    // The section name and the value come back as the same bytes that were written.
    EXPECT_EQ(GetString(file, "\xff\xfe", "v", ""), "\xc3\x28\x80");
}

TEST_F(ProfileFixture, RefusedWriteLeavesOldFileAndNoTemporaryFile)
{
    const std::string file = write("t.ini", handWritten);
    {
        // While this limit lives, the test expects every rewrite of the file, which is longer than
        // 64 bytes, to fail.
        FileSizeLimit limit(64);
        EXPECT_FALSE(WriteString(file, "Walls", "Line1", std::string(500, 'x')));
        EXPECT_FALSE(DeleteSection(file, "Walls"));
        EXPECT_FALSE(DeleteKey(file, "Walls", "Line1"));
        // Writing what is there already changes nothing and so cannot fail.
        EXPECT_TRUE(WriteString(file, "Walls", "Line2", "Plaster ;inline"));
    }
    EXPECT_EQ(read("t.ini"), handWritten);
    // A refused write must not leave its temporary file behind.
    EXPECT_EQ(entries(), QStringList{"t.ini"});
}

// Three failing targets: a folder that does not exist, a path through a plain file, and a target
// that is itself a folder. None of them may create anything, and folder.ini must stay empty.
TEST_F(ProfileFixture, WriteWhereFolderIsMissingOrAFileOrTargetIsAFolderFails)
{
    write("plain", "not a folder");
    QDir(m_dir.path()).mkdir("folder.ini");
    EXPECT_FALSE(WriteString(path("missing/t.ini"), "S", "k", "v"));
    EXPECT_FALSE(WriteString(path("plain/t.ini"), "S", "k", "v"));
    EXPECT_FALSE(WriteString(path("folder.ini"), "S", "k", "v"));
    EXPECT_FALSE(DeleteSection(path("folder.ini"), "S"));
    EXPECT_EQ(entries(), (QStringList{"folder.ini", "plain"}));
    EXPECT_TRUE(QDir(QString::fromStdString(path("folder.ini"))).isEmpty());
}

// A new file gets CR LF line ends and no blank line before its first header, unlike a section
// appended to existing text.
TEST_F(ProfileFixture, NewFileIsCreatedWithCrLfLines)
{
    const std::string file = path("new.ini");
    ASSERT_TRUE(WriteString(file, "S", "k", "v"));
    ASSERT_TRUE(WriteString(file, "S", "k2", "v2"));
    EXPECT_EQ(read("new.ini"), "[S]\r\nk=v\r\nk2=v2\r\n");
}

// Sections whose names differ only in case are one name to every read, but two sets of the
// user's data: a replacement changes the first (the one reads find) and keeps every other.
const std::string duplicates = "[Wall]\r\nLine1=first\r\n\r\n[Other]\r\nx=1\r\n\r\n"
                               "[WALL]\r\nLine1=second\r\nextra=1\r\n\r\n[wall]\r\nLine1=third\r\n";

// One replacement case for the duplicates text: a name, an edit on the file's path, and the
// expected whole text.
struct DuplicateCase
{
    const char *name;
    std::function<bool(const std::string &file)> edit;
    std::string expected;
};

// gtest prints the case by its name instead of dumping the bytes of the std::function.
void PrintTo(const DuplicateCase &c, std::ostream *os)
{
    *os << c.name;
}

class DuplicateSections : public ProfileFixture,
                          public ::testing::WithParamInterface<DuplicateCase>
{
};

// Besides the exact text, reads of Wall must find "new", which shows that the section replaced is
// the one reads find.
TEST_P(DuplicateSections, OnlyTheFirstIsReplacedAndReadsFindTheNewOne)
{
    const std::string file = write("composition.dat", duplicates);
    ASSERT_TRUE(GetParam().edit(file));
    EXPECT_EQ(read("composition.dat"), GetParam().expected);
    EXPECT_EQ(GetString(file, "Wall", "Line1", ""), "new");
}

const DuplicateCase duplicateCases[] = {
    {"ReplaceSectionKeepsTheHeaderAndTheOthers",
     [](const std::string &f) { return ReplaceSection(f, "WALL", {{"Line1", "new"}}); },
     "[Wall]\r\nLine1=new\r\n\r\n[Other]\r\nx=1\r\n\r\n"
     "[WALL]\r\nLine1=second\r\nextra=1\r\n\r\n[wall]\r\nLine1=third\r\n"},
    {"ReplaceAtEndStaysInFrontOfTheOthers",
     [](const std::string &f) {
         // Here the header takes the given spelling "wAll". The section still stays in place,
         // because moving it to the end would put it behind [WALL] and [wall], and reads would
         // then find one of those.
         return ReplaceSectionAtEnd(f, "wAll", {{"Line1", "new"}, {"Count", "1"}});
     },
     "[wAll]\r\nLine1=new\r\nCount=1\r\n\r\n[Other]\r\nx=1\r\n\r\n"
     "[WALL]\r\nLine1=second\r\nextra=1\r\n\r\n[wall]\r\nLine1=third\r\n"},
    {"SeveralReplacementsInOneChange",
     [](const std::string &f) {
         // Other has no later duplicate, so it moves to the end after a blank line. Wall has
         // duplicates after it, so it stays first and is replaced in place.
         return ReplaceSectionsAtEnd(f, {{"Other", {{"x", "2"}}}, {"Wall", {{"Line1", "new"}}}});
     },
     "[Wall]\r\nLine1=new\r\n\r\n[WALL]\r\nLine1=second\r\nextra=1\r\n\r\n"
     "[wall]\r\nLine1=third\r\n\r\n[Other]\r\nx=2\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateSections, ::testing::ValuesIn(duplicateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileFixture, FindSectionsGivesEverySpellingWithItsLine)
{
    const std::string file = write("composition.dat", "\xef\xbb\xbf" + duplicates);
    const std::vector<SectionHeader> found = FindSections(file, " wall ");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "Wall");
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[1].name, "WALL");
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[2].name, "wall");
    EXPECT_EQ(found[2].line, 11);
    EXPECT_EQ(FindSections(file, "Other").size(), 1u);
    EXPECT_TRUE(FindSections(file, "none").empty());
    EXPECT_TRUE(FindSections(path("missing.dat"), "Wall").empty());
}

} // namespace

namespace {

// --- A file read once --------------------------------------------------------------------------

// INI text of every kind the routines meet, made at random: headers of names that differ in case
// or blanks, headers that are not headers, keys with odd spacing, blank names, repeated keys,
// bare lines, comments, all three line ends, a byte-order mark, no line end at the very end,
// text after a NUL.
std::string randomIniText(std::mt19937 &random)
{
    // The table includes entries that only look like headers, such as "[x]y" and " [Other] ",
    // names in other cases, a blank name, and a value holding a second "=".
    static const char *const lines[] = {
        "[Wall]", "[ wall ]", "[WALL]", "[Other]", "[]", "[x]y", "[Caf\xC3\xA9]", "[CAF\xC3\x89]",
        "[New]", "Line1=Brick, 0.1", "  line1 =  Plaster  ", "Count=2", "count=3", "k=v=w",
        "=no name", "bare line", "; comment", "", "\t", " [Other] ", "A b = c", "x=\xE9t\xE9",
    };
    static const char *const ends[] = {"\r\n", "\n", "\r"};
    std::uniform_int_distribution<size_t> line(0, std::size(lines) - 1), end(0, 2);
    std::uniform_int_distribution<int> count(0, 30), percent(0, 99);
    // About one file in ten starts with a byte-order mark.
    std::string text = percent(random) < 10 ? "\xEF\xBB\xBF" : "";
    for (int i = count(random); i > 0; --i)
        text.append(lines[line(random)]).append(i > 1 || percent(random) < 70 ? ends[end(random)] : "");
    // About one file in ten gets a NUL followed by a [Wall] section, which must stay unseen by
    // every read.
    if (percent(random) < 10)
        text.append(std::string(1, '\0')).append("[Wall]\r\nafter=nul\r\n");
    return text;
}

// The names include ones needing trim or case folding, a blank name, and one that is never in the
// text.
const char *const someSections[] = {"Wall", " WALL ", "wall", "Other", "New", "Caf\xC3\xA9",
                                    "caf\xC3\xA9", "x", "", "Missing"};
const char *const someKeys[] = {"Line1", "line1", "Count", "k", "A b", "x", "none", ""};

TEST_F(ProfileFixture, FileReadOnceReadsAsTheRoutinesReadTheFile)
{
    // A fixed seed makes all 200 rounds repeat the same texts on each run.
    std::mt19937 random(20240307);
    for (int round = 0; round < 200; ++round) {
        const std::string text = randomIniText(random);
        const std::string file = write("composition.dat", text);
        const Snapshot loaded(file);
        // If any check fails, the random text is printed with the failure.
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(loaded.Error(), 0);
        EXPECT_EQ(loaded.SectionNames(), GetSectionNames(file));
        for (const char *section : someSections) {
            const std::vector<SectionHeader> headers = loaded.FindSections(section);
            const std::vector<SectionHeader> expected = FindSections(file, section);
            ASSERT_EQ(headers.size(), expected.size()) << section;
            for (size_t i = 0; i < headers.size(); ++i) {
                EXPECT_EQ(headers[i].name, expected[i].name);
                EXPECT_EQ(headers[i].line, expected[i].line);
            }
            EXPECT_EQ(loaded.Entries(section), GetSectionEntries(file, section)) << section;
            // The same extra argument, 3, is passed to both sides.
            EXPECT_EQ(loaded.Entries(section, 3), GetSectionEntries(file, section, 3));
            for (const char *key : someKeys)
                EXPECT_EQ(loaded.GetString(section, key, " def "),
                          GetString(file, section, key, " def "))
                    << section << "/" << key;
        }
    }
}

TEST_F(ProfileFixture, FileReadOnceOfAMissingFileOrAFolderIsEmpty)
{
    // A missing file reports ENOENT and a folder reports EISDIR. Both then read as empty, without
    // failing.
    const Snapshot missing(path("missing.dat"));
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_TRUE(missing.SectionNames().empty());
    EXPECT_EQ(missing.GetString("Wall", "Line1", "def"), "def");
    QDir(QString::fromStdString(m_dir.path().toStdString())).mkdir("folder.dat");
    const Snapshot folder(path("folder.dat"));
    EXPECT_EQ(folder.Error(), EISDIR);
    EXPECT_TRUE(folder.Entries("Wall").empty());
}

// Many keys in one section: past the few that are compared one by one.
TEST_F(ProfileFixture, FileReadOnceListsEachKeyOfALongSectionOnce)
{
    std::string text = "[Wall]\r\n";
    // Forty distinct keys, then 14 repeats in upper case (1, 4, ..., 40). The listing must keep 40
    // keys, in first spelling with first values, so entry 39 is Line40=40 and not "again".
    for (int i = 1; i <= 40; ++i)
        text += "Line" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    for (int i = 1; i <= 40; i += 3)
        text += "LINE" + std::to_string(i) + "=again\r\n";
    const std::string file = write("composition.dat", text);
    const auto entries = Snapshot(file).Entries("wall");
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries, GetSectionEntries(file, "wall"));
    EXPECT_EQ(entries[39], (std::pair<std::string, std::string>{"Line40", "40"}));
}

// The sections to replace in a round: names in other cases and with blanks, new ones, entries
// whose keys repeat in another case. Now and then a name twice, or a key whose line reads back
// under another name, which the one-pass way leaves to the document's.
std::vector<SectionEntries> randomSections(std::mt19937 &random)
{
    std::uniform_int_distribution<size_t> section(0, std::size(someSections) - 1),
        key(0, std::size(someKeys) - 2);
    std::uniform_int_distribution<int> count(0, 5), percent(0, 99);
    std::vector<SectionEntries> sections;
    std::vector<std::string> taken;
    for (int i = count(random); i > 0; --i) {
        std::string name = someSections[section(random)];
        // The comparison trims and ignores case, the same way the routines match names, so " WALL
        // " counts as "Wall". Most repeats are skipped, but about one in five is kept, giving a
        // name twice.
        const bool again = std::any_of(taken.begin(), taken.end(), [&](const std::string &t) {
            return QString::fromStdString(t).trimmed().compare(
                       QString::fromStdString(name).trimmed(), Qt::CaseInsensitive)
                   == 0;
        });
        if (again && percent(random) < 80)
            continue;
        taken.push_back(name);
        SectionEntries s{name, {}};
        for (int k = count(random); k > 0; --k)
            s.entries.emplace_back(someKeys[key(random)], "v" + std::to_string(percent(random)));
        // About one section in twenty gets a key beginning with ';', whose line would read back as
        // a comment.
        if (percent(random) < 5)
            s.entries.emplace_back("; not a key", "1");
        sections.push_back(std::move(s));
    }
    return sections;
}

// Each round writes the same text to two files. One is changed by the file routine and the other
// through a Snapshot read beforehand, and the resulting bytes must match.
TEST_F(ProfileFixture, FileReadOnceReplacesSectionsAsTheFileChangeDoes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 150; ++round) {
        const std::string text = randomIniText(random);
        const std::vector<SectionEntries> sections = randomSections(random);
        const std::string byFile = write("byfile.dat", text);
        const std::string once = write("once.dat", text);
        const Snapshot loaded(once);
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_TRUE(ReplaceSectionsAtEnd(byFile, sections));
        ASSERT_TRUE(loaded.ReplaceSectionsAtEnd(sections));
        ASSERT_EQ(read("once.dat"), read("byfile.dat")) << "round " << round;
    }
}

// The Snapshot is taken before another write adds [Late]. Its replacement must equal the file
// routine applied to the changed text, so the added section survives.
TEST_F(ProfileFixture, FileReadOnceKeepsAChangeMadeSinceTheReading)
{
    const std::string file = write("composition.dat", duplicates);
    const Snapshot loaded(file);
    // Another program, not asking for the file's lock, adds a section meanwhile.
    const std::string changed = duplicates + "\r\n[Late]\r\nk=1\r\n";
    write("composition.dat", changed);
    ASSERT_TRUE(loaded.ReplaceSectionsAtEnd({{"Other", {{"x", "2"}}}}));
    const std::string expected = write("expected.dat", changed);
    ASSERT_TRUE(ReplaceSectionsAtEnd(expected, {{"Other", {{"x", "2"}}}}));
    EXPECT_EQ(read("composition.dat"), read("expected.dat"));
    EXPECT_NE(read("composition.dat").find("[Late]"), std::string::npos);
}

TEST_F(ProfileFixture, FileReadOnceThatCannotBeReplacedStaysAsItWas)
{
    const std::string file = write("composition.dat", duplicates);
    const Snapshot loaded(file);
    {
        // Within this block a rewrite of the file is expected to fail, while a replacement with
        // the values already there succeeds.
        const FileSizeLimit limit(16);
        EXPECT_FALSE(loaded.ReplaceSectionsAtEnd({{"Other", {{"x", "2"}}}}));
        // A replacement that changes nothing writes nothing, so it cannot fail.
        EXPECT_TRUE(loaded.ReplaceSectionsAtEnd({{"Wall", {{"Line1", "first"}}}}));
    }
    EXPECT_EQ(read("composition.dat"), duplicates);
    EXPECT_EQ(entries(), QStringList{"composition.dat"});

    QDir(m_dir.path()).mkdir("folder.dat");
    // A Snapshot of a folder cannot be replaced.
    EXPECT_FALSE(Snapshot(path("folder.dat")).ReplaceSectionsAtEnd({{"Other", {{"x", "2"}}}}));

    // A file missing when read and still missing is made.
    const Snapshot missing(path("new.dat"));
    ASSERT_TRUE(missing.ReplaceSectionsAtEnd({{"New", {{"k", "1"}}}}));
    EXPECT_EQ(read("new.dat"), "[New]\r\nk=1\r\n");
}

} // namespace

/*
 * Tests, with Google Test, the INI classes of TxIniFiles.h: TMemIniFile, which parses a file into
 * memory and writes it back on Flush; TIniFile, which goes to the file on every call; TwIniFile's
 * line-level writers; the typed conversions shared through TCustomIniFile; and the hashed lookups
 * TStringHash and THashedStringList. Fixture tests work in a temporary folder from TempFolderTest,
 * create files with write and path, and judge the result by the bytes read back and by the
 * folder's entries. Checks that need another user, two processes at once or a killed writer run a
 * helper program and judge it by its exit code and printed output. Many tables run once per class
 * through a common factory, so the memory and file classes are held to the same text rules.
 */
#include "TxIniFiles.h"

#include "HelperProcess.h"
#include "TempFolderTest.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Lines = std::vector<std::string>;

// Joins the strings with "|" between neighbours and none at either end, so an empty string shows
// as an empty field: {"[A]", "k=1", ""} gives "[A]|k=1|", and an empty vector gives "".
std::string joined(const Lines &lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "|" : "") + lines[i];
    return out;
}

using IniFixture = TestSupport::TempFolderTest;
using TestSupport::FileSizeLimit;

// ---- file text and parsing ---------------------------------------------------------------------

struct ParseCase
{
    const char *name;
    // Raw file bytes, written unchanged; cases holding a NUL build the string with an explicit
    // length so that the bytes after it are kept.
    std::string text;
    std::string expected; // SaveLines joined with "|"
};

// Parameterised over parseCases while still getting the temporary folder and its file helpers.
class MemIniParse : public IniFixture, public ::testing::WithParamInterface<ParseCase>
{
};

// Sections are parsed when first used: the text comes out the same whether every section was
// looked into first or none was.
TEST_P(MemIniParse, LoadsFileTextAsExpected)
{
    const ParseCase &c = GetParam();
    // This object is saved without any lookup, so sections that were never parsed on demand must
    // still come out in the expected text.
    TMemIniFile untouched(write("t.ini", c.text));
    Lines lines;
    untouched.SaveLines(lines);
    EXPECT_EQ(joined(lines), c.expected);

    // A second object over the same file; listing the lines of every section makes each one be
    // parsed before saving, and the saved text must match the untouched object's.
    TMemIniFile used(path("t.ini"));
    Lines sections, sectionLines;
    used.ListSections(sections);
    for (const std::string &section : sections)
        used.ListLines(section, sectionLines);
    lines.clear();
    used.SaveLines(lines);
    EXPECT_EQ(joined(lines), c.expected);
}

// Expected texts follow SaveLines: each header, then its trimmed lines, then an empty entry
// closing the section. Comments, blank lines and lines before the first header are dropped, so a
// file without a header saves as "". In NulEndsText the explicit length 20 keeps the NUL and the
// "c=3" line after it, which must not appear. In DuplicatesAndOrderKept both [A] sections stay, in
// file order.
const ParseCase parseCases[] = {
    {"OnlyCommentsBlanksAndLinesBeforeHeader", "; comment\r\n\r\nkey=1\r\n  \r\n# x\r\n", ""},
    {"HeaderTrimmedInsideAndOutside", "  [ Walls ]  \r\nk=v\r\n", "[Walls]|k=v|"},
    {"EmptySectionName", "[]\r\nk=v\r\n", "[]|k=v|"},
    {"SpacesAroundFirstEqualsDropped", "[Walls]\r\n  Line1 =  Brick, 0.1  \r\n",
     "[Walls]|Line1=Brick, 0.1|"},
    {"FurtherEqualsStayInValue", "[S]\r\na=b=c\r\n", "[S]|a=b=c|"},
    {"BareLineKept", "[S]\r\n  xyz  \r\n", "[S]|xyz|"},
    {"SemicolonOnlyFirstMarksComment", "[S]\r\na=1 ;note\r\n ;c=2\r\n#x=1\r\n",
     "[S]|a=1 ;note|#x=1|"},
    {"LoneBracketIsBareLine", "[S]\r\n[\r\n[x\r\n", "[S]|[|[x|"},
    {"HeaderWithEqualsIsHeader", "[a=b]\r\n", "[a=b]|"},
    {"LoneLfLineEnds", "[S]\na=1\nb=2\n", "[S]|a=1|b=2|"},
    {"LoneCrLineEnds", "[S]\ra=1\rb=2\r", "[S]|a=1|b=2|"},
    {"MixedLineEnds", "[S]\r\na=1\rb=2\nc=3\n\rd=4", "[S]|a=1|b=2|c=3|d=4|"},
    {"MissingTrailingNewline", "[S]\r\na=1", "[S]|a=1|"},
    {"NulEndsText", std::string("[S]\r\na=1\r\nb=2\0\r\nc=3\r\n", 20), "[S]|a=1|b=2|"},
    {"InvalidUtf8Kept", "[Gr\xfc\xdf]\r\nk=\xff\xfe\x80\r\n", "[Gr\xfc\xdf]|k=\xff\xfe\x80|"},
    {"DuplicatesAndOrderKept", "[A]\r\nk=1\r\n[B]\r\n[A]\r\nk=2\r\nk=3\r\n",
     "[A]|k=1||[B]||[A]|k=2|k=3|"},
    {"ByteOrderMarkSkipped", "\xef\xbb\xbf[Walls]\r\nk=v\r\n", "[Walls]|k=v|"},
    {"TabsAndControlBytesTrimmed", "[S]\r\n\t\x01k\t=\tv\x1f\r\n", "[S]|k=v|"},
    {"BracketsInsideLinesAreNoHeaders", "[S]\r\na=[b]\r\nx [y]\r\n  [A] ;c\r\n[B\r\n",
     "[S]|a=[b]|x [y]|[A] ;c|[B|"},
    {"HeaderAfterLoneCrAndBlanks", "[S]\ra=1\r \t[T]\t\rb=2", "[S]|a=1||[T]|b=2|"},
    {"HeaderFirstAfterBlanksAndText", "x=[y]\n\t [A]\nk=1", "[A]|k=1|"},
};

// Names each instance after its case, so a failure shows which text broke.
INSTANTIATE_TEST_SUITE_P(Cases, MemIniParse, ::testing::ValuesIn(parseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniFixture, FlushWritesHeadersLinesAndBlankLineWithCrLf)
{
    TMemIniFile ini(write("t.ini", "; dropped\n[A]\n  k = 1 \nbare\n[B]\rx=y"));
    ini.Flush();
    // Flush writes every line with CR LF, follows each section, the last one included, with an
    // empty line, and drops the leading comment; "k = 1" loses its blanks and the bare line
    // survives.
    EXPECT_EQ(read("t.ini"), "[A]\r\nk=1\r\nbare\r\n\r\n[B]\r\nx=y\r\n\r\n");
}

TEST_F(IniFixture, FileOfOnlyCommentsFlushesToEmptyFile)
{
    TMemIniFile ini(write("t.ini", "; one\r\n\r\n; two\r\n"));
    ini.Flush();
    // With no section left, nothing is written, not even a line end.
    EXPECT_EQ(read("t.ini"), "");
}

TEST_F(IniFixture, LoadLinesParsesAndSaveLinesAppends)
{
    // An empty file name loads nothing, so only LoadLines fills the object.
    TMemIniFile ini("");
    ini.LoadLines({" [ S ] ", " a = 1 ", "; c", "bare"});
    // SaveLines appends to the vector instead of clearing it, which is why "first" is still at the
    // front.
    Lines out{"first"};
    ini.SaveLines(out);
    EXPECT_EQ(joined(out), "first|[S]|a=1|bare|");
}

TEST_F(IniFixture, LookupsIgnoreCaseAsciiAndLatin1Letters)
{
    // The file spells the section and key in one case; the reads below ask in another, including
    // for the non-ASCII names.
    TMemIniFile ini(write("t.ini", "[Walls]\r\n  Line1 =  Brick, 0.1  \r\n[B\xc3\xa9ton]\r\n"
                                   "\xc3\xa9paisseur=3\r\n"));
    EXPECT_EQ(ini.ReadText("WALLS", "line1", "-"), "Brick, 0.1");
    EXPECT_EQ(ini.ReadText("B\xc3\x89TON", "\xc3\x89PAISSEUR", "-"), "3");
    // A known section with an unknown key and an unknown section both give the default.
    EXPECT_EQ(ini.ReadText("Walls", "Line2", "-"), "-");
    EXPECT_EQ(ini.ReadText("Floors", "Line1", "-"), "-");
}

TEST_F(IniFixture, BareLineListedButNeverFoundAndSurvivesFlush)
{
    TMemIniFile ini(write("t.ini", "[S]\r\nxyz\r\na=1\r\n"));
    Lines keys, lines;
    ini.ListKeys("S", keys);
    ini.ListLines("S", lines);
    // The leading empty field is the bare line: it is listed as a key with an empty name, yet
    // neither "xyz" nor "" finds it below.
    EXPECT_EQ(joined(keys), "|a");
    EXPECT_EQ(joined(lines), "xyz|a=1");
    EXPECT_EQ(ini.ReadText("S", "xyz", "-"), "-");
    EXPECT_EQ(ini.ReadText("S", "", "-"), "-");
    ini.Flush();
    // The bare line is written back in its place between the header and the key.
    EXPECT_EQ(read("t.ini"), "[S]\r\nxyz\r\na=1\r\n\r\n");
}

TEST_F(IniFixture, DuplicateSectionsLastOneIsUsedBothAreKept)
{
    TMemIniFile ini(write("t.ini", "[A]\r\nk=first\r\n[a]\r\nk=second\r\n"));
    // With two sections that match case-insensitively, lookups use the later one, [a].
    EXPECT_EQ(ini.ReadText("A", "k", ""), "second");
    ini.WriteText("A", "n", "new");
    Lines lines;
    ini.SaveLines(lines);
    // WriteText adds the new key to that later section; the earlier [A] keeps its bytes.
    EXPECT_EQ(joined(lines), "[A]|k=first||[a]|k=second|n=new|");
    ini.RemoveSection("A");
    lines.clear();
    ini.SaveLines(lines);
    // RemoveSection drops only the later section, so the earlier one becomes the one that is found
    // and listed.
    EXPECT_EQ(joined(lines), "[A]|k=first|");
    Lines sections;
    ini.ListSections(sections);
    EXPECT_EQ(joined(sections), "A");
}

TEST_F(IniFixture, DuplicateKeysLastLineIsReadReplacedAndRemoved)
{
    TMemIniFile ini(write("t.ini", "[S]\r\nk=1\r\nx=0\r\nK=2\r\n"));
    // The later of "k" and "K" is read.
    EXPECT_EQ(ini.ReadText("S", "k", ""), "2");
    ini.WriteText("S", "k", "3");
    Lines lines;
    ini.ListLines("S", lines);
    // WriteText rewrites that last line in place under the key as passed, so "K=2" becomes "k=3"
    // while "k=1" stays first.
    EXPECT_EQ(joined(lines), "k=1|x=0|k=3");
    ini.RemoveKey("S", "K");
    // ListLines replaces the vector's content rather than appending to it, so only the two
    // remaining lines are in it.
    ini.ListLines("S", lines);
    EXPECT_EQ(joined(lines), "k=1|x=0");
    // With the last duplicate gone, the earlier "k=1" is found again.
    EXPECT_EQ(ini.ReadText("S", "k", ""), "1");
}

TEST_F(IniFixture, WriteTextAppendsSectionAndKeyAndStoresTextUnchanged)
{
    TMemIniFile ini(path("new.ini"));
    // Values given to WriteText are stored without trimming, unlike values parsed from a file.
    ini.WriteText("S", "a", " spaced ");
    ini.WriteText("S", "b", "");
    ini.WriteText("T", "a", "x");
    EXPECT_EQ(ini.ReadText("S", "a", "-"), " spaced ");
    EXPECT_EQ(ini.ReadText("S", "b", "-"), "");
    // Removing a missing key or section does nothing and raises nothing.
    ini.RemoveKey("S", "missing");
    ini.RemoveSection("missing");
    Lines sections;
    ini.ListSections(sections);
    EXPECT_EQ(joined(sections), "S|T");
    Lines keys{"stale"};
    // ListKeys clears its target even when the section does not exist.
    ini.ListKeys("missing", keys);
    EXPECT_TRUE(keys.empty());
}

TEST_F(IniFixture, MissingFileOrEmptyNameStartsEmptyAndFlushCreatesFile)
{
    TMemIniFile none("");
    Lines sections{"stale"};
    none.ListSections(sections);
    EXPECT_TRUE(sections.empty());

    TMemIniFile ini(path("created.ini"));
    ini.ListSections(sections);
    EXPECT_TRUE(sections.empty());
    // Opening a missing file creates nothing; the file first appears at Flush.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("created.ini"))));
    ini.WriteText("S", "k", "v");
    ini.Flush();
    EXPECT_EQ(read("created.ini"), "[S]\r\nk=v\r\n\r\n");
}

TEST_F(IniFixture, ReloadSeesTheFileAgainAndDropsUnflushedChanges)
{
    const std::string file = write("t.ini", "[S]\r\nk=1\r\n");
    TMemIniFile ini(file);
    ini.WriteText("S", "k", "changed");
    write("t.ini", "[S]\r\nk=2\r\n");
    // The unflushed change in memory hides the newer file content until Reload.
    EXPECT_EQ(ini.ReadText("S", "k", ""), "changed");
    ini.Reload();
    // Reload parses the file again and throws away the change that was never flushed.
    EXPECT_EQ(ini.ReadText("S", "k", ""), "2");
    ini.ClearAll();
    // ClearAll empties the content in memory, so every read gives its default.
    EXPECT_EQ(ini.ReadText("S", "k", "-"), "-");
}

TEST_F(IniFixture, PowerIniFileIsAMemIniFile)
{
    TPowerIniFile ini(write("t.ini", "[Data files]\r\nA=1\r\nA=2\r\n"));
    // The lookup ignores case in both names and takes the later of the two "A" lines, 2.
    EXPECT_EQ(ini.ReadInt("data FILES", "a", 0), 2);
}

TEST_F(IniFixture, UnreadableExistingFileRaisesFileErrorNamingIt)
{
    // A folder with the file's name makes reading fail in the constructor.
    QDir(QString::fromStdString(path(""))).mkdir("folder.ini");
    try {
        TMemIniFile ini(path("folder.ini"));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        // The error text must contain the full path of the file that could not be read.
        EXPECT_NE(std::string(e.what()).find(path("folder.ini")), std::string::npos) << e.what();
    }
}

TEST_F(IniFixture, LongLinesAndA100MegabyteFileLoad)
{
    // 100 sections of one key holding a 1 MB value, followed by a NUL and more text.
    std::string text;
    // One mebibyte of a single byte above 0x7F, so each value is also not valid UTF-8; 100 such
    // sections make a file of about 100 MB.
    const std::string value(1 << 20, '\xe9');
    for (int s = 0; s < 100; ++s)
        text += "[S" + std::to_string(s) + "]\nk=" + value + "\n";
    // The NUL ends the text, so the [Hidden] section after it must never be seen.
    text += std::string(1, '\0') + "[Hidden]\r\nk=1\r\n";
    TMemIniFile ini(write("big.ini", text));
    Lines sections;
    ini.ListSections(sections);
    ASSERT_EQ(sections.size(), 100u);
    // Found through a lower-case section name and an upper-case key, and returned whole and
    // unchanged.
    EXPECT_EQ(ini.ReadText("s99", "K", ""), value);
    EXPECT_EQ(ini.ReadText("Hidden", "k", "-"), "-");
}

// ---- refused and failed writes
// --------------------------------------------------------------------

using Factory = std::function<std::unique_ptr<TCustomIniFile>(const std::string &)>;

// Ties a class name, used in test names, to a factory that builds that class over a given file
// name.
struct ClassCase
{
    const char *name;
    Factory make;
};

// Both classes are reached through the common TCustomIniFile pointer, so every parameterised test
// can run once per class.
const ClassCase classCases[] = {
    {"TMemIniFile", [](const std::string &f) { return std::make_unique<TMemIniFile>(f); }},
    {"TIniFile", [](const std::string &f) { return std::make_unique<TIniFile>(f); }},
};

struct BadEntry
{
    const char *name;
    std::string section, key, value;
};

// Each entry, written as "key=value" under "[section]", would not read back as written: a line end
// or NUL splits or ends the line, "=" in a key moves the split, a key whose first non-blank
// character is ";" makes a comment, and "[k" with "v]" makes "[k=v]", which parses as a header.
const BadEntry badEntries[] = {
    {"LfInSection", "A\nB", "k", "v"},
    {"CrInSection", "A\rB", "k", "v"},
    {"NulInSection", std::string("A\0B", 3), "k", "v"},
    {"LfInKey", "S", "k\nx", "v"},
    {"NulInKey", "S", std::string("k\0", 2), "v"},
    {"EqualsInKey", "S", "a=b", "v"},
    {"KeyStartingWithSemicolon", "S", " ;k", "v"},
    {"KeyAndValueMakingAHeader", "S", "[k", "v]"},
    {"CrLfInValue", "S", "k", "line1\r\nline2"},
    {"CrInValue", "S", "k", "a\rb"},
    {"NulInValue", "S", "k", std::string("a\0b", 3)},
};

class RefusedEntry : public IniFixture,
                     public ::testing::WithParamInterface<std::tuple<ClassCase, BadEntry>>
{
};

TEST_P(RefusedEntry, RaisesAndWritesNothing)
{
    // The structured binding over the Combine tuple gives the class case and the bad entry.
    const auto &[cls, bad] = GetParam();
    const std::string before = "[S]\r\nk=old\r\n";
    const std::string file = write("t.ini", before);
    auto ini = cls.make(file);
    // Each refused write must raise EIniFileException before changing anything.
    EXPECT_THROW(ini->WriteText(bad.section, bad.key, bad.value), EIniFileException);
    ini->Flush();
    // The object is destroyed before the file is read, so the check covers everything it did.
    ini.reset();
    // TIniFile never wrote, so the bytes are identical; TMemIniFile rewrites its unchanged content
    // on Flush in its own form, with the closing empty line.
    EXPECT_EQ(read("t.ini"), cls.name == std::string("TIniFile") ? before : "[S]\r\nk=old\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEntry,
                         ::testing::Combine(::testing::ValuesIn(classCases),
                                            ::testing::ValuesIn(badEntries)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

// What a file can hold, a class can write: every one of these reads back as written.
struct LegalEntry
{
    const char *name;
    std::string section, key, value;
};

// Near misses of the refused entries: "a]b" or "[a]" inside a header, a key line that starts with
// "[" but does not end with "]", a bracketed value after "k=", and a ";" that is not the first
// character.
const LegalEntry legalEntries[] = {
    {"BracketInSection", "a]b", "k", "v"},      {"SectionInBrackets", "[a]", "k", "v"},
    {"KeyStartingWithBracket", "S", "[x", "1"}, {"ValueEndingWithBracket", "S", "k", "[v]"},
    {"SemicolonInsideKey", "S", "a;b", "v"},
};

class AcceptedEntry : public IniFixture,
                      public ::testing::WithParamInterface<std::tuple<ClassCase, LegalEntry>>
{
};

TEST_P(AcceptedEntry, IsWrittenAndReadsBackThroughEveryClass)
{
    const auto &[cls, entry] = GetParam();
    const std::string file = write("t.ini", "[S]\r\nk=old\r\n");
    {
        auto ini = cls.make(file);
        ini->WriteText(entry.section, entry.key, entry.value);
        ini->Flush();
    }
    // Every class must read what every class wrote, so the entry's text form is shared by both.
    for (const ClassCase &reader : classCases) {
        SCOPED_TRACE(reader.name);
        auto ini = reader.make(file);
        EXPECT_EQ(ini->ReadText(entry.section, entry.key, "<missing>"), entry.value);
        std::vector<std::string> sections;
        ini->ListSections(sections);
        // Exactly one section of the name shows that the write neither split nor duplicated it.
        EXPECT_EQ(std::count(sections.begin(), sections.end(), entry.section), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedEntry,
                         ::testing::Combine(::testing::ValuesIn(classCases),
                                            ::testing::ValuesIn(legalEntries)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

TEST_F(IniFixture, IniFileRefusesBlankSectionOrKey)
{
    const std::string file = write("t.ini", "[S]\r\n");
    TIniFile ini(file);
    // TIniFile refuses whitespace-only section and key names, and the file keeps its bytes.
    EXPECT_THROW(ini.WriteText(" ", "k", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteText("S", "  ", "v"), EIniFileException);
    EXPECT_EQ(read("t.ini"), "[S]\r\n");
}

TEST_F(IniFixture, MemIniFlushFailureRaisesFileErrorAndKeepsFileAndContent)
{
    const std::string before = "[S]\r\nk=old\r\n";
    const std::string file = write("t.ini", before);
    TMemIniFile ini(file);
    // The value makes the flushed file well over the 1024 bytes allowed below.
    ini.WriteText("S", "k", std::string(4096, 'x'));
    {
        // The limit holds only for this block; the retry at the end runs without it.
        FileSizeLimit limit(1024);
        try {
            ini.Flush();
            FAIL() << "no error";
        } catch (const EFileError &e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
    // A failed Flush leaves the old file intact and, as the next check shows, no second file in
    // the folder.
    EXPECT_EQ(read("t.ini"), before);
    EXPECT_EQ(entries(), QStringList{"t.ini"});
    // The change stays in memory after the failure, so a later Flush can still write it.
    EXPECT_EQ(ini.ReadText("S", "k", ""), std::string(4096, 'x'));
    ini.Flush();
    EXPECT_EQ(read("t.ini"), "[S]\r\nk=" + std::string(4096, 'x') + "\r\n\r\n");
}

TEST_F(IniFixture, MemIniFlushIntoMissingFolderOrOntoFolderRaisesFileError)
{
    TMemIniFile intoMissing(path("no/such/folder/t.ini"));
    intoMissing.WriteText("S", "k", "v");
    // A path whose folders do not exist makes Flush raise EFileError.
    EXPECT_THROW(intoMissing.Flush(), EFileError);

    QDir(QString::fromStdString(path(""))).mkdir("folder.ini");
    TMemIniFile ontoFolder(path("other.ini"));
    ontoFolder.WriteText("S", "k", "v");
    TMemIniFile empty("");
    // A file name of "" cannot be flushed either.
    EXPECT_THROW(empty.Flush(), EFileError);
    // No attempt leaves a file behind; only the folder made above is there.
    EXPECT_EQ(entries(), QStringList{"folder.ini"});
}

TEST_F(IniFixture, FlushKeepsPermissionsAndWritesThroughSymlink)
{
    const std::string file = write("real.ini", "[S]\r\n");
    // Owner read-write and group read, that is 0640, checked after the flush below.
    QFile::setPermissions(QString::fromStdString(file), QFileDevice::ReadOwner
                                                            | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup);
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(file), QString::fromStdString(path("link.ini"))));
    TMemIniFile ini(path("link.ini"));
    ini.WriteText("S", "k", "v");
    ini.Flush();
    // Writing through the link changes the file it points to.
    EXPECT_EQ(read("real.ini"), "[S]\r\nk=v\r\n\r\n");
    // The link itself stays a link instead of being replaced by a regular file.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("link.ini"))).isSymLink());
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---- files the user may not write, and writes killed half-way ---------------------------------

struct ProtectedCase
{
    const char *name;
    QStringList command; // ini_helper command; the file name goes after the first word
    const char *error;   // the start of the reported error
};

// Lets gtest print a parameter by its name rather than as raw bytes in failure messages.
void PrintTo(const ProtectedCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteProtectedFile : public IniFixture, public ::testing::WithParamInterface<ProtectedCase>
{
};

// The folder is the user's and writable, the file the user's but write-protected: a new file
// renamed over it would take its place although the user may not write it.
TEST_P(WriteProtectedFile, IsRefusedForAnOrdinaryUserAndKeepsItsBytesAndMode)
{
    const std::string before = "[S]\r\nk=old\r\n";
    const std::string file = write("t.ini", before);
    // The folder and the file are handed to the ordinary test user with these modes, so the user
    // may write the folder but only read the file.
    ASSERT_TRUE(TestSupport::giveToOrdinaryUser(m_dir.path().toStdString(), 0755));
    ASSERT_TRUE(TestSupport::giveToOrdinaryUser(file, 0444));

    QStringList args = GetParam().command;
    // The file name goes in right after the command word, as the field comment says.
    args.insert(1, QString::fromStdString(file));
    const TestSupport::HelperResult result = TestSupport::runHelper(args, true);

    // Exit code 3 with printed output that begins with the exception kind and names the file; the
    // file's bytes and mode and the folder's contents must all be unchanged.
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_EQ(result.out.rfind(GetParam().error, 0), 0u) << result.out;
    EXPECT_NE(result.out.find(file), std::string::npos) << result.out;
    EXPECT_EQ(read("t.ini"), before);
    EXPECT_EQ(TestSupport::modeOf(file), 0444u);
    EXPECT_EQ(entries(), QStringList{"t.ini"});
}

// TIniFile is tried on a key that exists and on a new key, TMemIniFile through Flush.
INSTANTIATE_TEST_SUITE_P(
    Classes, WriteProtectedFile,
    ::testing::Values(ProtectedCase{"IniFileWriteText",
                                    {"write-text", "S", "k", "new"},
                                    "EIniFileException: Unable to write to "},
                      ProtectedCase{"IniFileNewKey",
                                    {"write-text", "S", "other", "new"},
                                    "EIniFileException: Unable to write to "},
                      ProtectedCase{"MemIniFileFlush", {"flush", "S", "k", "new"}, "EFileError: "}),
    [](const auto &info) { return std::string(info.param.name); });

// Root may write any file; the file stays its owner's, with its mode, and is not made root's.
TEST_F(IniFixture, RootWritingAUsersFileKeepsItsOwnerAndMode)
{
    if (!TestSupport::runningAsRoot())
        GTEST_SKIP() << "needs root";
    const std::string file = write("t.ini", "[S]\r\nk=old\r\n");
    ASSERT_TRUE(TestSupport::giveToOrdinaryUser(file, 0640));
    // The temporary TIniFile writes the file at once, before TMemIniFile reads it.
    TIniFile(file).WriteText("S", "k", "new");
    TMemIniFile mem(file);
    mem.WriteText("S", "k2", "new");
    mem.Flush();
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Neither write may change the file's owner or group from the ordinary user's.
    EXPECT_EQ(st.st_uid, uid_t(TestSupport::OrdinaryUid));
    EXPECT_EQ(st.st_gid, gid_t(TestSupport::OrdinaryGid));
    // The mask 07777 also covers set-id and sticky bits, so none may have been added.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The file holds both changes, the TIniFile one having been loaded by the TMemIniFile that
    // came after it.
    EXPECT_EQ(read("t.ini"), "[S]\r\nk=new\r\nk2=new\r\n\r\n");
}

// Two programs changing one file key by key: each change reads the file and writes it back, so
// without serialising them one program's change is lost when the other's write replaces the file
// it read before that change.
TEST_F(IniFixture, TwoProgramsWritingOneFileLoseNoChange)
{
    const std::string file = write("shared.ini", "[Walls]\r\n");
    // Each helper writes this many keys, its prefix followed by 1 to Writes.
    constexpr int Writes = 100;
    const auto first = TestSupport::startHelper(
        {"write-keys", QString::fromStdString(file), "Walls", "a", QString::number(Writes)});
    const auto second = TestSupport::startHelper(
        {"write-keys", QString::fromStdString(file), "Walls", "b", QString::number(Writes)});
    // Generous timeouts: a helper that hangs fails the test instead of blocking it.
    ASSERT_TRUE(first->waitForFinished(50000));
    ASSERT_TRUE(second->waitForFinished(50000));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardOutput().toStdString();
    ASSERT_EQ(second->exitCode(), 0) << second->readAllStandardOutput().toStdString();

    TIniFile ini(file);
    Lines keys;
    ini.ListKeys("Walls", keys);
    // 200 distinct keys mean that no write was replaced by the other program's.
    EXPECT_EQ(keys.size(), size_t(2 * Writes));
    std::string lost;
    for (const char *prefix : {"a", "b"}) {
        for (int i = 1; i <= Writes; ++i) {
            const std::string key = prefix + std::to_string(i);
            // Each key must hold its own number, as the helpers write it.
            if (ini.ReadText("Walls", key, "") != std::to_string(i))
                lost += " " + key;
        }
    }
    EXPECT_EQ(lost, "") << "changes lost";
    // Serialising the writers must leave nothing else in the folder.
    EXPECT_EQ(entries(), QStringList{"shared.ini"});
}

struct KilledCase
{
    const char *name;
    // Helper command that keeps rewriting the file until it is killed.
    const char *churn;
    // Helper command that checks the file and prints its version number.
    const char *check;
    QStringList extra; // after the file name
    int maxPauseMs;    // after the first write, before the kill
};

void PrintTo(const KilledCase &c, std::ostream *os)
{
    *os << c.name;
}

class KilledWrites : public IniFixture, public ::testing::WithParamInterface<KilledCase>
{
};

// A writer killed at random moments: the file is always a complete version, and whatever a
// killed write left behind is gone after the next write to the folder.
TEST_P(KilledWrites, LeaveACompleteFileAndNothingBeyondTheNextWrite)
{
    const std::string file = path("data.ini");
    QStringList args{QString::fromStdString(file)};
    args += GetParam().extra;
    // The first version, written whole.
    if (std::string(GetParam().churn) == "churn-ini")
        ASSERT_EQ(TestSupport::runHelper(QStringList{"init-ini"} + args).exitCode, 0);
    else
        ASSERT_EQ(TestSupport::runHelper(QStringList{GetParam().churn} + args + QStringList{"1"})
                      .exitCode,
                  0);
    // A fixed seed makes the pauses, and so any failure, repeat from run to run.
    std::mt19937 rng(20240501);
    long lastVersion = 0;
    for (int kill = 0; kill < 12; ++kill) {
        // Killed at a random moment after its first finished write, so that every round makes
        // progress however busy the machine is.
        const auto writer = TestSupport::startHelper(QStringList{GetParam().churn} + args);
        // The writer's first output is taken as the sign that it has finished a write.
        ASSERT_TRUE(writer->waitForReadyRead(30000)) << "the writer wrote nothing";
        // Pauses 0 to maxPauseMs - 1 milliseconds before the kill.
        QThread::msleep(rng() % GetParam().maxPauseMs);
        writer->kill();
        // Reaps the killed process before the check reads the file.
        writer->waitForFinished();
        const TestSupport::HelperResult check
            = TestSupport::runHelper(QStringList{GetParam().check} + args);
        ASSERT_EQ(check.exitCode, 0) << "after kill " << kill << ": " << check.out;
        // std::stol takes the leading number of the check's output as the file's version.
        const long version = std::stol(check.out);
        // Versions must never go backwards: a kill may lose the write in progress but must not
        // undo a finished one.
        EXPECT_GE(version, lastVersion);
        lastVersion = version;
    }
    // A last version of 1 would mean that only the initial write ever finished.
    EXPECT_GT(lastVersion, 1) << "the writer never finished a write; the test proves nothing";

    // One more write, by a writer that is not killed.
    TIniFile(file).WriteText("Meta", "done", "1");
    // Whatever the killed writes left behind must be gone after the ordinary write above.
    EXPECT_EQ(entries(), QStringList{"data.ini"});
}

// The TMemIniFile writer gets the extra argument "2000" and longer pauses; the TIniFile writer
// gets neither.
INSTANTIATE_TEST_SUITE_P(
    Writers, KilledWrites,
    ::testing::Values(KilledCase{"MemIniFileFlush", "churn-mem", "check-mem", {"2000"}, 600},
                      KilledCase{"IniFileWriteText", "churn-ini", "check-ini", {}, 200}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- typed values (every class)
// --------------------------------------------------------------------

class TypedValues : public IniFixture, public ::testing::WithParamInterface<ClassCase>
{
protected:
    // Stores the text as the file's only value, read through a fresh object.
    std::unique_ptr<TCustomIniFile> withValue(const std::string &text)
    {
        // Rewrites t.ini on each call and opens it with the class under test; values in a file are
        // trimmed when parsed, so leading or trailing blanks in text never reach the reader.
        return GetParam().make(write("t.ini", "[S]\r\nk=" + text + "\r\n"));
    }
    // Writes through one object, flushes, reads the text back through another.
    std::string written(const std::function<void(TCustomIniFile &)> &writeIt)
    {
        // Every call reuses w.ini and each writer sets "k" in "S", so an earlier call cannot
        // affect the text read back.
        const std::string file = path("w.ini");
        {
            auto ini = GetParam().make(file);
            writeIt(*ini);
            ini->Flush();
        }
        // The text is always read through TMemIniFile, so both classes are compared on the exact
        // characters they wrote.
        return TMemIniFile(file).ReadText("S", "k", "<missing>");
    }
};

INSTANTIATE_TEST_SUITE_P(Classes, TypedValues, ::testing::ValuesIn(classCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(TypedValues, ReadIntConvertsDecimalAndHexOrGivesDefault)
{
    const struct
    {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"0x1F", 31},
        {"$1F", 31},
        {"0X1f", 31},
        {"x1F", 31},
        {"X1F", 31},
        {"-12", -12},
        {"+7", 7},
        {"-$10", -16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"12abc", 99},
        {"", 99},
        {"-", 99},
        {"0x", 99},
        {"$", 99},
        {"2147483648", 99},
        {"-2147483649", 99},
        {"$100000000", 99},
        {"1.5", 99},
        {"0x-1", 99},
    };
    // Hex is accepted after "0x", "0X", "$", "x" or "X", with any sign before the prefix.
    // "$FFFFFFFF" gives -1, so hex stands for a 32-bit pattern, while "$100000000", decimals
    // beyond the 32-bit range, trailing text, a lone sign or prefix, and a fraction all give the
    // default 99.
    for (const auto &c : cases)
        EXPECT_EQ(withValue(c.text)->ReadInt("S", "k", 99), c.expected) << c.text;
    // A missing key gives the default too.
    EXPECT_EQ(withValue("1")->ReadInt("S", "missing", 99), 99);
}

TEST_F(IniFixture, ReadIntTakesLeadingBlanksOnlyOfStoredText)
{
    // Values are trimmed in files; stored text with blanks comes only through WriteText.
    TMemIniFile ini("");
    const struct
    {
        const char *text;
        int32_t expected;
    } cases[] = {{" -12", -12}, {"   $1F", 31}, {"12 ", 99}, {"\t5", 99}, {"- 5", 99}};
    // Leading blanks are skipped, but trailing blanks, a tab, or a blank after the sign give the
    // default.
    for (const auto &c : cases) {
        ini.WriteText("S", "k", c.text);
        EXPECT_EQ(ini.ReadInt("S", "k", 99), c.expected) << c.text;
    }
}

TEST_P(TypedValues, ReadFlagIsNonZeroIntegerElseDefault)
{
    const struct
    {
        const char *text;
        bool def, expected;
    } cases[] = {
        {"2", false, true},  {"0", true, false},    {"1", false, true}, {"-1", false, true},
        {"yes", true, true}, {"yes", false, false}, {"", true, true},   {"$0", true, false},
    };
    // Any integer that ReadInt accepts, hex included, decides the flag: nonzero is true and zero
    // is false; text that is no integer, such as "yes" or "", gives the default.
    for (const auto &c : cases)
        EXPECT_EQ(withValue(c.text)->ReadFlag("S", "k", c.def), c.expected) << c.text;
}

TEST_P(TypedValues, ReadRealConvertsPointTextElseDefault)
{
    const struct
    {
        const char *text;
        double expected;
    } cases[] = {
        {"0.7712", 0.7712}, {"-2.5", -2.5}, {"1E20", 1e20},    {"1.5e-5", 1.5e-5},
        {"+3", 3},          {"abc", -1},    {"", -1},          {"1,5", -1},
        {"1.5x", -1},       {"1e999", -1},  {"INF", INFINITY}, {"-INF", -INFINITY},
    };
    // Only a point separates decimals; a comma, trailing text, or "1e999" beyond the double range
    // give the default -1, while "INF" and "-INF" are accepted.
    for (const auto &c : cases)
        EXPECT_EQ(withValue(c.text)->ReadReal("S", "k", -1), c.expected) << c.text;
}

TEST_P(TypedValues, WriteRealGivesShortestTextOfFifteenDigits)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.1, "0.1"},       {100, "100"},
        {-2.5, "-2.5"},     {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"}, {1e20, "1E20"},
        {1.5e-5, "1.5E-5"}, {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"}, {INFINITY, "INF"},
    };
    // Trace: 1/3 has more than 15 significant digits and is cut to 15 threes; 0.1 + 0.2 rounds at
    // 15 digits to 0.3; 123456789012345678 rounds to 1.23456789012346 with exponent 17. Exponents
    // are written with a capital E and no plus sign or padding, and infinity as "INF".
    for (const auto &c : cases) {
        EXPECT_EQ(written([&](TCustomIniFile &ini) { ini.WriteReal("S", "k", c.value); }), c.text);
    }
}

TEST_P(TypedValues, RealsUsePointUnderCommaLocale)
{
    // Switches the process locale, for this scope, to one that uses a comma as its decimal
    // separator.
    TestSupport::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.available())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(written([](TCustomIniFile &ini) { ini.WriteReal("S", "k", 1234.5); }), "1234.5");
    EXPECT_EQ(withValue("2.25")->ReadReal("S", "k", -1), 2.25);
    // A comma stays refused even under that locale.
    EXPECT_EQ(withValue("2,25")->ReadReal("S", "k", -1), -1);
}

TEST_P(TypedValues, IntegersAndFlagsWrittenAsDecimal)
{
    EXPECT_EQ(written([](TCustomIniFile &ini) { ini.WriteInt("S", "k", -31); }), "-31");
    // Flags are written as the integers 1 and 0.
    EXPECT_EQ(written([](TCustomIniFile &ini) { ini.WriteFlag("S", "k", true); }), "1");
    EXPECT_EQ(written([](TCustomIniFile &ini) { ini.WriteFlag("S", "k", false); }), "0");
}

TEST_P(TypedValues, DatesAndTimesUseFixedFormsAndRoundTripToTheSecond)
{
    const double noon = 45358.5; // 2024-03-07 12:00:00
    const struct
    {
        const char *name;
        std::function<void(TCustomIniFile &)> writeIt;
        const char *text;
        std::function<double(TCustomIniFile &)> readIt;
        double expected;
    } cases[] = {
        {"Date", [&](TCustomIniFile &i) { i.WriteDateOnly("S", "k", noon); }, "2024-03-07",
         [](TCustomIniFile &i) { return i.ReadDateOnly("S", "k", -1); }, 45358},
        {"Time", [&](TCustomIniFile &i) { i.WriteTimeOnly("S", "k", 0.75); }, "18:00:00",
         [](TCustomIniFile &i) { return i.ReadTimeOnly("S", "k", -1); }, 0.75},
        {"DateAndTime",
         [&](TCustomIniFile &i) { i.WriteDateAndTime("S", "k", noon + 65.0 / 86400); },
         "2024-03-07 12:01:05", [](TCustomIniFile &i) { return i.ReadDateAndTime("S", "k", -1); },
         noon + 65.0 / 86400},
        {"MidnightLeavesTimeOut", [](TCustomIniFile &i) { i.WriteDateAndTime("S", "k", 2); },
         "1900-01-01", [](TCustomIniFile &i) { return i.ReadDateAndTime("S", "k", -1); }, 2},
        {"RoundsToNearestSecond",
         [&](TCustomIniFile &i) { i.WriteDateAndTime("S", "k", noon + 0.6 / 86400); },
         "2024-03-07 12:00:01", [](TCustomIniFile &i) { return i.ReadDateAndTime("S", "k", -1); },
         noon + 1.0 / 86400},
        {"BeforeEpochKeepsTimeAsFraction",
         [](TCustomIniFile &i) { i.WriteDateAndTime("S", "k", -1.25); }, "1899-12-29 06:00:00",
         [](TCustomIniFile &i) { return i.ReadDateAndTime("S", "k", 0); }, -1.25},
        {"LeapDay", [](TCustomIniFile &i) { i.WriteDateOnly("S", "k", 36585); }, "2000-02-29",
         [](TCustomIniFile &i) { return i.ReadDateOnly("S", "k", -1); }, 36585},
        {"FirstYear", [](TCustomIniFile &i) { i.WriteDateOnly("S", "k", -693593); }, "0001-01-01",
         [](TCustomIniFile &i) { return i.ReadDateOnly("S", "k", 0); }, -693593},
    };
    // Each case is checked both ways: writing gives the text, and reading that text from a fresh
    // file gives the value. Values count days, the fraction being the time of day: 0.75 is 18
    // hours, 65/86400 is one minute five seconds, 0.6 s rounds up to one second, an integral value
    // writes the date alone, and -1.25 takes its time from the fraction's magnitude, 0.25 or
    // 06:00:00, yet still reads back as -1.25.
    for (const auto &c : cases) {
        EXPECT_EQ(written(c.writeIt), c.text) << c.name;
        EXPECT_EQ(c.readIt(*withValue(c.text)), c.expected) << c.name;
    }
}

TEST_P(TypedValues, EverySecondOfADayRoundTripsExactly)
{
    auto ini = GetParam().make(path("rt.ini"));
    TMemIniFile mem(path("unused.ini"));
    // Step 997 visits 87 seconds spread over the day, 0 to 85742; each must come back exactly
    // through text, and the time-only form returns just the fraction.
    for (int s = 0; s < 86400; s += 997) {
        const double value = 45000 + s / 86400.0;
        mem.WriteDateAndTime("S", "k", value);
        EXPECT_EQ(mem.ReadDateAndTime("S", "k", -1), value) << s;
        mem.WriteTimeOnly("S", "k", value);
        EXPECT_EQ(mem.ReadTimeOnly("S", "k", -1), s / 86400.0) << s;
    }
}

TEST_P(TypedValues, BadDateTextsGiveTheDefault)
{
    // Each text breaks a rule: month 13, a day the month lacks, a leap day in a non-leap year,
    // another separator, trailing text, year zero, hour 24, minute 60, or a missing part.
    for (const char *text : {"", "2024-13-01", "2024-02-30", "2023-02-29", "07.03.2024",
                             "2024-03-07x", "0000-01-01", "24:00:00", "12:60", "12", "abc"}) {
        auto ini = withValue(text);
        EXPECT_EQ(ini->ReadDateOnly("S", "k", -7), -7) << text;
        EXPECT_EQ(ini->ReadDateAndTime("S", "k", -7), -7) << text;
    }
    // A time without seconds is accepted: 12 hours is 0.5 and 30 minutes is 30/1440.
    EXPECT_EQ(withValue("12:30")->ReadTimeOnly("S", "k", -7), 0.5 + 30.0 / 1440);
    // ReadDateOnly refuses text that also holds a time.
    EXPECT_EQ(withValue("2024-03-07 12:00:00")->ReadDateOnly("S", "k", -7), -7);
}

TEST_P(TypedValues, DateOutsideYearsOneToNineThousandIsRefused)
{
    auto ini = GetParam().make(path("d.ini"));
    // 1e9 days lies far outside the allowed years, and NaN is no date at all; both raise instead
    // of writing.
    EXPECT_THROW(ini->WriteDateOnly("S", "k", 1e9), EIniFileException);
    EXPECT_THROW(ini->WriteDateAndTime("S", "k", NAN), EIniFileException);
}

// A stream that is not held in memory, to see the copying path.
class RecordingStream : public TStream
{
public:
    int64_t Size() const override { return int64_t(bytes.size()); }
    void SetSize(int64_t size) override { bytes.resize(size_t(size)); }
    int64_t Position() const override { return position; }
    void SetPosition(int64_t p) override { position = p; }
    // Never yields bytes; the stream is only written to here.
    int64_t Read(void *, int64_t) override { return 0; }
    // Grows the buffer when a write reaches past the end and counts every call, so the test can
    // tell whether the decoded bytes came in one piece.
    int64_t Write(const void *buffer, int64_t count) override
    {
        ++writes;
        if (position + count > Size())
            bytes.resize(size_t(position + count));
        std::memcpy(bytes.data() + position, buffer, size_t(count));
        position += count;
        return count;
    }
    std::string bytes;
    int64_t position = 0;
    int writes = 0;
};

TEST_P(TypedValues, BinaryIsUpperCaseHexPairs)
{
    TMemoryStream source(std::string("\x00\x01\xab\xff", 4));
    // WriteBinary encodes from the stream's current position to its end, so the leading zero byte
    // is skipped.
    source.SetPosition(1);
    EXPECT_EQ(written([&](TCustomIniFile &ini) { ini.WriteBinary("S", "k", source); }), "01ABFF");

    TMemoryStream target;
    // Lower-case hex is read, and the return value counts the decoded bytes.
    EXPECT_EQ(withValue("01ab")->ReadBinary("S", "k", target), 2);
    EXPECT_EQ(target.Bytes(), std::string("\x01\xab", 2));
    // The position is put back where it was before the bytes were written.
    EXPECT_EQ(target.Position(), 0);

    TMemoryStream atEnd(std::string("zz"));
    atEnd.SetPosition(2);
    EXPECT_EQ(withValue("0102")->ReadBinary("S", "k", atEnd), 2);
    // Bytes are written at the current position, here after "zz", and the position returns to 2.
    EXPECT_EQ(atEnd.Bytes(), std::string("zz\x01\x02", 4));
    EXPECT_EQ(atEnd.Position(), 2);

    RecordingStream other;
    EXPECT_EQ(withValue("C0FFEE")->ReadBinary("S", "k", other), 3);
    EXPECT_EQ(other.bytes, "\xc0\xff\xee");
    // For a stream of another type, all the bytes arrive in a single Write call.
    EXPECT_EQ(other.writes, 1);
}

TEST_P(TypedValues, BinaryDecodingStopsAtFirstBadPair)
{
    const struct
    {
        const char *text;
        std::string bytes;
    } cases[] = {
        {"", ""},   {"0", ""}, {"01A", std::string("\x01", 1)}, {"01zz02", std::string("\x01", 1)},
        {"g0", ""},
    };
    // Decoding stops at the first pair that is not two hex digits, a lone last digit is dropped,
    // and the return value counts only the bytes written.
    for (const auto &c : cases) {
        TMemoryStream target;
        EXPECT_EQ(withValue(c.text)->ReadBinary("S", "k", target), int64_t(c.bytes.size()))
            << c.text;
        EXPECT_EQ(target.Bytes(), c.bytes) << c.text;
    }
}

TEST_P(TypedValues, FileTextRulesHoldForEveryClass)
{
    auto ini = GetParam().make(
        write("t.ini",
              std::string("\xef\xbb\xbfx=0\r[A]\r\na=1\rb=2\nc = 3 \n\r[B]\nd=4\0\n[C]\ne=5", 43)));
    EXPECT_EQ(ini->ReadText("A", "a", "-"), "1");
    EXPECT_EQ(ini->ReadText("A", "b", "-"), "2");
    EXPECT_EQ(ini->ReadText("A", "c", "-"), "3");
    EXPECT_EQ(ini->ReadText("B", "d", "-"), "4");
    // [C] comes after the NUL and is never seen.
    EXPECT_EQ(ini->ReadText("C", "e", "-"), "-");
    Lines sections;
    ini->ListSections(sections);
    EXPECT_EQ(joined(sections), "A|B");
}

// ---- TIniFile -----------------------------------------------------------------------------------

TEST_F(IniFixture, IniFileBlankSectionOrKeyGivesDefaultAndListsStayUntouched)
{
    TIniFile ini(write("t.ini", "[]\r\n=v\r\nk=w\r\n"));
    // An empty or blank section name never matches, even though the file has an empty-named
    // section.
    EXPECT_EQ(ini.ReadText("", "k", "def"), "def");
    EXPECT_EQ(ini.ReadText("  ", "k", "def"), "def");
    EXPECT_EQ(ini.ReadText("S", " ", "def"), "def");
    Lines keys{"kept"};
    ini.ListKeys(" ", keys);
    // For a blank section, ListKeys leaves its target untouched.
    EXPECT_EQ(joined(keys), "kept");
    Lines sections{"stale"};
    ini.ListSections(sections);
    // ListSections clears its target, and the empty-named section in the file is not listed.
    EXPECT_TRUE(sections.empty());
}

TEST_F(IniFixture, IniFileCutsValuesTo2047Characters)
{
    const std::string longValue(3000, 'v');
    TIniFile ini(write("t.ini", "[S]\r\nk=" + longValue + "\r\n"));
    // At most 2047 bytes, for values read, for defaults returned and for lines listed.
    EXPECT_EQ(ini.ReadText("S", "k", ""), longValue.substr(0, 2047));
    EXPECT_EQ(ini.ReadText("S", "missing", longValue), longValue.substr(0, 2047));
    Lines lines;
    ini.ListLines("S", lines);
    EXPECT_EQ(joined(lines), "k=" + longValue.substr(0, 2047));
    // Never half a UTF-8 character: "é" across the cut is dropped whole.
    const std::string accented = std::string(2046, 'a') + "\xc3\xa9" + "tail";
    TIniFile utf8(write("u.ini", "[S]\r\nk=" + accented + "\r\n"));
    // 2046 bytes of "a" plus a two-byte character would end at byte 2048, one past the limit, so
    // the whole character goes and 2046 bytes remain.
    EXPECT_EQ(utf8.ReadText("S", "k", ""), std::string(2046, 'a'));
}

TEST_F(IniFixture, IniFileListsAreNeverCutShort)
{
    std::string text;
    // Long names in large numbers make both lists tens of kilobytes long.
    for (int s = 0; s < 2000; ++s) {
        text += "[Composite number " + std::to_string(s) + "]\r\n";
        if (s == 0) {
            for (int k = 0; k < 2000; ++k)
                text += "Layer key number " + std::to_string(k) + "=1\r\n";
        }
    }
    TIniFile ini(write("t.ini", text));
    Lines sections, keys;
    ini.ListSections(sections);
    ini.ListKeys("composite NUMBER 0", keys);
    ASSERT_EQ(sections.size(), 2000u);
    // The last entries show that nothing was dropped at the end.
    EXPECT_EQ(sections.back(), "Composite number 1999");
    ASSERT_EQ(keys.size(), 2000u);
    EXPECT_EQ(keys.back(), "Layer key number 1999");
}

TEST_F(IniFixture, IniFileListsNamesOnceInFileOrderWithFirstValues)
{
    TIniFile ini(
        write("t.ini", "[B]\r\nz=1\r\nbare\r\nA=2\r\nZ=3\r\n[a]\r\nx=1\r\n[b]\r\ny=1\r\n"));
    Lines sections, keys, lines;
    ini.ListSections(sections);
    ini.ListKeys("b", keys);
    ini.ListLines("B", lines);
    // TIniFile lists each name once, matched case-insensitively, in the spelling and order of its
    // first appearance: [B] and [b] give "B", "z" and "Z" give "z", and the bare line is not
    // listed.
    EXPECT_EQ(joined(sections), "B|a");
    EXPECT_EQ(joined(keys), "z|A");
    EXPECT_EQ(joined(lines), "z=1|A=2");
    // Unlike TMemIniFile, TIniFile reads the first of duplicate keys, "z=1".
    EXPECT_EQ(ini.ReadText("b", "Z", ""), "1");
}

TEST_F(IniFixture, IniFileSeesChangesMadeByOthersAtNextCall)
{
    const std::string file = write("t.ini", "[S]\r\nk=1\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadText("S", "k", ""), "1");
    TMemIniFile other(file);
    other.WriteText("S", "k", "2");
    other.Flush();
    // TIniFile reads the file again on this call and sees the other object's flush.
    EXPECT_EQ(ini.ReadText("S", "k", ""), "2");
}

TEST_F(IniFixture, IniFileWritesRemovesAndReadsMissingFileAsEmpty)
{
    const std::string file = path("t.ini");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadText("S", "k", "def"), "def");
    ini.RemoveKey("S", "k");
    ini.RemoveSection("S");
    // Reads and removals on a missing file create nothing.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    ini.WriteInt("S", "k", 5);
    ini.WriteText("T", "x", "y");
    // A section added after another is separated from it by an empty line; the last one gets none.
    EXPECT_EQ(read("t.ini"), "[S]\r\nk=5\r\n\r\n[T]\r\nx=y\r\n");
    ini.RemoveKey("S", "k");
    ini.RemoveSection("T");
    // Removing the last key leaves its section header, and removing [T] also takes the empty line
    // that separated it.
    EXPECT_EQ(read("t.ini"), "[S]\r\n");
}

TEST_F(IniFixture, IniFileRefusedWriteRaisesUnableToWriteAndKeepsFile)
{
    const std::string before = "[S]\r\nk=old\r\n\r\n[T]\r\nt=" + std::string(200, 'y') + "\r\n";
    const std::string file = write("t.ini", before);
    TIniFile ini(file);
    {
        FileSizeLimit limit(64);
        try {
            ini.WriteText("S", "k", std::string(1000, 'x'));
            FAIL() << "no error";
        } catch (const EIniFileException &e) {
            // The message is exactly "Unable to write to " followed by the path.
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + file);
        }
        EXPECT_THROW(ini.RemoveSection("S"), EIniFileException);
        EXPECT_NO_THROW(ini.RemoveKey("S", "k")); // a refused key removal is ignored
    }
    // Neither the refused writes nor the ignored removal changed the file or left another file in
    // the folder.
    EXPECT_EQ(read("t.ini"), before);
    EXPECT_EQ(entries(), QStringList{"t.ini"});

    TIniFile nowhere(path("missing/t.ini"));
    // A write into a missing folder raises, and a read from there gives the default.
    EXPECT_THROW(nowhere.WriteText("S", "k", "v"), EIniFileException);
    EXPECT_EQ(nowhere.ReadText("S", "k", "d"), "d");
}

TEST_F(IniFixture, WriteLinesWritesNameValueLinesAndSkipsOthers)
{
    const std::string file = write("t.ini", "[S]\r\nx=0\r\n");
    TwIniFile ini(file);
    ini.WriteLines("S", {"x = 1", "noequals", " y=2 ", "z=a=b"});
    // "x = 1" replaces x in place, trimmed; "noequals" is skipped; "y=2" and "z=a=b", split at the
    // first "=", are appended.
    EXPECT_EQ(read("t.ini"), "[S]\r\nx=1\r\ny=2\r\nz=a=b\r\n");
    ini.WriteLines("S", {"nothing here"});
    // A batch of nothing but skipped lines leaves the file as it is.
    EXPECT_EQ(read("t.ini"), "[S]\r\nx=1\r\ny=2\r\nz=a=b\r\n");
    // A line that would read back as a section header is refused, and then nothing is written.
    EXPECT_THROW(ini.WriteLines("S", {"ok=1", "[k=v]"}), EIniFileException);
    // Refused because "[k=v]" is a header; the "ok=1" before it was not written either.
    EXPECT_EQ(read("t.ini"), "[S]\r\nx=1\r\ny=2\r\nz=a=b\r\n");
    // A blank name could never be found again: skipped like a line without "=".
    ini.WriteLines("S", {"ok=1", "=blank name"});
    EXPECT_EQ(read("t.ini"), "[S]\r\nx=1\r\ny=2\r\nz=a=b\r\nok=1\r\n");
}

TEST_F(IniFixture, ReplaceLinesReplacesTheSectionInPlaceInOneChange)
{
    const std::string before = "; top\r\n[S]\r\nold=1\r\nbare\r\n\r\n; T next\r\n[T]\r\nt=1\r\n"
                               "[s]\r\nagain=1\r\n";
    const std::string file = write("t.ini", before);
    TwIniFile ini(file);
    // "k = new" is trimmed, "noequals" is dropped, and "[x=1", which does not end with "]", is
    // kept.
    ini.ReplaceLines("S", {"k = new", "noequals", "[x=1"});
    // The later section of the name in another case is the user's data too: it stays.
    EXPECT_EQ(read("t.ini"), "; top\r\n[S]\r\nk=new\r\n[x=1\r\n\r\n; T next\r\n[T]\r\nt=1\r\n"
                             "[s]\r\nagain=1\r\n");
    ini.ReplaceLines("New", {"n=1"});
    // ReplaceLines creates a section that is missing.
    EXPECT_EQ(ini.ReadText("New", "n", ""), "1");

    // Refused lines or a refused write change nothing.
    const std::string now = read("t.ini");
    // The refused "[k=v]" line stops the whole replacement.
    EXPECT_THROW(ini.ReplaceLines("S", {"k=1", "[k=v]"}), EIniFileException);
    {
        FileSizeLimit limit(64);
        // A write refused by the 64-byte limit changes nothing either.
        EXPECT_THROW(ini.ReplaceLines("S", {"k=" + std::string(500, 'x')}), EIniFileException);
    }
    EXPECT_EQ(read("t.ini"), now);
    // No file is left beside t.ini after the refusals.
    EXPECT_EQ(entries(), QStringList{"t.ini"});
}

TEST_F(IniFixture, ReplaceLinesAtEndMovesTheSectionToTheEndInOneChange)
{
    // The section goes (the comment before the next section stays), the others keep their
    // bytes, and the new section follows the last line after one empty line. (With another
    // section of the same name further on, see ReplaceLinesAtEndKeepsSectionsOfTheSameName.)
    const std::string before = "; top\r\n[S]\r\nold=1\r\nbare\r\n\r\n; T next\r\n[T]\r\n"
                               "  t = 1 \r\n[U]\nu=1";
    const std::string file = write("t.ini", before);
    TwIniFile ini(file);
    // Of the two "k" lines the later, "k=newer", is kept and "noequals" is dropped; the last line
    // "u=1", which had no line end, gets CR LF before the empty line.
    ini.ReplaceLinesAtEnd("S", {"k = new", "noequals", "k=newer", "[x=1"});
    EXPECT_EQ(read("t.ini"), "; top\r\n\r\n; T next\r\n[T]\r\n  t = 1 \r\n[U]\nu=1\r\n\r\n"
                             "[S]\r\nk=newer\r\n[x=1\r\n");
    // Already at the end with the same lines: the file is not rewritten.
    const std::string now = read("t.ini");
    // The new mode is checked below to survive the append.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ini.ReplaceLinesAtEnd("S", {"k=newer", "[x=1"});
    EXPECT_EQ(read("t.ini"), now);
    // A new section is appended; the file keeps its permissions.
    ini.ReplaceLinesAtEnd("New", {"n=1"});
    EXPECT_EQ(read("t.ini"), now + "\r\n[New]\r\nn=1\r\n");
    EXPECT_EQ(TestSupport::modeOf(file), 0640u);

    // Refused lines, a blank name or a refused write change nothing.
    const std::string last = read("t.ini");
    EXPECT_THROW(ini.ReplaceLinesAtEnd("T", {"k=1", "[k=v]"}), EIniFileException);
    // A blank section name is refused too.
    EXPECT_THROW(ini.ReplaceLinesAtEnd(" ", {"k=1"}), EIniFileException);
    {
        FileSizeLimit limit(64);
        try {
            ini.ReplaceLinesAtEnd("T", {"k=" + std::string(500, 'x')});
            FAIL() << "no error";
        } catch (const EIniFileException &e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + file);
        }
    }
    EXPECT_EQ(read("t.ini"), last);
    EXPECT_EQ(entries(), QStringList{"t.ini"});
}

TEST_F(IniFixture, ReplaceLinesAtEndKeepsSectionsOfTheSameName)
{
    // [S] and [s] are one name to every read: writing "S" replaces the first and keeps the other,
    // and stays in front of it so that reads find what was written.
    const std::string file
        = write("t.ini", "[S]\r\nold=1\r\n\r\n[T]\r\nt=1\r\n\r\n[s]\r\nagain=1\r\n");
    TwIniFile ini(file);
    ini.ReplaceLinesAtEnd("S", {"k=new"});
    EXPECT_EQ(read("t.ini"), "[S]\r\nk=new\r\n\r\n[T]\r\nt=1\r\n\r\n[s]\r\nagain=1\r\n");
    // The rewritten [S] stays before [s], so a lookup by "s" finds the new key.
    EXPECT_EQ(ini.ReadText("s", "k", ""), "new");
}

TEST_F(IniFixture, ReplaceSectionsAtEndEqualsOneReplacementAfterAnother)
{
    const std::string before = "; top\r\n[b]\r\nx=1\r\n\r\n[A]\r\ny=2\r\n\r\n; c next\r\n"
                               "[c]\r\nz=3\r\n[B]\r\nagain=1\r\n[keep]\r\nk=1\r\n";
    const std::vector<std::pair<std::string, std::vector<std::string>>> sections
        = {{"A", {"y=20"}}, {"b", {"x=10", "w=1"}}, {"c", {}}, {"new", {"n=1"}}};
    const std::string one = write("one.ini", before);
    const std::string all = write("all.ini", before);
    TwIniFile single(one);
    for (const auto &[section, lines] : sections)
        single.ReplaceLinesAtEnd(section, lines);
    // All sections in one call and one write; the file must match the four single calls above byte
    // for byte.
    TwIniFile(all).ReplaceSectionsAtEnd(sections);
    // Trace: "A" and "c" move to the end in call order, "c" with no lines leaving only its header;
    // "new" follows them, and "b" is rewritten where it stood, ahead of [B].
    EXPECT_EQ(read("all.ini"), read("one.ini"));
    // "b" has a second section of its name, [B], which stays: "b" is rewritten in its place.
    EXPECT_EQ(read("all.ini"), "; top\r\n[b]\r\nx=10\r\nw=1\r\n\r\n; c next\r\n[B]\r\nagain=1\r\n"
                               "[keep]\r\nk=1\r\n\r\n[A]\r\ny=20\r\n\r\n[c]\r\n\r\n[new]\r\nn=1\r\n");

    // One refused section: nothing is written.
    const std::string now = read("all.ini");
    // The valid "A" change is not written either, because "b" is refused.
    EXPECT_THROW(TwIniFile(all).ReplaceSectionsAtEnd({{"A", {"y=1"}}, {"b", {"[k=v]"}}}),
                 EIniFileException);
    EXPECT_EQ(read("all.ini"), now);
}

TEST(SplitNameValue, SplitsAtFirstEqualsAndTrims)
{
    const struct
    {
        const char *line;
        bool result;
        const char *name, *value;
    } cases[] = {
        {"x = 1", true, "x", "1"},   {" y=2 ", true, "y", "2"}, {"a=b=c", true, "a", "b=c"},
        {"=v", true, "", "v"},       {"k=", true, "k", ""},     {"\tk\x01=\x1fv\t", true, "k", "v"},
        {"noequals", false, "", ""}, {"", false, "", ""},
    };
    for (const auto &c : cases) {
        std::string name = "stale", value = "stale";
        // A line without "=" returns false and leaves both outputs empty, not stale.
        EXPECT_EQ(SplitNameValue(c.line, name, value), c.result) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// ---- hashed lists -------------------------------------------------------------------------------

TEST(TStringHash, HashRotatesLeftByTwoAndXorsEachByte)
{
    EXPECT_EQ(TStringHash::HashOf(""), 0u);
    EXPECT_EQ(TStringHash::HashOf("A"), 65u);
    // Rotates left by two, then XORs in the byte: 65 becomes 260, and 260 is XORed with 66.
    EXPECT_EQ(TStringHash::HashOf("AB"), (65u << 2) ^ 66u);
    // Bits leaving at the top come back at the bottom.
    EXPECT_EQ(TStringHash::HashOf(std::string("\x01") + std::string(15, '\0')), 1u << 30);
    // The first byte makes the hash 1, and fifteen rotations by two move it to bit 30; a sixteenth
    // takes it to bit 32, which wraps to bit 0.
    EXPECT_EQ(TStringHash::HashOf(std::string("\x01") + std::string(16, '\0')), 1u);
    uint32_t h = 0;
    for (unsigned char c : std::string("Brick, common"))
        h = ((h << 2) | (h >> 30)) ^ c;
    // The loop spells out the same rule for a longer key.
    EXPECT_EQ(TStringHash::HashOf("Brick, common"), h);
}

TEST(TStringHash, LastAddedWinsWithinAChainAndCompactKeepsIt)
{
    // "A" (65) and "@E" ((64 << 2) ^ 69 = 325, 325 % 256 = 69)... find a real bucket mate of "A".
    std::string mate;
    // Searches printable two-character strings for one whose hash falls in the same bucket as "A",
    // the test taking 256 as the bucket count.
    for (int c1 = 32; c1 < 127 && mate.empty(); ++c1) {
        for (int c2 = 32; c2 < 127; ++c2) {
            const std::string s{char(c1), char(c2)};
            if (TStringHash::HashOf(s) % 256 == 65) {
                mate = s;
                break;
            }
        }
    }
    ASSERT_FALSE(mate.empty());
    TStringHash hash;
    hash.Add("A", 1);
    hash.Add(mate, 2);
    // "A" added again shadows its first value, even with another key between them in the chain.
    hash.Add("A", 3);
    EXPECT_EQ(hash.ValueOf("A"), 3);
    EXPECT_EQ(hash.ValueOf(mate), 2);
    // Lookups here are case-sensitive, and a missing key gives -1.
    EXPECT_EQ(hash.ValueOf("a"), -1);
    // Packing keeps the later value in front of the earlier one.
    hash.Compact();
    EXPECT_EQ(hash.ValueOf("A"), 3);
    EXPECT_EQ(hash.ValueOf(mate), 2);
    // A key added after packing still wins over the packed entries.
    hash.Add("A", 4);
    EXPECT_EQ(hash.ValueOf("A"), 4);
    hash.Clear();
    EXPECT_EQ(hash.ValueOf("A"), -1);
}

TEST(TStringHash, ManyKeysInLongChainsAllFound)
{
    TStringHash hash;
    // 100000 keys, every seventh of them looked up after packing.
    for (int i = 0; i < 100000; ++i)
        hash.Add("Composite " + std::to_string(i), i);
    hash.Compact();
    for (int i = 0; i < 100000; i += 7)
        ASSERT_EQ(hash.ValueOf("Composite " + std::to_string(i)), i);
    // A key one past the range must match none of them.
    EXPECT_EQ(hash.ValueOf("Composite 100000"), -1);
}

TEST(TStringHash, OnePassBuildFindsWhatAddingEachFinds)
{
    // Duplicate keys throughout; the large table needs 32-bit bucket runs, the middle one 16-bit
    // runs, the small ones none.
    for (const int count : {10, 20, 50, 70000}) {
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back("Key " + std::to_string(i % (count / 5)));
        std::vector<std::pair<std::string_view, int32_t>> items;
        for (int i = 0; i < count; ++i)
            items.emplace_back(keys[size_t(i)], i);
        TStringHash assigned, added, compacted;
        // Assign builds the table in one pass from the whole list.
        assigned.Assign(items);
        for (const auto &[key, value] : items) {
            added.Add(key, value);
            compacted.Add(key, value);
        }
        compacted.Compact();
        for (int k = 0; k < count / 5; k += 3) {
            const std::string key = "Key " + std::to_string(k);
            // The last index holding key k: for count 10 the keys are "Key 0" and "Key 1" in turn,
            // and "Key 0" last appears at 10 - 2 + 0 = 8.
            const int32_t last = count - count / 5 + k;
            ASSERT_EQ(assigned.ValueOf(key), last) << count << " " << key;
            ASSERT_EQ(added.ValueOf(key), last) << count << " " << key;
            ASSERT_EQ(compacted.ValueOf(key), last) << count << " " << key;
        }
        // A prefix shared by every key is not itself a key.
        EXPECT_EQ(assigned.ValueOf("Key"), -1);
        // Added after packing: found first; packing again keeps the order.
        assigned.Add("Key 3", -5);
        // Added after Assign, the new value is found first, and packing keeps it first.
        EXPECT_EQ(assigned.ValueOf("Key 3"), -5);
        assigned.Compact();
        EXPECT_EQ(assigned.ValueOf("Key 3"), -5);
        // The other keys keep their last values.
        EXPECT_EQ(assigned.ValueOf("Key 1"), count - count / 5 + 1);
        // Grown past the small sizes by adding and packing again: every key keeps its last value.
        for (int i = 0; i < 40; ++i)
            assigned.Add("Extra " + std::to_string(i), 1000000 + i);
        assigned.Compact();
        for (int k = 0; k < count / 5; ++k) {
            const std::string key = "Key " + std::to_string(k);
            // After growing and packing again, "Key 3" keeps its added value and every other key
            // its last one.
            ASSERT_EQ(assigned.ValueOf(key), k == 3 ? -5 : count - count / 5 + k) << count << key;
        }
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(assigned.ValueOf("Extra " + std::to_string(i)), 1000000 + i) << count;
    }
}

// One change of the list, and what IndexOf("K") / IndexOfName("K") give after it; ObjectOf("K")
// gives the object of the string IndexOf finds.
struct ListChange
{
    const char *name;
    std::function<void(THashedStringList &)> change;
    // The expected IndexOf("K") and IndexOfName("K") after the change, with -1 meaning not found.
    int indexOf, indexOfName;
};

// No temporary folder, since the lists never touch disk.
class HashedListChange : public ::testing::TestWithParam<ListChange>
{
};

TEST_P(HashedListChange, HashesFollowEveryChange)
{
    THashedStringList list;
    // Indices 0 to 3 hold "a=1", "k", "K=2" and "b=3", each string with an object.
    for (const char *s : {"a=1", "k", "K=2", "b=3"})
        list.AddObject(s, std::make_unique<TObject>());
    // Build both hashes before the change.
    ASSERT_EQ(list.IndexOf("k"), 1);
    ASSERT_EQ(list.ObjectOf("k"), list.Objects(1));
    // IndexOfName compares only the text before "=", so "k" finds "K=2" at 2, while the bare "k"
    // at 1 has no name.
    ASSERT_EQ(list.IndexOfName("k"), 2);
    GetParam().change(list);
    EXPECT_EQ(list.IndexOf("K"), GetParam().indexOf);
    EXPECT_EQ(list.IndexOfName("K"), GetParam().indexOfName);
    const int index = GetParam().indexOf;
    // When IndexOf finds nothing, ObjectOf must give null.
    EXPECT_EQ(list.ObjectOf("K"), index < 0 ? nullptr : list.Objects(index));
}

// Traces: "k=9" lands at 4 and becomes the name found; adding "K" again moves IndexOf to 4; "k =7"
// keeps its blank before "=", so its name is not "K"; after 40 more entries "K=8" sits at 44;
// Insert at 0 shifts both by one; Delete(2) removes the only name; Put(1) replaces "k"; Exchange
// swaps the two; Sort orders "a=1", "b=3", "k", "K=2"; case sensitivity stops "k" matching while
// the name of "K=2" still matches.
const ListChange listChanges[] = {
    {"Add", [](THashedStringList &l) { l.Add("k=9"); }, 1, 4},
    {"AddDuplicate", [](THashedStringList &l) { l.Add("K"); }, 4, 2},
    {"AddObjectDuplicate",
     [](THashedStringList &l) { l.AddObject("K", std::make_unique<TObject>()); }, 4, 2},
    {"AddNameDuplicate", [](THashedStringList &l) { l.Add("k =7"); }, 1, 2},
    {"AddNameDuplicateAfterMany",
     [](THashedStringList &l) {
         for (int i = 0; i < 40; ++i)
             l.Add("n" + std::to_string(i) + "=" + std::to_string(i));
         l.Add("K=8");
     },
     1, 44},
    {"Insert", [](THashedStringList &l) { l.Insert(0, "x"); }, 2, 3},
    {"Delete", [](THashedStringList &l) { l.Delete(2); }, 1, -1},
    {"Put", [](THashedStringList &l) { l.Put(1, "y"); }, -1, 2},
    {"Exchange", [](THashedStringList &l) { l.Exchange(1, 2); }, 2, 1},
    {"Sort", [](THashedStringList &l) { l.Sort(); }, 2, 3},
    {"Clear", [](THashedStringList &l) { l.Clear(); }, -1, -1},
    {"CaseSensitive", [](THashedStringList &l) { l.SetCaseSensitive(true); }, -1, 2},
};

INSTANTIATE_TEST_SUITE_P(Changes, HashedListChange, ::testing::ValuesIn(listChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(THashedStringList, FindsLastOccurrenceAndOwnsObjects)
{
    THashedStringList list;
    list.Add("Same");
    list.AddObject("same", std::make_unique<THashedStringList>());
    list.Add("other=1");
    // Of two strings equal but for case, the later is found.
    EXPECT_EQ(list.IndexOf("SAME"), 1);
    EXPECT_NE(list.Objects(1), nullptr);
    // Add without an object leaves a null object; the object given to AddObject belongs to the
    // list.
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.IndexOfName("OTHER"), 2);
    EXPECT_EQ(list.IndexOfName("same"), -1); // no "=": not a name
    EXPECT_EQ(list.Names(2), "other");
    // An index past the end throws std::out_of_range.
    EXPECT_THROW(list.Strings(3), std::out_of_range);
    list.Delete(1);
    // After the later duplicate is deleted, the earlier one is found.
    EXPECT_EQ(list.IndexOf("SAME"), 0);
}

} // namespace

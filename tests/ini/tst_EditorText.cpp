/*
 * Tests the editor's text helpers with parameterised tables: the UTF-8 check that decides how a
 * file is shown, line-end detection with a fallback, the smart-tab stop taken from the line above,
 * and the start of trailing blanks. ReadFile is tested in a temporary folder that holds real
 * files, a link, a folder, a FIFO and a bound socket, next to system paths. It reads regular files
 * whole, even when the system reports no size, and refuses every other kind of file with an
 * Outcome and a readable Problem.
 */
#include "EditorText.h"

#include "TempFolderTest.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <ostream>
#include <string>

namespace {

using namespace EditorText;

struct Utf8Case
{
    const char *name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case &c, std::ostream *os)
{
    *os << c.name;
}

// Valid and invalid byte sequences are listed side by side; one case puts bad bytes after a run of
// ASCII, so they must still be caught after a stretch of plain text.
const Utf8Case utf8Cases[] = {
    {"Empty", "", true},
    {"Ascii", "[Brick]\r\nk=0.84\r\n", true},
    {"LongAsciiRun", std::string(1000, 'a'), true},
    {"DegreeSignAndSuperscript",
     "W/m\xC2\xB2\xC2\xB0"
     "C",
     true},
    {"ThreeByteEuro", "\xE2\x82\xAC", true},
    {"FourByteEmoji", "\xF0\x9F\x98\x80", true},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
    {"NulIsValid", std::string("a\0b", 3), true},
    {"Latin1DegreeSign",
     "W/m\xB2\xB0"
     "C",
     false},
    {"Latin1AfterLongAscii", std::string(20, 'x') + "B\xE9ton", false},
    {"LoneContinuation", "\x80", false},
    {"TruncatedTwoByte", "abc\xC3", false},
    {"TruncatedThreeByte", "\xE2\x82", false},
    {"OverlongTwoByte", "\xC0\xAF", false},
    {"OverlongThreeByte", "\xE0\x80\xAF", false},
    {"OverlongFourByte", "\xF0\x80\x80\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"AboveMaximum", "\xF4\x90\x80\x80", false},
    {"F5Lead", "\xF5\x80\x80\x80", false},
    {"BadSecondContinuation", "\xE2\x28\xA1", false},
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Validity, DecidesHowTheFileIsShown)
{
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Validity, ::testing::ValuesIn(utf8Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FirstLineEnd, IsTheFirstLinesEndOrTheFallback)
{
    EXPECT_EQ(FirstLineEnd("a\r\nb\nc"), LineEnd::CrLf);
    EXPECT_EQ(FirstLineEnd("a\nb\r\nc"), LineEnd::Lf);
    // A CR not followed by LF counts as Cr, even at the very end of the text.
    EXPECT_EQ(FirstLineEnd("a\rb\r\n"), LineEnd::Cr);
    EXPECT_EQ(FirstLineEnd("ends with cr\r"), LineEnd::Cr);
    // With no line break the fallback is returned, which is CrLf when none is passed.
    EXPECT_EQ(FirstLineEnd("no line end"), LineEnd::CrLf);
    EXPECT_EQ(FirstLineEnd("", LineEnd::Lf), LineEnd::Lf);
}

struct TabCase
{
    const char *name;
    const char *above;
    int column;
    int target;
};

void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.name;
}

// Words in "Brick   = 0.84" start at 0, 8 and 10: from anywhere before 8 the stop is 8, from the
// word start 8 it is 10, and from 10 there is no next word, so the result is -1.
const TabCase tabCases[] = {
    {"FromLineStartToSecondWord", "Brick   = 0.84", 0, 8},
    {"InsideWordToNextWord", "Brick   = 0.84", 2, 8},
    {"OnBlankToNextWord", "Brick   = 0.84", 6, 8},
    {"OnWordStartSkipsThatWord", "Brick   = 0.84", 8, 10},
    {"IndentedLineFromStart", "    key=1", 0, 4},
    {"LastWordHasNoNext", "Brick   = 0.84", 10, -1},
    {"ColumnPastTheLine", "ab", 5, -1},
    {"TrailingBlanksOnly", "ab   ", 0, -1},
    {"TabsCountAsBlanks", "a\t\tb", 0, 3},
};

class SmartTab : public ::testing::TestWithParam<TabCase>
{
};

TEST_P(SmartTab, StopsAtTheNextWordOfTheLineAbove)
{
    EXPECT_EQ(SmartTabColumn(GetParam().above, GetParam().column), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Lines, SmartTab, ::testing::ValuesIn(tabCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TrailingBlankStart, FindsWhereSpacesAndTabsAtTheEndBegin)
{
    // Returns the index where the trailing spaces and tabs begin, or the length when there are
    // none; a line of only blanks gives 0.
    EXPECT_EQ(TrailingBlankStart("key=1   "), 5u);
    EXPECT_EQ(TrailingBlankStart("key=1 \t "), 5u);
    EXPECT_EQ(TrailingBlankStart("key=1"), 5u);
    EXPECT_EQ(TrailingBlankStart("   "), 0u);
    EXPECT_EQ(TrailingBlankStart(""), 0u);
    EXPECT_EQ(TrailingBlankStart("  inner  word"), 13u);
}

// Reading a file for the editor. What is not a regular file is refused at once, without waiting
// for a pipe's writer or reading a device that never ends.
class ReadForEditing : public TestSupport::TempFolderTest
{
};

TEST_F(ReadForEditing, ReadsRegularFilesWholeAndRefusesWhatIsNoFile)
{
    const std::string text = "[B\xE9ton]\r\nk=1\r\n"; // not UTF-8, kept as bytes
    write("materials.dat", text);
    write("empty.dat", "");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(path("materials.dat").c_str(), path("link.dat").c_str()), 0);
    // Binding a Unix socket creates a socket file at the given path, which ReadFile must refuse.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    // sun_path has a fixed size, so the path and its terminating NUL must fit in it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    using Outcome = FileRead::Outcome;
    const struct
    {
        const char *name;
        std::string path;
        Outcome result;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"Regular", path("materials.dat"), Outcome::Read, text, ""},
        {"Empty", path("empty.dat"), Outcome::Read, "", ""},
        {"ThroughALink", path("link.dat"), Outcome::Read, text, ""},
        // The system gives no size for it; it is read to its end all the same.
        {"WithoutASize", "/proc/self/comm", Outcome::Read, "tst_EditorText\n", ""},
        {"Missing", path("none.dat"), Outcome::Missing, "", "No such file or directory."},
        {"InsideAFile", path("materials.dat") + "/x", Outcome::Unreadable, "", "Not a directory."},
        {"Folder", path("folder"), Outcome::Unreadable, "", "It is a folder, not a file."},
        {"PipeWithoutAWriter", path("pipe"), Outcome::Unreadable, "", "It is a pipe, not a file."},
        {"EndlessDevice", "/dev/zero", Outcome::Unreadable, "", "It is a device, not a file."},
        {"Socket", socketPath, Outcome::Unreadable, "", "It is a socket, not a file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FileRead read = ReadFile(c.path);
        // Outcomes are compared as ints so that a failure prints their numbers.
        EXPECT_EQ(int(read.Result), int(c.result));
        EXPECT_EQ(std::string(read.Bytes.view()), c.bytes);
        EXPECT_EQ(read.Problem, c.problem);
    }
    ::close(sock);
}

} // namespace

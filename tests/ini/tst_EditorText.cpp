#include "EditorText.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(FirstLineEnd("a\rb\r\n"), LineEnd::Cr);
    EXPECT_EQ(FirstLineEnd("ends with cr\r"), LineEnd::Cr);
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
    EXPECT_EQ(TrailingBlankStart("key=1   "), 5u);
    EXPECT_EQ(TrailingBlankStart("key=1 \t "), 5u);
    EXPECT_EQ(TrailingBlankStart("key=1"), 5u);
    EXPECT_EQ(TrailingBlankStart("   "), 0u);
    EXPECT_EQ(TrailingBlankStart(""), 0u);
    EXPECT_EQ(TrailingBlankStart("  inner  word"), 13u);
}

} // namespace

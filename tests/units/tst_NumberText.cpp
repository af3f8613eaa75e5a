/*
 * Unit tests for the text helpers in NumberText.h: counting and locating characters, choosing
 * decimals for a significant-digit format, sorting printf-style formats by kind, cleaning typed
 * number text, strictly reading numbers and "a/b" pairs, and splitting delimited fields. Table
 * tests run each row either as a gtest parameter or in a loop under SCOPED_TRACE, so a failure
 * names its row. Every check that formats or parses runs once under the "C" locale and once under
 * a German comma-decimal locale. Each row has one expected text for both locales, so no result may
 * depend on the process locale.
 */
#include "NumberText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Everything that formats or parses runs under both; the comma locale must change nothing.
const char *const Locales[] = {"C", "de_DE.UTF-8"};

// Runs check once for each entry of Locales, with that locale held by an object that lives for
// just one pass of the loop. If a locale cannot be set, ASSERT_TRUE fails the test and returns
// from this helper, so the later locales are not run.
template<typename Check>
void inEveryLocale(Check check)
{
    for (const char *name : Locales) {
        TestSupport::ScopedLocale locale(name);
        ASSERT_TRUE(locale.available()) << name;
        SCOPED_TRACE(name);
        check();
    }
}

// Uses each row's own name field as the test-name suffix. gtest needs these suffixes to be unique
// within a table and made only of letters, digits and underscores, which is why every name is
// written in CamelCase.
template<typename T>
std::string caseName(const testing::TestParamInfo<T> &info)
{
    return info.param.name;
}

// --- Characters and positions -------------------------------------------------------------

TEST(NumberText, CountCharAndLastCharPosFindCommas)
{
    // CountChar gives the number of occurrences. LastCharPos gives the 1-based position of the
    // last occurrence, or 0 when there is none: in "a,b,c" the last comma is the fourth character,
    // so it gives 4.
    struct Case
    {
        const char *text;
        int count;
        int last;
    };
    const Case cases[] = {
        {"a,b,c", 2, 4}, {"", 0, 0}, {"abc", 0, 0}, {",", 1, 1}, {",,x", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CountChar(',', c.text), c.count);
        EXPECT_EQ(LastCharPos(',', c.text), c.last);
    }
}

// Only the space character is removed. A tab stays where it is, and a text made only of spaces
// becomes empty.
TEST(NumberText, RemoveSpacesKeepsTabs)
{
    EXPECT_EQ(RemoveSpaces(" 1 2\t3 "), "12\t3");
    EXPECT_EQ(RemoveSpaces("   "), "");
}

// --- Decimals for significant digits ------------------------------------------------------

struct DecimalsCase
{
    const char *name;
    // Significant digits wanted; the rows show it matters only when more than one character stands
    // before the point.
    int sigDigs;
    // Upper bound on the decimals returned; a negative bound acts like 0.
    int maxDecimals;
    double value;
    int expected;
    const char *shown; // the value through SigDigsFormat
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DecimalsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecimalsForSigDigsTable : public testing::TestWithParam<DecimalsCase>
{
};

// Three views must agree: the decimal count, the "%0.Nf" format built from it, and the value
// printed through that format.
TEST_P(DecimalsForSigDigsTable, GivesDecimalsAndShownText)
{
    const DecimalsCase &c = GetParam();
    inEveryLocale([&] {
        EXPECT_EQ(DecimalsForSigDigs(c.sigDigs, c.maxDecimals, c.value), c.expected);
        const std::string format = SigDigsFormat(c.sigDigs, c.maxDecimals, c.value);
        EXPECT_EQ(format, "%0." + std::to_string(c.expected) + "f");
        EXPECT_EQ(Format(format, {c.value}), c.shown);
    });
}

// Worked rows. 12.345678 has two characters before the point, so 5 significant digits leave 3
// decimals and it shows "12.346". For -12.5 the minus counts, so "-12" is three characters and
// leaves 2 decimals. 9.99999 gets 3 decimals from its single digit and then rounds up to "10.000".
INSTANTIATE_TEST_SUITE_P(
    NumberText, DecimalsForSigDigsTable,
    testing::Values(
        // One digit before the point: decimals reach the first non-zero digit, at least 3.
        DecimalsCase{"HalfShowsThree", 5, 12, 0.5, 3, "0.500"},
        DecimalsCase{"FiveHundredthsShowsFour", 5, 12, 0.05, 4, "0.0500"},
        DecimalsCase{"SmallShowsFive", 5, 12, 0.00123, 5, "0.00123"},
        DecimalsCase{"SevenAndAQuarter", 5, 12, 7.25, 3, "7.250"},
        DecimalsCase{"SignificantDigitsPlayNoPart", 1, 12, 0.5, 3, "0.500"},
        DecimalsCase{"NearlyTen", 5, 12, 9.99999, 3, "10.000"},
        DecimalsCase{"ZeroShowsThree", 5, 12, 0.0, 3, "0.000"},
        DecimalsCase{"TooSmallForMaxDecimals", 5, 12, 1e-13, 3, "0.000"},
        DecimalsCase{"AutoOverrideExample", 5, 12, 0.01234, 4, "0.0123"},
        // More characters before the point: significant digits less that count.
        DecimalsCase{"TwelvePointThree", 5, 12, 12.345678, 3, "12.346"},
        DecimalsCase{"ThreeDigitsNone", 3, 12, 456.7, 0, "457"},
        DecimalsCase{"NearlyAThousand", 5, 12, 999.5, 2, "999.50"},
        DecimalsCase{"MinusSignCounts", 5, 12, -0.5, 3, "-0.500"},
        DecimalsCase{"NegativeTwelve", 5, 12, -12.5, 2, "-12.50"},
        DecimalsCase{"LargeValueNone", 5, 12, 123456.0, 0, "123456"},
        // Never more than maxDecimals.
        DecimalsCase{"MaxZeroSmall", 5, 0, 0.5, 0, "0"},
        DecimalsCase{"MaxZeroLarge", 5, 0, 12345.6, 0, "12346"},
        DecimalsCase{"MaxTwoCuts", 5, 2, 0.00123, 2, "0.00"},
        DecimalsCase{"NegativeMaxCountsAsZero", 5, -1, 0.5, 0, "0"}),
    caseName<DecimalsCase>);

// Only one digit is read, so "%0.12f" gives 1, not 12. The digit need not follow a point: "3abc"
// gives 3. No digit, or nothing after the point, gives 0.
TEST(NumberText, FormatDecimalsReadsOneDigitAfterThePoint)
{
    struct Case
    {
        const char *format;
        int expected;
    };
    const Case cases[] = {
        {"%0.3f", 3}, {"%0.12f", 1}, {"%s", 0},          {"%0.f", 0}, {"", 0},
        {"3abc", 3},  {"%d", 0},     {"%0.5g/%0.5g", 5}, {"%.", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDecimals(c.format), c.expected) << c.format;
}

// Each predicate is true when its letter appears anywhere in the text, in either case, not only as
// the conversion character. In "%0.1f kg/s" the "s" makes it a string format, the "g" makes it
// general and the "/" makes it a pair. A "g" or "G" also counts as floating, while "d" or "D"
// counts only as integer.
TEST(NumberText, FormatKindsLookAtEveryCharacter)
{
    struct Case
    {
        const char *format;
        bool string, integer, general, floating, pair;
    };
    const Case cases[] = {
        {"%0.1f kg/s", true, false, true, true, true}, // the "g" of "kg" counts too
        {"%d", false, true, false, false, false},
        {"%D", false, true, false, false, false},
        {"%0.5G", false, false, true, true, false},
        {"%0.5g", false, false, true, true, false},
        {"%S", true, false, false, false, false},
        {"%0.1f/%0.1f", false, false, false, true, true},
        {"%0.2F", false, false, false, true, false},
        {"", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(IsStringFormat(c.format), c.string);
        EXPECT_EQ(IsIntegerFormat(c.format), c.integer);
        EXPECT_EQ(IsGeneralFormat(c.format), c.general);
        EXPECT_EQ(IsFloatFormat(c.format), c.floating);
        EXPECT_EQ(IsPairFormat(c.format), c.pair);
    }
}

// --- Cleaning typed text ------------------------------------------------------------------

struct CleanCase
{
    const char *name;
    const char *text;
    const char *expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << c.name;
}

class CleanNumberTextTable : public testing::TestWithParam<CleanCase>
{
};

// Each row must clean to the same text in both locales, so under the comma locale the typed
// decimal point still stays a ".".
TEST_P(CleanNumberTextTable, Cleans)
{
    const CleanCase &c = GetParam();
    inEveryLocale([&] { EXPECT_EQ(CleanNumberText(c.text), c.expected); });
}

// Worked rows. Exponent digits stop before the exponent would go past 300 in size, so "1E301"
// keeps "1E30" and "1E-500" keeps "1E-5". An empty text, a lone minus, or an empty part of a pair
// becomes "0". A leading "E" gets a "1" put in front of it.
INSTANTIATE_TEST_SUITE_P(
    NumberText, CleanNumberTextTable,
    testing::Values(
        CleanCase{"EmptyIsZero", "", "0"}, CleanCase{"LoneMinusIsZero", "-", "0"},
        CleanCase{"BlanksAroundMinusIsZero", " - ", "0"}, CleanCase{"DoubleMinusIsZero", "--", "0"},
        CleanCase{"LoneExponentGetsOne", "E", "1E"}, CleanCase{"BlanksRemoved", "1 23.5", "123.5"},
        CleanCase{"TabsStay", "\t1", "\t1"}, CleanCase{"RepeatedMinus", "--5", "-5"},
        CleanCase{"MinusInsideDropped", "5-3", "53"},
        CleanCase{"LaterPointsDropped", "1.2.3", "1.23"},
        CleanCase{"LowerExponent", "2e-3", "2E-3"},
        CleanCase{"NegativeWithExponent", "-1e-5", "-1E-5"},
        CleanCase{"LaterExponentsDropped", "1e2e3", "1E23"},
        CleanCase{"LeadingExponentGetsOne", "e5", "1E5"},
        // The "E" a minus may follow must lie past the first character.
        CleanCase{"MinusAfterLeadingExponentDropped", "E-5", "1E5"},
        CleanCase{"DoubleMinusInExponent", "1E--5", "1E-5"},
        CleanCase{"PointInExponentDropped", "1E2.5", "1E25"},
        CleanCase{"PlusExponentKept", "1E+5", "1E+5"},
        CleanCase{"ExponentLimitKept", "1E300", "1E300"},
        CleanCase{"NegativeExponentLimitKept", "1E-300", "1E-300"},
        CleanCase{"ExponentBeyondLimitCut", "1E999", "1E99"},
        CleanCase{"ExponentJustBeyondLimitCut", "1E301", "1E30"},
        CleanCase{"NegativeExponentBeyondLimitCut", "1E-500", "1E-5"},
        CleanCase{"HugeExponentCut", "1E99999999999999999999", "1E99"},
        CleanCase{"EmptyExponentLeft", "5E", "5E"}, CleanCase{"StrayLettersStay", "1x", "1x"},
        CleanCase{"PointFirst", "-.5", "-.5"}, CleanCase{"PairBothCleaned", "12/ 3.5.1", "12/3.51"},
        CleanCase{"PairEmptyPartsAreZero", "/", "0/0"},
        CleanCase{"PairLaterSlashesDropped", "1/2/3", "1/23"},
        CleanCase{"PairMinusPerPart", "3-/-4", "3/-4"},
        CleanCase{"PairExponentsPerPart", "1e999/2e-3", "1E99/2E-3"}),
    caseName<CleanCase>);

// An exponent with a sign or point but no digits, or with a letter after its digits, raises
// EConvertError and is not cleaned. By contrast, "5E" and "1x" in the table above come back
// unchanged.
TEST(NumberText, CleanNumberTextRaisesOnExponentThatIsNoWholeNumber)
{
    for (const char *text : {"1E-", "1e-", "1E.", "1E+", "1E5x", "3/1E-"})
        EXPECT_THROW(CleanNumberText(text), EConvertError) << text;
}

// Whatever is typed, a cleaned text has no blanks, at most one "/", and in each part at most
// one point and one "E", a minus only first or right after an "E" past the first character,
// and never nothing.
TEST(NumberText, CleanNumberTextShapesAnyTypedText)
{
    // The fixed seed makes the 20000 texts the same on every run, so a failure can be reproduced
    // from its trace. Lengths run from 0 to 11, drawn from an alphabet that holds every character
    // the cleaner treats specially plus a stray "x".
    std::mt19937 random(1212);
    const std::string alphabet = "0123456789.-eE/ +x";
    for (int n = 0; n < 20000; ++n) {
        std::string typed(random() % 12, ' ');
        for (char &c : typed)
            c = alphabet[random() % alphabet.size()];
        std::string clean;
        try {
            clean = CleanNumberText(typed);
        } catch (const EConvertError &) {
            continue; // an exponent that is no whole number
        }
        // Shows both the typed and the cleaned text, so a failing random case can be read straight
        // from the output.
        SCOPED_TRACE("'" + typed + "' -> '" + clean + "'");
        ASSERT_EQ(clean.find(' '), std::string::npos);
        ASSERT_LE(CountChar('/', clean), 1);
        // Appending "/" lets one SplitFields call give one part for a single value and two for a
        // pair, because a trailing delimiter adds no empty field.
        for (const std::string &part : SplitFields(clean + "/", '/')) {
            ASSERT_FALSE(part.empty());
            ASSERT_LE(CountChar('.', part), 1);
            ASSERT_LE(CountChar('E', part), 1);
            // A leading "E" always gets a "1" put in front of it, so no part may start with one.
            ASSERT_NE(part.front(), 'E');
            for (size_t i = 1; i < part.size(); ++i) {
                if (part[i] == '-') {
                    // i >= 2 means the "E" the minus follows is not the part's first character.
                    ASSERT_TRUE(i >= 2 && part[i - 1] == 'E');
                }
            }
        }
        // Only the way the read ends is checked: it may finish normally or raise EConvertError.
        // Any other exception fails the test, and the values it reads are ignored.
        double first = 0, second = 0;
        try {
            ParseValuePair(clean, first, second);
        } catch (const EConvertError &) {
            // Stray characters are left for the reader to reject.
        }
    }
}

// --- Reading numbers ----------------------------------------------------------------------

TEST(NumberText, ParseNumberReadsSignDigitsPointAndExponent)
{
    struct Case
    {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"0", 0.0},         {"123.5", 123.5}, {"-5", -5.0},   {"+5", 5.0},      {".5", 0.5},
        {"5.", 5.0},        {"1E5", 1e5},     {"2E-3", 2e-3}, {"1e+2", 100.0},  {" 7 ", 7.0},
        {"-1.25E1", -12.5}, {"1E-400", 0.0},  {"0.1", 0.1},   {"1E308", 1e308},
    };
    // "1E-400" underflows to 0 and is accepted, while "1E400" appears in the rejection list. "-0"
    // must keep its sign bit.
    inEveryLocale([&] {
        for (const Case &c : cases)
            EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text;
        EXPECT_TRUE(std::signbit(ParseNumber("-0")));
    });
}

// Accepts only an optional sign, digits with at most one point, and an exponent that has digits.
// Inner blanks, hex, "inf", "nan", a pair, and a comma decimal all raise, the comma even under the
// German locale. Outer blanks are allowed, as " 7 " shows.
TEST(NumberText, ParseNumberRejectsMalformedText)
{
    const char *const texts[]
        = {"",    " ",    "-",   "+",   ".",   "E5",    "1E",    "1E+",   "1x", "1,5",
           "1 5", "0x10", "inf", "nan", "--5", "1.2.3", "1E400", "1E5.5", "1/2"};
    inEveryLocale([&] {
        for (const char *text : texts)
            EXPECT_THROW(ParseNumber(text), EConvertError) << '"' << text << '"';
    });
}

TEST(NumberText, ParseNumberErrorNamesTheText)
{
    try {
        ParseNumber("12a");
        FAIL();
    } catch (const EConvertError &e) {
        // The message quotes the rejected text exactly as it was passed in.
        EXPECT_EQ(std::string(e.what()), "'12a' is not a valid floating point value");
    }
}

TEST(NumberText, CleanedExponentAloneIsRejected)
{
    // Cleaning turns "E" into "1E", which is still not a number, so cleaned text can still fail to
    // read.
    EXPECT_THROW(ParseNumber(CleanNumberText("E")), EConvertError);
}

// A pair returns true and writes both outputs. A single value returns false, writes only the first
// output and leaves the second as it was.
TEST(NumberText, ParseValuePairReadsPairsAndSingles)
{
    inEveryLocale([] {
        double first = 99, second = 99;
        EXPECT_TRUE(ParseValuePair("3/4", first, second));
        EXPECT_EQ(first, 3.0);
        EXPECT_EQ(second, 4.0);

        first = 99, second = 99;
        EXPECT_FALSE(ParseValuePair("3", first, second));
        EXPECT_EQ(first, 3.0);
        EXPECT_EQ(second, 99.0) << "a single value leaves the second as it was";

        EXPECT_TRUE(ParseValuePair("-1.5/2E1", first, second));
        EXPECT_EQ(first, -1.5);
        EXPECT_EQ(second, 20.0);
    });
}

TEST(NumberText, ParseValuePairRaisesAndLeavesValuesOnBadParts)
{
    // On any bad part neither output is written, even when the first part would read, as in
    // "3/4,5". Both parts are therefore read before either one is stored.
    for (const char *text : {"3/", "/4", "3/4/5", "a/4", "", "3/4,5"}) {
        double first = 7, second = 8;
        EXPECT_THROW(ParseValuePair(text, first, second), EConvertError) << text;
        EXPECT_EQ(first, 7.0) << text;
        EXPECT_EQ(second, 8.0) << text;
    }
}

// --- Fields -------------------------------------------------------------------------------

TEST(NumberText, NthFieldScansDelimitedText)
{
    // Fields are counted from 1. Blanks and control characters are trimmed at a field's start and
    // at the text's end, but blanks just before a delimiter are kept.
    struct Case
    {
        int n;
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {0, "a,b", ""},          // n = 0 gives nothing
        {-1, "a,b", ""},         //
        {1, "a,b,c", "a"},       //
        {3, "a,b,c", "c"},       //
        {4, "a,b,c", ""},        // beyond the last field
        {3, "a,b,", "b"},        // the scan stops after a trailing delimiter
        {1, "a ,b", "a "},       // blanks before the delimiter stay
        {2, " a, b ", "b"},      // blanks after a delimiter and at the ends go
        {2, "a,\tb\r\n", "b"},   // control characters too
        {2, "a,,b", ""},         // an empty field
        {1, "", ""},             //
        {1, "x", "x"},           //
        {5, "x", ""},            //
        {2, "Brick,220", "220"}, // the last field of a layer line
    };
    for (const Case &c : cases)
        EXPECT_EQ(NthField(c.n, ',', c.text), c.expected) << c.n << " of '" << c.text << "'";
    EXPECT_EQ(NthField(2, ';', "a;b"), "b");
}

// Leading blanks of each field are trimmed while blanks before a delimiter stay. A trailing
// delimiter adds no empty field, inner empty fields are kept, and a text that is blank or made
// only of blanks and tabs gives no fields at all.
TEST(NumberText, SplitFieldsCutsAndTrims)
{
    using Fields = std::vector<std::string>;
    struct Case
    {
        const char *text;
        Fields expected;
    };
    const Case cases[] = {
        {"a, b ,c,", {"a", "b ", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"", {}},
        {"  \t", {}},
        {"a", {"a"}},
        {",a", {"", "a"}},
        {" a , b ", {"a ", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitFields(c.text, ','), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(SplitFields("a;b", ';'), (Fields{"a", "b"}));
}

} // namespace

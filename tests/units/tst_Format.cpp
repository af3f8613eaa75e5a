/*
 * Drives FormatList and Format with tables of printf-style formats, arguments and expected text.
 * Each table row becomes its own named test through INSTANTIATE_TEST_SUITE_P, and PrintTo keeps
 * failure output to the row's name. Successful cases run once under the C locale and once under a
 * locale that uses a decimal comma, and must give identical text with a point. Failing cases must
 * raise EConvertError with the offending format quoted in the message. The cases pin down
 * rounding, %g's switch to exponent form, flags, width and precision, type checks, and unsupported
 * conversions.
 */
#include "Format.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Every formatting check runs under both; the comma locale must not leak into the output.
const char *const Locales[] = {"C", "de_DE.UTF-8"};

struct FormatCase
{
    const char *name;
    const char *format;
    std::vector<FormatArg> args;
    // Exact text expected under every locale in Locales.
    const char *expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<FormatCase> &formatCases()
{
    // A function-local static is built on first call, so it is ready when test registration asks
    // for it during static initialisation.
    static const std::vector<FormatCase> cases = {
        // The catalogue's fixed and general formats.
        {"FixedOneDecimal", "%0.1f", {52.777777777777779}, "52.8"},
        {"FixedPadsDecimals", "%0.3f", {2.5}, "2.500"},
        {"FixedNoDecimals", "%0.0f", {1234.4}, "1234"},
        {"FixedInchExample", "%0.2f", {3.937007874015748}, "3.94"},
        {"FixedDefaultPrecision", "%f", {1.0}, "1.000000"},
        {"FixedLargeValue", "%0.0f", {1e20}, "100000000000000000000"},
        {"FixedExtendedArgument", "%0.0f", {2.5L}, "2"},
        {"FixedTieToEvenDown", "%0.0f", {2.5}, "2"},
        {"FixedTieToEvenUp", "%0.0f", {3.5}, "4"},
        {"FixedExactTieQuarter", "%0.2f", {0.125}, "0.12"},
        {"FixedNotQuiteTie", "%0.1f", {0.35}, "0.3"}, // 0.35 is slightly below .35 in binary
        {"FixedNegative", "%0.2f", {-3.14159}, "-3.14"},
        {"FixedNegativeRoundsToZero", "%0.1f", {-0.04}, "-0.0"},
        {"GeneralFiveDigits", "%0.5g", {2.0897707}, "2.0898"},
        {"GeneralDropsTrailingZeros", "%0.5g", {3.125}, "3.125"},
        {"GeneralWholeNumber", "%0.5g", {12345.0}, "12345"},
        {"GeneralExponentWhenTooLarge", "%0.5g", {1234567.0}, "1.2346e+06"},
        {"GeneralExponentCapitals", "%0.5G", {1234567.0}, "1.2346E+06"},
        {"GeneralSmallFixed", "%0.5g", {0.0001234}, "0.0001234"},
        {"GeneralSmallExponent", "%0.5g", {0.00001234}, "1.234e-05"},
        {"GeneralRoundsUpIntoExponent", "%0.5g", {99999.5}, "1e+05"},
        {"GeneralZero", "%0.6g", {0.0}, "0"},
        {"GeneralOneDigit", "%0.1g", {1000.0}, "1e+03"},
        {"GeneralPrecisionZeroIsOneTieToEven", "%0.0g", {25.0}, "2e+01"},
        {"GeneralAlternateKeepsZeros", "%#0.3g", {1.0}, "1.00"},
        {"FixedCapitalLetter", "%0.2F", {1.5}, "1.50"},
        // Flags and width.
        {"WidthPadsLeft", "%10.2f", {-3.14159}, "     -3.14"},
        {"ZeroFlagPadsAfterSign", "%010.2f", {-3.14159}, "-000003.14"},
        {"LeftFlagPadsRight", "%-8.1f|", {2.0}, "2.0     |"},
        {"PlusFlag", "%+.1f", {2.0}, "+2.0"},
        {"BlankFlag", "% .1f", {2.0}, " 2.0"},
        {"AlternateKeepsPoint", "%#.0f", {2.0}, "2."},
        {"Infinity", "%0.1f", {-std::numeric_limits<double>::infinity()}, "-inf"},
        {"InfinityCapitals", "%5F", {std::numeric_limits<double>::infinity()}, "  INF"},
        {"NotANumber", "%0.3f", {std::numeric_limits<double>::quiet_NaN()}, "nan"},
        // Whole numbers.
        {"Integer", "%d", {42}, "42"},
        {"IntegerCapital", "%D", {-42}, "-42"},
        {"IntegerWidth", "%5d", {42}, "   42"},
        {"IntegerZeroPad", "%05d", {-42}, "-0042"},
        {"IntegerLeft", "%-5d|", {42}, "42   |"},
        {"IntegerPrecisionGivesDigits", "%.3d", {7}, "007"},
        {"IntegerPlus", "%+d", {7}, "+7"},
        {"IntegerSmallest",
         "%d",
         {std::numeric_limits<std::int64_t>::min()},
         "-9223372036854775808"},
        // Text.
        {"Text", "%s", {"abc"}, "abc"},
        {"TextCapital", "%S", {"Brick 220"}, "Brick 220"},
        {"TextWidth", "%5s", {"ab"}, "   ab"},
        {"TextLeft", "%-4s|", {"ab"}, "ab  |"},
        {"TextPrecisionCuts", "%.2s", {"abcdef"}, "ab"},
        {"TextWidthCountsCharacters", "%4s", {"°C"}, "  °C"},
        {"TextCutKeepsWholeCharacters", "%.1s", {"°C"}, ""},
        {"TextEmpty", "[%s]", {""}, "[]"},
        // Literal text, pairs and percent signs.
        {"LiteralAround", "%0.1f kg/s", {1.25}, "1.2 kg/s"},
        {"PairOfValues", "%0.1f/%0.1f", {1.0, 2.25}, "1.0/2.2"},
        {"PercentSign", "100%%", {}, "100%"},
        {"PercentAfterValue", "%0.1f%%", {12.5}, "12.5%"},
        {"NoConversion", "plain", {}, "plain"},
        {"ExtraArgumentsIgnored", "%d", {1, 2}, "1"},
    };
    return cases;
}

class FormatTable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, GivesExpectedTextWithPointInEveryLocale)
{
    const FormatCase &c = GetParam();
    for (const char *name : Locales) {
        TestSupport::ScopedLocale locale(name);
        ASSERT_TRUE(locale.available()) << name;
        SCOPED_TRACE(name);
        // The locale is switched only while this row is checked and goes back when the
        // ScopedLocale ends.
        EXPECT_EQ(FormatList(c.format, c.args), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Format, FormatTable, testing::ValuesIn(formatCases()),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    const char *format;
    std::vector<FormatArg> args;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<FailureCase> &failureCases()
{
    static const std::vector<FailureCase> cases = {
        {"IntegerFormatGivenReal", "%d", {2.0}},
        {"RealFormatGivenInteger", "%0.1f", {5}},
        {"GeneralFormatGivenText", "%0.5g", {"1.5"}},
        {"TextFormatGivenNumber", "%s", {1.0}},
        {"IntegerFormatGivenText", "%d", {"12"}},
        {"MissingArgument", "%0.1f", {}},
        {"PairMissingSecond", "%0.1f/%0.1f", {1.0}},
        {"UnknownConversion", "%x", {5}},
        {"ExponentConversionNotKnown", "%e", {1.0}},
        {"StarWidthNotKnown", "%*d", {5, 5}},
        {"EndsInsideConversion", "%0.1", {1.0}},
        {"LonePercent", "%", {1.0}},
        {"AbsurdWidth", "%5000d", {1}},
    };
    return cases;
}

class FormatFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(FormatFailure, RaisesConvertErrorNamingTheFormat)
{
    const FailureCase &c = GetParam();
    try {
        FormatList(c.format, c.args);
        FAIL() << "no error for " << c.format;
    } catch (const EConvertError &e) {
        // The message must contain the whole format in single quotes.
        EXPECT_NE(std::string(e.what()).find(std::string("'") + c.format + "'"), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Format, FormatFailure, testing::ValuesIn(failureCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Format, ConvertErrorIsARuntimeError)
{
    // The initializer-list Format reports the same error type, and callers may catch it as
    // std::runtime_error.
    EXPECT_THROW(Format("%d", {1.5}), std::runtime_error);
}

} // namespace

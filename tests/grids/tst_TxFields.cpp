/*
 * Exercises the grid field types with GoogleTest. The tests cover splitting and parsing a
 * delimited column definition into a TFieldDef, showing and reading cell values through number,
 * pair, enumeration and plain fields, spin steps, and applying display units. The Column helper
 * mimics an edit grid column by keeping each cell's text beside the TWrittenValue the field
 * returned. This lets a change of units read every exact held value with the old conversion, call
 * ApplyUnits, then write each value back. LayerTable builds a composite layer table from Column
 * objects and switches it between unit systems. The PickFieldUnits tests drive the modal units
 * picker from a zero-delay timer, and ColumnGrid records which column index the picker asked the
 * grid to apply units to.
 */
#include "TxFields.h"

#include "TestSupport.h"
#include "TxUnitsForm.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Non-finite inputs, used to check that fields show empty text and that spins and definitions
// refuse such values.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Names each parameterised case by its name field, so failures and filters show readable names
// instead of indexes. GoogleTest requires such names to hold only letters, digits and underscores,
// and every name in the tables keeps to that.
template<typename T>
std::string caseName(const testing::TestParamInfo<T> &info)
{
    return info.param.name;
}

// Everything that formats or parses runs under both; the comma locale must change nothing.
template<typename Check>
void inEveryLocale(Check check)
{
    // The German locale uses a comma as the decimal separator. Any formatting or parsing that
    // followed the process locale would give "0,1" instead of "0.1" there and fail the shared
    // expectations.
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        TestSupport::ScopedLocale locale(name);
        // ASSERT_TRUE returns from this function on failure. A machine without the German locale
        // therefore fails here instead of quietly checking only the C locale.
        ASSERT_TRUE(locale.available()) << name;
        SCOPED_TRACE(name);
        check();
    }
}

// Takes the double alternative of a cell value. A held integer or text is reported as a failure
// and yields NaN, so any comparison made with the result fails too instead of passing on a
// default.
double realOf(const TCellValue &value)
{
    if (const double *real = std::get_if<double>(&value))
        return *real;
    ADD_FAILURE() << "not a real";
    return NaN;
}

// --- Splitting a definition ---------------------------------------------------------------

TEST(FieldDefItems, AreTrimmedAndPaddedToSixWhenFewerThanFour)
{
    // Each case gives a definition text, its delimiter and the exact item list the split must
    // return.
    struct Case
    {
        const char *text;
        char delim;
        std::vector<std::string> items;
    };
    // The expected items show the padding rule: fewer than four items are padded to six, and four
    // or more are kept as they are. For example "a;;b" gives three items, so three empty ones are
    // added, while "Description; %S; ; NPE" has four and stays at four. Spaces, tabs and control
    // characters such as \x01 and \x1f are trimmed from both ends of each item. The empty text
    // still yields six empty items.
    const Case cases[] = {
        {"#; ; ;", ';', {"#", "", "", "", "", ""}},
        {"Description; %S; ; NPE", ';', {"Description", "%S", "", "NPE"}},
        {"L; %0.0f; ; NPE; 0; 10000", ';', {"L", "%0.0f", "", "NPE", "0", "10000"}},
        {"a;;b", ';', {"a", "", "b", "", "", ""}},
        {"a;b;;", ';', {"a", "b", "", "", "", ""}},
        {" \t a \t;\x01 b\x1f ;c;d;e", ';', {"a", "b", "c", "d", "e"}},
        {"L,%0.0f,mm,NPE,0,10", ',', {"L", "%0.0f", "mm", "NPE", "0", "10"}},
        {"", ';', {"", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitFieldDef(c.text, c.delim), c.items);
    }
}

TEST(FieldDefItems, StyleKeywordsIgnoreCase)
{
    // Only the PE and Spin keywords are recognised, in any letter case. Near misses such as
    // "Spinner" or "P E", the enumeration keyword and the empty text all give the plain style.
    EXPECT_EQ(FieldStyleOf("PE"), fs_PropEdit);
    EXPECT_EQ(FieldStyleOf("pE"), fs_PropEdit);
    EXPECT_EQ(FieldStyleOf("Spin"), fs_Spin);
    EXPECT_EQ(FieldStyleOf("SPIN"), fs_Spin);
    for (const char *other : {"NPE", "", "P E", "Spinner", "enum"})
        EXPECT_EQ(FieldStyleOf(other), fs_Plain) << other;
}

// --- Parsing a definition ------------------------------------------------------------------

enum class Kind { Plain, Num, Pair, Enum };

// One row of the definition table: the text to parse, the expected field kind, format, style,
// heading and default text, and for numeric kinds the expected range and step.
struct DefCase
{
    const char *name;
    std::string text;
    Kind kind;
    std::string format;
    TFieldStyle style;
    std::string heading;
    std::string defaultText;
    // lo, hi and step default to 0, so plain, enumeration and failing cases can leave them out of
    // their initialisers.
    double lo = 0;
    double hi = 0;
    double step = 0;
    const char *items = "";  // an enumeration's items, separated by "|"
    const char *reason = ""; // part of the reason when the definition fails
    // Delimiter passed to ParseFieldDef; only the OtherDelimiter case sets it, to a comma.
    char delim = ';';
};

// GoogleTest prints a parameter through PrintTo when a test fails. Printing only the name keeps
// the 10000-byte captions of the long-caption cases out of the report.
void PrintTo(const DefCase &c, std::ostream *os)
{
    *os << c.name;
}

// Splits on every "|" and keeps empty pieces, so "||" gives three empty items and "" gives one
// empty item. The enumeration cases rely on this to state padded item lists.
std::vector<std::string> SplitItems(std::string_view items)
{
    std::vector<std::string> result;
    // remove_prefix drops the item together with its separator, so each find searches only the
    // rest of the text.
    for (std::size_t at = items.find('|'); at != std::string_view::npos; at = items.find('|')) {
        result.emplace_back(items.substr(0, at));
        items.remove_prefix(at + 1);
    }
    result.emplace_back(items);
    return result;
}

class ParseFieldDefTable : public testing::TestWithParam<DefCase>
{
};

TEST_P(ParseFieldDefTable, GivesFieldHeadingAndDefaultText)
{
    const DefCase &c = GetParam();
    inEveryLocale([&] {
        // Parsed inside each locale, so limits such as "-2.5" and "1E3" must read the same under a
        // comma decimal separator.
        const TFieldDef def = ParseFieldDef(c.text, c.delim);
        ASSERT_TRUE(def.Field);
        TField &field = *def.Field;
        EXPECT_EQ(field.Format(), c.format);
        EXPECT_EQ(field.Style(), c.style);
        // Every case expects an enabled field, including the failing ones.
        EXPECT_TRUE(field.Enabled());
        EXPECT_EQ(def.Heading, c.heading);
        EXPECT_EQ(def.DefaultText, c.defaultText);
        // An empty reason marks a definition that must parse without any error.
        if (*c.reason == 0) {
            EXPECT_EQ(def.Error, "");
        } else {
            // A failing definition still yields a field. The error names the heading, and only a
            // fragment of the reason is matched, so the text around that fragment is not checked.
            EXPECT_EQ(def.Error, "Error initialising " + c.heading);
            EXPECT_NE(def.Reason.find(c.reason), std::string::npos) << def.Reason;
        }

        // The kind is checked by dynamic type. A pair field must also be a TNumField, because the
        // Pair case asserts num before it checks pair.
        auto *num = dynamic_cast<TNumField *>(&field);
        auto *pair = dynamic_cast<TDelimNumField *>(&field);
        auto *enumField = dynamic_cast<TEnumField *>(&field);
        switch (c.kind) {
        case Kind::Plain:
            // A plain field must be neither a number nor an enumeration; a pair would be caught
            // here through num.
            EXPECT_FALSE(num || enumField);
            break;
        case Kind::Num:
        case Kind::Pair:
            ASSERT_TRUE(num);
            // For Num the object must not be a TDelimNumField; for Pair it must be one.
            EXPECT_EQ(pair != nullptr, c.kind == Kind::Pair);
            EXPECT_EQ(num->RangeLo(), c.lo);
            EXPECT_EQ(num->RangeHi(), c.hi);
            EXPECT_EQ(num->Step(), c.step);
            // A freshly parsed number has no units and an identity conversion, with factor 1 and
            // offset 0. It uses ft_Fixed with five significant digits.
            EXPECT_EQ(num->UnitsType(), utNone);
            EXPECT_EQ(num->UnitsValue(), 0);
            EXPECT_EQ(num->UnitsBase(), 0);
            EXPECT_EQ(num->Factor(), 1.0);
            EXPECT_EQ(num->Offset(), 0.0);
            EXPECT_EQ(num->FormatType(), ft_Fixed);
            EXPECT_EQ(num->SigDigs(), 5);
            // The decimals are taken from the expected format through FormatDecimals, so the field
            // must report the same count the format text implies.
            EXPECT_EQ(num->Decimals(), FormatDecimals(c.format));
            break;
        case Kind::Enum:
            ASSERT_TRUE(enumField);
            EXPECT_EQ(enumField->Items(), SplitItems(c.items));
            break;
        }
    });
}

// Far beyond the 255-byte caption limit; the LongCaption case expects the heading cut to its first
// 255 bytes.
const std::string LongCaption(10000, 'W');
// Two-byte characters: a cut at 255 bytes would split one.
std::string LongAccentedCaption()
{
    // 5000 two-byte sequences make 10000 bytes. The expected heading is the first 254 bytes, which
    // is 127 whole characters, because a cut at 255 would end inside a character.
    std::string caption;
    for (int i = 0; i < 5000; ++i)
        caption += "\xc3\xa9";
    return caption;
}

// Default texts follow the format: "%0.0f" gives "0", "%0.1f" gives "0.0", a real pair gives
// "0.0/0.0", a text field gives an empty text, and an enumeration gives its first item. The
// heading joins the caption and a non-empty units item with a comma, as in "Qty,pcs". A step left
// out of the definition is expected as 1. A failing definition is expected to become a plain "%S"
// field that keeps the definition's style; HighLimitMissing, for instance, keeps Spin. A 1e999
// limit overflows a double and counts as not a number, while 1e308 reads but is out of range.
INSTANTIATE_TEST_SUITE_P(
    Fields, ParseFieldDefTable,
    testing::Values(
        // The composite designer's layer table.
        DefCase{"Description", "Description; %S; ; NPE", Kind::Plain, "%S", fs_Plain, "Description",
                ""},
        DefCase{"Thickness", "L; %0.0f; ; NPE; 0; 10000", Kind::Num, "%0.0f", fs_Plain, "L", "0", 0,
                10000, 1},
        DefCase{"Resistance", "R; %0.0f; ; NPE; 0; 0", Kind::Num, "%0.0f", fs_Plain, "R", "0", 0, 0,
                1},
        DefCase{"Conductivity", "K; %0.0f; ; NPE; 0; 0", Kind::Num, "%0.0f", fs_Plain, "K", "0", 0,
                0, 1},
        DefCase{"Density", "ro; %0.0f; ; NPE; 0; 0", Kind::Num, "%0.0f", fs_Plain, "ro", "0", 0, 0,
                1},
        DefCase{"SpecificHeat", "Cp; %0.0f; ; NPE; 0; 0", Kind::Num, "%0.0f", fs_Plain, "Cp", "0",
                0, 0, 1},
        // Numbers: units text, style keywords, steps, pairs, general formats.
        DefCase{"IntegerSpin", "Qty; %d; pcs; Spin; 1; 99", Kind::Num, "%d", fs_Spin, "Qty,pcs",
                "0", 1, 99, 1},
        DefCase{"PropEditWithStep", "L; %0.1f; mm; pe; -2.5; 1E3; 0.5", Kind::Num, "%0.1f",
                fs_PropEdit, "L,mm", "0.0", -2.5, 1000, 0.5},
        DefCase{"General", "G; %0.5G; ; SPIN; 0; 1", Kind::Num, "%0.5G", fs_Spin, "G", "0", 0, 1,
                1},
        DefCase{"RealPair", "P; %0.1f/%0.1f; ; ; -5; 5", Kind::Pair, "%0.1f/%0.1f", fs_Plain, "P",
                "0.0/0.0", -5, 5, 1},
        DefCase{"WholePair", "P; %d/%d; ; ; 0; 9", Kind::Pair, "%d/%d", fs_Plain, "P", "0/0", 0, 9,
                1},
        DefCase{"OtherDelimiter", "L,%0.0f,mm,NPE,0,10", Kind::Num, "%0.0f", fs_Plain, "L,mm", "0",
                0, 10, 1, "", "", ','},
        // Enumerations: the items from position 4 on, the style always a pull-down.
        DefCase{"Enum", "Type; enum; ; Brick; Wood", Kind::Enum, "", fs_PullDown, "Type", "Brick",
                0, 0, 0, "Brick|Wood"},
        DefCase{"EnumPadded", "Type; enum", Kind::Enum, "", fs_PullDown, "Type", "", 0, 0, 0, "||"},
        DefCase{"EnumAnyCase", "T; ENUM; kind; PE", Kind::Enum, "", fs_PullDown, "T,kind", "PE", 0,
                0, 0, "PE"},
        // Plain fields.
        DefCase{"PlainSpin", "Note; %S; ; spin", Kind::Plain, "%S", fs_Spin, "Note", ""},
        DefCase{"SlashWithoutNumber", "Code; a/b", Kind::Plain, "a/b", fs_Plain, "Code", ""},
        DefCase{"Empty", "", Kind::Plain, "", fs_Plain, "", ""},
        // Failures: a plain "%S" field with the definition's style; the default text still
        // comes from the format item when it takes a 0.
        DefCase{"LimitsMissing", "L; %0.0f", Kind::Plain, "%S", fs_Plain, "L", "0", 0, 0, 0, "",
                "low limit is missing"},
        DefCase{"HighLimitMissing", "L; %0.0f; ; Spin; 0", Kind::Plain, "%S", fs_Spin, "L", "0", 0,
                0, 0, "", "high limit is missing"},
        DefCase{"LimitNotANumber", "L; %0.0f; ; NPE; x; 1", Kind::Plain, "%S", fs_Plain, "L", "0",
                0, 0, 0, "", "not a number"},
        DefCase{"LimitNaN", "L; %0.0f; ; NPE; 0; NaN", Kind::Plain, "%S", fs_Plain, "L", "0", 0, 0,
                0, "", "not a number"},
        DefCase{"LimitInf", "L; %0.0f; ; NPE; -inf; 0", Kind::Plain, "%S", fs_Plain, "L", "0", 0, 0,
                0, "", "not a number"},
        DefCase{"LimitBeyondDouble", "L; %0.0f; ; NPE; 0; 1e999", Kind::Plain, "%S", fs_Plain, "L",
                "0", 0, 0, 0, "", "not a number"},
        DefCase{"LimitAbsurd", "L; %0.0f; ; NPE; 0; 1e308", Kind::Plain, "%S", fs_Plain, "L", "0",
                0, 0, 0, "", "out of range"},
        DefCase{"StepNaN", "L; %0.0f; ; Spin; 0; 1; nan", Kind::Plain, "%S", fs_Spin, "L", "0", 0,
                0, 0, "", "step 'nan' is not a number"},
        DefCase{"StepZero", "L; %0.0f; ; Spin; 0; 1; 0", Kind::Plain, "%S", fs_Spin, "L", "0", 0, 0,
                0, "", "step is not above 0"},
        DefCase{"StepNegative", "L; %0.0f; ; Spin; 0; 1; -1", Kind::Plain, "%S", fs_Spin, "L", "0",
                0, 0, 0, "", "step is not above 0"},
        DefCase{"LimitsReversed", "L; %0.0f; ; NPE; 10; 0", Kind::Plain, "%S", fs_Plain, "L", "0",
                0, 0, 0, "", "low limit is above"},
        DefCase{"UnknownConversion", "N; %n", Kind::Plain, "%S", fs_Plain, "N", "", 0, 0, 0, "",
                "does not fit a text"},
        DefCase{"UnknownConversionInNumber", "N; %d%n; ; ; 0; 1", Kind::Plain, "%S", fs_Plain, "N",
                "", 0, 0, 0, "", "does not fit its values"},
        DefCase{"RealFormatNamingDays", "N; %0.1f d; ; ; 0; 1", Kind::Plain, "%S", fs_Plain, "N",
                "", 0, 0, 0, "", "does not fit its values"},
        DefCase{"TwoTextConversions", "N; %S%S", Kind::Plain, "%S", fs_Plain, "N", "", 0, 0, 0, "",
                "does not fit a text"},
        DefCase{"LongCaption", LongCaption + "; %0.0f; ; NPE; 0; 1", Kind::Plain, "%S", fs_Plain,
                std::string(255, 'W'), "0", 0, 0, 0, "", "longer than 255"},
        DefCase{"LongAccentedCaption", LongAccentedCaption() + "; %S", Kind::Plain, "%S", fs_Plain,
                LongAccentedCaption().substr(0, 254), "", 0, 0, 0, "", "longer than 255"},
        DefCase{"LongEnumItem", "T; enum; ; a; " + LongCaption, Kind::Plain, "%S", fs_Plain, "T",
                "", 0, 0, 0, "", "longer than 255"}),
    caseName<DefCase>);

// --- Showing and reading numbers -----------------------------------------------------------

struct NumCase
{
    // One display case: the field's format, format type, factor and offset, a held value, and the
    // text CellText must give for it.
    const char *name;
    std::string format;
    TFormatType formatType;
    double factor;
    double offset;
    TCellValue held;
    std::string text;
};

void PrintTo(const NumCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumFieldText : public testing::TestWithParam<NumCase>
{
};

// Range and step are zero here; only the format, format type and conversion affect how a value is
// shown.
TEST_P(NumFieldText, ShowsHeldValue)
{
    const NumCase &c = GetParam();
    TNumField field(fs_Plain, c.format, 0, 0, 1);
    field.SetFormatType(c.formatType);
    field.SetFactor(c.factor);
    field.SetOffset(c.offset);
    // The shown value is held times factor plus offset. The Fahrenheit case gives 20 × 1.8 + 32 =
    // 68, shown as "68.0".
    inEveryLocale([&] { EXPECT_EQ(field.CellText(c.held), c.text); });
}

// Worked examples: 0.1 m × 1000 = 100 mm, shown as "100.0". Held text "12.25" is read as a number
// and shown as "12.2". Integer formats give "2" for 2.5 and "4" for 3.5, which is half-to-even
// rounding; 0.25 × 10 = 2.5 also gives "2". Text, NaN, infinity, a shown value that overflows a
// double (1e308 × 39.37) and a value beyond the whole-number range (1e19) all give empty text.
INSTANTIATE_TEST_SUITE_P(
    Fields, NumFieldText,
    testing::Values(
        NumCase{"MetresShownInMillimetres", "%0.1f", ft_Fixed, 1000, 0, 0.1, "100.0"},
        NumCase{"WholeHeldValue", "%0.1f", ft_Fixed, 1, 0, std::int64_t(7), "7.0"},
        NumCase{"NumberText", "%0.1f", ft_Fixed, 1, 0, std::string("12.25"), "12.2"},
        NumCase{"Fahrenheit", "%0.1f", ft_Fixed, 1.8, 32, 20.0, "68.0"},
        NumCase{"AutoOverrideSmall", "%0.1f", ft_AutoOverride, 1, 0, 5.123, "5.123"},
        NumCase{"AutoOverrideLarge", "%0.1f", ft_AutoOverride, 1, 0, 12.34, "12.3"},
        NumCase{"AutoOverrideNegative", "%0.1f", ft_AutoOverride, 1, 0, -12.34, "-12.34"},
        NumCase{"Auto", "%0.1f", ft_Auto, 1, 0, 12.345678, "12.346"},
        NumCase{"Manual", "%0.3f", ft_Manual, 1, 0, 2.5, "2.500"},
        NumCase{"General", "%0.4g", ft_Fixed, 1, 0, 1700.0, "1700"},
        NumCase{"IntegerHalfDown", "%d", ft_Fixed, 1, 0, 2.5, "2"},
        NumCase{"IntegerHalfUp", "%d", ft_Fixed, 1, 0, 3.5, "4"},
        NumCase{"IntegerAfterConversion", "%d", ft_Fixed, 10, 0, 0.25, "2"},
        NumCase{"TextFormat", "%S", ft_Fixed, 1, 0, 1.0, ""},
        NumCase{"NotANumber", "%0.1f", ft_Fixed, 1, 0, std::string("abc"), ""},
        NumCase{"NaN", "%0.1f", ft_Fixed, 1, 0, NaN, ""},
        NumCase{"Infinity", "%0.1f", ft_Fixed, 1, 0, -Inf, ""},
        NumCase{"NaNAsInteger", "%d", ft_Fixed, 1, 0, NaN, ""},
        NumCase{"ShownValueOverflows", "%0.2f", ft_Fixed, 39.37007874015748, 0, 1e308, ""},
        NumCase{"BeyondWholeNumbers", "%d", ft_Fixed, 1, 0, 1e19, ""},
        NumCase{"FormatRefusesWholeNumber", "%d%S", ft_Fixed, 1, 0, 1.0, ""}),
    caseName<NumCase>);

// Reading undoes the conversion: held = (shown − offset) / factor. So "68" with factor 1.8 and
// offset 32 gives 20, and "100" with factor 1000 gives 0.1. A space inside the digits is dropped
// ("1 23.5" reads as 123.5), and an empty text or a lone "-" reads as 0.
TEST(NumField, ReadsCleanedTextInHeldUnits)
{
    struct Case
    {
        const char *text;
        std::string format;
        double factor;
        double offset;
        TCellValue held;
    };
    // With a "%d" format the read is rounded to a whole number, 2.5 to 2 and 2.7 to 3. Some texts
    // come back unchanged: non-finite words, a slash pair, "3000000000" under "%d", a value that
    // overflows after division (1E300 / 1e-10), and any text when the factor is zero.
    const Case cases[] = {
        {"100", "%0.1f", 1000, 0, 0.1},
        {"1 23.5", "%0.1f", 1, 0, 123.5},
        {"", "%0.1f", 1, 0, 0.0},
        {"-", "%0.1f", 1, 0, 0.0},
        {"68", "%0.1f", 1.8, 32, 20.0},
        {"2.5", "%d", 1, 0, std::int64_t(2)},
        {"2.7", "%d", 1, 0, std::int64_t(3)},
        // What cannot be read stays the text.
        {"abc", "%0.1f", 1, 0, std::string("abc")},
        {"nan", "%0.1f", 1, 0, std::string("nan")},
        {"inf", "%0.1f", 1, 0, std::string("inf")},
        {"3/4", "%0.1f", 1, 0, std::string("3/4")},
        {"3000000000", "%d", 1, 0, std::string("3000000000")},
        {"1E300", "%0.1f", 1e-10, 0, std::string("1E300")},
        {"5", "%0.1f", 0, 0, std::string("5")},
    };
    inEveryLocale([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            TNumField field(fs_Plain, c.format, 0, 0, 1);
            field.SetFactor(c.factor);
            field.SetOffset(c.offset);
            const TCellValue value = field.CellValue(c.text);
            // Reals are compared within a few units in the last place because the division by the
            // factor can round; integers and texts must match exactly.
            if (std::holds_alternative<double>(c.held))
                EXPECT_DOUBLE_EQ(realOf(value), std::get<double>(c.held));
            else
                EXPECT_EQ(value, c.held);
        }
    });
}

// Each part of a pair is converted on its own, and a single number without a slash is shown as one
// number. A missing second part, a non-finite part, or a part that overflows after conversion
// empties the whole text.
TEST(DelimNumField, ShowsAndReadsPairsInHeldUnits)
{
    // Held in metres, shown in millimetres.
    TDelimNumField field(fs_Plain, "%0.1f/%0.1f", 0, 0, 1);
    field.SetFactor(1000);
    inEveryLocale([&] {
        EXPECT_EQ(field.CellText(std::string("0.1/0.25")), "100.0/250.0");
        EXPECT_EQ(field.CellText(std::string("0.1")), "100.0");
        EXPECT_EQ(field.CellText(0.1), "100.0");
        EXPECT_EQ(field.CellText(std::string("0.1/")), "");
        EXPECT_EQ(field.CellText(std::string("nan/1")), "");
        EXPECT_EQ(field.CellText(NaN), "");
        EXPECT_EQ(field.CellText(std::string("1e308/1")), "");

        // Held values keep every digit, whatever the display format rounds to.
        EXPECT_EQ(field.CellValue("125/500"), TCellValue(std::string("0.125/0.5")));
        EXPECT_EQ(field.CellValue("125"), TCellValue(std::string("0.125")));
        // An empty text reads as both parts zero, "0/0". Reading "125" gives 0.125, three decimals
        // finer than the "%0.1f" display.
        EXPECT_EQ(field.CellValue(""), TCellValue(std::string("0/0")));
        // Text that does not read as numbers, whole or partial, is kept as it was typed.
        EXPECT_EQ(field.CellValue("a/b"), TCellValue(std::string("a/b")));
        EXPECT_EQ(field.CellValue("3/"), TCellValue(std::string("3/")));
    });

    // Outside the locale loop. A whole-number pair rounds each part half to even, as the
    // single-number field does: 2.5 to 2 and 3.5 to 4.
    TDelimNumField whole(fs_Plain, "%d/%d", 0, 0, 1);
    EXPECT_EQ(whole.CellText(std::string("2.5/3.5")), "2/4");
    EXPECT_EQ(whole.CellText(std::string("2.5")), "2");
}

TEST(EnumField, ShowsItemsAndReadsIndexes)
{
    // Held values are item indexes in any numeric form: integer, real or numeric text. A held item
    // name such as "Wood" is not an index and shows as empty, as do indexes outside the list.
    TEnumField field({"Brick", "Wood", "Stone"});
    EXPECT_EQ(field.Style(), fs_PullDown);
    EXPECT_EQ(field.Format(), "");
    EXPECT_EQ(field.CellText(std::int64_t(1)), "Wood");
    EXPECT_EQ(field.CellText(2.0), "Stone");
    EXPECT_EQ(field.CellText(std::string("0")), "Brick");
    for (const TCellValue &outside : {TCellValue(std::int64_t(3)), TCellValue(std::int64_t(-1)),
                                      TCellValue(NaN), TCellValue(std::string("Wood"))})
        EXPECT_EQ(field.CellText(outside), "");
    // Reading matches an item ignoring letter case and gives -1 when nothing matches, the empty
    // text included.
    EXPECT_EQ(field.CellValue("wOOD"), TCellValue(std::int64_t(1)));
    EXPECT_EQ(field.CellValue("Glass"), TCellValue(std::int64_t(-1)));
    EXPECT_EQ(field.CellValue(""), TCellValue(std::int64_t(-1)));
    // With no items, even index 0 is outside the list.
    EXPECT_EQ(TEnumField(std::vector<std::string>{}).CellText(std::int64_t(0)), "");
}

TEST(PlainField, ShowsValueThroughFormatAndReadsTextAsItIs)
{
    // A plain field formats any value through its format. Integers and reals become their shortest
    // text, non-finite reals give empty text, a width such as %5S pads on the left, and an
    // unsupported conversion such as %n gives empty text. Reading keeps the text exactly, spaces
    // included.
    TField field(fs_Plain, "%S");
    EXPECT_EQ(field.CellText(std::string("Brick 105")), "Brick 105");
    EXPECT_EQ(field.CellText(std::int64_t(7)), "7");
    EXPECT_EQ(field.CellText(0.1), "0.1");
    EXPECT_EQ(field.CellText(NaN), "");
    EXPECT_EQ(field.CellText(Inf), "");
    EXPECT_EQ(TField(fs_Plain, "<%5S>").CellText(std::string("ab")), "<   ab>");
    EXPECT_EQ(TField(fs_Plain, "%n").CellText(std::string("ab")), "");
    EXPECT_EQ(field.CellValue(" x "), TCellValue(std::string(" x ")));
}

// --- Spin steps ----------------------------------------------------------------------------

struct SpinCase
{
    // One spin case: the field's format, limits and step, the direction, the starting value, and
    // the expected result, or none when the spin must do nothing.
    const char *name;
    std::string format;
    double lo;
    double hi;
    double step;
    bool up;
    double from;
    std::optional<double> to;
};

// Prints only the case name when a spin case fails.
void PrintTo(const SpinCase &c, std::ostream *os)
{
    *os << c.name;
}

class SpinTable : public testing::TestWithParam<SpinCase>
{
};

// A spin moves to the next multiple of the step strictly above or below the value, clamped to the
// limits. Up from 25 or from 20 with step 10 gives 30, and down from 20 gives 10. No value comes
// back when the value already sits at the limit it moves toward, when it is not finite, or when
// the step is zero.
TEST_P(SpinTable, GoesToNextMultipleOfStepWithinLimits)
{
    const SpinCase &c = GetParam();
    const TNumField field(fs_Spin, c.format, c.lo, c.hi, c.step);
    inEveryLocale([&] {
        const std::optional<double> result = c.up ? field.SpinUp(c.from) : field.SpinDown(c.from);
        ASSERT_EQ(result.has_value(), c.to.has_value());
        if (c.to) {
            // A tolerance is used because multiples of 0.1 and similar steps are not exact in
            // binary.
            EXPECT_NEAR(*result, *c.to, 1e-12);
        }
    });
}

// UpFromShownValue: 19.6 under "%0.0f" shows as 20, so the step starts from 20 and gives 30.
// IntegerFormatRounds: 2.6 shows as 3, so up gives 4; 2.4 shows as 2, so down gives 1.
// DownBelowLowStopsAtLow: down from 8 with step 10 would reach 0, below the low limit 5, so the
// result is 5.
INSTANTIATE_TEST_SUITE_P(
    Fields, SpinTable,
    testing::Values(SpinCase{"Up25", "%0.0f", -100, 100, 10, true, 25, 30},
                    SpinCase{"Up20", "%0.0f", -100, 100, 10, true, 20, 30},
                    SpinCase{"UpMinus25", "%0.0f", -100, 100, 10, true, -25, -20},
                    SpinCase{"Down25", "%0.0f", -100, 100, 10, false, 25, 20},
                    SpinCase{"Down20", "%0.0f", -100, 100, 10, false, 20, 10},
                    SpinCase{"DownMinus25", "%0.0f", -100, 100, 10, false, -25, -30},
                    SpinCase{"Down0", "%0.0f", -100, 100, 10, false, 0, -10},
                    SpinCase{"Up95StopsAtHigh", "%0.0f", -100, 100, 10, true, 95, 100},
                    SpinCase{"UpAtHighDoesNothing", "%0.0f", -100, 100, 10, true, 100, {}},
                    SpinCase{"DownAtLowDoesNothing", "%0.0f", -100, 100, 10, false, -100, {}},
                    SpinCase{"DownBelowLowStopsAtLow", "%0.0f", 5, 100, 10, false, 8, 5},
                    SpinCase{"ThicknessAtTopDoesNothing", "%0.1f", 0, 10000, 1, true, 10000, {}},
                    SpinCase{"ThicknessDownFromTop", "%0.1f", 0, 10000, 1, false, 10000, 9999},
                    SpinCase{"UpFromShownValue", "%0.0f", -100, 100, 10, true, 19.6, 30},
                    SpinCase{"TenthsUp", "%0.1f", 0, 1, 0.1, true, 0.3, 0.4},
                    SpinCase{"TenthsDown", "%0.1f", 0, 1, 0.1, false, 0.3, 0.2},
                    SpinCase{"TenthsUpNegative", "%0.1f", -1, 1, 0.1, true, -0.3, -0.2},
                    SpinCase{"QuartersUp", "%0.2f", 0, 1, 0.25, true, 0.3, 0.5},
                    SpinCase{"QuartersDown", "%0.2f", 0, 1, 0.25, false, 0.3, 0.25},
                    SpinCase{"IntegerFormatRounds", "%d", 0, 10, 1, true, 2.6, 4},
                    SpinCase{"IntegerFormatDown", "%d", 0, 10, 1, false, 2.4, 1},
                    SpinCase{"NaNDoesNothing", "%0.0f", -100, 100, 10, true, NaN, {}},
                    SpinCase{"InfinityDoesNothing", "%0.0f", -100, 100, 10, false, Inf, {}},
                    SpinCase{"ZeroStepDoesNothing", "%0.0f", -100, 100, 0, true, 5, {}}),
    caseName<SpinCase>);

TEST(Spin, HandlersReplaceTheStepAndAreKeptWithinLimits)
{
    // Set handlers replace the step calculation, and their results are still clamped. Up from 7
    // gives 7 × 3 = 21; up from 50 gives 150, clamped to 100; down from 50 gives −950, clamped to
    // 0. A NaN from a handler gives no value.
    TNumField field(fs_Spin, "%0.0f", 0, 100, 10);
    field.SetOnSpinUp([](double x) { return x * 3; });
    field.SetOnSpinDown([](double x) { return x - 1000; });
    EXPECT_EQ(field.SpinUp(7), 21);
    EXPECT_EQ(field.SpinUp(50), 100);
    EXPECT_EQ(field.SpinDown(50), 0);
    EXPECT_EQ(field.SpinUp(100), std::nullopt); // at the high limit the handler is not asked
    field.SetOnSpinUp([](double) { return NaN; });
    EXPECT_EQ(field.SpinUp(7), std::nullopt);
}

// --- Applying units ------------------------------------------------------------------------

TEST(ApplyUnits, TakesConversionFormatAndLabelFromTheUnits)
{
    // With utLengthSec and base 2, display unit 2 gives "mm" with factor 1, so values are held in
    // millimetres. Display unit 3 gives inches, with factor 1/25.4 and two decimals. 100 mm then
    // shows as "3.94", and the high limit 10000 displays as about 393.70.
    TNumField field(fs_Plain, "%0.0f", 0, 10000, 1);
    field.SetUnitsType(utLengthSec);
    field.SetUnitsBase(2);
    field.SetUnitsValue(2);
    EXPECT_EQ(field.ApplyUnits(), "mm");
    EXPECT_EQ(field.Factor(), 1.0);
    EXPECT_EQ(field.Format(), "%0.1f");
    EXPECT_EQ(field.Decimals(), 1);
    EXPECT_EQ(field.DisplayRangeHi(), 10000);

    field.SetUnitsValue(3);
    EXPECT_EQ(field.ApplyUnits(), "inch");
    EXPECT_EQ(field.Factor(), 0.03937007874015748);
    EXPECT_EQ(field.Offset(), 0.0);
    EXPECT_EQ(field.Format(), "%0.2f");
    EXPECT_EQ(field.Decimals(), 2);
    EXPECT_DOUBLE_EQ(field.DisplayRangeHi(), 393.7007874015748);
    EXPECT_EQ(field.CellText(100.0), "3.94");

    // Under ft_Manual, applying units changes the factor and the label but keeps the format the
    // field already has.
    field.SetFormatType(ft_Manual);
    field.SetFormat("%0.4f");
    field.SetUnitsValue(0);
    EXPECT_EQ(field.ApplyUnits(), "m");
    EXPECT_EQ(field.Format(), "%0.4f");
    EXPECT_EQ(field.Factor(), 0.001);
}

TEST(ApplyUnits, TemperatureTakesTheDisplayOffset)
{
    // Display unit 1 of utTemperature converts with factor 1.8 and offset 32. 20 shows as "68.0",
    // and the low limit −50 displays as −50 × 1.8 + 32 = −58.
    TNumField field(fs_Plain, "%0.1f", -50, 50, 1);
    field.SetUnitsType(utTemperature);
    field.SetUnitsValue(1);
    EXPECT_EQ(field.ApplyUnits(), "°F");
    EXPECT_EQ(field.Offset(), 32.0);
    EXPECT_EQ(field.Factor(), 1.8);
    EXPECT_EQ(field.CellText(20.0), "68.0");
    EXPECT_DOUBLE_EQ(field.DisplayRangeLo(), -58);
}

TEST(ApplyUnits, WithoutUnitsKeepsConversionAndFormat)
{
    // With utNone, ApplyUnits returns an empty label and leaves everything alone. 1 is still shown
    // as 1 × 2 + 5 = "7.000".
    TNumField field(fs_Plain, "%0.3f", 0, 1, 1);
    field.SetFactor(2);
    field.SetOffset(5);
    EXPECT_EQ(field.ApplyUnits(), "");
    EXPECT_EQ(field.Factor(), 2.0);
    EXPECT_EQ(field.Offset(), 5.0);
    EXPECT_EQ(field.Format(), "%0.3f");
    EXPECT_EQ(field.CellText(1.0), "7.000");
}

TEST(ApplyUnits, UnitIndexesOutsideTheListAreBroughtIn)
{
    // A stored display unit of 99 would leave the field without a format: every value would be
    // written back as empty text.
    TNumField field(fs_Plain, "%0.0f", 0, 10000, 1);
    field.SetUnitsType(utLengthSec);
    field.SetUnitsValue(99);
    // Both indexes are brought into the five-entry length list: 99 becomes 4 (ft) and −3 becomes 0
    // (metres as held unit). 1 m then shows as 3.281 ft.
    field.SetUnitsBase(-3);
    EXPECT_EQ(field.ApplyUnits(), "ft");
    EXPECT_EQ(field.UnitsValue(), 4);
    EXPECT_EQ(field.UnitsBase(), 0);
    EXPECT_EQ(field.Format(), "%0.3f");
    EXPECT_EQ(field.CellText(1.0), "3.281");
}

TEST(ApplyUnits, UnknownKindRaisesAndChangesNothing)
{
    // An unknown units type throws EFieldError. The field keeps its format, factor and unit index,
    // so a caller that catches the error finds the field unchanged.
    TNumField field(fs_Plain, "%0.0f", 0, 1, 1);
    field.SetUnitsType(static_cast<TUnitsType>(60));
    field.SetUnitsValue(1);
    EXPECT_THROW(field.ApplyUnits(), EFieldError);
    EXPECT_EQ(field.Format(), "%0.0f");
    EXPECT_EQ(field.Factor(), 1.0);
    EXPECT_EQ(field.UnitsValue(), 1);
}

TEST(ApplyUnits, PairFieldKeepsTwoConversions)
{
    // The units' format is doubled for the two parts, giving "%0.2f/%0.2f". 100 and 25.4 mm become
    // "3.94/1.00" inches.
    TDelimNumField field(fs_Plain, "%0.1f/%0.1f", 0, 0, 1);
    field.SetUnitsType(utLengthSec);
    field.SetUnitsBase(2);
    field.SetUnitsValue(3);
    EXPECT_EQ(field.ApplyUnits(), "inch");
    EXPECT_EQ(field.Format(), "%0.2f/%0.2f");
    EXPECT_EQ(field.CellText(std::string("100/25.4")), "3.94/1.00");

    // A manual pair field whose format has one part keeps that part, but it is still turned into a
    // two-part format.
    TDelimNumField manual(fs_Plain, "%0.1f", 0, 0, 1);
    manual.SetFormatType(ft_Manual);
    manual.SetUnitsType(utLengthSec);
    EXPECT_EQ(manual.ApplyUnits(), "m");
    EXPECT_EQ(manual.Format(), "%0.1f/%0.1f");
}

TEST(DisplayRange, LimitsThatDoNotConvertRaise)
{
    // ±1e308 × 39.37 overflows a double, so each display limit throws EConvertError instead of
    // returning an infinity.
    TNumField field(fs_Plain, "%0.2f", -1e308, 1e308, 1);
    field.SetFactor(39.37007874015748);
    EXPECT_THROW(field.DisplayRangeLo(), EConvertError);
    EXPECT_THROW(field.DisplayRangeHi(), EConvertError);
}

TEST(UnitsHeading, KeepsTheCaptionBeforeTheFirstComma)
{
    // Whatever follows the first comma is replaced by the unit. A heading without a comma, the
    // empty one included, becomes only the unit.
    EXPECT_EQ(UnitsHeading("L,mm", "inch"), "L,inch");
    EXPECT_EQ(UnitsHeading("L", "inch"), "inch");
    EXPECT_EQ(UnitsHeading("a,b,c", "m"), "a,m");
    EXPECT_EQ(UnitsHeading("", "mm"), "mm");
}

// --- Columns: held values across changes of units ------------------------------------------

// One column of an edit grid as a column grid keeps it: the field, the heading, each data
// cell's text, and beside it what the field last wrote there.
struct Column
{
    std::unique_ptr<TField> field;
    std::string heading;
    std::vector<std::string> texts;
    // written[i] is the field's record of what it last wrote to row i. ExactValue uses it only
    // while texts[i] still equals the text in that record.
    std::vector<TWrittenValue> written;

    // Every cell starts with the definition's default text and an empty written record. Until a
    // cell is written, its exact value is only what its text reads as.
    Column(const std::string &definition, int rows)
    {
        TFieldDef def = ParseFieldDef(definition);
        EXPECT_EQ(def.Error, "") << definition;
        field = std::move(def.Field);
        heading = def.Heading;
        texts.assign(rows, def.DefaultText);
        written.assign(rows, TWrittenValue{});
    }

    // For a field that is not parsed from a definition: the heading is empty and every cell starts
    // as empty text.
    Column(std::unique_ptr<TField> f, int rows) : field(std::move(f)), texts(rows), written(rows) {}

    // Casting a reference throws std::bad_cast for a field that is not a number, so a unit call on
    // a plain column fails the test loudly.
    TNumField &num() { return dynamic_cast<TNumField &>(*field); }

    void Set(int row, const TCellValue &value)
    {
        // The text and the written record come from the same WriteValue call, so they always match
        // until Type changes the text.
        written[row] = field->WriteValue(value);
        texts[row] = written[row].Text;
    }
    // An ordinary read: the value the cell shows.
    TCellValue Get(int row) const { return field->CellValue(texts[row]); }
    // The read of a change of units: the exact held value behind the cell.
    TCellValue Exact(int row) const
    {
        // A missing exact value fails the test, and the cell's text is returned instead so the
        // caller can go on.
        std::optional<TCellValue> value = field->ExactValue(texts[row], &written[row]);
        EXPECT_TRUE(value.has_value()) << "row " << row << " '" << texts[row] << "'";
        return value.value_or(TCellValue(texts[row]));
    }
    // What the user's edit does: a new text, nothing remembered.
    void Type(int row, const std::string &text) { texts[row] = text; }

    // The column grid's change of units, after the field's units selection changed: every held
    // value read exactly with the old conversion, the units applied, every value written back.
    void ApplyFieldUnits()
    {
        // Exact values must be read before ApplyUnits, while the field still has the old factor.
        // Reading after it would convert the old text with the new factor.
        std::vector<TCellValue> held;
        for (int row = 0; row < int(texts.size()); ++row)
            held.push_back(Exact(row));
        // ApplyUnits returns the new unit label, which replaces the part of the heading after the
        // first comma.
        heading = UnitsHeading(heading, num().ApplyUnits());
        for (int row = 0; row < int(texts.size()); ++row)
            Set(row, held[row]);
    }
    // Forces ft_Fixed, so the units' own format replaces the definition's, then rewrites every
    // cell under the new units.
    void SetUnits(TUnitsType kind, int base, int value)
    {
        num().SetUnitsType(kind);
        num().SetUnitsBase(base);
        num().SetUnitsValue(value);
        num().SetFormatType(ft_Fixed);
        ApplyFieldUnits();
    }
    void SetUnitsValue(int value)
    {
        // Changes only the display unit; the units type and base stay as they were.
        num().SetUnitsValue(value);
        ApplyFieldUnits();
    }
};

TEST(ColumnUnits, ThicknessInMetresAndBackKeepsHeldValue)
{
    // Held in millimetres (base 2). 125 shows as "125.0", and in metres as "0.125". Reading
    // "0.125" back with factor 0.001 gives 125 again, since that text loses no digits.
    Column column("L; %0.0f; mm; NPE; 0; 10000", 1);
    column.SetUnits(utLengthSec, 2, 2);
    column.Set(0, 125.0);
    EXPECT_EQ(column.texts[0], "125.0");
    column.SetUnitsValue(0);
    EXPECT_EQ(column.heading, "L,m");
    EXPECT_EQ(column.texts[0], "0.125");
    EXPECT_EQ(column.Get(0), TCellValue(125.0));
    EXPECT_EQ(column.Exact(0), TCellValue(125.0));
    column.SetUnitsValue(2);
    EXPECT_EQ(column.heading, "L,mm");
    EXPECT_EQ(column.texts[0], "125.0");
    EXPECT_EQ(column.Get(0), TCellValue(125.0));
}

TEST(ColumnUnits, RoundTripsKeepEveryHeldValueExactly)
{
    // Several values cannot survive rounded texts in some unit, for example 1/3, 12.345678,
    // 9999.95 and 1e-7. Only the written records keep them exact.
    const std::vector<double> values = {105, 0.3, 1.0 / 3, 12.345678, 9999.95, 0, 1e-7, 2540};
    Column column("L; %0.0f; ; NPE; 0; 10000", int(values.size()));
    column.SetUnits(utLengthSec, 2, 2);
    for (int row = 0; row < int(values.size()); ++row)
        column.Set(row, values[row]);
    const std::vector<std::string> metricTexts = column.texts;

    // Ten rounds through all five units. Each change reads exact values before rewriting, so
    // rounding never builds up from one change to the next.
    for (int round = 0; round < 10; ++round) {
        for (int unit : {3, 4, 0, 1, 2}) {
            column.SetUnitsValue(unit);
            for (int row = 0; row < int(values.size()); ++row)
                ASSERT_EQ(column.Exact(row), TCellValue(values[row])) << "unit " << unit;
        }
    }
    // Back in millimetres, every text is exactly the one first written.
    EXPECT_EQ(column.texts, metricTexts);

    // The rounded text alone would have lost them: 105 mm shows as 4.13 inches. An ordinary
    // read gives what the cell shows, the exact read what was written.
    column.SetUnitsValue(3);
    EXPECT_EQ(column.texts[0], "4.13");
    // An ordinary read of "4.13" gives 4.13 × 25.4 = 104.902 mm.
    EXPECT_NEAR(realOf(column.Get(0)), 104.902, 1e-9);
    EXPECT_EQ(column.Exact(0), TCellValue(105.0));
    column.SetUnitsValue(2);
    EXPECT_EQ(column.Get(0), TCellValue(105.0));
    EXPECT_NEAR(realOf(column.Get(2)), 0.3, 1e-12); // "0.3" as shown, not 1/3
}

TEST(ColumnUnits, EditedCellIsReadFromItsNewText)
{
    // Row 1 is retyped, so its text no longer matches its written record, and its exact read uses
    // the new text: 4.00 inches × 25.4 = 101.6 mm. Row 0 keeps its record and still gives 105.
    Column column("L; %0.0f; ; NPE; 0; 10000", 2);
    column.SetUnits(utLengthSec, 2, 3); // inches
    column.Set(0, 105.0);
    column.Set(1, 105.0);
    column.Type(1, "4.00");
    EXPECT_EQ(column.Exact(0), TCellValue(105.0));
    EXPECT_DOUBLE_EQ(realOf(column.Exact(1)), 101.6);
    EXPECT_DOUBLE_EQ(realOf(column.Get(1)), 101.6);
    column.SetUnitsValue(2);
    EXPECT_EQ(column.texts, (std::vector<std::string>{"105.0", "101.6"}));
}

TEST(ColumnUnits, KeptValueCountsOnlyWhileTheCellShowsItsText)
{
    // ExactValue returns the remembered value only when the text equals the written text. A
    // different text, or no record at all, falls back to reading the text.
    TNumField field(fs_Plain, "%0.2f", 0, 10000, 1);
    const TWrittenValue written = field.WriteValue(1.0 / 3);
    EXPECT_EQ(written.Text, "0.33");
    EXPECT_EQ(field.ExactValue("0.33", &written), TCellValue(1.0 / 3));
    EXPECT_EQ(field.ExactValue("0.34", &written), TCellValue(0.34));
    EXPECT_EQ(field.ExactValue("0.33", nullptr), TCellValue(0.33));
    EXPECT_EQ(field.CellValue("0.33"), TCellValue(0.33));
    // A numeric text that does not read has no exact value; an ordinary read gives the text.
    EXPECT_EQ(field.ExactValue("abc", &written), std::nullopt);
    EXPECT_EQ(field.CellValue("abc"), TCellValue(std::string("abc")));
    // An empty numeric text has an exact value of 0, unlike unreadable text, which has none.
    EXPECT_EQ(field.ExactValue("", &written), TCellValue(0.0));
}

TEST(ColumnUnits, PairRoundTripsKeepEveryHeldValueExactly)
{
    // Pairs are held as text, so the exact value stays the held text, such as "105/0.3", through
    // every change of units. Shown texts round each part on its own: 0.1234567 mm shows as "0.1",
    // 2540 mm as 100.00 inches, and a lone 12.345678 mm as "0.49".
    Column column("Size; %0.1f/%0.1f; ; NPE; 0; 10000", 3);
    column.SetUnits(utLengthSec, 2, 2);
    const std::vector<std::string> held = {"105/0.3", "0.1234567/2540", "12.345678"};
    for (int row = 0; row < 3; ++row)
        column.Set(row, held[row]);
    EXPECT_EQ(column.texts, (std::vector<std::string>{"105.0/0.3", "0.1/2540.0", "12.3"}));
    for (int unit : {3, 4, 0, 2, 3}) {
        column.SetUnitsValue(unit);
        for (int row = 0; row < 3; ++row)
            ASSERT_EQ(column.Exact(row), TCellValue(held[row])) << "unit " << unit;
    }
    EXPECT_EQ(column.num().Format(), "%0.2f/%0.2f");
    EXPECT_EQ(column.texts, (std::vector<std::string>{"4.13/0.01", "0.00/100.00", "0.49"}));
}

TEST(ColumnUnits, ValuesThatAreNotFiniteNeverBecomeNumberText)
{
    // Held in metres.
    Column column("L; %0.0f; ; NPE; 0; 10000", 3);
    // Base 0 and display unit 0 mean the values are held and shown in metres.
    column.SetUnits(utLengthSec, 0, 0);
    column.Set(0, NaN);
    column.Set(1, -Inf);
    column.Set(2, 1e308);
    EXPECT_EQ(column.texts[0], "");
    EXPECT_EQ(column.texts[1], "");
    EXPECT_EQ(column.Exact(2), TCellValue(1e308));
    // In millimetres 1e308 m is beyond a double; an empty numeric cell reads as 0.
    column.SetUnitsValue(2);
    // Rows 0 and 1 held empty text, which reads exactly as 0 and is written back as "0.0". Row 2's
    // 1e308 × 1000 overflows, so its text becomes empty.
    EXPECT_EQ(column.texts, (std::vector<std::string>{"0.0", "0.0", ""}));
    EXPECT_EQ(column.Get(2), TCellValue(0.0));
}

// --- The composite designer's layer table --------------------------------------------------

const char *const LayerDefs[] = {
    "#; ; ;",
    "Description; %S; ; NPE",
    "L; %0.0f; ; NPE; 0; 10000",
    "R; %0.0f; ; NPE; 0; 0",
    "K; %0.0f; ; NPE; 0; 0",
    "ro; %0.0f; ; NPE; 0; 0",
    "Cp; %0.0f; ; NPE; 0; 0",
};

// One layer's description and its held values for columns 2 to 6, in column order.
struct Layer
{
    const char *description;
    double l, r, k, ro, cp;
};

// The R values are the thickness in metres over K for three layers, e.g. 0.105 / 0.77 = 0.13636…;
// Cavity keeps zeros for K, ro and Cp.
const Layer Layers[] = {
    {"Brick outer leaf", 105, 0.13636363636363635, 0.77, 1700, 0.8},
    {"Cavity", 50, 0.18, 0, 0, 0},
    {"Mineral wool", 75.5, 2.157142857142857, 0.035, 24, 1.03},
    {"Plasterboard", 12.5, 0.059523809523809521, 0.21, 700, 1.09},
};

// The layer table as the designer sets it up: definitions, units, disabled columns.
class LayerTable : public testing::Test
{
protected:
    // LayerDefs[0] describes column 0 but is not parsed here; columns 1 to 6 are parsed from
    // LayerDefs[1] to LayerDefs[6].
    void SetUp() override
    {
        // Column 0 is the item-number column and never parsed: a plain "%S" field.
        columns.push_back(std::make_unique<Column>(std::make_unique<TField>(fs_Plain, "%S"), rows));
        for (int c = 1; c < 7; ++c)
            columns.push_back(std::make_unique<Column>(LayerDefs[c], rows));
        // Thickness is held and shown in millimetres (base 2, display 2). Conductivity uses base 1
        // and display 1. The other three use index 0 for both.
        columns[2]->SetUnits(utLengthSec, 2, 2);
        columns[3]->SetUnits(utThermalResist, 0, 0);
        columns[4]->SetUnits(utConductivity, 1, 1);
        columns[5]->SetUnits(utDensity, 0, 0);
        columns[6]->SetUnits(utSpecificHeat, 0, 0);
        // Units are set before the cells are filled, so every value is written with its column's
        // final format.
        for (int c : {1, 3, 4, 5, 6})
            columns[c]->field->SetEnabled(false);

        // rows must not exceed the number of Layers, because each row reads Layers[row].
        for (int row = 0; row < rows; ++row) {
            const Layer &layer = Layers[row];
            columns[1]->Set(row, std::string(layer.description));
            const double values[] = {layer.l, layer.r, layer.k, layer.ro, layer.cp};
            for (int c = 2; c < 7; ++c)
                columns[c]->Set(row, values[c - 2]);
        }
    }

    // system maps a units type to that system's display index, e.g. ImperialUnits. Columns without
    // a number field, or with utNone, are left alone.
    void SwitchUnits(int (*system)(TUnitsType))
    {
        for (int c = 1; c < 7; ++c) {
            auto *num = dynamic_cast<TNumField *>(columns[c]->field.get());
            if (num && num->UnitsType() != utNone)
                columns[c]->SetUnitsValue(system(num->UnitsType()));
        }
    }

    // Headings of all seven columns, including the empty one of the item-number column.
    std::vector<std::string> Headings() const
    {
        std::vector<std::string> headings;
        for (const auto &column : columns)
            headings.push_back(column->heading);
        return headings;
    }

    // Texts of columns 1 to 6 for one row; the item-number column is left out.
    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> texts;
        for (int c = 1; c < 7; ++c)
            texts.push_back(columns[c]->texts[row]);
        return texts;
    }

    // Matches the four entries of Layers.
    static constexpr int rows = 4;
    std::vector<std::unique_ptr<Column>> columns;
};

TEST_F(LayerTable, DefinitionsGiveTheTableItsColumns)
{
    // A caption without a comma part becomes only the unit, so "L" turns into "mm". Each column's
    // format comes from its units: "%0.1f" for millimetres and "%0.4f" for R.
    EXPECT_EQ(Headings(), (std::vector<std::string>{"", "Description", "mm", "m²°C/W", "W/mK",
                                                    "kg/m³", "kJ/kg·K"}));
    std::vector<std::string> formats;
    std::vector<bool> enabled;
    for (const auto &column : columns) {
        formats.push_back(column->field->Format());
        enabled.push_back(column->field->Enabled());
    }
    EXPECT_EQ(formats,
              (std::vector<std::string>{"%S", "%S", "%0.1f", "%0.4f", "%0.6g", "%0.5g", "%0.4g"}));
    // Only the thickness can be edited.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false, false, false, false}));
    // The description column parses to a plain field, so casting it to a number gives null.
    EXPECT_EQ(dynamic_cast<TNumField *>(columns[1]->field.get()), nullptr);

    TNumField &thickness = columns[2]->num();
    EXPECT_EQ(thickness.DisplayRangeLo(), 0);
    EXPECT_EQ(thickness.DisplayRangeHi(), 10000);
    EXPECT_EQ(thickness.Step(), 1);
    // Columns 3 to 6 were defined with limits 0 and 0, which stay 0 under any factor.
    for (int c = 3; c < 7; ++c) {
        EXPECT_EQ(columns[c]->num().DisplayRangeLo(), 0);
        EXPECT_EQ(columns[c]->num().DisplayRangeHi(), 0);
    }

    // R is shown to four decimals: 0.13636… becomes "0.1364".
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Brick outer leaf", "105.0", "0.1364", "0.77",
                                                "1700", "0.8"}));
    EXPECT_EQ(Row(2),
              (std::vector<std::string>{"Mineral wool", "75.5", "2.1571", "0.035", "24", "1.03"}));
}

TEST_F(LayerTable, DefaultTextsBeforeAnyUnits)
{
    // Parsed fresh, before units apply: the "#" definition and the text column give empty
    // defaults, and each "%0.0f" number gives "0".
    std::vector<std::string> defaults;
    for (const char *definition : LayerDefs)
        defaults.push_back(ParseFieldDef(definition).DefaultText);
    EXPECT_EQ(defaults, (std::vector<std::string>{"", "", "0", "0", "0", "0", "0"}));
}

TEST_F(LayerTable, ImperialAndBackKeepsEveryHeldValue)
{
    // In imperial units, 105 mm / 25.4 shows as "4.13".
    const std::vector<std::string> metricRow0 = Row(0);
    SwitchUnits(ImperialUnits);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"", "Description", "inch", "ft²·hr·°F/Btu",
                                                    "Btu/hr·ft°F", "lb/ft³", "Btu/lb°F"}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Brick outer leaf", "4.13", "0.774", "0.444829",
                                                "106.1", "0.1911"}));
    // The thickness high limit of 10000 mm displays as 393.70 inches.
    EXPECT_DOUBLE_EQ(columns[2]->num().DisplayRangeHi(), 393.7007874015748);

    SwitchUnits(MetricUnits);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"", "Description", "mm", "m²°C/W", "W/mK",
                                                    "kg/m³", "kJ/kg·K"}));
    // Back in metric, the texts match the first ones exactly, because each switch rewrites from
    // exact held values.
    EXPECT_EQ(Row(0), metricRow0);
    for (int row = 0; row < rows; ++row) {
        const Layer &layer = Layers[row];
        const double values[] = {layer.l, layer.r, layer.k, layer.ro, layer.cp};
        for (int c = 2; c < 7; ++c)
            EXPECT_EQ(columns[c]->Exact(row), TCellValue(values[c - 2])) << row << "," << c;
        EXPECT_EQ(columns[1]->Get(row), TCellValue(std::string(layer.description)));
    }
    // An ordinary read carries the display rounding of the column, as before the switch.
    EXPECT_EQ(columns[3]->Get(0), TCellValue(0.1364));
    EXPECT_EQ(columns[3]->Get(2), TCellValue(2.1571));
}

// --- PickFieldUnits ------------------------------------------------------------------------

// Runs `action` on the units picker once it is shown modally and active; a picker the action
// leaves open is rejected, so a failing test never hangs.
class PickerDriver
{
public:
    // A zero-delay single shot fires only when an event loop runs, which here is the modal loop
    // inside PickFieldUnits. The handler then polls up to 500 times, 10 ms apart, for the active
    // modal widget to be a TUnitsForm.
    explicit PickerDriver(std::function<void(TUnitsForm &)> action)
    {
        m_timer.setSingleShot(true);
        // The lambda captures this, so the driver must outlive the PickFieldUnits call it serves.
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            TUnitsForm *form = nullptr;
            for (int i = 0; i < 500 && !form; ++i) {
                form = qobject_cast<TUnitsForm *>(QApplication::activeModalWidget());
                if (!form)
                    QTest::qWait(10);
            }
            if (!form) {
                ADD_FAILURE() << "the units picker did not open";
                return;
            }
            // Waits until the window is active, so the key clicks the action sends reach the list.
            if (!QTest::qWaitForWindowActive(form)) {
                ADD_FAILURE() << "the units picker did not become active";
                form->reject();
                return;
            }
            // Set before the action runs, so a test can tell the action started even if it later
            // fails.
            ran = true;
            action(*form);
            // Rejecting a picker the action left open ends the modal loop, so PickFieldUnits
            // returns instead of hanging.
            if (form->isVisible()) {
                ADD_FAILURE() << "the units picker is still open";
                form->reject();
            }
        });
        m_timer.start(0);
    }

    bool ran = false;

private:
    // Owned by the driver; destroying the driver also stops the timer.
    QTimer m_timer;
};

// Reports any surviving TUnitsForm among the top-level widgets, visible or hidden.
bool PickerExists()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TUnitsForm *>(widget))
            return true;
    }
    return false;
}

// A grid as PickFieldUnits sees it: the column it applies the units to, and what it was
// asked.
class ColumnGrid : public QObject, public TFieldUnitsTarget
{
public:
    // Holds a reference, so the column must outlive the grid.
    explicit ColumnGrid(Column &column) : m_column(column) {}

    // Records the index and the factor, then performs the column's change of units. A factor of 1
    // at call time shows that PickFieldUnits changed only the display unit before calling.
    void ApplyFieldUnits(int index, TField &field) override
    {
        calls.push_back(index);
        EXPECT_EQ(&field, m_column.field.get());
        // The field's display unit has changed; its conversion not yet.
        factorWhenCalled = m_column.num().Factor();
        m_column.ApplyFieldUnits();
    }

    std::vector<int> calls;
    double factorWhenCalled = 0;

private:
    Column &m_column;
};

TEST(PickFieldUnits, ChosenUnitIsAppliedToTheColumn)
{
    // Starting in millimetres, the picker opens with row 2 selected; Down then Return picks inch,
    // index 3. 125 mm / 25.4 shows as "4.92", and 0.3 mm, about 0.0118 inch, shows as "0.01". Both
    // exact values survive. The heading "L" has no comma, so it becomes "inch".
    Column column("L; %0.0f; ; NPE; 0; 10000", 2);
    column.SetUnits(utLengthSec, 2, 2);
    column.Set(0, 125.0);
    column.Set(1, 0.3);
    ColumnGrid grid(column);

    QStringList items;
    int selected = -1;
    QPoint position;
    PickerDriver driver([&](TUnitsForm &form) {
        position = form.pos();
        for (int i = 0; i < form.ListBox1()->count(); ++i)
            items.append(form.ListBox1()->item(i)->text());
        selected = form.ListBox1()->currentRow();
        QTest::keyClick(form.ListBox1(), Qt::Key_Down);
        QTest::keyClick(form.ListBox1(), Qt::Key_Return);
    });
    PickFieldUnits(&grid, 2, 120, 80, *column.field);

    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(position, QPoint(120, 80));
    EXPECT_EQ(items, (QStringList{"m", "cm", "mm", "inch", "ft"}));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(column.num().UnitsValue(), 3);
    EXPECT_EQ(grid.calls, std::vector<int>{2});
    EXPECT_EQ(grid.factorWhenCalled, 1.0);
    EXPECT_EQ(column.heading, "inch");
    EXPECT_EQ(column.texts, (std::vector<std::string>{"4.92", "0.01"}));
    EXPECT_EQ(column.Exact(0), TCellValue(125.0));
    EXPECT_EQ(column.Exact(1), TCellValue(0.3));
    EXPECT_FALSE(PickerExists());
}

TEST(PickFieldUnits, EscapeKeepsTheUnitAndStillRefreshesTheColumn)
{
    // Escape keeps display unit 2, but the grid is still asked to apply units, which rewrites the
    // cell as "125.0".
    Column column("L; %0.0f; ; NPE; 0; 10000", 1);
    column.SetUnits(utLengthSec, 2, 2);
    column.Set(0, 125.0);
    ColumnGrid grid(column);
    PickerDriver driver([](TUnitsForm &form) { QTest::keyClick(form.ListBox1(), Qt::Key_Escape); });
    PickFieldUnits(&grid, 4, 0, 0, *column.field);
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(column.num().UnitsValue(), 2);
    EXPECT_EQ(grid.calls, std::vector<int>{4});
    EXPECT_EQ(column.texts[0], "125.0");
    EXPECT_FALSE(PickerExists());
}

TEST(PickFieldUnits, GridThatCannotApplyUnitsOnlyGetsTheNewUnit)
{
    // A QObject that is not a TFieldUnitsTarget: Up from index 2 sets the unit to 1 (cm), but no
    // units are applied, so the factor stays 1.
    Column column("L; %0.0f; ; NPE; 0; 10000", 1);
    column.SetUnits(utLengthSec, 2, 2);
    QObject plainGrid;
    PickerDriver driver([](TUnitsForm &form) {
        QTest::keyClick(form.ListBox1(), Qt::Key_Up);
        QTest::keyClick(form.ListBox1(), Qt::Key_Return);
    });
    PickFieldUnits(&plainGrid, 2, 0, 0, *column.field);
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(column.num().UnitsValue(), 1);
    EXPECT_EQ(column.num().Factor(), 1.0); // applying is the grid's part
}

TEST(PickFieldUnits, FieldsWithoutUnitsOpenNoPicker)
{
    // Parsed without SetUnits, so this number has utNone. The enumeration and plain fields have no
    // units either, so none of the three calls opens a picker or calls the grid.
    Column column("L; %0.0f; ; NPE; 0; 10000", 1);
    ColumnGrid grid(column);
    TEnumField enumField({"A", "B"});
    TField plain(fs_Plain, "%S");
    // Without a driver an opened picker would wait for ever; the test's timeout would catch it.
    PickFieldUnits(&grid, 1, 0, 0, *column.field); // a number without units
    PickFieldUnits(&grid, 2, 0, 0, enumField);
    PickFieldUnits(&grid, 3, 0, 0, plain);
    EXPECT_TRUE(grid.calls.empty());
    EXPECT_FALSE(PickerExists());
}

} // namespace

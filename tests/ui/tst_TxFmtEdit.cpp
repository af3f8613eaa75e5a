/*
 * Tests TFmtEdit, a numeric line edit. Its text is cleaned, range-checked and formatted by a
 * printf-style format string and a format type. Values are converted between a stored base unit
 * and a display unit, and a units label shows the unit name. Plain tests call the setters and
 * Reformat, SetValue and GetValue directly, while table-driven suites run each row through one
 * TEST_P. Fixture tests show a real window, so key clicks, focus changes, clipboard pastes and
 * drops reach the field as user input would, and ProbeEdit counts beeps and validation errors so
 * that refusals can be checked. RealNumberInsertion, the rule that turns a typed or pasted comma
 * into a point and refuses a second separator, is tested on its own and then through typing,
 * pasting and dropping under both the C and a German locale.
 */
#include "TxFmtEdit.h"

#include "FmtEditRules.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// A field that counts its beeps and validation errors instead of sounding them.
class ProbeEdit : public TFmtEdit
{
public:
    using TFmtEdit::TFmtEdit;

    // CanModify returns the public modifiable flag, so a test can make the field refuse all input
    // without making it read-only.
    bool CanModify() const override { return modifiable; }
    // Drops are delivered straight to the handler: a test has no drag in progress.
    using TFmtEdit::dropEvent;
    // Each call is counted and the base handler still runs, so the field keeps its own reaction to
    // a bad value; tests compare the count to see whether a correction was reported.
    void ValidationError() override
    {
        ++validationErrors;
        TFmtEdit::ValidationError();
    }

    bool modifiable = true;
    // The counters start at zero for each field; the separator tests reset beeps by hand because
    // they reuse one field across locales.
    int beeps = 0;
    int validationErrors = 0;

protected:
    // The beep is replaced by a counter, so refused keys, over-long input and refused pastes can
    // be asserted without sound.
    void Beep() override { ++beeps; }
};

// The field as a window description sets it up: format, type, kind, base, label, display unit.
void SetUpThickness(TFmtEdit &edit, QLabel *label = nullptr)
{
    // Kind utLengthSec with base index 2 and display index 2 shows millimetres as millimetres,
    // with label "mm" and factor 1; the display index is set last, after the label, and the label
    // tests see "mm" straight after this call.
    edit.SetFormatStr("%0.1f");
    edit.SetFormatType(ft_Fixed);
    edit.SetSigDigs(5);
    edit.SetUnitsType(utLengthSec);
    edit.SetUnitsBase(2);
    edit.SetUnitsLabel(label);
    edit.SetUnitsValue(2);
}

// --- Values -------------------------------------------------------------------------------

TEST(FmtEditValue, NewFieldHasItsInitialState)
{
    // A default field shows "0.0" under "%0.1f", with no units, factor 1 and offset 0.
    TFmtEdit edit;
    EXPECT_EQ(edit.text(), "0.0");
    EXPECT_EQ(edit.FormatStr(), "%0.1f");
    EXPECT_EQ(edit.FormatType(), ft_Fixed);
    EXPECT_EQ(edit.SigDigs(), 5);
    EXPECT_EQ(edit.UnitsType(), utNone);
    EXPECT_EQ(edit.UnitsValue(), 0);
    EXPECT_EQ(edit.UnitsBase(), 0);
    EXPECT_EQ(edit.Factor(), 1.0);
    EXPECT_EQ(edit.Offset(), 0.0);
    // Two zero bounds mean no range: the loop below shows that CheckRange accepts values from
    // -1e300 to 1e300 and leaves each one unchanged.
    EXPECT_EQ(edit.RangeLo(), 0.0);
    EXPECT_EQ(edit.RangeHi(), 0.0);
    EXPECT_EQ(edit.FmtDecimals(), 0);
    EXPECT_EQ(edit.UnitsLabel(), nullptr);
    EXPECT_TRUE(edit.EnterText().isEmpty());
    EXPECT_FALSE(edit.Modified());
    EXPECT_TRUE(edit.CanModify());
    for (double value : {-1e300, -1.0, 0.0, 123456.789, 1e300}) {
        double checked = value;
        EXPECT_TRUE(edit.CheckRange(checked)) << value;
        EXPECT_EQ(checked, value);
    }
}

// Each row gives a format and type to set, the range bounds, the text typed, the text expected
// afterwards and the result Reformat should return.
struct ReformatCase
{
    const char *name;
    const char *format;
    TFormatType type;
    double lo;
    double hi;
    const char *typed;
    const char *shown;
    bool inRange;
};

// PrintTo lets gtest name a failing row by its name instead of dumping its raw bytes.
void PrintTo(const ReformatCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditReformat : public ::testing::TestWithParam<ReformatCase>
{
};

TEST_P(FmtEditReformat, CleansChecksRangeAndFormats)
{
    const ReformatCase &c = GetParam();
    TFmtEdit edit;
    edit.SetFormatStr(c.format);
    edit.SetFormatType(c.type);
    edit.ApplyUnits(); // works out FmtDecimals for the format
    edit.SetRangeLo(c.lo);
    edit.SetRangeHi(c.hi);
    // setText is the plain control setter, so the text goes in as typed and only Reformat cleans
    // and checks it.
    edit.setText(c.typed);
    // Reformat returns false only when a value had to be moved to a bound; unreadable text returns
    // true.
    EXPECT_EQ(edit.Reformat(edit.text()), c.inRange);
    EXPECT_EQ(edit.text(), c.shown);
    EXPECT_EQ(edit.Modified(), QString(c.typed) != "abc"); // set unless the text was unreadable
}

// With high bound 0.9, values up to 0.9 × 1.005 = 0.9045 pass, so 0.904 passes (shown as 0.9 under
// "%0.1f") while 0.95 is set to 0.9. A bound of 100 allows 100.5, a low bound of -50 allows
// -50.25, a low bound of 0.1 allows 0.0995, and a zero bound allows nothing beyond it. "%d" rounds
// half to even (2.5 to 2, 3.5 to 4). Under ft_AutoOverride the format applies to 12.34, but
// 0.01234 and -12.34 are shown by significant digits. A pair format splits at "/" and checks each
// value.
const ReformatCase reformatCases[] = {
    {"NoRangeAcceptsAnyNumber", "%0.1f", ft_Fixed, 0, 0, "123456", "123456.0", true},
    {"AboveHighBeyondToleranceTakesBound", "%0.1f", ft_Fixed, 0.1, 0.9, "0.95", "0.9", false},
    {"AboveHighWithinHalfPercentPasses", "%0.3f", ft_Fixed, 0.1, 0.9, "0.904", "0.904", true},
    {"AboveHighWithinHalfPercentIsFormatted", "%0.1f", ft_Fixed, 0.1, 0.9, "0.904", "0.9", true},
    {"HundredToleratesHalfPercent", "%0.1f", ft_Fixed, 0, 100, "100.4", "100.4", true},
    {"HundredBeyondToleranceTakesBound", "%0.1f", ft_Fixed, 0, 100, "101", "100.0", false},
    {"ZeroLowBoundHasNoTolerance", "%0.3f", ft_Fixed, 0, 100, "-0.001", "0.000", false},
    {"NegativeTakesZeroLowBound", "%0.1f", ft_Fixed, 0, 100, "-1", "0.0", false},
    {"ZeroHighBoundHasNoTolerance", "%0.1f", ft_Fixed, -50, 0, "0.1", "0.0", false},
    {"NegativeLowBoundToleratesHalfPercent", "%0.1f", ft_Fixed, -50, 0, "-50.2", "-50.2", true},
    {"NegativeLowBoundBeyondTolerance", "%0.1f", ft_Fixed, -50, 0, "-50.3", "-50.0", false},
    {"BelowLowWithinHalfPercentPasses", "%0.4f", ft_Fixed, 0.1, 0.9, "0.0996", "0.0996", true},
    {"BelowLowBeyondToleranceTakesBound", "%0.4f", ft_Fixed, 0.1, 0.9, "0.099", "0.1000", false},
    {"NearlyEqualBoundsMeanNoRange", "%0.1f", ft_Fixed, 5, 5.000001, "1000", "1000.0", true},
    {"BlanksAreRemoved", "%0.1f", ft_Fixed, 0, 0, "1 2.5", "12.5", true},
    {"StrayMinusSignsGo", "%0.1f", ft_Fixed, 0, 0, "--5", "-5.0", true},
    {"UnreadableTextStaysAsTyped", "%0.1f", ft_Fixed, 0, 10, "abc", "abc", true},
    {"IntegerRoundsHalfDown", "%d", ft_Fixed, 0, 0, "2.5", "2", true},
    {"IntegerRoundsHalfUp", "%d", ft_Fixed, 0, 0, "3.5", "4", true},
    {"IntegerTakesBound", "%d", ft_Fixed, 0, 10, "12", "10", false},
    {"AutoShowsSignificantDigits", "%0.1f", ft_Auto, 0, 0, "12.345678", "12.346", true},
    {"AutoOverrideLargeValueTakesFormat", "%0.1f", ft_AutoOverride, 0, 0, "12.34", "12.3", true},
    {"AutoOverrideSmallValueIsAuto", "%0.1f", ft_AutoOverride, 0, 0, "0.01234", "0.0123", true},
    {"AutoOverrideNegativeValueIsAuto", "%0.1f", ft_AutoOverride, 0, 0, "-12.34", "-12.34", true},
    {"ManualTakesFormat", "%0.3f", ft_Manual, 0, 0, "2", "2.000", true},
    {"PairInRange", "%0.1f/%0.1f", ft_Fixed, 0, 10, "3/4", "3.0/4.0", true},
    {"PairSecondOutOfRange", "%0.1f/%0.1f", ft_Fixed, 0, 10, "3/12", "3.0/10.0", false},
    {"PairChecksBothValues", "%0.1f/%0.1f", ft_Fixed, 0, 10, "12/-1", "10.0/0.0", false},
    {"PairOneValueUsesFirstPartOfFormat", "%0.1f/%0.2f", ft_Fixed, 0, 10, "5", "5.0", true},
    {"PairOneValueIsRangeChecked", "%0.1f/%0.2f", ft_Fixed, 0, 10, "15", "10.0", false},
    {"StringFormatKeepsText", "%S", ft_Fixed, 0, 10, "any text", "any text", true},
};

// The lambda makes each row's name the test's suffix; gtest needs these to be unique and made only
// of letters, digits and underscores, as every name here is.
INSTANTIATE_TEST_SUITE_P(Cases, FmtEditReformat, ::testing::ValuesIn(reformatCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FmtEditValue, RangeIsCheckedInDisplayUnits)
{
    TFmtEdit edit;
    SetUpThickness(edit);
    edit.SetUnitsValue(0); // metres, the range stays 0 to 10000 mm
    edit.SetRangeLo(0);
    edit.SetRangeHi(10000);
    // 11 m is 11000 mm, beyond 10000 × 1.005 = 10050, so the value is set to the bound and shown
    // as 10.000 under the metre format; 10.04 m lies within the tolerance and is kept.
    edit.setText("11");
    EXPECT_FALSE(edit.Reformat(edit.text()));
    EXPECT_EQ(edit.text(), "10.000");
    edit.setText("10.04");
    EXPECT_TRUE(edit.Reformat(edit.text()));
    EXPECT_EQ(edit.text(), "10.040");

    TFmtEdit temperature; // held in degrees Celsius, shown in Fahrenheit
    temperature.SetUnitsType(utTemperature);
    temperature.SetUnitsValue(1);
    temperature.SetRangeLo(0);
    temperature.SetRangeHi(100);
    // 220 °F lies above 100 °C, which shows as 212 °F, so the bound is written back in display
    // units; likewise 31 °F lies below 0 °C and becomes 32.0.
    temperature.setText("220");
    EXPECT_FALSE(temperature.Reformat(temperature.text()));
    EXPECT_EQ(temperature.text(), "212.0");
    temperature.setText("31");
    EXPECT_FALSE(temperature.Reformat(temperature.text()));
    EXPECT_EQ(temperature.text(), "32.0");
}

// value is a QVariant, so a row can give either a number or text.
struct SetValueCase
{
    const char *name;
    const char *format;
    TFormatType type;
    QVariant value;
    const char *shown;
};

void PrintTo(const SetValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditSetValue : public ::testing::TestWithParam<SetValueCase>
{
};

TEST_P(FmtEditSetValue, ShowsTheValueByFormatKindAndType)
{
    const SetValueCase &c = GetParam();
    TFmtEdit edit;
    edit.SetFormatStr(c.format);
    edit.SetFormatType(c.type);
    edit.ApplyUnits();
    // The field is set to "0.0" first, so a row whose format cannot show the value leaves a known
    // text behind.
    edit.setText("0.0");
    edit.SetValue(c.value);
    EXPECT_EQ(edit.text(), c.shown);
    // In every row, a value set by the program leaves Modified false.
    EXPECT_FALSE(edit.Modified());
}

// Integer output rounds half to even (2.5 to 2, 3.5 to 4, -2.5 to -2). Text that is no number, and
// 1e30 under "%d", leave the field empty. A pair given one value shows its second value as zero. A
// format that is neither numeric nor "%S" leaves the previous text.
const SetValueCase setValueCases[] = {
    {"FixedTakesFormat", "%0.1f", ft_Fixed, 12.34, "12.3"},
    {"AutoShowsSignificantDigits", "%0.1f", ft_Auto, 12.345678, "12.346"},
    {"AutoOverrideLargeValueTakesFormat", "%0.1f", ft_AutoOverride, 12.34, "12.3"},
    {"AutoOverrideSmallValueIsAuto", "%0.1f", ft_AutoOverride, 0.01234, "0.0123"},
    {"AutoOverrideNegativeValueIsAuto", "%0.1f", ft_AutoOverride, -12.34, "-12.34"},
    {"ManualTakesFormat", "%0.3f", ft_Manual, 2.0, "2.000"},
    {"IntegerHalfRoundsToEvenBelow", "%d", ft_Fixed, 2.5, "2"},
    {"IntegerHalfRoundsToEvenAbove", "%d", ft_Fixed, 3.5, "4"},
    {"IntegerNegativeHalf", "%d", ft_Fixed, -2.5, "-2"},
    {"NumberGivenAsText", "%0.2f", ft_Fixed, QString("7.125"), "7.12"},
    {"TextThatIsNoNumberEmptiesField", "%0.1f", ft_Fixed, QString("abc"), ""},
    {"IntegerTooLargeEmptiesField", "%d", ft_Fixed, 1e30, ""},
    {"StringFormatShowsText", "%S", ft_Fixed, QString("abc"), "abc"},
    {"StringFormatShowsNumberAsText", "%S", ft_Fixed, 1.5, "1.5"},
    {"PairShowsBothValues", "%0.1f/%0.2f", ft_Fixed, QString("1/2"), "1.0/2.00"},
    {"PairMissingSecondValueIsZero", "%0.1f/%0.2f", ft_Fixed, QString("3"), "3.0/0.00"},
    {"PairFromNumber", "%0.1f/%0.2f", ft_Fixed, 4.5, "4.5/0.00"},
    {"OtherFormatLeavesText", "xyz", ft_Fixed, 5.0, "0.0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtEditSetValue, ::testing::ValuesIn(setValueCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct GetValueCase
{
    const char *name;
    const char *format;
    const char *shown;
    QVariant value;
};

void PrintTo(const GetValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditGetValue : public ::testing::TestWithParam<GetValueCase>
{
};

TEST_P(FmtEditGetValue, ReadsTheShownTextByFormatKind)
{
    const GetValueCase &c = GetParam();
    TFmtEdit edit;
    edit.SetFormatStr(c.format);
    edit.setText(c.shown);
    const QVariant value = edit.GetValue();
    // The type is compared before the value, so a double 12.5 and the text "12.5" are told apart.
    EXPECT_EQ(value.typeId(), c.value.typeId());
    EXPECT_EQ(value, c.value);
}

// "%d" reads back as a qlonglong rounded half to even, and unreadable text comes back as the raw
// QString. A pair with two values comes back as formatted text (4.25 becomes 4.2), but with one
// value or an unreadable part it comes back unchanged and uncleaned.
const GetValueCase getValueCases[] = {
    {"Real", "%0.1f", "12.5", 12.5},
    {"CleanedBeforeReading", "%0.1f", " 1 2.5", 12.5},
    {"IntegerRoundsHalfToEven", "%d", "2.5", qlonglong(2)},
    {"UnreadableGivesRawText", "%0.1f", "abc", QString("abc")},
    {"StringFormatGivesText", "%S", "hello", QString("hello")},
    {"PairGivesFormattedText", "%0.1f/%0.1f", "3/4.25", QString("3.0/4.2")},
    {"PairWithOneValue", "%0.1f/%0.1f", "3.25", QString("3.25")},
    {"PairIsNotCleaned", "%0.1f/%0.1f", "3/x", QString("3/x")},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtEditGetValue, ::testing::ValuesIn(getValueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FmtEditValue, GetValueConvertsToBaseUnits)
{
    TFmtEdit edit;
    SetUpThickness(edit);
    edit.SetUnitsValue(3); // inches, held in millimetres
    edit.setText("3.94");
    // GetValue returns the shown number divided by Factor: 3.94 / 0.03937007874015748 is about
    // 100.07 mm.
    EXPECT_NEAR(edit.GetValue().toDouble(), 3.94 / 0.03937007874015748, 1e-9);
}

TEST(FmtEditValue, NumbersUseAPointUnderACommaLocale)
{
    // ScopedLocale switches the C library locale for the test's scope; the test is skipped where
    // the German locale is not installed.
    TestSupport::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.available())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TFmtEdit edit;
    // Under a comma locale the field still writes and reads a point.
    edit.SetValue(12.5);
    EXPECT_EQ(edit.text(), "12.5");
    edit.setText("1.25");
    EXPECT_EQ(edit.GetValue(), QVariant(1.25));
    // Reformat writes "3.2" although the field held "1.25", so it formats the string it is passed,
    // not the field's own text.
    EXPECT_TRUE(edit.Reformat("3.25"));
    EXPECT_EQ(edit.text(), "3.2");
    edit.SetFormatStr("%S");
    edit.SetValue(1.5);
    EXPECT_EQ(edit.text(), "1.5");
}

TEST(FmtEditValue, TextLengthCountsCharacters)
{
    TFmtEdit edit;
    edit.setText("12345");
    // TextLength counts characters: "12345" gives 5 and the empty text gives 0.
    EXPECT_EQ(edit.TextLength(), 5);
    edit.setText("");
    EXPECT_EQ(edit.TextLength(), 0);
}

// --- Units --------------------------------------------------------------------------------

TEST(FmtEditUnits, DisplayUnitConvertsTheValueAndLabel)
{
    QLabel label;
    TFmtEdit edit;
    SetUpThickness(edit, &label);
    edit.SetValue(100);
    EXPECT_EQ(edit.text(), "100.0");
    EXPECT_EQ(label.text(), "mm");

    // Switching to inches takes the format "%0.2f" and two decimals from the unit, so 100 mm ×
    // 0.03937007874015748 = 3.937 shows as 3.94 and the label reads "inch".
    edit.SetUnitsValue(3);
    EXPECT_EQ(edit.Factor(), 0.03937007874015748);
    EXPECT_EQ(edit.Offset(), 0.0);
    EXPECT_EQ(edit.FormatStr(), "%0.2f");
    EXPECT_EQ(edit.FmtDecimals(), 2);
    EXPECT_EQ(label.text(), "inch");
    EXPECT_EQ(edit.text(), "3.94");

    // Back again: the value set is converted, not its rounded display.
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.Factor(), 1.0);
    // The result is 100.0, not 3.94 / 0.03937 = 100.076.
    EXPECT_EQ(edit.text(), "100.0");
}

TEST(FmtEditUnits, TypedValueIsConvertedAsShown)
{
    TFmtEdit edit;
    SetUpThickness(edit);
    edit.SetUnitsValue(3);
    // Once the text is set by hand, the number shown is what converts: 3.94 / 0.03937 = 100.076,
    // shown as 100.1.
    edit.setText("3.94");
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "100.1");
}

TEST(FmtEditUnits, ManualFormatSurvivesUnitsChange)
{
    TFmtEdit edit;
    edit.SetFormatStr("%0.3f");
    edit.SetFormatType(ft_Manual);
    edit.SetUnitsType(utLengthSec);
    edit.SetUnitsBase(2);
    edit.SetUnitsValue(2);
    edit.SetValue(100);
    EXPECT_EQ(edit.text(), "100.000");
    // Under ft_Manual the unit's format is not taken, so "%0.3f" stays and 100 mm shows as 3.937
    // rather than 3.94.
    edit.SetUnitsValue(3);
    EXPECT_EQ(edit.FormatStr(), "%0.3f");
    EXPECT_EQ(edit.text(), "3.937");
}

TEST(FmtEditUnits, UnitsTypeReinterpretsTheNumberShown)
{
    // A display unit change converts; a kind change takes the number shown as a base value.
    TFmtEdit edit;
    SetUpThickness(edit);
    edit.SetValue(100);
    edit.SetUnitsValue(3);
    EXPECT_EQ(edit.text(), "3.94");
    edit.SetUnitsType(utLengthPrim); // same unit list: still inches over millimetres
    // Both indexes survive the kind change, since both lie within the new kind's list.
    EXPECT_EQ(edit.UnitsValue(), 3);
    EXPECT_EQ(edit.UnitsBase(), 2);
    EXPECT_EQ(edit.Factor(), 0.03937007874015748);
    EXPECT_EQ(edit.text(), "0.16"); // 3.94 mm in inches

    TFmtEdit plain; // a plain number becomes a value in the new kind's base unit
    // Under utNone the indexes are kept as given, so display index 3 and base 2 are already in
    // place when the kind arrives; 100.0 is then read as 100 mm and shown as 3.94 inches.
    plain.SetUnitsValue(3);
    plain.SetUnitsBase(2);
    plain.setText("100.0");
    plain.SetUnitsType(utLengthSec);
    EXPECT_EQ(plain.text(), "3.94");
}

TEST(FmtEditUnits, UnreadableTextStopsAtTheFirstStep)
{
    QLabel label;
    TFmtEdit edit;
    SetUpThickness(edit, &label);
    // "abc" cannot be read, so the unit change stops after storing the new index; factor, format,
    // label and text all keep their millimetre state.
    edit.setText("abc");
    edit.SetUnitsValue(3);
    EXPECT_EQ(edit.UnitsValue(), 3);
    EXPECT_EQ(edit.Factor(), 1.0);
    EXPECT_EQ(edit.FormatStr(), "%0.1f");
    EXPECT_EQ(label.text(), "mm");
    EXPECT_EQ(edit.text(), "abc");
}

TEST(FmtEditUnits, IndexesAreClampedToTheKind)
{
    TFmtEdit edit;
    edit.SetUnitsValue(9); // utNone keeps any index
    EXPECT_EQ(edit.UnitsValue(), 9);
    // The index is clamped to the kind's highest index, 4; likewise -3 becomes 0 and a base of 7
    // becomes 4.
    edit.SetUnitsType(utLengthSec);
    EXPECT_EQ(edit.UnitsValue(), 4);
    edit.SetUnitsValue(-3);
    EXPECT_EQ(edit.UnitsValue(), 0);
    edit.SetUnitsBase(7);
    EXPECT_EQ(edit.UnitsBase(), 4);
}

TEST(FmtEditUnits, TemperatureUsesTheDisplayOffset)
{
    TFmtEdit edit;
    edit.SetUnitsType(utTemperature);
    edit.SetUnitsValue(1);
    edit.SetValue(20);
    // 68 is 20 °C in Fahrenheit, and GetValue undoes the offset to return 20; display index 2
    // shows 293.15, with two decimals, so that unit brings its own format.
    EXPECT_EQ(edit.text(), "68.0");
    EXPECT_DOUBLE_EQ(edit.GetValue().toDouble(), 20.0);
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "293.15");
}

TEST(FmtEditUnits, PairFieldConvertsBothValuesWithoutRounding)
{
    TFmtEdit edit;
    SetUpThickness(edit);
    edit.SetFormatStr("%0.1f/%0.1f");
    edit.SetValue(QString("100/150"));
    EXPECT_EQ(edit.text(), "100.0/150.0");
    edit.SetUnitsValue(0); // the unit's format loses the "/", so it is doubled
    EXPECT_EQ(edit.FormatStr(), "%0.3f/%0.3f");
    EXPECT_EQ(edit.text(), "0.100/0.150");
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "100.0/150.0");
    // Through a unit whose display rounds: inches show two decimals.
    edit.SetUnitsValue(3);
    // Inches show 100 × 0.03937 = 3.937 as 3.94 and 150 as 5.91. Switching back gives exactly
    // 100.0/150.0, and so does a chain through display indexes 4, 3 and 2, so the pair's stored
    // values convert rather than its rounded display.
    EXPECT_EQ(edit.text(), "3.94/5.91");
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "100.0/150.0");
    edit.SetUnitsValue(4);
    edit.SetUnitsValue(3);
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "100.0/150.0");

    // A pair typed in inches converts as shown.
    edit.SetUnitsValue(3);
    // Typed text converts as shown: 3.95 / 0.03937 = 100.33 and 5.91 / 0.03937 = 150.11.
    edit.setText("3.95/5.91");
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "100.3/150.1");
}

TEST(FmtEditUnits, FormatStrS)
{
    TFmtEdit edit;
    edit.SetFormatStr("%s");
    // "%s" keeps the default "0.0", while changing to "%S" empties it; after "1.0" is set, a
    // further "%S" call keeps the text.
    EXPECT_EQ(edit.text(), "0.0");
    edit.SetFormatStr("%S");
    EXPECT_EQ(edit.text(), "");
    edit.setText("1.0");
    edit.SetFormatStr("%S");
    EXPECT_EQ(edit.text(), "1.0");
}

TEST(FmtEditUnits, LabelTurnsStringFormatIntoNumberFormat)
{
    TFmtEditLabel label;
    TFmtEdit edit;
    edit.SetFormatStr("%s");
    // Attaching a units label to a "%s" field swaps its format for "%0.1f".
    edit.SetUnitsLabel(&label);
    EXPECT_EQ(edit.FormatStr(), "%0.1f");
    // Taking the label away leaves the format as it is.
    edit.SetFormatStr("%S");
    edit.SetUnitsLabel(nullptr);
    EXPECT_EQ(edit.FormatStr(), "%S");
}

// --- Units label registration -------------------------------------------------------------

TEST(FmtEditLabel, AddAndRemoveKeepOrderAndUniqueness)
{
    TFmtEditLabel label;
    TFmtEdit a, b, c;
    // A field that is already on the list is not added again, and the order of first addition is
    // kept; removing a field that is not on the list changes nothing.
    label.AddEdit(&a);
    label.AddEdit(&b);
    label.AddEdit(&a);
    label.AddEdit(&c);
    EXPECT_EQ(label.Edits(), (QList<TxCustomEdit *>{&a, &b, &c}));
    label.RemoveEdit(&b);
    EXPECT_EQ(label.Edits(), (QList<TxCustomEdit *>{&a, &c}));
    label.RemoveEdit(&b);
    EXPECT_EQ(label.Edits(), (QList<TxCustomEdit *>{&a, &c}));
    // The label goes first with fields on its list whose UnitsLabel is none.
}

TEST(FmtEditLabel, FieldsAddedByHandLeaveWithTheLabelOrThemselves)
{
    auto label = std::make_unique<TFmtEditLabel>();
    TFmtEditLabel other;
    TFmtEdit tiedElsewhere, untied, tied;
    auto goesFirst = std::make_unique<TFmtEdit>();
    SetUpThickness(tiedElsewhere, &other);
    // tied joins through SetUnitsLabel, so it comes first, followed by the three fields added by
    // hand; tiedElsewhere is tied to another label but also listed on this one.
    SetUpThickness(tied, label.get());
    label->AddEdit(&tiedElsewhere);
    label->AddEdit(&untied);
    label->AddEdit(goesFirst.get());
    EXPECT_EQ(label->Edits().size(), 4);

    // A field added by hand and destroyed first leaves no dangling entry behind.
    goesFirst.reset();
    EXPECT_EQ(label->Edits(), (QList<TxCustomEdit *>{&tied, &tiedElsewhere, &untied}));

    // Destroying the label clears UnitsLabel only on fields whose UnitsLabel was this label;
    // tiedElsewhere keeps its other label and stays on that label's list.
    label.reset();
    EXPECT_EQ(tied.UnitsLabel(), nullptr);
    EXPECT_EQ(tiedElsewhere.UnitsLabel(), &other);
    EXPECT_EQ(other.Edits(), QList<TxCustomEdit *>{&tiedElsewhere});
    EXPECT_EQ(untied.UnitsLabel(), nullptr);
}

TEST(FmtEditLabel, FieldsRegisterThroughTheirUnitsLabel)
{
    TFmtEditLabel first, second;
    TFmtEdit edit;
    SetUpThickness(edit, &first);
    edit.SetUnitsLabel(&first); // once only
    EXPECT_EQ(first.Edits(), QList<TxCustomEdit *>{&edit});
    EXPECT_EQ(first.text(), "mm");
    // Moving to a second label takes the field off the first and shows the current unit, "mm", on
    // the second.
    edit.SetUnitsLabel(&second);
    EXPECT_TRUE(first.Edits().isEmpty());
    EXPECT_EQ(second.Edits(), QList<TxCustomEdit *>{&edit});
    EXPECT_EQ(second.text(), "mm");
    // Passing nullptr unregisters the field without giving it a new label.
    edit.SetUnitsLabel(nullptr);
    EXPECT_TRUE(second.Edits().isEmpty());
    EXPECT_EQ(edit.UnitsLabel(), nullptr);
}

TEST(FmtEditLabel, DestroyingTheLabelFirstDetachesEveryField)
{
    // The label is created on the heap so that it can be destroyed before its three fields.
    auto label = std::make_unique<TFmtEditLabel>();
    TFmtEdit a, b, c;
    for (TFmtEdit *edit : {&a, &b, &c})
        edit->SetUnitsLabel(label.get());
    label.reset();
    for (TFmtEdit *edit : {&a, &b, &c})
        EXPECT_EQ(edit->UnitsLabel(), nullptr);
    // A field without its label still converts.
    SetUpThickness(a);
    a.SetValue(100);
    // Without a label the field still converts 100 mm to 3.94 inches.
    a.SetUnitsValue(3);
    EXPECT_EQ(a.text(), "3.94");
}

TEST(FmtEditLabel, DestroyingAFieldFirstTakesItOffTheLabel)
{
    TFmtEditLabel label;
    TFmtEdit a;
    auto b = std::make_unique<TFmtEdit>();
    a.SetUnitsLabel(&label);
    b->SetUnitsLabel(&label);
    // b is destroyed first, and the label's list drops it, leaving only a.
    b.reset();
    EXPECT_EQ(label.Edits(), QList<TxCustomEdit *>{&a});
}

TEST(FmtEditLabel, PlainLabelShowsTheUnitAndMayGoFirst)
{
    // A plain QLabel, not a TFmtEditLabel, still receives the unit name; destroying it clears the
    // field's UnitsLabel, and a later unit change runs without it, showing the value 0 as 0.0.
    auto label = std::make_unique<QLabel>();
    TFmtEdit edit;
    SetUpThickness(edit, label.get());
    edit.SetUnitsValue(3);
    EXPECT_EQ(label->text(), "inch");
    label.reset();
    EXPECT_EQ(edit.UnitsLabel(), nullptr);
    edit.SetUnitsValue(2);
    EXPECT_EQ(edit.text(), "0.0");
}

// --- Keyboard and focus -------------------------------------------------------------------

// A window with the field and a second edit to move the focus to.
class FmtEditKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        // Both edits are children of the window, so destroying m_window frees them; the raw
        // pointers are valid only while it lives.
        m_edit = new ProbeEdit(m_window.get());
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        // Each exit event records the text the field shows at that moment and checks the sender.
        m_edit->SetOnExit([this](TxCustomEdit *sender) {
            EXPECT_EQ(sender, m_edit);
            m_exits.append(sender->text());
        });
        // The window must be shown and active, or key clicks and focus changes do not reach it.
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // Focus starts on the other edit, so focusing the field is a real focus change into it.
        m_other->setFocus();
    }

    // Enters the field showing `text`, with the caret at the end.
    void Enter(const QString &text)
    {
        // The text is set before focusing, so the field records it as EnterText on entry; the
        // exits list is cleared afterwards, so a test sees only the exits it causes.
        m_edit->setText(text);
        m_edit->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(m_edit->hasFocus());
        // end(false) moves the caret to the end without selecting.
        m_edit->end(false);
        m_exits.clear();
    }

    // Keys go to whichever widget holds focus, so after the field gives up focus, presses reach
    // the other edit.
    static QWidget *Focused() { return QApplication::focusWidget(); }
    static void Type(const QString &keys) { QTest::keyClicks(Focused(), keys); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Focused(), key, mods);
    }

    std::unique_ptr<QWidget> m_window;
    ProbeEdit *m_edit = nullptr;
    QLineEdit *m_other = nullptr;
    QStringList m_exits;
};

TEST_F(FmtEditKeys, EnteringRemembersTextAndClearsModified)
{
    // A Modified flag set before entering is cleared by focusing in.
    m_edit->SetModified(true);
    Enter("12.5");
    EXPECT_EQ(m_edit->EnterText(), "12.5");
    EXPECT_FALSE(m_edit->Modified());
}

struct CharCase
{
    const char *name;
    const char *format;
    char typed;
    bool accepted;
};

void PrintTo(const CharCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditChars : public FmtEditKeys, public ::testing::WithParamInterface<CharCase>
{
};

TEST_P(FmtEditChars, FilteredByFormatKind)
{
    const CharCase &c = GetParam();
    m_edit->SetFormatStr(c.format);
    Enter("");
    Type(QString(QChar(c.typed)));
    // A refused character leaves the empty field empty and beeps once.
    EXPECT_EQ(m_edit->text(), c.accepted ? QString(QChar(c.typed)) : QString());
    EXPECT_EQ(m_edit->beeps, c.accepted ? 0 : 1);
    EXPECT_TRUE(m_edit->Modified()); // refused characters too
}

// "%f" fields take only digits, the minus sign and the point; "%g" also takes e and E, and "%d"
// drops the point. A pair takes "/" but not an exponent. "%S" and a format that is neither numeric
// nor string take any character.
const CharCase charCases[] = {
    {"FloatDigit", "%0.1f", '7', true},
    {"FloatMinus", "%0.1f", '-', true},
    {"FloatPoint", "%0.1f", '.', true},
    {"FloatRefusesLetter", "%0.1f", 'x', false},
    {"FloatRefusesExponent", "%0.1f", 'e', false},
    {"FloatRefusesSlash", "%0.1f", '/', false},
    {"FloatRefusesBlank", "%0.1f", ' ', false},
    {"GeneralExponent", "%0.5g", 'e', true},
    {"GeneralCapitalExponent", "%0.5g", 'E', true},
    {"IntegerDigit", "%d", '3', true},
    {"IntegerMinus", "%d", '-', true},
    {"IntegerRefusesPoint", "%d", '.', false},
    {"PairSlash", "%0.1f/%0.1f", '/', true},
    {"PairPoint", "%0.1f/%0.1f", '.', true},
    {"PairRefusesExponent", "%0.3g/%0.3g", 'e', false},
    {"StringAnything", "%S", 'x', true},
    {"StringSlash", "%S", '/', true},
    {"OtherFormatAnything", "xyz", 'q', true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtEditChars, ::testing::ValuesIn(charCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FmtEditKeys, RefusedCharacterMarksFieldSoLeavingReformats)
{
    Enter("12.34");
    Type("x");
    EXPECT_EQ(m_edit->text(), "12.34");
    EXPECT_EQ(m_edit->beeps, 1);
    EXPECT_TRUE(m_edit->Modified());
    // The refused "x" left Modified set, so leaving by Tab reformats 12.34 to 12.3.
    Press(Qt::Key_Tab);
    EXPECT_TRUE(m_other->hasFocus());
    EXPECT_EQ(m_edit->text(), "12.3");
}

TEST_F(FmtEditKeys, TypingOverASelectionReplacesIt)
{
    Enter("12345");
    // setSelection(2, 2) selects "34"; a typed digit replaces it and leaves the caret after it, at
    // 3.
    m_edit->setSelection(2, 2);
    Type("9");
    EXPECT_EQ(m_edit->text(), "1295");
    EXPECT_EQ(m_edit->cursorPosition(), 3);
    EXPECT_EQ(m_edit->beeps, 0);
}

TEST_F(FmtEditKeys, RefusedCharacterStillDeletesALongSelection)
{
    Enter("12345");
    m_edit->setSelection(2, 2);
    // A refused character still removes the two selected characters, leaving the caret at 2, and
    // beeps.
    Type("x");
    EXPECT_EQ(m_edit->text(), "125");
    EXPECT_EQ(m_edit->cursorPosition(), 2);
    EXPECT_EQ(m_edit->beeps, 1);
}

TEST_F(FmtEditKeys, MaxLengthHolds)
{
    Enter("12");
    m_edit->setMaxLength(3);
    // The control's own length limit stops typing at three characters.
    Type("345");
    EXPECT_EQ(m_edit->text(), "123");
}

// Each row gives the caret or selection to set, whether the field is read-only, and the expected
// text and caret.
struct BackspaceCase
{
    const char *name;
    int selStart;
    int selLength;
    bool readOnly;
    const char *shown;
    int caret;
};

void PrintTo(const BackspaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditBackspace : public FmtEditKeys, public ::testing::WithParamInterface<BackspaceCase>
{
};

TEST_P(FmtEditBackspace, RemovesTheCharacterBeforeTheSelection)
{
    const BackspaceCase &c = GetParam();
    Enter("12345");
    m_edit->setReadOnly(c.readOnly);
    if (c.selLength > 0)
        m_edit->setSelection(c.selStart, c.selLength);
    else
        m_edit->setCursorPosition(c.selStart);
    // Backspace deletes the character before the selection's start and leaves the selection
    // itself: with "34" selected in "12345" it removes "2", giving "1345" with the caret at 1.
    // With everything selected from 0, nothing is removed and the caret stays at 5.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), c.shown);
    EXPECT_EQ(m_edit->cursorPosition(), c.caret);
    // A read-only field neither changes nor marks itself modified.
    EXPECT_EQ(m_edit->Modified(), !c.readOnly);
}

const BackspaceCase backspaceCases[] = {
    {"CaretInside", 3, 0, false, "1245", 2},           {"CaretAtEnd", 5, 0, false, "1234", 4},
    {"SelectionIsNotDeleted", 2, 2, false, "1345", 1}, {"CaretAtStart", 0, 0, false, "12345", 0},
    {"SelectionFromStart", 0, 5, false, "12345", 5},   {"ReadOnly", 3, 0, true, "12345", 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtEditBackspace, ::testing::ValuesIn(backspaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FmtEditKeys, FieldThatCannotBeModifiedTakesNoInput)
{
    // With CanModify false, typed characters and Backspace are dropped without a beep and without
    // setting Modified.
    m_edit->modifiable = false;
    Enter("12");
    Type("5x");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), "12");
    EXPECT_EQ(m_edit->beeps, 0);
    EXPECT_FALSE(m_edit->Modified());
}

TEST_F(FmtEditKeys, DeleteIsTheControlsOwn)
{
    Enter("12345");
    m_edit->setCursorPosition(1);
    // Delete is handled by QLineEdit, yet the field is still marked modified.
    Press(Qt::Key_Delete);
    EXPECT_EQ(m_edit->text(), "1345");
    EXPECT_TRUE(m_edit->Modified());
}

TEST_F(FmtEditKeys, EscRevertsModifiedField)
{
    Enter("12.5");
    Type("7");
    EXPECT_EQ(m_edit->text(), "12.57");
    // Escape restores the text held at entry and clears Modified, while focus stays in the field.
    Press(Qt::Key_Escape);
    EXPECT_EQ(m_edit->text(), "12.5");
    EXPECT_FALSE(m_edit->Modified());
    EXPECT_TRUE(m_edit->hasFocus());
}

TEST_F(FmtEditKeys, EscShortcutOfTheWindowActsOnlyWhileFieldUnmodified)
{
    int triggered = 0;
    QAction escape(m_window.get());
    escape.setShortcut(Qt::Key_Escape);
    m_window->addAction(&escape);
    // The window's Escape action counts its triggers: the field uses the first Escape to revert,
    // and the second, with nothing left to revert, reaches the action.
    QObject::connect(&escape, &QAction::triggered, [&triggered] { ++triggered; });
    Enter("1.0");
    Type("5");
    Press(Qt::Key_Escape);
    EXPECT_EQ(m_edit->text(), "1.0");
    EXPECT_EQ(triggered, 0);
    Press(Qt::Key_Escape);
    EXPECT_EQ(triggered, 1);
}

TEST_F(FmtEditKeys, EnterValidatesAndKeepsFocusOnCorrection)
{
    m_edit->SetRangeHi(100);
    Enter("0.0");
    m_edit->selectAll();
    Type("150");
    // 150 is above 100 beyond the tolerance, so Return corrects it to the bound, reports one error
    // and keeps focus; a valid 50 confirmed with Enter is only reformatted.
    Press(Qt::Key_Return);
    EXPECT_EQ(m_edit->text(), "100.0");
    EXPECT_EQ(m_edit->validationErrors, 1);
    EXPECT_TRUE(m_edit->hasFocus());
    m_edit->selectAll();
    Type("50");
    Press(Qt::Key_Enter);
    EXPECT_EQ(m_edit->text(), "50.0");
    EXPECT_EQ(m_edit->validationErrors, 1);
}

TEST_F(FmtEditKeys, LeavingOutOfRangeTakesFocusBackUntilSeen)
{
    m_edit->SetRangeLo(0.1);
    m_edit->SetRangeHi(0.9);
    Enter("0.5");
    m_edit->selectAll();
    Type("0.95");
    // Leaving with 0.95, above 0.9, corrects the text, counts one error and pulls focus back; the
    // exit event still fires and Modified stays set, so the next Tab validates again.
    Press(Qt::Key_Tab);
    EXPECT_TRUE(m_edit->hasFocus());
    EXPECT_EQ(m_edit->text(), "0.9");
    EXPECT_EQ(m_edit->validationErrors, 1);
    EXPECT_TRUE(m_edit->Modified());
    EXPECT_EQ(m_exits, QStringList{"0.9"}); // the exit event sees the corrected text

    // The second Tab finds 0.9 in range, so there is no new error, focus moves and a second exit
    // is reported.
    Press(Qt::Key_Tab);
    EXPECT_TRUE(m_other->hasFocus());
    EXPECT_EQ(m_edit->validationErrors, 1);
    EXPECT_EQ(m_exits, (QStringList{"0.9", "0.9"}));
}

TEST_F(FmtEditKeys, LeavingWithinToleranceIsAllowed)
{
    m_edit->SetRangeLo(0.1);
    m_edit->SetRangeHi(0.9);
    Enter("0.5");
    m_edit->selectAll();
    Type("0.904");
    // A mouse focus change also validates; 0.904 lies within 0.9 × 1.005, so focus may leave, with
    // the text formatted to 0.9 and no error.
    m_other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(m_other->hasFocus());
    EXPECT_EQ(m_edit->text(), "0.9");
    EXPECT_EQ(m_edit->validationErrors, 0);
    EXPECT_EQ(m_exits, QStringList{"0.9"});
}

TEST_F(FmtEditKeys, UnchangedFieldIsNotReformattedOnLeaving)
{
    Enter("12.34");
    // Nothing was changed, so Modified stays false and leaving does not reformat 12.34.
    Press(Qt::Key_Tab);
    EXPECT_TRUE(m_other->hasFocus());
    EXPECT_EQ(m_edit->text(), "12.34");
}

TEST_F(FmtEditKeys, SwitchingWindowsIsNotLeaving)
{
    m_edit->SetRangeHi(100);
    Enter("5.0");
    // Typing "00" after "5.0" gives "5.000". Activating another window does not count as leaving:
    // there is no reformat and no exit event, and Modified and EnterText are kept.
    Type("00");
    QWidget popup;
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_EQ(m_edit->text(), "5.000");
    EXPECT_TRUE(m_exits.isEmpty());
    popup.hide();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    EXPECT_TRUE(m_edit->Modified());
    EXPECT_EQ(m_edit->EnterText(), "5.0");
}

TEST_F(FmtEditKeys, PastedTextIsCleanedAtValidation)
{
    Enter("");
    QApplication::clipboard()->setText("1 2.5");
    // Ctrl+V inserts "1 2.5" as it is, blank included; Tab then cleans it to 12.5.
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_edit->text(), "1 2.5");
    EXPECT_TRUE(m_edit->Modified());
    Press(Qt::Key_Tab);
    EXPECT_EQ(m_edit->text(), "12.5");
}

TEST_F(FmtEditKeys, CopyAndCutAreTheControlsOwn)
{
    Enter("42.5");
    m_edit->setSelection(0, 2);
    // Ctrl+C and Ctrl+X act as in a plain QLineEdit, with no beep.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "42");
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(m_edit->text(), ".5");
    EXPECT_EQ(m_edit->beeps, 0);
}

TEST_F(FmtEditKeys, CommitEditValidatesReportsLeftAndClearsModified)
{
    m_edit->SetRangeHi(100);
    Enter("0.0");
    m_edit->selectAll();
    Type("150");
    // CommitEdit corrects the value, counts the error and reports an exit as leaving would, then
    // clears Modified, all without a focus change.
    m_edit->CommitEdit();
    EXPECT_EQ(m_edit->text(), "100.0");
    EXPECT_EQ(m_exits, QStringList{"100.0"});
    EXPECT_EQ(m_edit->validationErrors, 1);
    EXPECT_FALSE(m_edit->Modified());
}

// The field in a dialog with a default (OK) and a cancel button.
class FmtEditDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog = std::make_unique<QDialog>();
        auto *layout = new QVBoxLayout(m_dialog.get());
        m_edit = new ProbeEdit(m_dialog.get());
        auto *ok = new QPushButton("OK", m_dialog.get());
        auto *cancel = new QPushButton("Cancel", m_dialog.get());
        // OK is the default button, so a Return that the field lets through presses it; the click
        // lambdas count presses, and finished records each result code.
        ok->setDefault(true);
        layout->addWidget(m_edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        QObject::connect(ok, &QPushButton::clicked, m_dialog.get(), [this] {
            ++m_okClicks;
            m_dialog->accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, m_dialog.get(), [this] {
            ++m_cancelClicks;
            m_dialog->reject();
        });
        QObject::connect(m_dialog.get(), &QDialog::finished, m_dialog.get(),
                         [this](int result) { m_results.append(result); });
        // The range is 0 to 100, so "150" needs correcting.
        m_edit->SetRangeHi(100);
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
        m_edit->setFocus();
        ASSERT_TRUE(m_edit->hasFocus());
        // Everything is selected, so the digits typed replace "0.0".
        m_edit->selectAll();
    }

    void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    void Type(const QString &keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }

    std::unique_ptr<QDialog> m_dialog;
    ProbeEdit *m_edit = nullptr;
    int m_okClicks = 0;
    int m_cancelClicks = 0;
    QList<int> m_results;
};

TEST_F(FmtEditDialog, EscRevertsModifiedFieldBeforeCancellingTheDialog)
{
    Type("5");
    // The first Escape only reverts and the dialog stays open; the second Escape closes it as
    // Rejected.
    Press(Qt::Key_Escape);
    EXPECT_EQ(m_edit->text(), "0.0");
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_results.isEmpty());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_results, QList<int>{QDialog::Rejected});
    EXPECT_EQ(m_okClicks, 0);
}

TEST_F(FmtEditDialog, EnterWithValidValueReformatsAndReachesTheDefaultButton)
{
    Type("5");
    // 5 is in range, so Return reformats it to 5.0 and still reaches the default button, which
    // accepts.
    Press(Qt::Key_Return);
    EXPECT_EQ(m_edit->text(), "5.0");
    EXPECT_EQ(m_okClicks, 1);
    EXPECT_EQ(m_results, QList<int>{QDialog::Accepted});
}

TEST_F(FmtEditDialog, EnterWithCorrectedValueKeepsTheDialogOpen)
{
    Type("150");
    // A corrected value takes the Return for itself; a second Return, with 100.0 now in range,
    // presses OK.
    Press(Qt::Key_Return);
    EXPECT_EQ(m_edit->text(), "100.0");
    EXPECT_EQ(m_edit->validationErrors, 1);
    EXPECT_EQ(m_okClicks, 0);
    EXPECT_TRUE(m_dialog->isVisible());
    Press(Qt::Key_Return);
    EXPECT_EQ(m_okClicks, 1);
    EXPECT_EQ(m_results, QList<int>{QDialog::Accepted});
    EXPECT_EQ(m_cancelClicks, 0);
}

} // namespace

// --- Length limit -------------------------------------------------------------------------

namespace {

TEST(FmtEditMaxLength, LimitNeverChangesAValueTheProgramShows)
{
    TFmtEdit edit;
    edit.SetFormatStr("%d");
    // SetMaxLength does not cut text set by SetValue or SetText: 1234567 stays seven characters
    // long and reads back whole.
    edit.SetMaxLength(6);
    edit.SetValue(1234567);
    EXPECT_EQ(edit.text(), "1234567");
    EXPECT_EQ(edit.GetValue(), QVariant(qlonglong(1234567)));
    edit.SetText("123456789");
    EXPECT_EQ(edit.text(), "123456789");
    edit.setMaxLength(3); // the control's own name sets the same limit
    EXPECT_EQ(edit.MaxLength(), 3);
    EXPECT_EQ(edit.text(), "123456789");
}

TEST_F(FmtEditKeys, FormattedValueLongerThanTheLimitIsShownWhole)
{
    // "1e7" fits in four characters; formatting on leaving gives "1e+07", five characters, which
    // is shown whole and reads back as 1e7.
    m_edit->SetFormatStr("%0.5g");
    m_edit->SetMaxLength(4);
    Enter("");
    Type("1e7");
    EXPECT_EQ(m_edit->text(), "1e7");
    Press(Qt::Key_Tab);
    EXPECT_EQ(m_edit->text(), "1e+07");
    EXPECT_EQ(m_edit->GetValue().toDouble(), 1e7);
}

TEST_F(FmtEditKeys, TypingBeyondTheLimitBeepsButEditsWithinALongerTextStillWork)
{
    m_edit->SetFormatStr("%S");
    m_edit->SetMaxLength(4);
    // The text already holds six characters against a limit of 4: typing "7" is refused with a
    // beep, but replacing one selected character keeps the length and is allowed. Then, from the
    // caret after "x" at 2, two Backspaces remove "x" and "1" to leave "3456", and "y" is refused
    // because that length equals the limit.
    Enter("123456");
    Type("7");
    EXPECT_EQ(m_edit->text(), "123456");
    EXPECT_EQ(m_edit->beeps, 1);
    m_edit->setSelection(1, 1);
    Type("x");
    EXPECT_EQ(m_edit->text(), "1x3456") << "a replacement keeps the length";
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), "3456");
    Type("y");
    EXPECT_EQ(m_edit->text(), "3456");
    EXPECT_EQ(m_edit->beeps, 2);
}

TEST_F(FmtEditKeys, PasteIsCutToTheRoomLeftWithABeep)
{
    m_edit->SetFormatStr("%S");
    m_edit->SetMaxLength(5);
    // "12" leaves room for three of five characters, so pasting "34567" inserts "345" and beeps.
    // Selecting "123" then frees three places, so Shift+Insert puts "345" in their place, leaving
    // "34545".
    Enter("12");
    QApplication::clipboard()->setText("34567");
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_edit->text(), "12345");
    EXPECT_EQ(m_edit->beeps, 1);
    EXPECT_TRUE(m_edit->Modified());
    m_edit->setSelection(0, 3);
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(m_edit->text(), "34545") << "the selection's room is used";
    EXPECT_EQ(m_edit->beeps, 2);
}

// A field whose edit menu can be reached, as its context menu builds it.
class MenuEdit : public TFmtEdit
{
public:
    using TFmtEdit::CreateEditMenu;
};

TEST(FmtEditMaxLength, ContextMenuPasteKeepsWithinTheLimit)
{
    MenuEdit edit;
    edit.SetFormatStr("%S");
    edit.SetMaxLength(3);
    edit.SetText("ab");
    edit.end(false);
    QApplication::clipboard()->setText("cdef");
    // The caller owns the menu CreateEditMenu returns, here through the unique_ptr; Paste is found
    // by its text with the accelerator ampersands removed.
    std::unique_ptr<QMenu> menu(edit.CreateEditMenu());
    QAction *paste = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().remove('&').startsWith("Paste"))
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    // A limit of 3 with "ab" leaves room for only the first of "cdef".
    EXPECT_EQ(edit.text(), "abc");
}

// --- Decimal separators typed or pasted -----------------------------------------------------

struct InsertionCase
{
    // before and after are the text on either side of the insertion point or selection, and
    // inserted is the typed or pasted text; pair says whether the format is a pair, and expected
    // is the text to insert with commas turned into points, or nullopt for a refusal.
    const char *name;
    const char *before, *inserted, *after;
    bool pair;
    std::optional<std::string> expected;
};

void PrintTo(const InsertionCase &c, std::ostream *os)
{
    *os << c.name;
}

class RealNumberInsertionTest : public ::testing::TestWithParam<InsertionCase>
{
};

TEST_P(RealNumberInsertionTest, CommaIsThePointAndASecondSeparatorIsRefused)
{
    const InsertionCase &c = GetParam();
    // Each number, split at "/" only for a pair, may hold one decimal separator, and none after an
    // exponent E. Text without a separator is never refused, even beside text that already has two
    // points.
    EXPECT_EQ(RealNumberInsertion(c.before, c.inserted, c.after, c.pair), c.expected);
}

const InsertionCase insertionCases[] = {
    {"TypedCommaIsThePoint", "12", ",", "", false, "."},
    {"PastedCommaIsThePoint", "", "12,5", "", false, "12.5"},
    {"PointAfterATypedComma", "1.2", ".", "", false, std::nullopt},
    {"CommaAfterAPoint", "1.2", ",", "", false, std::nullopt},
    {"CommaBeforeAPointLaterInTheText", "1", ",", "2.5", false, std::nullopt},
    {"PastedTextWithCommaAndPoint", "", "1,2.5", "", false, std::nullopt},
    {"PastedTextWithTwoPoints", "", "1.2.5", "", false, std::nullopt},
    {"PastedNextToAPoint", "1.", "25", "", false, "25"},
    {"ReplacingTheSelectedPoint", "1", ",", "5", false, "."},
    {"CommaInTheExponent", "1E2", ",", "", false, std::nullopt},
    {"CommaBeforeTheExponent", "1", ",", "E2", false, "."},
    {"TextWithoutSeparatorIsNeverRefused", "1.2.5", "7", "", false, "7"},
    {"EachNumberOfAPairHasItsPoint", "1.5/2", ",", "", true, "."},
    {"SecondPointInAPairsSecondNumber", "1.5/2.5", ",", "", true, std::nullopt},
    {"SecondPointInAPairsFirstNumber", "1.5", ",", "/2", true, std::nullopt},
    {"PastedPair", "", "1,5/2,5", "", true, "1.5/2.5"},
    {"SlashSplitsOnlyPairs", "1.5/2", ",", "", false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, RealNumberInsertionTest, ::testing::ValuesIn(insertionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The C library's and Qt's locale for the life of the object.
class LocaleScope
{
public:
    explicit LocaleScope(const char *name) : m_c(name)
    {
        // Qt gets the name's part before the dot, so "de_DE.UTF-8" becomes QLocale("de_DE").
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(u'.', 0, 0)));
    }
    ~LocaleScope() { QLocale::setDefault(m_saved); }
    bool available() const { return m_c.available(); }

private:
    TestSupport::ScopedLocale m_c;
    // m_saved is default-constructed before the constructor body runs, so it holds Qt's default
    // locale from before the change, and the destructor restores it.
    QLocale m_saved;
};

// Each separator test runs once with a point locale and once with a comma locale, reusing the same
// field.
const char *const separatorLocales[] = {"C", "de_DE.UTF-8"};

struct SeparatorTypingCase
{
    const char *name;
    const char *format;
    const char *typed;
    const char *shown; // as typed, before validation
    // beeps is the expected count of refused characters, and validated is the text after Tab.
    int beeps;
    const char *validated;
};

void PrintTo(const SeparatorTypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class FmtEditSeparators : public FmtEditKeys,
                          public ::testing::WithParamInterface<SeparatorTypingCase>
{
};

TEST_P(FmtEditSeparators, TypedCommaIsThePointInRealNumberFieldsOnly)
{
    const SeparatorTypingCase &c = GetParam();
    for (const char *name : separatorLocales) {
        LocaleScope locale(name);
        if (!locale.available()) {
            // A missing locale fails this test rather than skipping it, and the loop goes on to
            // the next locale.
            ADD_FAILURE() << name << " is not installed";
            continue;
        }
        m_edit->SetFormatStr(c.format);
        // The field is reused across locales, so beeps are reset here and focus goes back to
        // m_other at the end, which makes the next entry a fresh one.
        m_edit->beeps = 0;
        Enter("");
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(m_edit->text(), c.shown) << name;
        EXPECT_EQ(m_edit->beeps, c.beeps) << name;
        Press(Qt::Key_Tab);
        EXPECT_EQ(m_edit->text(), c.validated) << name;
        m_other->setFocus();
    }
}

// In "1,2.5" the point after the comma is refused, and in "1e2,5" the comma in the exponent is
// refused, giving 1e25. In "1,5,5/2" the second comma is refused and 1.55 is shown as 1.6. "%d"
// refuses the comma, while "%S" keeps it.
const SeparatorTypingCase separatorTypingCases[] = {
    {"FloatComma", "%0.1f", "12,5", "12.5", 0, "12.5"},
    {"FloatLeadingComma", "%0.2f", ",5", ".5", 0, "0.50"},
    {"FloatCommaThenPoint", "%0.2f", "1,2.5", "1.25", 1, "1.25"},
    {"FloatPointThenComma", "%0.2f", "1.2,5", "1.25", 1, "1.25"},
    {"FloatSecondPoint", "%0.2f", "1.2.5", "1.25", 1, "1.25"},
    {"GeneralCommaInExponent", "%0.5g", "1e2,5", "1e25", 1, "1e+25"},
    {"PairCommas", "%0.1f/%0.1f", "1,5/2,5", "1.5/2.5", 0, "1.5/2.5"},
    {"PairSecondCommaInOneNumber", "%0.1f/%0.1f", "1,5,5/2", "1.55/2", 1, "1.6/2.0"},
    {"IntegerRefusesComma", "%d", "12,5", "125", 1, "125"},
    {"TextKeepsComma", "%S", "12,5", "12,5", 0, "12,5"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtEditSeparators, ::testing::ValuesIn(separatorTypingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FmtEditKeys, PastedOrDroppedCommaIsThePointAndASecondSeparatorIsRefusedWhole)
{
    // The field is set up with "%0.1f" in millimetres.
    SetUpThickness(*m_edit);
    for (const char *name : separatorLocales) {
        LocaleScope locale(name);
        ASSERT_TRUE(locale.available()) << name;
        m_edit->beeps = 0;
        Enter("");
        QApplication::clipboard()->setText("12,5");
        Press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_edit->text(), "12.5") << name;
        Press(Qt::Key_Return);
        // After Return, GetValue yields 12.5 as a double, not as text.
        EXPECT_EQ(m_edit->GetValue(), QVariant(12.5)) << name;

        // A second separator: the paste is refused whole, with a beep.
        for (const char *pasted : {"1,2.5", "1.2,5", ",5"}) {
            Enter("3.5");
            QApplication::clipboard()->setText(QString::fromLatin1(pasted));
            Press(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(m_edit->text(), "3.5") << name << " " << pasted;
        }
        EXPECT_EQ(m_edit->beeps, 3) << name;

        // Over a selection that holds the point, the pasted comma replaces it.
        Enter("3.5");
        // The selection covers ".5", so its point is not counted and ",25" goes in as ".25".
        m_edit->setSelection(1, 2);
        QApplication::clipboard()->setText(",25");
        Press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(m_edit->text(), "3.25") << name;

        // Dropped text follows the same rule.
        Enter("");
        QMimeData dropped;
        dropped.setText("7,5");
        // A drop event is built by hand and passed to the field; the second drop of "7,5" into
        // "7.5" would add a second point, so it is refused and the event is left unaccepted.
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, {});
        m_edit->dropEvent(&drop);
        EXPECT_EQ(m_edit->text(), "7.5") << name;
        QDropEvent second(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, {});
        m_edit->dropEvent(&second);
        EXPECT_EQ(m_edit->text(), "7.5") << name << ": a second separator is refused";
        EXPECT_FALSE(second.isAccepted());
    }
}

TEST(FmtEditMenuPaste, TakesTheCommaAsThePoint)
{
    MenuEdit edit;
    // Paste through the context menu follows the same comma rule as Ctrl+V.
    edit.SetFormatStr("%0.1f");
    edit.SetText("");
    QApplication::clipboard()->setText("12,5");
    std::unique_ptr<QMenu> menu(edit.CreateEditMenu());
    QAction *paste = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().remove('&').startsWith("Paste"))
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(edit.text(), "12.5");
}

} // namespace

/*
 * Checks that TNumberEditModel gives the same format string, the same text and the same parsed
 * value as a TFmtEdit widget set up from the same TNumberEditSetup. The check covers each setup,
 * in metric and imperial units, over values that include zero, negatives, tiny and large numbers,
 * and near-rounding cases such as 9.99999.
 */
#include "CompositeData.h"

#include "TestSupport.h"
#include "TxFmtEdit.h"

#include <gtest/gtest.h>

namespace {

// The result fields and the thickness field round exactly as the designer's formatted edits
// set up with the same constants.
TEST(NumberEditModel, RoundsAsTheFormattedEditField)
{
    const TNumberEditSetup setups[]
        = {ThicknessEdSetup, LoEdSetup, UoEdSetup, CpEdSetup, RFractEdSetup};
    const double values[] = {0,       0.26888049,  3.125,  52.7777777, 0.82648, 315.55,
                             -12.345, 1234567.891, 1.5e-7, 0.05,       9.99999, 10000};
    for (const TUnitSystem system : {TUnitSystem::Metric, TUnitSystem::Imperial}) {
        for (const TNumberEditSetup &setup : setups) {
            TNumberEditModel model(setup);
            TFmtEdit edit;
            // Every field of the setup is copied to the widget, so both start from one
            // configuration.
            edit.SetFormatStr(
                QString::fromUtf8(setup.FormatStr.data(), qsizetype(setup.FormatStr.size())));
            edit.SetFormatType(setup.FormatType);
            edit.SetSigDigs(setup.SigDigs);
            edit.SetUnitsType(setup.Units.UnitsType);
            edit.SetUnitsBase(setup.Units.UnitsBase);
            edit.SetUnitsValue(setup.Units.UnitsValue);
            // A setup without units keeps its own UnitsValue; otherwise the unit system's index
            // replaces it on both sides.
            if (setup.Units.UnitsType != utNone) {
                const int index = system == TUnitSystem::Metric
                                      ? MetricUnits(setup.Units.UnitsType)
                                      : ImperialUnits(setup.Units.UnitsType);
                edit.SetUnitsValue(index);
                model.SetUnitsValue(index);
            }
            // The format strings must agree before the texts are compared.
            EXPECT_EQ(model.FormatStr(), edit.FormatStr().toStdString());
            for (const double value : values) {
                edit.SetValue(value);
                const std::string text = model.Text(value);
                EXPECT_EQ(text, edit.text().toStdString())
                    << setup.FormatStr << " " << int(setup.Units.UnitsType) << " " << value;
                // Reading back the model's own text must give the widget's value, so both round
                // trips agree.
                EXPECT_EQ(model.Value(text), edit.GetValue().toDouble()) << text;
            }
        }
    }
}

} // namespace

/*
 * Tests the reading, calculation and writing of composites, the layered walls stored as INI
 * sections in composition.dat whose LineN entries give a material from materials.dat and a
 * thickness in mm. The CompositeData fixture writes a materials file into a temporary folder and
 * offers helpers that write a composites text, read one composite into its layers, missing
 * materials, notes and error, and turn a reading into the designer's table view. Table-driven
 * suites cover the parsing of layer lines, the layer table's Rt, Uo, Cw, Lo and Ri/Rt at each
 * column's display rounding, and the clamping of thicknesses. Later tests cover writing under a
 * DataFileLock, refreshing every composite, section names that differ only in case, and reading
 * each file once for an operation over many composites.
 */
#include "CompositeData.h"

#include "DataFileLock.h"
#include "Format.h"
#include "IniText.h"
#include "NumberText.h"
#include "TempFolderTest.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

using TestSupport::TempFolderTest;

using TestSupport::modeOf;

// Brick and Plaster are conductive, Outside and Inside have a fixed R, Cavity has both L and R,
// and Bad has k=nan so that it cannot be used; "Brick, common" holds a comma so that a line can
// only be split at its last one. Every line ends in \r\n.
constexpr const char *Materials = "[Brick]\r\nL=110\r\nk=0.77\r\nro=1700\r\ncp=1.0\r\n"
                                  "[Plaster]\r\nL=15\r\nk=0.5\r\nro=1300\r\ncp=1\r\n"
                                  "[Outside]\r\nR=0.04\r\n"
                                  "[Inside]\r\nR=0.13\r\n"
                                  "[Cavity]\r\nL=50\r\nR=0.18\r\n"
                                  "[Bad]\r\nk=nan\r\nro=1000\r\n"
                                  "[Brick, common]\r\nk=0.9\r\nro=1800\r\ncp=0.8\r\n";

class CompositeData : public TempFolderTest
{
protected:
    // materials.dat is written for each test, but composition.dat only gets its path; each test
    // writes it, directly or through readComposite.
    void SetUp() override
    {
        m_materials = write("materials.dat", Materials);
        m_composites = path("composition.dat");
    }

    // Opens a fresh TMaterialsDatabase on every call so that a materials file rewritten by the
    // test is what gets read. The thickness column's field is passed so that file thicknesses are
    // clamped to that column's range.
    TCompositeReading readComposite(const std::string &composites, const std::string &name)
    {
        write("composition.dat", composites);
        TMaterialsDatabase materials(m_materials);
        return ReadComposite(m_composites, name, materials, materials.ReadNames(),
                             m_units.Columns.Field(lcThickness));
    }

    // ShowComposite throws the reading's error if the reading stopped, as
    // ShowingAReadingThatStoppedRaisesItsError checks.
    TCompositeView show(const std::string &composites, const std::string &name)
    {
        return ShowComposite(readComposite(composites, name), m_units);
    }

    std::string m_materials;
    std::string m_composites;
    // Default-constructed units show lengths in mm, as the expected texts such as "0.0 mm to
    // 10000.0 mm" show; tests switch to imperial through SetUnitSystem.
    TDesignerUnits m_units;
};

// --- Reading ---------------------------------------------------------------------------------

struct ReadCase
{
    const char *name;
    const char *section;                                // the lines of composite "W"
    // Thickness after clamping, so a line with -100 expects 0 here.
    std::vector<std::pair<std::string, double>> layers; // material, thickness used (mm)
    std::vector<std::string> missing;
    // Number N of the LineN entry the expected error names, which is also checked in the error's
    // message.
    int errorLine; // 0: none
    // Count of notes expected, here the notes about clamped thicknesses.
    size_t notes;
};

// Lets gtest print a failing case by its name rather than by the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingComposites : public CompositeData, public ::testing::WithParamInterface<ReadCase>
{
};

// Besides Line and Composite, the error's text must name the composite, the LineN key and the
// composites file's path.
TEST_P(ReadingComposites, SplitsLinesAtTheLastCommaAndLooksMaterialsUp)
{
    const ReadCase &c = GetParam();
    const TCompositeReading reading = readComposite(std::string("[W]\r\n") + c.section, "W");
    ASSERT_EQ(reading.Layers.size(), c.layers.size());
    for (size_t i = 0; i < c.layers.size(); ++i) {
        EXPECT_EQ(reading.Layers[i].Material, c.layers[i].first) << i;
        EXPECT_EQ(reading.Layers[i].Thickness, c.layers[i].second) << i;
    }
    EXPECT_EQ(reading.Missing, c.missing);
    EXPECT_EQ(reading.Notes.size(), c.notes);
    if (c.errorLine == 0) {
        EXPECT_FALSE(reading.Error) << reading.Error->what();
    } else {
        ASSERT_TRUE(reading.Error);
        EXPECT_EQ(reading.Error->Line(), c.errorLine);
        EXPECT_EQ(reading.Error->Composite(), "W");
        const std::string message = reading.Error->what();
        EXPECT_NE(message.find("Composite \"W\""), std::string::npos) << message;
        EXPECT_NE(message.find("Line" + std::to_string(c.errorLine)), std::string::npos) << message;
        EXPECT_NE(message.find(m_composites), std::string::npos) << message;
    }
}

// Traces: "Brick, common, 110.0" splits at its last comma into "Brick, common" and 110; "Brick,
// 110," has an empty last field, so the field before it is the thickness and "Brick, 110" becomes
// a missing name; Count=2000000000 reads Line1 and Line2, then fails on Line3; 1e999 overflows a
// double and stops at Line1; -100 becomes 0 and 20000 becomes 10000 with one note each, while
// 10040 lies within 0.5 % of 10000 (that is, up to 10050) and passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadingComposites,
    ::testing::Values(
        ReadCase{"NameWithCommas",
                 "Count=2\r\nLine1=Brick, common, 110.0\r\nLine2=Brick,110\r\n",
                 {{"Brick, common", 110}, {"Brick", 110}},
                 {},
                 0,
                 0},
        ReadCase{"NameMatchesWithoutRegardToCase",
                 "Count=1\r\nLine1=bRICK, 1e2\r\n",
                 {{"bRICK", 100}},
                 {},
                 0,
                 0},
        ReadCase{"BlankBeforeTheCommaStaysInTheName",
                 "Count=1\r\nLine1=Brick , 110\r\n",
                 {{"Brick ", 110}},
                 {"Brick "},
                 0,
                 0},
        ReadCase{"TrailingCommaTakesTheFieldBeforeIt",
                 "Count=1\r\nLine1=Brick, 110,\r\n",
                 {{"Brick, 110", 110}},
                 {"Brick, 110"},
                 0,
                 0},
        ReadCase{"MissingTwiceIsReportedTwice",
                 "Count=3\r\nLine1=Stone, 10\r\nLine2=Brick, 5\r\nLine3=Stone, 20\r\n",
                 {{"Stone", 10}, {"Brick", 5}, {"Stone", 20}},
                 {"Stone", "Stone"},
                 0,
                 0},
        ReadCase{"NotFiniteMaterialIsReportedLikeAMissingOne",
                 "Count=1\r\nLine1=Bad, 10\r\n",
                 {{"Bad", 10}},
                 {"Bad (k is not a finite number)"},
                 0,
                 0},
        ReadCase{"CountInHexadecimal", "Count=0x1\r\nLine1=Brick, 1\r\n", {{"Brick", 1}}, {}, 0, 0},
        ReadCase{"NegativeCountReadsNothing", "Count=-5\r\nLine1=Brick, 1\r\n", {}, {}, 0, 0},
        ReadCase{"UnreadableCountReadsNothing", "Count=two\r\nLine1=Brick, 1\r\n", {}, {}, 0, 0},
        ReadCase{"AbsurdCountStopsAtTheFirstMissingLine",
                 "Count=2000000000\r\nLine1=Brick, 1\r\nLine2=Brick, 2\r\n",
                 {{"Brick", 1}, {"Brick", 2}},
                 {},
                 3,
                 0},
        ReadCase{"ThicknessNotANumberStopsTheReading",
                 "Count=3\r\nLine1=Brick, 1\r\nLine2=Brick, thick\r\nLine3=Brick, 3\r\n",
                 {{"Brick", 1}},
                 {},
                 2,
                 0},
        ReadCase{"LineWithoutCommaStopsTheReading", "Count=1\r\nLine1=110\r\n", {}, {}, 1, 0},
        ReadCase{"EmptyLineStopsTheReading", "Count=1\r\nLine1=\r\n", {}, {}, 1, 0},
        ReadCase{"ThicknessBeyondADoubleStopsTheReading",
                 "Count=1\r\nLine1=Brick, 1e999\r\n",
                 {},
                 {},
                 1,
                 0},
        // A thickness from the file is clamped as the column's editor clamps a typed one: a
        // zero bound has no tolerance, a non-zero one 0.5 %.
        ReadCase{"NegativeThicknessIsClamped",
                 "Count=1\r\nLine1=Brick, -100.0\r\n",
                 {{"Brick", 0}},
                 {},
                 0,
                 1},
        ReadCase{"ThicknessFarAboveTheRangeIsClamped",
                 "Count=1\r\nLine1=Brick, 20000\r\n",
                 {{"Brick", 10000}},
                 {},
                 0,
                 1},
        ReadCase{"ThicknessJustAboveTheRangePasses",
                 "Count=1\r\nLine1=Brick, 10040\r\n",
                 {{"Brick", 10040}},
                 {},
                 0,
                 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A materials file that does not exist is no error: every layer's material is reported missing,
// with MaterialIndex -1.
TEST_F(CompositeData, ReadingAMissingMaterialsFileReportsEveryMaterial)
{
    write("composition.dat", "[W]\r\nCount=2\r\nLine1=Brick, 1\r\nLine2=Outside, 0\r\n");
    TMaterialsDatabase materials(path("nothing.dat"));
    EXPECT_TRUE(materials.ReadNames().empty());
    const TCompositeReading reading
        = ReadComposite(m_composites, "W", materials, {}, m_units.Columns.Field(lcThickness));
    EXPECT_EQ(reading.Missing, (std::vector<std::string>{"Brick", "Outside"}));
    EXPECT_EQ(reading.Layers[0].MaterialIndex, -1);
    EXPECT_FALSE(reading.Error);
}

// Names keep the file's order, and IndexOfName matches without regard to case, giving -1 for an
// unknown name or an empty list. An unknown material sums up as zeros. R takes L in mm to metres:
// 0.001 x 110 / 0.77 = 0.142857.
TEST_F(CompositeData, MaterialsKeepFileOrderAndSummarise)
{
    TMaterialsDatabase materials(m_materials);
    EXPECT_EQ(materials.ReadNames(),
              (std::vector<std::string>{"Brick", "Plaster", "Outside", "Inside", "Cavity", "Bad",
                                        "Brick, common"}));
    EXPECT_EQ(IndexOfName(materials.ReadNames(), "plaster"), 1);
    EXPECT_EQ(IndexOfName(materials.ReadNames(), "Stone"), -1);
    EXPECT_EQ(IndexOfName({}, "Stone"), -1);
    EXPECT_EQ(materials.Summary("Brick"), "k=0.7700, ro=1700, Cp=1.000");
    EXPECT_EQ(materials.Summary("Cavity"), "R=0.1800");
    EXPECT_EQ(materials.Summary("Stone"), "k=0.0000, ro=0, Cp=0.000");
    const TMaterial cavity = materials.Read("CAVITY");
    EXPECT_EQ(cavity.L, 50);
    EXPECT_EQ(cavity.R, 0.18);
    // A conductive material gets the resistance of its thickness; a fixed one keeps its own.
    EXPECT_DOUBLE_EQ(LayerPropertiesOf(materials.Read("Brick"), 110).R, 0.001 * 110 / 0.77);
    EXPECT_EQ(LayerPropertiesOf(cavity, 25).R, 0.18);
}

TEST_F(CompositeData, CompositeNamesAreSortedWithoutRegardToCase)
{
    write("composition.dat", "[b]\r\n[A]\r\n[c]\r\n[B2]\r\n");
    // The order ignores case, so "b" comes before "B2", and a file that does not exist gives no
    // names.
    EXPECT_EQ(ReadCompositeNames(m_composites), (std::vector<std::string>{"A", "b", "B2", "c"}));
    EXPECT_TRUE(ReadCompositeNames(path("none.dat")).empty());
}

// --- The table and the calculation -----------------------------------------------------------

TEST_F(CompositeData, ThreeLayerWorkedExampleAsTheDesignerShowsAndStoresIt)
{
    // Heavy 100 mm at k 1 gives R 0.1, Gap gives 0.2 and Light 10 mm at k 0.5 gives 0.02: Rt 0.32,
    // Uo 3.125. Cw = (100 x 2000 x 0.9 + 10 x 1000 x 1.0) / 3600 = 52.78, and Lo = 160. The
    // capacity centre lies 104.47 mm inside, so Ri = 0.02 + 0.2 + (104.47 - 60) x 0.1 / 100 =
    // 0.2645, and Ri/Rt is 0.8265, shown as 0.8.
    write("materials.dat", "[Heavy]\r\nk=1.0\r\nro=2000\r\ncp=0.9\r\n[Gap]\r\nR=0.2\r\n"
                           "[Light]\r\nk=0.5\r\nro=1000\r\ncp=1.0\r\n");
    const TCompositeView view
        = show("[Ex]\r\nCount=3\r\nLine1=Heavy, 100\r\nLine2=Gap, 50\r\nLine3=Light, 10\r\n", "Ex");
    EXPECT_EQ(view.Results.UoText, "3.125");
    EXPECT_EQ(view.Results.CwText, "52.8");
    EXPECT_EQ(view.Results.eText, "0.8");
    EXPECT_EQ(view.Results.LoText, "160.0");
    EXPECT_NEAR(view.Result.RiRt, 0.82648, 5e-6);
    ASSERT_EQ(view.Rows.size(), 3u);
    const std::array<std::string, LayerColumnCount> row2
        = {"2", "Gap", "50.0", "0.2000", "0", "0", "0"};
    EXPECT_EQ(view.Rows[1].Text, row2);
    EXPECT_EQ(view.Rows[0].Text[lcResistance], "0.1000");
    EXPECT_EQ(view.Rows[2].Text[lcResistance], "0.0200");

    // The stored lines come in the order Uo, Cw, e, Lo, Count, then the LineN entries. Lo is
    // stored without the shown field's decimal, and thicknesses get one decimal.
    EXPECT_EQ(
        CompositeSectionLines(RecordOf(view)),
        (std::vector<std::string>{"Uo=3.125", "Cw=52.8", "e=0.8", "Lo=160", "Count=3",
                                  "Line1=Heavy, 100.0", "Line2=Gap, 50.0", "Line3=Light, 10.0"}));
}

TEST_F(CompositeData, EveryValueCarriesItsColumnsDisplayRounding)
{
    // 102.46 mm shows as 102.5 in the thickness field; k 0.0123456789 as 0.0123457; the R
    // column shows 4 decimals and the centre-plane pass reads R from there.
    write("materials.dat", "[Odd]\r\nk=0.0123456789\r\nro=1234.5678\r\ncp=0.87654\r\n"
                           "[Film]\r\nR=0.123456\r\n");
    const TCompositeView view
        = show("[W]\r\nCount=2\r\nLine1=Odd, 102.46\r\nLine2=Film, 0\r\n", "W");
    ASSERT_EQ(view.Rows.size(), 2u);
    EXPECT_EQ(view.Rows[0].Text[lcThickness], "102.5");
    EXPECT_EQ(view.Rows[0].Text[lcConductivity], "0.0123457");
    EXPECT_EQ(view.Rows[0].Text[lcDensity], "1234.6");
    EXPECT_EQ(view.Rows[0].Text[lcSpecificHeat], "0.8765");
    EXPECT_EQ(view.Rows[1].Text[lcResistance], "0.1235");

    // The same calculation on the rounded values, written out independently.
    const double L = 102.5, k = 0.0123457, ro = 1234.6, cp = 0.8765, Rfilm = 0.1235;
    const double R1 = 0.001 * L / k;
    const double Rt = R1 + Rfilm;
    const double Cw = L * ro * cp / 3600;
    const double g = L - (ro * cp * L / 3600 * (L / 2)) / Cw; // L / 2
    // The split between the layers reads R1 back from its four-decimal text, while Rt keeps R1
    // unrounded.
    const double R1shown = ParseNumber(Format("%0.4f", {R1}));
    // From the inside: the film (no thickness) lies at s = 0 < g; the plane cuts layer 1.
    const double Ri = Rfilm + (g - 0) * R1shown / L;
    // Uo shows five significant digits, while Cw and Ri/Rt show one decimal.
    EXPECT_EQ(view.Results.UoText, Format("%0.5g", {1 / Rt}));
    EXPECT_EQ(view.Results.CwText, Format("%0.1f", {Cw}));
    EXPECT_EQ(view.Results.eText, Format("%0.1f", {Ri / Rt}));
    EXPECT_EQ(view.Results.LoText, "102.5");
    EXPECT_DOUBLE_EQ(view.Result.Rt, Rt);
}

// --- The calculation of the layer table --------------------------------------------------------

struct TableCase
{
    const char *name;
    std::vector<WallLayer> rows; // L, k, R, ro, Cp as the cells give them back
    // Derived R stays unrounded (0.2857142857142857), while a fixed layer keeps its own.
    std::vector<double> R;       // each row's R: derived unrounded, or its own
    std::vector<const char *> RText; // as the metric R column shows each
    std::vector<double> shownR;      // what the R cells read back as
    // Unrounded results, compared within 5e-7.
    double Rt, Cw, Lo, RiRt;
    // As the metric result fields show Uo, Cw, Ri/Rt and Lo.
    const char *UoText, *CwText, *eText, *LoText;
};

void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.name;
}

// Traces: FixedResistancesOnly has no mass, so Ri is half the inside film, 0.065, and Ri/Rt =
// 0.065 / 0.35 = 0.186, shown 0.2. In ZeroConductivity the first row gives R 0.001 x 100 / 2 =
// 0.05 and Uo 20, and the last row alone has mass, 100 x 1800 x 1 / 3600 = 50. The last row is the
// inside, so the centre falls in the layer of zero R and Ri/Rt is 0. With no resistance, as in
// EmptyTable and NoRows, Uo is shown as "0".
const TableCase tableCases[] = {
    // Conductive, fixed, conductive: the capacity centre 104.47 mm inside, Ri 0.264474.
    {"WorkedExample",
     {{100, 1.0, 0, 2000, 0.9}, {50, 0, 0.2, 0, 0}, {10, 0.5, 0, 1000, 1.0}},
     {0.1, 0.2, 0.02},
     {"0.1000", "0.2000", "0.0200"},
     {0.1, 0.2, 0.02},
     0.32, 52.777777777778, 160, 0.82648,
     "3.125", "52.8", "0.8", "160.0"},
    // Films of no thickness at both faces around brick and plaster: Rt 0.478521, the centre
    // 116.7714 mm inside, Ri = 0.13 + 0.0228 + (116.7714 - 13) * 0.2857 / 220.
    {"FilmsBrickAndPlaster",
     {{0, 0, 0.04, 0, 0}, {220, 0.77, 0, 1700, 0.8}, {13, 0.57, 0, 1300, 1.0}, {0, 0, 0.13, 0, 0}},
     {0.04, 0.2857142857142857, 0.022807017543859647, 0.13},
     {"0.0400", "0.2857", "0.0228", "0.1300"},
     {0.04, 0.2857, 0.0228, 0.13},
     0.478521, 87.805556, 233, 0.600937,
     "2.0898", "87.8", "0.6", "233.0"},
    // Fixed resistances without mass: the centre on the inside face, where the inside film of
    // no thickness is cut in half.
    {"FixedResistancesOnly",
     {{0, 0, 0.04, 0, 0}, {25, 0, 0.18, 0, 0}, {0, 0, 0.13, 0, 0}},
     {0.04, 0.18, 0.13},
     {"0.0400", "0.1800", "0.1300"},
     {0.04, 0.18, 0.13},
     0.35, 0, 25, 0.065 / 0.35,
     "2.8571", "0.0", "0.2", "25.0"},
    // k = 0 and no R: the layer resists nothing, but its thickness and mass count. A conductive
    // layer's own R (5) is not read.
    {"ZeroConductivityAndAConductiveLayersOwnR",
     {{100, 2, 5, 0, 0}, {100, 0, 0, 1800, 1.0}},
     {0.05, 0},
     {"0.0500", "0.0000"},
     {0.05, 0},
     0.05, 50, 200, 0,
     "20", "50.0", "0.0", "200.0"},
    // The R column's four decimals: Rt keeps 0.285714..., the split takes 0.2857, so that the
    // uniform layer's fraction falls short of one half.
    {"RoundingAtTheRColumnsResolution",
     {{220, 0.77, 0, 1700, 0.8}},
     {0.2857142857142857},
     {"0.2857"},
     {0.2857},
     0.2857142857142857, 83.111111111111, 220, 0.2857 / 2 / 0.2857142857142857,
     "3.5", "83.1", "0.5", "220.0"},
    // A cleared table keeps one blank row: its R cell shows zero.
    {"EmptyTable", {{0, 0, 0, 0, 0}}, {0}, {"0.0000"}, {0}, 0, 0, 0, 0, "0", "0.0", "0.0", "0.0"},
    {"NoRows", {}, {}, {}, {}, 0, 0, 0, 0, "0", "0.0", "0.0", "0.0"},
};

class LayerTableCalc : public CompositeData, public ::testing::WithParamInterface<TableCase>
{
};

// R must match within 1e-15, while ShownR must equal exactly the value the column's text parses
// to.
TEST_P(LayerTableCalc, GivesEveryValueAsTheTableAndTheResultFieldsShowIt)
{
    const TableCase &c = GetParam();
    const TNumField &column = m_units.Columns.Field(lcResistance);
    const WallResult r = CalcLayerTable(c.rows, column);
    ASSERT_EQ(r.R.size(), c.rows.size());
    ASSERT_EQ(r.ShownR.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.R[i], c.R[i], 1e-15);
        EXPECT_EQ(column.CellText(r.R[i]), c.RText[i]);
        EXPECT_EQ(r.ShownR[i], c.shownR[i]);
    }
    EXPECT_NEAR(r.Rt, c.Rt, 5e-7);
    // A table with Rt 0 gives Uo 0, not a division by zero.
    EXPECT_NEAR(r.Uo, c.Rt != 0 ? 1 / c.Rt : 0, 1e-5);
    EXPECT_NEAR(r.Cw, c.Cw, 5e-7);
    EXPECT_EQ(r.Lo, c.Lo);
    EXPECT_NEAR(r.RiRt, c.RiRt, 5e-7);
    const TShownResults shown = ShowResults(r, m_units);
    EXPECT_EQ(shown.UoText, c.UoText);
    EXPECT_EQ(shown.CwText, c.CwText);
    EXPECT_EQ(shown.eText, c.eText);
    EXPECT_EQ(shown.LoText, c.LoText);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerTableCalc, ::testing::ValuesIn(tableCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One imperial R unit is 1/5.678263 SI unit, so rounding to three decimals moves ShownR by at most
// 0.0005 imperial units; 1e-9 covers floating error in the bound. R 0.285714 m²°C/W shows as
// 1.622. A single uniform layer puts the centre at its middle, so Ri/Rt = ShownR / 2 / R.
TEST_F(CompositeData, LayerTableRoundsRAtTheImperialColumnsResolution)
{
    // Shown in ft²·hr·°F/Btu the R column rounds to its own three decimals: the split takes R as
    // it reads back from there, not the metric column's rounding nor R unrounded.
    m_units.SetUnitSystem(TUnitSystem::Imperial);
    const TNumField &column = m_units.Columns.Field(lcResistance);
    const double perSI = 5.678263; // ft²·hr·°F/Btu in one m²°C/W, near enough for the bound
    const std::vector<WallLayer> rows = {{220, 0.77, 0, 1700, 0.8}};
    const WallResult r = CalcLayerTable(rows, column);
    const double R = 0.001 * 220 / 0.77;
    EXPECT_EQ(r.R[0], R);
    EXPECT_EQ(column.CellText(r.ShownR[0]), column.CellText(R));
    EXPECT_NE(r.ShownR[0], R);
    EXPECT_NE(r.ShownR[0], 0.2857);
    EXPECT_LE(std::fabs(r.ShownR[0] - R) * perSI, 0.0005 * (1 + 1e-9));
    EXPECT_EQ(column.CellText(R), "1.622");
    EXPECT_EQ(r.Rt, R);
    EXPECT_DOUBLE_EQ(r.RiRt, r.ShownR[0] / 2 / R);
}

// The zero bound has no tolerance, so -5 becomes 0. The upper bound allows 0.5 %, up to 10050, so
// 10040 passes and 10060 becomes 10000. The note gives values with one decimal.
TEST_F(CompositeData, ThicknessesOutsideTheColumnAreBroughtToTheNearerBound)
{
    const TNumField &column = m_units.Columns.Field(lcThickness);
    const struct
    {
        double given, kept;
        const char *note;
    } cases[] = {
        {102.5, 102.5, ""},
        {0, 0, ""},
        {10000, 10000, ""},
        // Within the field's tolerance of half a per cent beyond the bound: taken as it is.
        {10040, 10040, ""},
        {-5, 0, "the thickness -5.0 mm is outside 0.0 mm to 10000.0 mm; 0.0 mm is used instead."},
        {10060, 10000,
         "the thickness 10060.0 mm is outside 0.0 mm to 10000.0 mm; 10000.0 mm is used instead."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        const TKeptThickness kept = KeepThicknessInColumn(column, c.given);
        EXPECT_EQ(kept.Thickness, c.kept);
        EXPECT_EQ(kept.Note, c.note);
    }
    // In inches the bounds are compared in inches, and the kept bound is given back in mm.
    m_units.SetUnitSystem(TUnitSystem::Imperial);
    const TKeptThickness inches = KeepThicknessInColumn(column, 20000);
    // 20000 mm is compared in inches, and the bound comes back in mm within 1e-9 after the
    // conversions.
    EXPECT_NEAR(inches.Thickness, 10000, 1e-9);
    EXPECT_NE(inches.Note.find("20000.0 mm is outside"), std::string::npos) << inches.Note;
}

// A non-finite or unreadable k, ro, cp or R zeroes all four but keeps L; a non-finite L zeroes
// only L. The aggregates list L, k, ro, cp, R, then the unreadable entries, so UnreadableDensity's
// entry for ro is enough to zero every value but L.
TEST_F(CompositeData, UsableMaterialCountsEveryValueAsZeroWhenOneIsNotFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *name;
        TMaterial given;
        TMaterial usable;
    } cases[] = {
        {"Finite", {110, 0.77, 1700, 0.8, 0}, {110, 0.77, 1700, 0.8, 0}},
        {"ConductivityInfinite", {110, inf, 1700, 0.8, 0}, {110, 0, 0, 0, 0}},
        {"ResistanceNaN", {50, 0, 0, 0, nan}, {50, 0, 0, 0, 0}},
        {"ThicknessOnly", {inf, 0.5, 1300, 1, 0}, {0, 0.5, 1300, 1, 0}},
        {"UnreadableDensity", {110, 0.77, 0, 0.8, 0, {{"ro", "1,8"}}}, {110, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TMaterial m = UsableMaterial(c.given);
        EXPECT_EQ(m.L, c.usable.L);
        EXPECT_EQ(m.k, c.usable.k);
        EXPECT_EQ(m.ro, c.usable.ro);
        EXPECT_EQ(m.cp, c.usable.cp);
        EXPECT_EQ(m.R, c.usable.R);
    }
}

// 1 / 25.4 = 0.0393700787 inch per mm, so 4.04 inch reads back as 102.616 mm in Values.L.
TEST_F(CompositeData, ImperialUnitsRoundThicknessesToHundredthsOfAnInch)
{
    m_units.SetUnitSystem(TUnitSystem::Imperial);
    const TCompositeView view = show("[W]\r\nCount=1\r\nLine1=Brick, 102.5\r\n", "W");
    // 102.5 mm = 4.0354 inch: shown 4.04, read back 102.616 mm.
    EXPECT_EQ(view.Rows[0].Text[lcThickness], "4.04");
    EXPECT_DOUBLE_EQ(view.Rows[0].Values.L, 4.04 / 0.03937007874015748);
    EXPECT_EQ(view.Results.LoText, "4.04");
    // The calculation takes the shown thickness; the stored line keeps the file's own.
    const TCompositeRecord record = RecordOf(view);
    EXPECT_EQ(LayerLineText(record.Lines[0].Description, record.Lines[0].Thickness),
              "Brick, 102.5");
}

// A composite with Count=0 still shows one blank row and is stored as Count=1 with the line "None,
// 0.0", as LayerLineText gives for an empty name.
TEST_F(CompositeData, EmptyCompositeShowsOneBlankRowAndWritesNone)
{
    const TCompositeView view = show("[W]\r\nCount=0\r\n", "W");
    ASSERT_EQ(view.Rows.size(), 1u);
    EXPECT_EQ(view.Rows[0].Text[lcResistance], "0.0000");
    EXPECT_EQ(view.Results.UoText, "0");
    EXPECT_EQ(
        CompositeSectionLines(RecordOf(view)),
        (std::vector<std::string>{"Uo=0", "Cw=0", "e=0", "Lo=0", "Count=1", "Line1=None, 0.0"}));
}

// Bad's k=inf and ro=nan count as zero, and no cell text may hold an 'n' or an 'i'. Brick at k 1
// and 100 mm gives R 0.1 and Uo 10, while Lo still counts both layers' 200 mm.
TEST_F(CompositeData, NotFiniteMaterialCountsAsZeroAndNeverReachesACell)
{
    write("materials.dat", "[Bad]\r\nk=inf\r\nro=nan\r\ncp=1\r\n[Brick]\r\nk=1\r\n");
    const TCompositeView view
        = show("[W]\r\nCount=2\r\nLine1=Bad, 100\r\nLine2=Brick, 100\r\n", "W");
    for (const std::string &text : view.Rows[0].Text)
        EXPECT_EQ(text.find_first_of("ni"), std::string::npos) << text;
    EXPECT_EQ(view.Rows[0].Text[lcConductivity], "0");
    EXPECT_EQ(view.Results.UoText, "10");
    EXPECT_EQ(view.Results.LoText, "200.0");
}

TEST_F(CompositeData, ShowingAReadingThatStoppedRaisesItsError)
{
    // Count=2 with only Line1 leaves the reading stopped with an error.
    const TCompositeReading reading = readComposite("[W]\r\nCount=2\r\nLine1=Brick, 1\r\n", "W");
    ASSERT_TRUE(reading.Error);
    EXPECT_THROW(ShowComposite(reading, m_units), ECompositeLineError);
}

// --- Writing ---------------------------------------------------------------------------------

TEST_F(CompositeData, SectionLinesAndNames)
{
    // An empty name is stored as "Noname". Thicknesses get one decimal, so 110.05 is written as
    // 110.0; the record lists name, Uo, Cw, e, Lo, then the layers.
    EXPECT_EQ(CompositeSectionName(""), "Noname");
    EXPECT_EQ(CompositeSectionName("Wall"), "Wall");
    EXPECT_EQ(LayerLineText("", 0), "None, 0.0");
    EXPECT_EQ(LayerLineText("Brick, common", 110.05), "Brick, common, 110.0");
    TCompositeRecord record{"", 0.26888, 69.5, 0.9, 315.5, {{"Brick", 110}, {"Plaster", 15}}};
    EXPECT_EQ(CompositeSectionLines(record),
              (std::vector<std::string>{"Uo=0.26888", "Cw=69.5", "e=0.9", "Lo=315.5", "Count=2",
                                        "Line1=Brick, 110.0", "Line2=Plaster, 15.0"}));
}

// The head keeps its comments, its blanks around "=" and its bare \n endings. The old [W], with
// its blank line, is taken out, and "w" replaces it because names match without regard to case.
// The tail ends without a line ending, so \r\n\r\n is added before the new section is appended.
TEST_F(CompositeData, WritingMovesTheCompositeToTheEndAndKeepsEveryOtherByte)
{
    const std::string head = "; walls\n[A]\nUo = 1 ; hand\n  Count=1\nLine1=Brick, 1\nbare\n\n";
    const std::string tail = "; next\n[C]\nCount=0";
    write("composition.dat", head
                                 + "[W]\r\nUo=9\r\nCount=3\r\nLine1=x, 1\r\nLine2=y, 2\r\n"
                                   "Line3=z, 3\r\n\r\n"
                                 + tail);
    ASSERT_EQ(::chmod(m_composites.c_str(), 0640), 0);
    WriteComposite(m_composites, {"w", 1, 2, 0.5, 10, {{"Brick", 10}}});
    EXPECT_EQ(read("composition.dat"), head + tail
                                           + "\r\n\r\n[w]\r\nUo=1\r\nCw=2\r\ne=0.5\r\nLo=10\r\n"
                                             "Count=1\r\nLine1=Brick, 10.0\r\n");
    // The rewritten file keeps its mode 0640.
    EXPECT_EQ(modeOf(m_composites), 0640u);
    // The lock is gone with the write; no temporary file is left.
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));

    // A missing file is created.
    const std::string fresh = path("fresh.dat");
    // The record's empty name and empty material become "Noname" and "None".
    WriteComposite(fresh, {"", 0, 0, 0, 0, {{"", 0}}});
    EXPECT_EQ(read("fresh.dat"), "[Noname]\r\nUo=0\r\nCw=0\r\ne=0\r\nLo=0\r\nCount=1\r\n"
                                 "Line1=None, 0.0\r\n");
}

TEST_F(CompositeData, WritingWaitsForAnotherProgramsLockAndThenRefuses)
{
    write("composition.dat", "[A]\r\nCount=0\r\n");
    const std::string before = read("composition.dat");
    DataFileLock other(m_composites);
    ASSERT_EQ(other.TryAcquire(), DataFileLock::Result::Acquired);
    try {
        // The constructor waits 50 ms for the busy lock and then throws EIniFileException; rfind
        // from 0 checks that the message begins with the path and "is being changed by ".
        TCompositesLock lock(m_composites, std::chrono::milliseconds(50));
        FAIL() << "no error";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(std::string(e.what()).rfind(m_composites + " is being changed by ", 0), 0u)
            << e.what();
    }
    other.Release();
    TCompositesLock lock(m_composites, std::chrono::milliseconds(50));
    // Once the other holder releases, the same constructor takes the lock and Write changes the
    // file.
    lock.Write({"B", 0, 0, 0, 0, {}});
    EXPECT_NE(read("composition.dat"), before);
}

TEST_F(CompositeData, RefreshRewritesEveryCompositeInSortedOrder)
{
    // Expected values worked out by hand: A is brick 110 mm (R 0.001 x 110 / 0.77, shown
    // 0.1429) and plaster 15 mm (R 0.03); Rt 0.172857, Uo 5.78512 shown 5.7851; Cw (110 x
    // 1700 + 15 x 1300) / 3600 = 57.361 shown 57.4; the capacity centre 64.098 mm inside the
    // inside face, Ri = 0.03 + (64.098 - 15) x 0.1429 / 110 = 0.09378, Ri/Rt 0.5425 shown 0.5.
    // b is the brick alone: Uo 7, Cw 51.94, Ri/Rt = 0.1429 / 2 / 0.142857 shown 0.5. c has no
    // layers: the designer writes its blank row.
    write("composition.dat", "; comment\r\n[b]\r\nUo=1\r\nCount=1\r\nLine1=Brick, 110\r\n\r\n"
                             "[A]\r\nCount=2\r\nLine1=Brick, 110\r\nLine2=Plaster, 15\r\n\r\n"
                             "[c]\r\nCount=0\r\n");
    TMaterialsDatabase materials(m_materials);
    std::vector<std::string> shown;
    const std::vector<TCompositeView> views
        = RefreshAllComposites(m_composites, materials, m_units,
                               [&](const TCompositeReading &reading, const TCompositeView &) {
                                   // The callback runs once for each composite, in sorted order,
                                   // so A comes before b.
                                   shown.push_back(reading.Name);
                               });
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(views.size(), 3u);
    EXPECT_EQ(read("composition.dat"),
              "; comment\r\n\r\n"
              "[A]\r\nUo=5.7851\r\nCw=57.4\r\ne=0.5\r\nLo=125\r\nCount=2\r\n"
              "Line1=Brick, 110.0\r\nLine2=Plaster, 15.0\r\n\r\n"
              "[b]\r\nUo=7\r\nCw=51.9\r\ne=0.5\r\nLo=110\r\nCount=1\r\nLine1=Brick, 110.0\r\n\r\n"
              "[c]\r\nUo=0\r\nCw=0\r\ne=0\r\nLo=0\r\nCount=1\r\nLine1=None, 0.0\r\n");
}

TEST_F(CompositeData, RefreshWritesNothingWhenACompositeCannotBeRead)
{
    const std::string before = "[A]\r\nCount=1\r\nLine1=Brick, 110\r\n[B]\r\nCount=2\r\n"
                               "Line1=Brick, 1\r\n";
    write("composition.dat", before);
    TMaterialsDatabase materials(m_materials);
    // B claims two lines but has one, so the refresh throws before writing anything, leaving the
    // file unchanged and no lock or temporary file behind.
    EXPECT_THROW(RefreshAllComposites(m_composites, materials, m_units), ECompositeLineError);
    EXPECT_EQ(read("composition.dat"), before);
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

TEST_F(CompositeData, LayerStackForTheCheckKeepsTheFilesValues)
{
    const TCompositeReading reading = readComposite(
        "[W]\r\nCount=4\r\nLine1=Outside, 0\r\nLine2=Brick, -100\r\nLine3=Bad, 10\r\n"
        "Line4=Stone, 5\r\n",
        "W");
    // LayerStackOf keeps what the file says, -100 and Bad's nan, where the reading's layers hold
    // the clamped and zeroed values. Bad counts as found here, and only Stone is not found.
    const std::vector<CompositeLayer> stack = LayerStackOf(reading);
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[1].values.L, -100);
    EXPECT_TRUE(stack[2].materialFound);
    EXPECT_TRUE(std::isnan(stack[2].values.k));
    EXPECT_FALSE(stack[3].materialFound);
    std::vector<LayerProblem> kinds;
    // Each finding has a kind; the Outside film gives none.
    for (const LayerFinding &f : CheckLayerStack(stack))
        kinds.push_back(f.kind);
    // The brick's thickness and the resistance it gives are both negative.
    EXPECT_EQ(kinds,
              (std::vector<LayerProblem>{LayerProblem::Negative, LayerProblem::Negative,
                                         LayerProblem::NotFinite, LayerProblem::MissingMaterial}));
}

} // namespace

// --- Names and values read from the files as they are ---------------------------------------

namespace {

// A layer line longer than an INI value is read whole: the thickness keeps every digit, and
// writing the composite back keeps the line as it was.
TEST_F(CompositeData, LongLayerLinesAreReadWholeAndWrittenBackAsTheyWere)
{
    // The lengths step one at a time across a narrow range, then far past it, so a cut at any of
    // these points would lose the digits of the thickness.
    for (const size_t length : {2040u, 2041u, 2042u, 2043u, 2044u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string name = "Stone" + std::string(length - 5, 'x');
        write("materials.dat", "[" + name + "]\r\nk=1\r\nro=3600\r\ncp=1\r\n");
        const std::string lines = "Line1=" + name + ", 100.0\r\nLine2=" + name + ", 102.5\r\n";
        write("composition.dat", "[W]\r\nCount=2\r\n" + lines);
        TMaterialsDatabase materials(m_materials);
        const TCompositeReading reading
            = ReadComposite(m_composites, "W", materials, materials.ReadNames(),
                            m_units.Columns.Field(lcThickness));
        ASSERT_FALSE(reading.Error) << reading.Error->what();
        ASSERT_EQ(reading.Layers.size(), 2u);
        EXPECT_EQ(reading.Layers[0].Thickness, 100.0);
        EXPECT_EQ(reading.Layers[1].Thickness, 102.5);
        EXPECT_TRUE(reading.Layers[1].MaterialFound);
        EXPECT_TRUE(reading.Missing.empty());

        // Both thicknesses are written with one decimal in the file, so the refreshed lines come
        // back unchanged.
        RefreshAllComposites(m_composites, materials, m_units);
        // 202.5 mm of one material, k = 1 and ro x cp = 3600: Rt 0.2025, Uo 4.9383, Cw 202.5.
        EXPECT_EQ(read("composition.dat"),
                  "[W]\r\nUo=4.9383\r\nCw=202.5\r\ne=0.5\r\nLo=202.5\r\nCount=2\r\n" + lines);
    }
}

struct UnreadableCase
{
    const char *name;
    // Appended after the shared materials, so X is the last section of materials.dat.
    const char *values;  // the lines of material "X"
    const char *missing; // the missing report's entry; "" for none
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnreadableMaterialValues : public CompositeData,
                                 public ::testing::WithParamInterface<UnreadableCase>
{
};

// A value that is not a number is never taken as 0 in silence: the material is reported with
// the value, its layer counts as zero, and the check names the value.
TEST_P(UnreadableMaterialValues, AreReportedAndTheLayerCountsAsZero)
{
    const UnreadableCase &c = GetParam();
    write("materials.dat", std::string(Materials) + "[X]\r\n" + c.values);
    const TCompositeReading reading
        = readComposite("[W]\r\nCount=2\r\nLine1=Outside, 0\r\nLine2=X, 100\r\n", "W");
    ASSERT_FALSE(reading.Error);
    ASSERT_EQ(reading.Layers.size(), 2u);
    const TReadLayer &x = reading.Layers[1];
    std::vector<LayerProblem> kinds;
    for (const LayerFinding &f : CheckLayerStack(LayerStackOf(reading))) {
        // Findings are kept only for the X layer at index 1; the Outside film at index 0 is left
        // out.
        if (f.layer == 1u)
            kinds.push_back(f.kind);
    }
    // An empty missing entry means the material is usable as given: "ro=" has no value, and L=ten
    // is not read for a layer.
    if (std::string(c.missing).empty()) {
        EXPECT_TRUE(reading.Missing.empty());
        EXPECT_TRUE(x.MaterialFound);
        EXPECT_EQ(x.Properties.k, 0.77);
        return;
    }
    EXPECT_EQ(reading.Missing, std::vector<std::string>{c.missing});
    EXPECT_FALSE(x.MaterialFound);
    EXPECT_EQ(x.Properties.k, 0);
    EXPECT_EQ(x.Properties.R, 0);
    EXPECT_EQ(x.Properties.ro, 0);
    ASSERT_FALSE(kinds.empty());
    for (const LayerProblem kind : kinds)
        EXPECT_TRUE(kind == LayerProblem::UnreadableValue || kind == LayerProblem::NotFinite)
            << LayerProblemName(kind);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableMaterialValues,
    ::testing::Values(
        UnreadableCase{"CommaInTheConductivity", "k=0,77\r\nro=1700\r\ncp=0.8\r\n",
                       "X (k=0,77 is not a number)"},
        UnreadableCase{"LettersInTheDensity", "k=0.77\r\nro=1.7e3x\r\ncp=0.8\r\n",
                       "X (ro=1.7e3x is not a number)"},
        UnreadableCase{"HeatCapacityNotANumber", "k=0.77\r\nro=1700\r\ncp=abc\r\n",
                       "X (cp=abc is not a number)"},
        UnreadableCase{"ResistanceWithAComma", "R=0,18\r\n", "X (R=0,18 is not a number)"},
        UnreadableCase{"EveryProblemIsListed", "k=0,77\r\nro=1700\r\ncp=nan\r\n",
                       "X (k=0,77 is not a number; cp is not a finite number)"},
        // An empty value is no value; the default thickness is not read for a layer.
        UnreadableCase{"EmptyValueAndUnreadThickness", "L=ten\r\nk=0.77\r\nro=\r\ncp=1\r\n", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompositeData, MaterialsListTheValuesThatAreNotNumbers)
{
    // L's text has a letter among its digits, and k has a decimal comma; " 1700 " reads as 1700
    // despite its blanks, and an empty cp is no value. R=nan is a number, so it is not in
    // Unreadable but is reported as not finite.
    write("materials.dat", "[X]\r\nL=1O0\r\nk=0,77\r\nro= 1700 \r\ncp=\r\nR=nan\r\n");
    TMaterialsDatabase materials(m_materials);
    const TMaterial m = materials.Read("X");
    ASSERT_EQ(m.Unreadable.size(), 2u);
    EXPECT_EQ(m.Unreadable[0].Key, "L");
    EXPECT_EQ(m.Unreadable[0].Text, "1O0");
    EXPECT_EQ(m.Unreadable[1].Key, "k");
    EXPECT_EQ(m.Unreadable[1].Text, "0,77");
    EXPECT_EQ(m.ro, 1700);
    EXPECT_EQ(MaterialValueProblems(m, true),
              (std::vector<std::string>{"L=1O0 is not a number", "k=0,77 is not a number",
                                        "R is not a finite number"}));
    // With false the unreadable L is left out, as a layer takes its thickness from the composite
    // line.
    EXPECT_EQ(MaterialValueProblems(m, false),
              (std::vector<std::string>{"k=0,77 is not a number", "R is not a finite number"}));
}

// What is stored does not depend on the units the table shows: a refresh in imperial units,
// or with only the thickness field in inches, writes what the metric one writes.
TEST_F(CompositeData, RefreshStoresTheMetricResultsWhateverTheDisplayUnits)
{
    const std::string composites = "[W]\r\nCount=2\r\nLine1=Brick, 102.5\r\nLine2=Plaster, 15\r\n"
                                   "[V]\r\nCount=3\r\nLine1=Outside, 0\r\nLine2=Cavity, 50\r\n"
                                   "Line3=Brick, 335.5\r\n";
    write("composition.dat", composites);
    TMaterialsDatabase materials(m_materials);
    RefreshAllComposites(m_composites, materials, m_units);
    const std::string metric = read("composition.dat");
    // 102.5 mm brick and 15 mm plaster: Rt 0.163117, Uo 6.1306; 335.5 mm: Lo 385.5.
    EXPECT_NE(metric.find("[W]\r\nUo=6.1306\r\n"), std::string::npos) << metric;
    EXPECT_NE(metric.find("Lo=385.5\r\n"), std::string::npos) << metric;

    TDesignerUnits imperial;
    imperial.SetUnitSystem(TUnitSystem::Imperial);
    TDesignerUnits inchField;
    // Only the thickness field is switched to inches; every other field stays metric.
    inchField.Thickness.SetUnitsValue(ImperialUnits(utLengthSec));
    for (const TDesignerUnits *units : {&imperial, &inchField}) {
        write("composition.dat", composites);
        const std::vector<TCompositeView> views
            = RefreshAllComposites(m_composites, materials, *units);
        EXPECT_EQ(read("composition.dat"), metric);
        // The view's results show the metric calculation in the view's units.
        ASSERT_EQ(views.size(), 2u);
        // Names are sorted, so V comes first and W is at index 1.
        EXPECT_EQ(views[1].Name, "W");
        EXPECT_EQ(views[1].Results.UoText, units->Uo.Text(1 / (0.1025 / 0.77 + 0.015 / 0.5)));
    }
}

} // namespace

namespace {

// --- Sections whose names differ only in case ------------------------------------------------

// [Wall] and [WALL] are one composite to every read (the first), but the second holds the user's
// data too: writing, refreshing and reading keep it, and the reading names both so that the user
// can tidy them in the editor.
const std::string TwoWalls = "[Wall]\r\nUo=1\r\nCount=1\r\nLine1=Brick, 110\r\n\r\n"
                             "[Other]\r\nCount=0\r\n\r\n"
                             "[WALL]\r\nUo=2\r\nCount=1\r\nLine1=Plaster, 15\r\n";

TEST_F(CompositeData, WritingOneOfTwoSectionsOfANameKeepsTheOther)
{
    write("composition.dat", TwoWalls);
    // Here the written section takes the place of the first [Wall], while [WALL] stays byte for
    // byte as it was.
    WriteComposite(m_composites, {"Wall", 1, 2, 0.5, 10, {{"Stone", 10}}});
    EXPECT_EQ(read("composition.dat"),
              "[Wall]\r\nUo=1\r\nCw=2\r\ne=0.5\r\nLo=10\r\nCount=1\r\nLine1=Stone, 10.0\r\n\r\n"
              "[Other]\r\nCount=0\r\n\r\n"
              "[WALL]\r\nUo=2\r\nCount=1\r\nLine1=Plaster, 15\r\n");
    // What was written is what is read back.
    const TCompositeReading reading = readComposite(read("composition.dat"), "wall");
    ASSERT_EQ(reading.Layers.size(), 1u);
    EXPECT_EQ(reading.Layers[0].Material, "Stone");
}

TEST_F(CompositeData, RefreshKeepsEverySectionOfANameAndReportsThem)
{
    write("composition.dat", "[Dup]\r\nCount=1\r\nLine1=Brick, 110\r\n\r\n"
                             "[A]\r\nCount=0\r\n\r\n"
                             "[dup]\r\nCount=1\r\nLine1=Plaster, 15\r\n");
    TMaterialsDatabase materials(m_materials);
    std::vector<std::string> notes;
    RefreshAllComposites(m_composites, materials, m_units,
                         [&](const TCompositeReading &reading, const TCompositeView &) {
                             notes.insert(notes.end(), reading.Notes.begin(), reading.Notes.end());
                         });
    const std::string after = read("composition.dat");
    // [Dup] stays first in the file with its results: a brick of 110 mm gives R 0.142857, shown as
    // Uo 7.
    EXPECT_EQ(after.find("[Dup]\r\nUo=7\r\nCw=51.9\r\ne=0.5\r\nLo=110\r\nCount=1\r\n"
                         "Line1=Brick, 110.0\r\n"),
              0u)
        << after;
    EXPECT_NE(after.find("[dup]\r\nCount=1\r\nLine1=Plaster, 15\r\n"), std::string::npos)
        << after;
    EXPECT_NE(after.find("[A]\r\n"), std::string::npos) << after;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Composite \"Dup\" in " + m_composites
                            + ": 2 sections have this name, [Dup] (line 1), [dup] (line 8); the "
                              "first is read and written, the others are kept as they are "
                              "(rename or remove them in the INI text editor).");
}

TEST_F(CompositeData, ReadingNamesTheOtherSectionsOfItsName)
{
    // Other's name is unique, so its reading has no notes.
    const TCompositeReading one = readComposite(TwoWalls, "Other");
    EXPECT_TRUE(one.Notes.empty());
    const TCompositeReading two = readComposite(TwoWalls, "wall");
    ASSERT_EQ(two.Layers.size(), 1u);
    EXPECT_EQ(two.Layers[0].Material, "Brick") << "the first section is the one read";
    ASSERT_EQ(two.Notes.size(), 1u);
    EXPECT_NE(two.Notes[0].find("[Wall] (line 1), [WALL] (line 9)"), std::string::npos)
        << two.Notes[0];
}

// --- Clamped thicknesses in the reading's notes ----------------------------------------------

TEST_F(CompositeData, ClampedThicknessesAreWrittenReadablyInTheNote)
{
    // Huge or tiny values are written in exponent form, so that each note stays under 200
    // characters. Even -1e-300 is clamped to 0, as the zero bound has no tolerance. The material
    // name holds a comma, so the thickness is what follows its last comma.
    const struct
    {
        const char *thickness;
        const char *said; // how the note gives the file's thickness
        const char *used;
    } cases[] = {
        {"1e308", "1e+308 mm", "10000.0 mm"},
        {"-1e308", "-1e+308 mm", "0.0 mm"},
        {"-1e-300", "-1e-300 mm", "0.0 mm"},
        {"-0.01", "-0.01 mm", "0.0 mm"},
        {"-100.0", "-100.0 mm", "0.0 mm"},
        {"20000", "20000.0 mm", "10000.0 mm"},
        {"123456789", "1.23456789e+08 mm", "10000.0 mm"},
    };
    for (const auto &c : cases) {
        const TCompositeReading reading = readComposite(
            std::string("[W]\r\nCount=1\r\nLine1=Brick, outer leaf, ") + c.thickness + "\r\n", "W");
        ASSERT_EQ(reading.Notes.size(), 1u) << c.thickness;
        const std::string &note = reading.Notes[0];
        const std::string expected = std::string(": the thickness ") + c.said
                                     + " is outside 0.0 mm to 10000.0 mm; " + c.used
                                     + " is used instead.";
        ASSERT_GE(note.size(), expected.size()) << note;
        // Only the note's end is compared; its start names the composite, the file and the line.
        EXPECT_EQ(note.substr(note.size() - expected.size()), expected) << note;
        EXPECT_LT(note.size(), 200u) << note;
    }
}

} // namespace

namespace {

// --- Each file read once for an operation over many composites --------------------------------

const std::string ThreeWalls = "[A]\r\nCount=1\r\nLine1=Brick, 110\r\n\r\n"
                               "[B]\r\nCount=2\r\nLine1=Plaster, 15\r\nLine2=Brick, 100\r\n\r\n"
                               "[C]\r\nCount=1\r\nLine1=brick, 50\r\n";

// Another program that does not ask for the lock changes materials.dat while a refresh runs: the
// refresh calculates every composite with the materials as it read them at its start, so its
// results are those of a refresh without the change.
TEST_F(CompositeData, RefreshCalculatesEveryCompositeWithTheMaterialsItReadFirst)
{
    write("composition.dat", ThreeWalls);
    {
        TMaterialsDatabase materials(m_materials);
        RefreshAllComposites(m_composites, materials, m_units);
    }
    const std::string unchanged = read("composition.dat");

    write("composition.dat", ThreeWalls);
    TMaterialsDatabase materials(m_materials);
    // Brick's k from each composite that uses brick: A, B and C, whose lowercase "brick" matches
    // too.
    std::vector<double> brickK;
    RefreshAllComposites(m_composites, materials, m_units,
                         [&](const TCompositeReading &reading, const TCompositeView &) {
                             for (const TReadLayer &layer : reading.Layers) {
                                 if (IniText::equalsIgnoreCase(layer.Material, "Brick"))
                                     brickK.push_back(layer.Values.k);
                             }
                             // Rewrites materials.dat after each composite is shown, so the later
                             // composites would see k=9 if the file were read again.
                             write("materials.dat", "[Brick]\r\nk=9\r\n[Plaster]\r\nk=9\r\n");
                         });
    EXPECT_EQ(brickK, (std::vector<double>{0.77, 0.77, 0.77}));
    EXPECT_EQ(read("composition.dat"), unchanged);
}

// The composites file and the materials database each read once for reading every composite;
// what was read answers every later read, whatever happens to the files meanwhile.
TEST_F(CompositeData, ManyCompositesAreReadFromOneReadingOfEachFile)
{
    write("composition.dat", ThreeWalls);
    // The file is read at construction, so the removal below does not affect it.
    const TCompositesFile file(m_composites);
    TMaterialsDatabase materials(m_materials);
    // The database has not read its file yet; ReadNames reads it once, and Loads stays 1 through
    // the later reads.
    EXPECT_EQ(materials.Loads(), 0);
    const TNameIndex names(materials.ReadNames());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_composites)));
    write("materials.dat", "");

    EXPECT_EQ(file.ReadNames(), (std::vector<std::string>{"A", "B", "C"}));
    std::vector<std::string> layers;
    for (const std::string &name : file.ReadNames()) {
        const TCompositeReading reading
            = file.Read(name, materials, names, m_units.Columns.Field(lcThickness));
        EXPECT_TRUE(reading.Missing.empty()) << name;
        for (const TReadLayer &layer : reading.Layers)
            layers.push_back(layer.Material + " " + Format("%g", {layer.Values.k}));
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"Brick 0.77", "Plaster 0.5", "Brick 0.77",
                                                "brick 0.77"}));
    EXPECT_EQ(materials.Summary("Plaster"), "k=0.5000, ro=1300, Cp=1.000");
    EXPECT_EQ(materials.ReadSource("Brick"), "");
    EXPECT_EQ(materials.Loads(), 1);

    // A new operation reads the file as it is now.
    materials.Reload();
    EXPECT_TRUE(materials.ReadNames().empty());
    EXPECT_EQ(materials.Read("Brick").k, 0);
    EXPECT_EQ(materials.Loads(), 2);
}

// What the one reading gives is what reading each composite on its own gives, messages and all:
// the other sections of a name, a line that cannot be read with its line number, a material that
// is missing, a thickness kept within the range.
TEST_F(CompositeData, OneReadingReadsEachCompositeAsReadingItAloneDoes)
{
    write("composition.dat", "; walls\r\n[Wall]\r\nCount=2\r\nLine1=Brick, 110\r\n"
                             "Line2=Stone, 20000\r\n\r\n[Odd]\r\nCount=3\r\nLine1=Plaster, 15\r\n"
                             "line2=Brick 3\r\n\r\n[WALL]\r\nCount=0\r\n[ [x] ]\r\n"
                             "[Gap]\r\nCount=2\r\nLine1=Cavity, 50\r\n");
    const TCompositesFile file(m_composites);
    TMaterialsDatabase materials(m_materials);
    const std::vector<std::string> names = materials.ReadNames();
    const TNumField &thickness = m_units.Columns.Field(lcThickness);
    ASSERT_EQ(file.ReadNames(), ReadCompositeNames(m_composites));
    for (const std::string &name : file.ReadNames()) {
        const TCompositeReading once = file.Read(name, materials, TNameIndex(names), thickness);
        const TCompositeReading alone = ReadComposite(m_composites, name, materials, names,
                                                      thickness);
        EXPECT_EQ(once.Notes, alone.Notes) << name;
        EXPECT_EQ(once.Missing, alone.Missing) << name;
        ASSERT_EQ(once.Error.has_value(), alone.Error.has_value()) << name;
        if (once.Error) {
            EXPECT_STREQ(once.Error->what(), alone.Error->what());
        }
        ASSERT_EQ(once.Layers.size(), alone.Layers.size()) << name;
    }
    const TCompositeReading odd = file.Read("odd", materials, names, thickness);
    ASSERT_TRUE(odd.Error);
    EXPECT_EQ(std::string(odd.Error->what()),
              "Composite \"odd\" in " + m_composites + " (line 10), Line2=Brick 3: the line has no "
              "comma before the thickness");
    const TCompositeReading wall = file.Read("Wall", materials, names, thickness);
    EXPECT_EQ(wall.Missing, (std::vector<std::string>{"Stone"}));
    ASSERT_EQ(wall.Notes.size(), 2u);
    EXPECT_NE(wall.Notes[1].find("(line 5), Line2: the thickness 20000.0 mm is outside"),
              std::string::npos)
        << wall.Notes[1];
    const TCompositeReading gap = file.Read("Gap", materials, names, thickness);
    ASSERT_TRUE(gap.Error);
    // A missing line is reported at the section's header line, 15, since it has no line of its
    // own.
    EXPECT_EQ(std::string(gap.Error->what()),
              "Composite \"Gap\" in " + m_composites + " (line 15), Line2: the line is missing "
              "(Count=2)");
}

TEST_F(CompositeData, WritingWhatWasReadRefusesAnotherFilesReading)
{
    write("composition.dat", ThreeWalls);
    write("other.dat", ThreeWalls);
    const TCompositesFile other(path("other.dat"));
    TCompositesLock lock(m_composites);
    // The reading handed in belongs to another file, so WriteAll throws logic_error and
    // composition.dat stays as it was.
    EXPECT_THROW(lock.WriteAll({{"A", 0, 0, 0, 0, {}}}, other), std::logic_error);
    EXPECT_EQ(read("composition.dat"), ThreeWalls);
    // The entries keep the material's leading blanks and give the thickness one decimal.
    EXPECT_EQ(CompositeSectionEntries({"A", 1, 2, 0.5, 3, {{"  Brick", 10}}}),
              (std::vector<std::pair<std::string, std::string>>{{"Uo", "1"},
                                                                {"Cw", "2"},
                                                                {"e", "0.5"},
                                                                {"Lo", "3"},
                                                                {"Count", "1"},
                                                                {"Line1", "  Brick, 10.0"}}));
}

} // namespace

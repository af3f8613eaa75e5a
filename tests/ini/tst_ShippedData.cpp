/*
 * Checks the shipped data files and the install step that records where they live. materials.dat
 * must hold, for each material, a source and either a fixed resistance or positive conductive
 * properties within plausible ranges. Each composite in composition.dat must name shipped
 * materials, list its keys in a fixed order, and store the results CalcWall gives for its layers,
 * rounded as the result fields show them. The install tests run the configuration script through
 * cmake into a temporary prefix and read back the Data files section it writes.
 */
#include "Format.h"
#include "TestSupport.h"
#include "TxConv.h"
#include "TxIniFiles.h"
#include "WallCalc.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <set>

using testing::ElementsAreArray;

namespace {

const std::string DataFolder = STRATIVO_DATA_DIR "/";

// The whole text must parse. If it does not, the test fails and the value is left at 0.
double parseNumber(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size())
        << "not a number: " << text;
    return value;
}

// A value as a table column in the given unit shows it and reads it back.
double shown(double value, TUnitsType kind, int index)
{
    // The value is formatted with the unit's column format and parsed back, so the result is the
    // number as the table shows it.
    return parseNumber(Format(UnitFormatOf(kind, index), {value}));
}

// A section counts as present only if it lists at least one key, so an empty section reads as
// missing.
bool hasSection(TCustomIniFile &ini, const std::string &name)
{
    std::vector<std::string> keys;
    ini.ListKeys(name, keys);
    return !keys.empty();
}

TEST(ShippedDataTest, MaterialsAreAUsefulLibraryWithSources)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    std::vector<std::string> names;
    materials.ListSections(names);

    int conductive = 0;
    std::set<std::string> seen;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
        // These characters would break a header or a key line.
        EXPECT_EQ(name.find_first_of("[]="), std::string::npos);
        EXPECT_FALSE(materials.ReadText(name, "source", "").empty());
        // The default of -1 makes a missing L fail the check below.
        const double L = materials.ReadReal(name, "L", -1);
        const double R = materials.ReadReal(name, "R", 0);
        EXPECT_GE(L, 0);
        // A nonzero R marks a fixed-resistance entry, such as a surface or an air gap. It must
        // have no k and skips the conductive checks.
        if (R != 0) {
            EXPECT_GT(R, 0);
            EXPECT_EQ(materials.ReadReal(name, "k", 0), 0) << "a fixed resistance has no k";
            continue;
        }
        ++conductive;
        EXPECT_GT(L, 0);
        EXPECT_GT(materials.ReadReal(name, "k", 0), 0);
        EXPECT_GT(materials.ReadReal(name, "ro", 0), 0);
        // Specific heat in kJ/kg.K: values in J/kg.K by mistake would be hundreds.
        const double cp = materials.ReadReal(name, "cp", 0);
        EXPECT_GT(cp, 0.1);
        EXPECT_LT(cp, 5);
    }
    EXPECT_GE(conductive, 30);
    EXPECT_EQ(materials.ReadReal("Surface, outside", "R", 0), 0.04);
    EXPECT_EQ(materials.ReadReal("Surface, inside", "R", 0), 0.13);
    EXPECT_GT(materials.ReadReal("Air gap, unventilated, 25 mm", "R", 0), 0);
    EXPECT_GT(materials.ReadReal("Air gap, low emissivity, 25 mm", "R", 0), 0);
}

// Every composite is written as the program writes it, uses shipped materials only, and
// stores the results the calculation gives for its layers (with the result fields' rounding).
TEST(ShippedDataTest, CompositesUseShippedMaterialsAndStoreTheCalculatedResults)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    TMemIniFile composites(DataFolder + "composition.dat");
    std::vector<std::string> names;
    composites.ListSections(names);
    EXPECT_GE(names.size(), 5u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Wall"), names.end());

    // An empty path is used as an in-memory file, only to get the text that WriteReal produces.
    TMemIniFile written(""); // what the program would write, for comparing texts
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('_'), std::string::npos);
        const int count = composites.ReadInt(name, "Count", 0);
        ASSERT_GT(count, 0);
        std::vector<std::string> expectedKeys{"Uo", "Cw", "e", "Lo", "Count"};
        std::vector<WallLayer> layers;
        for (int i = 1; i <= count; ++i) {
            const std::string key = "Line" + std::to_string(i);
            expectedKeys.push_back(key);
            const std::string line = composites.ReadText(name, key, "");
            // The last comma is the separator, because material names such as "Surface, outside"
            // hold commas of their own.
            const size_t comma = line.rfind(',');
            ASSERT_NE(comma, std::string::npos) << line;
            const std::string material = line.substr(0, comma);
            std::string thickness = line.substr(comma + 1);
            thickness.erase(0, thickness.find_first_not_of(' '));
            ASSERT_TRUE(hasSection(materials, material)) << "missing material " << material;
            const double L = parseNumber(thickness);
            // The line must be written exactly as material, comma and space, then the thickness
            // with one decimal.
            EXPECT_EQ(line, Format("%s, %s", {material, Format("%0.1f", {L})}));

            WallLayer layer;
            // Every property passes through shown, so the calculation sees the values as rounded
            // in the layer table.
            layer.L = shown(L, utLengthSec, 2);
            layer.k = shown(materials.ReadReal(material, "k", 0), utConductivity, 1);
            layer.ro = shown(materials.ReadReal(material, "ro", 0), utDensity, 0);
            layer.Cp = shown(materials.ReadReal(material, "cp", 0), utSpecificHeat, 0);
            layer.R = shown(materials.ReadReal(material, "R", 0), utThermalResist, 0);
            layers.push_back(layer);
        }
        std::vector<std::string> keys;
        composites.ListKeys(name, keys);
        // The keys must appear in exactly this order: the four results, Count, then Line1 to
        // LineN.
        EXPECT_THAT(keys, ElementsAreArray(expectedKeys));

        const WallResult result
            = CalcWall(layers, [](double R) { return shown(R, utThermalResist, 0); });
        const struct
        {
            const char *key;
            const char *format;
            double value;
        } results[] = {{"Uo", "%0.5g", result.Uo},
                       {"Cw", "%0.1f", result.Cw},
                       {"e", "%0.1f", result.RiRt},
                       {"Lo", "%0.1f", result.Lo}};
        for (const auto &r : results) {
            SCOPED_TRACE(r.key);
            // The result is rounded by its field's format and then written through WriteReal. The
            // comparison is then text against text, in the form the program writes.
            const double fieldValue = parseNumber(Format(r.format, {r.value}));
            written.WriteReal(name, r.key, fieldValue);
            EXPECT_EQ(composites.ReadText(name, r.key, ""), written.ReadText(name, r.key, ""));
        }
    }
}

// One install case: a name, the install prefix, and the shared data folder expected.
struct ConfigCase
{
    const char *name;
    const char *prefix;     // below the temporary folder
    const char *sharedData; // expected, below the temporary folder
};

void PrintTo(const ConfigCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstallConfigTest : public testing::TestWithParam<ConfigCase>
{
};

// The install step writes the configuration file with the folders of the installed tree; the
// shared data folder follows from the program's folder by the maker-folder rule.
TEST_P(InstallConfigTest, WritesTheDataFilesSectionWithAbsoluteFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.path() + "/" + GetParam().prefix;
    QProcess cmake;
    // cmake runs the configuration script in script mode (-P) with the prefix and install folder
    // as definitions.
    cmake.start(STRATIVO_CMAKE_COMMAND,
                {"-DCMAKE_INSTALL_PREFIX=" + prefix, "-DSTRATIVO_INSTALL_DIR=Quorvane/Strativo",
                 "-P", STRATIVO_WRITE_CONFIG_SCRIPT});
    ASSERT_TRUE(cmake.waitForFinished(30000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();

    const std::string program = prefix.toStdString() + "/Quorvane/Strativo/";
    const std::string shared = dir.path().toStdString() + "/" + GetParam().sharedData;
    TMemIniFile config(program + "strativo.ini");
    std::vector<std::string> keys;
    config.ListKeys("Data files", keys);
    EXPECT_THAT(keys, testing::ElementsAre("materials.dat", "composition.dat"));
    for (const std::string &key : keys)
        EXPECT_EQ(config.ReadText("Data files", key, ""), shared + "," + program + "Install/");
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, InstallConfigTest,
    testing::Values(ConfigCase{"PlainPrefix", "portable", "portable/Quorvane/Common Files/"},
                    ConfigCase{"MarkerEarlierInThePrefix", "quorvane-builds/p",
                               "Quorvane/Common Files/"}),
    [](const testing::TestParamInfo<ConfigCase> &info) { return info.param.name; });

// Because values are comma-separated, a comma in the prefix must make the script fail without
// writing the configuration file.
TEST(InstallConfigTest, RefusesAPrefixWithACommaItCannotWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess cmake;
    cmake.start(STRATIVO_CMAKE_COMMAND,
                {"-DCMAKE_INSTALL_PREFIX=" + dir.path() + "/a,b",
                 "-DSTRATIVO_INSTALL_DIR=Quorvane/Strativo", "-P", STRATIVO_WRITE_CONFIG_SCRIPT});
    ASSERT_TRUE(cmake.waitForFinished(30000));
    EXPECT_NE(cmake.exitCode(), 0);
    EXPECT_FALSE(QDir(dir.path() + "/a,b/Quorvane/Strativo").exists("strativo.ini"));
}

} // namespace

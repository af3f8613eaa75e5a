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

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

using testing::ElementsAreArray;

namespace {

const std::string DataFolder = STRATIVO_DATA_DIR "/";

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
    return parseNumber(Format(UnitFormatOf(kind, index), {value}));
}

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
        EXPECT_EQ(name.find_first_of("[]="), std::string::npos);
        EXPECT_FALSE(materials.ReadText(name, "source", "").empty());
        const double L = materials.ReadReal(name, "L", -1);
        const double R = materials.ReadReal(name, "R", 0);
        EXPECT_GE(L, 0);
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

// Every unventilated air layer agrees, to the two decimals it is given with, with the airspace
// formula of BS EN ISO 6946 (its Table 8 for high-emissivity faces comes from the same formula):
// R = 1 / (ha + E hr0), E = 1 / (1/e1 + 1/e2 - 1), hr0 = 5.1 W/m2K at 10 C, and ha by heat flow
// direction and thickness d: horizontal max(1.25, 0.025/d), upwards max(1.95, 0.025/d),
// downwards max(0.12 d^-0.44, 0.025/d). The name gives d, the direction and the emissivity.
TEST(ShippedDataTest, AirLayersFollowTheAirspaceFormula)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    std::vector<std::string> names;
    materials.ListSections(names);
    int checked = 0;
    for (const std::string &name : names) {
        if (name.rfind("Air gap", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++checked;
        const size_t mm = name.find(" mm");
        ASSERT_NE(mm, std::string::npos);
        const size_t start = name.rfind(' ', mm - 1) + 1;
        const double d = parseNumber(name.substr(start, mm - start)) / 1000;
        EXPECT_EQ(materials.ReadReal(name, "L", 0), d * 1000);

        double emissivity = 0.9;
        if (name.find("certified emissivity 0.05") != std::string::npos)
            emissivity = 0.05;
        else if (name.find("low emissivity") != std::string::npos)
            emissivity = 0.2; // no certified value: the design value
        const double E = 1 / (1 / emissivity + 1 / 0.9 - 1);
        double ha = std::max(1.25, 0.025 / d);
        if (name.find("heat flow upwards") != std::string::npos)
            ha = std::max(1.95, 0.025 / d);
        else if (name.find("heat flow downwards") != std::string::npos)
            ha = std::max(0.12 * std::pow(d, -0.44), 0.025 / d);
        const double R = 1 / (ha + E * 5.1);
        EXPECT_NEAR(materials.ReadReal(name, "R", 0), R, 0.005 + 1e-9);
    }
    EXPECT_GE(checked, 13);
}

// What a starter library needs, each with the value its source gives.
TEST(ShippedDataTest, HoldsTheStarterLibrary)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    const struct
    {
        const char *name;
        const char *key;
        double value;
    } cases[] = {
        {"Surface, outside, sheltered (behind ventilated cladding)", "R", 0.13},
        {"Surface, inside, heat flow upwards", "R", 0.10},
        {"Surface, inside, heat flow downwards", "R", 0.17},
        {"Air gap, unventilated, 25 mm, heat flow upwards", "R", 0.16},
        {"Air gap, unventilated, 25 mm, heat flow downwards", "R", 0.19},
        {"Air gap, low emissivity, 25 mm", "R", 0.44},
        {"Air gap, low emissivity, certified emissivity 0.05, 25 mm", "R", 0.67},
        {"Air gap, low emissivity, 25 mm, heat flow upwards", "R", 0.34},
        {"Air gap, low emissivity, 25 mm, heat flow downwards", "R", 0.50},
        {"Concrete block, aerated (aircrete)", "ro", 600},
        {"Mineral wool, batt", "ro", 30},
        {"Mortar, cement sand", "k", 1.0},
        {"Screed, sand and cement", "k", 1.0},
        {"Ground, clay or silt", "k", 1.5},
        {"Ground, sand or gravel", "k", 2.0},
        {"Membrane, polyethylene (vapour control or damp-proof)", "k", 0.33},
        {"Particleboard (chipboard)", "k", 0.14},
        {"Cellular glass board", "k", 0.042},
        {"Zinc", "k", 110},
        {"Lead", "k", 35},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(materials.ReadReal(c.name, c.key, -1), c.value);
    }
    // The aerated block is not offered as a generic lightweight block.
    EXPECT_FALSE(hasSection(materials, "Concrete block, lightweight"));

    // Soils: the heat capacity per volume of BS EN ISO 13370, 3.0 and 2.0 MJ/m3K.
    EXPECT_DOUBLE_EQ(materials.ReadReal("Ground, clay or silt", "ro", 0)
                         * materials.ReadReal("Ground, clay or silt", "cp", 0),
                     3000);
    EXPECT_DOUBLE_EQ(materials.ReadReal("Ground, sand or gravel", "ro", 0)
                         * materials.ReadReal("Ground, sand or gravel", "cp", 0),
                     2000);
}

// Insulation products and manufactured boards publish no generic design values: their entries
// say so, and every other entry names the table, clause or formula of its publication.
TEST(ShippedDataTest, SourcesNameTheirTableOrSayToUseTheDeclaredValue)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    std::vector<std::string> names;
    materials.ListSections(names);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const std::string source = materials.ReadText(name, "source", "");
        if (source.find("BS EN 1316") != std::string::npos) {
            EXPECT_NE(source.find("Use the manufacturer's declared value"), std::string::npos);
            continue;
        }
        if (source.find("BS EN ISO") != std::string::npos) {
            const bool cited = source.find("Table") != std::string::npos
                               || source.find("formula") != std::string::npos
                               || source.find("6.9.4") != std::string::npos;
            EXPECT_TRUE(cited) << source;
        }
    }
    for (const char *product : {"Polyisocyanurate (PIR) board, foil faced", "Phenolic foam board",
                                "Cellular glass board"}) {
        SCOPED_TRACE(product);
        EXPECT_NE(
            materials.ReadText(product, "source", "").find("Use the manufacturer's declared value"),
            std::string::npos);
    }
}

// A stud zone shipped as one equivalent layer: conductivity and heat capacity per volume are
// the area-weighted means of its timber and its insulation.
TEST(ShippedDataTest, TimberFrameWallModelsItsStudsAsAnEquivalentLayer)
{
    TMemIniFile materials(DataFolder + "materials.dat");
    TMemIniFile composites(DataFolder + "composition.dat");
    const std::string layer
        = "Timber frame, 140 mm softwood studs at 15 % with mineral wool batt (equivalent layer)";
    EXPECT_EQ(composites.ReadText("Timber frame wall", "Line5", ""), layer + ", 140.0");
    const double timber = 0.15;
    auto mean = [&](const std::string &key) {
        return timber * materials.ReadReal("Timber, softwood", key, 0)
               + (1 - timber) * materials.ReadReal("Mineral wool, batt", key, 0);
    };
    auto capacity = [&](const std::string &name) {
        return materials.ReadReal(name, "ro", 0) * materials.ReadReal(name, "cp", 0);
    };
    EXPECT_DOUBLE_EQ(materials.ReadReal(layer, "k", 0), mean("k"));
    EXPECT_DOUBLE_EQ(materials.ReadReal(layer, "ro", 0), mean("ro"));
    const double meanCapacity
        = timber * capacity("Timber, softwood") + (1 - timber) * capacity("Mineral wool, batt");
    EXPECT_NEAR(capacity(layer), meanCapacity, 0.001 * meanCapacity);
    // With the studs the wall loses more heat than the insulation alone would let it.
    EXPECT_GT(composites.ReadReal("Timber frame wall", "Uo", 0), 0.27);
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
            const size_t comma = line.rfind(',');
            ASSERT_NE(comma, std::string::npos) << line;
            const std::string material = line.substr(0, comma);
            std::string thickness = line.substr(comma + 1);
            thickness.erase(0, thickness.find_first_not_of(' '));
            ASSERT_TRUE(hasSection(materials, material)) << "missing material " << material;
            const double L = parseNumber(thickness);
            EXPECT_EQ(line, Format("%s, %s", {material, Format("%0.1f", {L})}));

            WallLayer layer;
            layer.L = shown(L, utLengthSec, 2);
            layer.k = shown(materials.ReadReal(material, "k", 0), utConductivity, 1);
            layer.ro = shown(materials.ReadReal(material, "ro", 0), utDensity, 0);
            layer.Cp = shown(materials.ReadReal(material, "cp", 0), utSpecificHeat, 0);
            layer.R = shown(materials.ReadReal(material, "R", 0), utThermalResist, 0);
            layers.push_back(layer);
        }
        std::vector<std::string> keys;
        composites.ListKeys(name, keys);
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
            const double fieldValue = parseNumber(Format(r.format, {r.value}));
            written.WriteReal(name, r.key, fieldValue);
            EXPECT_EQ(composites.ReadText(name, r.key, ""), written.ReadText(name, r.key, ""));
        }
    }
}

struct ConfigCase
{
    const char *name;
    const char *prefix;     // below the temporary folder
    const char *sharedData; // expected, below the temporary folder
    const char *written;    // the shared folder as written, when relative; null: absolute
};

void PrintTo(const ConfigCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstallConfigTest : public testing::TestWithParam<ConfigCase>
{
};

// The install step writes the configuration file with the folders of the installed tree; the
// shared data folder follows from the program's folder by the maker-folder rule. Folders inside
// the tree are relative to the program's folder, so that a copy of the tree uses its own.
TEST_P(InstallConfigTest, WritesTheDataFilesSectionWithTheTreesOwnFoldersRelative)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.path() + "/" + GetParam().prefix;
    QProcess cmake;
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
    const std::string written = GetParam().written ? GetParam().written : shared;
    for (const std::string &key : keys)
        EXPECT_EQ(config.ReadText("Data files", key, ""), written + ",Install/");
    // A relative folder names the expected one from the program's folder.
    const std::string named = written.front() == '/' ? written : program + written;
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(named)).toStdString(),
              QDir::cleanPath(QString::fromStdString(shared)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, InstallConfigTest,
    testing::Values(ConfigCase{"PlainPrefix", "portable", "portable/Quorvane/Common Files/",
                               "../Common Files/"},
                    // A folder whose name only holds the maker's is not the maker folder: the
                    // tree keeps its own shared folder.
                    ConfigCase{"MarkerInAFolderNameEarlierInThePrefix", "quorvane-builds/p",
                               "quorvane-builds/p/Quorvane/Common Files/", "../Common Files/"}),
    [](const testing::TestParamInfo<ConfigCase> &info) { return info.param.name; });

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

/*
 * Tests for the command-line calculator, run mostly in-process through RunCalc with output
 * captured in string streams, and sometimes as the built binary through QProcess. The CalcProgram
 * fixture writes a small materials database and composites database into a temporary folder before
 * each test; run() swaps the "{m}" and "{c}" placeholders for their paths. Most tests check the
 * exit code, standard output and standard error, then reread the databases and list the folder to
 * show that nothing was written or left behind. Other groups compare dynamic properties with a
 * complex transfer-matrix product computed here, and read back IDF output with ReadIdf. Further
 * groups cover surface films, condensation, physical bounds and composites that cannot be read.
 */
#include "CalcProgram.h"

#include "CompositeData.h"
#include "IdfExport.h"
#include "IdfReader.h"
#include "TempFolderTest.h"
#include "TestSupport.h"
#include "TxIniFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::TempFolderTest;

using TestSupport::modeOf;

// INI sections with CRLF line ends. A section with k gets its resistance from thickness, as with
// Brick: 0.001 x 110 / 0.77 = 0.142857. "Outside" and "Inside" have only R and act as
// fixed-resistance films. "Brick, common" has a comma in its name and no "source" key, and the
// JSON test depends on both.
constexpr const char *Materials = "[Brick]\r\nL=110\r\nk=0.77\r\nro=1700\r\ncp=1.0\r\n"
                                  "source=Test table 1\r\n"
                                  "[Outside]\r\nR=0.04\r\n"
                                  "[Inside]\r\nR=0.13\r\n"
                                  "[Brick, common]\r\nk=0.9\r\nro=1800\r\ncp=0.8\r\n";

// Wall: 0.04 + 0.001 x 110 / 0.77 + 0.13 = 0.312857, Uo 3.19635 shown 3.1963; Cw 110 x 1700 /
// 3600 = 51.94; the capacity centre is the brick's mid-plane, 55 mm in: Ri = 0.13 + 55 x 0.1429
// / 110 = 0.20145, Ri/Rt 0.644 shown 0.6. "Odd one": common brick 100 mm (R 0.1111) and a
// missing material 20 mm: Uo 9, Cw 40, centre 70 mm in, Ri = (70 - 20) x 0.1111 / 100, Ri/Rt
// 0.49995 shown 0.5; as its material is missing, these results are not given.
constexpr const char *Composites = "[Wall]\r\nCount=3\r\nLine1=Outside, 0\r\nLine2=Brick, 110\r\n"
                                   "Line3=Inside, 0\r\n\r\n"
                                   "[Odd one]\r\nCount=2\r\nLine1=Brick, common, 100\r\n"
                                   "Line2=Stone, 20\r\n";

// The whole default standard output, sorted by name so "Odd one" comes before "Wall". The
// incomplete composite shows dashes and a reason instead of results. The "e" column is Ri/Rt to
// one decimal (0.644 shown as 0.6), and Lo counts only thicknesses, so the two zero-thickness
// films add nothing to 110.0.
constexpr const char *Table = "Composite  Uo (W/m²°C)  Cw (W-hr/m²°C)    e  Lo (mm)  Layers\n"
                              "Odd one              -               -    -        -       2  incomplete: a material is missing\n"
                              "Wall            3.1963            51.9  0.6    110.0       3\n";

// Holds what one in-process run returned. code starts at -1 so that a run that never set it cannot
// pass as ceOk.
struct CalcRun
{
    int code = -1;
    std::string out;
    std::string err;
};

// Fixture that gives every test its own temporary folder holding the two database files. The
// folder listing lets tests check that no extra or temporary file appears.
class CalcProgram : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // write() returns the file's path, and that path is what "{m}" and "{c}" expand to and
        // what the error messages quote.
        m_materials = write("materials.dat", Materials);
        m_composites = write("composition.dat", Composites);
    }

    // Runs the program in-process; "{m}" and "{c}" in an argument stand for the two files.
    CalcRun run(std::vector<std::string> args,
                const std::string &programFile = "/opt/x/strativo-calc")
    {
        // Placeholders are replaced here because the file paths are only known once SetUp has run,
        // while the test tables are written before that.
        for (std::string &arg : args) {
            if (arg == "{m}")
                arg = m_materials;
            else if (arg == "{c}")
                arg = m_composites;
        }
        // Output goes to string streams so RunCalc can be checked without a process, and stdout
        // and stderr stay separate.
        std::ostringstream out, err;
        CalcRun r;
        // The program path decides where the default databases are looked for when no --materials
        // or --composites is given. The made-up default keeps such runs away from any real
        // installation.
        r.code = RunCalc(args, out, err, programFile);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // Puts the fixture's two databases in front of the test's own arguments, so every case works
    // on the files SetUp wrote.
    CalcRun runOnFiles(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--materials", "{m}", "--composites", "{c}"});
        return run(args);
    }

    // Path of the materials database; subclasses overwrite it in their own SetUp.
    std::string m_materials;
    // Path of the composites database. Several tests reread it byte for byte to show it is
    // unchanged.
    std::string m_composites;
};

// One row of the parameterised command-line table. Either or both of out and outHas can be set.
struct CliCase
{
    const char *name;
    std::vector<std::string> args; // after "--materials {m} --composites {c}"
    int code;
    const char *out;    // the whole standard output, when not null
    const char *outHas; // a part of it, when not null
    // The table below never leaves it null; "" asks for a completely empty standard error.
    const char *errHas; // a part of standard error ("" for none at all)
};

// gtest prints a parameter through this; giving only the name keeps failure reports short instead
// of dumping the argument vector.
void PrintTo(const CliCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the file fixture with gtest's parameter interface so each CliCase runs with fresh
// databases.
class CalcProgramCases : public CalcProgram, public ::testing::WithParamInterface<CliCase>
{
};

TEST_P(CalcProgramCases, ExitCodeAndOutput)
{
    const CliCase &c = GetParam();
    const CalcRun r = runOnFiles(c.args);
    // Standard error is printed on failure because it usually says why the exit code differs.
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.out) {
        EXPECT_EQ(r.out, c.out);
    }
    if (c.outHas) {
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    }
    // Turns the empty errHas into a demand for an empty stderr, and a non-empty one into a
    // substring search.
    if (std::string(c.errHas).empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
    // Only --refresh writes.
    EXPECT_EQ(read("composition.dat"), Composites);
    // The listing proves no output, backup or temporary file was left beside the databases.
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

// With no names, every composite is listed, and the run exits ceIncomplete because "Odd one" uses
// the missing "Stone", which stderr names. Usage errors exit ceUsage with an empty stdout. The
// --check case shows that a missing outside film and a missing material are both counted. The
// dynamic case of "Odd one" still prints its period heading.
const CliCase cliCases[] = {
    {"EveryCompositeInSortedOrder", {}, ceIncomplete, Table, nullptr, "Stone"},
    {"NamedCompositeWithoutRegardToCase",
     {"wall"},
     ceOk,
     "Composite  Uo (W/m²°C)  Cw (W-hr/m²°C)    e  Lo (mm)  Layers\n"
     "Wall            3.1963            51.9  0.6    110.0       3\n",
     nullptr,
     ""},
    // The results are those of the metric table, shown in imperial units: Uo 3.19635 W/m²°C =
    // 0.56294 Btu/hr·ft²°F. (The imperial table itself would give 0.56307: 110 mm shows as
    // 4.33 inch, the surface resistances as 0.227 and 0.738 ft²·hr·°F/Btu.)
    {"ImperialUnits",
     {"--imperial", "Wall"},
     ceOk,
     "Composite  Uo (Btu/hr·ft²°F)  Cw (Btu/ft²°F)    e  Lo (inch)  Layers\n"
     "Wall                 0.56294             9.1  0.6       4.33       3\n",
     nullptr,
     ""},
    {"Csv",
     {"--csv", "Odd one"},
     ceIncomplete,
     "composite,Uo (W/m²°C),Cw (W-hr/m²°C),e,Lo (mm),layers,layer,material,found,L (mm),"
     "R (m²°C/W),k (W/mK),ro (kg/m³),Cp (kJ/kg·K),complete\r\n"
     "Odd one,,,,,2,1,\"Brick, common\",yes,100.0,0.1111,0.9,1800,0.8,no\r\n"
     "Odd one,,,,,2,2,Stone,no,20.0,0.0000,0,0,0,no\r\n",
     nullptr,
     "The following materials are missing, use the Materials Editor to correct:\n  Stone\n"},
    {"CheckFindsProblems",
     {"--check"},
     ceIncomplete,
     nullptr,
     "Odd one: 2 problems\n"
     "  missing-outside-surface-resistance: The outside surface resistance is missing: Layer 1 "
     "\"Brick, common\" is the outermost layer.\n"
     "  missing-material: Layer 2 \"Stone\": the material is not in the materials database.\n"
     "Wall: fit for a load calculation.\n",
     "Stone"},
    {"CheckOfAFitComposite", {"--check", "Wall"}, ceOk, nullptr, "Wall: fit", ""},
    {"ProfileWithDewPoint",
     {"--profile", "--inside", "20", "--outside", "-5", "--rh", "80", "Wall"},
     ceOk,
     nullptr,
     "  outside air             -5.0 °C\n"
     "  1 Outside | 2 Brick     -1.8 °C  outside surface\n"
     "  2 Brick | 3 Inside       9.6 °C  inside surface\n"
     "  inside air              20.0 °C\n"
     "  surface resistances: outside 0.04 m²K/W (layer 1 \"Outside\"), inside 0.13 m²K/W (layer "
     "3 \"Inside\")\n"
     "  heat flux 79.9 W/m²; inside surface 9.6 °C with the inside surface resistance 0.13 "
     "m²K/W\n"
     "  surface condensation and mould (EN ISO 13788, inside surface resistance 0.25 m²K/W): "
     "inside surface 5.6 °C, temperature factor fRsi 0.422\n"
     "  dew point of the inside air at 80 % RH: 16.4 °C; the inside surface at 0.25 m²K/W is "
     "below it: condensation\n",
     ""},
    {"DynamicOfACompositeWithoutResistance",
     {"--dynamic", "--period", "12", "Odd one"},
     ceIncomplete,
     nullptr,
     "period 12 h",
     "Stone"},
    {"UnknownName",
     {"Wall", "Nope"},
     ceBadInput,
     "",
     nullptr,
     "there is no composite named \"Nope\""},
    {"UnknownOption", {"--fast"}, ceUsage, "", nullptr, "unknown option --fast"},
    {"JsonAndCsv", {"--json", "--csv"}, ceUsage, "", nullptr, "cannot both be given"},
    {"PeriodNotANumber", {"--period", "day"}, ceUsage, "", nullptr, "'day' is not a number"},
    {"PeriodZero", {"--period=0"}, ceUsage, "", nullptr, "--period must be a positive"},
    {"ProfileWithoutOutside",
     {"--profile", "--inside", "20"},
     ceUsage,
     "",
     nullptr,
     "--profile needs --inside and --outside"},
    {"InsideWithoutProfile", {"--inside", "20"}, ceUsage, "", nullptr, "belong to --profile"},
    {"HumidityAbove100",
     {"--profile", "--inside", "20", "--outside", "0", "--rh", "101"},
     ceUsage,
     "",
     nullptr,
     "--rh must be above 0"},
    {"RefreshTakesNoNames",
     {"--refresh", "Wall"},
     ceUsage,
     "",
     nullptr,
     "takes no composite names"},
    {"OptionWithoutItsValue", {"--period"}, ceUsage, "", nullptr, "--period needs a value"},
    {"FlagWithAValue", {"--json=yes"}, ceUsage, "", nullptr, "--json takes no value"},
    {"IdfIsSiOnly",
     {"--idf", "--imperial"},
     ceUsage,
     "",
     nullptr,
     "--idf cannot be combined with --imperial"},
    {"IdfAddsToNoOtherOutput",
     {"--check", "--idf"},
     ceUsage,
     "",
     nullptr,
     "--idf cannot be combined with --check"},
    {"OutputWithoutAName", {"--output="}, ceUsage, "", nullptr, "--output needs a file name"},
};

// Each instance is named after its case so failures point at a readable name. gtest needs these
// names to be unique and made only of letters, digits and underscores, which the CamelCase names
// are.
INSTANTIATE_TEST_SUITE_P(Cli, CalcProgramCases, ::testing::ValuesIn(cliCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CalcProgram, JsonHasTheDocumentedShape)
{
    // Every optional block is asked for at once, so one JSON document carries check, dynamic and
    // profile data for both composites.
    const CalcRun r = runOnFiles({"--json", "--check", "--dynamic", "--profile", "--inside", "20",
                                  "--outside", "0", "--rh", "50"});
    // ceIncomplete comes from "Odd one" alone; "Wall" is complete.
    ASSERT_EQ(r.code, ceIncomplete) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << r.out;
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["program"].toString(), "strativo-calc");
    const QJsonObject units = root["units"].toObject();
    EXPECT_EQ(units["system"].toString(), "metric");
    EXPECT_EQ(units["Uo"].toString(), QString::fromUtf8("W/m²°C"));
    EXPECT_EQ(units["temperature"].toString(), QString::fromUtf8("°C"));
    const QJsonArray composites = root["composites"].toArray();
    // Two composites in name order, so index 0 is "Odd one" and index 1 is "Wall".
    ASSERT_EQ(composites.size(), 2);

    const QJsonObject odd = composites[0].toObject();
    EXPECT_EQ(odd["name"].toString(), "Odd one");
    // Defaulting to true makes a missing "complete" key fail the test, not pass it.
    EXPECT_FALSE(odd["complete"].toBool(true));
    // An incomplete composite gets null results, not zeros.
    EXPECT_TRUE(odd["Uo"].isNull());
    EXPECT_EQ(odd["missing"].toArray(), QJsonArray{"Stone"});
    const QJsonArray layers = odd["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    const QJsonObject first = layers[0].toObject();
    EXPECT_EQ(first["number"].toInt(), 1);
    EXPECT_EQ(first["material"].toString(), "Brick, common");
    EXPECT_TRUE(first["found"].toBool());
    EXPECT_EQ(first["L"].toDouble(), 100);
    // R comes as the R column rounds it: 0.001 x 100 / 0.9 = 0.11111 is given as 0.1111.
    EXPECT_EQ(first["R"].toDouble(), 0.1111);
    EXPECT_FALSE(layers[1].toObject()["found"].toBool());
    // Where each value came from: the material's source text, "" when it has none, null for a
    // missing material.
    EXPECT_TRUE(first["source"].isString());
    // "Brick, common" has no source key in Materials, so it gets the empty string, which is kept
    // apart from the null of a missing material.
    EXPECT_EQ(first["source"].toString(), "");
    EXPECT_TRUE(layers[1].toObject()["source"].isNull());
    const QJsonArray check = odd["check"].toArray();
    ASSERT_EQ(check.size(), 2);
    EXPECT_EQ(check[1].toObject()["problem"].toString(), "missing-material");
    EXPECT_EQ(check[1].toObject()["layer"].toInt(), 2);
    // Dynamic properties are refused with a reason that names the missing material.
    EXPECT_EQ(odd["dynamic"].toObject()["error"].toString(),
              "the composite is incomplete (missing: Stone)");


    const QJsonObject wall = composites[1].toObject();
    // Defaulting to false makes a missing key fail here as well.
    EXPECT_TRUE(wall["complete"].toBool(false));
    // Exact equality holds because "e" is given already rounded to one decimal, as the table shows
    // it.
    EXPECT_EQ(wall["e"].toDouble(), 0.6);
    EXPECT_TRUE(wall["dynamic"].toObject().contains("decrement_factor"));
    EXPECT_EQ(wall["layers"].toArray()[1].toObject()["source"].toString(), "Test table 1");
    EXPECT_TRUE(wall["check"].toArray().isEmpty());
    const QJsonObject profile = wall["profile"].toObject();
    // Three layers give four boundary temperatures: outside air, the two inner boundaries, and
    // inside air.
    EXPECT_EQ(profile["boundaries"].toArray().size(), 4);
    // Judged with EN ISO 13788's 0.25 inside, the surface is below the dew point of 9.3 °C.
    EXPECT_TRUE(profile["condensation"].toBool());
    // fRsi replaces the inside film 0.13 with 0.25: 1 - 0.25 / (0.04 + 0.142857 + 0.25) = 1 - 0.25
    // / 0.432857 = 0.4224.
    EXPECT_NEAR(profile["fRsi"].toDouble(), 1 - 0.25 / (0.04 + 0.11 / 0.77 + 0.25), 1e-12);
}

TEST_F(CalcProgram, HelpAndVersion)
{
    const CalcRun help = run({"--help"});
    EXPECT_EQ(help.code, ceOk);
    // rfind with position 0 matches only at the start, so this checks that the help text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: strativo-calc [OPTION]... [NAME]...\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    // This test program carries no version record: said on standard error.
    const CalcRun version
        = run({"--version"}, QCoreApplication::applicationFilePath().toStdString());
    // A missing version record is reported as ceBadInput, not ceOk.
    EXPECT_EQ(version.code, ceBadInput);
    EXPECT_EQ(version.err, "strativo-calc: No Version Info Available.\n");
}

TEST_F(CalcProgram, FilesThatCannotBeReadAreNamed)
{
    // Each case gives arguments that make one database unusable, and the exact stderr line that
    // names it.
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"MissingMaterials",
         {"--materials", path("none.dat"), "--composites", "{c}"},
         "strativo-calc: " + path("none.dat") + ": the materials database does not exist\n"},
        {"CompositesIsAFolder",
         {"--materials", "{m}", "--composites", m_dir.path().toStdString()},
         "strativo-calc: " + m_dir.path().toStdString()
             + ": the composites database is a folder, not a file\n"},
        {"DefaultFilesOfAnotherInstallation",
         {},
         "strativo-calc: /opt/Quorvane/Common Files/materials.dat: the materials database does "
         "not exist\n"},
    };
    // Each case must fail before any output, with the offending file's path in the message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Plain run() is used so that the DefaultFiles case passes no --materials or --composites
        // and falls back to the default program path.
        const CalcRun r = run(c.args);
        EXPECT_EQ(r.code, ceBadInput);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CalcProgram, DefaultFilesAreTheInstallationsSharedData)
{
    // A shared-data folder laid out relative to a program path inside the temporary folder, so the
    // default lookup finds the test databases.
    const QString shared = m_dir.filePath("Quorvane/Common Files");
    ASSERT_TRUE(QDir().mkpath(shared));
    TestSupport::writeFile(shared + "/materials.dat", Materials);
    TestSupport::writeFile(shared + "/composition.dat", Composites);
    const std::string program = path("Quorvane/Strativo/strativo-calc");
    // The folder comes back with a trailing slash, and file names are added to it directly.
    EXPECT_EQ(SharedDataFolderFor(program), shared.toStdString() + "/");
    // No database options at all: both files must be found through the program's location.
    const CalcRun r = run({}, program);
    EXPECT_EQ(r.code, ceIncomplete) << r.err;
    EXPECT_EQ(r.out, Table);
}

TEST_F(CalcProgram, UnreadableLineStopsWithFileAndLineAndWritesNothing)
{
    const std::string bad = std::string(Composites)
                            + "\r\n[Broken]\r\nCount=2\r\n"
                              "Line1=Brick, 10\r\nLine2=Brick, ten\r\n";
    // Replaces the composites file written by SetUp, so m_composites still points at it.
    write("composition.dat", bad);
    // Named: refused as a name that is not there. Among all composites it is marked instead
    // (UnreadableCompositeIsMarkedAndTheRestGoOn).
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"broken"}, {"--json", "broken", "wall"}, {"--idf", "Broken"}}) {
        // Naming the unreadable composite, even together with a good one or for IDF, stops the
        // whole run before any output.
        const CalcRun r = runOnFiles(args);
        EXPECT_EQ(r.code, ceBadInput);
        EXPECT_EQ(r.out, "");
        // The message gives the composite, the file, the line number, the raw line and the value
        // that failed to parse.
        EXPECT_NE(r.err.find("Composite \"Broken\" in " + m_composites
                             + " (line 15), Line2=Brick, ten: 'ten' is not a valid thickness"),
                  std::string::npos)
            << r.err;
        // The unreadable file must survive untouched; a refusal writes nothing.
        EXPECT_EQ(read("composition.dat"), bad);
        EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
    }
}

TEST_F(CalcProgram, RefreshRewritesTheDatabaseAndReportsMissingMaterials)
{
    ASSERT_EQ(::chmod(m_composites.c_str(), 0604), 0);
    const CalcRun r = runOnFiles({"--refresh"});
    // Refresh still reports ceIncomplete because "Odd one" cannot be recalculated, yet it writes
    // the other composites.
    EXPECT_EQ(r.code, ceIncomplete) << r.err;
    EXPECT_EQ(r.out, Table);
    // The missing material is reported first, then the note that the composite is kept as it was.
    EXPECT_EQ(r.err, "strativo-calc: Materials Database Error in composite \"Odd one\": The "
                     "following materials are missing, use the Materials Editor to correct:\n"
                     "  Stone\n"
                     "strativo-calc: composite \"Odd one\" is left as stored\n");
    // The composite without its material keeps what is stored, byte for byte.
    EXPECT_EQ(read("composition.dat"),
              "[Odd one]\r\nCount=2\r\nLine1=Brick, common, 100\r\nLine2=Stone, 20\r\n\r\n"
              "[Wall]\r\nUo=3.1963\r\nCw=51.9\r\ne=0.6\r\nLo=110\r\nCount=3\r\n"
              "Line1=Outside, 0.0\r\nLine2=Brick, 110.0\r\nLine3=Inside, 0.0\r\n");
    // The mode set above must survive the rewrite.
    EXPECT_EQ(modeOf(m_composites), 0604u);
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

// --- The shipped data ------------------------------------------------------------------------

class ShippedData : public CalcProgram
{
protected:
    // The shipped materials are read where they are, since no test here writes them. The shipped
    // composites are copied into the temporary folder because the test below refreshes them.
    void SetUp() override
    {
        // Set directly, not through write(), so the path points at the data directory.
        m_materials = STRATIVO_DATA_DIR "/materials.dat";
        m_composites = path("composition.dat");
        TestSupport::writeFile(QString::fromStdString(m_composites),
                               TestSupport::readFile(STRATIVO_DATA_DIR "/composition.dat"));
    }
};

TEST_F(ShippedData, ExampleCompositesAgreeWithTheirStoredResults)
{
    const CalcRun r = runOnFiles({"--json"});
    ASSERT_EQ(r.code, ceOk) << r.err;
    EXPECT_EQ(r.err, "");
    // Parse errors are not checked here; a broken document gives an empty array, and the size
    // assertion below catches it.
    const QJsonArray composites = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                                      .object()["composites"]
                                      .toArray();
    TIniFile stored(m_composites);
    std::vector<std::string> sections;
    stored.ListSections(sections);
    // Each INI section is one composite, so the counts must match before comparing them by name.
    ASSERT_EQ(size_t(composites.size()), sections.size());
    for (const QJsonValue &value : composites) {
        const QJsonObject c = value.toObject();
        const std::string name = c["name"].toString().toStdString();
        SCOPED_TRACE(name);
        for (const char *key : {"Uo", "Cw", "e", "Lo"})
            EXPECT_EQ(c[key].toDouble(), stored.ReadReal(name, key, -1)) << key;
        // The stored Count must equal the number of layers the program read.
        EXPECT_EQ(c["layers"].toArray().size(), stored.ReadInt(name, "Count", -1));
    }

    // Refreshed, every composite keeps its results and its layers.
    const CalcRun refresh = runOnFiles({"--refresh"});
    // A refresh must succeed on the shipped data, since every composite there is complete.
    ASSERT_EQ(refresh.code, ceOk) << refresh.err;
    TIniFile after(m_composites);
    for (const std::string &name : sections) {
        SCOPED_TRACE(name);
        for (const char *key : {"Uo", "Cw", "e", "Lo"})
            EXPECT_EQ(after.ReadReal(name, key, -2), stored.ReadReal(name, key, -1)) << key;
        const int count = stored.ReadInt(name, "Count", -1);
        ASSERT_EQ(after.ReadInt(name, "Count", -2), count);
        for (int i = 1; i <= count; ++i) {
            const std::string key = "Line" + std::to_string(i);
            const std::string was = stored.ReadText(name, key, "");
            const std::string now = after.ReadText(name, key, "");
            // rfind takes the last comma, because material names such as "Brick, common" contain
            // commas themselves.
            const size_t a = was.rfind(','), b = now.rfind(',');
            // The material name before the thickness must be kept exactly.
            EXPECT_EQ(now.substr(0, b), was.substr(0, a)) << key;
            // Thicknesses are compared as numbers because a refresh rewrites "110" as "110.0".
            EXPECT_EQ(std::stod(now.substr(b + 1)), std::stod(was.substr(a + 1))) << key;
        }
    }
}

// --- Dynamic properties against the matrix method written out here ------------------------

using Complex = std::complex<double>;
// 2x2 complex heat-transfer matrix of a layer. The defaults make it the identity, so a default
// Matrix leaves a product unchanged.
struct Matrix
{
    Complex z11{1}, z12{0}, z21{0}, z22{1};
};

// Ordinary 2x2 matrix product. Layers are multiplied from outside to inside, and the order matters
// because the product does not commute.
Matrix operator*(const Matrix &a, const Matrix &b)
{
    return {a.z11 * b.z11 + a.z12 * b.z21, a.z11 * b.z12 + a.z12 * b.z22,
            a.z21 * b.z11 + a.z22 * b.z21, a.z21 * b.z12 + a.z22 * b.z22};
}

// Matrix of one uniform layer for a sinusoidal period T in seconds, with d in m, lambda in W/mK,
// rho in kg/m³ and c in J/kgK. delta is the periodic penetration depth. For brick, 0.77 x 86400 /
// (pi x 1700 x 1000) = 0.012457, so delta = 0.1116 m, and 215 mm gives x = 1.926.
Matrix homogeneous(double d, double lambda, double rho, double c, double T)
{
    // The penetration depth sets the length scale: the thicker a layer is compared with delta, the
    // more the wave is damped and delayed.
    const double delta = std::sqrt(lambda * T / (std::numbers::pi * rho * c));
    const double x = d / delta;
    const double sh = std::sinh(x), ch = std::cosh(x), s = std::sin(x), co = std::cos(x);
    Matrix m;
    // The diagonal entries are equal because the layer is uniform.
    m.z11 = m.z22 = Complex(ch * co, sh * s);
    m.z12 = -(delta / (2 * lambda)) * Complex(sh * co + ch * s, ch * s - sh * co);
    m.z21 = -(lambda / delta) * Complex(sh * co - ch * s, sh * co + ch * s);
    return m;
}

// Matrix of a layer with resistance but no mass, such as a surface film: the identity with -R in
// the top-right corner.
Matrix resistance(double R)
{
    Matrix m;
    m.z12 = -R;
    return m;
}

// Compares the program's dynamic output for a shipped wall with the product of layer matrices
// built here in SI units.
TEST_F(ShippedData, DynamicPropertiesMatchTheMatrixMethod)
{
    const CalcRun r = runOnFiles({"--json", "--dynamic", "Solid brick wall, uninsulated"});
    ASSERT_EQ(r.code, ceOk) << r.err;
    const QJsonObject dynamic = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                                    .object()["composites"]
                                    .toArray()[0]
                                    .toObject()["dynamic"]
                                    .toObject();

    // Outside surface 0.04, render 20 mm, brick 215 mm, lime plaster 15 mm, inside surface
    // 0.13, as materials.dat gives them; outside-most matrix on the left.
    const double T = 24 * 3600.0;
    // The outside film is on the left and the inside film on the right. The material values in kJ
    // are written here in J, e.g. 1000 for a specific heat of 1.0.
    const Matrix Z = resistance(0.04) * homogeneous(0.020, 1.0, 1800, 1000, T)
                     * homogeneous(0.215, 0.77, 1700, 1000, T)
                     * homogeneous(0.015, 0.8, 1600, 1000, T) * resistance(0.13);
    // Steady-state U is the reciprocal of the summed resistances and does not depend on mass.
    const double U = 1 / (0.04 + 0.020 / 1.0 + 0.215 / 0.77 + 0.015 / 0.8 + 0.13);
    // Periodic thermal transmittance from the top-right entry; its modulus divided by U gives the
    // decrement factor checked below.
    const Complex Y12 = -1.0 / Z.z12;
    // Inside admittance; Y22 on the next line is the outside one, built the same way from the
    // other diagonal entry.
    const Complex Y11 = -Z.z11 / Z.z12;
    const Complex Y22 = -Z.z22 / Z.z12;
    // Converts a phase angle in radians to hours over a 24-hour period: 24 / (2 pi) = 3.82 h per
    // radian.
    const double hours = 24 / (2 * std::numbers::pi);
    // Relative tolerance of 1e-9, floored at 1e-9 absolute, so values near zero do not need an
    // impossible relative match.
    const auto near = [](double actual, double expected) {
        EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected)));
    };
    near(dynamic["U"].toDouble(), U);
    near(dynamic["transmittance"].toObject()["modulus"].toDouble(), std::abs(Y12));
    near(dynamic["transmittance"].toObject()["time_shift_h"].toDouble(), hours * std::arg(Y12));
    near(dynamic["decrement_factor"].toDouble(), std::abs(Y12) / U);
    near(dynamic["inside_admittance"].toObject()["modulus"].toDouble(), std::abs(Y11));
    near(dynamic["inside_admittance"].toObject()["time_shift_h"].toDouble(), hours * std::arg(Y11));
    near(dynamic["outside_admittance"].toObject()["modulus"].toDouble(), std::abs(Y22));
    // Areal heat capacity from T / (2 pi) x |(z11 - 1) / z12|, divided by 1000 to compare with the
    // program's kJ.
    near(dynamic["inside_heat_capacity"].toDouble(),
         T / (2 * std::numbers::pi) * std::abs((Z.z11 - 1.0) / Z.z12) / 1000);
    near(dynamic["outside_heat_capacity"].toDouble(),
         T / (2 * std::numbers::pi) * std::abs((Z.z22 - 1.0) / Z.z12) / 1000);
}

// --- EnergyPlus input ------------------------------------------------------------------------

TEST_F(CalcProgram, IdfLeavesOutACompositeWithAMissingMaterialWhole)
{
    // The real binary's path is passed so the IDF header can carry the version; the test
    // executable has no version record, as HelpAndVersion shows.
    const CalcRun r
        = run({"--materials", "{m}", "--composites", "{c}", "--idf"}, STRATIVO_CALC_BINARY);
    // ceNotExported says some composite was left out, even though the complete ones were written.
    EXPECT_EQ(r.code, ceNotExported);
    EXPECT_NE(r.err.find("strativo-calc: composite \"Odd one\" is not exported, as EnergyPlus "
                         "input cannot carry it whole:\n  Layer 2 \"Stone\": the material is not "
                         "in the materials database.\n"),
              std::string::npos)
        << r.err;
    // Reading the output back as IDF checks that the text is valid, not just that it contains the
    // right substrings.
    const IdfFile idf = ReadIdf(r.out);
    ASSERT_EQ(idf.error, "") << r.out;
    // Only the brick becomes a Material: thickness in metres, density, and specific heat in J/kgK
    // (1.0 kJ becomes 1000). The two films are not part of the construction.
    const std::vector<IdfObject> expected = {
        {"Material", {"Brick 110mm", "MediumRough", "0.11", "0.77", "1700", "1000"}},
        {"Construction", {"Wall", "Brick 110mm"}},
    };
    EXPECT_EQ(idf.objects, expected) << r.out;
    // The first comment lines record the producing version and both database paths.
    EXPECT_EQ(idf.comments[0], "EnergyPlus input written by strativo-calc " STRATIVO_VERSION ".");
    EXPECT_EQ(idf.comments[1], "Materials database: " + m_materials);
    EXPECT_EQ(idf.comments[2], "Composites database: " + m_composites);
    // Export must not touch the composites database.
    EXPECT_EQ(read("composition.dat"), Composites);
}

// Checks that --output either gets the complete new content or is not created at all.
TEST_F(CalcProgram, OutputFileIsReplacedWholeOrLeftAlone)
{
    const std::string out = path("wall.idf");
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        std::string output; // the --output file
        int code;
        // Null means the file must not exist after the run.
        const char *fileHas; // in the output file afterwards; null: the file is not there
        const char *errHas;
    } cases[] = {
        {"Idf", {"--idf", "Wall"}, out, ceOk, "Construction,\n  Wall,", ""},
        {"Json", {"--json", "Wall"}, out, ceOk, "\"program\": \"strativo-calc\"", ""},
        {"NothingToExport",
         {"--idf", "Odd one"},
         out,
         ceNotExported,
         nullptr,
         "no composite to export; nothing is written"},
        {"FolderInItsPlace",
         {"--idf", "Wall"},
         m_dir.path().toStdString(),
         ceWriteFailed,
         nullptr,
         "Unable to write to "},
        {"NoSuchFolder",
         {"--idf"},
         path("none/wall.idf"),
         ceWriteFailed,
         nullptr,
         "Unable to write to "},
        {"TheCompositesDatabase",
         {"--idf"},
         m_composites,
         ceUsage,
         nullptr,
         "is the composites database; give another file"},
        {"TheMaterialsDatabase",
         {"--csv"},
         m_materials,
         ceUsage,
         nullptr,
         "is the materials database; give another file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // --output is added after the case's own options, so it combines with them in the same
        // run.
        args.insert(args.end(), {"--output", c.output});
        const CalcRun r = runOnFiles(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // With --output, stdout stays empty; all results go to the file.
        EXPECT_EQ(r.out, "");
        if (std::string(c.errHas).empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        // A success writes the file. The listing shows that exactly this one file was added and no
        // temporary file remains.
        if (c.fileHas) {
            EXPECT_NE(read("wall.idf").find(c.fileHas), std::string::npos) << read("wall.idf");
            EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat", "wall.idf"}));
            // Removed so that the next case starts without an existing output file.
            QFile::remove(QString::fromStdString(out));
        } else {
            // Refused or failed runs must leave no partial output file.
            EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
        }
        // Even when --output names a database, its contents must not change.
        EXPECT_EQ(read("composition.dat"), Composites);
        EXPECT_EQ(read("materials.dat"), Materials);
    }
}

// The shipped composites with their surface resistances (outside, inside), m²K/W: the external
// walls have the standard films of a wall.
const struct
{
    // Composite name, which must match the program's sorted output order because the test below
    // indexes both by position.
    const char *name;
    // Surface resistances in m²K/W: the partition has 0.13 on both faces, the external walls 0.04
    // outside and 0.13 inside.
    double outside, inside;
} shippedFilms[] = {
    {"Cavity wall, partial fill PIR", 0.04, 0.13},
    {"Concrete wall, external insulation", 0.04, 0.13},
    {"Internal partition, stud", 0.13, 0.13},
    {"Solid brick wall, uninsulated", 0.04, 0.13},
    {"Timber frame wall", 0.04, 0.13},
    {"Wall", 0.04, 0.13},
};

// Rebuilds each shipped composite's U from the exported IDF and compares it with the Uo the
// program reports.
TEST_F(ShippedData, IdfReadsBackAsEachCompositeWithItsU)
{
    const CalcRun r
        = run({"--materials", "{m}", "--composites", "{c}", "--idf"}, STRATIVO_CALC_BINARY);
    ASSERT_EQ(r.code, ceOk) << r.err;
    EXPECT_EQ(r.err, "");
    const IdfFile idf = ReadIdf(r.out);
    ASSERT_EQ(idf.error, "") << r.out;

    // Keys are upper-cased so that two materials whose names differ only in case count as one
    // name, and are caught as duplicates below.
    std::map<std::string, IdfObject> materials; // by the name folded to upper case
    std::vector<IdfObject> constructions;
    for (const IdfObject &o : idf.objects) {
        ASSERT_FALSE(o.fields.empty());
        // Every object name must fit the IDF name length limit.
        EXPECT_LE(o.fields[0].size(), IdfNameLimit) << o.fields[0];
        // Comma, semicolon and exclamation mark separate fields, end objects and start comments in
        // IDF text, so a name containing one would break the file.
        EXPECT_EQ(o.fields[0].find_first_of(",;!"), std::string::npos) << o.fields[0];
        if (o.type == "Construction") {
            constructions.push_back(o);
            continue;
        }
        ASSERT_TRUE(o.type == "Material" || o.type == "Material:NoMass") << o.type;
        // Material carries name, roughness, thickness, conductivity, density and specific heat;
        // Material:NoMass carries name, roughness and resistance.
        EXPECT_EQ(o.fields.size(), o.type == "Material" ? 6u : 3u) << o.fields[0];
        EXPECT_EQ(o.fields[1], "MediumRough");
        const QString folded = QString::fromStdString(o.fields[0]).toUpper();
        // emplace fails on a second insert, so a material written twice fails here.
        EXPECT_TRUE(materials.emplace(folded.toStdString(), o).second)
            << "written twice: " << o.fields[0];
    }

    const CalcRun json = runOnFiles({"--json"});
    const QJsonArray composites = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                                      .object()["composites"]
                                      .toArray();
    // One Construction per composite, in the same order as shippedFilms.
    ASSERT_EQ(constructions.size(), std::size(shippedFilms));
    ASSERT_EQ(size_t(composites.size()), std::size(shippedFilms));
    for (size_t n = 0; n < std::size(shippedFilms); ++n) {
        const auto &shipped = shippedFilms[n];
        SCOPED_TRACE(shipped.name);
        const QJsonObject composite = composites[int(n)].toObject();
        ASSERT_EQ(composite["name"].toString().toStdString(), shipped.name);
        const IdfObject &construction = constructions[n];
        EXPECT_EQ(construction.fields[0], IdfName(shipped.name));

        // The composite's layers less its two faces, outside to inside.
        const QJsonArray layers = composite["layers"].toArray();
        // The first and last layers are the films, and they must have the resistances listed in
        // shippedFilms.
        EXPECT_EQ(layers.first().toObject()["R"].toDouble(), shipped.outside);
        EXPECT_EQ(layers.last().toObject()["R"].toDouble(), shipped.inside);
        // The construction's fields are its name plus every layer except the two films: "Wall" has
        // 3 layers and 2 fields.
        ASSERT_EQ(construction.fields.size(), size_t(layers.size()) - 1);
        // The films are not in the IDF, so their resistance is added here first.
        double R = shipped.outside + shipped.inside;
        // Field i names layer i, because index 0 of the layers is the outside film and field 0 is
        // the construction's name.
        for (size_t i = 1; i < construction.fields.size(); ++i) {
            const QJsonObject layer = layers[int(i)].toObject();
            SCOPED_TRACE(layer["material"].toString().toStdString());
            const auto found = materials.find(
                QString::fromStdString(construction.fields[i]).toUpper().toStdString());
            ASSERT_NE(found, materials.end()) << construction.fields[i];
            const IdfObject &m = found->second;
            if (m.type == "Material") {
                const double thickness = std::stod(m.fields[2]);
                const double k = std::stod(m.fields[3]);
                // Thickness is written in metres; DOUBLE_EQ allows for the rounding of the mm-to-m
                // conversion.
                EXPECT_DOUBLE_EQ(thickness * 1000, layer["L"].toDouble());
                EXPECT_EQ(k, layer["k"].toDouble());
                EXPECT_EQ(std::stod(m.fields[4]), layer["ro"].toDouble());
                // Specific heat is written in J/kgK, so the designer's kJ value is multiplied by
                // 1000.
                EXPECT_DOUBLE_EQ(std::stod(m.fields[5]), layer["Cp"].toDouble() * 1000);
                R += thickness / k;
            } else {
                EXPECT_EQ(layer["k"].toDouble(), 0);
                EXPECT_EQ(std::stod(m.fields[2]), layer["R"].toDouble());
                R += std::stod(m.fields[2]);
            }
        }
        // To the digit the designer shows.
        char shown[32];
        // Rounded to five significant digits as Uo is shown: for "Wall", 1 / 0.312857 = 3.19635
        // prints as 3.1963.
        std::snprintf(shown, sizeof shown, "%0.5g", 1 / R);
        EXPECT_EQ(std::stod(shown), composite["Uo"].toDouble());
    }
}

// --- The installed programs, as processes ----------------------------------------------------

struct Process
{
    // -1 also marks a run that timed out or crashed.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs an installed program as a real process. asOrdinaryUser starts it through setpriv as user
// and group 65534 with no extra groups, so permission checks apply even when the tests run as
// root.
Process runProgram(const QString &program, const QStringList &args,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                   bool asOrdinaryUser = false)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (asOrdinaryUser) {
        process.start("setpriv",
                      QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program}
                          + args);
    } else {
        process.start(program, args);
    }
    Process result;
    // A 30-second limit: a hung program is killed and an empty result with code -1 is returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash gives -1 instead of the exit code.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

TEST(Programs, AnswerVersionAndHelpWithoutAWindow)
{
    const std::string version = STRATIVO_VERSION;
    const Process calc = runProgram(STRATIVO_CALC_BINARY, {"--version"});
    EXPECT_EQ(calc.code, 0) << calc.err;
    // The version goes to standard output with exit code 0 when the real binary carries a version
    // record.
    EXPECT_EQ(calc.out, "strativo-calc (Strativo) " + version + "\n");

#ifdef STRATIVO_BINARY
    // No display and a platform that needs one: any window, or the application object, would
    // fail here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // With no display and the xcb platform forced, --version must still exit 0, so it is answered
    // before any GUI object is created.
    const Process gui = runProgram(STRATIVO_BINARY, {"--version"}, env);
    EXPECT_EQ(gui.code, 0) << gui.err;
    EXPECT_EQ(gui.out, "Strativo " + version + "\n");
    const Process help = runProgram(STRATIVO_BINARY, {"--help"}, env);
    EXPECT_EQ(help.code, 0) << help.err;
    // Help is checked as a prefix, with an empty stderr showing no platform warning either.
    EXPECT_EQ(help.out.rfind("Usage: strativo [FILE]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
#endif
}

TEST_F(CalcProgram, InstalledBesideStrativoAndReadsTheSharedDataFolder)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    const QString prefix = m_dir.filePath("portable");
    // Installs the build into a prefix inside the temporary folder, so the installed layout can be
    // tested without touching the system.
    cmake.start(STRATIVO_CMAKE_COMMAND, {"--install", STRATIVO_BINARY_DIR, "--prefix", prefix});
    // Installation can be slow, hence the long timeout.
    ASSERT_TRUE(cmake.waitForFinished(50000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
    const QString program = prefix + "/Quorvane/Strativo/strativo-calc";
#ifdef STRATIVO_BINARY
    ASSERT_TRUE(QFileInfo(prefix + "/Quorvane/Strativo/strativo").isExecutable());
#endif
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    // Before the first start of Strativo the shared data folder is empty.
    const std::string shared = prefix.toStdString() + "/Quorvane/Common Files/";
    // Run with no arguments from its install location, the program looks in the shared folder,
    // which does not exist yet.
    const Process before = runProgram(program, {});
    EXPECT_EQ(before.code, ceBadInput);
    EXPECT_EQ(before.err, "strativo-calc: " + shared
                              + "materials.dat: the materials database does not exist\n");

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shared)));
    // Copies the installed template data into the shared folder, the state reached after the GUI
    // program's first start.
    for (const char *file : {"materials.dat", "composition.dat"}) {
        TestSupport::writeFile(
            QString::fromStdString(shared + file),
            TestSupport::readFile(prefix + "/Quorvane/Strativo/Install/" + file));
    }
    const Process after = runProgram(program, {"Wall"});
    EXPECT_EQ(after.code, ceOk) << after.err;
    EXPECT_NE(after.out.find("\nWall "), std::string::npos) << after.out;
    // Surrounding spaces make the Uo value of the shipped "Wall" match as a whole table cell.
    EXPECT_NE(after.out.find(" 0.26888 "), std::string::npos) << after.out;
}

TEST_F(CalcProgram, ProgramRefusesAReadOnlyDatabaseAndLeavesIt)
{
    // Root passes every permission check, so the read-only file alone would not make the write
    // fail.
    if (::geteuid() == 0) {
        // As root every permission check passes: hand the folder and the file to an ordinary
        // user, and run the program as that user.
        ASSERT_EQ(::chown(m_dir.path().toLocal8Bit().constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
        ASSERT_EQ(::chown(m_composites.c_str(), 65534, 65534), 0);
    }
    // Read-only for everyone; the refresh must fail on it without changing it.
    ASSERT_EQ(::chmod(m_composites.c_str(), 0444), 0);
    const Process r = runProgram(STRATIVO_CALC_BINARY,
                                 {"--refresh", "--materials", QString::fromStdString(m_materials),
                                  "--composites", QString::fromStdString(m_composites)},
                                 QProcessEnvironment::systemEnvironment(), ::geteuid() == 0);
    // A failed write gives ceWriteFailed and nothing on stdout.
    EXPECT_EQ(r.code, ceWriteFailed) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("strativo-calc: Unable to write to " + m_composites), std::string::npos)
        << r.err;
    EXPECT_EQ(read("composition.dat"), Composites);
    // The failed refresh must not change the file's mode either.
    EXPECT_EQ(modeOf(m_composites), 0444u);
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

// --- Values that are not numbers, and results that do not depend on the display units ------

TEST_F(CalcProgram, MaterialValuesThatAreNotNumbersAreReportedAndChecked)
{
    // Comma decimal separators, an exponent with a comma and plain text: none of these is read as
    // a number.
    write("materials.dat", "[Brick]\r\nL=110\r\nk=0,77\r\nro=1,7e3\r\ncp=abc\r\n"
                           "[Outside]\r\nR=0.04\r\n[Inside]\r\nR=0.13\r\n");
    // The check's findings, and a composite without the material's values: incomplete.
    const CalcRun r = runOnFiles({"--check", "Wall"});
    // A material with values that cannot be read counts as missing, so the composite is
    // incomplete.
    EXPECT_EQ(r.code, ceIncomplete) << r.err;
    // The missing-materials message gives, for each bad key, its raw text.
    EXPECT_EQ(r.err, "strativo-calc: Materials Database Error in composite \"Wall\": The "
                     "following materials are missing, use the Materials Editor to correct:\n"
                     "  Brick (k=0,77 is not a number; ro=1,7e3 is not a number; cp=abc is not a "
                     "number)\n");
    // The check gives one unreadable-value finding per bad key, naming the layer and the raw text.
    for (const auto &[what, text] :
         {std::pair{"conductivity", "0,77"}, {"density", "1,7e3"}, {"specific heat", "abc"}}) {
        EXPECT_NE(r.out.find(std::string("  unreadable-value: Layer 2 \"Brick\": the ") + what
                             + " in the materials database is \"" + text
                             + "\", which is not a number.\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(CalcProgram, ImperialRunsPrintAndStoreTheMetricResults)
{
    // Wall as the metric table shows it: Rt = 0.04 + 0.001 x 110 / 0.77 + 0.13, Cw = 110 x
    // 1700 / 3600, Lo 110 mm; printed in the imperial result fields' units and formats.
    TDesignerUnits imperial;
    imperial.SetUnitSystem(TUnitSystem::Imperial);
    // Right-aligns text in a column of the given width; text longer than the width is left
    // unpadded.
    const auto padded = [](const std::string &text, size_t width) {
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    // The values passed in are the metric results: Uo from the metric Rt, Cw = 110 x 1700 / 3600,
    // Lo 110 mm. Only their display is converted.
    const std::string line = "Wall     "
                             + padded(imperial.Uo.Text(1 / (0.04 + 0.11 / 0.77 + 0.13)), 19)
                             + padded(imperial.Cw.Text(110 * 1700 / 3600.0), 16) + "  0.6"
                             + padded(imperial.Lo.Text(110), 11) + "       3\n";
    const CalcRun printed = runOnFiles({"--imperial", "Wall"});
    EXPECT_EQ(printed.code, ceOk) << printed.err;
    EXPECT_NE(printed.out.find(line), std::string::npos) << printed.out << line;

    // "Odd one" lacks a material and keeps what is stored.
    const CalcRun refreshed = runOnFiles({"--refresh", "--imperial"});
    EXPECT_EQ(refreshed.code, ceIncomplete) << refreshed.err;
    EXPECT_EQ(read("composition.dat"),
              "[Odd one]\r\nCount=2\r\nLine1=Brick, common, 100\r\nLine2=Stone, 20\r\n\r\n"
              "[Wall]\r\nUo=3.1963\r\nCw=51.9\r\ne=0.6\r\nLo=110\r\nCount=3\r\n"
              "Line1=Outside, 0.0\r\nLine2=Brick, 110.0\r\nLine3=Inside, 0.0\r\n");
}

// --- Surface resistances at the faces, and the condensation check -----------------------------

constexpr const char *FaceMaterials = "[Brick]\r\nL=110\r\nk=0.77\r\nro=1700\r\ncp=1.0\r\n"
                                      "[Outside]\r\nR=0.04\r\n"
                                      "[Inside]\r\nR=0.13\r\n"
                                      "[Air, R only]\r\nR=0.18\r\n";

// "Bare" is "Wall" without its surface layers; "Lined" has an air space known only by its
// resistance beside the outside film; "Thick film" an inside film with a thickness.
constexpr const char *FaceComposites
    = "[Wall]\r\nCount=3\r\nLine1=Outside, 0\r\nLine2=Brick, 110\r\nLine3=Inside, 0\r\n"
      "[Bare]\r\nCount=1\r\nLine1=Brick, 110\r\n"
      "[Lined]\r\nCount=4\r\nLine1=Outside, 0\r\nLine2=Air, R only, 0\r\nLine3=Brick, 110\r\n"
      "Line4=Inside, 0\r\n"
      "[Thick film]\r\nCount=3\r\nLine1=Outside, 0\r\nLine2=Brick, 110\r\nLine3=Inside, 5\r\n";

// Fixture whose databases cover bare walls, an air space given only by resistance, and a film with
// a thickness.
class CalcFaces : public CalcProgram
{
protected:
    void SetUp() override
    {
        m_materials = write("materials.dat", FaceMaterials);
        m_composites = write("composition.dat", FaceComposites);
    }

    // The composites of a JSON run, by name.
    static std::map<QString, QJsonObject> jsonComposites(const CalcRun &r)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        std::map<QString, QJsonObject> byName;
        for (const QJsonValue &c : doc.object()["composites"].toArray())
            byName[c.toObject()["name"].toString()] = c.toObject();
        return byName;
    }
};

// A face's surface resistance as the JSON gives it; layer 0 for none.
QJsonObject film(double R, const char *from, int layer)
{
    // Only the layer number can be null; R and the source text are always given.
    return {{"R", R}, {"from", from}, {"layer", layer ? QJsonValue(layer) : QJsonValue()}};
}

TEST_F(CalcFaces, ABareWallIsProfiledWithTheStandardSurfaceResistances)
{
    const CalcRun r = runOnFiles({"--json", "--dynamic", "--profile", "--inside", "20", "--outside",
                                  "-5", "--rh", "80", "Bare", "Wall"});
    ASSERT_EQ(r.code, ceOk) << r.err;
    const std::map<QString, QJsonObject> c = jsonComposites(r);
    const QJsonObject bare = c.at("Bare"), wall = c.at("Wall");
    // The table's U-value stays the sum of the stored layers: 1 / (0.11 / 0.77).
    EXPECT_EQ(bare["Uo"].toDouble(), 7);

    const QJsonObject bp = bare["profile"].toObject(), wp = wall["profile"].toObject();
    // Bare and Wall are the same wall once the bare one has the standard films.
    EXPECT_EQ(bp["boundaries"].toArray(), wp["boundaries"].toArray());
    EXPECT_EQ(bp["boundaries"].toArray().size(), 4);
    for (const char *key : {"outside_surface", "inside_surface", "fRsi"})
        EXPECT_EQ(bp[key].toDouble(), wp[key].toDouble()) << key;
    // 20 - 25 x 0.13 / 0.312857 = 9.61 °C, the inside surface with 0.13.
    EXPECT_NEAR(bp["inside_surface"].toDouble(), 20 - 25 * 0.13 / 0.312857, 1e-5);
    EXPECT_TRUE(bp["condensation"].toBool());
    const QJsonObject standard{{"unit", QString::fromUtf8("m²K/W")},
                               {"outside", film(0.04, "standard", 0)},
                               {"inside", film(0.13, "standard", 0)}};
    // The source "standard" and a null layer show the films came from the standard values, not
    // from a layer.
    EXPECT_EQ(bp["surface_resistances"].toObject(), standard);
    EXPECT_EQ(wp["surface_resistances"].toObject(),
              (QJsonObject{{"unit", QString::fromUtf8("m²K/W")},
                           {"outside", film(0.04, "layer", 1)},
                           {"inside", film(0.13, "layer", 3)}}));

    const QJsonObject bd = bare["dynamic"].toObject(), wd = wall["dynamic"].toObject();
    // The dynamic properties of the bare wall also include the standard films: 1 / 0.312857 =
    // 3.196.
    EXPECT_NEAR(bd["U"].toDouble(), 1 / 0.312857, 1e-5);
    for (const char *key : {"U", "decrement_factor", "time_lag_h", "inside_heat_capacity"})
        EXPECT_EQ(bd[key].toDouble(), wd[key].toDouble()) << key;
    EXPECT_EQ(bd["surface_resistances"].toObject(), standard);

    // The text says where the films come from, in the profile and in the dynamic properties.
    const CalcRun text = runOnFiles(
        {"--dynamic", "--profile", "--inside", "20", "--outside", "-5", "--rh", "80", "Bare"});
    ASSERT_EQ(text.code, ceOk) << text.err;
    const std::string films = "  surface resistances: outside 0.04 m²K/W (EN ISO 6946 standard "
                              "value: no outside surface layer), inside 0.13 m²K/W (EN ISO 6946 "
                              "standard value: no inside surface layer)\n";
    const size_t first = text.out.find(films);
    ASSERT_NE(first, std::string::npos) << text.out;
    // Searching again after the first hit shows the films line appears twice: once for the
    // profile, once for the dynamic block.
    EXPECT_NE(text.out.find(films, first + 1), std::string::npos) << text.out;
    // Without film layers, the boundaries are labelled with the standard Rse and Rsi in place of
    // layer names.
    EXPECT_NE(text.out.find("  standard Rse 0.04 | 1 Brick     -1.8 °C  outside surface\n"
                            "  1 Brick | standard Rsi 0.13      9.6 °C  inside surface\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("the inside surface at 0.25 m²K/W is below it: condensation"),
              std::string::npos)
        << text.out;
}

TEST_F(CalcFaces, NoSurfaceFilmsTakesTheLayersAsTheyStand)
{
    const CalcRun r = runOnFiles({"--json", "--dynamic", "--profile", "--inside", "20", "--outside",
                                  "-5", "--no-surface-films", "Bare", "Wall"});
    ASSERT_EQ(r.code, ceOk) << r.err;
    const std::map<QString, QJsonObject> c = jsonComposites(r);
    const QJsonObject bp = c.at("Bare")["profile"].toObject();
    // Without films, the single layer's faces are at the air temperatures, so its two boundaries
    // are -5 and 20.
    EXPECT_EQ(bp["boundaries"].toArray(), (QJsonArray{-5, 20}));
    EXPECT_EQ(bp["outside_surface"].toDouble(), -5);
    EXPECT_EQ(bp["inside_surface"].toDouble(), 20);
    const QJsonObject none{{"unit", QString::fromUtf8("m²K/W")},
                           {"outside", film(0, "none", 0)},
                           {"inside", film(0, "none", 0)}};
    EXPECT_EQ(bp["surface_resistances"].toObject(), none);
    // The condensation check still puts EN ISO 13788's 0.25 at the inside.
    EXPECT_NEAR(bp["fRsi"].toDouble(), 1 - 0.25 / (0.11 / 0.77 + 0.25), 1e-12);
    const QJsonObject bd = c.at("Bare")["dynamic"].toObject();
    // U is the layer's own 1 / (0.11 / 0.77) = 7.
    EXPECT_NEAR(bd["U"].toDouble(), 7, 1e-12);
    EXPECT_EQ(bd["surface_resistances"].toObject(), none);
    // A wall with its own films is the same either way.
    EXPECT_EQ(c.at("Wall")["profile"].toObject()["surface_resistances"].toObject()["inside"],
              film(0.13, "layer", 3));

    const CalcRun text = runOnFiles(
        {"--profile", "--inside", "20", "--outside", "-5", "--no-surface-films", "Bare"});
    EXPECT_NE(text.out.find("  surface resistances: outside none (no outside surface layer; "
                            "--no-surface-films), inside none (no inside surface layer; "
                            "--no-surface-films)\n"),
              std::string::npos)
        << text.out;

    // The option alone is refused, since it only has meaning for the profile and dynamic
    // calculations.
    const CalcRun alone = runOnFiles({"--no-surface-films"});
    EXPECT_EQ(alone.code, ceUsage);
    EXPECT_EQ(alone.out, "");
    EXPECT_NE(alone.err.find("--no-surface-films belongs to --profile and --dynamic"),
              std::string::npos)
        << alone.err;
    // The help text must list the option.
    EXPECT_NE(run({"--help"}).out.find("  --no-surface-films   for --profile and --dynamic"),
              std::string::npos);
}

TEST_F(CalcFaces, CondensationIsJudgedWithTheInsideSurfaceResistanceOfEnIso13788)
{
    // Wall at 20 °C inside, 0 °C outside: Rt 0.312857, q 63.93 W/m². With its own 0.13 the
    // inside surface is at 11.69 °C; with 0.25 in its place fRsi is 1 − 0.25/0.432857 = 0.4224
    // and the surface 8.45 °C, below the dew point at 50 % RH (9.26 °C), above it at 40 % (6.02).
    const struct
    {
        const char *rh;
        const char *dewPoint;
        bool condensation;
    } cases[] = {{"50", "9.3", true}, {"40", "6.0", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.rh);
        const CalcRun r
            = runOnFiles({"--profile", "--inside", "20", "--outside", "0", "--rh", k.rh, "Wall"});
        ASSERT_EQ(r.code, ceOk) << r.err;
        const std::string expected
            = std::string("  heat flux 63.9 W/m²; inside surface 11.7 °C with the inside surface "
                          "resistance 0.13 m²K/W\n"
                          "  surface condensation and mould (EN ISO 13788, inside surface "
                          "resistance 0.25 m²K/W): inside surface 8.4 °C, temperature factor "
                          "fRsi 0.422\n"
                          "  dew point of the inside air at ")
              + k.rh + " % RH: " + k.dewPoint + " °C; the inside surface at 0.25 m²K/W "
              + (k.condensation ? "is below it: condensation\n" : "stays above it\n");
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;

        const CalcRun json = runOnFiles(
            {"--json", "--profile", "--inside", "20", "--outside", "0", "--rh", k.rh, "Wall"});
        const QJsonObject p = jsonComposites(json).at("Wall")["profile"].toObject();
        const double Rt = 0.04 + 0.11 / 0.77 + 0.13;
        // With 0 °C outside, the inside surface is 20 x (1 - 0.13 / Rt) = 20 x 0.5845 = 11.69 °C.
        EXPECT_NEAR(p["inside_surface"].toDouble(), 20 * (1 - 0.13 / Rt), 1e-12);
        EXPECT_EQ(p["condensation_Rsi"].toDouble(), 0.25);
        // 0.13 is taken out and 0.25 put in: 1 - 0.25 / 0.432857 = 0.4224.
        EXPECT_NEAR(p["fRsi"].toDouble(), 1 - 0.25 / (Rt - 0.13 + 0.25), 1e-12);
        // With 0 °C outside, the surface temperature is fRsi times the inside air temperature: 20
        // x 0.4224 = 8.45 °C.
        EXPECT_NEAR(p["condensation_inside_surface"].toDouble(), 20 * p["fRsi"].toDouble(), 1e-12);
        // 8.45 °C is below the 9.26 °C dew point at 50 % but above the 6.02 °C at 40 %.
        EXPECT_EQ(p["condensation"].toBool(), k.condensation);
    }
}

TEST_F(CalcFaces, AnAirSpaceGivenByItsResistanceBesideAFilmStaysALayer)
{
    // EnergyPlus input: the air space is a Material:NoMass of the construction.
    const CalcRun idf = runOnFiles({"--idf", "Lined"});
    ASSERT_EQ(idf.code, ceOk) << idf.err;
    const IdfFile file = ReadIdf(idf.out);
    ASSERT_EQ(file.error, "") << idf.out;
    // The air space stays a Material:NoMass with its 0.18, while both films are left out of the
    // construction.
    const std::vector<IdfObject> expected = {
        {"Material:NoMass", {"Air - R only", "MediumRough", "0.18"}},
        {"Material", {"Brick 110mm", "MediumRough", "0.11", "0.77", "1700", "1000"}},
        {"Construction", {"Lined", "Air - R only", "Brick 110mm"}},
    };
    EXPECT_EQ(file.objects, expected) << idf.out;
    // 1 / (0.18 + 0.11 / 0.77) = 3.0973.
    EXPECT_NE(idf.out.find("U-value without surface films: 3.0973 W/m2-K (surface resistances "
                           "left out: outside 0.04, inside 0.13 m2-K/W)"),
              std::string::npos)
        << idf.out;

    // The profile's outside surface is in front of the air space, not behind it: Rt 0.492857,
    // q 50.72 W/m², −5 + 0.04·q = −2.97 °C, then + 0.18·q = 6.16 °C.
    const CalcRun profile = runOnFiles({"--profile", "--inside", "20", "--outside", "-5", "Lined"});
    ASSERT_EQ(profile.code, ceOk) << profile.err;
    // The outside surface is the boundary between the outside film and the air space, so the air
    // space falls inside the wall.
    EXPECT_NE(profile.out.find("  1 Outside | 2 Air, R only     -3.0 °C  outside surface\n"
                               "  2 Air, R only | 3 Brick        6.2 °C\n"),
              std::string::npos)
        << profile.out;

    // The check names the two surface layers at one face.
    const CalcRun check = runOnFiles({"--check", "Lined"});
    // The composite is complete, so the check's finding gives ceCheckFailed instead of
    // ceIncomplete.
    EXPECT_EQ(check.code, ceCheckFailed);
    EXPECT_NE(check.out.find("Lined: 1 problem\n  two-outside-surface-resistances: Layer 2 \"Air, "
                             "R only\": two outside surface resistances"),
              std::string::npos)
        << check.out;
}

TEST_F(CalcFaces, AFilmWithAThicknessIsNotExported)
{
    const CalcRun r = runOnFiles({"--idf", "Thick film"});
    // A film with a thickness cannot be written, and this composite was the only one named.
    EXPECT_EQ(r.code, ceNotExported);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Layer 3 \"Inside\": a fixed resistance with a thickness (5mm) at the "
                         "inside face"),
              std::string::npos)
        << r.err;
    // With nothing left to export the output is empty and the run says so.
    EXPECT_NE(r.err.find("no composite to export; nothing is written"), std::string::npos) << r.err;
}

// --- Values outside the physical bounds, missing materials and unreadable composites ---------

TEST_F(CalcProgram, ValuesOutsideThePhysicalBoundsAreRefusedAndNothingIsWritten)
{
    // Each case adds a material "Bad" with out-of-range values, and a composite using it, to the
    // standard databases.
    const struct
    {
        const char *name;
        const char *material; // the keys of material "Bad"
        const char *lines;    // composite "Bad" after its Count
        // Every substring must appear in standard error; a case may flag several layers or values.
        std::vector<std::string> errHas;
    } cases[] = {
        {"ConductivityBelowTheLeast",
         "k=1e-320\r\nro=1000\r\ncp=1\r\n",
         "Count=1\r\nLine1=Bad, 100\r\n",
         {"layer 1 \"Bad\": the conductivity k=1e-320 is outside 0 (none) or 0.0001 to 1000 "
          "W/mK"}},
        {"HugeDensityAndSpecificHeat",
         "k=1\r\nro=1e300\r\ncp=1e300\r\n",
         "Count=1\r\nLine1=Bad, 100\r\n",
         {"layer 1 \"Bad\": the density ro=1e+300 is outside 0 to 25000 kg/m³",
          "layer 1 \"Bad\": the specific heat cp=1e+300 is outside 0 to 20 kJ/kgK"}},
        {"TwoHugeResistances",
         "R=1e308\r\n",
         "Count=2\r\nLine1=Bad, 0\r\nLine2=Bad, 0\r\n",
         {"layer 1 \"Bad\": the resistance R=1e+308 is outside 0 to 100 m²K/W",
          "layer 2 \"Bad\": the resistance R=1e+308 is outside 0 to 100 m²K/W"}},
        {"NegativeDensity",
         "k=1\r\nro=-5\r\ncp=1\r\n",
         "Count=1\r\nLine1=Bad, 100\r\n",
         {"layer 1 \"Bad\": the density ro=-5 is outside 0 to 25000 kg/m³"}},
        {"DerivedResistanceAboveTheMost",
         "k=0.0001\r\nro=30\r\ncp=1\r\n",
         "Count=1\r\nLine1=Bad, 100\r\n",
         {"layer 1 \"Bad\": the resistance 0.001 × L / k = ",
          " m²K/W (L 100 mm, k 0.0001 W/mK) is outside 0 to 100 m²K/W"}},
    };
    const std::string output = path("out.csv");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string materials = std::string(Materials) + "[Bad]\r\n" + c.material;
        const std::string composites = std::string(Composites) + "\r\n[Bad]\r\n" + c.lines;
        write("materials.dat", materials);
        write("composition.dat", composites);
        // Listing, refresh, a named JSON run and CSV to a file: each is refused as a whole, so
        // even "Wall" is not printed.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{}, {"--refresh"}, {"--json", "bad", "wall"},
              {"--csv", "--output", output}}) {
            const CalcRun r = runOnFiles(args);
            // Bad values stop the run with ceBadInput rather than marking the composite
            // incomplete.
            EXPECT_EQ(r.code, ceBadInput) << r.err;
            EXPECT_EQ(r.out, "");
            for (const std::string &has : c.errHas) {
                EXPECT_NE(r.err.find(has), std::string::npos) << has << "\n" << r.err;
            }
            // The message starts with the materials file's path and names the composite and layer.
            EXPECT_NE(r.err.find("strativo-calc: " + m_materials + ": composite \"Bad\", layer "),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("nothing is written"), std::string::npos) << r.err;
            // The composites file keeps its bytes, and the listing shows the CSV file was not
            // created.
            EXPECT_EQ(read("composition.dat"), composites);
            EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
        }
        // The composites that do not use the material are calculated as ever.
        const CalcRun wall = runOnFiles({"Wall"});
        EXPECT_EQ(wall.code, ceOk) << wall.err;
        EXPECT_NE(wall.out.find("Wall            3.1963"), std::string::npos) << wall.out;
    }
}

TEST_F(CalcProgram, ValuesAtThePhysicalBoundsAreCalculated)
{
    // Each value sits exactly on a bound: k of 1000 and 0.0001, density 25000, specific heat 20, R
    // of 100.
    write("materials.dat", std::string(Materials)
                               + "[Dense]\r\nk=1000\r\nro=25000\r\ncp=20\r\n"
                                 "[Gap]\r\nR=100\r\n[Slow]\r\nk=0.0001\r\nro=0\r\ncp=0\r\n");
    // The slow layer's resistance is 0.001 x 5 / 0.0001 = 50 m²K/W, below the limit of 100.
    write("composition.dat", std::string(Composites)
                                 + "\r\n[Edge]\r\nCount=3\r\nLine1=Dense, 10000\r\n"
                                   "Line2=Gap, 0\r\nLine3=Slow, 5\r\n");
    const CalcRun r = runOnFiles({"--json", "Edge"});
    ASSERT_EQ(r.code, ceOk) << r.err;
    EXPECT_EQ(r.err, "");
    const QJsonObject edge = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                                 .object()["composites"]
                                 .toArray()[0]
                                 .toObject();
    // Rt = 10 / 1000 + 100 + 0.005 / 0.0001 = 150.01; Cw = 10000 x 25000 x 20 / 3600.
    EXPECT_EQ(edge["Uo"].toDouble(), 0.0066662);
    // Cw = 1,388,888.9; the 0.05 tolerance matches the one decimal Cw is given to.
    EXPECT_NEAR(edge["Cw"].toDouble(), 10000.0 * 25000 * 20 / 3600, 0.05);
}

TEST_F(CalcProgram, TemperaturesOutsideThePhysicalBoundsAreRefused)
{
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        int code;
        const char *err; // the whole of standard error, when refused
    } cases[] = {
        {"BelowAbsoluteZero",
         {"--inside", "20", "--outside", "-300"},
         ceBadInput,
         "strativo-calc: --outside: -300 °C is outside the temperatures taken: above -273.15 °C, "
         "up to 500 °C\n"},
        {"AbsoluteZeroItself",
         {"--inside", "-273.15", "--outside", "0"},
         ceBadInput,
         "strativo-calc: --inside: -273.15 °C is outside the temperatures taken: above -273.15 "
         "°C, up to 500 °C\n"},
        {"Huge",
         {"--inside", "1e308", "--outside", "0"},
         ceBadInput,
         "strativo-calc: --inside: 1e+308 °C is outside the temperatures taken: above -273.15 °C, "
         "up to 500 °C\n"},
        {"ImperialBelowAbsoluteZero",
         {"--imperial", "--inside", "68", "--outside", "-460"},
         ceBadInput,
         "strativo-calc: --outside: -460 °F is outside the temperatures taken: above -459.67 °F, "
         "up to 932 °F\n"},
        {"JustWithin", {"--inside", "500", "--outside", "-273"}, ceOk, nullptr},
        {"ImperialJustWithin", {"--imperial", "--inside", "932", "--outside", "-459"}, ceOk, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // --profile goes first and the composite name last, so each case lists only the
        // temperatures.
        args.insert(args.begin(), "--profile");
        args.push_back("Wall");
        const CalcRun r = runOnFiles(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.err) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find("Temperature profile of \"Wall\""), std::string::npos) << r.out;
            // Temperatures at the edge of the range must stay finite in the printed profile.
            EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
        }
    }
}


// Fixture that adds an unreadable composite to the standard databases, beside "Odd one" with its
// missing material.
class IncompleteComposites : public CalcProgram
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so m_composites holds the path before the file is replaced and
        // the message built.
        CalcProgram::SetUp();
        m_stored = std::string(Composites)
                   + "\r\n[Broken]\r\nCount=2\r\nLine1=Brick, 10\r\nLine2=Brick, ten\r\n";
        write("composition.dat", m_stored);
        m_why = "Composite \"Broken\" in " + m_composites
                + " (line 15), Line2=Brick, ten: 'ten' is not a valid thickness";
    }

    std::string m_stored;
    std::string m_why;
};

TEST_F(IncompleteComposites, UnreadableCompositeIsMarkedAndTheRestGoOn)
{
    const CalcRun r = runOnFiles({});
    EXPECT_EQ(r.code, ceIncomplete);
    EXPECT_EQ(r.out, std::string("Composite  Uo (W/m²°C)  Cw (W-hr/m²°C)    e  Lo (mm)  Layers\n")
                         + "Broken               -               -    -        -       -  incomplete: cannot be read\n" + (std::strchr(Table, '\n') + 1));
    // The reason is also given on stderr, even though the listing goes on.
    EXPECT_NE(r.err.find("strativo-calc: " + m_why + "\n"), std::string::npos) << r.err;

    const CalcRun check = runOnFiles({"--check"});
    EXPECT_EQ(check.code, ceIncomplete);
    EXPECT_NE(check.out.find("\nBroken: cannot be read.\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\nWall: fit for a load calculation.\n"), std::string::npos)
        << check.out;

    const CalcRun csv = runOnFiles({"--csv"});
    EXPECT_EQ(csv.code, ceIncomplete);
    // An unreadable composite's CSV row has its name, empty fields, and "no" in the complete
    // column.
    EXPECT_NE(csv.out.find("\r\nBroken,,,,,,,,,,,,,,no\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\r\nWall,3.1963,51.9,0.6,110.0,3,2,Brick,yes,"), std::string::npos)
        << csv.out;

    const CalcRun json = runOnFiles({"--json", "--check", "--dynamic", "--profile", "--inside",
                                     "20", "--outside", "0"});
    EXPECT_EQ(json.code, ceIncomplete);
    const QJsonArray composites = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                                      .object()["composites"]
                                      .toArray();
    // The unreadable composite is still listed, so there are three entries, in name order.
    ASSERT_EQ(composites.size(), 3) << json.out;
    const QJsonObject broken = composites[0].toObject();
    EXPECT_EQ(broken["name"].toString(), "Broken");
    EXPECT_FALSE(broken["complete"].toBool(true));
    // The JSON gives the exact parse error as the reason.
    EXPECT_EQ(broken["error"].toString().toStdString(), m_why);
    for (const char *key : {"Uo", "Cw", "e", "Lo", "check"})
        EXPECT_TRUE(broken[key].isNull()) << key;
    // No layers can be given for a composite that could not be read.
    EXPECT_TRUE(broken["layers"].toArray().isEmpty());
    for (const char *key : {"dynamic", "profile"}) {
        // Each optional block carries its own "not available" reason.
        EXPECT_EQ(broken[key].toObject()["error"].toString(), "the composite cannot be read")
            << key;
    }
    // Index 2 because "Broken" and "Odd one" come first.
    const QJsonObject wall = composites[2].toObject();
    EXPECT_TRUE(wall["complete"].toBool(false));
    // A readable composite has no "error" key at all, not just an empty one.
    EXPECT_FALSE(wall.contains("error"));
    EXPECT_EQ(wall["Uo"].toDouble(), 3.1963);
    EXPECT_EQ(wall["profile"].toObject()["boundaries"].toArray().size(), 4);

    // Nothing but --refresh writes.
    EXPECT_EQ(read("composition.dat"), m_stored);
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

TEST_F(IncompleteComposites, ProfileAndDynamicPropertiesAreNotGivenForThem)
{
    const struct
    {
        const char *name;
        std::vector<std::string> args;
        const char *outHas;
    } cases[] = {
        {"ProfileOfAMissingMaterial",
         {"--profile", "--inside", "20", "--outside", "0", "Odd one"},
         "Temperature profile of \"Odd one\" (inside air 20.0 °C, outside air 0.0 °C):\n"
         "  not available: the composite is incomplete (missing: Stone)\n"},
        {"DynamicOfAMissingMaterial",
         {"--dynamic", "Odd one"},
         "(EN ISO 13786, period 24 h):\n"
         "  not available: the composite is incomplete (missing: Stone)\n"},
        {"ProfileOfAnUnreadableComposite",
         {"--profile", "--inside", "20", "--outside", "0"},
         "Temperature profile of \"Broken\" (inside air 20.0 °C, outside air 0.0 °C):\n"
         "  not available: the composite cannot be read\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CalcRun r = runOnFiles(c.args);
        // Every case leaves some composite incomplete, hence ceIncomplete even though the rest
        // succeed.
        EXPECT_EQ(r.code, ceIncomplete) << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    }
}

TEST_F(IncompleteComposites, RefreshLeavesThemAsStored)
{
    const CalcRun r = runOnFiles({"--refresh"});
    EXPECT_EQ(r.code, ceIncomplete) << r.err;
    // The parse error is followed directly by the note that the composite is kept.
    EXPECT_NE(r.err.find("strativo-calc: " + m_why + "\nstrativo-calc: composite \"Broken\" is "
                                                      "left as stored\n"),
              std::string::npos)
        << r.err;
    // The composite with a missing material gets the same note.
    EXPECT_NE(r.err.find("strativo-calc: composite \"Odd one\" is left as stored\n"),
              std::string::npos)
        << r.err;
    // Only "Wall" is written anew (at the end, as a designer's write puts it); the other two
    // keep their bytes.
    EXPECT_EQ(read("composition.dat"),
              "[Odd one]\r\nCount=2\r\nLine1=Brick, common, 100\r\nLine2=Stone, 20\r\n\r\n"
              "[Broken]\r\nCount=2\r\nLine1=Brick, 10\r\nLine2=Brick, ten\r\n\r\n"
              "[Wall]\r\nUo=3.1963\r\nCw=51.9\r\ne=0.6\r\nLo=110\r\nCount=3\r\n"
              "Line1=Outside, 0.0\r\nLine2=Brick, 110.0\r\nLine3=Inside, 0.0\r\n");
    EXPECT_EQ(entries(), (QStringList{"composition.dat", "materials.dat"}));
}

// Without names, IDF export writes the complete composites and reports the unreadable one on
// stderr.
TEST_F(IncompleteComposites, IdfLeavesOutAnUnreadableComposite)
{
    const CalcRun r = runOnFiles({"--idf"});
    EXPECT_EQ(r.code, ceNotExported);
    EXPECT_NE(r.err.find("strativo-calc: composite \"Broken\" is not exported, as it cannot be "
                         "read\n"),
              std::string::npos)
        << r.err;
    const IdfFile idf = ReadIdf(r.out);
    ASSERT_EQ(idf.error, "") << r.out;
    // Only the brick material and the "Wall" construction are written; both "Broken" and "Odd one"
    // are left out.
    ASSERT_EQ(idf.objects.size(), 2u) << r.out;
    EXPECT_EQ(idf.objects[1], (IdfObject{"Construction", {"Wall", "Brick 110mm"}}));
}


TEST_F(CalcProgram, IdfRefusesAMaterialThickerThanThreeMetresAndWritesNamesAsUtf8)
{
    // A name written in Latin-1 (its "ü" and "ß" one byte each); "Deep" holds 3.5 m of brick.
    const std::string composites = std::string(Composites)
                                   + "\r\n[Deep]\r\nCount=1\r\nLine1=Brick, 3500\r\n"
                                     "\r\n[M\xfc\x64liche Mau\xdf]\r\nCount=1\r\nLine1=Brick, 110\r\n";
    write("composition.dat", composites);
    const CalcRun r = runOnFiles({"--idf"});
    // "Deep" cannot be exported, so the run reports ceNotExported even though other composites are
    // written.
    EXPECT_EQ(r.code, ceNotExported);
    EXPECT_NE(r.err.find("strativo-calc: composite \"Deep\" is not exported, as EnergyPlus input "
                         "cannot carry it whole:\n  Layer 1 \"Brick\": its thickness 3500 mm is "
                         "above the most an EnergyPlus Material takes (3 m).\n"),
              std::string::npos)
        << r.err;
    const IdfFile idf = ReadIdf(r.out);
    ASSERT_EQ(idf.error, "") << r.out;
    // The Latin-1 name comes back as UTF-8, constructions follow in name order, and the shared
    // brick material is written once for both.
    const std::vector<IdfObject> expected = {
        {"Material", {"Brick 110mm", "MediumRough", "0.11", "0.77", "1700", "1000"}},
        {"Construction", {"M\xc3\xbc" "dliche Mau\xc3\x9f", "Brick 110mm"}},
        {"Construction", {"Wall", "Brick 110mm"}},
    };
    EXPECT_EQ(idf.objects, expected) << r.out;
    // The name is also written as UTF-8 in the comment line above its construction.
    EXPECT_NE(r.out.find("! Composite \"M\xc3\xbc" "dliche Mau\xc3\x9f\", outside to inside."),
              std::string::npos)
        << r.out;
    // Writing UTF-8 output does not re-encode the composites database.
    EXPECT_EQ(read("composition.dat"), composites);
}

// --- Imperial runs: the profile and the dynamic properties of the stored layers --------------

// The imperial table rounds each layer (110 mm of brick shows in inches, its k in Btu units),
// but the profile and the dynamic properties are of the layers as stored, as the results are:
// an imperial run only shows the temperatures and the heat flux in its units.
TEST_F(CalcFaces, ImperialRunsProfileAndDynamicPropertiesTheStoredLayers)
{
    const std::vector<std::string> names = {"Wall", "Lined", "Bare"};
    std::vector<std::string> metricArgs = {"--json", "--dynamic", "--profile", "--inside", "20",
                                           "--outside", "-5", "--rh", "80"};
    // 68 °F and 23 °F are the same 20 °C and -5 °C as the metric run, so the two profiles must
    // match once converted.
    std::vector<std::string> imperialArgs = {"--json", "--imperial", "--dynamic", "--profile",
                                             "--inside", "68", "--outside", "23", "--rh", "80"};
    metricArgs.insert(metricArgs.end(), names.begin(), names.end());
    imperialArgs.insert(imperialArgs.end(), names.begin(), names.end());
    const CalcRun metricRun = runOnFiles(metricArgs);
    const CalcRun imperialRun = runOnFiles(imperialArgs);
    ASSERT_EQ(metricRun.code, ceOk) << metricRun.err;
    ASSERT_EQ(imperialRun.code, ceOk) << imperialRun.err;
    const std::map<QString, QJsonObject> metric = jsonComposites(metricRun);
    const std::map<QString, QJsonObject> imperial = jsonComposites(imperialRun);

    // Celsius to Fahrenheit, for comparing the temperatures of the two runs.
    const auto fahrenheit = [](double celsius) { return celsius * 1.8 + 32; };
    // Multiplying a metric heat flux by this gives the imperial value the program should print.
    constexpr double BtuPerWattFoot = 0.3169983; // 1 W/m² in Btu/hr·ft²
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const QString key = QString::fromStdString(name);
        const QJsonObject mp = metric.at(key)["profile"].toObject();
        const QJsonObject ip = imperial.at(key)["profile"].toObject();
        const QJsonArray mb = mp["boundaries"].toArray(), ib = ip["boundaries"].toArray();
        ASSERT_EQ(ib.size(), mb.size());
        // At least three boundaries, so there is always a surface between the two air temperatures
        // to compare.
        ASSERT_GE(mb.size(), 3);
        for (qsizetype b = 0; b < mb.size(); ++b)
            EXPECT_NEAR(ib[b].toDouble(), fahrenheit(mb[b].toDouble()), 1e-9) << "boundary " << b;
        for (const char *t :
             {"outside_surface", "inside_surface", "condensation_inside_surface", "dew_point"})
            EXPECT_NEAR(ip[t].toDouble(), fahrenheit(mp[t].toDouble()), 1e-9) << t;
        EXPECT_NEAR(ip["heat_flux"].toDouble(), mp["heat_flux"].toDouble() * BtuPerWattFoot,
                    1e-5 * std::abs(mp["heat_flux"].toDouble()));
        // fRsi has no unit, so it must match directly.
        EXPECT_NEAR(ip["fRsi"].toDouble(), mp["fRsi"].toDouble(), 1e-12);
        // Surface resistances are given in SI in both unit systems.
        EXPECT_EQ(ip["surface_resistances"], mp["surface_resistances"]);
        // SI in both runs.
        const auto dynamic = [&](const std::map<QString, QJsonObject> &run) {
            return QJsonDocument(run.at(key)["dynamic"].toObject()).toJson().toStdString();
        };
        // The dynamic block is compared as serialised text: an imperial run must give
        // byte-for-byte the same SI values.
        EXPECT_EQ(dynamic(imperial), dynamic(metric));
    }
}

// --- IDF export of a material whose values cannot be read -------------------------------------

TEST_F(CalcProgram, IdfNamesTheMaterialValuesThatCannotBeRead)
{
    // One material with comma decimals and text, and one whose density is "nan", paired with the
    // reasons expected in the refusal.
    const std::pair<const char *, const char *> cases[] = {
        {"[Brick]\r\nL=110\r\nk=0,77\r\nro=1700\r\ncp=abc\r\n",
         "k=0,77 is not a number; cp=abc is not a number"},
        {"[Brick]\r\nL=110\r\nk=0.77\r\nro=nan\r\ncp=1.0\r\n", "ro is not a finite number"},
    };
    for (const auto &[brick, problems] : cases) {
        SCOPED_TRACE(problems);
        // Replaces the materials database for each case; the films stay valid so only the brick is
        // at fault.
        write("materials.dat", std::string(brick) + "[Outside]\r\nR=0.04\r\n[Inside]\r\nR=0.13\r\n");
        const CalcRun r = runOnFiles({"--idf", "Wall"});
        EXPECT_EQ(r.code, ceNotExported) << r.err;
        EXPECT_NE(r.err.find("strativo-calc: composite \"Wall\" is not exported, as EnergyPlus "
                             "input cannot carry it whole:\n  Layer 2 \"Brick\": the materials "
                             "database gives it values that cannot be used: "
                             + std::string(problems) + ".\n"),
                  std::string::npos)
            << r.err;
        // Unusable values must be reported as such, not as a material missing from the database.
        EXPECT_EQ(r.err.find("not in the materials database"), std::string::npos) << r.err;
        // The only composite named cannot be exported, so nothing is written.
        EXPECT_EQ(r.out, "");
    }
}

} // namespace

/*
 * Checks the EnergyPlus export. IdfName and IdfUtf8 turn free text into names and UTF-8.
 * TIdfExport::Add turns a composite's layers into shared materials and one construction, or
 * refuses it with reasons. Text writes the result out, and ReadIdf reads it back here. Add takes
 * layers outside to inside. A fixed resistance of no thickness at either end is held as that
 * face's film rather than as a material, and a refused composite leaves materials and
 * constructions as they were. Inputs give thickness in mm and specific heat in kJ/(kg·K); stored
 * materials hold metres and J/(kg·K).
 */
#include "IdfExport.h"

#include "IdfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds a found layer whose resistance follows from thickness and conductivity, with mm turned to
// metres: 102.5 mm at 0.77 gives 0.001 × 102.5 / 0.77 ≈ 0.1331 m²K/W. The true flag marks the
// material as found in the database; the missing-material case below passes false instead. Density
// and specific heat default to 1000 and 1.
IdfLayerInput conductive(const std::string &material, double L, double k, double ro = 1000,
                         double Cp = 1)
{
    return {material, true, {L, k, 0.001 * L / k, ro, Cp}, ""};
}

// A fixed-resistance layer with no conductivity or mass, so only R counts. L defaults to zero, and
// a zero-thickness resistance at either end of a stack is taken as that face's film.
IdfLayerInput resistance(const std::string &material, double R, double L = 0)
{
    return {material, true, {L, 0, R, 0, 0}, ""};
}

// Surface films in m²K/W. As the first and last layers they become OutsideFilm and InsideFilm on
// the construction, not materials.
const IdfLayerInput Outside = resistance("Surface, outside", 0.04);
const IdfLayerInput Inside = resistance("Surface, inside", 0.13);

// Names in the order Add first created the materials, which is the order of first appearance
// across composites.
std::vector<std::string> materialNames(const TIdfExport &idf)
{
    std::vector<std::string> names;
    for (const IdfMaterial &m : idf.Materials())
        names.push_back(m.Name);
    return names;
}

// Layers holds indices into Materials(), so this maps a construction's stack back to material
// names, outside to inside.
std::vector<std::string> layerNames(const TIdfExport &idf, size_t construction)
{
    std::vector<std::string> names;
    for (const size_t i : idf.Constructions()[construction].Layers)
        names.push_back(idf.Materials()[i].Name);
    return names;
}

// Each case checks both the exact name and that the result stays within IdfNameLimit bytes.
TEST(IdfExport, NamesKeepToTheFormat)
{
    // 120 bytes, past the 100-byte cut.
    const std::string longName(120, 'a');
    const struct
    {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"CommaAndBlankBecomeADash", "Brick, outer leaf", "Brick - outer leaf"},
        {"SemicolonAndBlank", "Render; lime", "Render - lime"},
        {"CommaWithoutBlank", "Concrete,1%;steel", "Concrete-1%-steel"},
        {"CommentMarker", "Foil!", "Foil-"},
        {"ControlCharacterAndOuterBlanks", "  Tab\there ", "Tab here"},
        {"BlanksBeforeTheComma", "Odd , name", "Odd - name"},
        {"CutToTheLimit", longName, std::string(100, 'a')},
        // "é" is two bytes: it does not fit whole at bytes 99 and 100 and goes whole.
        {"CutAtACharacterBoundary", std::string(99, 'b') + "é", std::string(99, 'b')},
        {"BlankLeftByTheCut", std::string(99, 'c') + " d", std::string(99, 'c')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdfName(c.text), c.expected);
        EXPECT_LE(IdfName(c.text).size(), IdfNameLimit);
    }
    // Thickness text drops trailing zeros, so a whole number of millimetres has no decimal point.
    EXPECT_EQ(IdfThicknessText(102.5), "102.5mm");
    EXPECT_EQ(IdfThicknessText(100), "100mm");
    EXPECT_EQ(IdfThicknessText(12.5), "12.5mm");
}

// Materials are shared by name and thickness. The fourth layer differs from the first only in
// letter case and maps to the first material, while 100 mm brick is a material of its own. The 50
// and 25 mm air gaps share one material: a fixed resistance carries no thickness in its name.
TEST(IdfExport, OneMaterialPerMaterialAndThicknessWrittenOnce)
{
    TIdfExport idf;
    ASSERT_EQ(idf.Add({"Two leaves",
                       {Outside, conductive("Brick, common", 102.5, 0.77, 1700, 1),
                        resistance("Air gap, 50 mm", 0.18, 50),
                        conductive("Brick, common", 100, 0.77, 1700, 1),
                        conductive("brick, COMMON", 102.5, 0.77, 1700, 1), Inside}}),
              std::vector<std::string>{});
    // Adds no material: both layers match ones from the first composite.
    ASSERT_EQ(idf.Add({"Thin",
                       {Outside, conductive("Brick, common", 100, 0.77, 1700, 1),
                        resistance("Air gap, 50 mm", 0.18, 25), Inside}}),
              std::vector<std::string>{});

    EXPECT_EQ(materialNames(idf),
              (std::vector<std::string>{"Brick - common 102.5mm", "Air gap - 50 mm",
                                        "Brick - common 100mm"}));
    EXPECT_EQ(layerNames(idf, 0),
              (std::vector<std::string>{"Brick - common 102.5mm", "Air gap - 50 mm",
                                        "Brick - common 100mm", "Brick - common 102.5mm"}));
    EXPECT_EQ(layerNames(idf, 1),
              (std::vector<std::string>{"Brick - common 100mm", "Air gap - 50 mm"}));

    const IdfMaterial &brick = idf.Materials()[0];
    EXPECT_EQ(brick.Kind, IdfMaterialKind::Material);
    // 102.5 mm held in metres.
    EXPECT_DOUBLE_EQ(brick.Thickness, 0.1025);
    EXPECT_EQ(brick.Conductivity, 0.77);
    EXPECT_EQ(brick.Density, 1700);
    // 1 kJ/(kg·K) stored as 1000 J/(kg·K).
    EXPECT_EQ(brick.SpecificHeat, 1000);
    EXPECT_EQ(idf.Materials()[1].Kind, IdfMaterialKind::NoMass);
    EXPECT_EQ(idf.Materials()[1].Resistance, 0.18);

    // The faces are left out and given in the comment.
    const IdfConstruction &wall = idf.Constructions()[0];
    EXPECT_EQ(wall.OutsideFilm, 0.04);
    EXPECT_EQ(wall.InsideFilm, 0.13);
    // The total covers the exported layers only: three brick leaves at 0.77 plus the 0.18 gap,
    // with both films left out.
    EXPECT_NEAR(wall.Resistance, (0.1025 + 0.1 + 0.1025) / 0.77 + 0.18, 1e-15);
}

// Names that become equal after cleaning or cutting get " #2", " #3" and so on. They are cut
// shorter still, so name and suffix together stay within 100 bytes.
TEST(IdfExport, NamesThatMeetAfterTheCutStayApart)
{
    const std::string stem(110, 'M');
    TIdfExport idf;
    ASSERT_TRUE(
        idf.Add({stem + " long composite name one",
                 {conductive(stem + " one", 100, 0.5), conductive(stem + " two", 100, 0.5),
                  conductive("a,b", 20, 1), conductive("a;b", 20, 1), conductive("A-B", 20, 1)}})
            .empty());
    ASSERT_TRUE(idf.Add({stem + " long composite name two", {conductive(stem + " one", 100, 0.5)}})
                    .empty());

    // A material name keeps room for its thickness: 100 − 6 = 94 bytes of stem, then " 100mm". The
    // second stem cuts to the same 94 bytes, so it gives up 3 more for " #2".
    const std::string cutStem(100 - std::string(" 100mm").size(), 'M');
    // "a,b" and "a;b" both clean to "a-b". "A-B" clashes with them regardless of letter case, so
    // it becomes #3 while keeping its own letters.
    EXPECT_EQ(materialNames(idf),
              (std::vector<std::string>{cutStem + " 100mm", cutStem.substr(3) + " 100mm #2",
                                        "a-b 20mm", "a-b 20mm #2", "A-B 20mm #3"}));
    // Construction names carry no thickness: 100 bytes of the stem, then 97 bytes plus " #2" for
    // the clash.
    EXPECT_EQ(idf.Constructions()[0].Name, std::string(100, 'M'));
    EXPECT_EQ(idf.Constructions()[1].Name, std::string(97, 'M') + " #2");
    // The second composite reuses the first material.
    EXPECT_EQ(idf.Constructions()[1].Layers, std::vector<size_t>{0});
}

// Every bad composite goes into an export that already holds Kept. After each refusal, only Kept's
// material and construction remain, so no layer read before the fault, such as Fresh brick, is
// left behind.
TEST(IdfExport, CompositeThatCannotGoWholeIsRefusedAndAddsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<IdfLayerInput> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(conductive("Board " + std::to_string(i), 10, 0.2));
    // Not found in the database: the flag is false and every value is empty.
    IdfLayerInput missing{"Stone", false, {}, ""};
    IdfLayerInput notFinite = conductive("Foam", 50, 0.03);
    // Only the density is made NaN.
    notFinite.Values.ro = nan;

    const struct
    {
        const char *name;
        std::vector<IdfLayerInput> layers;
        const char *reason;
    } cases[] = {
        {"MissingMaterial",
         {Outside, conductive("Fresh brick", 100, 0.77), missing, Inside},
         "Layer 3 \"Stone\": the material is not in the materials database."},
        {"NotAFiniteNumber", {Outside, notFinite, Inside}, "not a finite number"},
        {"Negative", {Outside, conductive("Fresh brick", -5, 0.77), Inside}, "negative"},
        {"ConductiveWithoutThickness",
         {Outside, conductive("Fresh brick", 0, 0.77), Inside},
         "Layer 2 \"Fresh brick\": a conductive layer of no thickness"},
        {"NeitherConductivityNorResistance",
         {Outside, {"Nothing", true, {10, 0, 0, 100, 1}, ""}, Inside},
         "Layer 2 \"Nothing\": neither a conductivity nor a resistance."},
        {"ResistanceBelowTheLeast",
         {Outside, conductive("Fresh brick", 100, 0.77), resistance("Foil", 0.0005, 1), Inside},
         "below the least EnergyPlus takes (0.001)"},
        {"OnlySurfaceResistances", {Outside, Inside}, "No layer is left"},
        // A face's film has no thickness; EnergyPlus would count one with a thickness twice.
        {"FilmWithAThicknessOutside",
         {resistance("Surface, outside", 0.04, 5), conductive("Fresh brick", 100, 0.77), Inside},
         "Layer 1 \"Surface, outside\": a fixed resistance with a thickness (5mm) at the outside "
         "face, where a surface film of no thickness belongs; it is not written as a "
         "Material:NoMass."},
        {"FilmWithAThicknessInside",
         {Outside, conductive("Fresh brick", 100, 0.77), resistance("Surface, inside", 0.13, 2.5)},
         "Layer 3 \"Surface, inside\": a fixed resistance with a thickness (2.5mm) at the inside "
         "face"},
        {"NoLayers", {}, "It has no layers."},
        {"MoreLayersThanAConstructionTakes", eleven, "an EnergyPlus Construction takes at most 10"},
    };
    TIdfExport idf;
    ASSERT_TRUE(idf.Add({"Kept", {Outside, conductive("Old brick", 100, 0.77), Inside}}).empty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is matched as a substring of the first reason. Layers are numbered from 1,
        // films included.
        const std::vector<std::string> reasons = idf.Add({c.name, c.layers});
        ASSERT_FALSE(reasons.empty());
        EXPECT_NE(reasons[0].find(c.reason), std::string::npos) << reasons[0];
        EXPECT_EQ(materialNames(idf), std::vector<std::string>{"Old brick 100mm"});
        EXPECT_EQ(idf.Constructions().size(), 1u);
    }
    // Exactly ten layers fit.
    eleven.pop_back();
    EXPECT_TRUE(idf.Add({"Ten", eleven}).empty());
}

// Layers that cannot go as a Material with mass are written as Material:NoMass with the resistance
// they have. The dropped data is noted in a comment.
TEST(IdfExport, LayersEnergyPlusCannotTakeAsTheyStandKeepTheirResistance)
{
    TIdfExport idf;
    // Foam has no density or specific heat, so its resistance is 0.05 / 0.025 = 2. Light has 0.05
    // kJ/(kg·K), that is 50 J/(kg·K). Heavy gap is a fixed resistance with mass, and its capacity
    // of 40 × 1.2 × 1 / 1000 = 0.048 kJ/(m²K) is dropped.
    ASSERT_TRUE(idf.Add({"Odd",
                         {conductive("Foam, no data", 50, 0.025, 0, 0),
                          conductive("Light", 20, 0.1, 10, 0.05),
                          {"Heavy gap", true, {40, 0, 0.2, 1.2, 1}, ""},
                          resistance("Film in the middle", 0.13),
                          conductive("Brick", 100, 0.77)}})
                    .empty());
    const std::vector<IdfMaterial> &m = idf.Materials();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].Name, "Foam - no data 50mm");
    EXPECT_EQ(m[0].Kind, IdfMaterialKind::NoMass);
    EXPECT_TRUE(m[0].ConductiveWithoutMass);
    EXPECT_DOUBLE_EQ(m[0].Resistance, 2);
    // 50 J/(kg·K) is below EnergyPlus's least specific heat.
    EXPECT_EQ(m[1].Kind, IdfMaterialKind::NoMass);
    EXPECT_DOUBLE_EQ(m[1].Resistance, 0.2);
    EXPECT_EQ(m[2].Kind, IdfMaterialKind::NoMass);
    EXPECT_DOUBLE_EQ(m[2].DroppedHeatCapacity, 40 * 1.2 * 1 / 1000);
    // A surface resistance between layers is no face: it stays in the stack.
    EXPECT_EQ(m[3].Name, "Film in the middle");
    EXPECT_EQ(m[3].Resistance, 0.13);
    // Neither end layer is a zero-thickness resistance, so there are no face films and the total
    // holds every layer.
    EXPECT_NEAR(idf.Constructions()[0].Resistance, 2 + 0.2 + 0.2 + 0.13 + 0.1 / 0.77, 1e-15);
    EXPECT_EQ(idf.Constructions()[0].OutsideFilm, 0);
    EXPECT_EQ(idf.Constructions()[0].InsideFilm, 0);

    // Text takes the program name, its version and the two database paths.
    const std::string text = idf.Text({"strativo-calc", "1.2.3.4", "m.dat", "c.dat"});
    EXPECT_NE(text.find("! No density or specific heat"), std::string::npos) << text;
    EXPECT_NE(text.find("! A fixed resistance: its heat capacity of 0.048 kJ/m2-K is left out."),
              std::string::npos)
        << text;
}

TEST(IdfExport, TextReadsBackAsTheObjectsAdded)
{
    TIdfExport idf;
    IdfLayerInput brick = conductive("Brick, outer leaf", 102.5, 0.77, 1700, 0.84);
    brick.Source = "CIBSE Guide A (2015), section 3";
    ASSERT_TRUE(idf.Add({"Wall; north",
                         {Outside, brick, resistance("Air gap", 0.18, 50),
                          conductive("Plaster", 13, 0.4, 1000, 1), Inside}})
                    .empty());
    const std::string text
        = idf.Text({"strativo-calc", "1.2.3.4", "/data/materials.dat", "/data/composition.dat"});

    // ReadIdf splits the text into comment lines and objects with their fields, so the check also
    // covers the file's syntax.
    const IdfFile file = ReadIdf(text);
    ASSERT_EQ(file.error, "") << text;
    EXPECT_EQ(file.comments[0], "EnergyPlus input written by strativo-calc 1.2.3.4.");
    EXPECT_EQ(file.comments[1], "Materials database: /data/materials.dat");
    EXPECT_EQ(file.comments[2], "Composites database: /data/composition.dat");
    // Numbers are written in metres and J/(kg·K), in shortest form: 0.84 kJ becomes 840. The films
    // produce no object, and the air gap's name has no thickness.
    const std::vector<IdfObject> expected = {
        {"Material",
         {"Brick - outer leaf 102.5mm", "MediumRough", "0.1025", "0.77", "1700", "840"}},
        {"Material:NoMass", {"Air gap", "MediumRough", "0.18"}},
        {"Material", {"Plaster 13mm", "MediumRough", "0.013", "0.4", "1000", "1000"}},
        {"Construction", {"Wall - north", "Brick - outer leaf 102.5mm", "Air gap", "Plaster 13mm"}},
    };
    EXPECT_EQ(file.objects, expected) << text;
    // A layer's source is a comment just above its Material, naming the layer by its raw text.
    EXPECT_NE(text.find("! \"Brick, outer leaf\": CIBSE Guide A (2015), section 3\nMaterial,"),
              std::string::npos)
        << text;
    // 1 / (0.13312 + 0.18 + 0.0325) = 1 / 0.34562 ≈ 2.8934 W/m²K. It is printed only when the
    // check fails.
    const double U = 1 / (0.1025 / 0.77 + 0.18 + 0.013 / 0.4);
    // The construction comment keeps the raw composite name and gives the film values it left out.
    EXPECT_NE(text.find("! Composite \"Wall; north\", outside to inside. U-value without surface "
                        "films: 2.8934 W/m2-K (surface resistances left out: outside 0.04, "
                        "inside 0.13 m2-K/W).\nConstruction,"),
              std::string::npos)
        << U << "\n"
        << text;
}

TEST(IdfExport, AnAirSpaceGivenByItsResistanceBesideAFilmIsALayer)
{
    // 0.04 + 0.18 + 0.1025/0.77 + 0.1 + 0.13 = 0.583117: U 1.715; leaving out the air spaces
    // with the films would give EnergyPlus 1/(0.303117) = 3.299.
    TIdfExport idf;
    // Only the end layers are films. A zero-thickness resistance beside one is exported as a
    // NoMass layer, so its resistance is not lost.
    ASSERT_EQ(idf.Add({"Lined wall",
                       {Outside, resistance("Air space, R only", 0.18),
                        conductive("Brick, common", 102.5, 0.77, 1700, 1),
                        resistance("Air space, lining", 0.1), Inside}}),
              std::vector<std::string>{});
    ASSERT_EQ(materialNames(idf),
              (std::vector<std::string>{"Air space - R only", "Brick - common 102.5mm",
                                        "Air space - lining"}));
    EXPECT_EQ(idf.Materials()[0].Kind, IdfMaterialKind::NoMass);
    EXPECT_EQ(idf.Materials()[0].Resistance, 0.18);
    EXPECT_EQ(idf.Materials()[2].Kind, IdfMaterialKind::NoMass);
    const IdfConstruction &c = idf.Constructions()[0];
    EXPECT_EQ(c.Layers, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(c.OutsideFilm, 0.04);
    EXPECT_EQ(c.InsideFilm, 0.13);
    EXPECT_NEAR(c.Resistance, 0.18 + 0.1025 / 0.77 + 0.1, 1e-15);
    EXPECT_NEAR(1 / (c.Resistance + c.OutsideFilm + c.InsideFilm), 1 / 0.583117, 1e-5);
}

// The thickness limit is inclusive: exactly 3 m passes.
TEST(IdfExport, MaterialThickerThanEnergyPlusTakesIsRefused)
{
    const struct
    {
        const char *name;
        IdfLayerInput layer;
        const char *reason; // null: exported
    } cases[] = {
        {"ThreeMetresFit", conductive("Earth bank", 3000, 1.5, 1800, 1), nullptr},
        {"AboveThreeMetres",
         conductive("Earth bank", 3000.5, 1.5, 1800, 1),
         "Layer 2 \"Earth bank\": its thickness 3000.5 mm is above the most an EnergyPlus "
         "Material takes (3 m)."},
        // Written as its resistance only, which carries no thickness.
        {"ResistanceOnly", conductive("Loose fill, no data", 4000, 0.05, 0, 0), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TIdfExport idf;
        // A fresh export per case, so empty lists show that a refusal added nothing.
        const std::vector<std::string> reasons = idf.Add({c.name, {Outside, c.layer, Inside}});
        if (c.reason) {
            EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
            EXPECT_TRUE(idf.Materials().empty());
            EXPECT_TRUE(idf.Constructions().empty());
        } else {
            EXPECT_EQ(reasons, std::vector<std::string>{});
            EXPECT_EQ(idf.Constructions().size(), 1u);
        }
    }
}

// IdfUtf8 keeps valid UTF-8 and reads each byte outside a valid sequence as a Latin-1 character,
// written as two bytes. Overlong forms, surrogates and values past the last code point count as
// invalid, so each of their bytes is converted on its own.
TEST(IdfExport, TextsThatAreNotUtf8AreWrittenAsUtf8)
{
    const struct
    {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"Latin1Byte", "Caf\xe9", "Caf\xc3\xa9"},
        {"ValidUtf8StaysAsItIs", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xb1", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xb1"},
        {"LeadByteCutOff", "Ziegel \xc3", "Ziegel \xc3\x83"},
        {"StrayContinuationByte", "\xa9 1999", "\xc2\xa9 1999"},
        {"OverlongForm", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"Surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"AboveTheLastCharacter", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdfUtf8(c.text), c.expected);
    }
    // A C1 control character read from a Latin-1 byte is a control character in a name too.
    EXPECT_EQ(IdfName("Gr\xf6\xdf" "e\x85" "neu"), "Gr\xc3\xb6\xc3\x9f" "e neu");

    // The material name, source, composite name and database path all go through the same
    // conversion.
    TIdfExport idf;
    IdfLayerInput brick = conductive("Ziegel gro\xdf", 100, 0.77, 1700, 1);
    brick.Source = "\xa9 Hersteller";
    ASSERT_TRUE(idf.Add({"M\xfcller wall", {Outside, brick, Inside}}).empty());
    const std::string text = idf.Text({"strativo-calc", "", "/d/m\xe4.dat", "/d/c.dat"});
    const IdfFile file = ReadIdf(text);
    ASSERT_EQ(file.error, "") << text;
    const std::vector<IdfObject> expected = {
        {"Material", {"Ziegel gro\xc3\x9f 100mm", "MediumRough", "0.1", "0.77", "1700", "1000"}},
        {"Construction", {"M\xc3\xbcller wall", "Ziegel gro\xc3\x9f 100mm"}},
    };
    EXPECT_EQ(file.objects, expected) << text;
    EXPECT_EQ(file.comments[1], "Materials database: /d/m\xc3\xa4.dat");
    EXPECT_NE(text.find("! \"Ziegel gro\xc3\x9f\": \xc2\xa9 Hersteller\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("! Composite \"M\xc3\xbcller wall\", outside"), std::string::npos) << text;
}

// Every written line stays within IdfLineLimit bytes. Long comments continue on further lines
// instead of being cut.
TEST(IdfExport, LongCommentsGoOnAsManyLinesAsTheyNeed)
{
    // "table 0 table 6 …" repeated until at least 1200 bytes, then the trailing blank is dropped.
    std::string words; // 1200 bytes of words
    while (words.size() < 1200)
        words += "table " + std::to_string(words.size()) + " ";
    words.pop_back();
    // Breaking this text into lines must happen at a character boundary, since it has no blank.
    std::string unbroken; // 1200 bytes of two-byte characters, no blank
    for (int i = 0; i < 600; ++i)
        unbroken += "\xc3\xa9";
    const std::string longName(700, 'n');

    TIdfExport idf;
    IdfLayerInput brick = conductive("Brick", 100, 0.77, 1700, 1);
    brick.Source = words;
    IdfLayerInput block = conductive("Block", 100, 0.19, 600, 1);
    block.Source = unbroken;
    ASSERT_TRUE(idf.Add({longName, {Outside, brick, block, Inside}}).empty());
    const std::string text = idf.Text({"strativo-calc", "", "/d/" + longName + ".dat", "c.dat"});

    // Every line, the last included, must end in a newline and fit the limit.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, IdfLineLimit) << text.substr(start, end - start);
        start = end + 1;
    }
    const IdfFile file = ReadIdf(text);
    ASSERT_EQ(file.error, "") << text;
    // Every comment is whole when its lines are joined again: at the blank each was broken at,
    // or, without one, at a character boundary.
    std::string joined;
    for (const std::string &line : file.comments)
        joined += line + "\n";
    // Finds a comment by its first 9 bytes, then appends the following lines with separator
    // between them until the result is as long as the whole. The separator is a blank where lines
    // were broken at a blank and nothing where a break fell inside a word.
    const auto joinedFrom = [&](const std::string &whole, const char *separator) {
        const size_t at = joined.find(whole.substr(0, 9));
        if (at == std::string::npos)
            return std::string();
        std::string lines;
        size_t pos = at;
        for (int piece = 0; pos < joined.size() && lines.size() < whole.size(); ++piece) {
            const size_t end = joined.find('\n', pos);
            lines += (piece ? separator : "") + joined.substr(pos, end - pos);
            pos = end + 1;
        }
        return lines;
    };
    // A break at a blank drops that blank, so rejoining with one restores the source text.
    EXPECT_EQ(joinedFrom("\"Brick\": " + words, " "), "\"Brick\": " + words);
    EXPECT_EQ(joinedFrom("\"Block\": " + unbroken, ""), "\"Block\": " + unbroken);
    EXPECT_NE(joined.find("Materials database: /d/nnn"), std::string::npos);
    // At least 300 bytes of the 700-byte name stay together on one comment line.
    EXPECT_NE(joined.find(longName.substr(0, 300)), std::string::npos);
}

} // namespace

/*
 * Checks CheckLayerStack, which reads a composite's layers outside to inside and returns its
 * findings in layer order. Each finding has a kind, the 0-based index of the layer concerned if
 * there is one, and a message that numbers layers from 1. A layer with no thickness and no
 * conductivity but a finite, non-zero resistance counts as a surface resistance. Only the first
 * and last layers are faces, and FindSurfaceLayers reports whether each face has one.
 * RequireCalculableValues is the gate for calculations: it throws on the first bad value instead
 * of collecting findings.
 */
#include "LayerChecks.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A surface film: resistance only, with no thickness, conductivity or mass.
CompositeLayer film(const char *name, double R)
{
    return {name, true, WallLayer{0, 0, R, 0, 0}};
}

// An air layer: a thickness and a fixed resistance, no conductivity.
CompositeLayer airGap(const char *name, double L, double R)
{
    return {name, true, WallLayer{L, 0, R, 0, 0}};
}

// Unlike the export tests, the resistance is left at zero; the conductivity alone makes the layer
// conductive.
CompositeLayer solid(const char *name, double L, double k, double ro = 1000, double Cp = 1)
{
    return {name, true, WallLayer{L, k, 0, ro, Cp}};
}

// A layer whose material was not found: the flag is false and only the thickness is set.
CompositeLayer missing(const char *name, double L)
{
    return {name, false, WallLayer{L, 0, 0, 0, 0}};
}

const CompositeLayer outsideFilm = film("Surface, outside", 0.04);
const CompositeLayer insideFilm = film("Surface, inside", 0.13);
const CompositeLayer brick = solid("Brick, outer leaf", 102.5, 0.77, 1700, 1);
const CompositeLayer block = solid("Concrete block, medium density", 100, 0.51, 1400, 1);

// layer stays empty for findings about the whole stack, such as NoLayers.
struct Expected
{
    LayerProblem kind;
    std::optional<size_t> layer;
};

struct StackCase
{
    // Used as the test's name suffix by the instantiation below.
    const char *name;
    std::vector<CompositeLayer> layers;
    std::vector<Expected> findings;
};

class LayerChecksStack : public testing::TestWithParam<StackCase>
{
};

// Findings are compared in order. On a count mismatch the failure lists every finding by its kind
// name and message, so extra or missing ones show at once.
TEST_P(LayerChecksStack, FindsWhatALoadCalculationChokesOn)
{
    const StackCase &c = GetParam();
    const std::vector<LayerFinding> found = CheckLayerStack(c.layers);
    ASSERT_EQ(found.size(), c.findings.size()) << [&] {
        std::string all;
        for (const LayerFinding &f : found)
            all += "\n  " + std::string(LayerProblemName(f.kind)) + ": " + f.message;
        return all;
    }();
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i].message);
        EXPECT_EQ(found[i].kind, c.findings[i].kind);
        EXPECT_EQ(found[i].layer, c.findings[i].layer);
        if (found[i].layer) { // the message counts layers from 1, as the layer lines do
            EXPECT_NE(found[i].message.find("Layer " + std::to_string(*found[i].layer + 1)),
                      std::string::npos);
        }
    }
}

using P = LayerProblem;

// Layer indices here are 0-based. A lone film counts as the inside one, so only the outside is
// missing, while a single solid is missing both faces at layer 0. A bad value gives one finding
// per value. A zero or NaN film is reported for that value and also leaves its face empty. Of
// three films, the middle one is reported against the outside face.
INSTANTIATE_TEST_SUITE_P(
    Stacks, LayerChecksStack,
    testing::Values(
        // The shipped examples: air gaps inside the stack are as they should be.
        StackCase{"CavityWallIsClean",
                  {outsideFilm, brick, airGap("Air gap, low emissivity, 25 mm", 25, 0.67),
                   solid("PIR board", 75, 0.022, 30, 1.4), block, insideFilm},
                  {}},
        StackCase{"PartitionWithInsideFilmsOnBothFacesIsClean",
                  {insideFilm, solid("Plasterboard", 12.5, 0.25, 900, 1),
                   airGap("Air gap, 50 mm", 50, 0.18), solid("Plasterboard", 12.5, 0.25, 900, 1),
                   insideFilm},
                  {}},
        StackCase{"MasslessInsulationIsClean",
                  {outsideFilm, solid("Mineral wool", 100, 0.04, 0, 0), insideFilm},
                  {}},
        // Only the layer at a face is its film: a second one of no thickness beside it is an air
        // layer without its thickness, or a film counted twice.
        StackCase{"SplitFilmAtAFaceIsTwoSurfaceResistances",
                  {outsideFilm, brick, film("Convective", 0.05), film("Radiative", 0.08)},
                  {{P::TwoInsideSurfaceResistances, 2}}},
        StackCase{"AirSpaceByItsResistanceNextToTheOutsideFilm",
                  {outsideFilm, film("Air space, R only", 0.18), brick, insideFilm},
                  {{P::TwoOutsideSurfaceResistances, 1}}},
        StackCase{"ThreeAtTheInsideFace",
                  {outsideFilm, brick, film("A", 0.05), film("B", 0.05), insideFilm},
                  {{P::TwoInsideSurfaceResistances, 2}, {P::TwoInsideSurfaceResistances, 3}}},
        StackCase{"FilmsOnly",
                  {outsideFilm, film("Air space, R only", 0.18), insideFilm},
                  {{P::TwoOutsideSurfaceResistances, 1}}},
        // Across a conductive layer it is a film in the middle, not a second one at the face.
        StackCase{"FilmOneLayerIn",
                  {outsideFilm, brick, film("Air space, R only", 0.18), block, insideFilm},
                  {{P::SurfaceResistanceInMiddle, 2}}},
        StackCase{"NoLayers", {}, {{P::NoLayers, std::nullopt}}},
        StackCase{"FilmInTheMiddle",
                  {outsideFilm, brick, insideFilm, block, insideFilm},
                  {{P::SurfaceResistanceInMiddle, 2}}},
        StackCase{
            "NoFilms",
            {brick, block},
            {{P::MissingOutsideSurfaceResistance, 0}, {P::MissingInsideSurfaceResistance, 1}}},
        StackCase{"AirGapWhereTheOutsideFilmBelongs",
                  {airGap("Air gap, 25 mm", 25, 0.18), brick, insideFilm},
                  {{P::MissingOutsideSurfaceResistance, 0}}},
        StackCase{"AirGapWhereTheInsideFilmBelongs",
                  {outsideFilm, brick, airGap("Air gap, 25 mm", 25, 0.18)},
                  {{P::MissingInsideSurfaceResistance, 2}}},
        StackCase{"SingleFilm", {insideFilm}, {{P::MissingOutsideSurfaceResistance, 0}}},
        StackCase{
            "SingleSolid",
            {brick},
            {{P::MissingOutsideSurfaceResistance, 0}, {P::MissingInsideSurfaceResistance, 0}}},
        StackCase{"NeitherConductivityNorResistance",
                  {outsideFilm, brick,
                   CompositeLayer{"Foil", true, WallLayer{0.1, 0, 0, 2700, 0.9}}, insideFilm},
                  {{P::NoConductivityOrResistance, 2}}},
        // A film whose resistance is zero is not a surface resistance either.
        StackCase{"EmptyInsideFilm",
                  {outsideFilm, brick, film("Surface, none", 0)},
                  {{P::NoConductivityOrResistance, 2}, {P::MissingInsideSurfaceResistance, 2}}},
        StackCase{"ZeroThicknessConductor",
                  {outsideFilm, brick, solid("Plaster", 0, 0.57), insideFilm},
                  {{P::ZeroThickness, 2}}},
        StackCase{"MissingMaterialInside",
                  {outsideFilm, brick, missing("Brik", 100), insideFilm},
                  {{P::MissingMaterial, 2}}},
        // A missing material at a face may be the film itself: reported once, as missing.
        StackCase{"MissingMaterialAtFaces",
                  {missing("Surface, outsde", 0), brick, missing("None", 0)},
                  {{P::MissingMaterial, 0}, {P::MissingMaterial, 2}}},
        StackCase{
            "NotFiniteValues",
            {outsideFilm, CompositeLayer{"Odd", true, WallLayer{100, inf, 0, nan, 1}}, insideFilm},
            {{P::NotFinite, 1}, {P::NotFinite, 1}}},
        StackCase{"NotFiniteFilmIsNoSurfaceResistance",
                  {outsideFilm, brick, film("Surface, inside", nan)},
                  {{P::NotFinite, 2}, {P::MissingInsideSurfaceResistance, 2}}},
        StackCase{"NegativeValues",
                  {outsideFilm, solid("Odd", 100, -0.5, -1000), insideFilm},
                  {{P::Negative, 1}, {P::Negative, 1}}},
        StackCase{"EveryKindInReadingOrder",
                  {brick, insideFilm, solid("Thin", 0, 1), missing("Gone", 10),
                   CompositeLayer{"Empty", true, WallLayer{10, 0, 0, 0, 0}}, block},
                  {{P::MissingOutsideSurfaceResistance, 0},
                   {P::SurfaceResistanceInMiddle, 1},
                   {P::ZeroThickness, 2},
                   {P::MissingMaterial, 3},
                   {P::NoConductivityOrResistance, 4},
                   {P::MissingInsideSurfaceResistance, 5}}}),
    [](const testing::TestParamInfo<StackCase> &info) { return std::string(info.param.name); });

// Exact wording. A layer without a material name is named only by its number. One layer can have
// two findings, as the plaster here does: zero thickness, and the missing inside face.
TEST(LayerChecks, MessagesNameTheLayerFromOneAndItsMaterial)
{
    const std::vector<LayerFinding> found = CheckLayerStack(
        {airGap("Air gap, 25 mm", 25, 0.18), brick, insideFilm, missing("Brik", 100),
         CompositeLayer{"", true, WallLayer{inf, 1, 0, 0, 0}}, solid("Plaster", 0, 0.57)});
    std::vector<std::string> messages;
    for (const LayerFinding &f : found)
        messages.push_back(f.message);
    const std::vector<std::string> expected = {
        "The outside surface resistance is missing: Layer 1 \"Air gap, 25 mm\" at the outside "
        "face is an air gap; a surface resistance has no thickness.",
        "Layer 3 \"Surface, inside\": a surface resistance in the middle of the stack; it belongs "
        "at the outside or the inside face.",
        "Layer 4 \"Brik\": the material is not in the materials database.",
        "Layer 5: the thickness is not a finite number (inf).",
        "Layer 6 \"Plaster\": a conductive layer of zero thickness.",
        "The inside surface resistance is missing: Layer 6 \"Plaster\" is the innermost layer.",
    };
    EXPECT_EQ(messages, expected);
}

// Every kind must have its own name, none of them "unknown". The two spot checks pin the
// lower-case, dash-joined style.
TEST(LayerChecks, KindNamesAreDistinct)
{
    const LayerProblem kinds[] = {
        P::NoLayers,
        P::NotFinite,
        P::Negative,
        P::MissingMaterial,
        P::NoConductivityOrResistance,
        P::ZeroThickness,
        P::SurfaceResistanceInMiddle,
        P::MissingOutsideSurfaceResistance,
        P::MissingInsideSurfaceResistance,
        P::TwoOutsideSurfaceResistances,
        P::TwoInsideSurfaceResistances,
    };
    std::set<std::string> names;
    for (LayerProblem kind : kinds)
        names.insert(LayerProblemName(kind));
    EXPECT_EQ(names.size(), std::size(kinds));
    EXPECT_EQ(names.count("unknown"), 0u);
    EXPECT_STREQ(LayerProblemName(P::SurfaceResistanceInMiddle), "surface-resistance-in-middle");
    EXPECT_STREQ(LayerProblemName(P::TwoInsideSurfaceResistances),
                 "two-inside-surface-resistances");
}

// The flagged layer is the one next to the face layer, and its message names that face layer too.
// At the inside, Layer 4 is flagged and Layer 5, the face, is named.
TEST(LayerChecks, TwoSurfaceResistancesAtAFaceNameBothLayers)
{
    const std::vector<LayerFinding> found
        = CheckLayerStack({outsideFilm, film("Air space, R only", 0.18), brick,
                           film("Radiative", 0.08), film("Convective", 0.05)});
    std::vector<std::string> messages;
    for (const LayerFinding &f : found)
        messages.push_back(f.message);
    const std::vector<std::string> expected = {
        "Layer 2 \"Air space, R only\": two outside surface resistances: it has no thickness and "
        "lies at the outside face with Layer 1 \"Surface, outside\", so it counts as an air "
        "layer; give an air layer its thickness, or keep one surface resistance.",
        "Layer 4 \"Radiative\": two inside surface resistances: it has no thickness and lies at "
        "the inside face with Layer 5 \"Convective\", so it counts as an air layer; give an air "
        "layer its thickness, or keep one surface resistance.",
    };
    EXPECT_EQ(messages, expected);
}

// outside and inside come out as 0 or 1 in every case: at most one film is taken per face, however
// many stand together. A lone film counts for the inside face.
TEST(LayerChecks, SurfaceLayersAtEachFace)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        size_t outside, inside;
    };
    // f is a film of 0.1 m²K/W and s a 100 mm conductor.
    const WallLayer f{0, 0, 0.1, 0, 0}, s{100, 1, 0, 0, 0};
    const Case cases[] = {
        {"Empty", {}, 0, 0},
        {"Solid", {s}, 0, 0},
        {"OneFilm", {f}, 0, 1},
        {"TwoFilms", {f, f}, 1, 1},
        // One layer per face: the films beside it are air layers of the stack.
        {"ThreeFilms", {f, f, f}, 1, 1},
        {"Wall", {f, s, f}, 1, 1},
        {"RunsAtFaces", {f, f, s, f, s, f, f}, 1, 1},
        {"NoneOutside", {s, s, f}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceLayers faces = FindSurfaceLayers(c.layers);
        EXPECT_EQ(faces.outside, c.outside);
        EXPECT_EQ(faces.inside, c.inside);
    }
}

// An empty stack and an all-zero layer both pass, since only the values are checked. The message
// numbers the first bad layer from 1 and gives its value, so layer 3's NaN thickness is never
// reached.
TEST(LayerChecks, CalculationsRefuseTheFirstBadValue)
{
    EXPECT_NO_THROW(RequireCalculableValues({}));
    EXPECT_NO_THROW(RequireCalculableValues({WallLayer{0, 0, 0, 0, 0}}));
    try {
        RequireCalculableValues(
            {WallLayer{10, 1, 0, 0, 0}, WallLayer{10, 1, 0, 0, -1}, WallLayer{nan, 1, 0, 0, 0}});
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Layer 2: the specific heat is negative (-1).");
    }
}

} // namespace

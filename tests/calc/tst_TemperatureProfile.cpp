/*
 * Tests the steady temperature profile through a layered wall, the dew-point and
 * saturation-pressure helpers, and the step that adds standard surface films. Layers run from
 * outside to inside. A zero-thickness layer with only a fixed resistance is a film, and
 * CalcTemperatureProfile places each surface where the outermost or innermost film ends. Several
 * tests check the profile against CalcWall's resistances for the same layers. The film tests pass
 * WithSurfaceFilms' layers into CalcTemperatureProfile. Bad input must throw std::invalid_argument
 * with an exact message, with layers numbered from 1.
 */
#include "TemperatureProfile.h"

#include "SurfaceFilms.h"
#include "WallCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A film, or an air space known only by its resistance R in m²K/W: it has no thickness,
// conductivity, density or specific heat.
WallLayer film(double R)
{
    return WallLayer{0, 0, R, 0, 0};
}

// A conducting layer of thickness L in millimetres (220 becomes 0.220 m in the hand working below)
// and conductivity k; ro and Cp default to 0.
WallLayer solid(double L, double k, double ro = 0, double Cp = 0)
{
    return WallLayer{L, k, 0, ro, Cp};
}

// The outside film comes first and the inside film last, so boundaries start at the outside
// temperature and end at the inside one.
const std::vector<WallLayer> solidBrickWall = {
    film(0.04),
    solid(220, 0.77, 1700, 0.8),
    solid(13, 0.57, 1300, 1.0),
    film(0.13),
};

TEST(TemperatureProfile, BrickWallByHand)
{
    // Rt = 0.04 + 0.220/0.77 + 0.013/0.57 + 0.13 = 0.4785213; q = 23 K / Rt = 48.064736 W/m².
    // From −3 °C: −3 + 0.04·q = −1.077411; + 0.285714·q = 12.655371; + 0.022807·q = 13.751584
    // (the inside surface); + 0.13·q = 20. fRsi = 1 − 0.13/0.4785213 = 0.728330.
    const TemperatureProfile p = CalcTemperatureProfile(solidBrickWall, 20, -3);
    EXPECT_NEAR(p.Rt, 0.4785213, 1e-7);
    EXPECT_NEAR(p.heatFlux, 48.064736, 1e-6);
    const double expected[] = {-3, -1.077411, 12.655371, 13.751584, 20};
    ASSERT_EQ(p.boundaries.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(p.boundaries[i], expected[i], 1e-6) << i;
    // Surface indices count boundaries from the outside: boundary 1 lies behind the outside film
    // and boundary 3 in front of the inside film, so both films' drops fall beyond the surfaces.
    EXPECT_EQ(p.insideSurfaceIndex, 3u);
    EXPECT_EQ(p.outsideSurfaceIndex, 1u);
    EXPECT_NEAR(p.insideSurface, 13.751584, 1e-6);
    EXPECT_NEAR(p.outsideSurface, -1.077411, 1e-6);
    // Exact equality is expected because Rse and Rsi are the films' own resistances taken from the
    // layers.
    EXPECT_EQ(p.Rsi, 0.13);
    EXPECT_EQ(p.Rse, 0.04);
    EXPECT_NEAR(p.fRsi, 0.728330, 1e-6);
    // With EN ISO 13788's 0.25 inside: Rt 0.5985213, fRsi 1 − 0.25/0.5985213 = 0.582304, and
    // θsi = −3 + 23·0.582304 = 10.392990, below the 13.751584 of the wall's own film.
    EXPECT_NEAR(p.condensationFRsi, 0.582304, 1e-6);
    EXPECT_NEAR(p.condensationSurface, 10.392990, 1e-6);
}

TEST(TemperatureProfile, BoundariesStepByEachLayersShareOfTheFlow)
{
    // One wall and its two air temperatures, with the surface indices and film resistances the
    // profile should find for it.
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double inside, outside;
        size_t outsideSurfaceIndex, insideSurfaceIndex;
        double Rse, Rsi;
    };
    // Summer has the warmer air outside, so dT and heatFlux are negative; EqualTemperatures has a
    // dT of zero. For NoFilms, R = 0.1/0.5 = 0.2 and q = 21/0.2 = 105, so fRsi = 1 and
    // condensationFRsi = 1 − 0.25/0.45 = 0.444444, giving a condensation surface of 9.333333 °C.
    const Case cases[] = {
        {"FilmsAtBothFaces", solidBrickWall, 20, -3, 1, 3, 0.04, 0.13},
        {"Summer", solidBrickWall, 22, 31.5, 1, 3, 0.04, 0.13},
        {"EqualTemperatures", solidBrickWall, 18, 18, 1, 3, 0.04, 0.13},
        {"NoFilms", {solid(100, 0.5)}, 21, 0, 0, 1, 0, 0},
        // Only the innermost layer is the inside film: an air space given by its resistance
        // beside it stays in the wall, in front of the surface.
        {"AirSpaceByItsResistanceBesideTheInsideFilm",
         {film(0.04), solid(100, 0.5), film(0.05), film(0.08)},
         20,
         -10,
         1,
         3,
         0.04,
         0.08},
        {"AirSpaceByItsResistanceBesideTheOutsideFilm",
         {film(0.04), film(0.18), solid(100, 0.5), film(0.13)},
         20,
         -10,
         1,
         3,
         0.04,
         0.13},
        // An air gap at the face is not a surface resistance: the surface is at air
        // temperature, as LayerChecks reports.
        {"AirGapInnermost",
         {film(0.04), solid(100, 0.5), WallLayer{25, 0, 0.18, 0, 0}},
         20,
         -10,
         1,
         3,
         0.04,
         0},
        {"FilmInTheMiddle",
         {film(0.04), solid(100, 0.5), film(0.13), solid(100, 0.5), film(0.13)},
         20,
         0,
         1,
         4,
         0.04,
         0.13},
        {"FilmsOnly", {film(0.04), film(0.13)}, 20, 0, 1, 1, 0.04, 0.13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TemperatureProfile p = CalcTemperatureProfile(c.layers, c.inside, c.outside);
        // CalcWall, given no second argument, supplies the reference Rt, Uo and per-layer R for
        // the same layers.
        const WallResult wall = CalcWall(c.layers, {});
        const double dT = c.inside - c.outside;
        EXPECT_EQ(p.Rt, wall.Rt);
        EXPECT_NEAR(p.heatFlux, dT * wall.Uo, 1e-12);
        // There is one boundary more than there are layers: the outside air, then one after each
        // layer.
        ASSERT_EQ(p.boundaries.size(), c.layers.size() + 1);
        EXPECT_EQ(p.boundaries.front(), c.outside);
        // Each layer's step is its share of the resistance times the whole difference, so the
        // steps add up to dT and the last boundary lands on the inside temperature.
        for (size_t i = 0; i < c.layers.size(); ++i)
            EXPECT_NEAR(p.boundaries[i + 1] - p.boundaries[i], dT * wall.R[i] / wall.Rt, 1e-12)
                << i;
        EXPECT_NEAR(p.boundaries.back(), c.inside, 1e-12);

        EXPECT_EQ(p.outsideSurfaceIndex, c.outsideSurfaceIndex);
        EXPECT_EQ(p.insideSurfaceIndex, c.insideSurfaceIndex);
        EXPECT_EQ(p.outsideSurface, p.boundaries[c.outsideSurfaceIndex]);
        EXPECT_EQ(p.insideSurface, p.boundaries[c.insideSurfaceIndex]);
        EXPECT_NEAR(p.Rse, c.Rse, 1e-15);
        EXPECT_NEAR(p.Rsi, c.Rsi, 1e-15);
        // fRsi is the share of dT that is left at the inside surface, which is 1 − U·Rsi.
        EXPECT_NEAR(p.fRsi, 1 - wall.Uo * c.Rsi, 1e-12);
        // The condensation check swaps the inside film for 0.25 m²K/W and keeps the rest.
        EXPECT_EQ(p.condensationRsi, 0.25);
        // With no inside film (Rsi 0), the 0.25 is added to Rt, because there is no film to take
        // out.
        EXPECT_NEAR(p.condensationFRsi, 1 - 0.25 / (wall.Rt - c.Rsi + 0.25), 1e-12);
        EXPECT_NEAR(p.condensationSurface, c.outside + p.condensationFRsi * dT, 1e-12);
        // fRsi can be read back from the surface temperature only when dT is non-zero; with equal
        // temperatures, every boundary must equal the common one instead.
        if (dT != 0) {
            EXPECT_NEAR(p.fRsi, (p.insideSurface - c.outside) / dT, 1e-12);
            EXPECT_NEAR(p.insideSurface, c.inside - p.heatFlux * c.Rsi, 1e-12);
        } else {
            for (double t : p.boundaries)
                EXPECT_EQ(t, c.inside);
        }
    }
}

TEST(TemperatureProfile, RefusesWhatHasNoAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double inside, outside;
        const char *message;
    };
    // Layer numbers in messages count from 1, so film(nan), the second element, reports as Layer
    // 2. A wall with no layers and one whose layers all have zero resistance fail the same
    // resistance check.
    const Case cases[] = {
        {"NaNInside", solidBrickWall, nan, 0, "The inside temperature is not a finite number."},
        {"InfiniteOutside", solidBrickWall, 20, -inf,
         "The outside temperature is not a finite number."},
        {"NoLayers", {}, 20, 0, "The wall has no thermal resistance."},
        {"NoResistance", {film(0), solid(100, 0)}, 20, 0, "The wall has no thermal resistance."},
        {"NaNResistance",
         {film(0.04), film(nan)},
         20,
         0,
         "Layer 2: the resistance is not a finite number (nan)."},
        {"NegativeThickness", {solid(-10, 1)}, 20, 0, "Layer 1: the thickness is negative (-10)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CalcTemperatureProfile(c.layers, c.inside, c.outside);
            // This is reached only when nothing is thrown; an exception of another type escapes
            // the catch and also fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(DewPoint, AgreesWithPsychrometricTables)
{
    // Table values to 0.1 °C; below 0 °C the vapour condenses as frost, the relative humidity
    // being taken over ice there as the saturation formula does.
    struct Case
    {
        double air, humidity, dewPoint;
    };
    // At 20 °C and 20 %, the vapour pressure is about 0.2·2339 = 468 Pa, under the 610.5 Pa of 0
    // °C, so the answer is a frost point.
    const Case cases[] = {
        {20, 50, 9.3},
        {20, 60, 12.0},
        {25, 70, 19.1},
        {21, 40, 6.9},
        {10, 80, 6.7},
        // The vapour pressure falls below 610.5 Pa: the frost point, over ice.
        {20, 20, -3.2},
        {-5, 80, -7.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.air) + " °C, " + std::to_string(c.humidity) + " %");
        const DewPoint dew = CalcDewPoint(c.air, c.humidity);
        // The tolerance is half the tables' 0.1 °C step.
        EXPECT_NEAR(dew.temperature, c.dewPoint, 0.05);
        // The vapour pressure is the humidity's fraction of the saturation pressure at the air
        // temperature.
        EXPECT_NEAR(dew.vapourPressure, c.humidity / 100 * SaturationPressure(c.air), 1e-9);
    }
}

TEST(DewPoint, SaturationPressureOverWaterAndIce)
{
    // Table values: 2339 Pa at 20 °C and 1228 Pa at 10 °C over water, 260 Pa at −10 °C over
    // ice; the two formulas meet at 610.5 Pa at 0 °C.
    EXPECT_NEAR(SaturationPressure(20), 2339, 3);
    EXPECT_NEAR(SaturationPressure(10), 1228, 2);
    EXPECT_NEAR(SaturationPressure(-10), 260, 1);
    // At 0 °C the value is exactly 610.5 Pa. Just below zero the ice formula gives the same
    // pressure to within 1e-6 Pa, so switching formulas leaves no step.
    EXPECT_EQ(SaturationPressure(0), 610.5);
    EXPECT_NEAR(SaturationPressure(-1e-9), 610.5, 1e-6);
    // Over ice the pressure is lower than over supercooled water would be.
    EXPECT_LT(SaturationPressure(-10), 610.5 * std::exp(17.269 * -10 / (237.3 - 10)));
}

TEST(DewPoint, InvertsTheSaturationPressureInBothRanges)
{
    // 2.5 is exact in binary, so the loop reaches 45 without drift: 31 temperatures in all.
    for (double air = -30; air <= 45; air += 2.5) {
        for (double humidity : {5.0, 20.0, 50.0, 80.0, 99.0, 100.0}) {
            SCOPED_TRACE(std::to_string(air) + " °C, " + std::to_string(humidity) + " %");
            const DewPoint dew = CalcDewPoint(air, humidity);
            // The dew point is the temperature whose saturation pressure equals the vapour
            // pressure, to a relative 1e-12, whether it falls in the water range or the ice range.
            EXPECT_NEAR(SaturationPressure(dew.temperature), dew.vapourPressure,
                        1e-12 * dew.vapourPressure);
            // Only saturated air has its dew point at the air temperature; any lower humidity must
            // give a strictly lower one.
            if (humidity == 100)
                EXPECT_NEAR(dew.temperature, air, 1e-12);
            else
                EXPECT_LT(dew.temperature, air);
        }
    }
}

TEST(DewPoint, ColdInsideSurfaceFallsBelowIt)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double humidity;
        bool below;
    };
    const Case cases[] = {
        // 6 mm glass: θsi = 20 − 25·0.13/0.176 = 1.5 °C, far below a dew point of 12 °C.
        {"SingleGlazing", {film(0.04), solid(6, 1.0), film(0.13)}, 60, true},
        // The brick wall's θsi = 20 − 25·0.13/0.4785 = 13.21 °C lies above the dew point at
        // 60 % (12.00 °C) and at 65 % (13.22 °C) only just below it.
        {"BrickAt60", solidBrickWall, 60, false},
        {"BrickAt65", solidBrickWall, 65, true},
        {"InsulatedAt80", {film(0.04), solid(100, 0.035), solid(100, 0.5), film(0.13)}, 80, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each wall has 25 K across it, from −5 °C outside to 20 °C inside.
        const TemperatureProfile p = CalcTemperatureProfile(c.layers, 20, -5);
        const DewPoint dew = CalcDewPoint(20, c.humidity);
        EXPECT_EQ(BelowDewPoint(p.insideSurface, dew), c.below)
            << p.insideSurface << " against " << dew.temperature;
    }
    // A surface at exactly the dew point is not below it.
    const DewPoint dew = CalcDewPoint(20, 50);
    // BelowDewPoint is a strict comparison: a surface exactly at the dew point gives false, and
    // the next double below it already gives true.
    EXPECT_FALSE(BelowDewPoint(dew.temperature, dew));
    EXPECT_TRUE(BelowDewPoint(std::nextafter(dew.temperature, -100.0), dew));
}

TEST(DewPoint, RefusesHumidityOutOfRangeAndImpossibleTemperatures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The accepted humidity range is open at 0 and closed at 100; NaN gets its own message.
    const char *humidityRange = "The relative humidity must lie above 0 and at most 100 %.";
    struct Case
    {
        const char *name;
        double air, humidity;
        const char *message;
    };
    const Case cases[] = {
        {"ZeroHumidity", 20, 0, humidityRange},
        {"NegativeHumidity", 20, -5, humidityRange},
        {"AboveSaturation", 20, 100.5, humidityRange},
        {"NaNHumidity", 20, nan, "The relative humidity is not a finite number."},
        {"NaNAir", nan, 50, "The temperature is not a finite number."},
        {"BelowFormulaRange", -270, 50,
         "The temperature is below the range of the saturation pressure formula."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CalcDewPoint(c.air, c.humidity);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(SurfaceFilms, AFaceWithoutASurfaceLayerGetsTheStandardOne)
{
    using S = FaceFilmSource;
    // An empty optional marks a layer that WithSurfaceFilms added rather than copied from the
    // input.
    const std::optional<size_t> added;
    const WallLayer brick = solid(220, 0.77, 1700, 0.8);
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        SurfaceFilmUse use;
        // For each output layer, origin holds the index of the input layer it copies, or is empty
        // for an added film.
        std::vector<std::optional<size_t>> origin;
        S outside, inside;
        double Rse, Rsi;
    };
    // Bare gains both standard films. OutsideOnly keeps its 0.06 as Rse and gains only the inside
    // film. LayersOnly adds nothing, so a face with no film of its own reports None with R 0.
    const Case cases[] = {
        {"Bare",
         {brick},
         SurfaceFilmUse::StandardWhereMissing,
         {added, 0, added},
         S::Standard,
         S::Standard,
         0.04,
         0.13},
        {"OwnFilms",
         solidBrickWall,
         SurfaceFilmUse::StandardWhereMissing,
         {0, 1, 2, 3},
         S::Layer,
         S::Layer,
         0.04,
         0.13},
        {"OutsideOnly",
         {film(0.06), brick},
         SurfaceFilmUse::StandardWhereMissing,
         {0, 1, added},
         S::Layer,
         S::Standard,
         0.06,
         0.13},
        // An air gap (with a thickness) at a face is no film: the surface is in front of it.
        {"AirGapInnermost",
         {film(0.04), brick, WallLayer{25, 0, 0.18, 0, 0}},
         SurfaceFilmUse::StandardWhereMissing,
         {0, 1, 2, added},
         S::Layer,
         S::Standard,
         0.04,
         0.13},
        // An air space given by its resistance beside the film is a layer, not more film.
        {"AirSpaceBesideTheOutsideFilm",
         {film(0.04), film(0.18), brick},
         SurfaceFilmUse::StandardWhereMissing,
         {0, 1, 2, added},
         S::Layer,
         S::Standard,
         0.04,
         0.13},
        {"OneFilmIsTheInsideOne",
         {film(0.1)},
         SurfaceFilmUse::StandardWhereMissing,
         {added, 0},
         S::Standard,
         S::Layer,
         0.04,
         0.1},
        {"BareAsItStands", {brick}, SurfaceFilmUse::LayersOnly, {0}, S::None, S::None, 0, 0},
        {"OwnFilmsAsTheyStand",
         solidBrickWall,
         SurfaceFilmUse::LayersOnly,
         {0, 1, 2, 3},
         S::Layer,
         S::Layer,
         0.04,
         0.13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FilmedWall wall = WithSurfaceFilms(c.layers, c.use);
        EXPECT_EQ(wall.origin, c.origin);
        ASSERT_EQ(wall.layers.size(), c.origin.size());
        for (size_t i = 0; i < wall.layers.size(); ++i) {
            const WallLayer &l = wall.layers[i];
            // A copied layer keeps the input's L, k and R. An added one is a pure film: 0.04 when
            // it is the first layer, 0.13 otherwise.
            if (const std::optional<size_t> o = c.origin[i]) {
                EXPECT_EQ(l.L, c.layers[*o].L);
                EXPECT_EQ(l.k, c.layers[*o].k);
                EXPECT_EQ(l.R, c.layers[*o].R);
            } else {
                EXPECT_EQ(l.L, 0);
                EXPECT_EQ(l.k, 0);
                EXPECT_EQ(l.R, i == 0 ? 0.04 : 0.13);
            }
        }
        EXPECT_EQ(wall.outside.source, c.outside);
        EXPECT_EQ(wall.inside.source, c.inside);
        EXPECT_EQ(wall.outside.R, c.Rse);
        EXPECT_EQ(wall.inside.R, c.Rsi);
        // A face has a layer index exactly when its film came from the input; for the inside face,
        // that index is the input's last layer.
        EXPECT_EQ(wall.outside.layer.has_value(), c.outside == S::Layer);
        EXPECT_EQ(wall.inside.layer.has_value(), c.inside == S::Layer);
        if (c.inside == S::Layer) {
            EXPECT_EQ(*wall.inside.layer, c.layers.size() - 1);
        }

        // The profile then finds the surfaces where the films end.
        const TemperatureProfile p = CalcTemperatureProfile(wall.layers, 20, -5);
        EXPECT_NEAR(p.Rse, c.Rse, 1e-15);
        EXPECT_NEAR(p.Rsi, c.Rsi, 1e-15);
    }
    EXPECT_STREQ(FaceFilmSourceName(S::Standard), "standard");
    EXPECT_STREQ(FaceFilmSourceName(S::Layer), "layer");
    EXPECT_STREQ(FaceFilmSourceName(S::None), "none");
}

TEST(SurfaceFilms, ABareWallReadsAsTheSameWallWithTheStandardFilms)
{
    const std::vector<WallLayer> bare = {solid(220, 0.77, 1700, 0.8), solid(13, 0.57, 1300, 1)};
    const TemperatureProfile filmed = CalcTemperatureProfile(
        WithSurfaceFilms(bare, SurfaceFilmUse::StandardWhereMissing).layers, 20, -3);
    const TemperatureProfile own = CalcTemperatureProfile(solidBrickWall, 20, -3);
    // Exact equality: adding the standard films to the bare wall gives, bit for bit, the same
    // numbers as writing the films in by hand.
    EXPECT_EQ(filmed.boundaries, own.boundaries);
    EXPECT_EQ(filmed.insideSurface, own.insideSurface);
    EXPECT_EQ(filmed.fRsi, own.fRsi);
    EXPECT_EQ(filmed.condensationFRsi, own.condensationFRsi);
    // As it stands the bare wall has its surfaces at the air temperatures.
    const TemperatureProfile asItStands
        = CalcTemperatureProfile(WithSurfaceFilms(bare, SurfaceFilmUse::LayersOnly).layers, 20, -3);
    // With LayersOnly nothing is added, so the surfaces show no film drop, sit at the air
    // temperatures, and fRsi is 1.
    EXPECT_EQ(asItStands.insideSurface, 20);
    EXPECT_EQ(asItStands.outsideSurface, -3);
    EXPECT_EQ(asItStands.fRsi, 1);
}

TEST(SurfaceFilms, FilmsAloneAreNoWall)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        const char *message;
    };
    // The zero-resistance wall fails even under StandardWhereMissing, whose added films would give
    // it resistance, so the given layers alone must have resistance.
    const Case cases[] = {
        {"NoLayers", {}, "The wall has no thermal resistance."},
        {"NoResistance", {WallLayer{20, 0, 0, 0, 0}}, "The wall has no thermal resistance."},
        {"NaN", {solid(100, nan)}, "Layer 1: the conductivity is not a finite number (nan)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both film uses must refuse each case with the same message.
        for (SurfaceFilmUse use :
             {SurfaceFilmUse::StandardWhereMissing, SurfaceFilmUse::LayersOnly}) {
            try {
                WithSurfaceFilms(c.layers, use);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument &e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

} // namespace

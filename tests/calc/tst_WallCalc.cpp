#include "WallCalc.h"

#include "Format.h"
#include "NumberText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The R column shows m²°C/W with four decimals; reading it back gives the rounded value.
double shownInRColumn(double r)
{
    return ParseNumber(Format("%0.4f", {r}));
}

// Fixed-resistance layer (k = 0).
WallLayer fixedLayer(double R, double L = 0, double ro = 0, double Cp = 0)
{
    return WallLayer{L, 0, R, ro, Cp};
}

WallLayer conductiveLayer(double L, double k, double ro, double Cp)
{
    return WallLayer{L, k, 0, ro, Cp};
}

TEST(WallCalc, ThreeLayerWorkedExample)
{
    // The R column's rounding goes through text, so the comma locale must not change a digit.
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        TestSupport::ScopedLocale locale(name);
        ASSERT_TRUE(locale.available()) << name;
        SCOPED_TRACE(name);
        const std::vector<WallLayer> layers = {
            conductiveLayer(100, 1.0, 2000, 0.9),
            fixedLayer(0.2, 50),
            conductiveLayer(10, 0.5, 1000, 1.0),
        };
        const WallResult r = CalcWall(layers, shownInRColumn);
        ASSERT_EQ(r.R.size(), 3u);
        EXPECT_NEAR(r.R[0], 0.1, 1e-15);
        EXPECT_EQ(r.R[1], 0.2);
        EXPECT_NEAR(r.R[2], 0.02, 1e-15);
        EXPECT_NEAR(r.Rt, 0.32, 1e-15);
        EXPECT_NEAR(r.Uo, 3.125, 1e-12);
        EXPECT_NEAR(r.Cw, 52.777777777777, 1e-9);
        EXPECT_EQ(r.Lo, 160.0);
        EXPECT_NEAR(r.g, 104.4737, 5e-5);
        EXPECT_NEAR(r.Ri, 0.264474, 5e-7);
        EXPECT_NEAR(r.RiRt, 0.82648, 5e-6);
        // As the result fields show them.
        EXPECT_EQ(Format("%0.1f", {r.Cw}), "52.8");
        EXPECT_EQ(Format("%0.1f", {r.RiRt}), "0.8");
        EXPECT_EQ(Format("%0.5g", {r.Uo}), "3.125");
    }
}

TEST(WallCalc, EmptyTableGivesZeros)
{
    for (const auto &layers : {std::vector<WallLayer>{}, std::vector<WallLayer>{WallLayer{}}}) {
        const WallResult r = CalcWall(layers, shownInRColumn);
        ASSERT_EQ(r.R.size(), layers.size());
        EXPECT_EQ(r.Rt, 0.0);
        EXPECT_EQ(r.Uo, 0.0);
        EXPECT_EQ(r.Cw, 0.0);
        EXPECT_EQ(r.Lo, 0.0);
        EXPECT_EQ(r.RiRt, 0.0);
        if (!r.R.empty()) {
            EXPECT_EQ(Format("%0.4f", {r.R[0]}), "0.0000");
        }
    }
}

TEST(WallCalc, ConductiveLayerIgnoresItsMaterialsResistance)
{
    WallLayer layer = conductiveLayer(100, 0.5, 0, 0);
    layer.R = 9.99;
    const WallResult r = CalcWall({layer}, shownInRColumn);
    EXPECT_NEAR(r.R[0], 0.2, 1e-15);
    EXPECT_NEAR(r.Rt, 0.2, 1e-15);
}

TEST(WallCalc, FixedResistancesWithoutMassHaveNoInsideResistance)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double Ri;
        double Rt;
    };
    const Case cases[] = {
        {"InnermostHasThickness",
         {fixedLayer(0.04), fixedLayer(0.18, 25), fixedLayer(0.13, 10)},
         0,
         0.35},
        // A layer of no thickness on the inside face is cut by the plane: half of it counts.
        {"InnermostWithoutThickness", {fixedLayer(0.18, 25), fixedLayer(0.13)}, 0.065, 0.31},
        {"FilmsOfNoThicknessBothSides",
         {fixedLayer(0.04), fixedLayer(0.18, 25), fixedLayer(0.13)},
         0.065,
         0.35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WallResult r = CalcWall(c.layers, shownInRColumn);
        EXPECT_EQ(r.Cw, 0.0);
        EXPECT_EQ(r.g, 0.0);
        EXPECT_NEAR(r.Rt, c.Rt, 1e-15);
        EXPECT_NEAR(r.Ri, c.Ri, 1e-15);
        EXPECT_NEAR(r.RiRt, c.Ri / c.Rt, 1e-15);
    }
}

TEST(WallCalc, SingleUniformLayerSplitsInHalf)
{
    const WallResult r = CalcWall({conductiveLayer(100, 0.5, 1000, 1.0)}, shownInRColumn);
    EXPECT_NEAR(r.g, 50, 1e-12);
    EXPECT_NEAR(r.Ri, 0.1, 1e-15);
    EXPECT_NEAR(r.RiRt, 0.5, 1e-14);
}

TEST(WallCalc, InsideResistanceUsesRAsTheColumnShowsIt)
{
    // 220 mm at 0.77 W/mK: R = 0.285714..., shown as 0.2857. Rt keeps the exact R, the split
    // uses the shown one, so the uniform layer's fraction falls just short of one half.
    const std::vector<WallLayer> layers = {conductiveLayer(220, 0.77, 1700, 0.8)};
    const WallResult shown = CalcWall(layers, shownInRColumn);
    EXPECT_EQ(shown.Rt, 0.001 * 220 / 0.77);
    EXPECT_NEAR(shown.Ri, 0.2857 / 2, 1e-12);
    EXPECT_NEAR(shown.RiRt, 0.499975, 5e-7);

    const WallResult unrounded = CalcWall(layers, {});
    EXPECT_NEAR(unrounded.RiRt, 0.5, 1e-14);
}

TEST(WallCalc, PlaneOnBoundaryAddsInnerLayerWhollyAndHalfAZeroThicknessLayer)
{
    // Two equal masses of 100 mm put the capacity centre exactly on the boundary between
    // them, where a membrane of no thickness lies: the inner layer counts wholly, the membrane
    // by half, the outer layer not at all.
    const std::vector<WallLayer> layers = {
        fixedLayer(0.5, 100, 36, 1),
        fixedLayer(0.1),
        fixedLayer(0.25, 100, 36, 1),
    };
    const WallResult r = CalcWall(layers, shownInRColumn);
    EXPECT_EQ(r.Cw, 2.0);
    EXPECT_EQ(r.g, 100.0);
    EXPECT_NEAR(r.Ri, 0.25 + 0.05, 1e-15);
    EXPECT_NEAR(r.RiRt, 0.3 / 0.85, 1e-15);
}

TEST(WallCalc, SolidBrickWallWithPlasterAndFilms)
{
    // Outside film, 220 mm brick, 13 mm plaster, inside film. By hand: R = 0.04 + 0.285714
    // + 0.022807 + 0.13 = 0.478521, Uo = 2.0898; Cw = (220*1700*0.8 + 13*1300*1.0) / 3600;
    // the capacity centre lies 116.7714 mm inside; Ri = 0.13 + 0.0228 + (116.7714 - 13) *
    // 0.2857 / 220 = 0.287561.
    const std::vector<WallLayer> layers = {
        fixedLayer(0.04),
        conductiveLayer(220, 0.77, 1700, 0.8),
        conductiveLayer(13, 0.57, 1300, 1.0),
        fixedLayer(0.13),
    };
    const WallResult r = CalcWall(layers, shownInRColumn);
    EXPECT_NEAR(r.Rt, 0.478521, 5e-7);
    EXPECT_NEAR(r.Uo, 2.09, 0.005);
    EXPECT_EQ(Format("%0.5g", {r.Uo}), "2.0898");
    EXPECT_NEAR(r.Cw, 87.80556, 5e-6);
    EXPECT_EQ(r.Lo, 233.0);
    EXPECT_NEAR(r.g, 116.7714, 5e-5);
    EXPECT_NEAR(r.Ri, 0.287561, 5e-7);
    EXPECT_NEAR(r.RiRt, 0.600937, 5e-7);
}

// The calculation read straight as the layer table is walked: for each layer the rows above
// it are summed again. CalcWall does the same in one pass; the two must agree to the bit.
WallResult tableWalk(const std::vector<WallLayer> &rows, const ShownResistance &shownR)
{
    const size_t n = rows.size();
    WallResult r;
    std::vector<double> cellR(n);
    double Rt = 0, C = 0;
    for (size_t i = 0; i < n; ++i) {
        const double R = rows[i].k != 0 ? 0.001 * rows[i].L / rows[i].k : rows[i].R;
        cellR[i] = shownR(R);
        r.R.push_back(R);
        Rt = Rt + R;
        C = C + rows[i].L * rows[i].ro * rows[i].Cp / 3600;
    }
    r.Rt = Rt;
    r.Uo = Rt != 0 ? 1 / Rt : 0;
    r.Cw = C;
    double Lo = 0, M = 0;
    for (size_t a = n; a >= 1; --a) {
        const WallLayer &row = rows[a - 1];
        Lo = Lo + row.L;
        double above = 0;
        for (size_t j = 1; j <= a - 1; ++j)
            above = above + rows[j - 1].L;
        const double x = row.L / 2 + above;
        M = M + row.ro * row.Cp * row.L / 3600 * x;
    }
    r.Lo = Lo;
    r.g = r.Cw != 0 ? Lo - M / r.Cw : 0;
    double Ri = 0, s = 0;
    for (size_t i = n; i >= 1; --i) {
        const double L = rows[i - 1].L;
        const double R = cellR[i - 1];
        s = s + L;
        if (s < r.g)
            Ri = Ri + R;
        else if (!(s - L > r.g))
            Ri = Ri + (L != 0 ? (r.g - (s - L)) * R / L : R / 2);
    }
    r.Ri = Ri;
    r.RiRt = Rt != 0 ? Ri / Rt : 0;
    return r;
}

TEST(WallCalc, OnePassAgreesWithTableWalkOnRandomWalls)
{
    std::mt19937 random(20261212);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Values as the table's columns round them.
    auto rounded = [](double v, const char *format) { return ParseNumber(Format(format, {v})); };
    for (int wall = 0; wall < 3000; ++wall) {
        std::vector<WallLayer> layers(size_t(pick(10)));
        for (WallLayer &layer : layers) {
            // Whole tens now and then, so that planes land on boundaries.
            layer.L = pick(4) == 0 ? 0
                      : pick(2) == 0
                          ? 10.0 * (1 + pick(30))
                          : rounded(std::uniform_real_distribution(0.0, 400.0)(random), "%0.1f");
            layer.k = pick(3) == 0
                          ? 0
                          : rounded(std::uniform_real_distribution(0.02, 3.0)(random), "%0.6g");
            layer.R = rounded(std::uniform_real_distribution(0.0, 1.0)(random), "%0.4f");
            const bool massive = pick(3) != 0;
            layer.ro = massive
                           ? (pick(2) == 0
                                  ? 36
                                  : rounded(std::uniform_real_distribution(10.0, 3000.0)(random),
                                            "%0.5g"))
                           : 0;
            layer.Cp
                = massive
                      ? (pick(2) == 0
                             ? 1
                             : rounded(std::uniform_real_distribution(0.1, 2.0)(random), "%0.4g"))
                      : 0;
        }
        const WallResult fast = CalcWall(layers, shownInRColumn);
        const WallResult walk = tableWalk(layers, shownInRColumn);
        SCOPED_TRACE(wall);
        ASSERT_EQ(fast.R, walk.R);
        ASSERT_EQ(fast.Rt, walk.Rt);
        ASSERT_EQ(fast.Uo, walk.Uo);
        ASSERT_EQ(fast.Cw, walk.Cw);
        ASSERT_EQ(fast.Lo, walk.Lo);
        ASSERT_EQ(fast.g, walk.g);
        ASSERT_EQ(fast.Ri, walk.Ri);
        ASSERT_EQ(fast.RiRt, walk.RiRt);
    }
}

} // namespace

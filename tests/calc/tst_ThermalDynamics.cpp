#include "ThermalDynamics.h"

#include "WallCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using C = std::complex<double>;
constexpr double pi = std::numbers::pi;

WallLayer film(double R)
{
    return WallLayer{0, 0, R, 0, 0};
}

WallLayer airGap(double L, double R)
{
    return WallLayer{L, 0, R, 0, 0};
}

WallLayer solid(double L, double k, double ro, double Cp)
{
    return WallLayer{L, k, 0, ro, Cp};
}

// Shipped walls and their materials' values (L mm, k W/m·K, ro kg/m³, Cp kJ/(kg·K)).
const std::vector<WallLayer> solidBrickWall = {
    film(0.04),
    solid(20, 1.0, 1800, 1.0), // render
    solid(215, 0.77, 1700, 1.0),
    solid(15, 0.57, 1300, 1.0), // lime plaster
    film(0.13),
};
const std::vector<WallLayer> cavityWall = {
    film(0.04),
    solid(102.5, 0.77, 1700, 1.0),
    airGap(25, 0.67),
    solid(75, 0.022, 30, 1.4),
    solid(100, 0.51, 1400, 1.0),
    solid(13, 0.4, 1200, 1.0),
    film(0.13),
};
const std::vector<WallLayer> externallyInsulatedConcrete = {
    film(0.04),
    solid(10, 1.0, 1800, 1.0),
    solid(100, 0.035, 20, 1.45),
    solid(200, 2.3, 2300, 1.0),
    solid(13, 0.4, 1200, 1.0),
    film(0.13),
};

// The matrix of a homogeneous layer in its hyperbolic form, with γ = (1 + i)·d/δ:
// Z11 = Z22 = cosh γ, Z12 = −R·sinh γ / γ, Z21 = −(λ/d)·γ·sinh γ. It equals the real-and-
// imaginary form the code uses, but is written and evaluated differently.
HeatTransferMatrix hyperbolic(double dMetres, double lambda, double rhoC, double T)
{
    const C gamma = C(1, 1) * dMetres * std::sqrt(pi * rhoC / (lambda * T));
    const C sinhG = std::sinh(gamma);
    const double R = dMetres / lambda;
    return {std::cosh(gamma), -R * sinhG / gamma, -(lambda / dMetres) * gamma * sinhG,
            std::cosh(gamma)};
}

// The wall's matrix worked out independently: each column of Z is a state (θ, q) on the
// inside face carried outwards layer by layer, innermost first, by the hyperbolic form.
HeatTransferMatrix carriedOutwards(const std::vector<WallLayer> &layers, double T)
{
    C col1[2] = {1, 0}, col2[2] = {0, 1};
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        HeatTransferMatrix m;
        if (layer->k == 0)
            m = {1, -layer->R, 0, 1};
        else if (layer->ro * layer->Cp == 0)
            m = {1, -0.001 * layer->L / layer->k, 0, 1};
        else
            m = hyperbolic(0.001 * layer->L, layer->k, layer->ro * layer->Cp * 1e3, T);
        for (C *v : {col1, col2}) {
            const C theta = m.Z11 * v[0] + m.Z12 * v[1];
            const C q = m.Z21 * v[0] + m.Z22 * v[1];
            v[0] = theta;
            v[1] = q;
        }
    }
    return {col1[0], col2[0], col1[1], col2[1]};
}

void expectNear(C actual, C expected, double tolerance, const char *what)
{
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " against " << expected;
}

void expectMatrixNear(const HeatTransferMatrix &a, const HeatTransferMatrix &b, double tolerance)
{
    expectNear(a.Z11, b.Z11, tolerance, "Z11");
    expectNear(a.Z12, b.Z12, tolerance, "Z12");
    expectNear(a.Z21, b.Z21, tolerance, "Z21");
    expectNear(a.Z22, b.Z22, tolerance, "Z22");
}

// Every result of two calculations agrees to a relative tolerance.
void expectSameProperties(const DynamicProperties &a, const DynamicProperties &b, double tol)
{
    expectMatrixNear(a.Z, b.Z, tol);
    EXPECT_NEAR(a.U, b.U, tol * b.U);
    expectNear(a.transmittance.value, b.transmittance.value, tol, "Y12");
    expectNear(a.insideAdmittance.value, b.insideAdmittance.value, tol, "Y11");
    expectNear(a.outsideAdmittance.value, b.outsideAdmittance.value, tol, "Y22");
    EXPECT_NEAR(a.transmittance.timeShift, b.transmittance.timeShift, tol * b.period);
    EXPECT_NEAR(a.insideAdmittance.timeShift, b.insideAdmittance.timeShift, tol * b.period);
    EXPECT_NEAR(a.outsideAdmittance.timeShift, b.outsideAdmittance.timeShift, tol * b.period);
    EXPECT_NEAR(a.timeLag, b.timeLag, tol * b.period);
    EXPECT_NEAR(a.decrementFactor, b.decrementFactor, tol * b.decrementFactor);
    EXPECT_NEAR(a.insideHeatCapacity, b.insideHeatCapacity, tol * b.insideHeatCapacity);
    EXPECT_NEAR(a.outsideHeatCapacity, b.outsideHeatCapacity, tol * b.outsideHeatCapacity);
}

TEST(ThermalDynamics, OneLayerByHandAtPenetrationDepth)
{
    // 100 mm, λ = 1 W/(m·K), ρ = 1000 kg/m³, c = 1 kJ/(kg·K) = 1000 J/(kg·K). With the period
    // T = π·ρc·d²/λ = 31415.93 s = 8.726646 h the layer is exactly one penetration depth thick
    // (ξ = 1), which it is only if Cp is turned into J/(kg·K). By hand from cosh 1 = 1.5430806,
    // sinh 1 = 1.1752012, cos 1 = 0.5403023, sin 1 = 0.8414710, δ/2λ = 0.05, λ/δ = 10:
    //   Z11 = 0.5403023·1.5430806 + i·0.8414710·1.1752012 = 0.8337300 + 0.9888977i
    //   Z12 = −0.05·(0.6349639 + 1.2984576 + i·(1.2984576 − 0.6349639))
    //       = −0.0966711 − 0.0331747i
    //   Z21 = −10·(0.6349639 − 1.2984576 + i·1.9334215) = 6.6349367 − 19.3342150i
    //   Y12 = −1/Z12 = 9.254490 − 3.175870i, |Y12| = 9.784260, arg = −0.3305698 rad
    //   Y11 = −Z11/Z12 = 10.856357 + 6.503926i, |Y11| = 12.655494, arg = 0.5397479 rad
    //   Δt = T/2π·arg: −0.459136 h and 0.749652 h; U = 10, f = 0.978426
    //   κ = T/2π·|(Z11 − 1)/Z12| = 5000 s · 9.811444 W/(m²·K) = 49.05722 kJ/(m²·K)
    const double periodHours = pi * 1e4 / 3600;
    const DynamicProperties p = CalcDynamicProperties({solid(100, 1, 1000, 1)}, periodHours);
    const double tol = 2e-7;
    expectNear(p.Z.Z11, C(0.8337300, 0.9888977), tol, "Z11");
    expectNear(p.Z.Z22, C(0.8337300, 0.9888977), tol, "Z22");
    expectNear(p.Z.Z12, C(-0.0966711, -0.0331747), 1e-6, "Z12");
    expectNear(p.Z.Z21, C(6.6349367, -19.3342150), tol, "Z21");
    expectNear(p.transmittance.value, C(9.254490, -3.175870), tol, "Y12");
    EXPECT_NEAR(p.transmittance.modulus, 9.784260, 1e-6);
    EXPECT_NEAR(p.transmittance.timeShift, -0.459136, 1e-6);
    EXPECT_NEAR(p.timeLag, 0.459136, 1e-6);
    expectNear(p.insideAdmittance.value, C(10.856357, 6.503926), tol, "Y11");
    EXPECT_NEAR(p.insideAdmittance.timeShift, 0.749652, 1e-6);
    EXPECT_NEAR(p.outsideAdmittance.timeShift, 0.749652, 1e-6);
    EXPECT_NEAR(p.U, 10, 1e-12);
    EXPECT_NEAR(p.decrementFactor, 0.978426, 1e-6);
    EXPECT_NEAR(p.insideHeatCapacity, 49.05722, 1e-5);
    EXPECT_NEAR(p.outsideHeatCapacity, 49.05722, 1e-5);
}

TEST(ThermalDynamics, OneLayerMatchesClosedFormForEveryDepthAndPeriod)
{
    struct Case
    {
        const char *name;
        WallLayer layer;
        double periodHours;
    };
    const Case cases[] = {
        {"GypsumBoardDay", solid(12.5, 0.25, 900, 1.0), 24},
        {"BrickDay", solid(215, 0.77, 1700, 1.0), 24},
        {"ConcreteDay", solid(300, 2.3, 2300, 1.0), 24},
        {"ConcreteHour", solid(300, 2.3, 2300, 1.0), 1},
        {"TimberWeek", solid(50, 0.13, 500, 1.6), 168},
        {"InsulationDay", solid(100, 0.035, 20, 1.45), 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double T = c.periodHours * 3600;
        const double d = c.layer.L / 1000, rhoC = c.layer.ro * c.layer.Cp * 1000;
        const HeatTransferMatrix expected = hyperbolic(d, c.layer.k, rhoC, T);
        const HeatTransferMatrix m = LayerMatrix(c.layer, T);
        expectMatrixNear(m, expected, 1e-12);

        const DynamicProperties p = CalcDynamicProperties({c.layer}, c.periodHours);
        expectMatrixNear(p.Z, expected, 1e-12);
        const C Y12 = -1.0 / expected.Z12, Y11 = -expected.Z11 / expected.Z12;
        expectNear(p.transmittance.value, Y12, 1e-12, "Y12");
        expectNear(p.insideAdmittance.value, Y11, 1e-12, "Y11");
        expectNear(p.outsideAdmittance.value, Y11, 1e-12, "Y22");
        EXPECT_NEAR(p.transmittance.timeShift, c.periodHours / (2 * pi) * std::arg(Y12),
                    1e-12 * c.periodHours);
        EXPECT_NEAR(p.decrementFactor, std::abs(Y12) * d / c.layer.k, 1e-12);
        const double kappa = T / (2 * pi) * std::abs((expected.Z11 - 1.0) / expected.Z12) / 1e3;
        EXPECT_NEAR(p.insideHeatCapacity, kappa, 1e-12 * kappa);
        EXPECT_NEAR(p.outsideHeatCapacity, kappa, 1e-12 * kappa);
    }
}

TEST(ThermalDynamics, ThickLayerApproachesSemiInfiniteSolid)
{
    // Far thicker than its penetration depth (about 0.15 m here), a layer behaves as a
    // semi-infinite solid: its face admittance is √(λρcω) with a lead of an eighth of the
    // period, nothing comes through, and κ = |Y11|/ω.
    const double lambda = 2.3, rhoC = 2300 * 1000.0, T = 86400, omega = 2 * pi / T;
    const DynamicProperties p = CalcDynamicProperties({solid(3000, lambda, 2300, 1)});
    const double effusive = std::sqrt(lambda * rhoC * omega);
    EXPECT_NEAR(p.insideAdmittance.modulus, effusive, 1e-6 * effusive);
    EXPECT_NEAR(p.insideAdmittance.timeShift, 3.0, 1e-6);
    EXPECT_NEAR(p.outsideAdmittance.timeShift, 3.0, 1e-6);
    EXPECT_LT(p.decrementFactor, 1e-5);
    EXPECT_NEAR(p.insideHeatCapacity, effusive / omega / 1e3, 1e-6 * effusive / omega / 1e3);
}

TEST(ThermalDynamics, ThinLayerHeatCapacityIsHalfOfWallCalcsCw)
{
    // A layer much thinner than its penetration depth stores half its heat capacity on each
    // face: κ1 = κ2 = ρcd/2. WallCalc's Cw holds the same capacity in W·h/(m²·K), 3.6 kJ each,
    // so the two units' conversions of Cp must agree.
    const std::vector<WallLayer> layers = {solid(1, 0.5, 1200, 0.84)};
    const DynamicProperties p = CalcDynamicProperties(layers);
    const double Cw = CalcWall(layers, {}).Cw;
    EXPECT_NEAR(p.insideHeatCapacity, 1.2 * 0.84 / 2, 1e-6);
    EXPECT_NEAR(p.outsideHeatCapacity, 1.2 * 0.84 / 2, 1e-6);
    EXPECT_NEAR(p.insideHeatCapacity + p.outsideHeatCapacity, 3.6 * Cw, 1e-6);
}

TEST(ThermalDynamics, SplittingLayersIntoSlicesChangesNothing)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
    };
    const Case cases[] = {
        {"SolidBrick", solidBrickWall},
        {"Cavity", cavityWall},
        {"ExternallyInsulatedConcrete", externallyInsulatedConcrete},
        {"MassiveFixedResistance", {film(0.04), WallLayer{200, 0, 0.5, 1200, 1.0}, film(0.13)}},
    };
    for (const Case &c : cases) {
        for (int slices : {2, 3, 7, 40}) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(slices));
            std::vector<WallLayer> sliced;
            for (const WallLayer &layer : c.layers) {
                if (layer.L == 0) {
                    sliced.push_back(layer);
                    continue;
                }
                WallLayer slice = layer;
                slice.L = layer.L / slices;
                slice.R = layer.R / slices;
                sliced.insert(sliced.end(), size_t(slices), slice);
            }
            expectSameProperties(CalcDynamicProperties(sliced), CalcDynamicProperties(c.layers),
                                 1e-10);
        }
    }
}

TEST(ThermalDynamics, ResistancesOnlyPassTheSwingUndampedAndOnTime)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
    };
    const Case cases[] = {
        {"FilmsAndAirGap", {film(0.04), airGap(50, 0.18), film(0.13)}},
        {"MasslessInsulation", {film(0.04), solid(100, 0.04, 0, 0), film(0.13)}},
        {"InsulationWithoutSpecificHeat", {solid(50, 0.035, 30, 0)}},
        {"AirGapOnly", {airGap(25, 0.18)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DynamicProperties p = CalcDynamicProperties(c.layers);
        const double U = 1 / CalcWall(c.layers, {}).Rt;
        EXPECT_NEAR(p.U, U, 1e-15 * U);
        EXPECT_NEAR(p.transmittance.value.real(), U, 1e-14 * U);
        EXPECT_EQ(p.transmittance.value.imag(), 0.0);
        EXPECT_NEAR(p.decrementFactor, 1.0, 1e-14);
        EXPECT_EQ(p.transmittance.timeShift, 0.0);
        EXPECT_FALSE(std::signbit(p.transmittance.timeShift)) << "shows as -0";
        EXPECT_EQ(p.timeLag, 0.0);
        EXPECT_NEAR(p.insideAdmittance.modulus, U, 1e-14 * U);
        EXPECT_EQ(p.insideAdmittance.timeShift, 0.0);
        EXPECT_EQ(p.insideHeatCapacity, 0.0);
        EXPECT_EQ(p.outsideHeatCapacity, 0.0);
    }
}

TEST(ThermalDynamics, DeterminantIsOne)
{
    std::vector<std::vector<WallLayer>> walls
        = {solidBrickWall, cavityWall, externallyInsulatedConcrete};
    for (const std::vector<WallLayer> &wall : walls) {
        for (double hours : {1.0, 24.0, 168.0}) {
            HeatTransferMatrix product;
            for (const WallLayer &layer : wall) {
                const HeatTransferMatrix m = LayerMatrix(layer, hours * 3600);
                // The determinant is a difference of products as large as |Z11·Z22|.
                const double scale = std::abs(m.Z11 * m.Z22) + std::abs(m.Z12 * m.Z21);
                expectNear(m.determinant(), 1.0, 1e-15 * scale, "layer");
                product = product * m;
            }
            const HeatTransferMatrix &Z = CalcDynamicProperties(wall, hours).Z;
            const double scale = std::abs(Z.Z11 * Z.Z22) + std::abs(Z.Z12 * Z.Z21);
            expectNear(Z.determinant(), 1.0, 1e-14 * scale, "wall");
            expectMatrixNear(Z, product, 1e-15);
        }
    }
}

TEST(ThermalDynamics, MultiLayerWallAgreesWithIndependentWorking)
{
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double periodHours;
    };
    const Case cases[] = {
        {"SolidBrickDay", solidBrickWall, 24},
        {"CavityDay", cavityWall, 24},
        {"ConcreteDay", externallyInsulatedConcrete, 24},
        {"ConcreteTwelveHours", externallyInsulatedConcrete, 12},
        // Reversed, the insulation is inside: the inside admittance drops, the transmittance
        // stays, which the independent working must follow.
        {"ConcreteInsideOut",
         std::vector<WallLayer>(externallyInsulatedConcrete.rbegin(),
                                externallyInsulatedConcrete.rend()),
         24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double T = c.periodHours * 3600;
        const HeatTransferMatrix Z = carriedOutwards(c.layers, T);
        const DynamicProperties p = CalcDynamicProperties(c.layers, c.periodHours);
        expectMatrixNear(p.Z, Z, 1e-12);
        const C Y12 = -1.0 / Z.Z12, Y11 = -Z.Z11 / Z.Z12, Y22 = -Z.Z22 / Z.Z12;
        expectNear(p.transmittance.value, Y12, 1e-12, "Y12");
        expectNear(p.insideAdmittance.value, Y11, 1e-12, "Y11");
        expectNear(p.outsideAdmittance.value, Y22, 1e-12, "Y22");
        EXPECT_NEAR(p.insideAdmittance.timeShift, c.periodHours / (2 * pi) * std::arg(Y11), 1e-10);
        EXPECT_NEAR(p.outsideAdmittance.timeShift, c.periodHours / (2 * pi) * std::arg(Y22), 1e-10);
        EXPECT_NEAR(p.insideHeatCapacity, T / (2 * pi) * std::abs((Z.Z11 - 1.0) / Z.Z12) / 1e3,
                    1e-9);
        EXPECT_NEAR(p.outsideHeatCapacity, T / (2 * pi) * std::abs((Z.Z22 - 1.0) / Z.Z12) / 1e3,
                    1e-9);
    }
}

TEST(ThermalDynamics, ReversingTheWallSwapsItsFacesButKeepsItsTransmittance)
{
    const std::vector<WallLayer> &out = externallyInsulatedConcrete;
    const std::vector<WallLayer> in(out.rbegin(), out.rend());
    const DynamicProperties a = CalcDynamicProperties(out), b = CalcDynamicProperties(in);
    expectNear(a.transmittance.value, b.transmittance.value, 1e-12, "Y12");
    expectNear(a.insideAdmittance.value, b.outsideAdmittance.value, 1e-12, "Y11 / Y22");
    EXPECT_NEAR(a.insideHeatCapacity, b.outsideHeatCapacity, 1e-9);
    // Concrete inside the insulation gives the room its mass; the other way round it does not.
    EXPECT_GT(a.insideHeatCapacity, 3 * b.insideHeatCapacity);
}

TEST(ThermalDynamics, TimeLagKeepsGrowingPastHalfAPeriod)
{
    // Thicker concrete delays the inside swing more and more; past 12 hours of a day the
    // standard's shift wraps round to positive values, while the lag keeps growing.
    double lastLag = -1;
    bool wrapped = false;
    for (double L = 50; L <= 800; L += 50) {
        SCOPED_TRACE(L);
        const DynamicProperties p
            = CalcDynamicProperties({film(0.04), solid(L, 1.63, 2300, 1.0), film(0.13)});
        EXPECT_GT(p.timeLag, lastLag);
        EXPECT_GE(p.timeLag, 0.0);
        EXPECT_LT(p.timeLag, 24.0);
        EXPECT_GT(p.transmittance.timeShift, -12.0);
        EXPECT_LE(p.transmittance.timeShift, 12.0);
        EXPECT_NEAR(std::remainder(p.timeLag + p.transmittance.timeShift, 24.0), 0.0, 1e-9);
        wrapped = wrapped || p.transmittance.timeShift > 0;
        lastLag = p.timeLag;
    }
    EXPECT_TRUE(wrapped) << "the walls should reach a lag past 12 h";
}

TEST(ThermalDynamics, FixedResistanceLayerWithMassActsAsItsEquivalentConductor)
{
    const double T = 86400;
    // 200 mm with R = 0.5 is as a conductor of k = 0.4.
    expectMatrixNear(LayerMatrix(WallLayer{200, 0, 0.5, 1200, 1.0}, T),
                     LayerMatrix(solid(200, 0.4, 1200, 1.0), T), 1e-14);
    // Neither k nor R: a lumped capacity, the limit of a conductor as k grows.
    const HeatTransferMatrix lumped = LayerMatrix(WallLayer{20, 0, 0, 7800, 0.45}, T);
    const HeatTransferMatrix conductor = LayerMatrix(solid(20, 1e7, 7800, 0.45), T);
    expectNear(lumped.Z11, conductor.Z11, 1e-8, "Z11");
    expectNear(lumped.Z22, conductor.Z22, 1e-8, "Z22");
    expectNear(lumped.Z21, conductor.Z21, 1e-8, "Z21");
    EXPECT_EQ(lumped.Z12, 0.0);
    EXPECT_LT(std::abs(conductor.Z12), 1e-8);
    // Without thickness or without heat capacity it is the plain resistance.
    expectMatrixNear(LayerMatrix(film(0.13), T), HeatTransferMatrix{1, -0.13, 0, 1}, 0);
    expectMatrixNear(LayerMatrix(WallLayer{0, 0, 0.13, 1200, 1}, T),
                     HeatTransferMatrix{1, -0.13, 0, 1}, 0);
}

TEST(ThermalDynamics, RefusesWhatHasNoAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        std::vector<WallLayer> layers;
        double periodHours;
        const char *message;
    };
    const Case cases[] = {
        {"ZeroPeriod", solidBrickWall, 0, "The period must be a positive number of hours."},
        {"NegativePeriod", solidBrickWall, -24, "The period must be a positive number of hours."},
        {"NaNPeriod", solidBrickWall, nan, "The period must be a positive number of hours."},
        {"InfinitePeriod", solidBrickWall, inf, "The period must be a positive number of hours."},
        {"NoLayers", {}, 24, "The wall has no thermal resistance."},
        {"NoResistance", {WallLayer{0, 0, 0, 0, 0}}, 24, "The wall has no thermal resistance."},
        {"InfiniteThickness",
         {film(0.04), solid(inf, 1, 1000, 1)},
         24,
         "Layer 2: the thickness is not a finite number (inf)."},
        {"NegativeConductivity",
         {solid(100, -1, 1000, 1)},
         24,
         "Layer 1: the conductivity is negative (-1)."},
        {"Overflow",
         {solid(3000, 0.5, 2000, 1), solid(3000, 0.5, 2000, 1)},
         1e-6,
         "The period is too short for this wall: its heat transfer matrix overflows."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CalcDynamicProperties(c.layers, c.periodHours);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace

/*
 * Computes a wall's periodic thermal properties from 2×2 complex heat transfer matrices.
 * LayerMatrix picks a matrix for each layer from its values. CalcDynamicProperties multiplies
 * these with the outside layer on the left, then derives the transmittance, admittances, time lag,
 * decrement factor and areal heat capacities from the product's elements. The helper periodic
 * splits each complex value into a modulus and a time shift in hours.
 */
#include "ThermalDynamics.h"

#include "LayerChecks.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

using std::complex;

namespace {

constexpr double pi = std::numbers::pi;

HeatTransferMatrix resistance(double R)
{
    return {1, -R, 0, 1};
}

// A homogeneous layer of thickness d (m), conductivity lambda (W/(m·K)) and volumetric heat
// capacity rhoC (J/(m³·K)) for the period T (s).
HeatTransferMatrix homogeneous(double d, double lambda, double rhoC, double T)
{
    // A short period makes delta small and xi large, and cosh and sinh then grow without bound;
    // CalcDynamicProperties refuses the overflow this causes.
    const double delta = std::sqrt(lambda * T / (pi * rhoC)); // periodic penetration depth
    const double xi = d / delta;
    const double ch = std::cosh(xi), sh = std::sinh(xi), c = std::cos(xi), s = std::sin(xi);
    HeatTransferMatrix m;
    m.Z11 = m.Z22 = {ch * c, sh * s};
    m.Z12 = -(delta / (2 * lambda)) * complex<double>(sh * c + ch * s, ch * s - sh * c);
    m.Z21 = -(lambda / delta) * complex<double>(sh * c - ch * s, sh * c + ch * s);
    return m;
}

// Heat capacity without resistance (the limit of a homogeneous layer as lambda grows).
HeatTransferMatrix lumpedCapacity(double arealCapacity, double T)
{
    return {1, 0, complex<double>(0, -2 * pi / T * arealCapacity), 1};
}

PeriodicValue periodic(complex<double> value, double periodHours)
{
    // arg lies in (−π, π], so the shift lies in (−P/2, P/2]; for P = 24 h a phase of −π/2 gives −6
    // h.
    double shift = periodHours / (2 * pi) * std::arg(value);
    if (shift <= -periodHours / 2) // arg gives −π for a negative real with a −0 imaginary part
        shift += periodHours;
    return {value, std::abs(value), shift + 0.0}; // + 0.0 turns −0 into 0
}

} // namespace

// Not commutative: the left operand must be the layer nearer the outside.
HeatTransferMatrix operator*(const HeatTransferMatrix &a, const HeatTransferMatrix &b)
{
    return {a.Z11 * b.Z11 + a.Z12 * b.Z21, a.Z11 * b.Z12 + a.Z12 * b.Z22,
            a.Z21 * b.Z11 + a.Z22 * b.Z21, a.Z21 * b.Z12 + a.Z22 * b.Z22};
}

HeatTransferMatrix LayerMatrix(const WallLayer &layer, double periodSeconds)
{
    const double d = 0.001 * layer.L;               // mm to m
    const double rhoC = layer.ro * layer.Cp * 1000; // Cp from kJ/(kg·K) to J/(kg·K)
    if (layer.k != 0)
        return rhoC != 0 ? homogeneous(d, layer.k, rhoC, periodSeconds)
                         : resistance(ConductiveResistance(layer.L, layer.k));
    if (d == 0 || rhoC == 0)
        return resistance(layer.R);
    if (layer.R == 0)
        return lumpedCapacity(rhoC * d, periodSeconds);
    // A fixed-resistance layer with thickness and capacity becomes homogeneous with the
    // conductivity d/R that reproduces its resistance: 50 mm at R = 0.18 gives about 0.28 W/(m·K).
    return homogeneous(d, d / layer.R, rhoC, periodSeconds);
}

DynamicProperties CalcDynamicProperties(const std::vector<WallLayer> &layers, double periodHours)
{
    if (!std::isfinite(periodHours) || periodHours <= 0)
        throw std::invalid_argument("The period must be a positive number of hours.");
    RequireCalculableValues(layers);
    const double Rt = CalcWall(layers, {}).Rt;
    if (Rt <= 0)
        throw std::invalid_argument("The wall has no thermal resistance.");

    DynamicProperties p;
    p.period = periodHours;
    const double T = periodHours * 3600;
    for (const WallLayer &layer : layers) // outside-most on the left
        p.Z = p.Z * LayerMatrix(layer, T);
    p.U = 1 / Rt;

    const HeatTransferMatrix &Z = p.Z;
    p.transmittance = periodic(-1.0 / Z.Z12, periodHours);
    p.insideAdmittance = periodic(-Z.Z11 / Z.Z12, periodHours);
    p.outsideAdmittance = periodic(-Z.Z22 / Z.Z12, periodHours);
    const double shift = p.transmittance.timeShift;
    // Turns the transmittance's shift into a positive delay: for 24 h, a shift of −8.5 h is a lag
    // of 8.5 h, and +3 h is a lag of 21 h.
    p.timeLag = shift <= 0 ? 0.0 - shift : periodHours - shift;
    p.decrementFactor = p.transmittance.modulus / p.U;
    // Dividing by 1000 turns the J of rhoC into kJ/(m²·K).
    p.insideHeatCapacity = T / (2 * pi) * std::abs((Z.Z11 - 1.0) / Z.Z12) / 1000;
    p.outsideHeatCapacity = T / (2 * pi) * std::abs((Z.Z22 - 1.0) / Z.Z12) / 1000;

    // The matrix elements are tested rather than the derived values, because dividing by an
    // infinite Z12 yields zeros that look finite.
    for (double v : {std::abs(Z.Z11), std::abs(Z.Z12), std::abs(Z.Z21), std::abs(Z.Z22)})
        if (!std::isfinite(v))
            throw std::invalid_argument(
                "The period is too short for this wall: its heat transfer matrix overflows.");
    return p;
}

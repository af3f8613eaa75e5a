#pragma once

// Periodic (dynamic) thermal properties of a wall by the matrix method of EN ISO 13786.
//
// A sinusoidal temperature and heat flow of period T on one face of a layer are linked to those
// on its other face by a 2 × 2 complex heat transfer matrix Z. The standard numbers the faces
// so that side 1 is the inside and side 2 the outside:
//     [θ2]       [θ1]
//     [q2] = Z · [q1],    q counted positive from the inside face towards the outside face,
// and the wall's matrix is the product of its layers' matrices from the outside-most layer
// (left) to the inside-most (right). Everything here is reported as "inside" and "outside".
//
// Layers are the composite's own, as WallCalc holds them (L in mm, k in W/m·K, R in m²·K/W,
// ro in kg/m³, Cp in kJ/(kg·K), turned into J/(kg·K) here); its surface resistances are its own
// fixed-resistance layers at the faces, nothing is added here (SurfaceFilms.h adds the
// conventional ones where a face has none). Per layer:
// - conductive (k ≠ 0) with heat capacity (ro·Cp ≠ 0): a homogeneous layer of thickness L/1000
//   and conductivity k;
// - conductive without heat capacity: a pure resistance 0.001·L/k;
// - fixed resistance (k = 0): a pure resistance R, unless it has a thickness and a heat
//   capacity, when it is a homogeneous layer of the equivalent conductivity 0.001·L/R, so that
//   a massive layer known only by its resistance still stores heat as it does in Cw; with
//   neither k nor R but a heat capacity, a lumped capacity (the limit of infinite conductivity).
//
// Time shifts follow the standard: Δt = (T / 2π) · arg(Y) in hours, arg in (−π, π], so every
// shift lies in (−T/2, T/2]. A positive shift is a lead of the heat flow ahead of the
// temperature that drives it, a negative one a lag. The transmittance's shift is negative for
// any wall with heat capacity: the inside heat flow peaks after the outside temperature, and a
// lag of x hours shows as −x. A lag longer than half a period wraps round to T − x; `timeLag`
// gives the lag itself, in [0, T).

#include "WallCalc.h"

#include <complex>
#include <vector>

// The heat transfer matrix of a layer or of a stack of layers.
struct HeatTransferMatrix
{
    std::complex<double> Z11{1}, Z12{0}, Z21{0}, Z22{1};

    std::complex<double> determinant() const { return Z11 * Z22 - Z12 * Z21; }
    friend HeatTransferMatrix operator*(const HeatTransferMatrix &a, const HeatTransferMatrix &b);
};

// A complex periodic property with the figures a user reads from it.
struct PeriodicValue
{
    std::complex<double> value;
    double modulus = 0;   // |value|
    double timeShift = 0; // hours, (T / 2π) · arg(value); see the header comment for its sign
};

struct DynamicProperties
{
    double period = 24;   // hours
    HeatTransferMatrix Z; // the wall's matrix, side 1 = inside
    double U = 0;         // steady-state transmittance 1 / Rt, W/(m²·K)

    // Periodic thermal transmittance Y12 = −1/Z12: the heat flow density into the room per
    // degree of outside temperature swing, W/(m²·K).
    PeriodicValue transmittance;
    double timeLag = 0;         // hours in [0, period): how long the inside heat flow's peak
                                // follows the outside temperature's peak
    double decrementFactor = 0; // |Y12| / U

    // Thermal admittances, W/(m²·K): heat flow density into the wall at a face per degree of
    // temperature swing on that face, the other face held steady.
    PeriodicValue insideAdmittance;  // Y11 = −Z11/Z12
    PeriodicValue outsideAdmittance; // Y22 = −Z22/Z12

    // Areal heat capacities, kJ/(m²·K): κ1 = (T/2π)·|(Z11 − 1)/Z12| and κ2 likewise with Z22.
    double insideHeatCapacity = 0;
    double outsideHeatCapacity = 0;
};

// The matrix of one layer for a period given in seconds.
HeatTransferMatrix LayerMatrix(const WallLayer &layer, double periodSeconds);

// The dynamic properties of a wall whose layers are listed from the outside face (first) to the
// inside face (last), for a period in hours. Throws std::invalid_argument when the period is not
// a positive finite number, when a layer value is not finite or is negative, or when the wall
// has no thermal resistance (Rt = 0), where no transmittance exists.
DynamicProperties CalcDynamicProperties(const std::vector<WallLayer> &layers,
                                        double periodHours = 24);

#pragma once

// The wall composite calculation as a pure function over the layer table's values: each
// layer's thermal resistance, the total resistance Rt, the overall heat transfer coefficient
// Uo, the mean heat capacity Cw, the overall thickness Lo and the resistance fraction Ri/Rt.
// The composite designer copies the table's values in and each layer's R back out.

#include <functional>
#include <vector>

// One layer as the layer table holds it, each value in its held unit and carrying the rounding
// of its column's display format. A layer with k = 0 is a fixed resistance and keeps its R;
// otherwise R is derived from L and k and `R` is not read.
struct WallLayer
{
    double L = 0;  // thickness, mm
    double k = 0;  // conductivity, W/mK
    double R = 0;  // resistance, m²°C/W
    double ro = 0; // density, kg/m³
    double Cp = 0; // specific heat, kJ/kgK
};

// The resistance of a conductive layer, m²°C/W: its thickness L (mm) in metres over its
// conductivity k (W/mK). Every resistance derived from a thickness is this one expression.
inline double ConductiveResistance(double L, double k)
{
    return 0.001 * L / k;
}

// A layer's resistance: derived from L and k for a conductive layer (k ≠ 0), its own R for a
// fixed resistance.
inline double LayerResistance(const WallLayer &layer)
{
    return layer.k != 0 ? ConductiveResistance(layer.L, layer.k) : layer.R;
}

struct WallResult
{
    std::vector<double> R; // each layer's resistance, to be written back into its R cell
    // Each layer's R as the R column shows it once R is written into it (R itself without a
    // rounding): what the centre-plane pass takes, and what the R cell reads back as.
    std::vector<double> ShownR;
    double Rt = 0;         // total resistance, m²°C/W
    double Uo = 0;         // 1 / Rt, W/m²°C; 0 when Rt is 0
    double Cw = 0;         // mean heat capacity, W-hr/m²°C
    double Lo = 0;         // overall thickness, mm
    double g = 0;          // depth of the capacity centre below the inside face, mm
    double Ri = 0;         // resistance between the inside face and the capacity centre
    double RiRt = 0;       // Ri / Rt; 0 when Rt is 0
};

// The value as the R column shows it after the layer's R was written into it (the column's
// display rounding, read back in held units). An empty function means no rounding.
using ShownResistance = std::function<double(double)>;

// Calculates a composite from its layers, listed from the outside face (first) to the inside
// face (last).
//
// R of a conductive layer is 0.001 * L / k; Rt and Cw sum over the layers in order
// (Cw += L * ro * Cp / 3600). The capacity centre lies g = Lo - M / Cw below the inside face,
// M being the sum of each layer's capacity times the distance of its mid-plane from the outside
// face (g = 0 when Cw is 0). Ri adds, from the inside face outwards, the R of every layer lying
// wholly inside the centre plane, the inner share (pro rata to thickness; half for a layer of
// no thickness) of the layer the plane cuts or touches on its inner boundary, and nothing
// beyond. A plane exactly on a boundary adds the inner layer wholly and nothing of the outer.
//
// Rt uses each layer's R as derived, unrounded; the centre-plane pass uses R as the R column
// shows it (`shownR`), as the designer reads it back from its table.
WallResult CalcWall(const std::vector<WallLayer> &layers, const ShownResistance &shownR);

// How many times CalcWall has run in this process, so that a test can see how often a window
// recalculates for one change.
unsigned long long CalcWallRuns();

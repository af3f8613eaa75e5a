#pragma once

// The steady-state temperature profile through a wall, and the dew point of the inside air.
//
// Layers are listed from the outside face (first) to the inside face (last), as WallCalc holds
// them; their resistances are WallCalc's (0.001·L/k for a conductive layer, R otherwise). The
// surface resistances are the wall's own surface-resistance layers at its faces (see
// LayerChecks.h); a face without one has its surface at the air temperature, so a caller that
// wants the conventional ones adds them first (SurfaceFilms.h).
//
// Heat flows at q = (θi − θe) / Rt, and the temperature rises from the outside air θe by q·R
// across every layer to the inside air θi.

#include "SurfaceFilms.h"
#include "WallCalc.h"

#include <cstddef>
#include <vector>

struct TemperatureProfile
{
    // The temperature at every layer boundary, °C: boundaries[0] is the outside air θe,
    // boundaries[i + 1] the inside boundary of layer i, and the last the inside air θi.
    std::vector<double> boundaries;
    double heatFlux = 0; // q, W/m², positive when heat flows from the inside to the outside
    double Rt = 0;       // total resistance, m²·K/W
    double Rse = 0;      // the outside surface resistance, m²·K/W (0 when the face has none)
    double Rsi = 0;      // the inside surface resistance, m²·K/W (0 when the face has none)

    // Indexes into `boundaries` of the two surfaces: the boundary just inside the outside
    // surface resistance and the one just outside the inside surface resistance.
    std::size_t outsideSurfaceIndex = 0;
    std::size_t insideSurfaceIndex = 0;
    double outsideSurface = 0; // θse, °C
    double insideSurface = 0;  // θsi, °C

    // Temperature factor of the inside surface, (θsi − θe) / (θi − θe) = 1 − Rsi / Rt; it
    // depends on the wall alone and is given also when θi = θe.
    double fRsi = 0;

    // The inside surface as EN ISO 13788 assesses surface condensation and mould: with the
    // inside surface resistance taken as condensationRsi in place of the wall's own (Rsi), the
    // rest of the wall as it is. fRsi there is 1 − condensationRsi / (Rt − Rsi + condensationRsi).
    double condensationRsi = CondensationRsi;
    double condensationSurface = 0; // θsi, °C
    double condensationFRsi = 0;
};

// Throws std::invalid_argument when a temperature or a layer value is not finite, a layer value
// is negative, or the wall has no thermal resistance (Rt = 0).
TemperatureProfile CalcTemperatureProfile(const std::vector<WallLayer> &layers, double inside,
                                          double outside);

// Water vapour saturation pressure, Pa, over water at θ ≥ 0 °C and over ice below:
// 610.5·exp(17.269·θ / (237.3 + θ)), and 610.5·exp(21.875·θ / (265.5 + θ)).
// Throws std::invalid_argument unless θ is finite and above −265.5 °C (where the ice formula
// ends).
double SaturationPressure(double theta);

struct DewPoint
{
    double vapourPressure = 0; // the inside air's partial vapour pressure, Pa
    double temperature = 0;    // the dew point, °C: over ice (the frost point) below 0 °C
};

// The dew point of air at `air` °C and a relative humidity in percent, inverting the
// saturation pressure in the range the vapour pressure falls in. Throws std::invalid_argument
// unless the humidity is above 0 and at most 100 and the temperature is valid for
// SaturationPressure.
DewPoint CalcDewPoint(double air, double relativeHumidityPercent);

// True when the surface is colder than the dew point, so that water condenses on it.
inline bool BelowDewPoint(double surface, const DewPoint &dewPoint)
{
    return surface < dewPoint.temperature;
}

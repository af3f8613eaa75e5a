/*
 * Computes the steady temperatures through a stack from the two air temperatures, and the dew
 * point of air from the saturation pressure. CalcTemperatureProfile takes the per-layer
 * resistances from CalcWall, steps the temperature layer by layer from the outside, and locates
 * the two surfaces with FindSurfaceLayers. CalcDewPoint inverts the formula that
 * SaturationPressure evaluates.
 */
#include "TemperatureProfile.h"

#include "LayerChecks.h"

#include <cmath>
#include <stdexcept>

namespace {

// The saturation pressure formulas' constants: over water from 0 °C, over ice below.
struct MagnusConstants
{
    double a, b;
};
constexpr double p0 = 610.5; // Pa, the pressure both formulas give at 0 °C
constexpr MagnusConstants overWater{17.269, 237.3};
constexpr MagnusConstants overIce{21.875, 265.5};

void requireFinite(double v, const char *what)
{
    if (!std::isfinite(v))
        throw std::invalid_argument(std::string("The ") + what + " is not a finite number.");
}

} // namespace

TemperatureProfile CalcTemperatureProfile(const std::vector<WallLayer> &layers, double inside,
                                          double outside)
{
    requireFinite(inside, "inside temperature");
    requireFinite(outside, "outside temperature");
    RequireCalculableValues(layers);
    const WallResult wall = CalcWall(layers, {});
    if (wall.Rt <= 0)
        throw std::invalid_argument("The wall has no thermal resistance.");

    TemperatureProfile p;
    const std::size_t n = layers.size();
    p.Rt = wall.Rt;
    p.heatFlux = (inside - outside) / wall.Rt;
    p.boundaries.resize(n + 1);
    p.boundaries[0] = outside;
    for (std::size_t i = 0; i < n; ++i)
        p.boundaries[i + 1] = p.boundaries[i] + p.heatFlux * wall.R[i];

    const SurfaceLayers faces = FindSurfaceLayers(layers);
    for (std::size_t i = 0; i < faces.outside; ++i)
        p.Rse += wall.R[i];
    for (std::size_t i = n - faces.inside; i < n; ++i)
        p.Rsi += wall.R[i];
    // With no film at a face the index lands on the air boundary (0 or n), so that surface reads
    // as the air temperature.
    p.outsideSurfaceIndex = faces.outside;
    p.insideSurfaceIndex = n - faces.inside;
    p.outsideSurface = p.boundaries[p.outsideSurfaceIndex];
    p.insideSurface = p.boundaries[p.insideSurfaceIndex];
    p.fRsi = 1 - p.Rsi / wall.Rt;
    // With Rt = 3, Rsi = 0.13 and condensationRsi 0.25 this is 1 − 0.25/3.12 ≈ 0.920, so θe = −10
    // and θi = 20 put the surface at about 17.6 °C.
    p.condensationFRsi = 1 - p.condensationRsi / (wall.Rt - p.Rsi + p.condensationRsi);
    p.condensationSurface = outside + p.condensationFRsi * (inside - outside);
    return p;
}

double SaturationPressure(double theta)
{
    requireFinite(theta, "temperature");
    // At −265.5 °C the ice formula's denominator reaches zero, and below it the exponent changes
    // sign.
    if (theta <= -overIce.b)
        throw std::invalid_argument("The temperature is below the range of the saturation "
                                    "pressure formula.");
    const MagnusConstants &c = theta >= 0 ? overWater : overIce;
    return p0 * std::exp(c.a * theta / (c.b + theta));
}

DewPoint CalcDewPoint(double air, double relativeHumidityPercent)
{
    requireFinite(relativeHumidityPercent, "relative humidity");
    if (!(relativeHumidityPercent > 0 && relativeHumidityPercent <= 100))
        throw std::invalid_argument("The relative humidity must lie above 0 and at most 100 %.");
    DewPoint dew;
    dew.vapourPressure = relativeHumidityPercent / 100 * SaturationPressure(air);
    // Invert p = p0·exp(a·θ / (b + θ)) with the constants of the range p falls in.
    const MagnusConstants &c = dew.vapourPressure >= p0 ? overWater : overIce;
    // Because p0 is the pressure at 0 °C, p ≥ p0 means a dew point at or above 0. A humidity of at
    // most 100 keeps x below a, so the division stays positive; 20 °C at 50 % gives about 1168 Pa
    // and a dew point near 9.3 °C.
    const double x = std::log(dew.vapourPressure / p0);
    dew.temperature = c.b * x / (c.a - x);
    return dew;
}

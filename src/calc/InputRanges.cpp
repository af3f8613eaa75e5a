/*
 * Formats numbers and ranges for messages about input values and checks values against those
 * ranges. RangeNumber writes any double, nan and infinities included; rangeText and MillimetreText
 * build on it. MaterialRangeProblems checks a material's four values against their ranges, and
 * DerivedResistanceProblem checks the resistance derived from a thickness and conductivity, each
 * miss given as a phrase.
 */
#include "InputRanges.h"

#include "CompositeData.h"
#include "WallCalc.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string rangeText(const InputRange &range, const std::string &unit)
{
    // E.g. lo 0.01, hi 5 and unit "W/mK" with zero allowed give "0 (none) or 0.01 to 5 W/mK".
    std::string text = range.zeroAllowed ? "0 (none) or " : "";
    text += RangeNumber(range.lo) + " to " + RangeNumber(range.hi) + " " + unit;
    return text;
}

} // namespace

std::string RangeNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[32];
    // General form: "0.0001" rather than the shorter "1e-04".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general);
    return std::string(buffer, result.ptr);
}

std::string MillimetreText(double mm)
{
    const double size = std::fabs(mm);
    // Zero and magnitudes from 0.05 to below a million use one decimal ("102.5 mm"); "%.1f" would
    // show 0.04 as "0.0", so smaller and larger values go through RangeNumber instead.
    if (mm == 0 || (size >= 0.05 && size < 1e6)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", mm);
        return std::string(buffer) + " mm";
    }
    return RangeNumber(mm) + " mm";
}

std::vector<std::string> MaterialRangeProblems(const TMaterial &material)
{
    const struct
    {
        const char *key;
        const char *what;
        double value;
        const InputRange &range;
        const char *unit;
    } values[] = {
        {"k", "conductivity", material.k, ConductivityRange, "W/mK"},
        {"ro", "density", material.ro, DensityRange, "kg/m³"},
        {"cp", "specific heat", material.cp, SpecificHeatRange, "kJ/kgK"},
        {"R", "resistance", material.R, LayerResistanceRange, "m²K/W"},
    };
    std::vector<std::string> problems;
    for (const auto &v : values) {
        // Every value is checked, so one material can give up to four problems.
        if (!v.range.Contains(v.value)) {
            problems.push_back(std::string("the ") + v.what + " " + v.key + "="
                               + RangeNumber(v.value) + " is outside "
                               + rangeText(v.range, v.unit));
        }
    }
    return problems;
}

std::optional<std::string> DerivedResistanceProblem(double thicknessMm, double conductivity)
{
    // No resistance is derived from a zero conductivity, so it yields no problem.
    if (conductivity == 0)
        return std::nullopt;
    const double R = ConductiveResistance(thicknessMm, conductivity);
    if (LayerResistanceRange.Contains(R))
        return std::nullopt;
    return "the resistance 0.001 × L / k = " + RangeNumber(R) + " m²K/W (L " + RangeNumber(thicknessMm)
           + " mm, k " + RangeNumber(conductivity) + " W/mK) is outside "
           + rangeText(LayerResistanceRange, "m²K/W");
}

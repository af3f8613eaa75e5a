#pragma once

// The physical bounds strativo-calc takes its input within. A value beyond them is a typing
// slip or a broken file rather than a wall: calculated with, it gives infinities, hundreds of
// digits or a result that rounds to nothing, so the run refuses it instead.
//
//   k   conductivity         0 (none: a fixed resistance) or 0.0001 to 1000 W/mK
//   ro  density              0 to 25000 kg/m³
//   cp  specific heat        0 to 20 kJ/kgK (materials.dat holds kJ/kgK)
//   R   a layer's resistance 0 to 100 m²K/W, fixed or derived as 0.001 × L / k
//   temperatures             above -273.15 °C, up to 500 °C
//
// A layer's thickness has its own bounds, 0 to 10000 mm, kept by the layer table's column: a
// thickness beyond them is brought to the nearer bound and reported as the designer does.

#include <optional>
#include <string>
#include <vector>

struct TMaterial;

struct InputRange
{
    double lo;
    double hi;
    bool loOpen = false; // lo itself is outside
    // Whether 0 is taken besides the range (0 meaning "none").
    bool zeroAllowed = false;

    bool Contains(double value) const
    {
        if (zeroAllowed && value == 0)
            return true;
        return (loOpen ? value > lo : value >= lo) && value <= hi;
    }
};

inline constexpr InputRange ConductivityRange{0.0001, 1000, false, true};
inline constexpr InputRange DensityRange{0, 25000};
inline constexpr InputRange SpecificHeatRange{0, 20};
inline constexpr InputRange LayerResistanceRange{0, 100};
inline constexpr InputRange TemperatureRange{-273.15, 500, true};

// Every value of a material a layer takes (k, ro, cp, R) that lies outside its range, one
// sentence each naming the key, the value and the range, in that order. Values that are not
// finite numbers are outside every range.
std::vector<std::string> MaterialRangeProblems(const TMaterial &material);

// The sentence for a layer resistance derived from L and k outside its range; nothing when it
// lies within.
std::optional<std::string> DerivedResistanceProblem(double thicknessMm, double conductivity);

// A number as the messages give it: the shortest text in %g style that reads back as the same
// value.
std::string RangeNumber(double value);

// A thickness in millimetres as the messages give it, unit included: one decimal ("102.5 mm")
// where that reads well, and the %g style of RangeNumber ("1e+308 mm", "-1e-300 mm") for
// values so large or so small that a fixed decimal would print hundreds of digits or round
// them away.
std::string MillimetreText(double mm);

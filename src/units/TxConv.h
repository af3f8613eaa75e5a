#pragma once

// The units catalogue and unit conversion: every quantity kind a numeric field can carry, its
// ordered list of display units (label, identifier, factor, offset, default format), the
// conversion pair between a field's held unit and its display unit, and the metric and imperial
// unit systems. Built in, constant, safe to read from anywhere. Labels are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

// Quantity kind. The codes are stored in field definitions and settings: never renumber.
enum TUnitsType : std::uint8_t {
    utNone = 0,
    utAirFlowPrim = 1,
    utAirFlowSec = 2,
    utAirFlowSmall = 3,
    utAirFlowRate = 4,
    utAirPressDrop = 5,
    utAltitude = 6,
    utAngularSpeed = 7,
    utArea = 8,
    utCondensateRate = 9,
    utConductance = 10,
    utConductivity = 11,
    utDensity = 12,
    utDiameter = 13,
    utDutyPrim = 14,
    utDutySec = 15,
    utDutyRate = 16,
    utEnergy = 17,
    utEnthalpy = 18,
    utFinDensity = 19,
    utHeatOfRespir = 20,
    utHeatTransCoeff = 21,
    utHumidity = 22,
    utLengthBig = 23,
    utLengthMeasure = 24,
    utLengthPrim = 25,
    utLengthSec = 26,
    utLengthSmall = 27,
    utMass = 28,
    utMassFlow = 29,
    utMassFlowGas = 30,
    utMassFlux = 31,
    utMetRate = 32,
    utPeopleDensity = 33,
    utPower = 34,
    utPressure = 35,
    utPressureBar = 36,
    utPressureSteam = 37,
    utPressureRateGas = 38,
    utPressureRateLiquid = 39,
    utProportion = 40,
    utSpecificHeat = 41,
    utSpecificVol = 42,
    utTemperature = 43,
    utTemperatureChange = 44,
    utThermalCapacity = 45,
    utThermalResist = 46,
    utTime = 47,
    utVelocity = 48,
    utViscosity = 49,
    utVolume = 50,
    utVolumeFluid = 51,
    utWaterFlow = 52,
    utWaterPressDrop = 53,
};

// Number of kinds, codes 0 to UnitsTypeCount - 1.
inline constexpr int UnitsTypeCount = 54;

// The kind's display name ("Length - Secondary"); empty for a code above 53.
std::string_view UnitsTypeName(TUnitsType kind);

// The kind's enumeration name ("utLengthSec"); empty for a code above 53.
std::string_view UnitsTypeIdent(TUnitsType kind);

// Number of units of the kind (2 to 8); 0 for utNone and for a code above 53.
int UnitCount(TUnitsType kind);

// Label of unit `index` of the kind ("mm", "W/m²°C"); empty for utNone, for a code above 53 and
// for an index outside the kind's list (callers clamp with ClampUnitsIndex first).
std::string_view UnitLabelOf(TUnitsType kind, int index);

// Spelled-out ASCII identifier of unit `index` ("millimetres"); empty where UnitLabelOf is.
std::string_view UnitIdentOf(TUnitsType kind, int index);

// Default display format of unit `index` ("%0.1f"); "%0.1f" for utNone, empty for a code above
// 53 and for an index outside the kind's list.
std::string_view UnitFormatOf(TUnitsType kind, int index);

// The conversion between a field's held unit (`baseIndex`) and display unit (`displayIndex`):
// display value = offset + factor * held value.
// `label` and `format` get the display unit's label and default format (UnitLabelOf,
// UnitFormatOf). For utNone `offset` and `factor` are left as they were. Otherwise `offset`
// becomes 0 and `factor` the display unit's catalogue factor divided by the base unit's, as a
// double (exactly 1 for equal indexes); for utTemperature only, `offset` then becomes the
// display unit's offset (0, 32 or 273.15), so temperatures are held in degrees Celsius.
// utTemperatureChange converts with the same factors and no offset. For a code above 53, or an
// index outside the kind's list, `offset` becomes 0 and `factor` is left as it was.
void GetUnitsInfo(TUnitsType kind, int displayIndex, int baseIndex, std::string &label,
                  double &offset, double &factor, std::string &format);

// offset + factor * value, in extended precision.
long double ToDisplay(long double offset, long double factor, long double value);

// (value - offset) / factor, in extended precision. The factor from GetUnitsInfo is never 0.
long double FromDisplay(long double offset, long double factor, long double value);

// An index made valid for the kind's list: above the last index gives the last, below 0 gives
// 0. For utNone the index is returned unchanged.
int ClampUnitsIndex(TUnitsType kind, int index);

// Display index the metric system chooses for the kind; 0 for utNone and codes above 53.
int MetricUnits(TUnitsType kind);

// Display index the imperial system chooses for the kind; 0 for utNone and codes above 53.
int ImperialUnits(TUnitsType kind);

/*
 * Holds a fixed catalogue of measurement kinds, each with an ordered list of units and the metric
 * and imperial defaults within that list. Lookups index Kinds by the kind's code and then the
 * kind's unit list by index. Out-of-range codes or indices give empty views, 0 or null rather than
 * failing. GetUnitsInfo turns a display unit and a base unit into the offset and factor that
 * ToDisplay and FromDisplay apply, shown = offset + factor × value. Several kinds share one unit
 * list but differ in their defaults. Every view returned points into constant tables and stays
 * valid for the whole run.
 */
#include "TxConv.h"

#include <span>

namespace {

// One unit of a list. Its position in the list is the unit index that callers store and pass
// around.
struct UnitEntry
{
    // The text returned by UnitLabelOf.
    std::string_view label;
    // Returned by UnitIdentOf. It is unique only within its list: "l/s" has ident "lpers" in
    // AirFlowUnits and "l/s" in AirFlowSmallUnits.
    std::string_view ident;
    // For example, Pa has 1000 in PressureUnits because 1 kPa is 1000 Pa.
    double factor; // how many of this unit make one of the list's first unit
    // Read by GetUnitsInfo only for utTemperature; °F has 32 and K has 273.15.
    double offset; // this unit's value at zero of the first unit
    // The printf-style format UnitFormatOf returns, for use with Format.
    std::string_view format;
};

// One kind of quantity. Its position in Kinds must equal its code, because kindEntry indexes by
// code.
struct KindEntry
{
    // Returned by UnitsTypeIdent.
    std::string_view ident;
    // Returned by UnitsTypeName.
    std::string_view name;
    // Empty for utNone, so every unit index of that kind is off the list.
    std::span<const UnitEntry> units; // shared by every kind that lists the same units
    // The metric and imperial defaults are indices into units, returned by MetricUnits and
    // ImperialUnits. For utPressureSteam, 3 is Bar and 2 is Psi. Each must lie within the list, or
    // unitEntry turns it into no unit.
    int metric;
    int imperial;
};

// The factors are the catalogue's own values, some of them rounded: never recompute them from
// unit definitions, or stored and shown values would change.

// utAirFlowPrim, utAirFlowSec
constexpr UnitEntry AirFlowUnits[] = {
    {"m³/s", "cms", 1, 0, "%0.3f"},
    {"m³/min", "cmm", 60, 0, "%0.2f"},
    {"m³/hr", "cmh", 3600, 0, "%0.0f"},
    {"l/s", "lpers", 1000, 0, "%0.0f"},
    {"cfm", "ft3permin", 2118.8800032893155, 0, "%0.2f"},
};

// utAirFlowSmall
constexpr UnitEntry AirFlowSmallUnits[] = {
    {"l/s", "l/s", 1, 0, "%0.1f"},
    {"m³/min", "m3/min", 0.06, 0, "%0.2f"},
    {"cfm", "cfm", 2.1188800032893154, 0, "%0.3f"},
};

// utAirFlowRate
constexpr UnitEntry AirFlowRateUnits[] = {
    {"m³/s/m²", "m3/s/sqm", 1, 0, "%0.3f"},
    {"m³/min/m²", "m3/min/sqm", 60, 0, "%0.2f"},
    {"m³/hr/m²", "m3/hr/sqm", 3600, 0, "%0.0f"},
    {"l/s/m²", "l/s/sqm", 1000, 0, "%0.0f"},
    {"cfm/ft²", "cfm/sqft", 196.8503937007874, 0, "%0.2f"},
};

// utAirPressDrop, utPressure, utPressureSteam, utWaterPressDrop
constexpr UnitEntry PressureUnits[] = {
    {"kPa", "kPa", 1, 0, "%0.3f"},
    {"Pa", "Pa", 1000, 0, "%0.0f"},
    {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
    {"Bar", "Bar", 0.01, 0, "%0.5f"},
    {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
    {"InchWg", "InchWg", 4.014630759755623, 0, "%0.4f"},
    {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
    {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
};

// utPressureBar
constexpr UnitEntry BarometricUnits[] = {
    {"kPa", "kPa", 1, 0, "%0.3f"},           {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
    {"Bar", "Bar", 0.01, 0, "%0.5f"},        {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
    {"InchHg", "InchHg", 0.295, 0, "%0.4f"}, {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
};

// utAltitude
constexpr UnitEntry AltitudeUnits[] = {
    {"m", "metres", 1, 0, "%0.1f"},
    {"ft", "feet", 3.2808398950131235, 0, "%0.1f"},
};

// utAngularSpeed
constexpr UnitEntry AngularSpeedUnits[] = {
    {"rpm", "revpermin", 1, 0, "%0.0f"},
    {"Rad/s", "Radpers", 0.10471975511965978, 0, "%0.3f"},
    {"Rev/s", "revps", 0.016666666666666666, 0, "%0.0f"},
};

// utArea
constexpr UnitEntry AreaUnits[] = {
    {"m²", "sqm", 1, 0, "%0.1f"},
    {"cm²", "sqcm", 10000, 0, "%0.1f"},
    {"mm²", "sqmm", 1000000, 0, "%0.0f"},
    {"inch²", "sqinch", 1550.0031000062, 0, "%0.2f"},
    {"ft²", "sqft", 10.763910416709722, 0, "%0.1f"},
};

// utCondensateRate
constexpr UnitEntry CondensateRateUnits[] = {
    {"g/s", "GramPerSec", 1, 0, "%0.1f"},
    {"kg/s", "KGperSec", 0.001, 0, "%0.4f"},
    {"kg/min", "kgpermin", 0.06, 0, "%0.3f"},
    {"lb/hr", "lbperhr", 7.936641438655593, 0, "%0.3f"},
};

// utConductance
constexpr UnitEntry ConductanceUnits[] = {
    {"kW/°C", "kWperdegC", 1, 0, "%0.3f"},
    {"W/°C", "WperdegC", 1000, 0, "%0.0f"},
    {"MBH/°F", "MBHperdegF", 1.8956339758268757, 0, "%0.3f"},
    {"Btu/h°F", "BtuperhrdegF", 1895.6339758268755, 0, "%0.0f"},
};

// utConductivity
constexpr UnitEntry ConductivityUnits[] = {
    {"kW/mK", "kWpermK", 1, 0, "%0.6g"},
    {"W/mK", "WpermK", 1000, 0, "%0.6g"},
    {"mW/mK", "mWpermK", 1000000, 0, "%0.6g"},
    {"Btu/hr·ft°F", "BtuperhrftdegF", 577.7, 0, "%0.6g"},
};

// utDensity
constexpr UnitEntry DensityUnits[] = {
    {"kg/m³", "kgperm3", 1, 0, "%0.5g"},
    {"mg/L", "mgperl", 1000, 0, "%0.1g"},
    {"lb/ft³", "lbperft3", 0.06242796057614461, 0, "%0.4g"},
};

// utDiameter
constexpr UnitEntry DiameterUnits[] = {
    {"m", "metres", 1, 0, "%0.3f"},
    {"mm", "millimetres", 1000, 0, "%0.0f"},
    {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
    {"1/8\"", "eighthsOfAnInch", 314.96062992125985, 0, "%0.0f"}, // 8 / 0.0254, the nearest double
    {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
};

// utDutyPrim, utDutySec
constexpr UnitEntry DutyUnits[] = {
    {"kW", "kiloWatts", 1, 0, "%0.3f"},
    {"W", "Watts", 1000, 0, "%0.0f"},
    {"Btu/hr", "Btuperhr", 3412.141156488376, 0, "%0.0f"},
    {"MBh", "Mega Btuperhr", 3.412141156488376, 0, "%0.3f"},
    {"kcal/hr", "kcalperhr", 859.184, 0, "%0.1f"},
};

// utDutyRate
constexpr UnitEntry DutyRateUnits[] = {
    {"W/m²", "W/sqm", 1, 0, "%0.1f"},
    {"kW/m²", "kW/sqm", 0.001, 0, "%0.3f"},
    {"Btu/hr·ft²", "Btu/hrsqft", 0.31699828634688587, 0, "%0.1f"},
    {"MBh/ft²", "MBh/sqft", 0.00031699828634688585, 0, "%0.3f"},
    {"kcal/hr·ft²", "kcal/hrsqft", 0.07982080551936, 0, "%0.1f"},
};

// utEnergy
constexpr UnitEntry EnergyUnits[] = {
    {"kJ", "kJ", 1, 0, "%0.3f"},
    {"J", "J", 1000, 0, "%0.0f"},
    {"kW-hr", "kWhr", 0.0002777777777777778, 0, "%0.5g"},
    {"W-hr", "Whr", 0.2777777777777778, 0, "%0.5g"},
    {"Btu", "Btu", 0.9478169879134378, 0, "%0.5g"},
};

// utEnthalpy
constexpr UnitEntry EnthalpyUnits[] = {
    {"kJ/kg", "kJperkg", 1, 0, "%0.1f"},
    {"Btu/lb", "Btuperlb", 0.4299226139294927, 0, "%0.1f"},
};

// utFinDensity
constexpr UnitEntry FinDensityUnits[] = {
    {"fpi", "fpi", 1, 0, "%0.4f"},
    {"fin/mm", "fin/mm", 0.03937007874015748, 0, "%0.5f"},
    {"fins/m", "fins/m", 39.37007874015748, 0, "%0.3f"},
    {"fins/ft", "fins/ft", 12, 0, "%0.3f"},
};

// utHeatOfRespir
constexpr UnitEntry HeatOfRespirUnits[] = {
    {"kJ/kg/day", "kJperkgperday", 1, 0, "%0.2f"},
    {"Btu/lb/day", "Btuperlbperday", 0.4299226139294927, 0, "%0.2f"},
};

// utHeatTransCoeff
constexpr UnitEntry HeatTransCoeffUnits[] = {
    {"W/m²°C", "W/sqmdegC", 1, 0, "%0.5g"},
    {"Btu/hr·ft²°F", "Btu/hrsqftdegF", 0.17611835153222966, 0, "%0.5g"},
};

// utHumidity
constexpr UnitEntry HumidityUnits[] = {
    {"kg/kg", "kgperkg", 1, 0, "%0.4f"},
    {"g/kg", "gperkg", 1000, 0, "%0.2f"},
    {"gr/lb", "grperlb", 7000, 0, "%0.1f"},
};

// utLengthBig
constexpr UnitEntry LengthBigUnits[] = {
    {"m", "metres", 1, 0, "%0.2f"},
    {"ft", "feet", 3.2808398950131235, 0, "%0.1f"},
};

// utLengthMeasure, utLengthPrim, utLengthSec
constexpr UnitEntry LengthUnits[] = {
    {"m", "metres", 1, 0, "%0.3f"},
    {"cm", "centimetres", 100, 0, "%0.2f"},
    {"mm", "millimetres", 1000, 0, "%0.1f"},
    {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
    {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
};

// utLengthSmall
constexpr UnitEntry LengthSmallUnits[] = {
    {"mm", "millimetres", 1, 0, "%0.4f"},
    {"um", "micrometres", 1000, 0, "%0.1f"},
    {"Thou\"", "Thousandths", 39.37007874015748, 0, "%0.3f"},
};

// utMass
constexpr UnitEntry MassUnits[] = {
    {"kg", "kg", 1, 0, "%0.0f"},
    {"ton SI", "tonSI", 0.001, 0, "%0.3f"},
    {"lb", "lb", 2.2046226218487757, 0, "%0.1f"},
};

// utMassFlow, utMassFlowGas
constexpr UnitEntry MassFlowUnits[] = {
    {"kg/s", "kgpers", 1, 0, "%0.3f"},
    {"g/s", "gpers", 1000, 0, "%0.0f"},
    {"kg/hr", "kgperhr", 3600, 0, "%0.1f"},
    {"lb/s", "lbpers", 2.2046226218487757, 0, "%0.4f"},
    {"lb/min", "lbpermin", 132.27735731092656, 0, "%0.2f"},
    {"lb/hr", "lbperhr", 7936.6414386555925, 0, "%0.0f"},
};

// utMassFlux
constexpr UnitEntry MassFluxUnits[] = {
    {"kg/m²s", "kg/sqms", 1, 0, "%0.3f"},
    {"g/m²s", "g/sqms", 1000, 0, "%0.0f"},
    {"kg/m²hr", "kg/sqmhr", 3600, 0, "%0.1f"},
    {"lb/ft²s", "lb/sqfts", 0.20481614362252168, 0, "%0.4f"},
    {"lb/ft²min", "lb/sqftmin", 12.288968617351301, 0, "%0.2f"},
    {"lb/ft²hr", "lb/sqfthr", 737.3381170410781, 0, "%0.0f"},
};

// utMetRate
constexpr UnitEntry MetRateUnits[] = {
    {"W/P", "W/P", 1, 0, "%0.1f"},
    {"Btu/hr/P", "Btu/hr/P", 3.412141156488376, 0, "%0.0f"},
};

// utPeopleDensity
constexpr UnitEntry PeopleDensityUnits[] = {
    {"m²/P", "sqm/P", 1, 0, "%0.1f"},
    {"ft²/P", "sqft/P", 10.763910416709722, 0, "%0.2f"},
};

// utPower
constexpr UnitEntry PowerUnits[] = {
    {"kW", "kW", 1, 0, "%0.3f"},
    {"W", "W", 1000, 0, "%0.0f"},
    {"HP", "HP", 1.341021858656296, 0, "%0.2f"},
};

// utPressureRateGas, utPressureRateLiquid
constexpr UnitEntry PressureRateUnits[] = {
    {"Pa/m", "Pa/m", 1, 0, "%0.2f"},
    {"kPa/m", "kPa/m", 0.001, 0, "%0.5f"},
    {"iwg/100'", "iwg/100'", 0.12236594555735139, 0, "%0.4f"},
    {"Psi/ft", "Psi/ft", 4.4207485104630184e-05, 0, "%0.6f"},
};

// utProportion
constexpr UnitEntry ProportionUnits[] = {
    {"fraction", "fraction", 1, 0, "%0.3f"},
    {"%", "percent", 100, 0, "%0.1f"},
    {"ratio", "ratio", 1, 0, "%0.3f"},
};

// utSpecificHeat
constexpr UnitEntry SpecificHeatUnits[] = {
    {"kJ/kg·K", "kJperkgK", 1, 0, "%0.4g"},
    {"Btu/lb°F", "BtuperlbdegF", 0.23883448770002388, 0, "%0.4g"},
};

// utSpecificVol
constexpr UnitEntry SpecificVolUnits[] = {
    {"m³/kg", "m3perkg", 1, 0, "%0.3f"},
    {"ft³/lb", "ft3perlb", 16.018463373960138, 0, "%0.3f"},
};

// utTemperature, utTemperatureChange
constexpr UnitEntry TemperatureUnits[] = {
    {"°C", "degC", 1, 0, "%0.1f"},
    {"°F", "degF", 1.8, 32, "%0.1f"},
    {"K", "degK", 1, 273.15, "%0.2f"},
};

// utThermalCapacity
constexpr UnitEntry ThermalCapacityUnits[] = {
    {"W-hr/m²°C", "W-hr/sqmdegC", 1, 0, "%0.1f"},
    {"Btu/ft²°F", "Btu/sqftdegF", 0.17611015908160327, 0, "%0.1f"},
};

// utThermalResist
constexpr UnitEntry ThermalResistUnits[] = {
    {"m²°C/W", "sqmdegCperW", 1, 0, "%0.4f"},
    {"ft²·hr·°F/Btu", "sqfthrdegFperBtu", 5.678264134306047, 0, "%0.3f"},
};

// utTime
constexpr UnitEntry TimeUnits[] = {
    {"sec", "sec", 1, 0, "%0.0f"},
    {"min", "min", 0.016666666666666666, 0, "%0.2f"},
    {"hr", "hr", 0.0002777777777777778, 0, "%0.4f"},
};

// utVelocity
constexpr UnitEntry VelocityUnits[] = {
    {"m/s", "mpers", 1, 0, "%0.2f"},
    {"fpm", "ftpm", 196.8503937007874, 0, "%0.1f"},
};

// utViscosity
constexpr UnitEntry ViscosityUnits[] = {
    {"kg/m·s", "kg/ms", 1, 0, "%0.6g"},
    {"N·s/m²", "Ns/sqm", 1, 0, "%0.6g"},
    {"µPa·s", "uPas", 1000000, 0, "%0.6g"},
    {"cP", "cP", 1000, 0, "%0.6g"},
    {"lbm/ft·s", "lbm/fts", 0.6719689751395068, 0, "%0.6g"},
    {"lbf·s/ft²", "lbfs/sqft", 0.020885, 0, "%0.6g"},
    {"lbf·hr/ft²", "lbfhr/sqft", 5.8014e-06, 0, "%0.6g"},
};

// utVolume
constexpr UnitEntry VolumeUnits[] = {
    {"m³", "m3", 1, 0, "%0.4f"},           {"litre", "l", 1000, 0, "%0.2f"},
    {"cc", "cc", 1000000, 0, "%0.0f"},     {"ft³", "ft3", 35.32, 0, "%0.4f"},
    {"inch³", "inch3", 61023, 0, "%0.1f"},
};

// utVolumeFluid
constexpr UnitEntry VolumeFluidUnits[] = {
    {"kl", "kilolitre", 1, 0, "%0.3f"},
    {"litre", "litre", 1000, 0, "%0.5g"},
    {"IP Gal", "imperialgallon", 220, 0, "%0.5g"},
    {"US Gal", "usgallon", 264.1720523581484, 0, "%0.5g"},
};

// utWaterFlow
constexpr UnitEntry WaterFlowUnits[] = {
    {"l/s", "lps", 1, 0, "%0.3f"},          {"l/min", "lpm", 60, 0, "%0.2f"},
    {"dm³/hr", "dm3phr", 3600, 0, "%0.2f"}, {"m³/hr", "cmh", 3.6, 0, "%0.2f"},
    {"m³/s", "cms", 0.001, 0, "%0.4f"},     {"usgpm", "usgpm", 15.850323141488905, 0, "%0.1f"},
};

// Indexed by code: enumeration name, display name, unit list, metric and imperial index.
constexpr KindEntry Kinds[UnitsTypeCount] = {
    {"utNone", "None", {}, 0, 0},
    {"utAirFlowPrim", "Air Flow - Primary", AirFlowUnits, 0, 4},
    {"utAirFlowSec", "Air Flow - Secondary", AirFlowUnits, 3, 4},
    {"utAirFlowSmall", "Air Flow - Small", AirFlowSmallUnits, 0, 2},
    {"utAirFlowRate", "Air Flow Rate", AirFlowRateUnits, 3, 4},
    {"utAirPressDrop", "Air Pressure Drop", PressureUnits, 1, 5},
    {"utAltitude", "Altitude", AltitudeUnits, 0, 1},
    {"utAngularSpeed", "Angular Speed", AngularSpeedUnits, 0, 0},
    {"utArea", "Area", AreaUnits, 0, 4},
    {"utCondensateRate", "Condensate Rate", CondensateRateUnits, 0, 3},
    {"utConductance", "Conductance", ConductanceUnits, 0, 2},
    {"utConductivity", "Conductivity", ConductivityUnits, 1, 3},
    {"utDensity", "Density", DensityUnits, 0, 2},
    {"utDiameter", "Diameter", DiameterUnits, 1, 2},
    {"utDutyPrim", "Duty - Primary", DutyUnits, 0, 2},
    {"utDutySec", "Duty - Secondary", DutyUnits, 1, 2},
    {"utDutyRate", "Duty Rate", DutyRateUnits, 0, 2},
    {"utEnergy", "Energy", EnergyUnits, 2, 4},
    {"utEnthalpy", "Enthalpy", EnthalpyUnits, 0, 1},
    {"utFinDensity", "Fin Density", FinDensityUnits, 2, 0},
    {"utHeatOfRespir", "Heat of Respiration", HeatOfRespirUnits, 0, 1},
    {"utHeatTransCoeff", "Heat Transfer Coefficient", HeatTransCoeffUnits, 0, 1},
    {"utHumidity", "Humidity", HumidityUnits, 1, 2},
    {"utLengthBig", "Length - Big", LengthBigUnits, 0, 1},
    {"utLengthMeasure", "Length - Measurement", LengthUnits, 2, 3},
    {"utLengthPrim", "Length - Primary", LengthUnits, 0, 4},
    {"utLengthSec", "Length - Secondary", LengthUnits, 2, 3},
    {"utLengthSmall", "Length - Small", LengthSmallUnits, 0, 2},
    {"utMass", "Mass", MassUnits, 0, 2},
    {"utMassFlow", "MassFlow", MassFlowUnits, 0, 3},
    {"utMassFlowGas", "MassFlow - Refrig./Steam", MassFlowUnits, 2, 5},
    {"utMassFlux", "MassFlux", MassFluxUnits, 0, 3},
    {"utMetRate", "Metabolic Rate", MetRateUnits, 0, 1},
    {"utPeopleDensity", "People Density", PeopleDensityUnits, 0, 1},
    {"utPower", "Power", PowerUnits, 0, 2},
    {"utPressure", "Pressure - Absolute or Gauge", PressureUnits, 0, 2},
    {"utPressureBar", "Pressure - Barometric", BarometricUnits, 0, 4},
    {"utPressureSteam", "Pressure - Steam", PressureUnits, 3, 2},
    {"utPressureRateGas", "Pressure Rate - Gas", PressureRateUnits, 0, 2},
    {"utPressureRateLiquid", "Pressure Rate - Liquid", PressureRateUnits, 1, 3},
    {"utProportion", "Proportion", ProportionUnits, 0, 0},
    {"utSpecificHeat", "Specific Heat", SpecificHeatUnits, 0, 1},
    {"utSpecificVol", "Specific Volume", SpecificVolUnits, 0, 1},
    {"utTemperature", "Temperature", TemperatureUnits, 0, 1},
    {"utTemperatureChange", "Temperature Change", TemperatureUnits, 0, 1},
    {"utThermalCapacity", "Thermal Capacity", ThermalCapacityUnits, 0, 1},
    {"utThermalResist", "Thermal Resistance", ThermalResistUnits, 0, 1},
    {"utTime", "Time", TimeUnits, 0, 1},
    {"utVelocity", "Velocity", VelocityUnits, 0, 1},
    {"utViscosity", "Viscosity", ViscosityUnits, 0, 4},
    {"utVolume", "Volume", VolumeUnits, 0, 3},
    {"utVolumeFluid", "Fluid Volume", VolumeFluidUnits, 0, 3},
    {"utWaterFlow", "Water Flow", WaterFlowUnits, 0, 5},
    {"utWaterPressDrop", "Water Pressure Drop", PressureUnits, 0, 2},
};

// Kinds is sized UnitsTypeCount, so any code at or past that count gives null, and every accessor
// below turns that into an empty or zero answer.
const KindEntry *kindEntry(TUnitsType kind)
{
    return kind < UnitsTypeCount ? &Kinds[kind] : nullptr;
}

// The unit at (kind, index), or none for utNone, an unknown kind or an index off the list.
const UnitEntry *unitEntry(TUnitsType kind, int index)
{
    const KindEntry *entry = kindEntry(kind);
    // Negative indices and indices equal to or past the list length fail alike, including every
    // index of utNone.
    if (!entry || index < 0 || size_t(index) >= entry->units.size())
        return nullptr;
    return &entry->units[size_t(index)];
}

} // namespace

std::string_view UnitsTypeName(TUnitsType kind)
{
    const KindEntry *entry = kindEntry(kind);
    // utNone has the entry "None"; only codes past the table give an empty view.
    return entry ? entry->name : std::string_view();
}

std::string_view UnitsTypeIdent(TUnitsType kind)
{
    const KindEntry *entry = kindEntry(kind);
    return entry ? entry->ident : std::string_view();
}

int UnitCount(TUnitsType kind)
{
    const KindEntry *entry = kindEntry(kind);
    // 0 for utNone as well as for unknown codes.
    return entry ? int(entry->units.size()) : 0;
}

std::string_view UnitLabelOf(TUnitsType kind, int index)
{
    const UnitEntry *unit = unitEntry(kind, index);
    // Empty for any index off the list.
    return unit ? unit->label : std::string_view();
}

std::string_view UnitIdentOf(TUnitsType kind, int index)
{
    const UnitEntry *unit = unitEntry(kind, index);
    // As with the label, empty when the index is off the list.
    return unit ? unit->ident : std::string_view();
}

std::string_view UnitFormatOf(TUnitsType kind, int index)
{
    // utNone has no unit list, so it gets this fixed format for any index. For other kinds a bad
    // index gives an empty format, which Format turns into empty text whatever the value.
    if (kind == utNone)
        return "%0.1f";
    const UnitEntry *unit = unitEntry(kind, index);
    return unit ? unit->format : std::string_view();
}

void GetUnitsInfo(TUnitsType kind, int displayIndex, int baseIndex, std::string &label,
                  double &offset, double &factor, std::string &format)
{
    // Label and format are assigned before any check, so they are set even on the early returns
    // below.
    label = UnitLabelOf(kind, displayIndex);
    format = UnitFormatOf(kind, displayIndex);
    // For utNone, offset and factor keep whatever the caller passed in.
    if (kind == utNone)
        return;
    // Cleared before the checks, so an invalid index leaves offset 0 while factor keeps its old
    // value.
    offset = 0;
    const UnitEntry *display = unitEntry(kind, displayIndex);
    const UnitEntry *base = unitEntry(kind, baseIndex);
    if (!display || !base)
        return;
    // The ratio converts a value in the base unit to the display unit. For utAirFlowPrim with base
    // l/s (1000) and display cfm (2118.88…), the factor is 2.11888…, so 10 l/s shows as 21.19 cfm.
    factor = display->factor / base->factor;
    // Only absolute temperatures have a zero point of their own; the base unit's offset takes
    // no part, so temperature fields hold degrees Celsius.
    if (kind == utTemperature)
        offset = display->offset;
}

// For °F with offset 32 and factor 1.8, a value of 20 gives 68. For utTemperatureChange the offset
// stays 0, so a change of 10 shows as 18.
long double ToDisplay(long double offset, long double factor, long double value)
{
    return offset + factor * value;
}

// The inverse of ToDisplay: (68 - 32) / 1.8 gives 20 again. It is computed in long double, like
// ToDisplay.
long double FromDisplay(long double offset, long double factor, long double value)
{
    return (value - offset) / factor;
}

int ClampUnitsIndex(TUnitsType kind, int index)
{
    // utNone has no list to clamp against, so its index passes unchanged.
    if (kind == utNone)
        return index;
    // For a three-unit kind such as utTemperature, 7 becomes 2 and -1 becomes 0. An unknown code
    // has a count of 0, so any index ends as 0.
    if (index > UnitCount(kind) - 1)
        index = UnitCount(kind) - 1;
    return index < 0 ? 0 : index;
}

int MetricUnits(TUnitsType kind)
{
    // 0 for an unknown code; utNone also has 0 in its entry.
    const KindEntry *entry = kindEntry(kind);
    return entry ? entry->metric : 0;
}

int ImperialUnits(TUnitsType kind)
{
    // Like MetricUnits, 0 for an unknown code. For utFinDensity this is 0 (fpi), while its metric
    // unit is 2 (fins/m).
    const KindEntry *entry = kindEntry(kind);
    return entry ? entry->imperial : 0;
}

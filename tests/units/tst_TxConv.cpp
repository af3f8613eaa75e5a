/*
 * Checks the unit tables behind TxConv.h against a catalogue written out in full, then checks the
 * conversion pair that GetUnitsInfo derives from a display unit and a base unit. catalogue() lists
 * every kind at its own code, with its ident, name and units, and gives each unit's factor
 * relative to the list's first unit. The first test walks the catalogue and requires exact
 * equality, factors included. Later tests cover kinds and indexes off the tables, and the rule
 * that the factor is display over base while the offset belongs to the display unit. They also
 * cover round trips through ToDisplay and FromDisplay in long double, index clamping, and the
 * metric and imperial defaults of each kind.
 */
#include "TxConv.h"

#include "Format.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct ExpectedUnit
{
    // Text shown to the user; it may hold non-ASCII symbols such as "³", "°" and "·".
    const char *label;
    // Identifier of the unit. It can equal the label, share a label with units of other kinds, or
    // hold a blank, as "Mega Btuperhr" does.
    const char *ident;
    double factor; // the conversion factor from the list's first unit
    double offset; // the offset GetUnitsInfo gives over the first unit
    // printf-style format, compared against both UnitFormatOf and the format GetUnitsInfo writes.
    const char *format;
};

struct ExpectedKind
{
    // The kind's enum value; its position in the catalogue must equal this code.
    TUnitsType kind;
    const char *ident;
    const char *name;
    // In list order, so a unit's position is the index the API takes; empty for utNone.
    std::vector<ExpectedUnit> units;
};

// Every kind with its whole unit list, shared lists written out once per kind.
const std::vector<ExpectedKind> &catalogue()
{
    // Built on the first call and returned by reference for the life of the program. utPressureBar
    // is the pressure list without "Pa", so each of its indexes after the first is one lower than
    // in utPressure. Only the °F and K rows of utTemperature carry an offset; utTemperatureChange
    // has the same factors with offset 0.
    static const std::vector<ExpectedKind> kinds = {
        {utNone, "utNone", "None", {}},
        {utAirFlowPrim,
         "utAirFlowPrim",
         "Air Flow - Primary",
         {
             {"m³/s", "cms", 1, 0, "%0.3f"},
             {"m³/min", "cmm", 60, 0, "%0.2f"},
             {"m³/hr", "cmh", 3600, 0, "%0.0f"},
             {"l/s", "lpers", 1000, 0, "%0.0f"},
             {"cfm", "ft3permin", 2118.8800032893155, 0, "%0.2f"},
         }},
        {utAirFlowSec,
         "utAirFlowSec",
         "Air Flow - Secondary",
         {
             {"m³/s", "cms", 1, 0, "%0.3f"},
             {"m³/min", "cmm", 60, 0, "%0.2f"},
             {"m³/hr", "cmh", 3600, 0, "%0.0f"},
             {"l/s", "lpers", 1000, 0, "%0.0f"},
             {"cfm", "ft3permin", 2118.8800032893155, 0, "%0.2f"},
         }},
        {utAirFlowSmall,
         "utAirFlowSmall",
         "Air Flow - Small",
         {
             {"l/s", "l/s", 1, 0, "%0.1f"},
             {"m³/min", "m3/min", 0.06, 0, "%0.2f"},
             {"cfm", "cfm", 2.1188800032893154, 0, "%0.3f"},
         }},
        {utAirFlowRate,
         "utAirFlowRate",
         "Air Flow Rate",
         {
             {"m³/s/m²", "m3/s/sqm", 1, 0, "%0.3f"},
             {"m³/min/m²", "m3/min/sqm", 60, 0, "%0.2f"},
             {"m³/hr/m²", "m3/hr/sqm", 3600, 0, "%0.0f"},
             {"l/s/m²", "l/s/sqm", 1000, 0, "%0.0f"},
             {"cfm/ft²", "cfm/sqft", 196.8503937007874, 0, "%0.2f"},
         }},
        {utAirPressDrop,
         "utAirPressDrop",
         "Air Pressure Drop",
         {
             {"kPa", "kPa", 1, 0, "%0.3f"},
             {"Pa", "Pa", 1000, 0, "%0.0f"},
             {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
             {"Bar", "Bar", 0.01, 0, "%0.5f"},
             {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
             {"InchWg", "InchWg", 4.014630759755623, 0, "%0.4f"},
             {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
             {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
         }},
        {utAltitude,
         "utAltitude",
         "Altitude",
         {
             {"m", "metres", 1, 0, "%0.1f"},
             {"ft", "feet", 3.2808398950131235, 0, "%0.1f"},
         }},
        {utAngularSpeed,
         "utAngularSpeed",
         "Angular Speed",
         {
             {"rpm", "revpermin", 1, 0, "%0.0f"},
             {"Rad/s", "Radpers", 0.10471975511965978, 0, "%0.3f"},
             {"Rev/s", "revps", 0.016666666666666666, 0, "%0.0f"},
         }},
        {utArea,
         "utArea",
         "Area",
         {
             {"m²", "sqm", 1, 0, "%0.1f"},
             {"cm²", "sqcm", 10000, 0, "%0.1f"},
             {"mm²", "sqmm", 1000000, 0, "%0.0f"},
             {"inch²", "sqinch", 1550.0031000062, 0, "%0.2f"},
             {"ft²", "sqft", 10.763910416709722, 0, "%0.1f"},
         }},
        {utCondensateRate,
         "utCondensateRate",
         "Condensate Rate",
         {
             {"g/s", "GramPerSec", 1, 0, "%0.1f"},
             {"kg/s", "KGperSec", 0.001, 0, "%0.4f"},
             {"kg/min", "kgpermin", 0.06, 0, "%0.3f"},
             {"lb/hr", "lbperhr", 7.936641438655593, 0, "%0.3f"},
         }},
        {utConductance,
         "utConductance",
         "Conductance",
         {
             {"kW/°C", "kWperdegC", 1, 0, "%0.3f"},
             {"W/°C", "WperdegC", 1000, 0, "%0.0f"},
             {"MBH/°F", "MBHperdegF", 1.8956339758268757, 0, "%0.3f"},
             {"Btu/h°F", "BtuperhrdegF", 1895.6339758268755, 0, "%0.0f"},
         }},
        {utConductivity,
         "utConductivity",
         "Conductivity",
         {
             {"kW/mK", "kWpermK", 1, 0, "%0.6g"},
             {"W/mK", "WpermK", 1000, 0, "%0.6g"},
             {"mW/mK", "mWpermK", 1000000, 0, "%0.6g"},
             {"Btu/hr·ft°F", "BtuperhrftdegF", 577.7, 0, "%0.6g"},
         }},
        {utDensity,
         "utDensity",
         "Density",
         {
             {"kg/m³", "kgperm3", 1, 0, "%0.5g"},
             {"mg/L", "mgperl", 1000, 0, "%0.1g"},
             {"lb/ft³", "lbperft3", 0.06242796057614461, 0, "%0.4g"},
         }},
        {utDiameter,
         "utDiameter",
         "Diameter",
         {
             {"m", "metres", 1, 0, "%0.3f"},
             {"mm", "millimetres", 1000, 0, "%0.0f"},
             {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
             {"1/8\"", "eighthsOfAnInch", 8 / 0.0254, 0, "%0.0f"}, // the nearest double
             {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
         }},
        {utDutyPrim,
         "utDutyPrim",
         "Duty - Primary",
         {
             {"kW", "kiloWatts", 1, 0, "%0.3f"},
             {"W", "Watts", 1000, 0, "%0.0f"},
             {"Btu/hr", "Btuperhr", 3412.141156488376, 0, "%0.0f"},
             {"MBh", "Mega Btuperhr", 3.412141156488376, 0, "%0.3f"},
             {"kcal/hr", "kcalperhr", 859.184, 0, "%0.1f"},
         }},
        {utDutySec,
         "utDutySec",
         "Duty - Secondary",
         {
             {"kW", "kiloWatts", 1, 0, "%0.3f"},
             {"W", "Watts", 1000, 0, "%0.0f"},
             {"Btu/hr", "Btuperhr", 3412.141156488376, 0, "%0.0f"},
             {"MBh", "Mega Btuperhr", 3.412141156488376, 0, "%0.3f"},
             {"kcal/hr", "kcalperhr", 859.184, 0, "%0.1f"},
         }},
        {utDutyRate,
         "utDutyRate",
         "Duty Rate",
         {
             {"W/m²", "W/sqm", 1, 0, "%0.1f"},
             {"kW/m²", "kW/sqm", 0.001, 0, "%0.3f"},
             {"Btu/hr·ft²", "Btu/hrsqft", 0.31699828634688587, 0, "%0.1f"},
             {"MBh/ft²", "MBh/sqft", 0.00031699828634688585, 0, "%0.3f"},
             {"kcal/hr·ft²", "kcal/hrsqft", 0.07982080551936, 0, "%0.1f"},
         }},
        {utEnergy,
         "utEnergy",
         "Energy",
         {
             {"kJ", "kJ", 1, 0, "%0.3f"},
             {"J", "J", 1000, 0, "%0.0f"},
             {"kW-hr", "kWhr", 0.0002777777777777778, 0, "%0.5g"},
             {"W-hr", "Whr", 0.2777777777777778, 0, "%0.5g"},
             {"Btu", "Btu", 0.9478169879134378, 0, "%0.5g"},
         }},
        {utEnthalpy,
         "utEnthalpy",
         "Enthalpy",
         {
             {"kJ/kg", "kJperkg", 1, 0, "%0.1f"},
             {"Btu/lb", "Btuperlb", 0.4299226139294927, 0, "%0.1f"},
         }},
        {utFinDensity,
         "utFinDensity",
         "Fin Density",
         {
             {"fpi", "fpi", 1, 0, "%0.4f"},
             {"fin/mm", "fin/mm", 0.03937007874015748, 0, "%0.5f"},
             {"fins/m", "fins/m", 39.37007874015748, 0, "%0.3f"},
             {"fins/ft", "fins/ft", 12, 0, "%0.3f"},
         }},
        {utHeatOfRespir,
         "utHeatOfRespir",
         "Heat of Respiration",
         {
             {"kJ/kg/day", "kJperkgperday", 1, 0, "%0.2f"},
             {"Btu/lb/day", "Btuperlbperday", 0.4299226139294927, 0, "%0.2f"},
         }},
        {utHeatTransCoeff,
         "utHeatTransCoeff",
         "Heat Transfer Coefficient",
         {
             {"W/m²°C", "W/sqmdegC", 1, 0, "%0.5g"},
             {"Btu/hr·ft²°F", "Btu/hrsqftdegF", 0.17611835153222966, 0, "%0.5g"},
         }},
        {utHumidity,
         "utHumidity",
         "Humidity",
         {
             {"kg/kg", "kgperkg", 1, 0, "%0.4f"},
             {"g/kg", "gperkg", 1000, 0, "%0.2f"},
             {"gr/lb", "grperlb", 7000, 0, "%0.1f"},
         }},
        {utLengthBig,
         "utLengthBig",
         "Length - Big",
         {
             {"m", "metres", 1, 0, "%0.2f"},
             {"ft", "feet", 3.2808398950131235, 0, "%0.1f"},
         }},
        {utLengthMeasure,
         "utLengthMeasure",
         "Length - Measurement",
         {
             {"m", "metres", 1, 0, "%0.3f"},
             {"cm", "centimetres", 100, 0, "%0.2f"},
             {"mm", "millimetres", 1000, 0, "%0.1f"},
             {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
             {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
         }},
        {utLengthPrim,
         "utLengthPrim",
         "Length - Primary",
         {
             {"m", "metres", 1, 0, "%0.3f"},
             {"cm", "centimetres", 100, 0, "%0.2f"},
             {"mm", "millimetres", 1000, 0, "%0.1f"},
             {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
             {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
         }},
        {utLengthSec,
         "utLengthSec",
         "Length - Secondary",
         {
             {"m", "metres", 1, 0, "%0.3f"},
             {"cm", "centimetres", 100, 0, "%0.2f"},
             {"mm", "millimetres", 1000, 0, "%0.1f"},
             {"inch", "inches", 39.37007874015748, 0, "%0.2f"},
             {"ft", "feet", 3.2808398950131235, 0, "%0.3f"},
         }},
        {utLengthSmall,
         "utLengthSmall",
         "Length - Small",
         {
             {"mm", "millimetres", 1, 0, "%0.4f"},
             {"um", "micrometres", 1000, 0, "%0.1f"},
             {"Thou\"", "Thousandths", 39.37007874015748, 0, "%0.3f"},
         }},
        {utMass,
         "utMass",
         "Mass",
         {
             {"kg", "kg", 1, 0, "%0.0f"},
             {"ton SI", "tonSI", 0.001, 0, "%0.3f"},
             {"lb", "lb", 2.2046226218487757, 0, "%0.1f"},
         }},
        {utMassFlow,
         "utMassFlow",
         "MassFlow",
         {
             {"kg/s", "kgpers", 1, 0, "%0.3f"},
             {"g/s", "gpers", 1000, 0, "%0.0f"},
             {"kg/hr", "kgperhr", 3600, 0, "%0.1f"},
             {"lb/s", "lbpers", 2.2046226218487757, 0, "%0.4f"},
             {"lb/min", "lbpermin", 132.27735731092656, 0, "%0.2f"},
             {"lb/hr", "lbperhr", 7936.6414386555925, 0, "%0.0f"},
         }},
        {utMassFlowGas,
         "utMassFlowGas",
         "MassFlow - Refrig./Steam",
         {
             {"kg/s", "kgpers", 1, 0, "%0.3f"},
             {"g/s", "gpers", 1000, 0, "%0.0f"},
             {"kg/hr", "kgperhr", 3600, 0, "%0.1f"},
             {"lb/s", "lbpers", 2.2046226218487757, 0, "%0.4f"},
             {"lb/min", "lbpermin", 132.27735731092656, 0, "%0.2f"},
             {"lb/hr", "lbperhr", 7936.6414386555925, 0, "%0.0f"},
         }},
        {utMassFlux,
         "utMassFlux",
         "MassFlux",
         {
             {"kg/m²s", "kg/sqms", 1, 0, "%0.3f"},
             {"g/m²s", "g/sqms", 1000, 0, "%0.0f"},
             {"kg/m²hr", "kg/sqmhr", 3600, 0, "%0.1f"},
             {"lb/ft²s", "lb/sqfts", 0.20481614362252168, 0, "%0.4f"},
             {"lb/ft²min", "lb/sqftmin", 12.288968617351301, 0, "%0.2f"},
             {"lb/ft²hr", "lb/sqfthr", 737.3381170410781, 0, "%0.0f"},
         }},
        {utMetRate,
         "utMetRate",
         "Metabolic Rate",
         {
             {"W/P", "W/P", 1, 0, "%0.1f"},
             {"Btu/hr/P", "Btu/hr/P", 3.412141156488376, 0, "%0.0f"},
         }},
        {utPeopleDensity,
         "utPeopleDensity",
         "People Density",
         {
             {"m²/P", "sqm/P", 1, 0, "%0.1f"},
             {"ft²/P", "sqft/P", 10.763910416709722, 0, "%0.2f"},
         }},
        {utPower,
         "utPower",
         "Power",
         {
             {"kW", "kW", 1, 0, "%0.3f"},
             {"W", "W", 1000, 0, "%0.0f"},
             {"HP", "HP", 1.341021858656296, 0, "%0.2f"},
         }},
        {utPressure,
         "utPressure",
         "Pressure - Absolute or Gauge",
         {
             {"kPa", "kPa", 1, 0, "%0.3f"},
             {"Pa", "Pa", 1000, 0, "%0.0f"},
             {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
             {"Bar", "Bar", 0.01, 0, "%0.5f"},
             {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
             {"InchWg", "InchWg", 4.014630759755623, 0, "%0.4f"},
             {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
             {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
         }},
        {utPressureBar,
         "utPressureBar",
         "Pressure - Barometric",
         {
             {"kPa", "kPa", 1, 0, "%0.3f"},
             {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
             {"Bar", "Bar", 0.01, 0, "%0.5f"},
             {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
             {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
             {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
         }},
        {utPressureSteam,
         "utPressureSteam",
         "Pressure - Steam",
         {
             {"kPa", "kPa", 1, 0, "%0.3f"},
             {"Pa", "Pa", 1000, 0, "%0.0f"},
             {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
             {"Bar", "Bar", 0.01, 0, "%0.5f"},
             {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
             {"InchWg", "InchWg", 4.014630759755623, 0, "%0.4f"},
             {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
             {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
         }},
        {utPressureRateGas,
         "utPressureRateGas",
         "Pressure Rate - Gas",
         {
             {"Pa/m", "Pa/m", 1, 0, "%0.2f"},
             {"kPa/m", "kPa/m", 0.001, 0, "%0.5f"},
             {"iwg/100'", "iwg/100'", 0.12236594555735139, 0, "%0.4f"},
             {"Psi/ft", "Psi/ft", 4.4207485104630184e-05, 0, "%0.6f"},
         }},
        {utPressureRateLiquid,
         "utPressureRateLiquid",
         "Pressure Rate - Liquid",
         {
             {"Pa/m", "Pa/m", 1, 0, "%0.2f"},
             {"kPa/m", "kPa/m", 0.001, 0, "%0.5f"},
             {"iwg/100'", "iwg/100'", 0.12236594555735139, 0, "%0.4f"},
             {"Psi/ft", "Psi/ft", 4.4207485104630184e-05, 0, "%0.6f"},
         }},
        {utProportion,
         "utProportion",
         "Proportion",
         {
             {"fraction", "fraction", 1, 0, "%0.3f"},
             {"%", "percent", 100, 0, "%0.1f"},
             {"ratio", "ratio", 1, 0, "%0.3f"},
         }},
        {utSpecificHeat,
         "utSpecificHeat",
         "Specific Heat",
         {
             {"kJ/kg·K", "kJperkgK", 1, 0, "%0.4g"},
             {"Btu/lb°F", "BtuperlbdegF", 0.23883448770002388, 0, "%0.4g"},
         }},
        {utSpecificVol,
         "utSpecificVol",
         "Specific Volume",
         {
             {"m³/kg", "m3perkg", 1, 0, "%0.3f"},
             {"ft³/lb", "ft3perlb", 16.018463373960138, 0, "%0.3f"},
         }},
        {utTemperature,
         "utTemperature",
         "Temperature",
         {
             {"°C", "degC", 1, 0, "%0.1f"},
             {"°F", "degF", 1.8, 32, "%0.1f"},
             {"K", "degK", 1, 273.15, "%0.2f"},
         }},
        {utTemperatureChange,
         "utTemperatureChange",
         "Temperature Change",
         {
             {"°C", "degC", 1, 0, "%0.1f"},
             {"°F", "degF", 1.8, 0, "%0.1f"},
             {"K", "degK", 1, 0, "%0.2f"},
         }},
        {utThermalCapacity,
         "utThermalCapacity",
         "Thermal Capacity",
         {
             {"W-hr/m²°C", "W-hr/sqmdegC", 1, 0, "%0.1f"},
             {"Btu/ft²°F", "Btu/sqftdegF", 0.17611015908160327, 0, "%0.1f"},
         }},
        {utThermalResist,
         "utThermalResist",
         "Thermal Resistance",
         {
             {"m²°C/W", "sqmdegCperW", 1, 0, "%0.4f"},
             {"ft²·hr·°F/Btu", "sqfthrdegFperBtu", 5.678264134306047, 0, "%0.3f"},
         }},
        {utTime,
         "utTime",
         "Time",
         {
             {"sec", "sec", 1, 0, "%0.0f"},
             {"min", "min", 0.016666666666666666, 0, "%0.2f"},
             {"hr", "hr", 0.0002777777777777778, 0, "%0.4f"},
         }},
        {utVelocity,
         "utVelocity",
         "Velocity",
         {
             {"m/s", "mpers", 1, 0, "%0.2f"},
             {"fpm", "ftpm", 196.8503937007874, 0, "%0.1f"},
         }},
        {utViscosity,
         "utViscosity",
         "Viscosity",
         {
             {"kg/m·s", "kg/ms", 1, 0, "%0.6g"},
             {"N·s/m²", "Ns/sqm", 1, 0, "%0.6g"},
             {"µPa·s", "uPas", 1000000, 0, "%0.6g"},
             {"cP", "cP", 1000, 0, "%0.6g"},
             {"lbm/ft·s", "lbm/fts", 0.6719689751395068, 0, "%0.6g"},
             {"lbf·s/ft²", "lbfs/sqft", 0.020885, 0, "%0.6g"},
             {"lbf·hr/ft²", "lbfhr/sqft", 5.8014e-06, 0, "%0.6g"},
         }},
        {utVolume,
         "utVolume",
         "Volume",
         {
             {"m³", "m3", 1, 0, "%0.4f"},
             {"litre", "l", 1000, 0, "%0.2f"},
             {"cc", "cc", 1000000, 0, "%0.0f"},
             {"ft³", "ft3", 35.32, 0, "%0.4f"},
             {"inch³", "inch3", 61023, 0, "%0.1f"},
         }},
        {utVolumeFluid,
         "utVolumeFluid",
         "Fluid Volume",
         {
             {"kl", "kilolitre", 1, 0, "%0.3f"},
             {"litre", "litre", 1000, 0, "%0.5g"},
             {"IP Gal", "imperialgallon", 220, 0, "%0.5g"},
             {"US Gal", "usgallon", 264.1720523581484, 0, "%0.5g"},
         }},
        {utWaterFlow,
         "utWaterFlow",
         "Water Flow",
         {
             {"l/s", "lps", 1, 0, "%0.3f"},
             {"l/min", "lpm", 60, 0, "%0.2f"},
             {"dm³/hr", "dm3phr", 3600, 0, "%0.2f"},
             {"m³/hr", "cmh", 3.6, 0, "%0.2f"},
             {"m³/s", "cms", 0.001, 0, "%0.4f"},
             {"usgpm", "usgpm", 15.850323141488905, 0, "%0.1f"},
         }},
        {utWaterPressDrop,
         "utWaterPressDrop",
         "Water Pressure Drop",
         {
             {"kPa", "kPa", 1, 0, "%0.3f"},
             {"Pa", "Pa", 1000, 0, "%0.0f"},
             {"Psi", "Psi", 0.1450376807894691, 0, "%0.4f"},
             {"Bar", "Bar", 0.01, 0, "%0.5f"},
             {"Atm", "Atm", 0.00986923, 0, "%0.5f"},
             {"InchWg", "InchWg", 4.014630759755623, 0, "%0.4f"},
             {"InchHg", "InchHg", 0.295, 0, "%0.4f"},
             {"mHead", "mHead", 0.10197162129779283, 0, "%0.4f"},
         }},
    };
    return kinds;
}

TEST(TxConv, CatalogueHoldsEveryKindAndUnit)
{
    const auto &kinds = catalogue();
    // Fails at once if the enum gained a kind that has no catalogue row, before any row is indexed
    // by code.
    ASSERT_EQ(kinds.size(), size_t(UnitsTypeCount));
    for (size_t code = 0; code < kinds.size(); ++code) {
        const ExpectedKind &k = kinds[code];
        SCOPED_TRACE(k.ident);
        // A row out of order would compare one kind's units against another kind's, so the test
        // stops here.
        ASSERT_EQ(int(k.kind), int(code));
        EXPECT_EQ(UnitsTypeIdent(k.kind), k.ident);
        EXPECT_EQ(UnitsTypeName(k.kind), k.name);
        // A wrong count would push the index loop past the real list, so this too stops the test.
        ASSERT_EQ(UnitCount(k.kind), int(k.units.size()));
        for (size_t i = 0; i < k.units.size(); ++i) {
            const ExpectedUnit &u = k.units[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(UnitLabelOf(k.kind, int(i)), u.label);
            EXPECT_EQ(UnitIdentOf(k.kind, int(i)), u.ident);
            EXPECT_EQ(UnitFormatOf(k.kind, int(i)), u.format);
            std::string label, format;
            // Starting at -1 makes an output that GetUnitsInfo never writes show up as a mismatch.
            double offset = -1, factor = -1;
            // With base 0, the list's first unit with factor 1, the pair written equals the listed
            // unit's own factor and offset, so one table row checks both calls.
            GetUnitsInfo(k.kind, int(i), 0, label, offset, factor, format);
            EXPECT_EQ(label, u.label);
            EXPECT_EQ(format, u.format);
            EXPECT_EQ(factor, u.factor) << "factor must be the listed double exactly";
            EXPECT_EQ(offset, u.offset);
        }
    }
}

TEST(TxConv, KindWithoutUnits)
{
    // utNone has no units yet still reports format "%0.1f" for any index, even 5.
    EXPECT_EQ(UnitCount(utNone), 0);
    EXPECT_EQ(UnitLabelOf(utNone, 0), "");
    EXPECT_EQ(UnitFormatOf(utNone, 0), "%0.1f");
    EXPECT_EQ(UnitFormatOf(utNone, 5), "%0.1f");
    // These codes lie past the last kind, since the catalogue check shows UnitsTypeCount is 54.
    // Unlike utNone, such a kind gives an empty format as well as an empty label and name.
    for (int code : {54, 200, 255}) {
        const auto kind = TUnitsType(code);
        EXPECT_EQ(UnitCount(kind), 0) << code;
        EXPECT_EQ(UnitLabelOf(kind, 0), "") << code;
        EXPECT_EQ(UnitFormatOf(kind, 0), "") << code;
        EXPECT_EQ(UnitsTypeName(kind), "") << code;
    }
}

TEST(TxConv, IndexOffTheListHasNoUnit)
{
    // utHeatTransCoeff has two units, so 2 is one past the end and -1 is before the start.
    EXPECT_EQ(UnitLabelOf(utHeatTransCoeff, 2), "");
    EXPECT_EQ(UnitLabelOf(utHeatTransCoeff, -1), "");
    EXPECT_EQ(UnitFormatOf(utHeatTransCoeff, 2), "");
}

TEST(TxConv, SharedListsAgreeAndPressureBarHasNoPa)
{
    // utLengthPrim and utLengthSec list the same units, so an index means the same unit in both.
    // utPressureBar lacks "Pa", so its index 1 is "Psi" where utPressure's is "Pa".
    EXPECT_EQ(UnitLabelOf(utLengthSec, 2), "mm");
    EXPECT_EQ(UnitLabelOf(utLengthPrim, 2), UnitLabelOf(utLengthSec, 2));
    EXPECT_EQ(UnitFormatOf(utLengthPrim, 2), "%0.1f");
    EXPECT_EQ(UnitCount(utPressureBar), 6);
    EXPECT_EQ(UnitLabelOf(utPressureBar, 1), "Psi");
    EXPECT_EQ(UnitLabelOf(utPressure, 1), "Pa");
    EXPECT_EQ(UnitLabelOf(utProportion, 1), "%");
}

// --- Conversion pairs ---------------------------------------------------------------------

struct UnitsInfoCase
{
    const char *name;
    TUnitsType kind;
    // Index of the unit the value is shown in.
    int display;
    // Index of the unit the value is held in.
    int base;
    const char *label;
    const char *format;
    // Expected offset after the call; OldOffset means it was left as it was.
    double offset;
    // Expected factor after the call; OldFactor means it was left as it was.
    double factor;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const UnitsInfoCase &c, std::ostream *os)
{
    *os << c.name;
}

class GetUnitsInfoTable : public testing::TestWithParam<UnitsInfoCase>
{
};

// The caller's variables start at these; "left as they were" shows as these values.
constexpr double OldOffset = 5;
constexpr double OldFactor = 7;

TEST_P(GetUnitsInfoTable, GivesLabelFormatAndPair)
{
    const UnitsInfoCase &c = GetParam();
    // Label and format start as "old", so a row can show they were overwritten even when the
    // expected text is empty.
    std::string label = "old", format = "old";
    double offset = OldOffset, factor = OldFactor;
    GetUnitsInfo(c.kind, c.display, c.base, label, offset, factor, format);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(factor, c.factor);
}

// Worked rows. Inches over millimetres gives 39.37007874015748 / 1000 = 0.03937007874015748. °F
// over °F has factor 1 but keeps the °F offset 32, and K over °C gives 273.15, while °C over K
// gives 0, so the offset comes from the display unit alone. utNone leaves offset and factor
// untouched. An unknown kind or a base off the list sets offset to 0 and leaves the factor as it
// was. The off-list base still fills label and format from the display unit.
INSTANTIATE_TEST_SUITE_P(
    TxConv, GetUnitsInfoTable,
    testing::Values(
        UnitsInfoCase{"NoneLeavesPair", utNone, 3, 7, "", "%0.1f", OldOffset, OldFactor},
        UnitsInfoCase{"UnknownKindClearsOffsetOnly", TUnitsType(54), 0, 0, "", "", 0, OldFactor},
        UnitsInfoCase{"IndexOffListClearsOffsetOnly", utLengthSec, 2, 9, "mm", "%0.1f", 0,
                      OldFactor},
        UnitsInfoCase{"MillimetresToInches", utLengthSec, 3, 2, "inch", "%0.2f", 0,
                      0.03937007874015748},
        UnitsInfoCase{"MillimetresBack", utLengthSec, 2, 2, "mm", "%0.1f", 0, 1},
        UnitsInfoCase{"EqualIndexesGiveOne", utPressure, 6, 6, "InchHg", "%0.4f", 0, 1},
        UnitsInfoCase{"FahrenheitOverFahrenheit", utTemperature, 1, 1, "°F", "%0.1f", 32, 1},
        UnitsInfoCase{"CelsiusToKelvin", utTemperature, 2, 0, "K", "%0.2f", 273.15, 1},
        UnitsInfoCase{"ChangeHasNoOffset", utTemperatureChange, 1, 0, "°F", "%0.1f", 0, 1.8},
        UnitsInfoCase{"KelvinBaseOffsetTakesNoPart", utTemperature, 0, 2, "°C", "%0.1f", 0, 1},
        UnitsInfoCase{"SmallLengthFromMillimetre", utLengthSmall, 1, 0, "um", "%0.1f", 0, 1000},
        UnitsInfoCase{"ConductivityHeldInWattsShownImperial", utConductivity, 3, 1, "Btu/hr·ft°F",
                      "%0.6g", 0, 577.7 / 1000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TxConv, TemperatureHeldInCelsiusShowsWithOffset)
{
    std::string label, format;
    double offset = 0, factor = 1;
    GetUnitsInfo(utTemperature, 1, 0, label, offset, factor, format);
    EXPECT_EQ(double(ToDisplay(offset, factor, 20)), 68.0);
    GetUnitsInfo(utTemperature, 2, 0, label, offset, factor, format);
    EXPECT_EQ(Format(format, {ToDisplay(offset, factor, 20)}), "293.15");
    GetUnitsInfo(utTemperatureChange, 1, 0, label, offset, factor, format);
    EXPECT_EQ(double(ToDisplay(offset, factor, 10)), 18.0);
}

TEST(TxConv, ThicknessInInchesShowsWorkedExample)
{
    std::string label, format;
    double offset = 0, factor = 1;
    // utLengthSec's imperial unit is inches, index 3, and base 2 is millimetres, so the factor is
    // 0.03937... 100 mm shows as 3.937, which "%0.2f" rounds to "3.94". The German locale gives
    // the same text, so Format does not use the locale's comma.
    GetUnitsInfo(utLengthSec, ImperialUnits(utLengthSec), 2, label, offset, factor, format);
    EXPECT_EQ(label, "inch");
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        TestSupport::ScopedLocale locale(name);
        ASSERT_TRUE(locale.available()) << name;
        EXPECT_EQ(Format(format, {ToDisplay(offset, factor, 100)}), "3.94") << name;
    }
}

TEST(TxConv, ConversionRoundTripsForEveryUnitPair)
{
    // Covers zero, a negative value, and sizes from 1e-6 to 1e6; -40 is where the °C and °F scales
    // meet.
    const double values[] = {0, 1, -40, 123.456, 1e6, 1e-6, 20};
    // Starts at code 1 to skip utNone, whose list is empty. Every display/base pair is tried,
    // equal indexes included.
    for (int code = 1; code < UnitsTypeCount; ++code) {
        const auto kind = TUnitsType(code);
        for (int display = 0; display < UnitCount(kind); ++display) {
            for (int base = 0; base < UnitCount(kind); ++base) {
                std::string label, format;
                double offset = 0, factor = 1;
                GetUnitsInfo(kind, display, base, label, offset, factor, format);
                // FromDisplay undoes the factor by dividing by it, so a factor that is zero or
                // below would make the round trip meaningless.
                ASSERT_GT(factor, 0);
                for (double x : values) {
                    const long double back
                        = FromDisplay(offset, factor, ToDisplay(offset, factor, x));
                    // The tolerance is 1e-12 of |x|, but never below 1e-12 in absolute terms, so 0
                    // and 1e-6 are judged on an absolute scale.
                    EXPECT_NEAR(double(back), x, 1e-12 * std::max(1.0, std::fabs(x)))
                        << UnitsTypeIdent(kind) << " " << display << "/" << base;
                }
            }
        }
    }
}

TEST(TxConv, ConversionIsExtendedPrecision)
{
    // 1 + 2^-60 is lost in a double but kept in the 64-bit mantissa of long double.
    const long double tiny = std::ldexp(1.0L, -60);
    // ToDisplay(1, 1, tiny) is tiny * 1 + 1, which differs from 1 only if the sum is kept in long
    // double.
    EXPECT_NE(ToDisplay(1, 1, tiny), 1.0L);
    // The quotient must equal the long double 1/3, not a double that has been rounded and then
    // widened.
    EXPECT_EQ(FromDisplay(0, 3, 1), 1.0L / 3);
    // The factor 1.8 reaches FromDisplay as a double, so the expected value widens that double
    // instead of using 1.8L.
    EXPECT_EQ(FromDisplay(32, 1.8, 68), (68.0L - 32) / static_cast<long double>(1.8));
}

TEST(TxConv, ClampUnitsIndexKeepsIndexOnTheList)
{
    struct Case
    {
        TUnitsType kind;
        int index;
        int expected;
    };
    // Worked rows. An index past the list goes to the last one: 5 becomes 1 for two units, and 7
    // becomes 5 for utPressureBar's six. A negative index becomes 0. utNone keeps any index as
    // given, and an unknown kind gives 0.
    const Case cases[] = {
        {utHeatTransCoeff, 5, 1}, {utWaterFlow, -3, 0},   {utNone, 9, 9},
        {utNone, -2, -2},         {utPressure, 7, 7},     {utPressureBar, 7, 5},
        {utLengthSec, 2, 2},      {TUnitsType(60), 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampUnitsIndex(c.kind, c.index), c.expected)
            << int(c.kind) << " index " << c.index;
}

// --- Unit systems -------------------------------------------------------------------------

TEST(TxConv, MetricAndImperialChooseTheListedUnits)
{
    struct Case
    {
        TUnitsType kind;
        int metric;
        const char *metricLabel;
        int imperial;
        const char *imperialLabel;
    };
    // The metric and imperial default index of every kind, with the label found there.
    // utAngularSpeed and utProportion use the same unit for both, and utFinDensity's imperial
    // default is its first unit.
    const Case cases[] = {
        {utAirFlowPrim, 0, "m³/s", 4, "cfm"},
        {utAirFlowSec, 3, "l/s", 4, "cfm"},
        {utAirFlowSmall, 0, "l/s", 2, "cfm"},
        {utAirFlowRate, 3, "l/s/m²", 4, "cfm/ft²"},
        {utAirPressDrop, 1, "Pa", 5, "InchWg"},
        {utAltitude, 0, "m", 1, "ft"},
        {utAngularSpeed, 0, "rpm", 0, "rpm"},
        {utArea, 0, "m²", 4, "ft²"},
        {utCondensateRate, 0, "g/s", 3, "lb/hr"},
        {utConductance, 0, "kW/°C", 2, "MBH/°F"},
        {utConductivity, 1, "W/mK", 3, "Btu/hr·ft°F"},
        {utDensity, 0, "kg/m³", 2, "lb/ft³"},
        {utDiameter, 1, "mm", 2, "inch"},
        {utDutyPrim, 0, "kW", 2, "Btu/hr"},
        {utDutySec, 1, "W", 2, "Btu/hr"},
        {utDutyRate, 0, "W/m²", 2, "Btu/hr·ft²"},
        {utEnergy, 2, "kW-hr", 4, "Btu"},
        {utEnthalpy, 0, "kJ/kg", 1, "Btu/lb"},
        {utFinDensity, 2, "fins/m", 0, "fpi"},
        {utHeatOfRespir, 0, "kJ/kg/day", 1, "Btu/lb/day"},
        {utHeatTransCoeff, 0, "W/m²°C", 1, "Btu/hr·ft²°F"},
        {utHumidity, 1, "g/kg", 2, "gr/lb"},
        {utLengthBig, 0, "m", 1, "ft"},
        {utLengthMeasure, 2, "mm", 3, "inch"},
        {utLengthPrim, 0, "m", 4, "ft"},
        {utLengthSec, 2, "mm", 3, "inch"},
        {utLengthSmall, 0, "mm", 2, "Thou\""},
        {utMass, 0, "kg", 2, "lb"},
        {utMassFlow, 0, "kg/s", 3, "lb/s"},
        {utMassFlowGas, 2, "kg/hr", 5, "lb/hr"},
        {utMassFlux, 0, "kg/m²s", 3, "lb/ft²s"},
        {utMetRate, 0, "W/P", 1, "Btu/hr/P"},
        {utPeopleDensity, 0, "m²/P", 1, "ft²/P"},
        {utPower, 0, "kW", 2, "HP"},
        {utPressure, 0, "kPa", 2, "Psi"},
        {utPressureBar, 0, "kPa", 4, "InchHg"},
        {utPressureSteam, 3, "Bar", 2, "Psi"},
        {utPressureRateGas, 0, "Pa/m", 2, "iwg/100'"},
        {utPressureRateLiquid, 1, "kPa/m", 3, "Psi/ft"},
        {utProportion, 0, "fraction", 0, "fraction"},
        {utSpecificHeat, 0, "kJ/kg·K", 1, "Btu/lb°F"},
        {utSpecificVol, 0, "m³/kg", 1, "ft³/lb"},
        {utTemperature, 0, "°C", 1, "°F"},
        {utTemperatureChange, 0, "°C", 1, "°F"},
        {utThermalCapacity, 0, "W-hr/m²°C", 1, "Btu/ft²°F"},
        {utThermalResist, 0, "m²°C/W", 1, "ft²·hr·°F/Btu"},
        {utTime, 0, "sec", 1, "min"},
        {utVelocity, 0, "m/s", 1, "fpm"},
        {utViscosity, 0, "kg/m·s", 4, "lbm/ft·s"},
        {utVolume, 0, "m³", 3, "ft³"},
        {utVolumeFluid, 0, "kl", 3, "US Gal"},
        {utWaterFlow, 0, "l/s", 5, "usgpm"},
        {utWaterPressDrop, 0, "kPa", 2, "Psi"},
    };
    // There is one row per kind except utNone, so a new kind without a row fails here.
    ASSERT_EQ(std::size(cases), size_t(UnitsTypeCount - 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(UnitsTypeIdent(c.kind));
        EXPECT_EQ(MetricUnits(c.kind), c.metric);
        EXPECT_EQ(ImperialUnits(c.kind), c.imperial);
        // Reads the label through the returned index, so a default that points at the wrong unit
        // fails even when the number looks right.
        EXPECT_EQ(UnitLabelOf(c.kind, MetricUnits(c.kind)), c.metricLabel);
        EXPECT_EQ(UnitLabelOf(c.kind, ImperialUnits(c.kind)), c.imperialLabel);
    }
    // utNone and codes past the last kind give index 0 for both systems.
    for (int code : {0, 54, 255}) {
        EXPECT_EQ(MetricUnits(TUnitsType(code)), 0) << code;
        EXPECT_EQ(ImperialUnits(TUnitsType(code)), 0) << code;
    }
}

} // namespace

#pragma once

// The composite designer's settings: display units, column widths and the last chosen material,
// kept in the settings store under the key shared by the maker's programs (SharedSettingsKey),
// subkey "CompositeEd", all integers:
//
//   LastLayer                         the designer's last chosen material row (-1 kept as is)
//   ThicknessUnits, LoUnits,          display unit index of the thickness field and of the
//   UoUnits, CpUnits                  overall thickness, U-value and heat capacity results
//   Col0 .. Col6                      width in pixels of each layer table column
//   ColUnits0 .. ColUnits6            display unit index of each layer table column
//
// Missing values and values that are not numbers give the caller's current ones. So does a
// column width below 0 or above ColWidthScreens screen widths: no user drags a column to that,
// and the grid would take a negative width as given, drawing the columns after it over it.

#include <array>

class TSettingsStore;

inline constexpr const char *DesignerSettingsSection = "CompositeEd";
inline constexpr int DesignerColumnCount = 7;
// The widest column width read back, in screen widths.
inline constexpr int ColWidthScreens = 4;

struct TDesignerSettings
{
    int LastLayer = 0;
    int ThicknessUnits = 2; // mm
    int LoUnits = 2;        // mm
    int UoUnits = 0;        // W/m²°C
    int CpUnits = 0;        // W-hr/m²°C
    std::array<int, DesignerColumnCount> ColWidths{32, 153, 47, 54, 53, 53, 45};
    std::array<int, DesignerColumnCount> ColUnits{0, 0, 2, 0, 1, 0, 0};

    bool operator==(const TDesignerSettings &) const = default;
};

// Reads every value, in the order they are written, each with `current`'s value as default.
// screenWidth is the width in pixels of the screen the designer is on.
TDesignerSettings ReadDesignerSettings(const TSettingsStore &store,
                                       const TDesignerSettings &current, int screenWidth);

// Writes "LastLayer", "ThicknessUnits", "LoUnits", "UoUnits", "CpUnits", then "Col" + c and
// "ColUnits" + c for each column c from 0 to 6.
void WriteDesignerSettings(TSettingsStore &store, const TDesignerSettings &settings);

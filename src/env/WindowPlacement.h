#pragma once

// Window placement records: where a window was on the screen, kept in the settings store under
// the program's own key (ProgramSettingsKey), one subkey per window named after the window, with
// the values "Left", "Top", "Width", "Height" (integers, pixels), "Visible" (flag "0"/"1") and
// "WinState" (integer: 0 normal, 1 minimised, 2 maximised). This part is the arithmetic and the
// record; TxPlacement applies it to a window.

#include <string>

class TSettingsStore;

// The placement records' subkeys: the windows' names.
inline constexpr const char *CompositeEdFormName = "CompositeEdForm";
inline constexpr const char *SelectSectionFormName = "SelectSectionForm";
inline constexpr const char *QuilletFormName = "QuilletForm";

// The window states as stored in "WinState".
enum TWinState : int {
    wsNormal = 0,
    wsMinimized = 1,
    wsMaximized = 2,
};

struct TPlacementRecord
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = false;
    int WinState = wsNormal;

    bool operator==(const TPlacementRecord &) const = default;
};

struct TScreenPoint
{
    int Left = 0;
    int Top = 0;

    bool operator==(const TScreenPoint &) const = default;
};

// Keeps a restored window's top-left corner on the screen: a negative edge becomes 0, and an edge
// in the last 100 pixels of the screen (or beyond) moves to 200 pixels from the screen's far edge.
// Only the left and top edges are looked at.
TScreenPoint ClampToScreen(TScreenPoint point, int screenWidth, int screenHeight);

// Reads the record of `windowName` from the store: "Left" and "Top" always, "Width" and "Height"
// when withSize, "Visible" (default false) when withVisibility, each missing value giving the
// window's `current` one; clamps the corner to the screen; then "WinState", whose default is the
// current state and which keeps the current state when it is not one of the three.
TPlacementRecord ReadPlacementRecord(const TSettingsStore &store, const std::string &windowName,
                                     const TPlacementRecord &current, bool withVisibility,
                                     bool withSize, int screenWidth, int screenHeight);

// Writes "Left", "Top", "Width", "Height", "Visible" and "WinState", in this order.
void WritePlacementRecord(TSettingsStore &store, const std::string &windowName,
                          const TPlacementRecord &record);

/*
 * Reads and writes window placement records in the settings store. On reading, each stored value
 * falls back to the window's current one, the corner is kept on the screen and an unknown state is
 * ignored.
 */
#include "WindowPlacement.h"

#include "TxSettingsStore.h"

namespace {

int clampEdge(int edge, int screenExtent)
{
    // Example for a 1024-pixel screen: -5 gives 0, 950 (above 924) gives 824, 900 stays.
    if (edge < 0)
        edge = 0;
    if (edge > screenExtent - 100)
        edge = screenExtent - 200;
    return edge;
}

} // namespace

TScreenPoint ClampToScreen(TScreenPoint point, int screenWidth, int screenHeight)
{
    return {clampEdge(point.Left, screenWidth), clampEdge(point.Top, screenHeight)};
}

TPlacementRecord ReadPlacementRecord(const TSettingsStore &store, const std::string &windowName,
                                     const TPlacementRecord &current, bool withVisibility,
                                     bool withSize, int screenWidth, int screenHeight)
{
    // Starting from `current` keeps Width and Height unchanged when withSize is false, and
    // likewise Visible when withVisibility is false.
    TPlacementRecord record = current;
    record.Left = store.ReadInt(windowName, "Left", current.Left);
    record.Top = store.ReadInt(windowName, "Top", current.Top);
    if (withSize) {
        record.Width = store.ReadInt(windowName, "Width", current.Width);
        record.Height = store.ReadInt(windowName, "Height", current.Height);
    }
    if (withVisibility)
        record.Visible = store.ReadFlag(windowName, "Visible", false);
    // Clamping follows the reads, so stored and current corners alike end up on the screen.
    const TScreenPoint corner = ClampToScreen({record.Left, record.Top}, screenWidth, screenHeight);
    record.Left = corner.Left;
    record.Top = corner.Top;
    const int state = store.ReadInt(windowName, "WinState", current.WinState);
    if (state == wsNormal || state == wsMinimized || state == wsMaximized)
        record.WinState = state;
    return record;
}

void WritePlacementRecord(TSettingsStore &store, const std::string &windowName,
                          const TPlacementRecord &record)
{
    // All six values are written whatever flags the matching read used.
    store.WriteInt(windowName, "Left", record.Left);
    store.WriteInt(windowName, "Top", record.Top);
    store.WriteInt(windowName, "Width", record.Width);
    store.WriteInt(windowName, "Height", record.Height);
    store.WriteFlag(windowName, "Visible", record.Visible);
    store.WriteInt(windowName, "WinState", record.WinState);
}

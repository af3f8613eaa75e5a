/*
 * Reads and writes the designer's settings record through the settings store, one integer per
 * value, under DesignerSettingsSection. Reading starts from a copy of the caller's record, so any
 * value not found keeps its current one. Only column widths are range-checked.
 */
#include "DesignerSettings.h"

#include "TxSettingsStore.h"

#include <algorithm>
#include <cstdint>
#include <string>

TDesignerSettings ReadDesignerSettings(const TSettingsStore &store,
                                       const TDesignerSettings &current, int screenWidth)
{
    // Worked in 64 bits so that a large screen width cannot overflow. A negative width counts as
    // 0, which leaves 0 as the only accepted column width. With 1920 pixels the limit is 4 × 1920
    // = 7680.
    const int64_t widest = int64_t(ColWidthScreens) * std::max(screenWidth, 0);
    const char *s = DesignerSettingsSection;
    TDesignerSettings read = current;
    read.LastLayer = store.ReadInt(s, "LastLayer", current.LastLayer);
    read.ThicknessUnits = store.ReadInt(s, "ThicknessUnits", current.ThicknessUnits);
    read.LoUnits = store.ReadInt(s, "LoUnits", current.LoUnits);
    read.UoUnits = store.ReadInt(s, "UoUnits", current.UoUnits);
    read.CpUnits = store.ReadInt(s, "CpUnits", current.CpUnits);
    for (int c = 0; c < DesignerColumnCount; ++c) {
        const std::string n = std::to_string(c);
        const int width = store.ReadInt(s, "Col" + n, current.ColWidths[c]);
        // A width out of range falls back to the caller's current width for that column, not to
        // the built-in default.
        read.ColWidths[c] = width >= 0 && width <= widest ? width : current.ColWidths[c];
        read.ColUnits[c] = store.ReadInt(s, "ColUnits" + n, current.ColUnits[c]);
    }
    return read;
}

void WriteDesignerSettings(TSettingsStore &store, const TDesignerSettings &settings)
{
    const char *s = DesignerSettingsSection;
    store.WriteInt(s, "LastLayer", settings.LastLayer);
    store.WriteInt(s, "ThicknessUnits", settings.ThicknessUnits);
    store.WriteInt(s, "LoUnits", settings.LoUnits);
    store.WriteInt(s, "UoUnits", settings.UoUnits);
    store.WriteInt(s, "CpUnits", settings.CpUnits);
    for (int c = 0; c < DesignerColumnCount; ++c) {
        const std::string n = std::to_string(c);
        store.WriteInt(s, "Col" + n, settings.ColWidths[c]);
        store.WriteInt(s, "ColUnits" + n, settings.ColUnits[c]);
    }
}

/*
 * Converts between a live window and its stored placement record. recordOf reads the
 * frame-inclusive corner, the frameless size, the visibility and a normal, minimised or maximised
 * state. RestorePlacement passes the current record and the primary screen size to
 * ReadPlacementRecord, then applies position, optional size, optional visibility and finally the
 * state. SavePlacement writes recordOf's record. Both open the store under the given key, or the
 * program's key when that is empty, with the window's object name as subkey.
 */
#include "TxPlacement.h"

#include "TxAppPaths.h"
#include "TxSettingsStore.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

std::string keyOrProgramKey(const std::string &settingsKey)
{
    return settingsKey.empty() ? ProgramSettingsKey() : settingsKey;
}

int winStateOf(Qt::WindowStates states)
{
    // Minimised is tested first, so a window carrying both flags counts as minimised.
    if (states & Qt::WindowMinimized)
        return wsMinimized;
    if (states & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

Qt::WindowStates windowStatesOf(int winState, Qt::WindowStates current)
{
    // Only the minimise and maximise bits are replaced; any other flags of the current state are
    // kept, and wsNormal simply clears both.
    current &= ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (winState == wsMinimized)
        return current | Qt::WindowMinimized;
    if (winState == wsMaximized)
        return current | Qt::WindowMaximized;
    return current;
}

TPlacementRecord recordOf(const QWidget &window)
{
    TPlacementRecord record;
    const int state = winStateOf(window.windowState());
    // Outside the normal state the geometry is the desktop's; the normal one is what comes back.
    const QRect client = state == wsNormal ? window.geometry() : window.normalGeometry();
    // The client corner minus pos() is the frame's size at the top left; a client at (108,131)
    // with pos (100,100) gives (8,31), so Left and Top are stored as 100 and 100.
    const QPoint frameOffset = window.geometry().topLeft() - window.pos();
    record.Left = client.x() - frameOffset.x();
    record.Top = client.y() - frameOffset.y();
    record.Width = client.width();
    record.Height = client.height();
    record.Visible = window.isVisible();
    record.WinState = state;
    return record;
}

} // namespace

void RestorePlacement(QWidget &window, bool withVisibility, bool withSize,
                      const std::string &settingsKey)
{
    const TSettingsStore store(keyOrProgramKey(settingsKey));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, INT_MAX / 2 each way is passed on and also caps the restored size.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(INT_MAX / 2, INT_MAX / 2);
    const TPlacementRecord current = recordOf(window);
    const TPlacementRecord record
        = ReadPlacementRecord(store, window.objectName().toStdString(), current, withVisibility,
                              withSize, screenSize.width(), screenSize.height());
    window.move(record.Left, record.Top);
    if (withSize) {
        // No desktop makes a window larger than its screens together; a damaged record that asks
        // for more would have the window painted into a picture of that size.
        const QSize desktop = screen ? screen->virtualSize() : screenSize;
        window.resize(std::min(record.Width, desktop.width()),
                      std::min(record.Height, desktop.height()));
    }
    if (withVisibility)
        window.setVisible(record.Visible);
    // The state comes last, so the move and resize act on the normal geometry the window returns
    // to when un-minimised or un-maximised.
    window.setWindowState(windowStatesOf(record.WinState, window.windowState()));
}

void SavePlacement(const QWidget &window, const std::string &settingsKey)
{
    TSettingsStore store(keyOrProgramKey(settingsKey));
    WritePlacementRecord(store, window.objectName().toStdString(), recordOf(window));
}

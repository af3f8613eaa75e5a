#pragma once

// Restoring and saving a window's placement record (see WindowPlacement.h). The record's subkey
// is the window's object name ("CompositeEdForm", "SelectSectionForm", "QuilletForm") below the
// running program's settings key.
//
// "Left" and "Top" are the outer corner, frame included, as the desktop places the window.
// "Width" and "Height" are the window's own size without the frame the window manager adds: that
// frame is unknown until a window has been shown, and restoring a size that includes it before
// the first showing would grow the window by the frame at every start.

#include <string>

class QWidget;

// Restores the window's record: position always, size when withSize (no larger than the
// desktop), visibility when withVisibility, then the window state. `settingsKey` defaults to the
// program's own key.
void RestorePlacement(QWidget &window, bool withVisibility, bool withSize,
                      const std::string &settingsKey = {});

// Stores the window's record; a maximised or minimised window stores its normal position and size
// with its state, so that it comes back to them when the user restores it.
void SavePlacement(const QWidget &window, const std::string &settingsKey = {});

#pragma once

// Navigation arithmetic of the grid controls: what a key does to the current cell and the first
// shown cell, how a scroll request steps the first shown cell, which way a drag selection
// scrolls, and where indices go when a row or column moves. Plain functions over plain data,
// beside the layout arithmetic of GridLayout.h; the widgets only gather the inputs and apply
// the results.

#include "GridLayout.h"

#include <cstdint>

// Requests a scroll bar sends, in the order of their codes.
enum TxScrollCode : uint8_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition, // thumb released at a position
    scTrack,    // thumb being dragged
    scTop,
    scBottom,
    scEndScroll
};

// Directions of automatic scrolling while the mouse selects outside the cells; a set of bits.
enum TxScrollDirection : uint8_t { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };

// The keys the grid's key table knows; every other key is None.
enum class GridKey : uint8_t { None, Up, Down, Left, Right, PageUp, PageDown, Home, End, Tab, F2 };

// What the key table reads of a grid.
struct GridKeyState
{
    CellPoint current;
    CellPoint topLeft;
    CellPoint maxTopLeft; // the largest first cell for the last cell (the maximum top-left)
    int32_t fixedCols = 0;
    int32_t fixedRows = 0;
    int32_t colCount = 1;
    int32_t rowCount = 1;
    int32_t pageWidth = 1;    // last whole column - first column, at least 1
    int32_t pageHeight = 1;   // last whole row - first row, at least 1
    int32_t lastWholeRow = 0; // Vert.LastWholeCell
    bool rowSelect = false;
    bool rightToLeft = false;
};

// What a key asks for: the new current and first shown cells (both clamped), whether the anchor
// moves with the current cell, whether editor mode starts, and whether the whole grid repaints.
struct GridKeyMove
{
    CellPoint current;
    CellPoint topLeft;
    bool moveAnchor = true;
    bool showEditor = false;
    bool repaintAll = false;
};

GridKeyMove keyMove(const GridKeyState &state, GridKey key, bool shift, bool ctrl, bool alt);

// One scroll request on one axis: the new first cell, stepped from `first` and clamped to
// lo..hi (hi below lo counts as lo). Cells of no size are passed over in one request. `factor`
// is -1 for a mirrored horizontal bar, else 1; `position` is the thumb position 0..127; a
// dragged thumb moves the grid only with thumb tracking.
int32_t scrollStep(const AxisLayout &axis, TxScrollCode code, int32_t first, int32_t lo, int32_t hi,
                   int factor, int position, bool thumbTracking);

// One scroll request on the pixel offset of a one-column grid whose column is `width` wide in
// `space` pixels of room; line steps move by `charWidth`. Clamped to 0..max(0, width - space).
int32_t pixelScrollOffset(TxScrollCode code, int32_t offset, int32_t width, int32_t space,
                          int32_t charWidth, int factor, int position, bool thumbTracking);

// The directions a drag selection scrolls in with the mouse at client point (x, y): towards
// every side where the point lies outside the scrollable cells.
uint8_t autoScrollDirections(const GridLayout &layout, int32_t x, int32_t y, int32_t clientWidth,
                             bool rightToLeft);

// The anchor moved one cell in each of the directions, within the scrollable cells.
CellPoint autoScrollAnchor(CellPoint anchor, uint8_t directions, int32_t fixedCols,
                           int32_t fixedRows, int32_t colCount, int32_t rowCount);

// Where index `p` ends up when the entry at `from` moves to `to`: the moved entry goes to `to`,
// the entries between shift one place towards `from`.
int32_t shiftedIndex(int32_t p, int32_t from, int32_t to);

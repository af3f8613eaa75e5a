#pragma once

// Arithmetic of the edit grid's editing aids: where the buttons beside the selected cell go, and
// where and how large the pull-down list of an enumerated cell is. Plain functions over pixel
// rectangles (GridRect, exclusive right and bottom); no widget in sight.

#include "GridLayout.h"

#include <span>

// The property-editor or pull-down button of a cell: a square whose side is the cell's height
// (its row's height). Its right edge lies one pixel past the cell's right edge, over the grid
// line, and its top at the cell's top. `cell` is in the grid's client coordinates; (originX,
// originY) is where the client area starts in the coordinates the button is placed in (the
// frame's width when the button sits on the grid itself). A cell not on screen gives no
// rectangle (all zeros).
GridRect AidButtonRect(const GridRect &cell, int originX, int originY);

// The spin buttons of a cell: the up button as wide as the cell is high and half as high
// (rounded, halves to even), placed as AidButtonRect; the down button of the same size directly
// below it.
struct SpinButtonRects
{
    GridRect Up;
    GridRect Down;
};
SpinButtonRects SpinButtonsRect(const GridRect &cell, int originX, int originY);

// What the pull-down list of a cell needs to know.
struct PullDownListParams
{
    GridRect Cell;   // the cell, in the grid's client coordinates
    int OriginX = 0; // the grid's client origin on screen
    int OriginY = 0;
    int GridLineWidth = 1;
    int DefaultRowHeight = 16; // the list opens this far below the cell's top, past the line
    int ItemHeight = 16;
    int FrameWidth = 1;              // the list's border, on each side
    std::span<const int> TextWidths; // of the items, in pixels, in list order
    GridRect Screen;                 // the available screen area; empty for no limit
};

struct PullDownListGeometry
{
    // The list's window: left at the cell's left plus the line width, top just below the cell,
    // height item height x (the smaller of the item count and 5, plus 1), width the line width
    // plus the cell's width, widened to fit each item whose text width plus 8 stays below 200.
    GridRect Rect;
    // The list shows whole items only: the height it takes is its border and as many whole
    // items as the requested height holds inside it (at least one).
    int ShownHeight = 0;
};

// Where the list goes. A list that would pass the screen's bottom opens above the cell instead,
// and one that would pass its right edge moves left, so that it never opens off the screen.
PullDownListGeometry PullDownListRect(const PullDownListParams &params);

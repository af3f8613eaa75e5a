#pragma once

// Layout arithmetic of the grid controls: plain functions over the sizes of one axis. Nothing
// here knows about widgets; the grid makes a fresh snapshot from its arrays at every use.

#include <cstdint>
#include <stdexcept>

// The largest width or height of a cell in pixels (Qt's largest widget size); larger sizes are
// clamped to it, so that the layout sums stay far from the integer limits.
constexpr int32_t MaxCellSize = 16777215;

// Raised for bad requests to a grid (indices, fixed counts, array sizes).
class EInvalidGridOperation : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A cell: X is the column, Y the row, both counted from 0 including the fixed ones.
struct CellPoint
{
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const CellPoint &, const CellPoint &) = default;
};

// The inclusive block of columns Left..Right and rows Top..Bottom.
struct CellRange
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const CellRange &, const CellRange &) = default;
};

// A pixel rectangle with exclusive Right and Bottom; all zeros means "not on screen".
struct GridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool isEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const GridRect &, const GridRect &) = default;
};

// The sizes of the cells on one axis: an optional per-index array and the default for every
// index the array does not cover.
struct AxisSizes
{
    const int32_t *sizes = nullptr;
    int32_t count = 0;
    int32_t defaultSize = 0;
    int32_t operator()(int32_t i) const
    {
        return (sizes && i >= 0 && i < count) ? sizes[i] : defaultSize;
    }
};

// What one axis of a grid is made of, as the grid's properties give it.
struct AxisParams
{
    int32_t lineWidth = 0; // the grid line width when either line option of the axis is set
    int32_t fixedCount = 0;
    int32_t firstScrollCell = 0;
    int32_t cellCount = 0;
    AxisSizes sizes;
};

// A snapshot of one axis for one client extent; never stored beyond the call that made it.
struct AxisLayout
{
    int32_t LineWidth = 0;
    int32_t FixedEnd = 0;
    int32_t CellsEnd = 0;
    int32_t ClientExtent = 0;
    int32_t LastWholeCell = 0;
    int32_t WholeCellsEnd = 0;
    int32_t FixedCount = 0;
    int32_t FirstScrollCell = 0;
    int32_t CellCount = 0;
    AxisSizes Sizes;
    int32_t CellSize(int32_t i) const { return Sizes(i); }
};

struct GridLayout
{
    AxisLayout Horz; // columns, x
    AxisLayout Vert; // rows, y
};

AxisLayout makeAxisLayout(const AxisParams &params, int32_t extent);

// The largest first scrollable cell that still shows `target` (on an axis or on both).
int32_t largestFirstCell(const AxisLayout &axis, int32_t target);
CellPoint largestFirstCell(const GridLayout &layout, CellPoint target);

// The cell under a position, -1 when none; a position on the line after a cell is that cell.
int32_t cellAtPosition(const AxisLayout &axis, int32_t p);
// Both indices -1 when either is.
CellPoint cellAtPoint(const GridLayout &layout, int32_t x, int32_t y);

// Start pixel of a cell: 0 for scrolled-off cells and for cells that start past the client.
int32_t cellStart(const AxisLayout &axis, int32_t index);

// Pixel rectangle of a block of cells, all zeros when nothing of it is on screen.
GridRect rangeRect(const GridLayout &layout, const CellRange &range, bool includeLines);

// Rectangles to repaint when a selection rectangle changes from `before` to `after`: both when
// they do not meet, else the strips of their union outside their intersection. Returns the count.
int selectionDifference(const GridRect &before, const GridRect &after, GridRect out[4]);

// Sum of (size + line) over the cells from `from` up to `to` (exclusive), negative when `to` lies
// before `from`; stops once the magnitude passes `limit`.
int64_t axisDistance(const AxisLayout &axis, int32_t from, int32_t to, int64_t limit);

// Result of the sizing hot-zone test on one axis.
struct AxisSizingHit
{
    bool hit = false;
    int32_t index = -1;
    int32_t position = 0;
    int32_t offset = 0;
};
AxisSizingHit axisSizingHit(const AxisLayout &axis, int32_t p);

// Scroll bar position 0..127 of a first cell between the fixed count and the largest first cell.
int scrollBarPosition(int32_t first, int32_t fixedCount, int32_t maxFirst);
// First cell for a thumb position 0..127, `reversed` for a mirrored horizontal bar.
int32_t thumbToFirstCell(int position, int32_t minFirst, int32_t maxFirst, bool reversed);

// The size a cell gets when a sizing drag ends with its far boundary at `linePosition`: that
// position minus the start of the cell. Fixed and scrolled-off cells are not sized by dragging.
int64_t sizeAtLine(const AxisLayout &axis, int32_t index, int32_t linePosition);

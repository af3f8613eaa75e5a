#include "GridLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A pixel position kept within 32 bits; sums of many huge cells saturate instead of wrapping.
int32_t saturated(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

AxisLayout makeAxisLayout(const AxisParams &params, int32_t extent)
{
    AxisLayout a;
    a.LineWidth = params.lineWidth;
    a.FixedCount = params.fixedCount;
    a.FirstScrollCell = params.firstScrollCell;
    a.CellCount = params.cellCount;
    a.Sizes = params.sizes;
    int64_t fixedEnd = 0;
    for (int32_t i = 0; i < a.FixedCount; ++i)
        fixedEnd += int64_t(a.CellSize(i)) + a.LineWidth;
    a.FixedEnd = saturated(fixedEnd);
    a.ClientExtent = extent;
    a.CellsEnd = a.FixedEnd;
    a.WholeCellsEnd = a.FixedEnd;
    a.LastWholeCell = a.FirstScrollCell;
    int64_t cellsEnd = a.FixedEnd;
    for (int32_t i = a.FirstScrollCell; i < a.CellCount; ++i) {
        cellsEnd += int64_t(a.CellSize(i)) + a.LineWidth;
        // A cell whose line only just passes the edge still counts as whole.
        if (cellsEnd > int64_t(extent) + a.LineWidth) {
            a.CellsEnd = extent;
            break;
        }
        a.CellsEnd = saturated(cellsEnd);
        a.LastWholeCell = i;
        a.WholeCellsEnd = a.CellsEnd;
    }
    return a;
}

int32_t largestFirstCell(const AxisLayout &axis, int32_t target)
{
    int32_t result = target;
    int64_t room = int64_t(axis.ClientExtent) + axis.LineWidth;
    for (int32_t i = target; i >= axis.FixedCount; --i) {
        const int32_t size = axis.CellSize(i);
        if (size <= 0)
            continue;
        room -= int64_t(size) + axis.LineWidth;
        if (room < axis.FixedEnd) {
            if (result == target && axis.CellSize(target) <= 0)
                result = i;
            break;
        }
        result = i;
    }
    return result;
}

CellPoint largestFirstCell(const GridLayout &layout, CellPoint target)
{
    return {largestFirstCell(layout.Horz, target.X), largestFirstCell(layout.Vert, target.Y)};
}

int32_t cellAtPosition(const AxisLayout &axis, int32_t p)
{
    int32_t first = 0;
    int32_t last = axis.FixedCount - 1;
    int64_t end = 0;
    if (p >= axis.FixedEnd) {
        first = axis.FirstScrollCell;
        last = axis.CellCount - 1;
        end = axis.FixedEnd;
    }
    for (int32_t i = first; i <= last; ++i) {
        end += int64_t(axis.CellSize(i)) + axis.LineWidth;
        if (p < end)
            return i;
    }
    return -1;
}

CellPoint cellAtPoint(const GridLayout &layout, int32_t x, int32_t y)
{
    CellPoint c{cellAtPosition(layout.Horz, x), cellAtPosition(layout.Vert, y)};
    if (c.X < 0 || c.Y < 0)
        return {-1, -1};
    return c;
}

namespace {

bool scrolledOff(const AxisLayout &a, int32_t i)
{
    return i >= a.FixedCount && i < a.FirstScrollCell;
}

// Where a shown (fixed or scrollable) cell starts, not cut at the client edge. The walk stops
// once it is past the edge: beyond it the exact figure no longer matters. `stepped`: the cell is
// not the first of its part (fixed or scrollable), so the walk passed at least one cell.
struct ShownStart
{
    int64_t pos;
    bool stepped;
};

ShownStart shownStart(const AxisLayout &a, int32_t index)
{
    int64_t pos = 0;
    int32_t first = 0;
    if (index >= a.FirstScrollCell) {
        pos = a.FixedEnd;
        first = a.FirstScrollCell;
    }
    for (int32_t i = first; i < index && pos <= a.ClientExtent; ++i)
        pos += int64_t(a.CellSize(i)) + a.LineWidth;
    return {pos, index > first};
}

} // namespace

int32_t cellStart(const AxisLayout &axis, int32_t index)
{
    if (scrolledOff(axis, index))
        return 0;
    // A cell that begins past the client edge starts at 0, as one scrolled off does; the first
    // cell of a part keeps its place.
    const ShownStart start = shownStart(axis, index);
    return start.stepped && start.pos > axis.ClientExtent ? 0 : int32_t(start.pos);
}

namespace {

// Works out one axis of a range rectangle; false when the range is wholly scrolled off.
bool rangeAxis(const AxisLayout &a, int32_t lo, int32_t hi, bool includeLines, int &start, int &end)
{
    if (scrolledOff(a, lo)) {
        if (scrolledOff(a, hi))
            return false;
        lo = a.FirstScrollCell;
    }
    // A range that starts at or past the client edge has nothing on screen; its start would
    // read as 0 and give a rectangle over the cells at the other edge.
    if (shownStart(a, lo).pos >= a.ClientExtent)
        return false;
    if (hi > a.LastWholeCell) {
        hi = a.LastWholeCell;
        if (a.LastWholeCell < a.CellCount - 1) {
            ++hi;
            if (cellStart(a, hi) == 0)
                --hi;
        }
    }
    start = cellStart(a, lo);
    int64_t e = cellStart(a, hi);
    if (e == 0)
        e = int64_t(start) + a.CellSize(lo);
    else
        e += a.CellSize(hi);
    e = std::min<int64_t>(e, a.ClientExtent);
    if (includeLines)
        e += a.LineWidth;
    end = int(e);
    return true;
}

} // namespace

GridRect rangeRect(const GridLayout &layout, const CellRange &range, bool includeLines)
{
    GridRect r;
    if (range.Left > range.Right || range.Top > range.Bottom
        || range.Left > layout.Horz.LastWholeCell + 1 || range.Top > layout.Vert.LastWholeCell + 1)
        return r;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!rangeAxis(layout.Horz, range.Left, range.Right, includeLines, left, right))
        return r;
    if (!rangeAxis(layout.Vert, range.Top, range.Bottom, includeLines, top, bottom))
        return r;
    return {left, top, right, bottom};
}

int selectionDifference(const GridRect &before, const GridRect &after, GridRect out[4])
{
    const GridRect meet{std::max(before.Left, after.Left), std::max(before.Top, after.Top),
                        std::min(before.Right, after.Right), std::min(before.Bottom, after.Bottom)};
    int n = 0;
    if (meet.isEmpty()) {
        out[n++] = before;
        out[n++] = after;
        return n;
    }
    const GridRect all{std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                       std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)};
    const GridRect strips[4] = {
        {all.Left, all.Top, meet.Left, all.Bottom},      // left of the intersection
        {meet.Left, all.Top, meet.Right, meet.Top},      // above
        {meet.Right, all.Top, all.Right, all.Bottom},    // right
        {meet.Left, meet.Bottom, meet.Right, all.Bottom} // below
    };
    for (const GridRect &s : strips)
        if (!s.isEmpty())
            out[n++] = s;
    return n;
}

int64_t axisDistance(const AxisLayout &axis, int32_t from, int32_t to, int64_t limit)
{
    int64_t sum = 0;
    const int32_t lo = std::min(from, to);
    const int32_t hi = std::max(from, to);
    for (int32_t i = lo; i < hi && sum <= limit; ++i)
        sum += int64_t(axis.CellSize(i)) + axis.LineWidth;
    return to > from ? -sum : sum;
}

AxisSizingHit axisSizingHit(const AxisLayout &axis, int32_t p)
{
    int32_t range = axis.LineWidth;
    int32_t back = 0;
    if (axis.LineWidth < 7) {
        range = 7;
        back = (7 - axis.LineWidth) / 2;
    }
    int64_t line = axis.FixedEnd;
    for (int32_t i = axis.FirstScrollCell; i < axis.CellCount; ++i) {
        line += axis.CellSize(i);
        if (line > axis.CellsEnd)
            break;
        if (line - back <= p && p <= line - back + range)
            return {true, i, int32_t(line), int32_t(line - p)};
        line += axis.LineWidth;
    }
    if (axis.CellsEnd == axis.ClientExtent && axis.ClientExtent - back <= p
        && p <= axis.ClientExtent)
        return {true, axis.LastWholeCell + 1, axis.ClientExtent, axis.ClientExtent - p};
    return {};
}

int scrollBarPosition(int32_t first, int32_t fixedCount, int32_t maxFirst)
{
    const int64_t span = int64_t(maxFirst) - fixedCount;
    if (span == 0)
        return 0;
    return int(std::lround(double(int64_t(first) - fixedCount) * 127.0 / double(span)));
}

int32_t thumbToFirstCell(int position, int32_t minFirst, int32_t maxFirst, bool reversed)
{
    const double step = double(position) * double(int64_t(maxFirst) - minFirst) / 127.0;
    if (reversed)
        return int32_t(maxFirst - std::lround(step));
    return int32_t(minFirst + std::lround(step));
}

int64_t sizeAtLine(const AxisLayout &axis, int32_t index, int32_t linePosition)
{
    int64_t start = axis.FixedEnd;
    for (int32_t i = axis.FirstScrollCell; i < index; ++i)
        start += int64_t(axis.CellSize(i)) + axis.LineWidth;
    return linePosition - start;
}

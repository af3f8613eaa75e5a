/*
 * Turns key presses and scroll requests into new cell indices and offsets for a grid, keeping no
 * state between calls. keyMove works on a snapshot of the grid's cells and page sizes and clamps
 * what it returns. scrollStep and pixelScrollOffset apply one scroll request to one axis.
 * autoScrollDirections finds where a drag selection scrolls and autoScrollAnchor moves the anchor
 * that way. shiftedIndex maps an index across a row or column move.
 */
#include "GridMoves.h"

#include <algorithm>

GridKeyMove keyMove(const GridKeyState &s, GridKey key, bool shift, bool ctrl, bool alt)
{
    GridKeyMove m;
    CellPoint c = s.current;
    CellPoint t = s.topLeft;
    // In right-to-left layout r is -1, so Left moves to higher columns and Right to lower ones.
    const int32_t r = s.rightToLeft ? -1 : 1;
    bool shiftHeld = shift;
    switch (key) {
    case GridKey::Up:
        // With Ctrl the arrow scrolls the first shown row and leaves the current cell where it is;
        // the clamps below keep both in range.
        ctrl ? --t.Y : --c.Y;
        break;
    case GridKey::Down:
        ctrl ? ++t.Y : ++c.Y;
        break;
    case GridKey::Left:
    case GridKey::Right: {
        const int32_t dir = key == GridKey::Left ? -r : r;
        // Ctrl pages both the current and the first shown column by pageWidth, and does nothing
        // under row select. Without Ctrl, row select turns Left and Right into moves to the
        // previous and next row.
        if (ctrl) {
            if (!s.rowSelect) {
                c.X += dir * s.pageWidth;
                t.X += dir * s.pageWidth;
            }
        } else if (s.rowSelect) {
            c.Y += dir;
        } else {
            c.X += dir;
        }
        break;
    }
    case GridKey::PageUp:
        if (ctrl) {
            c.Y = s.topLeft.Y;
        } else {
            c.Y -= s.pageHeight;
            t.Y -= s.pageHeight;
        }
        break;
    case GridKey::PageDown:
        if (ctrl) {
            c.Y = s.lastWholeRow;
        } else {
            c.Y += s.pageHeight;
            t.Y += s.pageHeight;
        }
        break;
    case GridKey::Home:
        if (ctrl) {
            c = {s.fixedCols, s.fixedRows};
            m.repaintAll = s.rightToLeft;
        } else if (s.rowSelect) {
            c.Y = s.fixedRows;
        } else {
            c.X = s.fixedCols;
        }
        break;
    case GridKey::End:
        if (ctrl) {
            c = {s.colCount - 1, s.rowCount - 1};
            m.repaintAll = s.rightToLeft;
        } else if (s.rowSelect) {
            c.Y = s.rowCount - 1;
        } else {
            c.X = s.colCount - 1;
        }
        break;
    // Tab wraps from the last column to the first scrollable column of the next row, and from the
    // last row to the first scrollable row. For example, with 5 columns, 1 of them fixed, and
    // enough rows, it moves from (4, 2) to (1, 3). Shift+Tab wraps backwards the same way.
    case GridKey::Tab:
        if (!ctrl && !alt) {
            if (shiftHeld) {
                if (--c.X < s.fixedCols) {
                    c.X = s.colCount - 1;
                    if (--c.Y < s.fixedRows)
                        c.Y = s.rowCount - 1;
                }
                // The move to the previous cell sets the anchor.
                shiftHeld = false;
            } else if (++c.X >= s.colCount) {
                c.X = s.fixedCols;
                if (++c.Y >= s.rowCount)
                    c.Y = s.fixedRows;
            }
        }
        break;
    case GridKey::F2:
        m.showEditor = !ctrl;
        break;
    case GridKey::None:
        break;
    }
    // std::max lifts each upper bound to the fixed count when there is no scrollable cell, because
    // std::clamp requires the low bound not to lie above the high one.
    m.topLeft = {std::clamp(t.X, s.fixedCols, std::max(s.fixedCols, s.maxTopLeft.X)),
                 std::clamp(t.Y, s.fixedRows, std::max(s.fixedRows, s.maxTopLeft.Y))};
    m.current = {std::clamp(c.X, s.fixedCols, std::max(s.fixedCols, s.colCount - 1)),
                 std::clamp(c.Y, s.fixedRows, std::max(s.fixedRows, s.rowCount - 1))};
    // Shift held keeps the anchor in place, so the selection stretches to the new current cell.
    m.moveAnchor = !shiftHeld;
    return m;
}

int32_t scrollStep(const AxisLayout &a, TxScrollCode code, int32_t v, int32_t lo, int32_t hi,
                   int factor, int position, bool thumbTracking)
{
    hi = std::max(lo, hi);
    // Both page sizes are at least 1, so a page request always moves. For example, v = 10 with
    // LastWholeCell = 18 pages down to 18.
    const int32_t pageUp = std::max(1, v - largestFirstCell(a, v));
    const int32_t pageDown = std::max(1, a.LastWholeCell - v);
    int64_t next = v;
    for (;;) {
        // A request that sets a fixed value (top, bottom, position) or does nothing yields the
        // same value on a second pass, and the comparison with before stops the loop there. Only
        // line and page steps repeat over zero-size cells.
        const int64_t before = next;
        switch (code) {
        case scLineUp:
            next -= factor;
            break;
        case scLineDown:
            next += factor;
            break;
        case scPageUp:
            next -= int64_t(factor) * pageUp;
            break;
        case scPageDown:
            next += int64_t(factor) * pageDown;
            break;
        case scTrack:
            if (!thumbTracking)
                break;
            [[fallthrough]];
        case scPosition:
            next = thumbToFirstCell(position, lo, hi, factor < 0);
            break;
        case scTop:
            next = lo;
            break;
        case scBottom:
            next = hi;
            break;
        default:
            break;
        }
        // Cells of no size are passed over in one request.
        if (next <= lo || next >= hi || a.CellSize(int32_t(next)) > 0 || next == before)
            break;
    }
    // The arithmetic stays 64-bit until this clamp, so factor times a page size cannot overflow.
    return int32_t(std::clamp<int64_t>(next, lo, hi));
}

int32_t pixelScrollOffset(TxScrollCode code, int32_t offset, int32_t width, int32_t space,
                          int32_t charWidth, int factor, int position, bool thumbTracking)
{
    int64_t next = offset;
    switch (code) {
    case scLineUp:
        next -= int64_t(charWidth) * factor;
        break;
    case scLineDown:
        next += int64_t(charWidth) * factor;
        break;
    case scPageUp:
        next -= int64_t(space) * factor;
        break;
    case scPageDown:
        next += int64_t(space) * factor;
        break;
    case scTrack:
        if (!thumbTracking)
            break;
        [[fallthrough]];
    case scPosition:
        // For a mirrored bar the position counts from the far end: width 500, space 200 and
        // position 50 give offset 300 - 50 = 250.
        next = factor < 0 ? (int64_t(width) - space) - position : position;
        break;
    case scTop:
        next = 0;
        break;
    case scBottom:
        next = int64_t(width) - space;
        break;
    default:
        break;
    }
    // The upper bound is never negative, so a column no wider than the room always gives 0.
    return int32_t(std::clamp<int64_t>(next, 0, std::max<int64_t>(0, int64_t(width) - space)));
}

uint8_t autoScrollDirections(const GridLayout &l, int32_t x, int32_t y, int32_t clientWidth,
                             bool rightToLeft)
{
    uint8_t dirs = 0;
    // The fixed columns sit at the right edge here, so the limits are mirrored by clientWidth:
    // with width 400 and FixedEnd 50, any x above 350 scrolls left.
    if (rightToLeft) {
        if (x < clientWidth - l.Horz.WholeCellsEnd)
            dirs |= sdRight;
        if (x > clientWidth - l.Horz.FixedEnd)
            dirs |= sdLeft;
    } else {
        if (x < l.Horz.FixedEnd)
            dirs |= sdLeft;
        if (x > l.Horz.WholeCellsEnd)
            dirs |= sdRight;
    }
    if (y < l.Vert.FixedEnd)
        dirs |= sdUp;
    if (y > l.Vert.WholeCellsEnd)
        dirs |= sdDown;
    return dirs;
}

CellPoint autoScrollAnchor(CellPoint a, uint8_t directions, int32_t fixedCols, int32_t fixedRows,
                           int32_t colCount, int32_t rowCount)
{
    if ((directions & sdLeft) && a.X > fixedCols)
        --a.X;
    if ((directions & sdRight) && a.X < colCount - 1)
        ++a.X;
    if ((directions & sdUp) && a.Y > fixedRows)
        --a.Y;
    if ((directions & sdDown) && a.Y < rowCount - 1)
        ++a.Y;
    return a;
}

// For example, moving 2 to 5 maps 3, 4, 5 to 2, 3, 4, and moving 5 to 2 maps 2, 3, 4 to 3, 4, 5;
// indices outside the span stay where they are.
int32_t shiftedIndex(int32_t p, int32_t from, int32_t to)
{
    if (p == from)
        return to;
    if (from < to && p > from && p <= to)
        return p - 1;
    if (from > to && p >= to && p < from)
        return p + 1;
    return p;
}

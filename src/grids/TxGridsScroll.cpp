// The grid core's scrolling: the first shown cell, scrolling window content, bringing cells into
// view, the scroll bars and their requests, one-column pixel scrolling and count changes.

#include "TxGrids.h"
#include "TxGrids_p.h"

#include <QFontMetrics>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>

using namespace TxGridsPrivate;

// Scrolling

void TxCustomGrid::SetTopLeft(int32_t col, int32_t row)
{
    // Never a fixed cell, and never so far that the last cells leave the client empty.
    const CellPoint largest = LargestFirstCell({m_colCount - 1, m_rowCount - 1});
    // The lower bound is the fixed count; the upper is the largest first cell, never below the
    // fixed count. Example: one fixed column and a largest first cell of 0 clamp to 1.
    col = std::clamp(col, m_fixedCols, std::max(m_fixedCols, largest.X));
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, largest.Y));
    // An unchanged cell means no flush and no scroll.
    if (col == m_topLeft.X && row == m_topLeft.Y)
        return;
    // This runs while m_topLeft still holds the old cell.
    FlushPendingPaints();
    const CellPoint old = m_topLeft;
    m_topLeft = {col, row};
    TopLeftMoved(old);
}

// Syncs the bars with the new first cell. It then moves the window content by the pixel distance
// between the old and new first cells, or repaints everything, and then calls AfterTopLeftChange.
void TxCustomGrid::TopLeftMoved(CellPoint oldTopLeft)
{
    UpdateScrollPos();
    const GridLayout l = Layout();
    const int64_t roomH = l.Horz.CellsEnd - l.Horz.FixedEnd;
    const int64_t roomV = l.Vert.CellsEnd - l.Vert.FixedEnd;
    const int64_t dx = axisDistance(l.Horz, oldTopLeft.X, m_topLeft.X, roomH);
    const int64_t dy = axisDistance(l.Vert, oldTopLeft.Y, m_topLeft.Y, roomV);
    // A jump larger than the scrollable room leaves no old pixels on screen, so the whole grid is
    // repainted instead of scrolled.
    if (std::abs(dx) > roomH || std::abs(dy) > roomV)
        InvalidateGrid();
    else
        ScrollData(l, int(dx), int(dy));
    AfterTopLeftChange();
}

// Moves pixels that are already painted. The fixed corner stays put. With both directions, the
// fixed top band moves only sideways, the fixed left band only up and down, and the body both
// ways.
void TxCustomGrid::ScrollData(const GridLayout &l, int dx, int dy)
{
    // Without a window or without movement nothing happens.
    if (!HandleAllocated() || (dx == 0 && dy == 0))
        return;
    const int w = l.Horz.ClientExtent;
    const int h = l.Vert.ClientExtent;
    const int fx = l.Horz.FixedEnd;
    const int fy = l.Vert.FixedEnd;
    const bool rtl = isRightToLeft();
    auto move = [&](int mx, int my, const GridRect &r) {
        QRect q = toQRect(r);
        if (rtl) {
            // The rectangle is flipped into device coordinates and the x distance negated.
            // Example: width 300, columns 40 to 300 become device x 0 to 260.
            q = QRect(w - r.Right, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            mx = -mx;
        }
        if (!q.isEmpty())
            viewport()->scroll(mx, my, q);
    };
    if (dy == 0) {
        move(dx, 0, {fx, 0, w, h});
    } else if (dx == 0) {
        move(0, dy, {0, fy, w, h});
    } else {
        move(dx, 0, {fx, 0, w, fy});
        move(0, dy, {0, fy, fx, h});
        move(dx, dy, {fx, fy, w, h});
    }
    // In row-select mode the selected range is repainted, since its single focus rectangle moved
    // with the pixels.
    if (m_options & xgoRowSelect)
        InvalidateRange(SelectedRange());
}

// Moves the first shown cell only as far as needed to show cell wholly. A cell before the first
// shown one becomes the first; a cell past the last whole one yields the largest first cell that
// still shows it. Fixed cells are skipped.
void TxCustomGrid::ScrollIntoView(CellPoint cell)
{
    if (!HandleAllocated())
        return;
    const GridLayout l = Layout();
    if (cell.X > l.Horz.LastWholeCell || cell.X < m_topLeft.X || cell.Y > l.Vert.LastWholeCell
        || cell.Y < m_topLeft.Y) {
        const CellPoint largest = largestFirstCell(l, cell);
        FlushPendingPaints();
        const CellPoint old = m_topLeft;
        // A fixed cell never becomes the first scrollable one.
        if (cell.X < m_topLeft.X)
            m_topLeft.X = std::max(cell.X, m_fixedCols);
        else if (cell.X > l.Horz.LastWholeCell)
            m_topLeft.X = std::max(largest.X, m_fixedCols);
        if (cell.Y < m_topLeft.Y)
            m_topLeft.Y = std::max(cell.Y, m_fixedRows);
        else if (cell.Y > l.Vert.LastWholeCell)
            m_topLeft.Y = std::max(largest.Y, m_fixedRows);
        if (!(m_topLeft == old))
            TopLeftMoved(old);
    }
}

// Writes m_topLeft, or the pixel offset, into the bars. m_lastHorzPos and m_lastVertPos keep the
// values, so the bar handlers can put the thumb back.
void TxCustomGrid::UpdateScrollPos()
{
    if (!HandleAllocated() || ScrollBars() == ssNone)
        return;
    const GridLayout l = Layout();
    const CellPoint largest = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    const bool rtl = isRightToLeft();
    auto write = [](QScrollBar *bar, int pos) {
        // The value is compared first, so an unchanged bar is left alone.
        if (bar->value() != pos)
            bar->setValue(pos);
    };
    if (ScrollBars() == ssHorizontal || ScrollBars() == ssBoth) {
        // With one column the horizontal bar counts pixels of that column, not cells.
        if (m_colCount == 1) {
            const int width = ColWidths(0);
            const int space = ClientWidth() - l.Horz.FixedEnd;
            // Example: a column 500 wide, 300 pixels of space and an offset of 250: 300 > 250, so
            // it scrolls to 500 - 300 = 200 and stops here.
            if (m_colPixelOffset > 0 && space > width - m_colPixelOffset) {
                // The window grew: pull the column back so no empty space shows at its end.
                PixelScroll(scPosition, width - space, rtl ? -1 : 1);
                return;
            }
            // Right-to-left, the bar reads from the other end: width 500, space 300 and offset 50
            // give 150.
            m_lastHorzPos = rtl ? (width - space) - m_colPixelOffset : m_colPixelOffset;
        } else {
            const int p = scrollBarPosition(m_topLeft.X, m_fixedCols, largest.X);
            // Cell positions go onto the 0 to 127 range that UpdateScrollRange sets, reversed
            // right-to-left.
            m_lastHorzPos = rtl ? 127 - p : p;
        }
        write(horizontalScrollBar(), m_lastHorzPos);
    }
    if (ScrollBars() == ssVertical || ScrollBars() == ssBoth) {
        m_lastVertPos = scrollBarPosition(m_topLeft.Y, m_fixedRows, largest.Y);
        write(verticalScrollBar(), m_lastVertPos);
    }
}

// Sets the bar ranges from the client size without bars: horizontal first, vertical from the
// height that results, and horizontal again if the vertical bar changed the width. It then pulls
// m_topLeft back to the new largest first cells, updates the positions, and scrolls if the cell
// moved.
void TxCustomGrid::UpdateScrollRange()
{
    // m_updatingRanges blocks re-entry while the ranges are set; the scope guard below clears it
    // on any exit.
    if (m_scrollBars == ssNone || m_updatingRanges || !HandleAllocated() || !isVisible())
        return;
    QScrollBar *hbar = horizontalScrollBar();
    QScrollBar *vbar = verticalScrollBar();
    // The client as if no bars were shown.
    int width = ClientWidth();
    int height = ClientHeight();
    // A bar that is shown and has a range gives its room back to the client size.
    if (hbar->isVisible() && hbar->maximum() > hbar->minimum())
        height += hbar->height();
    if (vbar->isVisible() && vbar->maximum() > vbar->minimum())
        width += vbar->width();
    const CellPoint oldTopLeft = m_topLeft;
    const TxScrollStyle bars = m_scrollBars;
    bool flushed = false;
    // Pending paints are flushed at most once, before m_topLeft first changes.
    auto flushOnce = [&] {
        if (!flushed)
            FlushPendingPaints();
        flushed = true;
    };
    m_updatingRanges = true;
    {
        const auto restore = qScopeGuard([this] { m_updatingRanges = false; });
        auto setHorizontal = [&](int w) {
            if (bars != ssHorizontal && bars != ssBoth)
                return;
            if (m_colCount == 1) {
                // The range is in pixels: a column 500 wide in 300 pixels gives 0 to 200, with one
                // client width per page.
                hbar->setRange(0, std::max(0, ColWidths(0) - w));
                hbar->setPageStep(std::max(1, w));
                return;
            }
            const GridLayout l = Layout(w, height);
            const int32_t maxCol = largestFirstCell(l.Horz, m_colCount - 1);
            // The range is 0 to 127 when there is something to scroll, and empty otherwise.
            hbar->setRange(0, m_fixedCols < maxCol ? 127 : 0);
            hbar->setPageStep(16);
            if (oldTopLeft.X > maxCol) {
                flushOnce();
                m_topLeft.X = maxCol;
            }
        };
        setHorizontal(width);
        if (bars == ssVertical || bars == ssBoth) {
            // The height now reflects whether the horizontal bar takes room.
            height = ClientHeight();
            const GridLayout l = Layout(width, height);
            const int32_t maxRow = largestFirstCell(l.Vert, m_rowCount - 1);
            vbar->setRange(0, m_fixedRows < maxRow ? 127 : 0);
            vbar->setPageStep(16);
            if (oldTopLeft.Y > maxRow) {
                flushOnce();
                m_topLeft.Y = maxRow;
            }
        }
        // The vertical bar changed the width, so the horizontal range is set again for the real
        // width.
        if (ClientWidth() != width)
            setHorizontal(ClientWidth());
    }
    UpdateScrollPos();
    if (!(m_topLeft == oldTopLeft))
        TopLeftMoved(oldTopLeft);
}

// Turns a bar request into a new first cell. factor is -1 for a mirrored horizontal bar
// right-to-left, so its direction is reversed.
void TxCustomGrid::ScrollRequest(Qt::Orientation bar, TxScrollCode code, int position, bool mirror)
{
    const bool rtl = isRightToLeft();
    const int factor = (bar == Qt::Horizontal && mirror && rtl) ? -1 : 1;
    // Using a bar gives the grid focus when it takes Tab focus.
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    // A single column scrolls by pixels, not by cells.
    if (bar == Qt::Horizontal && m_colCount == 1) {
        PixelScroll(code, position, factor);
        return;
    }
    const GridLayout l = Layout();
    const CellPoint largest = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    const bool tracking = m_options & xgoThumbTracking;
    CellPoint t = m_topLeft;
    if (bar == Qt::Horizontal)
        t.X = scrollStep(l.Horz, code, t.X, m_fixedCols, largest.X, factor, position, tracking);
    else
        t.Y = scrollStep(l.Vert, code, t.Y, m_fixedRows, largest.Y, factor, position, tracking);
    if (!(t == m_topLeft))
        SetTopLeft(t.X, t.Y);
}

// Scrolls the single column by pixels. pixelScrollOffset works out the new offset, with the width
// of '0' as its character width.
void TxCustomGrid::PixelScroll(TxScrollCode code, int position, int factor)
{
    const GridLayout l = Layout();
    const int width = ColWidths(l.Horz.FirstScrollCell);
    const int space = ClientWidth() - l.Horz.FixedEnd;
    const int charWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    const int offset = pixelScrollOffset(code, m_colPixelOffset, width, space, charWidth, factor,
                                         position, m_options & xgoThumbTracking);
    if (offset == m_colPixelOffset)
        return;
    const int old = m_colPixelOffset;
    m_colPixelOffset = offset;
    // The content shifts by the change: an offset going from 0 to 20 moves the pixels 20 to the
    // left, or to the right when mirrored.
    ScrollData(l, old - offset, 0);
    InvalidateRange({0, 0, 0, m_fixedRows});
    FlushPendingPaints();
    UpdateScrollPos();
}

// Maps slider actions to scroll codes; any other action is ignored.
void TxCustomGrid::OnBarAction(Qt::Orientation bar, int action)
{
    TxScrollCode code = scEndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        break;
    case QAbstractSlider::SliderMove:
        code = scTrack;
        break;
    default:
        return;
    }
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    ScrollRequest(bar, code, sb->sliderPosition(), true);
    if (code == scTrack && !(m_options & xgoThumbTracking))
        return; // the thumb follows the mouse until it is released
    UpdateScrollPos();
    // The thumb snaps to the position of the cell really shown.
    sb->setSliderPosition(bar == Qt::Horizontal ? m_lastHorzPos : m_lastVertPos);
}

void TxCustomGrid::OnBarReleased(Qt::Orientation bar)
{
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    // On release the thumb's final place becomes a position request.
    ScrollRequest(bar, scPosition, sb->sliderPosition(), true);
    UpdateScrollPos();
    sb->setValue(bar == Qt::Horizontal ? m_lastHorzPos : m_lastVertPos);
}

// Overriding with an empty body keeps QAbstractScrollArea from moving the viewport itself when a
// bar value changes.
void TxCustomGrid::scrollContentsBy(int, int)
{
    // The grid scrolls itself in its scroll requests; the bars only report.
}

void TxCustomGrid::CountChange(int32_t cols, int32_t rows)
{
    const bool hadWindow = HandleAllocated();
    // Without a window there is no old layout, so an empty one stands in.
    const GridLayout oldLayout = hadWindow ? Layout() : GridLayout{};
    const CellPoint oldFirst = m_topLeft;
    const int32_t oldCols = m_colCount;
    const int32_t oldRows = m_rowCount;
    try {
        ApplyCounts(cols, rows, oldFirst, oldLayout, hadWindow, oldCols, oldRows);
    } catch (...) {
        // Put the old counts back and pass the error on.
        ApplyCounts(oldCols, oldRows, oldFirst, oldLayout, hadWindow, oldCols, oldRows);
        InvalidateGrid();
        throw;
    }
}

void TxCustomGrid::ApplyCounts(int32_t cols, int32_t rows, CellPoint oldFirst,
                               const GridLayout &oldLayout, bool hadWindow, int32_t oldCols,
                               int32_t oldRows)
{
    // Resizing keeps the existing sizes and formats and gives new columns and rows the defaults.
    m_colCount = cols;
    m_rowCount = rows;
    m_colWidths.resize(cols, m_defaultColWidth);
    m_colFormatStr.resize(cols, m_defaultColFormatStr);
    m_rowHeights.resize(rows, m_defaultRowHeight);
    // Example: rows cut from 10 to 5 with current row 7 give a clamped row of 4.
    const CellPoint clamped{std::min(m_current.X, cols - 1), std::min(m_current.Y, rows - 1)};
    if (!(clamped == m_current)) {
        MoveCurrent(clamped.X, clamped.Y, true, true);
        // A refused move must not leave the current cell outside the grid.
        if (m_current.X >= cols || m_current.Y >= rows)
            m_current = clamped;
    }
    // The anchor is set to the clamped current cell whenever it differs from it.
    if (!(m_anchor == clamped))
        MoveAnchor(clamped);
    // A first shown cell past the new end would leave the grid blank where no scroll bar
    // range update pulls it back.
    if (m_topLeft.X > cols - 1 || m_topLeft.Y > rows - 1) {
        const CellPoint largest = LargestFirstCell({cols - 1, rows - 1});
        m_topLeft.X = std::clamp(m_topLeft.X, m_fixedCols, std::max(m_fixedCols, largest.X));
        m_topLeft.Y = std::clamp(m_topLeft.Y, m_fixedRows, std::max(m_fixedRows, largest.Y));
    }
    // A moved first cell repaints everything. Otherwise only the area from the last whole column
    // and row shown in both layouts onwards is repainted.
    if (!(m_topLeft == oldFirst)) {
        InvalidateGrid();
    } else if (hadWindow) {
        const GridLayout l = Layout();
        const int w = ClientWidth();
        const int h = ClientHeight();
        const int32_t col = std::min(oldLayout.Horz.LastWholeCell, l.Horz.LastWholeCell);
        const int32_t row = std::min(oldLayout.Vert.LastWholeCell, l.Vert.LastWholeCell);
        const GridRect c = RangeRect({col, 0, col, 0}, true);
        const GridRect r = RangeRect({0, row, 0, row}, true);
        // Right-to-left, the later columns lie to the left of that column.
        if (isRightToLeft())
            InvalidateRect({0, c.Top, c.Right, h});
        else
            InvalidateRect({c.Left, c.Top, w, h});
        InvalidateRect({0, r.Top, w, h});
    }
    // Ranges come after the counts, and AfterResize gets the old counts.
    UpdateScrollRange();
    AfterResize(oldCols, oldRows);
}

// ---------------------------------------------------------------------------------------------

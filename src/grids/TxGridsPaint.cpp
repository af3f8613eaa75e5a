// The grid core's painting: lines, cells, focus rectangles and the sizing and move lines, all
// drawn in one paint step.

#include "TxGrids.h"
#include "TxGrids_p.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>

using namespace TxGridsPrivate;

// Painting

void TxCustomGrid::paintEvent(QPaintEvent *e)
{
    // The painter targets the viewport, and Paint receives the device region this event asks to
    // repaint.
    QPainter painter(viewport());
    Paint(painter, e->region());
}

// For a right-to-left grid this drops the mirroring transform so a cell's content can be drawn
// unmirrored, and returns the cell rectangle flipped into client coordinates. Outside a paint step
// (no m_canvas) or left-to-right, the rectangle comes back unchanged and nothing is saved. Each
// call is paired with EndPlainCellPaint.
QRect TxCustomGrid::BeginPlainCellPaint(const QRect &rect)
{
    if (!m_canvas || !isRightToLeft())
        return rect;
    // This save is balanced by the restore in EndPlainCellPaint, which m_plainPaint tells it to
    // do.
    m_canvas->save();
    m_canvas->resetTransform();
    m_plainPaint = true;
    const int w = ClientWidth();
    // Flips x across the client width: with width 300 and a cell at x 10 that is 50 wide, the
    // result starts at 300 - 10 - 50 = 240.
    return QRect(w - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

// Restores only when BeginPlainCellPaint really saved. The flag is cleared either way, so a second
// call restores nothing.
void TxCustomGrid::EndPlainCellPaint()
{
    if (m_plainPaint && m_canvas)
        m_canvas->restore();
    m_plainPaint = false;
}

void TxCustomGrid::PaintFocusRect(QPainter &painter, const QRect &rect)
{
    // Empty or inverted rectangles draw nothing.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A dotted rectangle that inverts what lies under it, so it shows on every background.
    // It is drawn in client coordinates, where pixel edges are exact.
    painter.save();
    // The rectangle goes through the current, possibly mirrored, transform first, so it lands on
    // the same pixels once the transform is reset.
    QRect r = painter.transform().mapRect(rect);
    painter.resetTransform();
    QPen pen(Qt::white, 1);
    pen.setCosmetic(true);
    // One pixel on and one off. The cosmetic one-pixel pen keeps the dots single pixels under any
    // transform.
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // XOR with white inverts the destination, so drawing the same rectangle twice gives back the
    // original pixels.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // A one-pixel pen outline reaches one pixel past the right and bottom of a QRect; shrinking by
    // one keeps the dots inside the cell.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Strokes the lines of one grid region, starting in the gap after cell first and stopping at the
// region's right and bottom or after capacity strokes per direction. horzOn and vertOn choose
// onColor or offColor for each direction.
void TxCustomGrid::PaintLineRegion(QPainter &painter, const GridLayout &layout, CellPoint first,
                                   const GridRect &bounds, bool horzOn, bool vertOn,
                                   const QColor &onColor, const QColor &offColor, int capacity)
{
    // An empty region draws nothing.
    if (bounds.isEmpty())
        return;
    // One pen serves both directions; only its colour changes between them.
    QPen pen(QColor(), m_gridLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Scratch space for the strokes of one direction, on the stack for usual grids.
    QVarLengthArray<QLine, 128> lines;
    auto vertical = [&] {
        // Vertical lines separate columns, so their width comes from the horizontal axis; a width
        // of 0 means no vertical lines at all.
        const int lw = layout.Horz.LineWidth;
        if (lw == 0)
            return;
        pen.setColor(vertOn ? onColor : offColor);
        painter.setPen(pen);
        lines.clear();
        int32_t col = first.X;
        // Columns right of the fixed ones shift with the one-column pixel offset. A mirrored
        // painter puts a thin line one pixel early, hence the extra pixel right-to-left.
        const int shift = bounds.Left >= layout.Horz.FixedEnd ? m_colPixelOffset : 0;
        const int mirrorFix = isRightToLeft() ? 1 : 0;
        // The first line is centred in the gap after the first column. Example: left 0, no offset,
        // width 1, a column 64 wide gives x 64; a next column 80 wide puts the next line at 64 +
        // 80 + 1 = 145. 64-bit sums cannot wrap before the check.
        int64_t pos = int64_t(bounds.Left) - shift + lw / 2 + ColWidths(col) + mirrorFix;
        // Continues while a line can still touch the region, up to capacity strokes.
        while (pos <= int64_t(bounds.Right) + lw && lines.size() < capacity) {
            lines.append(QLine(int(pos), bounds.Top, int(pos), bounds.Bottom));
            ++col;
            pos += ColWidths(col) + lw;
        }
        // All strokes of one direction go out in a single call.
        painter.drawLines(lines.constData(), int(lines.size()));
    };
    auto horizontal = [&] {
        const int lw = layout.Vert.LineWidth;
        if (lw == 0)
            return;
        pen.setColor(horzOn ? onColor : offColor);
        painter.setPen(pen);
        lines.clear();
        int32_t row = first.Y;
        // Rows use the same rule, without the pixel offset or the mirror pixel, both of which
        // concern columns only.
        int64_t pos = int64_t(bounds.Top) + lw / 2 + RowHeights(row);
        while (pos <= int64_t(bounds.Bottom) + lw && lines.size() < capacity) {
            lines.append(QLine(bounds.Left, int(pos), bounds.Right, int(pos)));
            ++row;
            pos += RowHeights(row) + lw;
        }
        painter.drawLines(lines.constData(), int(lines.size()));
    };
    // The direction drawn second paints over the crossing pixels, so the order decides whose
    // colour shows where lines meet.
    if (horzOn) {
        vertical();
        horizontal();
    } else {
        horizontal();
        vertical();
    }
}

// Draws the lines of the four regions: the fixed corner, the fixed top band, the fixed left band
// and the scrollable body. Fixed lines are black when their option is on and m_fixedColor when
// off; body lines use lineColor, or the grid colour when off.
void TxCustomGrid::PaintLines(QPainter &painter, const GridLayout &l)
{
    // With no line width in either direction there is nothing to draw.
    if (l.Horz.LineWidth <= 0 && l.Vert.LineWidth <= 0)
        return;
    const QColor silver(0xC0, 0xC0, 0xC0);
    // Body lines are silver, unless the grid colour is silver itself; then they are a darker grey
    // so they stay visible. Only the RGB part is compared.
    const QColor lineColor = m_color.rgb() == silver.rgb() ? QColor(0x80, 0x80, 0x80) : silver;
    // The most strokes one direction can need, plus a margin of 3. Example: last whole column 12,
    // first shown column 5, one fixed column: 12 - 5 + 1 = 8, plus 3 gives 11, unless the rows
    // give more.
    const int capacity = std::max(l.Horz.LastWholeCell - m_topLeft.X + m_fixedCols,
                                  l.Vert.LastWholeCell - m_topLeft.Y + m_fixedRows)
                         + 3;
    const bool fixedHorz = m_options & xgoFixedHorzLine;
    const bool fixedVert = m_options & xgoFixedVertLine;
    const int fx = l.Horz.FixedEnd;
    const int fy = l.Vert.FixedEnd;
    const int cx = l.Horz.CellsEnd;
    const int cy = l.Vert.CellsEnd;
    // Fixed regions start at cell 0 on their fixed axis and at m_topLeft on their scrolling axis.
    PaintLineRegion(painter, l, {0, 0}, {0, 0, fx, fy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, {m_topLeft.X, 0}, {fx, 0, cx, fy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, {0, m_topLeft.Y}, {0, fy, fx, cy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, m_topLeft, {fx, fy, cx, cy}, m_options & xgoHorzLine,
                    m_options & xgoVertLine, lineColor, m_color, capacity);
}

// Paints the cells of one region row by row, from cell first at pixel start until stop (clipped to
// the client) or the last row or column. Only cells that meet area are drawn. Each cell gets
// regionState plus the focused and selected flags, a default background and pen, PaintCell, raised
// edges if fixed, and a focus rectangle.
void TxCustomGrid::PaintCells(QPainter &painter, const GridLayout &l, const QRegion &area,
                              CellPoint first, QPoint start, QPoint stop, const QColor &color,
                              TxGridDrawState regionState, uint8_t outerEdges, uint8_t innerEdges)
{
    // Only an active control marks the current cell as focused.
    const bool active = IsActiveControl();
    const CellRange sel = SelectedRange();
    // The editor covers the current cell while it is edited. In editor mode without a shown
    // editor (a handler refused it) the cell is painted, or it would stay blank.
    const bool hideFocused
        = (m_options & xgoEditing) && m_editing && m_editor && m_editor->isVisible();
    // With either option, a focused cell inside the selection keeps the highlight; otherwise it
    // gets the region colour.
    const bool selectedLook = m_options & (xgoDrawFocusSelected | xgoRowSelect);
    // No dotted rectangle when the editor is always shown, or when rows are selected, which get
    // one rectangle in Paint.
    const bool focusRect = !((m_options & xgoEditing) && (m_options & xgoAlwaysShowEditor))
                           && !(m_options & xgoRowSelect);
    const QPalette &pal = palette();
    // 64-bit positions, so sums of many widths cannot wrap before they are compared with the
    // client.
    int64_t y = start.y();
    // Cells that start past the client are never seen.
    const int64_t stopX = std::min(stop.x(), ClientWidth());
    const int64_t stopY = std::min(stop.y(), ClientHeight());
    for (int32_t row = first.Y; y < stopY && row < m_rowCount; ++row) {
        const int64_t bottom = y + RowHeights(row);
        int64_t x = start.x();
        for (int32_t col = first.X; x < stopX && col < m_colCount; ++col) {
            const int64_t right = x + ColWidths(col);
            const QRect r(int(x), int(y), int(right - x), int(bottom - y));
            // A zero-width column gives an empty rectangle and is skipped, but x still moves past
            // its line gap.
            if (right > x && area.intersects(r)) {
                TxGridDrawState state = regionState;
                if (active && col == m_current.X && row == m_current.Y)
                    state |= gdFocused;
                if (col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom)
                    state |= gdSelected;
                if (!((state & gdFocused) && hideFocused)) {
                    if (m_defaultDrawing) {
                        painter.setFont(font()); // a handler may have changed it for its cell
                        // A selected cell is highlighted unless it is the focused one and
                        // selectedLook is off.
                        if ((state & gdSelected) && (!(state & gdFocused) || selectedLook)) {
                            painter.fillRect(r, pal.color(QPalette::Highlight));
                            painter.setPen(pal.color(QPalette::HighlightedText));
                        } else {
                            painter.fillRect(r, color);
                            painter.setPen(pal.color(QPalette::Text));
                        }
                    }
                    // PaintCell draws over the prepared background. With default drawing off it
                    // gets no fill or pen from here.
                    PaintCell(col, row, r, state);
                    // The raised look is only for fixed cells in 3D mode, and only when a fixed
                    // line option asked for edges.
                    if (m_defaultDrawing && (state & gdFixed) && m_ctl3D
                        && (outerEdges || innerEdges)) {
                        QRect e = r;
                        if (!(outerEdges & EdgeRight))
                            e.setRight(e.right() + l.Horz.LineWidth);
                        else if (!(outerEdges & EdgeBottom))
                            e.setBottom(e.bottom() + l.Vert.LineWidth);
                        const QColor dark = pal.color(QPalette::Dark);
                        const QColor light = pal.color(QPalette::Light);
                        // One-pixel dark strips go on the right and bottom and light strips on the
                        // left and top.
                        if (outerEdges & EdgeRight)
                            painter.fillRect(e.right(), e.top(), 1, e.height(), dark);
                        if (outerEdges & EdgeBottom)
                            painter.fillRect(e.left(), e.bottom(), e.width(), 1, dark);
                        if (innerEdges & EdgeLeft)
                            painter.fillRect(e.left(), e.top(), 1, e.height(), light);
                        if (innerEdges & EdgeTop)
                            painter.fillRect(e.left(), e.top(), e.width(), 1, light);
                    }
                    // The focus rectangle comes after content and edges, so nothing paints over
                    // it.
                    if (m_defaultDrawing && (state & gdFocused) && focusRect)
                        PaintFocusRect(painter, r);
                }
            }
            // The next column starts after this column's line gap.
            x = right + l.Horz.LineWidth;
        }
        y = bottom + l.Vert.LineWidth;
    }
}

// Paints one paint event. m_canvas points at the painter only during this call, so the plain-cell
// helpers can find it.
void TxCustomGrid::Paint(QPainter &painter, const QRegion &deviceArea)
{
    m_canvas = &painter;
    // The guard clears m_canvas on every exit, exceptions included.
    const auto done = qScopeGuard([this] { m_canvas = nullptr; });
    const int w = ClientWidth();
    const int h = ClientHeight();
    QRegion area = deviceArea;
    // The mirror maps x to w - x: with w 300, x 10 becomes 290. The region is mapped too, so cell
    // hit tests work in the mirrored coordinates.
    if (isRightToLeft()) {
        // Column 0 on the right: everything below is drawn in mirrored coordinates.
        const QTransform mirror(-1, 0, 0, 1, w, 0);
        painter.setTransform(mirror);
        area = mirror.map(deviceArea);
    }
    // With default drawing off, PaintCells fills nothing, so the grid colour is laid under the
    // exposed area here.
    if (!m_defaultDrawing)
        painter.fillRect(area.boundingRect(), m_color);
    painter.setFont(font());
    // One layout for the client size, shared by the lines and the cells.
    const GridLayout l = Layout(w, h);
    PaintLines(painter, l);

    // The fixed line options decide which sides get dark (outer) and light (inner) strips.
    uint8_t outer = 0;
    uint8_t inner = 0;
    if (m_options & xgoFixedVertLine) {
        outer |= EdgeRight;
        inner |= EdgeLeft;
    }
    if (m_options & xgoFixedHorzLine) {
        outer |= EdgeBottom;
        inner |= EdgeTop;
    }
    const int fx = l.Horz.FixedEnd;
    const int fy = l.Vert.FixedEnd;
    const int cx = l.Horz.CellsEnd;
    const int cy = l.Vert.CellsEnd;
    PaintCells(painter, l, area, {0, 0}, {0, 0}, {fx, fy}, m_fixedColor, gdFixed, outer, inner);
    // Scrolling columns start m_colPixelOffset pixels left of the fixed end, which matches the
    // line positions in PaintLineRegion.
    PaintCells(painter, l, area, {m_topLeft.X, 0}, {fx - m_colPixelOffset, 0}, {cx, fy},
               m_fixedColor, gdFixed, outer, inner);
    PaintCells(painter, l, area, {0, m_topLeft.Y}, {0, fy}, {fx, cy}, m_fixedColor, gdFixed, outer,
               inner);
    // Body cells carry no region state, so they are not fixed.
    PaintCells(painter, l, area, m_topLeft, {fx - m_colPixelOffset, fy}, {cx, cy}, m_color, {},
               outer, inner);

    // In row-select mode one focus rectangle goes round the whole selected range, and only while
    // the grid has focus.
    if ((m_options & xgoRowSelect) && m_defaultDrawing && hasFocus())
        PaintFocusRect(painter, toQRect(rangeRect(l, SelectedRange(), false)));

    // Space past the last column, down to the last row, and then the full width below the last row
    // get the grid colour.
    if (cx < w)
        painter.fillRect(QRect(cx, 0, w - cx, cy), m_color);
    if (cy < h)
        painter.fillRect(QRect(0, cy, w, h - cy), m_color);

    // Sizing and move lines are kept in client coordinates.
    painter.resetTransform();
    // XOR with a white dense pattern gives a dotted band that inverts whatever lies under it.
    auto dotted = [&](const GridRect &g) {
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(toQRect(g), QBrush(Qt::white, Qt::Dense4Pattern));
        painter.restore();
    };
    if (m_sizingLineShown)
        dotted(SizingLineRect());
    if (m_moveLineShown) {
        m_canvas = nullptr; // CellBounds gives client coordinates again
        dotted(MoveLineRect());
    }
}

// ---------------------------------------------------------------------------------------------

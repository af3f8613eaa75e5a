#include "TxGrids.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>

bool GridEnteredFlag = false;

namespace {

constexpr int DragTimerInterval = 60;
constexpr int MoveLineWidth = 5;
constexpr int WheelStep = 120;

constexpr uint8_t EdgeLeft = 1;
constexpr uint8_t EdgeTop = 2;
constexpr uint8_t EdgeRight = 4;
constexpr uint8_t EdgeBottom = 8;

QRect toQRect(const GridRect &r)
{
    if (r == GridRect{})
        return {};
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

QString cut12(const QString &text)
{
    return text.left(String12Length);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and properties

TxCustomGrid::TxCustomGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    m_options = xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine | xgoRangeSelect
                | xgoEditing;
    m_fixedColor = palette().color(QPalette::Button);
    m_color = palette().color(QPalette::Base);
    // Clicks take the focus in the mouse-down handler, in the order the events are documented.
    setFocusPolicy(Qt::TabFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, 0);
        const Qt::Orientation o = bar->orientation();
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, o](int action) { OnBarAction(o, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, o] { OnBarReleased(o); });
    }
    ApplyFrame();
    resize(m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight);
    InitialPosition();
}

TxCustomGrid::~TxCustomGrid() = default;

void TxCustomGrid::InitialPosition()
{
    m_topLeft = {m_fixedCols, m_fixedRows};
    m_current = m_topLeft;
    m_anchor = m_current;
    if (m_options & xgoRowSelect)
        m_anchor.X = m_colCount - 1;
}

void TxCustomGrid::ApplyFrame()
{
    if (m_borderStyle == bsNone)
        setFrameStyle(QFrame::NoFrame);
    else if (m_ctl3D)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    const bool horz = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool vert = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The bar's positions are mirrored by the grid itself in right-to-left order.
    horizontalScrollBar()->setInvertedAppearance(isRightToLeft());
}

void TxCustomGrid::SetBorderStyle(TxBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    ApplyFrame();
    UpdateScrollRange();
}

void TxCustomGrid::SetScrollBars(TxScrollStyle value)
{
    if (value == m_scrollBars)
        return;
    m_scrollBars = value;
    if (value != ssHorizontal && value != ssBoth)
        horizontalScrollBar()->setRange(0, 0);
    if (value != ssVertical && value != ssBoth)
        verticalScrollBar()->setRange(0, 0);
    ApplyFrame();
    UpdateScrollRange();
}

void TxCustomGrid::SetCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    ApplyFrame();
    InvalidateGrid();
}

void TxCustomGrid::SetColCount(int32_t value)
{
    if (value == m_colCount)
        return;
    if (value < 1)
        value = 1;
    if (m_fixedCols >= value)
        m_fixedCols = value - 1;
    CountChange(value, m_rowCount);
    if (m_options & xgoRowSelect) {
        m_anchor.X = m_colCount - 1;
        InvalidateGrid();
    }
}

void TxCustomGrid::SetRowCount(int32_t value)
{
    if (value == m_rowCount)
        return;
    if (value < 1)
        value = 1;
    if (m_fixedRows >= value)
        m_fixedRows = value - 1;
    CountChange(m_colCount, value);
}

void TxCustomGrid::SetDefaultColWidth(int32_t value)
{
    m_colWidths.discard();
    m_defaultColWidth = value;
    AfterColWidthsChange();
    InvalidateGrid();
}

void TxCustomGrid::SetDefaultRowHeight(int32_t value)
{
    m_rowHeights.discard();
    m_defaultRowHeight = value;
    AfterRowHeightsChange();
    InvalidateGrid();
}

void TxCustomGrid::SetDefaultColFormatStr(const QString &value)
{
    m_colFormatStr.discard();
    m_defaultColFormatStr = cut12(value);
    InvalidateGrid();
}

void TxCustomGrid::SetFixedColor(const QColor &value)
{
    if (value == m_fixedColor)
        return;
    m_fixedColor = value;
    InvalidateGrid();
}

void TxCustomGrid::SetColor(const QColor &value)
{
    if (value == m_color)
        return;
    m_color = value;
    InvalidateGrid();
}

void TxCustomGrid::SetFixedCols(int32_t value)
{
    if (value == m_fixedCols)
        return;
    if (value < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (value >= m_colCount)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    m_fixedCols = value;
    InitialPosition();
    InvalidateGrid();
    UpdateScrollRange();
}

void TxCustomGrid::SetFixedRows(int32_t value)
{
    if (value == m_fixedRows)
        return;
    if (value < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (value >= m_rowCount)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    m_fixedRows = value;
    InitialPosition();
    InvalidateGrid();
    UpdateScrollRange();
}

void TxCustomGrid::SetGridLineWidth(int32_t value)
{
    if (value == m_gridLineWidth)
        return;
    m_gridLineWidth = value;
    InvalidateGrid();
    UpdateScrollRange();
}

void TxCustomGrid::SetOptions(TxGridOptions value)
{
    if (value == m_options)
        return;
    if (value & xgoRowSelect)
        value &= ~TxGridOptions(xgoAlwaysShowEditor);
    m_options = value;
    if (!m_editing) {
        if (m_options & xgoAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    if (m_options & xgoRowSelect)
        MoveCurrent(m_current.X, m_current.Y, true, false);
    InvalidateGrid();
}

int32_t TxCustomGrid::VisibleColCount() const
{
    return Layout().Horz.LastWholeCell - m_topLeft.X + 1;
}

int32_t TxCustomGrid::VisibleRowCount() const
{
    return Layout().Vert.LastWholeCell - m_topLeft.Y + 1;
}

void TxCustomGrid::SetCurCol(int32_t value)
{
    if (value != m_current.X)
        GoToCell(value, m_current.Y, true);
}

void TxCustomGrid::SetCurRow(int32_t value)
{
    if (value != m_current.Y)
        GoToCell(m_current.X, value, true);
}

CellRange TxCustomGrid::SelectedRange() const
{
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y),
            std::max(m_current.X, m_anchor.X), std::max(m_current.Y, m_anchor.Y)};
}

void TxCustomGrid::SetEditing(bool value)
{
    if (value)
        ShowEditor(); // with an editor, its text is then deselected with the caret at the end
    else
        HideEditor();
}

void TxCustomGrid::SetColWidths(int32_t index, int32_t value)
{
    m_colWidths.ensure(m_colCount, m_defaultColWidth);
    if (!m_colWidths.set(index, value)) // throws for a bad index, false when unchanged
        return;
    InvalidateGrid();
    AfterColWidthsChange();
}

void TxCustomGrid::SetRowHeights(int32_t index, int32_t value)
{
    m_rowHeights.ensure(m_rowCount, m_defaultRowHeight);
    if (!m_rowHeights.set(index, value)) // throws for a bad index, false when unchanged
        return;
    InvalidateGrid();
    AfterRowHeightsChange();
}

void TxCustomGrid::SetColFormatStr(int32_t index, const QString &value)
{
    m_colFormatStr.ensure(m_colCount, m_defaultColFormatStr);
    m_colFormatStr.set(index, cut12(value));
}

// ---------------------------------------------------------------------------------------------
// Layout

int TxCustomGrid::ClientWidth() const
{
    return viewport()->width();
}

int TxCustomGrid::ClientHeight() const
{
    return viewport()->height();
}

bool TxCustomGrid::HandleAllocated() const
{
    return testAttribute(Qt::WA_WState_Created);
}

GridLayout TxCustomGrid::Layout() const
{
    return Layout(ClientWidth(), ClientHeight());
}

GridLayout TxCustomGrid::Layout(int width, int height) const
{
    AxisParams h;
    h.lineWidth = (m_options & (xgoFixedVertLine | xgoVertLine)) ? m_gridLineWidth : 0;
    h.fixedCount = m_fixedCols;
    h.firstScrollCell = m_topLeft.X;
    h.cellCount = m_colCount;
    h.sizes = {m_colWidths.data(), m_colWidths.count(), m_defaultColWidth};
    AxisParams v;
    v.lineWidth = (m_options & (xgoFixedHorzLine | xgoHorzLine)) ? m_gridLineWidth : 0;
    v.fixedCount = m_fixedRows;
    v.firstScrollCell = m_topLeft.Y;
    v.cellCount = m_rowCount;
    v.sizes = {m_rowHeights.data(), m_rowHeights.count(), m_defaultRowHeight};
    return {makeAxisLayout(h, width), makeAxisLayout(v, height)};
}

CellPoint TxCustomGrid::CellAtPoint(int x, int y) const
{
    if (isRightToLeft())
        x = MirrorX(x);
    return cellAtPoint(Layout(), x, y);
}

void TxCustomGrid::PointToCell(int x, int y, int32_t &col, int32_t &row) const
{
    const CellPoint c = CellAtPoint(x, y);
    col = c.X;
    row = c.Y;
}

GridRect TxCustomGrid::RangeRect(const CellRange &range, bool includeLines) const
{
    GridRect r = rangeRect(Layout(), range, includeLines);
    // While painting the canvas is mirrored already.
    if (isRightToLeft() && !m_canvas && !(r == GridRect{})) {
        const int w = ClientWidth();
        r = {w - r.Right, r.Top, w - r.Left, r.Bottom};
    }
    return r;
}

QRect TxCustomGrid::CellBounds(int32_t col, int32_t row) const
{
    return toQRect(RangeRect({col, row, col, row}, false));
}

CellPoint TxCustomGrid::LargestFirstCell(CellPoint target) const
{
    return largestFirstCell(Layout(), target);
}

// ---------------------------------------------------------------------------------------------
// Invalidation

void TxCustomGrid::InvalidateRect(const GridRect &rect)
{
    if (!HandleAllocated() || rect.isEmpty())
        return;
    viewport()->update(toQRect(rect));
}

void TxCustomGrid::InvalidateCell(int32_t col, int32_t row)
{
    InvalidateRange({col, row, col, row});
}

void TxCustomGrid::InvalidateRange(const CellRange &range)
{
    InvalidateRect(RangeRect(range, true));
}

void TxCustomGrid::InvalidateGrid()
{
    if (HandleAllocated())
        viewport()->update();
}

void TxCustomGrid::FlushPendingPaints()
{
    // Nothing to do: QWidget::scroll() moves the pending dirty area together with the content,
    // so moved content never shows stale pixels.
}

void TxCustomGrid::SelectionMoved(const CellRange &oldSelection)
{
    if (!HandleAllocated())
        return;
    GridRect out[4];
    const int n
        = selectionDifference(RangeRect(oldSelection, true), RangeRect(SelectedRange(), true), out);
    for (int i = 0; i < n; ++i)
        InvalidateRect(out[i]);
}

// ---------------------------------------------------------------------------------------------
// Current cell and selection

void TxCustomGrid::MoveCurrent(int32_t col, int32_t row, bool moveAnchor, bool show)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (!CanSelectCell(col, row))
        return;
    const CellRange oldSelection = SelectedRange();
    const CellPoint oldCurrent = m_current;
    m_current = {col, row};
    if (!(m_options & xgoAlwaysShowEditor))
        HideEditor();
    if (moveAnchor || !(m_options & xgoRangeSelect)) {
        m_anchor = m_current;
        if (m_options & xgoRowSelect)
            m_anchor.X = m_colCount - 1;
    }
    if (m_options & xgoRowSelect)
        m_current.X = m_fixedCols;
    if (show)
        ScrollIntoView(m_current);
    SelectionMoved(oldSelection);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(col, row);
}

void TxCustomGrid::MoveAnchor(CellPoint cell)
{
    if ((m_options & xgoRangeSelect) && !(m_options & xgoEditing)) {
        const CellRange oldSelection = SelectedRange();
        m_anchor = cell;
        if (m_options & xgoRowSelect)
            m_anchor.X = m_colCount - 1;
        ScrollIntoView(cell);
        SelectionMoved(oldSelection);
    } else {
        MoveCurrent(cell.X, cell.Y, true, true);
    }
}

void TxCustomGrid::GoToCell(int32_t col, int32_t row, bool moveAnchor)
{
    MoveCurrent(col, row, moveAnchor, true);
    SyncEditor();
    Click();
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void TxCustomGrid::SetTopLeft(int32_t col, int32_t row)
{
    if (col == m_topLeft.X && row == m_topLeft.Y)
        return;
    FlushPendingPaints();
    const CellPoint old = m_topLeft;
    m_topLeft = {col, row};
    TopLeftMoved(old);
}

void TxCustomGrid::TopLeftMoved(CellPoint oldTopLeft)
{
    UpdateScrollPos();
    const GridLayout l = Layout();
    const int64_t roomH = l.Horz.CellsEnd - l.Horz.FixedEnd;
    const int64_t roomV = l.Vert.CellsEnd - l.Vert.FixedEnd;
    const int64_t dx = axisDistance(l.Horz, oldTopLeft.X, m_topLeft.X, roomH);
    const int64_t dy = axisDistance(l.Vert, oldTopLeft.Y, m_topLeft.Y, roomV);
    if (std::abs(dx) > roomH || std::abs(dy) > roomV)
        InvalidateGrid();
    else
        ScrollData(l, int(dx), int(dy));
    AfterTopLeftChange();
}

void TxCustomGrid::ScrollData(const GridLayout &l, int dx, int dy)
{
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
    if (m_options & xgoRowSelect)
        InvalidateRange(SelectedRange());
}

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

void TxCustomGrid::UpdateScrollPos()
{
    if (!HandleAllocated() || ScrollBars() == ssNone)
        return;
    const GridLayout l = Layout();
    const CellPoint largest = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    const bool rtl = isRightToLeft();
    auto write = [](QScrollBar *bar, int pos) {
        if (bar->value() != pos)
            bar->setValue(pos);
    };
    if (ScrollBars() == ssHorizontal || ScrollBars() == ssBoth) {
        if (m_colCount == 1) {
            const int width = ColWidths(0);
            const int space = ClientWidth() - l.Horz.FixedEnd;
            if (m_colPixelOffset > 0 && space > width - m_colPixelOffset) {
                // The window grew: pull the column back so no empty space shows at its end.
                PixelScroll(scPosition, width - space, rtl ? -1 : 1);
                return;
            }
            m_lastHorzPos = rtl ? (width - space) - m_colPixelOffset : m_colPixelOffset;
        } else {
            const int p = scrollBarPosition(m_topLeft.X, m_fixedCols, largest.X);
            m_lastHorzPos = rtl ? 127 - p : p;
        }
        write(horizontalScrollBar(), m_lastHorzPos);
    }
    if (ScrollBars() == ssVertical || ScrollBars() == ssBoth) {
        m_lastVertPos = scrollBarPosition(m_topLeft.Y, m_fixedRows, largest.Y);
        write(verticalScrollBar(), m_lastVertPos);
    }
}

void TxCustomGrid::UpdateScrollRange()
{
    if (m_scrollBars == ssNone || m_updatingRanges || !HandleAllocated() || !isVisible())
        return;
    QScrollBar *hbar = horizontalScrollBar();
    QScrollBar *vbar = verticalScrollBar();
    // The client as if no bars were shown.
    int width = ClientWidth();
    int height = ClientHeight();
    if (hbar->isVisible() && hbar->maximum() > hbar->minimum())
        height += hbar->height();
    if (vbar->isVisible() && vbar->maximum() > vbar->minimum())
        width += vbar->width();
    const CellPoint oldTopLeft = m_topLeft;
    const TxScrollStyle bars = m_scrollBars;
    bool flushed = false;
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
                hbar->setRange(0, std::max(0, ColWidths(0) - w));
                hbar->setPageStep(std::max(1, w));
                return;
            }
            const GridLayout l = Layout(w, height);
            const int32_t maxCol = largestFirstCell(l.Horz, m_colCount - 1);
            hbar->setRange(0, m_fixedCols < maxCol ? 127 : 0);
            hbar->setPageStep(16);
            if (oldTopLeft.X > maxCol) {
                flushOnce();
                m_topLeft.X = maxCol;
            }
        };
        setHorizontal(width);
        if (bars == ssVertical || bars == ssBoth) {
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
        if (ClientWidth() != width)
            setHorizontal(ClientWidth());
    }
    UpdateScrollPos();
    if (!(m_topLeft == oldTopLeft))
        TopLeftMoved(oldTopLeft);
}

void TxCustomGrid::ScrollRequest(Qt::Orientation bar, TxScrollCode code, int position, bool mirror)
{
    const bool rtl = isRightToLeft();
    const int factor = (bar == Qt::Horizontal && mirror && rtl) ? -1 : 1;
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (bar == Qt::Horizontal && m_colCount == 1) {
        PixelScroll(code, position, factor);
        return;
    }
    const GridLayout l = Layout();
    const CellPoint largest = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    auto step = [&](const AxisLayout &a, int32_t v, int32_t lo, int32_t hi) {
        const int32_t pageUp = std::max(1, v - largestFirstCell(a, v));
        const int32_t pageDown = std::max(1, a.LastWholeCell - v);
        for (;;) {
            const int32_t before = v;
            switch (code) {
            case scLineUp:
                v -= factor;
                break;
            case scLineDown:
                v += factor;
                break;
            case scPageUp:
                v -= factor * pageUp;
                break;
            case scPageDown:
                v += factor * pageDown;
                break;
            case scTrack:
                if (!(m_options & xgoThumbTracking))
                    break;
                [[fallthrough]];
            case scPosition:
                v = thumbToFirstCell(position, lo, hi, factor < 0);
                break;
            case scTop:
                v = lo;
                break;
            case scBottom:
                v = hi;
                break;
            default:
                break;
            }
            // Cells of no size are passed over in one request.
            if (v <= lo || v >= hi || a.CellSize(v) > 0 || v == before)
                break;
        }
        return std::clamp(v, lo, std::max(lo, hi));
    };
    CellPoint t = m_topLeft;
    if (bar == Qt::Horizontal)
        t.X = step(l.Horz, t.X, m_fixedCols, largest.X);
    else
        t.Y = step(l.Vert, t.Y, m_fixedRows, largest.Y);
    if (!(t == m_topLeft))
        SetTopLeft(t.X, t.Y);
}

void TxCustomGrid::PixelScroll(TxScrollCode code, int position, int factor)
{
    const GridLayout l = Layout();
    const int width = ColWidths(l.Horz.FirstScrollCell);
    const int space = ClientWidth() - l.Horz.FixedEnd;
    const int charWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    int offset = m_colPixelOffset;
    switch (code) {
    case scLineUp:
        offset -= charWidth * factor;
        break;
    case scLineDown:
        offset += charWidth * factor;
        break;
    case scPageUp:
        offset -= space * factor;
        break;
    case scPageDown:
        offset += space * factor;
        break;
    case scTrack:
        if (!(m_options & xgoThumbTracking))
            break;
        [[fallthrough]];
    case scPosition:
        offset = factor < 0 ? (width - space) - position : position;
        break;
    case scTop:
        offset = 0;
        break;
    case scBottom:
        offset = width - space;
        break;
    default:
        break;
    }
    offset = std::clamp(offset, 0, std::max(0, width - space));
    if (offset == m_colPixelOffset)
        return;
    const int old = m_colPixelOffset;
    m_colPixelOffset = offset;
    ScrollData(l, old - offset, 0);
    InvalidateRange({0, 0, 0, m_fixedRows});
    FlushPendingPaints();
    UpdateScrollPos();
}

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
    sb->setSliderPosition(bar == Qt::Horizontal ? m_lastHorzPos : m_lastVertPos);
}

void TxCustomGrid::OnBarReleased(Qt::Orientation bar)
{
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    ScrollRequest(bar, scPosition, sb->sliderPosition(), true);
    UpdateScrollPos();
    sb->setValue(bar == Qt::Horizontal ? m_lastHorzPos : m_lastVertPos);
}

void TxCustomGrid::scrollContentsBy(int, int)
{
    // The grid scrolls itself in its scroll requests; the bars only report.
}

void TxCustomGrid::CountChange(int32_t cols, int32_t rows)
{
    const bool hadWindow = HandleAllocated();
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
    m_colCount = cols;
    m_rowCount = rows;
    m_colWidths.resize(cols, m_defaultColWidth);
    m_colFormatStr.resize(cols, m_defaultColFormatStr);
    m_rowHeights.resize(rows, m_defaultRowHeight);
    const CellPoint clamped{std::min(m_current.X, cols - 1), std::min(m_current.Y, rows - 1)};
    if (!(clamped == m_current)) {
        MoveCurrent(clamped.X, clamped.Y, true, true);
        // A refused move must not leave the current cell outside the grid.
        if (m_current.X >= cols || m_current.Y >= rows)
            m_current = clamped;
    }
    if (!(m_anchor == clamped))
        MoveAnchor(clamped);
    // A first shown cell past the new end would leave the grid blank where no scroll bar
    // range update pulls it back.
    if (m_topLeft.X > cols - 1 || m_topLeft.Y > rows - 1) {
        const CellPoint largest = LargestFirstCell({cols - 1, rows - 1});
        m_topLeft.X = std::clamp(m_topLeft.X, m_fixedCols, std::max(m_fixedCols, largest.X));
        m_topLeft.Y = std::clamp(m_topLeft.Y, m_fixedRows, std::max(m_fixedRows, largest.Y));
    }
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
        if (isRightToLeft())
            InvalidateRect({0, c.Top, c.Right, h});
        else
            InvalidateRect({c.Left, c.Top, w, h});
        InvalidateRect({0, r.Top, w, h});
    }
    UpdateScrollRange();
    AfterResize(oldCols, oldRows);
}

// ---------------------------------------------------------------------------------------------
// Editing life cycle (no editor exists at this level; descendants make one in NewEditor)

void TxCustomGrid::ShowEditor()
{
    m_editing = true;
    SyncEditor();
}

void TxCustomGrid::HideEditor()
{
    m_editing = false;
    CloseEditor();
}

void TxCustomGrid::CloseEditor()
{
    if (m_editCol < 0 || m_editRow < 0 || !m_editor)
        return;
    const auto reset = qScopeGuard([this] {
        m_editCol = -1;
        m_editRow = -1;
        if (m_editor && m_editor->isVisible())
            m_editor->hide();
    });
    CommitEditor();
    DoSetData(m_editCol, m_editRow);
}

void TxCustomGrid::SyncEditor()
{
    if (!CanShowEditor())
        return;
    if (!m_editor)
        m_editor = NewEditor();
    if (m_editor && (m_editCol != m_current.X || m_editRow != m_current.Y)) {
        CloseEditor();
        m_editCol = m_current.X;
        m_editRow = m_current.Y;
    }
    // Asked again: the handler may answer differently once the editor is loaded.
    if (CanShowEditor() && m_editor) {
        const QRect r = CellBounds(m_current.X, m_current.Y);
        if (r.isEmpty()) {
            m_editor->hide();
        } else {
            m_editor->setGeometry(r);
            m_editor->show();
            m_editor->raise();
        }
    }
}

void TxCustomGrid::CommitEditor()
{
    // Validating and storing the editor's text belongs to the editor's class.
}

void TxCustomGrid::ReloadEditor()
{
    m_editCol = -1;
    m_editRow = -1;
    SyncEditor();
}

bool TxCustomGrid::CanShowEditor()
{
    return (m_options & xgoEditing) && !(m_options & xgoRowSelect) && m_editing && HandleAllocated()
           && ((m_options & xgoAlwaysShowEditor) || IsActiveControl());
}

bool TxCustomGrid::IsActiveControl() const
{
    const QWidget *focused = isWindow() ? QApplication::focusWidget() : window()->focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

// ---------------------------------------------------------------------------------------------
// Default overridables

bool TxCustomGrid::CanSelectCell(int32_t, int32_t)
{
    return true;
}

void TxCustomGrid::DoSetData(int32_t, int32_t)
{}

bool TxCustomGrid::AcceptsEditKey(QChar)
{
    return true;
}

bool TxCustomGrid::AcceptsGridKey(int, Qt::KeyboardModifiers)
{
    return true;
}

bool TxCustomGrid::EditorWritable()
{
    return m_editAllowed;
}

QString TxCustomGrid::FetchEditText(int32_t, int32_t)
{
    return {};
}

void TxCustomGrid::StoreEditText(int32_t, int32_t, const QString &)
{}

int TxCustomGrid::EditLengthLimit()
{
    return 0;
}

void TxCustomGrid::AfterColumnMove(int32_t, int32_t)
{}

void TxCustomGrid::AfterRowMove(int32_t, int32_t)
{}

void TxCustomGrid::AfterResize(int32_t, int32_t)
{}

void TxCustomGrid::AfterTopLeftChange()
{
    if (m_editing && m_editor) {
        const QRect r = CellBounds(m_current.X, m_current.Y);
        if (r.isEmpty())
            m_editor->hide();
        else
            m_editor->setGeometry(r);
    }
}

void TxCustomGrid::AutoScrollStep(uint8_t directions)
{
    CellPoint a = m_anchor;
    if ((directions & sdLeft) && a.X > m_fixedCols)
        --a.X;
    if ((directions & sdRight) && a.X < m_colCount - 1)
        ++a.X;
    if ((directions & sdUp) && a.Y > m_fixedRows)
        --a.Y;
    if ((directions & sdDown) && a.Y < m_rowCount - 1)
        ++a.Y;
    if (!(a == m_anchor))
        MoveAnchor(a);
}

void TxCustomGrid::AfterColWidthsChange()
{
    UpdateScrollRange();
    SyncEditor();
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
}

void TxCustomGrid::AfterRowHeightsChange()
{
    UpdateScrollRange();
    SyncEditor();
}

bool TxCustomGrid::MayStartColumnDrag(int32_t &, int32_t &, QPoint)
{
    return true;
}

bool TxCustomGrid::MayStartRowDrag(int32_t &, int32_t &, QPoint)
{
    return true;
}

bool TxCustomGrid::MayDropColumnAt(int32_t, int32_t &, QPoint)
{
    return true;
}

bool TxCustomGrid::MayDropRowAt(int32_t, int32_t &, QPoint)
{
    return true;
}

bool TxCustomGrid::MayEndColumnDrag(int32_t, int32_t, QPoint)
{
    return true;
}

bool TxCustomGrid::MayEndRowDrag(int32_t, int32_t, QPoint)
{
    return true;
}

void TxCustomGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

void TxCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// ---------------------------------------------------------------------------------------------
// Moving and removing rows and columns

namespace {

// Where an index ends up when the entry at `from` moves to `to`.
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

} // namespace

void TxCustomGrid::MoveColumn(int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= m_colCount || to >= m_colCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (from == to)
        return;
    m_colWidths.move(from, to);
    m_colFormatStr.move(from, to);
    m_current.X = shiftedIndex(m_current.X, from, to);
    m_anchor.X = shiftedIndex(m_anchor.X, from, to);
    if (m_editCol >= 0)
        m_editCol = shiftedIndex(m_editCol, from, to);
    InvalidateRange({std::min(from, to), 0, std::max(from, to), m_rowCount - 1});
    AfterColumnMove(from, to);
    if (m_colWidths.exists())
        AfterColWidthsChange();
    SyncEditor();
}

void TxCustomGrid::MoveRow(int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= m_rowCount || to >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    m_rowHeights.move(from, to);
    m_current.Y = shiftedIndex(m_current.Y, from, to);
    m_anchor.Y = shiftedIndex(m_anchor.Y, from, to);
    if (m_editRow >= 0)
        m_editRow = shiftedIndex(m_editRow, from, to);
    // The moved rows show other data now, also in a draw grid.
    InvalidateRange({0, std::min(from, to), m_colCount - 1, std::max(from, to)});
    AfterRowMove(from, to);
    if (m_rowHeights.exists())
        AfterRowHeightsChange();
    SyncEditor();
}

void TxCustomGrid::RemoveColumn(int32_t col)
{
    MoveColumn(col, m_colCount - 1);
    SetColCount(m_colCount - 1);
}

void TxCustomGrid::RemoveRow(int32_t row)
{
    MoveRow(row, m_rowCount - 1);
    SetRowCount(m_rowCount - 1);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TxCustomGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (!AcceptsGridKey(key, shift))
        key = 0;
    const GridLayout l = Layout();
    const int32_t pageWidth = std::max(1, l.Horz.LastWholeCell - m_topLeft.X);
    const int32_t pageHeight = std::max(1, l.Vert.LastWholeCell - m_topLeft.Y);
    const int32_t r = isRightToLeft() ? -1 : 1;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool rowSelect = m_options & xgoRowSelect;
    bool shiftHeld = shift & Qt::ShiftModifier;
    bool repaintAll = false;
    CellPoint c = m_current;
    CellPoint t = m_topLeft;
    switch (key) {
    case Qt::Key_Up:
        ctrl ? --t.Y : --c.Y;
        break;
    case Qt::Key_Down:
        ctrl ? ++t.Y : ++c.Y;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int32_t dir = key == Qt::Key_Left ? -r : r;
        if (ctrl) {
            if (!rowSelect) {
                c.X += dir * pageWidth;
                t.X += dir * pageWidth;
            }
        } else if (rowSelect) {
            c.Y += dir;
        } else {
            c.X += dir;
        }
        break;
    }
    case Qt::Key_PageUp:
        if (ctrl) {
            c.Y = m_topLeft.Y;
        } else {
            c.Y -= pageHeight;
            t.Y -= pageHeight;
        }
        break;
    case Qt::Key_PageDown:
        if (ctrl) {
            c.Y = l.Vert.LastWholeCell;
        } else {
            c.Y += pageHeight;
            t.Y += pageHeight;
        }
        break;
    case Qt::Key_Home:
        if (ctrl) {
            c = {m_fixedCols, m_fixedRows};
            repaintAll = isRightToLeft();
        } else if (rowSelect) {
            c.Y = m_fixedRows;
        } else {
            c.X = m_fixedCols;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            c = {m_colCount - 1, m_rowCount - 1};
            repaintAll = isRightToLeft();
        } else if (rowSelect) {
            c.Y = m_rowCount - 1;
        } else {
            c.X = m_colCount - 1;
        }
        break;
    case Qt::Key_Tab:
        if (!ctrl && !(shift & Qt::AltModifier)) {
            if (shiftHeld) {
                if (--c.X < m_fixedCols) {
                    c.X = m_colCount - 1;
                    if (--c.Y < m_fixedRows)
                        c.Y = m_rowCount - 1;
                }
                shiftHeld = false;
            } else if (++c.X >= m_colCount) {
                c.X = m_fixedCols;
                if (++c.Y >= m_rowCount)
                    c.Y = m_fixedRows;
            }
        }
        break;
    case Qt::Key_F2:
        if (!ctrl)
            ShowEditor();
        break;
    default:
        break;
    }
    const CellPoint largest = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    t.X = std::clamp(t.X, m_fixedCols, std::max(m_fixedCols, largest.X));
    t.Y = std::clamp(t.Y, m_fixedRows, std::max(m_fixedRows, largest.Y));
    if (!(t == m_topLeft))
        SetTopLeft(t.X, t.Y);
    c.X = std::clamp(c.X, m_fixedCols, m_colCount - 1);
    c.Y = std::clamp(c.Y, m_fixedRows, m_rowCount - 1);
    if (!(c == m_current))
        GoToCell(c.X, c.Y, !shiftHeld);
    if (repaintAll)
        InvalidateGrid();
}

void TxCustomGrid::KeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (!(m_options & xgoAlwaysShowEditor) && key == QChar(13)) {
        if (m_editing) {
            HideEditor();
            // Asked again for descendants that set up the current cell here; the answer is moot.
            CanSelectCell(m_current.X, m_current.Y);
        } else {
            ShowEditor();
        }
        key = QChar(0);
    }
}

void TxCustomGrid::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    Qt::KeyboardModifiers shift
        = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    KeyDown(key, shift);
    const QString text = e->text();
    if (!text.isEmpty()) {
        QChar ch = text.at(0);
        if ((m_options & xgoEditing) && (ch.unicode() == 8 || ch.unicode() >= 32)) {
            // The character opens the editor and goes to it once it shows.
            ShowEditor();
            if (m_editor) {
                QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), text);
                QCoreApplication::sendEvent(m_editor, &copy);
            }
        } else {
            KeyPress(ch);
        }
    }
    // Escape, and Enter unless the grid edits, also belong to the window, as for a dialog's
    // default and cancel buttons.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Escape || (enter && !(m_options & xgoEditing)))
        e->ignore();
    else
        e->accept();
}

bool TxCustomGrid::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && (m_options & xgoTabs) && !(m_options & xgoRowSelect)
            && !(k->modifiers() & Qt::AltModifier)) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TxCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool dblClick,
                             int x, int y)
{
    CloseEditor();
    if (!hasFocus() && isEnabled() && (focusPolicy() != Qt::NoFocus || !parentWidget()))
        setFocus(Qt::MouseFocusReason);
    if (!IsActiveControl())
        return;
    bool moveLineDrawn = false;
    if (button == Qt::LeftButton) {
        if (dblClick) {
            DblClick();
        } else {
            const GridLayout l = Layout();
            m_mouseMode = SizingHitTest(x, y, l, m_sizingIndex, m_sizingPos, m_sizingOffset);
            if (m_mouseMode != mmNone) {
                if (isRightToLeft() && m_mouseMode == mmColSizing)
                    m_sizingPos = ClientWidth() - m_sizingPos;
                SetSizingLine(true);
                return;
            }
            const int hx = isRightToLeft() ? MirrorX(x) : x;
            const CellPoint cell{cellAtPosition(l.Horz, hx), cellAtPosition(l.Vert, y)};
            if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows) {
                if (m_options & xgoEditing) {
                    if (cell == m_current && !GridEnteredFlag) {
                        ShowEditor();
                    } else {
                        MoveCurrent(cell.X, cell.Y, true, true);
                        SyncEditor();
                    }
                    Click();
                } else {
                    m_mouseMode = mmSelecting;
                    StartDragTimer();
                    if (shift & Qt::ShiftModifier)
                        MoveAnchor(cell);
                    else
                        MoveCurrent(cell.X, cell.Y, true, true);
                }
            } else if ((m_options & xgoRowMoving) && cell.X >= 0 && cell.X < m_fixedCols
                       && cell.Y >= m_fixedRows) {
                m_dragFrom = m_dragTo = cell.Y;
                if (MayStartRowDrag(m_dragFrom, m_dragTo, {x, y})) {
                    m_mouseMode = mmRowMoving;
                    FlushPendingPaints();
                    SetMoveLine(true);
                    moveLineDrawn = true;
                    StartDragTimer();
                }
            } else if ((m_options & xgoColMoving) && cell.Y >= 0 && cell.Y < m_fixedRows
                       && cell.X >= m_fixedCols) {
                m_dragFrom = m_dragTo = cell.X;
                if (MayStartColumnDrag(m_dragFrom, m_dragTo, {x, y})) {
                    m_mouseMode = mmColMoving;
                    FlushPendingPaints();
                    SetMoveLine(true);
                    moveLineDrawn = true;
                    StartDragTimer();
                }
            }
        }
    }
    try {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, x, y);
    } catch (...) {
        // An error raised by the mouse-down handler is discarded, by the grid's contract.
        if (moveLineDrawn)
            SetMoveLine(false);
    }
    GridEnteredFlag = false;
}

void TxCustomGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    switch (m_mouseMode) {
    case mmRowSizing:
    case mmColSizing:
        SetSizingLine(false);
        if (m_mouseMode == mmRowSizing)
            m_sizingPos = y + m_sizingOffset;
        else if (isRightToLeft())
            m_sizingPos = x - m_sizingOffset; // the offset was taken on mirrored coordinates
        else
            m_sizingPos = x + m_sizingOffset;
        SetSizingLine(true);
        break;
    case mmSelecting:
    case mmRowMoving:
    case mmColMoving: {
        // Only a drag needs the layout; a plain move of the mouse makes none.
        const GridLayout l = Layout();
        const int hx = isRightToLeft() ? MirrorX(x) : x;
        const CellPoint cell = cellAtPoint(l, hx, y);
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows && cell.X <= l.Horz.LastWholeCell + 1
            && cell.Y <= l.Vert.LastWholeCell + 1) {
            if (m_mouseMode == mmSelecting) {
                if (!(cell == m_anchor))
                    MoveAnchor(cell);
            } else if (m_mouseMode == mmColMoving) {
                MoveStep(x, cell.X, Qt::Horizontal);
            } else {
                MoveStep(y, cell.Y, Qt::Vertical);
            }
        }
        break;
    }
    default:
        break;
    }
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TxCustomGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    const auto done = qScopeGuard([this] { m_mouseMode = mmNone; });
    switch (m_mouseMode) {
    case mmSelecting:
        MouseMove(shift, x, y);
        StopDragTimer();
        SyncEditor();
        Click();
        break;
    case mmRowSizing:
    case mmColSizing: {
        const GridLayout l = Layout();
        SetSizingLine(false);
        const bool cols = m_mouseMode == mmColSizing;
        const AxisLayout &a = cols ? l.Horz : l.Vert;
        const int pos = (cols && isRightToLeft()) ? ClientWidth() - m_sizingPos : m_sizingPos;
        int64_t start = a.FixedEnd;
        for (int32_t i = a.FirstScrollCell; i < m_sizingIndex; ++i)
            start += a.CellSize(i) + a.LineWidth;
        const int64_t size = pos - start;
        // Sizes of 0 or 1 pixel are ignored; an edge past the last cell sizes nothing.
        if (size > 1 && m_sizingIndex >= 0 && m_sizingIndex < a.CellCount) {
            if (cols)
                SetColWidths(m_sizingIndex, int32_t(size));
            else
                SetRowHeights(m_sizingIndex, int32_t(size));
        }
        break;
    }
    case mmRowMoving:
    case mmColMoving: {
        SetMoveLine(false);
        StopDragTimer();
        const bool cols = m_mouseMode == mmColMoving;
        const bool may = cols ? MayEndColumnDrag(m_dragFrom, m_dragTo, {x, y})
                              : MayEndRowDrag(m_dragFrom, m_dragTo, {x, y});
        if (may && m_dragFrom != m_dragTo) {
            if (cols)
                MoveColumn(m_dragFrom, m_dragTo);
            else
                MoveRow(m_dragFrom, m_dragTo);
        }
        SyncEditor();
        break;
    }
    case mmNone:
        SyncEditor();
        break;
    }
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TxCustomGrid::MoveStep(int p, int32_t hit, Qt::Orientation axis)
{
    GridLayout l = Layout();
    if (axis == Qt::Horizontal && isRightToLeft())
        p = MirrorX(p);
    const AxisLayout *a = axis == Qt::Horizontal ? &l.Horz : &l.Vert;
    if (hit == m_dragTo || (m_dragTo == a->FixedCount && p < a->FixedEnd)
        || (m_dragTo == a->CellCount - 1 && p > a->CellsEnd))
        return;
    SetMoveLine(false);
    if (p < a->FixedEnd) {
        if (m_dragTo > a->FixedCount) {
            ScrollRequest(axis, scLineUp, 0, false);
            FlushPendingPaints();
            l = Layout();
        }
        hit = a->FirstScrollCell;
    } else if (p >= a->WholeCellsEnd) {
        if (m_dragTo == a->LastWholeCell && m_dragTo < a->CellCount - 1) {
            ScrollRequest(axis, scLineDown, 0, false);
            FlushPendingPaints();
            l = Layout();
        }
        hit = a->LastWholeCell;
    } else if (hit < 0) {
        hit = m_dragTo;
    }
    const QPoint point = m_lastMousePos;
    const bool may = axis == Qt::Horizontal ? MayDropColumnAt(m_dragFrom, hit, point)
                                            : MayDropRowAt(m_dragFrom, hit, point);
    if (may)
        m_dragTo = hit;
    SetMoveLine(true);
}

TxCustomGrid::TxMouseMode TxCustomGrid::SizingHitTest(int x, int y, const GridLayout &layout,
                                                      int32_t &index, int32_t &position,
                                                      int32_t &offset) const
{
    index = -1;
    if (!(m_options & (xgoRowSizing | xgoColSizing)))
        return mmNone;
    const bool rtl = isRightToLeft();
    const int w = ClientWidth();
    const int fx = layout.Horz.FixedEnd;
    const bool pastFixedCols = rtl ? x < w - fx : x > fx;
    const bool inFixedCols = rtl ? x > w - fx : x < fx;
    AxisSizingHit hit;
    TxMouseMode mode = mmNone;
    if (pastFixedCols && (m_options & xgoColSizing)) {
        if (y < layout.Vert.FixedEnd) {
            hit = axisSizingHit(layout.Horz, rtl ? w - x : x);
            mode = mmColSizing;
        }
    } else if (y > layout.Vert.FixedEnd && (m_options & xgoRowSizing) && inFixedCols) {
        hit = axisSizingHit(layout.Vert, y);
        mode = mmRowSizing;
    }
    if (!hit.hit)
        return mmNone;
    index = hit.index;
    position = hit.position;
    offset = hit.offset;
    return mode;
}

void TxCustomGrid::TimerTick()
{
    if (m_mouseMode != mmSelecting && m_mouseMode != mmRowMoving && m_mouseMode != mmColMoving)
        return;
    // The mouse is captured while the button is held, so its last position is the cursor's.
    const QPoint pt = m_lastMousePos;
    const GridLayout l = Layout();
    const bool rtl = isRightToLeft();
    const int w = ClientWidth();
    const CellPoint cell = cellAtPoint(l, rtl ? MirrorX(pt.x()) : pt.x(), pt.y());
    if (m_mouseMode == mmSelecting) {
        uint8_t dirs = 0;
        if (rtl) {
            if (pt.x() < w - l.Horz.WholeCellsEnd)
                dirs |= sdRight;
            if (pt.x() > w - l.Horz.FixedEnd)
                dirs |= sdLeft;
        } else {
            if (pt.x() < l.Horz.FixedEnd)
                dirs |= sdLeft;
            if (pt.x() > l.Horz.WholeCellsEnd)
                dirs |= sdRight;
        }
        if (pt.y() < l.Vert.FixedEnd)
            dirs |= sdUp;
        if (pt.y() > l.Vert.WholeCellsEnd)
            dirs |= sdDown;
        if (dirs)
            AutoScrollStep(dirs);
    } else if (m_mouseMode == mmRowMoving) {
        MoveStep(pt.y(), cell.Y, Qt::Vertical);
    } else {
        MoveStep(pt.x(), cell.X, Qt::Horizontal);
    }
}

void TxCustomGrid::StartDragTimer()
{
    m_dragTimer.start(DragTimerInterval, this);
}

void TxCustomGrid::StopDragTimer()
{
    m_dragTimer.stop();
}

void TxCustomGrid::CancelMode()
{
    switch (m_mouseMode) {
    case mmSelecting:
        StopDragTimer();
        break;
    case mmRowSizing:
    case mmColSizing:
        SetSizingLine(false);
        break;
    case mmRowMoving:
    case mmColMoving:
        SetMoveLine(false);
        StopDragTimer();
        break;
    default:
        break;
    }
    m_mouseMode = mmNone;
}

bool TxCustomGrid::MouseWheel(bool down, Qt::KeyboardModifiers shift, QPoint point)
{
    bool handled = false;
    if (down && OnMouseWheelDown)
        OnMouseWheelDown(this, shift, point, handled);
    if (!down && OnMouseWheelUp)
        OnMouseWheelUp(this, shift, point, handled);
    if (handled)
        return true;
    if (down && m_current.Y < m_rowCount - 1)
        SetCurRow(m_current.Y + 1);
    else if (!down && m_current.Y > m_fixedRows)
        SetCurRow(m_current.Y - 1);
    return true;
}

GridRect TxCustomGrid::SizingLineRect() const
{
    if (m_mouseMode == mmRowSizing)
        return {0, m_sizingPos, ClientWidth(), m_sizingPos + 1};
    return {m_sizingPos, 0, m_sizingPos + 1, ClientHeight()};
}

GridRect TxCustomGrid::MoveLineRect() const
{
    const int half = MoveLineWidth / 2;
    const bool after = m_dragFrom < m_dragTo;
    if (m_mouseMode == mmRowMoving) {
        const QRect b = CellBounds(0, m_dragTo);
        const int y = after ? b.y() + b.height() : b.y();
        return {0, y - half, ClientWidth(), y - half + MoveLineWidth};
    }
    const QRect b = CellBounds(m_dragTo, 0);
    // CellBounds is mirrored already, so "after" lies on the left in right-to-left order.
    int x = after ? b.x() + b.width() : b.x();
    if (isRightToLeft())
        x = after ? b.x() : b.x() + b.width();
    return {x - half, 0, x - half + MoveLineWidth, ClientHeight()};
}

void TxCustomGrid::SetSizingLine(bool shown)
{
    if (shown == m_sizingLineShown)
        return;
    m_sizingLineShown = shown;
    InvalidateRect(SizingLineRect());
}

void TxCustomGrid::SetMoveLine(bool shown)
{
    if (shown == m_moveLineShown)
        return;
    m_moveLineShown = shown;
    InvalidateRect(MoveLineRect());
}

void TxCustomGrid::UpdateCursor(QPoint clientPoint)
{
    m_hitPoint = clientPoint;
    TxMouseMode mode = m_mouseMode;
    if (mode == mmNone) {
        int32_t index, position, offset;
        mode = SizingHitTest(clientPoint.x(), clientPoint.y(), Layout(), index, position, offset);
    }
    if (mode == mmRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else if (mode == mmColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

// ---------------------------------------------------------------------------------------------
// Qt event plumbing

void TxCustomGrid::mousePressEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), false, m_lastMousePos.x(), m_lastMousePos.y());
    e->accept();
}

void TxCustomGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), true, m_lastMousePos.x(), m_lastMousePos.y());
    e->accept();
}

void TxCustomGrid::mouseMoveEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    if (e->buttons() == Qt::NoButton)
        UpdateCursor(m_lastMousePos);
    MouseMove(e->modifiers(), m_lastMousePos.x(), m_lastMousePos.y());
    e->accept();
}

void TxCustomGrid::mouseReleaseEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    MouseUp(e->button(), e->modifiers(), m_lastMousePos.x(), m_lastMousePos.y());
    UpdateCursor(m_lastMousePos);
    e->accept();
}

void TxCustomGrid::wheelEvent(QWheelEvent *e)
{
    m_wheelRemainder += e->angleDelta().y();
    const QPoint pt = e->position().toPoint();
    while (m_wheelRemainder >= WheelStep) {
        m_wheelRemainder -= WheelStep;
        MouseWheel(false, e->modifiers(), pt);
    }
    while (m_wheelRemainder <= -WheelStep) {
        m_wheelRemainder += WheelStep;
        MouseWheel(true, e->modifiers(), pt);
    }
    e->accept();
}

void TxCustomGrid::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_dragTimer.timerId())
        TimerTick();
    else
        QAbstractScrollArea::timerEvent(e);
}

void TxCustomGrid::focusInEvent(QFocusEvent *e)
{
    // Focus handed back by the grid's own editor is no entry into the grid.
    const bool fromEditor = m_focusFromEditor;
    m_focusFromEditor = false;
    if (!fromEditor) {
        if (OnEnter && e->reason() != Qt::ActiveWindowFocusReason
            && e->reason() != Qt::PopupFocusReason)
            OnEnter(this);
        InvalidateRange(SelectedRange());
        SyncEditor();
    }
}

void TxCustomGrid::focusOutEvent(QFocusEvent *e)
{
    const QWidget *next = QApplication::focusWidget();
    const bool toEditor = m_editor && next == m_editor;
    if (toEditor)
        return;
    InvalidateRange(SelectedRange());
    CloseEditor();
    // Losing the focus with the window keeps the grid its window's active control.
    const bool leftControl
        = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    if (leftControl) {
        if (!(m_options & xgoAlwaysShowEditor) && m_editing)
            HideEditor();
        if (OnExit)
            OnExit(this);
    }
}

void TxCustomGrid::changeEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::LayoutDirectionChange:
        ApplyFrame();
        UpdateScrollRange();
        InvalidateGrid();
        break;
    case QEvent::FontChange:
        if (m_editor)
            m_editor->setFont(font());
        InvalidateGrid();
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow() && m_mouseMode != mmNone)
            CancelMode();
        break;
    default:
        break;
    }
    QAbstractScrollArea::changeEvent(e);
}

void TxCustomGrid::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    UpdateScrollRange();
}

void TxCustomGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
    if (isRightToLeft())
        InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TxCustomGrid::paintEvent(QPaintEvent *e)
{
    QPainter painter(viewport());
    Paint(painter, e->region());
}

QRect TxCustomGrid::BeginPlainCellPaint(const QRect &rect)
{
    if (!m_canvas || !isRightToLeft())
        return rect;
    m_canvas->save();
    m_canvas->resetTransform();
    m_plainPaint = true;
    const int w = ClientWidth();
    return QRect(w - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

void TxCustomGrid::EndPlainCellPaint()
{
    if (m_plainPaint && m_canvas)
        m_canvas->restore();
    m_plainPaint = false;
}

void TxCustomGrid::PaintFocusRect(QPainter &painter, const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A dotted rectangle that inverts what lies under it, so it shows on every background.
    // It is drawn in client coordinates, where pixel edges are exact.
    painter.save();
    QRect r = painter.transform().mapRect(rect);
    painter.resetTransform();
    QPen pen(Qt::white, 1);
    pen.setCosmetic(true);
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

void TxCustomGrid::PaintLineRegion(QPainter &painter, const GridLayout &layout, CellPoint first,
                                   const GridRect &bounds, bool horzOn, bool vertOn,
                                   const QColor &onColor, const QColor &offColor, int capacity)
{
    if (bounds.isEmpty())
        return;
    QPen pen(QColor(), m_gridLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Scratch space for the strokes of one direction, on the stack for usual grids.
    QVarLengthArray<QLine, 128> lines;
    auto vertical = [&] {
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
        int64_t pos = int64_t(bounds.Left) - shift + lw / 2 + ColWidths(col) + mirrorFix;
        while (pos <= bounds.Right + lw && lines.size() < capacity) {
            lines.append(QLine(int(pos), bounds.Top, int(pos), bounds.Bottom));
            ++col;
            pos += ColWidths(col) + lw;
        }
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
        int64_t pos = int64_t(bounds.Top) + lw / 2 + RowHeights(row);
        while (pos <= bounds.Bottom + lw && lines.size() < capacity) {
            lines.append(QLine(bounds.Left, int(pos), bounds.Right, int(pos)));
            ++row;
            pos += RowHeights(row) + lw;
        }
        painter.drawLines(lines.constData(), int(lines.size()));
    };
    if (horzOn) {
        vertical();
        horizontal();
    } else {
        horizontal();
        vertical();
    }
}

void TxCustomGrid::PaintLines(QPainter &painter, const GridLayout &l)
{
    if (l.Horz.LineWidth <= 0 && l.Vert.LineWidth <= 0)
        return;
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QColor lineColor = m_color.rgb() == silver.rgb() ? QColor(0x80, 0x80, 0x80) : silver;
    const int capacity = std::max(l.Horz.LastWholeCell - m_topLeft.X + m_fixedCols,
                                  l.Vert.LastWholeCell - m_topLeft.Y + m_fixedRows)
                         + 3;
    const bool fixedHorz = m_options & xgoFixedHorzLine;
    const bool fixedVert = m_options & xgoFixedVertLine;
    const int fx = l.Horz.FixedEnd;
    const int fy = l.Vert.FixedEnd;
    const int cx = l.Horz.CellsEnd;
    const int cy = l.Vert.CellsEnd;
    PaintLineRegion(painter, l, {0, 0}, {0, 0, fx, fy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, {m_topLeft.X, 0}, {fx, 0, cx, fy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, {0, m_topLeft.Y}, {0, fy, fx, cy}, fixedHorz, fixedVert, Qt::black,
                    m_fixedColor, capacity);
    PaintLineRegion(painter, l, m_topLeft, {fx, fy, cx, cy}, m_options & xgoHorzLine,
                    m_options & xgoVertLine, lineColor, m_color, capacity);
}

void TxCustomGrid::PaintCells(QPainter &painter, const GridLayout &l, const QRegion &area,
                              CellPoint first, QPoint start, QPoint stop, const QColor &color,
                              TxGridDrawState regionState, uint8_t outerEdges, uint8_t innerEdges)
{
    const bool active = IsActiveControl();
    const CellRange sel = SelectedRange();
    const bool hideFocused = (m_options & xgoEditing) && m_editing;
    const bool selectedLook = m_options & (xgoDrawFocusSelected | xgoRowSelect);
    const bool focusRect = !((m_options & xgoEditing) && (m_options & xgoAlwaysShowEditor))
                           && !(m_options & xgoRowSelect);
    const QPalette &pal = palette();
    int64_t y = start.y();
    for (int32_t row = first.Y; y < stop.y() && row < m_rowCount; ++row) {
        const int64_t bottom = y + RowHeights(row);
        int64_t x = start.x();
        for (int32_t col = first.X; x < stop.x() && col < m_colCount; ++col) {
            const int64_t right = x + ColWidths(col);
            const QRect r(int(x), int(y), int(right - x), int(bottom - y));
            if (right > x && area.intersects(r)) {
                TxGridDrawState state = regionState;
                if (active && col == m_current.X && row == m_current.Y)
                    state |= gdFocused;
                if (col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom)
                    state |= gdSelected;
                // The editor covers the current cell while it is edited.
                if (!((state & gdFocused) && hideFocused)) {
                    if (m_defaultDrawing) {
                        painter.setFont(font()); // a handler may have changed it for its cell
                        if ((state & gdSelected) && (!(state & gdFocused) || selectedLook)) {
                            painter.fillRect(r, pal.color(QPalette::Highlight));
                            painter.setPen(pal.color(QPalette::HighlightedText));
                        } else {
                            painter.fillRect(r, color);
                            painter.setPen(pal.color(QPalette::Text));
                        }
                    }
                    PaintCell(col, row, r, state);
                    if (m_defaultDrawing && (state & gdFixed) && m_ctl3D
                        && (outerEdges || innerEdges)) {
                        QRect e = r;
                        if (!(outerEdges & EdgeRight))
                            e.setRight(e.right() + l.Horz.LineWidth);
                        else if (!(outerEdges & EdgeBottom))
                            e.setBottom(e.bottom() + l.Vert.LineWidth);
                        const QColor dark = pal.color(QPalette::Dark);
                        const QColor light = pal.color(QPalette::Light);
                        if (outerEdges & EdgeRight)
                            painter.fillRect(e.right(), e.top(), 1, e.height(), dark);
                        if (outerEdges & EdgeBottom)
                            painter.fillRect(e.left(), e.bottom(), e.width(), 1, dark);
                        if (innerEdges & EdgeLeft)
                            painter.fillRect(e.left(), e.top(), 1, e.height(), light);
                        if (innerEdges & EdgeTop)
                            painter.fillRect(e.left(), e.top(), e.width(), 1, light);
                    }
                    if (m_defaultDrawing && (state & gdFocused) && focusRect)
                        PaintFocusRect(painter, r);
                }
            }
            x = right + l.Horz.LineWidth;
        }
        y = bottom + l.Vert.LineWidth;
    }
}

void TxCustomGrid::Paint(QPainter &painter, const QRegion &deviceArea)
{
    m_canvas = &painter;
    const auto done = qScopeGuard([this] { m_canvas = nullptr; });
    const int w = ClientWidth();
    const int h = ClientHeight();
    QRegion area = deviceArea;
    if (isRightToLeft()) {
        // Column 0 on the right: everything below is drawn in mirrored coordinates.
        const QTransform mirror(-1, 0, 0, 1, w, 0);
        painter.setTransform(mirror);
        area = mirror.map(deviceArea);
    }
    if (!m_defaultDrawing)
        painter.fillRect(area.boundingRect(), m_color);
    painter.setFont(font());
    const GridLayout l = Layout(w, h);
    PaintLines(painter, l);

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
    PaintCells(painter, l, area, {m_topLeft.X, 0}, {fx - m_colPixelOffset, 0}, {cx, fy},
               m_fixedColor, gdFixed, outer, inner);
    PaintCells(painter, l, area, {0, m_topLeft.Y}, {0, fy}, {fx, cy}, m_fixedColor, gdFixed, outer,
               inner);
    PaintCells(painter, l, area, m_topLeft, {fx - m_colPixelOffset, fy}, {cx, cy}, m_color, {},
               outer, inner);

    if ((m_options & xgoRowSelect) && m_defaultDrawing && hasFocus())
        PaintFocusRect(painter, toQRect(rangeRect(l, SelectedRange(), false)));

    if (cx < w)
        painter.fillRect(QRect(cx, 0, w - cx, cy), m_color);
    if (cy < h)
        painter.fillRect(QRect(0, cy, w, h - cy), m_color);

    // Sizing and move lines are kept in client coordinates.
    painter.resetTransform();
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
// TxDrawGrid

TxDrawGrid::TxDrawGrid(QWidget *parent) : TxCustomGrid(parent)
{}

bool TxDrawGrid::CanShowEditor()
{
    bool result = TxCustomGrid::CanShowEditor();
    if (OnCanEditShow)
        OnCanEditShow(this, m_current.X, m_current.Y, result);
    return result;
}

void TxDrawGrid::PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state)
{
    if (!OnDrawCell)
        return;
    const QRect plain = BeginPlainCellPaint(rect);
    const auto done = qScopeGuard([this] { EndPlainCellPaint(); });
    OnDrawCell(this, col, row, plain, state);
}

bool TxDrawGrid::CanSelectCell(int32_t col, int32_t row)
{
    bool result = TxCustomGrid::CanSelectCell(col, row);
    if (OnSelectCell)
        OnSelectCell(this, col, row, result);
    return result;
}

void TxDrawGrid::DoSetData(int32_t col, int32_t row)
{
    if (OnDoSetData)
        OnDoSetData(this, col, row);
}

QString TxDrawGrid::FetchEditText(int32_t col, int32_t row)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
    return value;
}

void TxDrawGrid::StoreEditText(int32_t col, int32_t row, const QString &text)
{
    if (OnSetEditText)
        OnSetEditText(this, col, row, text);
}

void TxDrawGrid::AfterColumnMove(int32_t from, int32_t to)
{
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void TxDrawGrid::AfterRowMove(int32_t from, int32_t to)
{
    if (OnRowMoved)
        OnRowMoved(this, from, to);
}

void TxDrawGrid::AfterTopLeftChange()
{
    TxCustomGrid::AfterTopLeftChange();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// The grid core: properties and per-index arrays, layout and hit testing, invalidation, the
// current cell, moving rows and columns, the persisted layout lists, and TxDrawGrid. Scrolling,
// input, painting and editing live in TxGridsScroll.cpp, TxGridsInput.cpp, TxGridsPaint.cpp and
// TxGridsEditor.cpp; the string grid in TxStringGrid.cpp.

#include "TxGrids.h"

#include "GridLayoutLists.h"
#include "TxGrids_p.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <utility>

using namespace TxGridsPrivate;

bool GridEnteredFlag = false;

namespace {

// Keeps at most String12Length characters and returns shorter text unchanged; both the default and
// the per-column format strings pass through it before being stored.
QString cut12(const QString &text)
{
    return text.left(String12Length);
}

// Limits a width or height to the range -MaxCellSize to MaxCellSize, so negative sizes stay
// negative; a value above MaxCellSize is stored as MaxCellSize.
int32_t clampedSize(int32_t size)
{
    return std::clamp(size, -MaxCellSize, MaxCellSize);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and properties

TxCustomGrid::TxCustomGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Default options draw lines between fixed and scrolling cells and allow range selection and
    // editing; row select is off, so the anchor is not pinned to the last column at start.
    m_options = xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine | xgoRangeSelect
                | xgoEditing;
    m_fixedColor = palette().color(QPalette::Button);
    m_color = palette().color(QPalette::Base);
    // Clicks take the focus in the mouse-down handler, in the order the events are documented.
    setFocusPolicy(Qt::TabFocus);
    // The viewport paints every pixel itself, so Qt is told not to clear its background before
    // each paint event.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking lets the viewport receive move events even while no button is held.
    viewport()->setMouseTracking(true);
    // Both bars start with an empty range. Each bar's actions and slider releases are passed on
    // with that bar's orientation, so one handler serves both axes, and the grid filters the bars'
    // events.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, 0);
        const Qt::Orientation o = bar->orientation();
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, o](int action) { OnBarAction(o, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, o] { OnBarReleased(o); });
        bar->installEventFilter(this);
    }
    ApplyFrame();
    // The starting size is just the cell count times the default cell size on each axis, before
    // any per-index sizes exist.
    resize(m_colCount * m_defaultColWidth, m_rowCount * m_defaultRowHeight);
    InitialPosition();
}

TxCustomGrid::~TxCustomGrid()
{
    // The editor goes first, while the grid it reports to is whole.
    if (m_editor) {
        // The filter is removed before the delete so the editor's teardown events do not reach a
        // grid that is itself being destroyed; std::exchange clears the member first, so code
        // reached during the delete sees no editor.
        m_editor->removeEventFilter(this);
        delete std::exchange(m_editor, nullptr);
    }
}

void TxCustomGrid::InitialPosition()
{
    // Top-left, current cell and anchor all go to the first scrolling cell. With row select the
    // anchor sits on the last column so the selection spans the row; for example, 5 columns with 1
    // fixed gives current (1,1) and anchor (4,1).
    m_topLeft = {m_fixedCols, m_fixedRows};
    m_current = m_topLeft;
    m_anchor = m_current;
    if (m_options & xgoRowSelect)
        m_anchor.X = m_colCount - 1;
}

void TxCustomGrid::ApplyFrame()
{
    // No border means no frame at all; otherwise the 3D flag chooses a sunken styled panel over a
    // plain box.
    if (m_borderStyle == bsNone)
        setFrameStyle(QFrame::NoFrame);
    else if (m_ctl3D)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // A bar is shown as needed only when the scroll style names its axis; otherwise it stays
    // hidden.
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
    // A bar that is turned off also loses its range, so no scroll position lingers on a hidden
    // axis.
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
    // Counts below 1 become 1, and the fixed columns shrink to leave one scrolling column; for
    // example, a value of 0 with 2 fixed columns gives 1 column and 0 fixed. The equality test
    // runs before this clamp.
    if (value < 1)
        value = 1;
    if (m_fixedCols >= value)
        m_fixedCols = value - 1;
    CountChange(value, m_rowCount);
    if (m_options & xgoRowSelect) {
        // With row select the anchor is pinned to the last column, reading the count after
        // CountChange has run.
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
    // Setting a default drops every per-column width, so all columns take the new default.
    m_colWidths.discard();
    m_defaultColWidth = clampedSize(value);
    AfterColWidthsChange();
    InvalidateGrid();
}

void TxCustomGrid::SetDefaultRowHeight(int32_t value)
{
    m_rowHeights.discard();
    m_defaultRowHeight = clampedSize(value);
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
    // At least one column must stay scrollable: with 4 columns, fixed counts from 0 to 3 are
    // accepted.
    if (value < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (value >= m_colCount)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    // The current cell jumps to the start: the editor lets go of its cell as at any move.
    if (m_options & xgoAlwaysShowEditor)
        CloseEditor();
    else
        HideEditor();
    m_fixedCols = value;
    // Fixed columns change which cell is first, so top-left, current cell and anchor restart
    // there.
    InitialPosition();
    InvalidateGrid();
    UpdateScrollRange();
    // The editor is re-placed only while an edit is in progress.
    if (m_editing)
        SyncEditor();
}

void TxCustomGrid::SetFixedRows(int32_t value)
{
    if (value == m_fixedRows)
        return;
    if (value < 0)
        throw EInvalidGridOperation("Grid index out of range");
    if (value >= m_rowCount)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    // The current cell jumps to the start: the editor lets go of its cell as at any move.
    if (m_options & xgoAlwaysShowEditor)
        CloseEditor();
    else
        HideEditor();
    m_fixedRows = value;
    InitialPosition();
    InvalidateGrid();
    UpdateScrollRange();
    if (m_editing)
        SyncEditor();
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
    // Row select and an always-shown editor exclude each other, so row select drops the editor
    // flag; CanShowEditor refuses row select as well.
    if (value & xgoRowSelect)
        value &= ~TxGridOptions(xgoAlwaysShowEditor);
    m_options = value;
    // While no edit is in progress, the editor's visibility follows the new always-show flag.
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
    // Counts only scrolling cells that are fully visible; for example, with top-left column 2 and
    // last whole column 6 the result is 5. A partly shown last cell is not counted.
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
    // The rectangle is normalised whichever corner the anchor holds; for example, current (5,3)
    // and anchor (2,7) give columns 2 to 5 and rows 3 to 7.
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y),
            std::max(m_current.X, m_anchor.X), std::max(m_current.Y, m_anchor.Y)};
}

void TxCustomGrid::SetColWidths(int32_t index, int32_t value)
{
    // The per-column array is created on first use and filled with the default width. Repainting
    // and the change notice follow only when the stored width really changes.
    m_colWidths.ensure(m_colCount, m_defaultColWidth);
    if (!m_colWidths.set(index, clampedSize(value))) // throws for a bad index, false when unchanged
        return;
    InvalidateGrid();
    AfterColWidthsChange();
}

void TxCustomGrid::SetRowHeights(int32_t index, int32_t value)
{
    m_rowHeights.ensure(m_rowCount, m_defaultRowHeight);
    if (!m_rowHeights.set(index,
                          clampedSize(value))) // throws for a bad index, false when unchanged
        return;
    InvalidateGrid();
    AfterRowHeightsChange();
}

void TxCustomGrid::SetColFormatStr(int32_t index, const QString &value)
{
    // Unlike the default format setter, this stores the string without asking for a repaint.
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
    // True once the widget has a created window; invalidation and editor display wait for it.
    return testAttribute(Qt::WA_WState_Created);
}

GridLayout TxCustomGrid::Layout() const
{
    return Layout(ClientWidth(), ClientHeight());
}

GridLayout TxCustomGrid::Layout(int width, int height) const
{
    AxisParams h;
    // A single line width serves both fixed and scrolling lines, and it counts as 0 when neither
    // kind of vertical line is drawn.
    h.lineWidth = (m_options & (xgoFixedVertLine | xgoVertLine)) ? m_gridLineWidth : 0;
    h.fixedCount = m_fixedCols;
    h.firstScrollCell = m_topLeft.X;
    h.cellCount = m_colCount;
    // Each axis reads its per-index sizes from the array when one exists and falls back to the
    // default for the rest.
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
    // Layouts are worked out left to right, so in right-to-left mode the x position is mirrored
    // before the cell is found.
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
    // Empty rectangles and a grid with no window are ignored, so callers need not check either
    // case.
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
    // Without a window there is nothing to repaint, and no layout to work out for it.
    if (HandleAllocated())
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
    // selectionDifference yields up to four strips that differ between the old and new selections,
    // so only the changed area is repainted, not both whole ranges.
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
    // An index outside the grid throws, while a cell that CanSelectCell refuses is silently
    // skipped, leaving the selection unchanged.
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (!CanSelectCell(col, row))
        return;
    // The old selection and the old current cell are captured before any change, for the repaint
    // below.
    const CellRange oldSelection = SelectedRange();
    const CellPoint oldCurrent = m_current;
    m_current = {col, row};
    if (!(m_options & xgoAlwaysShowEditor))
        HideEditor();
    // Without range select the anchor always follows the current cell, so the selection stays a
    // single cell or row.
    if (moveAnchor || !(m_options & xgoRangeSelect)) {
        m_anchor = m_current;
        if (m_options & xgoRowSelect)
            m_anchor.X = m_colCount - 1;
    }
    // With row select the current column is always the first scrolling column, whatever column was
    // asked for.
    if (m_options & xgoRowSelect)
        m_current.X = m_fixedCols;
    if (show)
        ScrollIntoView(m_current);
    SelectionMoved(oldSelection);
    // Both the old and the new current cell are repainted, so the focus mark moves from one to the
    // other.
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(col, row);
}

void TxCustomGrid::MoveAnchor(CellPoint cell)
{
    // Only with range select and no editing does moving the anchor stretch the selection;
    // otherwise the current cell and the anchor move together.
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
    // A programmatic move scrolls the cell into view, re-places the editor and then raises the
    // click event, in that order.
    MoveCurrent(col, row, moveAnchor, true);
    SyncEditor();
    Click();
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TxCustomGrid::CanShowEditor()
{
    // Every condition must hold; the last lets an always-shown editor appear even when the grid
    // lacks focus.
    return (m_options & xgoEditing) && !(m_options & xgoRowSelect) && m_editing && HandleAllocated()
           && ((m_options & xgoAlwaysShowEditor) || IsActiveControl());
}

bool TxCustomGrid::IsActiveControl() const
{
    // A top-level grid asks the application for its focus widget, any other grid asks its window;
    // focus on a child such as the editor also counts.
    const QWidget *focused = isWindow() ? QApplication::focusWidget() : window()->focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

// ---------------------------------------------------------------------------------------------

// Default overridables

bool TxCustomGrid::CanSelectCell(int32_t, int32_t)
{
    // The base versions below accept, refuse or do nothing; TxDrawGrid replaces most of them with
    // its event callbacks.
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
    FollowCurrentCell();
}

void TxCustomGrid::FollowCurrentCell()
{
    // Only an editor that holds the current cell follows it; one that closed stays hidden.
    if (m_editing && m_editor && m_editCol == m_current.X && m_editRow == m_current.Y)
        m_editor->MoveInPlace(CellBounds(m_current.X, m_current.Y));
}

void TxCustomGrid::AutoScrollStep(uint8_t directions)
{
    // autoScrollAnchor works out the next anchor from the direction bits within the grid's bounds;
    // the anchor moves only when that cell differs.
    const CellPoint a
        = autoScrollAnchor(m_anchor, directions, m_fixedCols, m_fixedRows, m_colCount, m_rowCount);
    if (!(a == m_anchor))
        MoveAnchor(a);
}

void TxCustomGrid::AfterColWidthsChange()
{
    // A width change updates the scroll range, re-places the editor and then tells
    // OnColWidthsChanged.
    UpdateScrollRange();
    SyncEditor();
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
}

void TxCustomGrid::AfterRowHeightsChange()
{
    // Unlike the width path, the editor is re-placed here only while an edit is in progress.
    UpdateScrollRange();
    if (m_editing)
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

void TxCustomGrid::Enter()
{
    if (OnEnter)
        OnEnter(this);
}

void TxCustomGrid::Exit()
{
    if (OnExit)
        OnExit(this);
}

// ---------------------------------------------------------------------------------------------

// Moving and removing rows and columns

void TxCustomGrid::MoveColumn(int32_t from, int32_t to)
{
    // Both indices must lie inside the grid; moving a column onto itself changes nothing.
    if (from < 0 || to < 0 || from >= m_colCount || to >= m_colCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (from == to)
        return;
    // Per-column widths and format strings move with their column, and the current, anchor and
    // edit columns are remapped so they still name the same cells; a negative edit column means no
    // cell is being edited.
    m_colWidths.move(from, to);
    m_colFormatStr.move(from, to);
    m_current.X = shiftedIndex(m_current.X, from, to);
    m_anchor.X = shiftedIndex(m_anchor.X, from, to);
    if (m_editCol >= 0)
        m_editCol = shiftedIndex(m_editCol, from, to);
    // Every row of the span between the two positions is repainted, since all of those columns
    // shifted.
    InvalidateRange({std::min(from, to), 0, std::max(from, to), m_rowCount - 1});
    AfterColumnMove(from, to);
    // The width change is reported only when per-column widths exist; with defaults only, every
    // column keeps the same width.
    if (m_colWidths.exists())
        AfterColWidthsChange();
    SyncEditor();
}

void TxCustomGrid::MoveRow(int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= m_rowCount || to >= m_rowCount)
        throw EInvalidGridOperation("Grid index out of range");
    // Rows have no early return for equal indices, so the remapping and repaint below run even
    // then.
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
    // The column is moved to the end and then cut off. With a single column the count would become
    // 0, which SetColCount clamps back to 1.
    MoveColumn(col, m_colCount - 1);
    SetColCount(m_colCount - 1);
}

void TxCustomGrid::RemoveRow(int32_t row)
{
    MoveRow(row, m_rowCount - 1);
    SetRowCount(m_rowCount - 1);
}

// ---------------------------------------------------------------------------------------------

// TxDrawGrid

TxDrawGrid::TxDrawGrid(QWidget *parent) : TxCustomGrid(parent)
{}

bool TxDrawGrid::CanShowEditor()
{
    // The callback gets the base decision by reference and may overturn it either way.
    bool result = TxCustomGrid::CanShowEditor();
    if (OnCanEditShow)
        OnCanEditShow(this, m_current.X, m_current.Y, result);
    return result;
}

void TxDrawGrid::PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state)
{
    if (!OnDrawCell)
        return;
    // Without a callback the cell is left unpainted. The scope guard ends the plain-cell paint
    // even when the callback throws.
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
    // Without a callback the editor receives empty text.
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
    // The base first lets the editor follow its cell, and only then is the callback told.
    TxCustomGrid::AfterTopLeftChange();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Persisted layout lists

std::string TxCustomGrid::SaveLayoutLists() const
{
    // Only lists that exist are written, each with one entry per column or row read through the
    // accessors, so a grid using only defaults saves empty lists.
    GridLayoutLists lists;
    if (m_colWidths.exists()) {
        lists.ColWidths.emplace();
        for (int32_t i = 0; i < m_colCount; ++i)
            lists.ColWidths->push_back(ColWidths(i));
    }
    if (m_colFormatStr.exists()) {
        lists.ColFormatStr.emplace();
        for (int32_t i = 0; i < m_colCount; ++i)
            lists.ColFormatStr->push_back(ColFormatStr(i).toStdString());
    }
    if (m_rowHeights.exists()) {
        lists.RowHeights.emplace();
        for (int32_t i = 0; i < m_rowCount; ++i)
            lists.RowHeights->push_back(RowHeights(i));
    }
    return writeLayoutLists(lists);
}

void TxCustomGrid::LoadLayoutLists(std::string_view text)
{
    const GridLayoutLists lists = readLayoutLists(text);
    // Every list is checked before any is applied, so a bad stream changes nothing.
    auto check = [](const auto &list, int32_t count, const char *name, const char *what) {
        // A list that is present must have exactly one entry per column or row; the size is
        // widened so the comparison is done without narrowing.
        if (list && int64_t(list->size()) != count)
            throw EStreamError("Error reading grid layout lists: " + std::string(name) + " holds "
                               + std::to_string(list->size()) + " entries for "
                               + std::to_string(count) + " " + what);
    };
    check(lists.ColWidths, m_colCount, "ColWidths", "columns");
    check(lists.ColFormatStr, m_colCount, "ColFormatStr", "columns");
    check(lists.RowHeights, m_rowCount, "RowHeights", "rows");
    // Values are applied through the setters, so each one is clamped or cut as usual and each
    // change triggers its own repaint and change notice.
    if (lists.ColWidths)
        for (int32_t i = 0; i < m_colCount; ++i)
            SetColWidths(i, (*lists.ColWidths)[size_t(i)]);
    if (lists.ColFormatStr)
        for (int32_t i = 0; i < m_colCount; ++i)
            SetColFormatStr(i, QString::fromStdString((*lists.ColFormatStr)[size_t(i)]));
    if (lists.RowHeights)
        for (int32_t i = 0; i < m_rowCount; ++i)
            SetRowHeights(i, (*lists.RowHeights)[size_t(i)]);
}

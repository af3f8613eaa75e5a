// The grid core's input: keys, mouse, wheel, the drag timer, cancel requests, focus and the other
// Qt events the grid reacts to.

#include "TxGrids.h"
#include "TxGrids_p.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

using namespace TxGridsPrivate;

namespace {

// Backtab has no entry here: both callers turn it into Tab first and keep Shift in the modifiers.
// Any other key, including a key that OnKeyDown or AcceptsGridKey set to 0, maps to GridKey::None.
GridKey gridKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return GridKey::Up;
    case Qt::Key_Down:
        return GridKey::Down;
    case Qt::Key_Left:
        return GridKey::Left;
    case Qt::Key_Right:
        return GridKey::Right;
    case Qt::Key_PageUp:
        return GridKey::PageUp;
    case Qt::Key_PageDown:
        return GridKey::PageDown;
    case Qt::Key_Home:
        return GridKey::Home;
    case Qt::Key_End:
        return GridKey::End;
    case Qt::Key_Tab:
        return GridKey::Tab;
    case Qt::Key_F2:
        return GridKey::F2;
    default:
        return GridKey::None;
    }
}

// The modifiers the grid's key handling knows, with Shift+Tab's Shift kept.
Qt::KeyboardModifiers gridModifiers(const QKeyEvent *e)
{
    // Meta and the keypad flag are dropped, so the grid sees only Shift, Ctrl and Alt.
    Qt::KeyboardModifiers shift
        = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Backtab does not always carry Shift. Adding it makes Backtab and Shift+Tab one and the same
    // combination for KeyDown and KeyUp.
    if (e->key() == Qt::Key_Backtab)
        shift |= Qt::ShiftModifier;
    return shift;
}

// The characters a key types for the grid; empty for keys that type none. Delete carries
// U+007F but types nothing, and Alt or Ctrl with a printable key is a shortcut, not typing.
QString typedText(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete)
        return {};
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() == 0x7F)
        return {};
    if (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    // Ctrl with a key whose text is a control character (below 32) still types, so that character
    // reaches KeyPress.
    if ((e->modifiers() & Qt::ControlModifier) && text.at(0).unicode() >= 32)
        return {};
    return text;
}

// Focus that moves to another window or a pop-up and comes back is not entering or leaving.
bool isWindowSwitch(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Backspace and printable characters open the editor; other control characters do not.
bool opensEditor(const QString &text)
{
    // value(0) gives 0 for empty text, which is neither 8 nor printable, so empty text opens
    // nothing. Decoding to UCS-4 lets a character outside the basic plane count as one printable
    // code point.
    const char32_t first = text.toUcs4().value(0);
    return first == 8 || QChar::isPrint(first);
}

} // namespace

// Keyboard

void TxCustomGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The handler gets the key by reference and may change it or clear it to 0. AcceptsGridKey can
    // also clear it, and then keyMove gets GridKey::None.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (!AcceptsGridKey(key, shift))
        key = 0;
    // keyMove works only from this snapshot of position, counts and view, and returns the target
    // cell, the view and what to show.
    GridKeyState s;
    const GridLayout l = Layout();
    s.current = m_current;
    s.topLeft = m_topLeft;
    s.maxTopLeft = largestFirstCell(l, {m_colCount - 1, m_rowCount - 1});
    s.fixedCols = m_fixedCols;
    s.fixedRows = m_fixedRows;
    s.colCount = m_colCount;
    s.rowCount = m_rowCount;
    // The whole cells from the first scrolled cell to the last whole one, at least 1. For example,
    // topLeft.X of 3 and LastWholeCell of 9 give a page of 6; a view with no whole scrolled cell
    // still moves by 1.
    s.pageWidth = std::max(1, l.Horz.LastWholeCell - m_topLeft.X);
    s.pageHeight = std::max(1, l.Vert.LastWholeCell - m_topLeft.Y);
    s.lastWholeRow = l.Vert.LastWholeCell;
    s.rowSelect = m_options & xgoRowSelect;
    s.rightToLeft = isRightToLeft();
    const GridKeyMove m = keyMove(s, gridKeyOf(key), shift & Qt::ShiftModifier,
                                  shift & Qt::ControlModifier, shift & Qt::AltModifier);
    // ShowEditorForKey may scroll the current cell into view, which changes m_topLeft before the
    // comparison below.
    if (m.showEditor) {
        ShowEditorForKey();
        if (m_editor && m_editor->isVisible())
            m_editor->Deselect();
    }
    // Only a key that moves the view sets it: the editor's scroll above is kept.
    if (!(m.topLeft == s.topLeft) && !(m.topLeft == m_topLeft))
        SetTopLeft(m.topLeft.X, m.topLeft.Y);
    // GoToCell runs only for a real move; moveAnchor tells whether the selection's anchor follows
    // or stays put for Shift selection.
    if (!(m.current == m_current))
        GoToCell(m.current.X, m.current.Y, m.moveAnchor);
    if (m.repaintAll)
        InvalidateGrid();
}

// The key is passed by reference. Setting it to 0 tells the caller that the key was used:
// TxInplaceEdit::KeyPress then drops the typed text.
void TxCustomGrid::KeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    // With xgoAlwaysShowEditor, Enter passes through unchanged, and the editor's KeyPress uses it
    // to toggle the selection instead.
    if (!(m_options & xgoAlwaysShowEditor) && key == QChar(13)) {
        if (m_editing) {
            HideEditor();
            // Asked again for descendants that set up the current cell here; the answer is moot.
            CanSelectCell(m_current.X, m_current.Y);
        } else {
            ShowEditorForKey();
        }
        key = QChar(0);
    }
}

// Only forwards to OnKeyUp; the grid takes no action of its own on a release.
void TxCustomGrid::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

// Navigation runs first through KeyDown, and only then is the typed text handled, so a key can
// both move and type.
void TxCustomGrid::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    const Qt::KeyboardModifiers shift = gridModifiers(e);
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    KeyDown(key, shift);
    // Row selection rules out editing, whatever xgoEditing says.
    const bool canEdit = (m_options & xgoEditing) && !(m_options & xgoRowSelect);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Keys that type nothing, such as arrows and function keys, stay accepted, so they do not
    // reach the parent.
    bool claimed = true;
    const QString text = typedText(e);
    if (!text.isEmpty()) {
        QChar ch = text.at(0);
        if (canEdit && opensEditor(text)) {
            // The character opens the editor and goes to it once it shows.
            ShowEditorForKey();
            if (m_editor && m_editor->isVisible()) {
                // A fresh event that carries the text, sent at once, so the editor types the
                // character just as if the user had pressed the key inside it.
                QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), text);
                QCoreApplication::sendEvent(m_editor, &copy);
            }
        } else if (enter) {
            // Enter is the grid's only while it can edit; otherwise it is the window's (a
            // dialog's default button).
            claimed = canEdit;
            if (claimed)
                KeyPress(ch);
        } else {
            KeyPress(ch);
            // Printable characters the grid does not want go on to the window.
            claimed = canEdit || ch.unicode() < 32;
        }
    }
    // Both the key as changed by OnKeyDown and the original key are checked, so a handler cannot
    // keep Escape away from the window.
    if (key == Qt::Key_Escape || e->key() == Qt::Key_Escape)
        claimed = false; // a dialog's cancel button
    e->setAccepted(claimed);
}

void TxCustomGrid::keyReleaseEvent(QKeyEvent *e)
{
    // Held keys repeat their press only.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    // Converted the same way as in keyPressEvent, so OnKeyUp sees Tab plus Shift for Backtab.
    int key = e->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : e->key();
    KeyUp(key, gridModifiers(e));
    e->accept();
}

// QWidget::event uses Tab for the focus chain before keyPressEvent ever sees it. Catching it here
// sends it to the grid's navigation instead. Alt+Tab and row selection leave Tab to the focus
// chain.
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
    // Any text being edited is stored before anything below moves the current cell. m_editing
    // stays set, so ShowEditor or SyncEditor can open the editor again.
    CloseEditor();
    // A grid with no parent takes the focus even when its policy is NoFocus.
    if (!hasFocus() && isEnabled() && (focusPolicy() != Qt::NoFocus || !parentWidget()))
        setFocus(Qt::MouseFocusReason);
    // If the grid did not become its window's active control, the press stops here: no
    // OnMouseDown, and GridEnteredFlag stays set.
    if (!IsActiveControl())
        return;
    bool moveLineDrawn = false;
    if (button == Qt::LeftButton) {
        if (dblClick) {
            DblClick();
        } else {
            const GridLayout l = Layout();
            // Sets m_sizingIndex, m_sizingPos and m_sizingOffset only on a hit, so a sizing press
            // goes no further.
            m_mouseMode = SizingHitTest(x, y, l, m_sizingIndex, m_sizingPos, m_sizingOffset);
            if (m_mouseMode != mmNone) {
                // The hit test measured from the right edge, so the position is turned back into
                // client x for drawing. For example, a width of 500 and a position of 120 give
                // 380.
                if (isRightToLeft() && m_mouseMode == mmColSizing)
                    m_sizingPos = ClientWidth() - m_sizingPos;
                SetSizingLine(true);
                return;
            }
            const int hx = isRightToLeft() ? MirrorX(x) : x;
            // A negative index fails the checks below, so presses outside every cell do nothing.
            const CellPoint cell{cellAtPosition(l.Horz, hx), cellAtPosition(l.Vert, y)};
            if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows) {
                if (m_options & xgoEditing) {
                    // A click on the current cell opens the editor only while GridEnteredFlag is
                    // clear. The flag is cleared at the end of this press, so the next click on
                    // that cell opens it.
                    if (cell == m_current && !GridEnteredFlag) {
                        ShowEditor();
                    } else {
                        // SyncEditor then carries the editor to the new cell if editor mode is on.
                        MoveCurrent(cell.X, cell.Y, true, true);
                        SyncEditor();
                    }
                    Click();
                } else {
                    // Without editing, a left press starts a drag selection. The timer keeps it
                    // scrolling while the pointer is outside the cells.
                    m_mouseMode = mmSelecting;
                    StartDragTimer();
                    if (shift & Qt::ShiftModifier)
                        MoveAnchor(cell);
                    else
                        MoveCurrent(cell.X, cell.Y, true, true);
                }
            } else if ((m_options & xgoRowMoving) && cell.X >= 0 && cell.X < m_fixedCols
                       && cell.Y >= m_fixedRows) {
                // From and to start on the same row, so a release with no move moves nothing,
                // because MouseUp requires them to differ.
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
    // The handler runs for every button and for double clicks, after the grid's own handling.
    try {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, x, y);
    } catch (...) {
        // An error raised by the mouse-down handler is discarded, by the grid's contract.
        if (moveLineDrawn)
            SetMoveLine(false);
    }
    // Cleared here so that only the press that entered the grid is affected.
    GridEnteredFlag = false;
}

void TxCustomGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    switch (m_mouseMode) {
    case mmRowSizing:
    case mmColSizing:
        // SetSizingLine acts only on a change, so hiding the line first makes its old place
        // repaint before the new one is drawn. For example, with y at 130 and an offset of -2, the
        // line moves to 128.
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
        // Allows one cell past the last whole one, which is the partly shown cell at the edge.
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
    // The guard runs on every exit, even if a handler throws. OnMouseUp still sees the mode that
    // was active.
    const auto done = qScopeGuard([this] { m_mouseMode = mmNone; });
    switch (m_mouseMode) {
    case mmSelecting:
        // The release point becomes the anchor, as a last move would, and this also fires
        // OnMouseMove.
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
        // Undoes the mirroring done at press time, so sizeAtLine measures from the same edge as
        // the layout.
        const int pos = (cols && isRightToLeft()) ? ClientWidth() - m_sizingPos : m_sizingPos;
        const int64_t size = sizeAtLine(a, m_sizingIndex, pos);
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
        // A drop that is refused, or that is back at its starting place, moves nothing, but the
        // editor is still synced.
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
        // A plain press and release, with no mode active, lets the editor follow the current cell.
        SyncEditor();
        break;
    }
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

// p is a client coordinate on the given axis, and hit is the cell under it, negative when there is
// none.
void TxCustomGrid::MoveStep(int p, int32_t hit, Qt::Orientation axis)
{
    GridLayout l = Layout();
    if (axis == Qt::Horizontal && isRightToLeft())
        p = MirrorX(p);
    const AxisLayout *a = axis == Qt::Horizontal ? &l.Horz : &l.Vert;
    // Nothing to do when the target is unchanged, or when it already sits at the first movable
    // cell or the last cell and the pointer is beyond it.
    if (hit == m_dragTo || (m_dragTo == a->FixedCount && p < a->FixedEnd)
        || (m_dragTo == a->CellCount - 1 && p > a->CellsEnd))
        return;
    SetMoveLine(false);
    // The pointer over the fixed cells pulls the view back by one line. The layout is read again
    // because the scroll changed it, and the target becomes the first scrolled cell.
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
    // The unmirrored pointer is given to the handlers, since p may have been mirrored above.
    const QPoint point = m_lastMousePos;
    const bool may = axis == Qt::Horizontal ? MayDropColumnAt(m_dragFrom, hit, point)
                                            : MayDropRowAt(m_dragFrom, hit, point);
    // A refused target keeps the previous m_dragTo; the line is drawn again either way.
    if (may)
        m_dragTo = hit;
    SetMoveLine(true);
}

TxCustomGrid::TxMouseMode TxCustomGrid::SizingHitTest(int x, int y, const GridLayout &layout,
                                                      int32_t &index, int32_t &position,
                                                      int32_t &offset) const
{
    // index stays -1 whenever the result is mmNone.
    index = -1;
    if (!(m_options & (xgoRowSizing | xgoColSizing)))
        return mmNone;
    const bool rtl = isRightToLeft();
    const int w = ClientWidth();
    const int fx = layout.Horz.FixedEnd;
    // In right-to-left layout the fixed columns sit at the right. With a width of 500 and fx of
    // 60, x below 440 is past them. x exactly on the edge is in neither zone.
    const bool pastFixedCols = rtl ? x < w - fx : x > fx;
    const bool inFixedCols = rtl ? x > w - fx : x < fx;
    AxisSizingHit hit;
    TxMouseMode mode = mmNone;
    // Columns size only from the fixed header rows; rows size only from the fixed columns.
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
    // Only drags scroll on a timer; a sizing drag waits for mouse moves.
    if (m_mouseMode != mmSelecting && m_mouseMode != mmRowMoving && m_mouseMode != mmColMoving)
        return;
    // The mouse is captured while the button is held, so its last position is the cursor's.
    const QPoint pt = m_lastMousePos;
    const GridLayout l = Layout();
    const bool rtl = isRightToLeft();
    const int w = ClientWidth();
    const CellPoint cell = cellAtPoint(l, rtl ? MirrorX(pt.x()) : pt.x(), pt.y());
    if (m_mouseMode == mmSelecting) {
        // A result of 0 means the pointer is inside the cells, and nothing scrolls.
        if (const uint8_t dirs = autoScrollDirections(l, pt.x(), pt.y(), w, rtl))
            AutoScrollStep(dirs);
    } else if (m_mouseMode == mmRowMoving) {
        // Runs even when the mouse is not moving, so holding the pointer past an edge keeps
        // scrolling one line per tick.
        MoveStep(pt.y(), cell.Y, Qt::Vertical);
    } else {
        MoveStep(pt.x(), cell.X, Qt::Horizontal);
    }
}

void TxCustomGrid::StartDragTimer()
{
    // Starting again restarts the same timer; its ticks reach timerEvent.
    m_dragTimer.start(DragTimerInterval, this);
}

void TxCustomGrid::StopDragTimer()
{
    m_dragTimer.stop();
}

// Removes a drag's feedback without applying it: no resize, move or Click happens.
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
    // Reset even from mmNone, so calling this twice is harmless.
    m_mouseMode = mmNone;
}

bool TxCustomGrid::MouseWheel(bool down, Qt::KeyboardModifiers shift, QPoint point)
{
    bool handled = false;
    if (down && OnMouseWheelDown)
        OnMouseWheelDown(this, shift, point, handled);
    if (!down && OnMouseWheelUp)
        OnMouseWheelUp(this, shift, point, handled);
    // A handler that sets handled stops the default step through the rows.
    if (handled)
        return true;
    // One row per step. Down stops at the last row, and up stops at the first scrolled row: with
    // one fixed row, a current row of 1 does not move up.
    if (down && m_current.Y < m_rowCount - 1)
        SetCurRow(m_current.Y + 1);
    else if (!down && m_current.Y > m_fixedRows)
        SetCurRow(m_current.Y - 1);
    // The wheel counts as used even at the first or last row.
    return true;
}

GridRect TxCustomGrid::SizingLineRect() const
{
    // A line one pixel thick, crossing the whole client area.
    if (m_mouseMode == mmRowSizing)
        return {0, m_sizingPos, ClientWidth(), m_sizingPos + 1};
    return {m_sizingPos, 0, m_sizingPos + 1, ClientHeight()};
}

// The line is centred on the edge of the target cell. When the drag goes forward, it is the edge
// after the target. With a width of 3, half is 1 and the line covers y-1 to y+2.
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
    // Only a change invalidates. The paint code draws or leaves out the line by this flag, so the
    // rectangle must be repainted on each change.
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
    // During a drag the cursor stays as it was; only an idle pointer looks for a sizing edge.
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
    // Saved before MouseDown, because MoveStep, TimerTick and the drag handlers read it.
    m_lastMousePos = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), false, m_lastMousePos.x(), m_lastMousePos.y());
    // Called after MouseDown, so an editor that this press created also gets the time.
    RememberClickTime(e);
    e->accept();
}

void TxCustomGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), true, m_lastMousePos.x(), m_lastMousePos.y());
    RememberClickTime(e);
    e->accept();
}

void TxCustomGrid::RememberClickTime(const QMouseEvent *e)
{
    // A quick click into the editor that this press opened makes a double click there.
    if (e->button() == Qt::LeftButton && m_editor)
        m_editor->SetClickTime(e->timestamp());
}

void TxCustomGrid::mouseMoveEvent(QMouseEvent *e)
{
    m_lastMousePos = e->position().toPoint();
    // While a button is held, the cursor is left alone, so a drag keeps the cursor it started
    // with.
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
    RotateWheel(e);
}

void TxCustomGrid::RotateWheel(QWheelEvent *e)
{
    // Small deltas from precise devices add up until they make a whole step. Positive y, which is
    // rotation away from the user, moves up.
    m_wheelRemainder += e->angleDelta().y();
    const QPoint pt = viewport()->mapFromGlobal(e->globalPosition().toPoint());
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
    // The flag works once: it is cleared on every focus in.
    m_focusFromEditor = false;
    if (!fromEditor) {
        // A window switch still repaints the selection and syncs the editor, but it does not call
        // Enter.
        if (!isWindowSwitch(e->reason()))
            Enter();
        InvalidateRange(SelectedRange());
        SyncEditor();
    }
}

void TxCustomGrid::focusOutEvent(QFocusEvent *e)
{
    // Focus moving into the editor does not leave the grid.
    if (m_editor && QApplication::focusWidget() == m_editor)
        return;
    FocusLeft(e->reason());
}

void TxCustomGrid::FocusLeft(Qt::FocusReason reason)
{
    InvalidateRange(SelectedRange());
    // Text is always stored. On a window switch m_editing stays set, so the editor comes back when
    // the window does.
    CloseEditor();
    // Losing the focus with the window keeps the grid its window's active control.
    if (!isWindowSwitch(reason)) {
        if (!(m_options & xgoAlwaysShowEditor) && m_editing)
            HideEditor();
        Exit();
    }
}

void TxCustomGrid::EditorFocusLost(Qt::FocusReason reason)
{
    // Focus came back to the grid itself, so its focusInEvent is told to skip the entry.
    if (QApplication::focusWidget() == this) {
        m_focusFromEditor = true;
        return;
    }
    // The window comes back to the editor as it left it.
    if (isWindowSwitch(reason))
        return;
    FocusLeft(reason);
}

void TxCustomGrid::LeaveByTab(bool forward)
{
    // Through the grid, so that the chain continues from the grid's place in it.
    m_focusFromEditor = true;
    // The flag makes the grid's focusInEvent do nothing, so passing through the grid triggers no
    // Enter and no editor sync.
    setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    focusNextPrevChild(forward);
}

bool TxCustomGrid::eventFilter(QObject *watched, QEvent *e)
{
    const bool bar = watched == horizontalScrollBar() || watched == verticalScrollBar();
    if (bar && e->type() == QEvent::Wheel) {
        // The wheel over a scroll bar works as over the cells.
        RotateWheel(static_cast<QWheelEvent *>(e));
        return true;
    }
    if (!m_editor || watched != m_editor)
        return QAbstractScrollArea::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusOut:
        // The editor validates first, and may keep the focus for a corrected value.
        static_cast<QObject *>(m_editor)->event(e);
        if (!m_editor->hasFocus())
            EditorFocusLost(static_cast<QFocusEvent *>(e)->reason());
        return true;
    case QEvent::KeyPress: {
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        const bool gridTabs = (m_options & xgoTabs) && !(m_options & xgoRowSelect);
        // Ctrl or Alt with Tab is left alone. With xgoTabs, the editor's own event() sends Tab to
        // the cells instead.
        if (tab && !gridTabs && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            LeaveByTab(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

void TxCustomGrid::changeEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::LayoutDirectionChange:
        // The frame, the scroll range and every cell depend on the direction.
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
        // The release may never arrive once the window loses activation, so a drag is cancelled
        // now.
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
    // The viewport has its real size only once the grid is shown.
    UpdateScrollRange();
}

void TxCustomGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
    // A cell cut or uncovered by the new edge takes its editor with it.
    FollowCurrentCell();
    // In right-to-left layout the cells are placed from the right edge, so a new width moves every
    // one of them.
    if (isRightToLeft())
        InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------

#pragma once

// The grid control family. TxCustomGrid shows a rectangle of cells with fixed leading rows and
// columns, grid lines, a selection and a focus rectangle; it holds no cell contents and asks
// overridable operations what to paint and edit. TxDrawGrid publishes those operations as
// events. TxInplaceEdit is the formatted edit field the grid lays over the current cell to edit
// it. TxStringGrid keeps a text and an object reference per cell in sparse storage.

#include "GridArrays.h"
#include "GridLayout.h"
#include "GridMoves.h"
#include "SparseStorage.h"
#include "TxFmtEdit.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFlags>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QPainter;
class TxCustomGrid;

// The in-place cell editor: a borderless formatted edit field that its grid lays exactly over
// the current cell. It loads the cell's text from the grid, routes the keys the grid moves with
// to the grid, and reports only the user's own edits, which the grid stores in the cell at once.
// Made by the grid's NewEditor on first use and owned by the grid.
class TxInplaceEdit : public TxCustomEdit
{
    Q_OBJECT

public:
    explicit TxInplaceEdit(QWidget *parent = nullptr);

    TxCustomGrid *Grid() const { return m_grid; }
    // Ties the editor to its grid, once, after creation.
    void SetGrid(TxCustomGrid *grid);
    // Message time of the last left-button press on the grid; 0 once used.
    ulong ClickTime() const { return m_clickTime; }
    void SetClickTime(ulong time) { m_clickTime = time; }

    // The user may edit only what the grid lets be written.
    bool CanModify() const override;

    // Fits the text area inside the editor, so that the text lies where the cell drew it.
    virtual void FitTextRect();
    // Empties the editor, takes the current cell's text from the grid and the grid's length
    // limit (0 for none, -1 for a read-only cell).
    virtual void LoadFromGrid();

    // Placement over a cell rectangle in the grid's client coordinates; an empty rectangle
    // hides the editor. Move is used when the editor shows, MoveInPlace when the grid scrolls.
    void Move(const QRect &rect);
    void MoveInPlace(const QRect &rect);
    // Hides the editor; when it held the keyboard focus the focus goes to the grid.
    void Hide();
    // Marks the editor and the grid area under it for repaint.
    void Invalidate();
    // Caret to the end of the text, nothing selected.
    void Deselect();
    // Sets the format without the text-field rule that empties a "0.0", so that a cell's text
    // survives a change of format.
    void SetFormat(const QString &format);

    using TxCustomEdit::SetFormatStr;
    using TxCustomEdit::SetRangeHi;
    using TxCustomEdit::SetRangeLo;
    using TxCustomEdit::SetText;

protected:
    // The key table: keys the grid moves with go to it; the rest go to the grid's OnKeyDown and
    // then to the formatted field's own handling.
    void KeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    // The grid's key press first, then the filters for refused and read-only input.
    void KeyPress(QString &chars) override;

    bool event(QEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void Place(const QRect &rect);
    bool Writable() const;
    // Where the caret or selection stands, for the keys that leave the text at its ends.
    bool AtLeftSide() const;
    bool AtRightSide() const;

    TxCustomGrid *m_grid = nullptr;
    ulong m_clickTime = 0;
    // The press that made a double click out of the grid's click; the platform's own double
    // click for the same press is then not a second one.
    bool m_doubleFromClickTime = false;
};

enum TxGridOption : uint16_t {
    xgoFixedVertLine = 1 << 0,
    xgoFixedHorzLine = 1 << 1,
    xgoVertLine = 1 << 2,
    xgoHorzLine = 1 << 3,
    xgoRangeSelect = 1 << 4,
    xgoDrawFocusSelected = 1 << 5,
    xgoRowSizing = 1 << 6,
    xgoColSizing = 1 << 7,
    xgoRowMoving = 1 << 8,
    xgoColMoving = 1 << 9,
    xgoEditing = 1 << 10,
    xgoTabs = 1 << 11,
    xgoRowSelect = 1 << 12,
    xgoAlwaysShowEditor = 1 << 13,
    xgoThumbTracking = 1 << 14,
};
Q_DECLARE_FLAGS(TxGridOptions, TxGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TxGridOptions)

enum TxGridDrawStateFlag : uint8_t {
    gdSelected = 1 << 0,
    gdFocused = 1 << 1,
    gdFixed = 1 << 2,
};
Q_DECLARE_FLAGS(TxGridDrawState, TxGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TxGridDrawState)

// Format strings of columns keep at most this many characters.
using String12 = QString;
constexpr int String12Length = 12;

// Process-wide: set by an edit grid when it receives the focus, read and cleared by the next
// mouse press on any grid.
extern bool GridEnteredFlag;

class TxCustomGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum TxBorderStyle : uint8_t { bsNone, bsSingle };
    enum TxScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
    enum TxMouseMode : uint8_t {
        mmNone,
        mmSelecting,
        mmRowSizing,
        mmColSizing,
        mmRowMoving,
        mmColMoving
    };
    // Requests a scroll bar sends, and directions of automatic scrolling (GridMoves.h).
    using TxScrollCode = ::TxScrollCode;
    using enum ::TxScrollCode;
    using TxScrollDirection = ::TxScrollDirection;
    using enum ::TxScrollDirection;

    explicit TxCustomGrid(QWidget *parent = nullptr);
    ~TxCustomGrid() override;

    // Standard control events, sender first.
    std::function<void(TxCustomGrid *)> OnClick;
    std::function<void(TxCustomGrid *)> OnDblClick;
    std::function<void(TxCustomGrid *)> OnEnter;
    std::function<void(TxCustomGrid *)> OnExit;
    std::function<void(TxCustomGrid *, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(TxCustomGrid *, QChar &key)> OnKeyPress;
    std::function<void(TxCustomGrid *, int &key, Qt::KeyboardModifiers shift)> OnKeyUp;
    std::function<void(TxCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseDown;
    std::function<void(TxCustomGrid *, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TxCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseUp;
    std::function<void(TxCustomGrid *, Qt::KeyboardModifiers, QPoint, bool &handled)>
        OnMouseWheelDown;
    std::function<void(TxCustomGrid *, Qt::KeyboardModifiers, QPoint, bool &handled)>
        OnMouseWheelUp;
    // Fired after column widths change.
    std::function<void(TxCustomGrid *)> OnColWidthsChanged;

    // Properties.
    TxBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TxBorderStyle value);
    int32_t ColCount() const { return m_colCount; }
    virtual void SetColCount(int32_t value);
    int32_t RowCount() const { return m_rowCount; }
    virtual void SetRowCount(int32_t value);
    int32_t DefaultColWidth() const { return m_defaultColWidth; }
    virtual void SetDefaultColWidth(int32_t value);
    int32_t DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int32_t value);
    String12 DefaultColFormatStr() const { return m_defaultColFormatStr; }
    void SetDefaultColFormatStr(const QString &value);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value) { m_defaultDrawing = value; }
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor &value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    int32_t FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int32_t value);
    int32_t FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int32_t value);
    int32_t GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int32_t value);
    TxGridOptions Options() const { return m_options; }
    void SetOptions(TxGridOptions value);
    TxScrollStyle ScrollBars() const { return m_updatingRanges ? ssNone : m_scrollBars; }
    void SetScrollBars(TxScrollStyle value);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    int32_t VisibleColCount() const;
    int32_t VisibleRowCount() const;

    int32_t CurCol() const { return m_current.X; }
    void SetCurCol(int32_t value);
    int32_t CurRow() const { return m_current.Y; }
    void SetCurRow(int32_t value);
    CellPoint Anchor() const { return m_anchor; }
    int32_t FirstCol() const { return m_topLeft.X; }
    void SetFirstCol(int32_t value) { SetTopLeft(value, m_topLeft.Y); }
    int32_t FirstRow() const { return m_topLeft.Y; }
    void SetFirstRow(int32_t value) { SetTopLeft(m_topLeft.X, value); }
    CellRange SelectedRange() const;
    bool Editing() const { return m_editing; }
    void SetEditing(bool value);
    int32_t ColPixelOffset() const { return m_colPixelOffset; }
    TxMouseMode MouseMode() const { return m_mouseMode; }

    int32_t ColWidths(int32_t index) const { return m_colWidths.value(index, m_defaultColWidth); }
    void SetColWidths(int32_t index, int32_t value);
    int32_t RowHeights(int32_t index) const
    {
        return m_rowHeights.value(index, m_defaultRowHeight);
    }
    void SetRowHeights(int32_t index, int32_t value);
    String12 ColFormatStr(int32_t index) const
    {
        return m_colFormatStr.value(index, m_defaultColFormatStr);
    }
    void SetColFormatStr(int32_t index, const QString &value);
    // Whether individual values exist (the arrays are made on the first individual value).
    bool HasColWidths() const { return m_colWidths.exists(); }
    bool HasRowHeights() const { return m_rowHeights.exists(); }
    bool HasColFormatStr() const { return m_colFormatStr.exists(); }

    // The persisted layout lists "ColWidths", "ColFormatStr" and "RowHeights", in that order,
    // each only when its array exists (GridLayoutLists.h gives the text form). Loading assigns
    // every entry through the ordinary setters, so it follows ColCount and RowCount; a list of
    // another length, an absurd size or text that is no list raises EStreamError and changes
    // nothing.
    std::string SaveLayoutLists() const;
    virtual void LoadLayoutLists(std::string_view text);

    // Layout and hit testing, fresh for the current client size.
    GridLayout Layout() const;
    GridLayout Layout(int width, int height) const;
    CellPoint CellAtPoint(int x, int y) const;
    void PointToCell(int x, int y, int32_t &col, int32_t &row) const;
    // Client rectangle of a cell without its lines; a null rectangle when it is not on screen.
    QRect CellBounds(int32_t col, int32_t row) const;
    CellPoint LargestFirstCell(CellPoint target) const;

    // Current cell and scrolling.
    void MoveCurrent(int32_t col, int32_t row, bool moveAnchor, bool show);
    void MoveAnchor(CellPoint cell);
    void GoToCell(int32_t col, int32_t row, bool moveAnchor);
    void SetTopLeft(int32_t col, int32_t row);
    void ScrollIntoView(CellPoint cell);
    // A scroll bar request; `mirror` applies right-to-left reversal to the horizontal bar.
    void ScrollRequest(Qt::Orientation bar, TxScrollCode code, int position, bool mirror);

    // Editing life cycle. ShowEditor/HideEditor switch editor mode (Editing) and sync or close
    // the editor; CloseEditor stores the editor's text and hides it; SyncEditor shows, moves or
    // reloads it for the current cell; CommitEditor validates the editor's text and stores it;
    // ReloadEditor loads it again from the cell without storing it first.
    virtual void ShowEditor();
    virtual void HideEditor();
    virtual void CloseEditor();
    virtual void SyncEditor();
    virtual void CommitEditor();
    virtual void ReloadEditor();
    // A key that starts an edit (a typed character, F2, Enter) first scrolls the current cell
    // into view, so that the editor opens where the user sees it. An editor already open stays
    // where it is, hidden while its cell is out of view.
    void ShowEditorForKey();

    // Rows and columns. Moving carries widths, heights and format strings along and keeps the
    // current cell, anchor and edited cell on their data; removing moves to the end and drops it.
    void MoveColumn(int32_t from, int32_t to);
    void MoveRow(int32_t from, int32_t to);
    virtual void RemoveColumn(int32_t col);
    virtual void RemoveRow(int32_t row);

    // Ends a running mouse drag, as when another window takes the mouse.
    void CancelMode();

    // The painter during painting, for cell painting code.
    QPainter *Canvas() const { return m_canvas; }
    // True when the grid, or a child of it, holds its window's focus.
    bool IsActiveControl() const;
    // The in-place editor, made on first use; null before.
    TxInplaceEdit *InplaceEditor() const { return m_editor; }
    // Column and row of the cell whose text the editor holds, -1 when none.
    int32_t EditCol() const { return m_editCol; }
    int32_t EditRow() const { return m_editRow; }

protected:
    // Overridable operations. Which boundary a press at (x, y) would resize: columns only in the
    // fixed rows, rows only in the fixed columns; mmNone when none.
    virtual TxMouseMode SizingHitTest(int x, int y, const GridLayout &layout, int32_t &index,
                                      int32_t &position, int32_t &offset) const;
    // Makes the in-place editor, once; the grid ties it to itself and owns it.
    virtual TxInplaceEdit *NewEditor();
    // Whether the editor may show now: editing wanted, no row select, and the grid active
    // (or xgoAlwaysShowEditor).
    virtual bool CanShowEditor();
    // Paints one cell's contents on Canvas() inside `rect` (without its lines).
    virtual void PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state) = 0;
    // Veto for moving the current cell to (col, row); true by default.
    virtual bool CanSelectCell(int32_t col, int32_t row);
    virtual void DoSetData(int32_t col, int32_t row);
    virtual bool AcceptsEditKey(QChar key);
    virtual bool AcceptsGridKey(int key, Qt::KeyboardModifiers shift);
    virtual bool EditorWritable();
    virtual QString FetchEditText(int32_t col, int32_t row);
    virtual void StoreEditText(int32_t col, int32_t row, const QString &text);
    virtual int EditLengthLimit();
    virtual void AfterColumnMove(int32_t from, int32_t to);
    virtual void AfterRowMove(int32_t from, int32_t to);
    virtual void AfterResize(int32_t oldColCount, int32_t oldRowCount);
    // After the first shown cell changed: moves an open editor with its cell.
    virtual void AfterTopLeftChange();
    // Moves an open editor (and, in descendants, the aids beside it) onto its cell, hiding it
    // while the cell has nothing on screen; after a scroll and a change of the client size.
    virtual void FollowCurrentCell();
    // One step of automatic scrolling while the mouse selects outside the cells: moves the
    // anchor one cell in each of the TxScrollDirection directions.
    virtual void AutoScrollStep(uint8_t directions);
    // After sizes changed: scroll ranges, editor, and for columns OnColWidthsChanged.
    virtual void AfterColWidthsChange();
    virtual void AfterRowHeightsChange();
    // Hooks of row and column moving; all allow by default.
    virtual bool MayStartColumnDrag(int32_t &origin, int32_t &destination, QPoint point);
    virtual bool MayStartRowDrag(int32_t &origin, int32_t &destination, QPoint point);
    virtual bool MayDropColumnAt(int32_t origin, int32_t &destination, QPoint point);
    virtual bool MayDropRowAt(int32_t origin, int32_t &destination, QPoint point);
    virtual bool MayEndColumnDrag(int32_t origin, int32_t destination, QPoint point);
    virtual bool MayEndRowDrag(int32_t origin, int32_t destination, QPoint point);

    // Input handlers in the grid's terms; descendants override them and call the base.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar &key);
    virtual void KeyUp(int &key, Qt::KeyboardModifiers shift);
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool dblClick,
                           int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual bool MouseWheel(bool down, Qt::KeyboardModifiers shift, QPoint point);
    virtual void Click();
    virtual void DblClick();
    // The focus arrived in the grid from elsewhere (OnEnter), or left the grid and its editor
    // (OnExit).
    virtual void Enter();
    virtual void Exit();
    // Loads the editor for the current cell: the cell is remembered as the edited one, the
    // column's format string and the cell's text go in, the text is selected.
    virtual void LoadEditor();

    // Repaint requests; nothing happens before the widget exists on screen.
    void InvalidateCell(int32_t col, int32_t row);
    void InvalidateRange(const CellRange &range);
    void InvalidateGrid();
    void InvalidateRect(const GridRect &rect);
    GridRect RangeRect(const CellRange &range, bool includeLines) const;
    // Brings pending paints up to date before content moves.
    void FlushPendingPaints();
    bool HandleAllocated() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // Scroll bars.
    void UpdateScrollPos();
    void UpdateScrollRange();

    // Painting of the whole control for one paint event; everything is drawn here.
    void Paint(QPainter &painter, const QRegion &area);
    // Around cell painting in right-to-left order: the painter is put back to ordinary
    // coordinates and the rectangle mirrored, so handlers see ordinary coordinates.
    QRect BeginPlainCellPaint(const QRect &rect);
    void EndPlainCellPaint();

    // Qt event plumbing.
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void changeEvent(QEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

    // State, in the order the descendants know it.
    CellPoint m_anchor;
    TxBorderStyle m_borderStyle = bsSingle;
    int32_t m_colCount = 5;
    GridIndexArray<int32_t> m_colWidths;
    GridIndexArray<String12> m_colFormatStr;
    TxInplaceEdit *m_editor = nullptr;
    CellPoint m_current;
    int32_t m_defaultColWidth = 64;
    String12 m_defaultColFormatStr = QStringLiteral("%S");
    int32_t m_defaultRowHeight = 16;
    int32_t m_fixedCols = 1;
    int32_t m_fixedRows = 1;
    QColor m_fixedColor;
    int32_t m_gridLineWidth = 1;
    TxGridOptions m_options;
    int32_t m_rowCount = 5;
    GridIndexArray<int32_t> m_rowHeights;
    TxScrollStyle m_scrollBars = ssBoth;
    CellPoint m_topLeft;
    int32_t m_sizingIndex = -1;
    int32_t m_sizingPos = 0;
    int32_t m_sizingOffset = 0;
    int32_t m_dragFrom = 0;
    int32_t m_dragTo = 0;
    QPoint m_hitPoint;
    int32_t m_colPixelOffset = 0;
    bool m_defaultDrawing = true;
    bool m_editing = false;
    TxMouseMode m_mouseMode = mmNone;
    bool m_editAllowed = true;
    int32_t m_editCol = -1;
    int32_t m_editRow = -1;
    // Set by the editor just before it hands the keyboard focus back to the grid.
    bool m_focusFromEditor = false;

private:
    friend class TxInplaceEdit;

    void InitialPosition();
    void AdoptEditor();
    void EditorEdited();
    void FocusLeft(Qt::FocusReason reason);
    void EditorFocusLost(Qt::FocusReason reason);
    void LeaveByTab(bool forward);
    void RotateWheel(QWheelEvent *e);
    void RememberClickTime(const QMouseEvent *e);
    void CountChange(int32_t cols, int32_t rows);
    void ApplyCounts(int32_t cols, int32_t rows, CellPoint oldFirst, const GridLayout &oldLayout,
                     bool hadWindow, int32_t oldCols, int32_t oldRows);
    void TopLeftMoved(CellPoint oldTopLeft);
    void ScrollData(const GridLayout &layout, int dx, int dy);
    void SelectionMoved(const CellRange &oldSelection);
    void PixelScroll(TxScrollCode code, int position, int factor);
    void MoveStep(int p, int32_t hit, Qt::Orientation axis);
    void SetSizingLine(bool shown);
    void SetMoveLine(bool shown);
    GridRect SizingLineRect() const;
    GridRect MoveLineRect() const;
    void StartDragTimer();
    void StopDragTimer();
    void TimerTick();
    void UpdateCursor(QPoint clientPoint);
    void ApplyFrame();
    void OnBarAction(Qt::Orientation bar, int action);
    void OnBarReleased(Qt::Orientation bar);
    int MirrorX(int x) const { return ClientWidth() - x; }

    void PaintLines(QPainter &painter, const GridLayout &layout);
    void PaintLineRegion(QPainter &painter, const GridLayout &layout, CellPoint first,
                         const GridRect &bounds, bool horzOn, bool vertOn, const QColor &onColor,
                         const QColor &offColor, int capacity);
    void PaintCells(QPainter &painter, const GridLayout &layout, const QRegion &area,
                    CellPoint first, QPoint start, QPoint stop, const QColor &color,
                    TxGridDrawState regionState, uint8_t outerEdges, uint8_t innerEdges);
    void PaintFocusRect(QPainter &painter, const QRect &rect);

    QColor m_color;
    bool m_ctl3D = true;
    bool m_updatingRanges = false;
    bool m_sizingLineShown = false;
    bool m_moveLineShown = false;
    bool m_plainPaint = false;
    QPainter *m_canvas = nullptr;
    QBasicTimer m_dragTimer;
    QPoint m_lastMousePos;
    int m_wheelRemainder = 0;
    int m_lastHorzPos = 0;
    int m_lastVertPos = 0;
};

class TxDrawGrid : public TxCustomGrid
{
    Q_OBJECT

public:
    explicit TxDrawGrid(QWidget *parent = nullptr);

    std::function<void(TxDrawGrid *, int32_t from, int32_t to)> OnColumnMoved;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row, const QRect &rect,
                       TxGridDrawState state)>
        OnDrawCell;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row, QString &value)> OnGetEditText;
    std::function<void(TxDrawGrid *, int32_t from, int32_t to)> OnRowMoved;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row, bool &canSelect)> OnSelectCell;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row, const QString &value)> OnSetEditText;
    std::function<void(TxDrawGrid *)> OnTopLeftChanged;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row)> OnDoSetData;
    std::function<void(TxDrawGrid *, int32_t col, int32_t row, bool &canEditShow)> OnCanEditShow;

protected:
    bool CanShowEditor() override;
    void PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state) override;
    bool CanSelectCell(int32_t col, int32_t row) override;
    void DoSetData(int32_t col, int32_t row) override;
    QString FetchEditText(int32_t col, int32_t row) override;
    void StoreEditText(int32_t col, int32_t row, const QString &text) override;
    void AfterColumnMove(int32_t from, int32_t to) override;
    void AfterRowMove(int32_t from, int32_t to) override;
    void AfterTopLeftChange() override;
};

class TxStringGrid;

// A string-list view of one row or one column of a string grid, made by the grid on demand.
// Reading and writing go to the grid's cells; inserting and deleting positions is refused
// ("Cannot insert or delete rows from grid"). A bulk assignment repaints the grid once.
class TStringGridStrings : public TxStrings
{
public:
    // Index 0 shows nothing, k > 0 shows row k - 1, a negative index shows column ~index.
    TStringGridStrings(TxStringGrid *grid, int32_t index);

    // ColCount for a row view, RowCount for a column view, 0 for the empty view.
    int32_t Count() const override;
    QString Get(int32_t index) const override;
    void Put(int32_t index, const QString &text) override;
    TObjectRef GetObject(int32_t index) const override;
    void PutObject(int32_t index, TObjectRef object) override;
    // Puts the text into the first position whose text is empty; -1 when every one holds text.
    int32_t Add(const QString &text) override;
    void Insert(int32_t index, const QString &text) override;
    void Delete(int32_t index) override;
    // Empties every position: the row's items, or the column from its end.
    void Clear() override;
    // Takes the source's texts and objects into positions 0..min(counts) - 1, leaving the
    // positions beyond the source's count as they were.
    void Assign(const TxStrings &source) override;

    int32_t Index() const { return m_index; }

protected:
    void SetUpdateState(bool updating) override;

private:
    TxStringGrid *m_grid;
    int32_t m_index;
};

// The grid that holds data: a text and an object reference per cell, kept in sparse storage so
// that a large, mostly empty grid costs little. It paints each cell's text, feeds the editor
// from the cells and stores its text back, and moves cell contents with rows and columns.
// Lowering ColCount or RowCount drops nothing: the cells show again when the grid grows.
class TxStringGrid : public TxDrawGrid
{
    Q_OBJECT

public:
    explicit TxStringGrid(QWidget *parent = nullptr);
    ~TxStringGrid() override;

    // Any column and row from 0 are accepted, also beyond the counts; a negative one raises
    // EListError. Program code writing the current cell's text reloads an open editor.
    QString CellText(int32_t col, int32_t row) const;
    void SetCellText(int32_t col, int32_t row, const QString &text);
    TObjectRef CellObject(int32_t col, int32_t row) const;
    void SetCellObject(int32_t col, int32_t row, TObjectRef object);
    // The row's view, made on demand and kept by the grid.
    TStringGridStrings *RowStrings(int32_t row);
    void SetRowStrings(int32_t row, const TxStrings &source);

    // Keeps the selection highlight of selected cells while the grid is not the active control.
    bool AlwaysShowCell() const { return m_alwaysShowCell; }
    void SetAlwaysShowCell(bool value);

    // Whether a cell holds an item (text, an object, or an empty text a move left).
    bool HasCellItem(int32_t col, int32_t row) const;
    // Whether a row has a list, and whether it and a column have their views.
    bool HasRowList(int32_t row) const { return m_data.Get(row) != nullptr; }
    bool HasRowView(int32_t row) const { return m_rowViews.Get(row) != nullptr; }
    bool HasColumnView(int32_t col) const { return m_colViews.Get(col) != nullptr; }

    // Set while a view is updated in bulk: cell repaints wait for one whole-grid repaint.
    void SetUpdateState(bool updating);

    void RemoveRow(int32_t row) override;

protected:
    QString FetchEditText(int32_t col, int32_t row) override;
    void StoreEditText(int32_t col, int32_t row, const QString &text) override;
    void PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state) override;
    void AfterColumnMove(int32_t from, int32_t to) override;
    void AfterRowMove(int32_t from, int32_t to) override;

private:
    friend class TStringGridStrings;

    TStringSparseList *RowList(int32_t row, bool make);
    void EnsureViews(int32_t col, int32_t row);
    void CellUpdated(int32_t col, int32_t row);
    void DrawCellText(const QRect &rect, const QString &text, bool clipped);

    TSparseList m_data;     // the row lists (TStringSparseList), by row
    TSparseList m_rowViews; // TStringGridStrings, by row
    TSparseList m_colViews; // TStringGridStrings, by column
    bool m_updateLock = false;
    bool m_repaintPending = false;
    int32_t m_editUpdate = 0;
    bool m_alwaysShowCell = false;
};

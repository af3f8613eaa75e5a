// The string grid: cells in sparse storage, their painting, the editor fed from the cells, and
// the string-list views of rows and columns.

#include "TxGrids.h"

#include <QPainter>

#include <algorithm>

namespace {

// Gives large sections when the count is over the limit, e.g. 300 rows against 256 give ssLarge;
// the counts are read only when a store is made, so later resizing does not change its section
// size.
TSparsePointerArray::TSectionSize sectionsFor(int32_t count, int32_t limit)
{
    return count > limit ? TSparsePointerArray::ssLarge : TSparsePointerArray::ssSmall;
}

const char *const NoInsertOrDelete = "Cannot insert or delete rows from grid";

} // namespace

// ---------------------------------------------------------------------------------------------
// TxStringGrid

TxStringGrid::TxStringGrid(QWidget *parent)
    : TxDrawGrid(parent), m_data(sectionsFor(RowCount(), 256)),
      m_rowViews(sectionsFor(RowCount(), 256)), m_colViews(sectionsFor(ColCount(), 512))
{}

TxStringGrid::~TxStringGrid()
{
    // The objects the cells refer to are the callers'; the grid frees only its own lists.
    auto freeViews = [](int32_t, void *p) {
        delete static_cast<TStringGridStrings *>(p);
        return 0;
    };
    // Both view stores hold TStringGridStrings and the cell store holds TStringSparseList, so each
    // gets the matching delete.
    m_colViews.ForEach(freeViews);
    m_rowViews.ForEach(freeViews);
    m_data.ForEach([](int32_t, void *p) {
        delete static_cast<TStringSparseList *>(p);
        return 0;
    });
}

// A row that never had an item has no list: with `make` false this returns null rather than
// creating one. The new list is sized by the column count at that moment, and the unique_ptr frees
// it if Put throws.
TStringSparseList *TxStringGrid::RowList(int32_t row, bool make)
{
    auto *list = static_cast<TStringSparseList *>(m_data.Get(row));
    if (!list && make) {
        auto made = std::make_unique<TStringSparseList>(sectionsFor(ColCount(), 512));
        m_data.Put(row, made.get());
        list = made.release();
    }
    return list;
}

// Views are told apart by the sign of their index: a column view gets ~col (column 0 gives -1,
// column 3 gives -4) and a row view gets row + 1, so the index is never 0 for a view made here.
void TxStringGrid::EnsureViews(int32_t col, int32_t row)
{
    if (!m_colViews.Get(col)) {
        auto view = std::make_unique<TStringGridStrings>(this, ~col);
        m_colViews.Put(col, view.get());
        view.release();
    }
    if (!m_rowViews.Get(row)) {
        auto view = std::make_unique<TStringGridStrings>(this, row + 1);
        m_rowViews.Put(row, view.get());
        view.release();
    }
}

// Reading never creates a row list: a row with no list reads as an empty string.
QString TxStringGrid::CellText(int32_t col, int32_t row) const
{
    if (col < 0)
        throw EListError(col);
    const auto *list = static_cast<const TStringSparseList *>(m_data.Get(row));
    return list ? list->Get(col) : QString();
}

void TxStringGrid::SetCellText(int32_t col, int32_t row, const QString &text)
{
    if (col < 0)
        throw EListError(col);
    // The order is store, then make sure both views exist, then repaint and possibly reload the
    // editor, which reads the stored text back.
    RowList(row, true)->Put(col, text);
    EnsureViews(col, row);
    CellUpdated(col, row);
}

TObjectRef TxStringGrid::CellObject(int32_t col, int32_t row) const
{
    if (col < 0)
        throw EListError(col);
    const auto *list = static_cast<const TStringSparseList *>(m_data.Get(row));
    return list ? list->GetObject(col) : nullptr;
}

void TxStringGrid::SetCellObject(int32_t col, int32_t row, TObjectRef object)
{
    if (col < 0)
        throw EListError(col);
    // Storing an object creates the row list just as storing text does, so a cell can hold an
    // object with empty text.
    RowList(row, true)->PutObject(col, object);
    EnsureViews(col, row);
    CellUpdated(col, row);
}

// Unlike the other cell accessors this does not reject a negative column, and a row with no list
// simply gives false.
bool TxStringGrid::HasCellItem(int32_t col, int32_t row) const
{
    const auto *list = static_cast<const TStringSparseList *>(m_data.Get(row));
    return list && list->HasItem(col);
}

TStringGridStrings *TxStringGrid::RowStrings(int32_t row)
{
    auto *view = static_cast<TStringGridStrings *>(m_rowViews.Get(row));
    if (!view) {
        auto made = std::make_unique<TStringGridStrings>(this, row + 1);
        m_rowViews.Put(row, made.get());
        view = made.release();
    }
    return view;
}

void TxStringGrid::SetRowStrings(int32_t row, const TxStrings &source)
{
    RowStrings(row)->Assign(source);
}

void TxStringGrid::SetAlwaysShowCell(bool value)
{
    if (value == m_alwaysShowCell)
        return;
    m_alwaysShowCell = value;
    InvalidateGrid();
}

// While the update lock is on, nothing is repainted cell by cell; the pending flag makes the later
// unlock repaint the whole grid once.
void TxStringGrid::CellUpdated(int32_t col, int32_t row)
{
    if (m_updateLock)
        m_repaintPending = true;
    else
        InvalidateCell(col, row);
    // Text the program writes into the current cell replaces what the editor shows; text the
    // editor stores itself does not reload it.
    if (col == CurCol() && row == CurRow() && m_editUpdate == 0)
        ReloadEditor();
}

// The lock is a plain flag, not a count, so the first call with false ends it even if it was set
// twice.
void TxStringGrid::SetUpdateState(bool updating)
{
    m_updateLock = updating;
    if (!updating && m_repaintPending) {
        m_repaintPending = false;
        InvalidateGrid();
    }
}

// The handler may change the text the editor starts with; the stored cell text stays as it was.
QString TxStringGrid::FetchEditText(int32_t col, int32_t row)
{
    QString text = CellText(col, row);
    if (OnGetEditText)
        OnGetEditText(this, col, row, text);
    return text;
}

void TxStringGrid::StoreEditText(int32_t col, int32_t row, const QString &text)
{
    // A non-zero count tells CellUpdated that this write came from the editor, so it skips
    // ReloadEditor; the catch lowers the count again before rethrowing.
    ++m_editUpdate;
    try {
        // Equal text is not written back, so an unedited cell gets no row list or views, but
        // OnSetEditText still fires.
        if (text != CellText(col, row))
            SetCellText(col, row, text);
    } catch (...) {
        --m_editUpdate;
        throw;
    }
    --m_editUpdate;
    if (OnSetEditText)
        OnSetEditText(this, col, row, text);
}

void TxStringGrid::DrawCellText(const QRect &rect, const QString &text, bool clipped)
{
    if (text.isEmpty())
        return;
    QPainter *canvas = Canvas();
    const QRect r = BeginPlainCellPaint(rect);
    // The text starts 2 pixels in from the left and top while the right and bottom edges stay
    // those of `r`.
    const QRect area(r.left() + 2, r.top() + 2, r.width() - 2, r.height() - 2);
    const int flags
        = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | (clipped ? 0 : int(Qt::TextDontClip));
    canvas->drawText(area, flags, text);
    EndPlainCellPaint();
}

void TxStringGrid::PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state)
{
    // The text is drawn before the base class paints, so whatever TxDrawGrid::PaintCell draws goes
    // on top of it.
    if (DefaultDrawing())
        DrawCellText(rect, CellText(col, row), true);
    TxDrawGrid::PaintCell(col, row, rect, state);
    // Without the focus a selected cell shows no highlight, unless AlwaysShowCell keeps it.
    if (!m_alwaysShowCell && (state & gdSelected) && (!isEnabled() || !IsActiveControl())) {
        QPainter *canvas = Canvas();
        const QRect r = BeginPlainCellPaint(rect);
        canvas->fillRect(r, Color());
        EndPlainCellPaint();
        canvas->setPen(palette().color(QPalette::Text));
        // Clipped to the cell: text spilling into a neighbour that is not repainted would stay.
        DrawCellText(rect, CellText(col, row), true);
    }
}

void TxStringGrid::AfterColumnMove(int32_t from, int32_t to)
{
    // Each existing row list moves its own item; rows without a list have nothing to move. The
    // column views keep their indexes.
    m_data.ForEach([from, to](int32_t, void *p) {
        static_cast<TStringSparseList *>(p)->Move(from, to);
        return 0;
    });
    InvalidateGrid();
    TxDrawGrid::AfterColumnMove(from, to);
}

void TxStringGrid::AfterRowMove(int32_t from, int32_t to)
{
    // The row views stay where they are: a view shows whatever row sits at its index.
    m_data.Move(from, to);
    InvalidateGrid();
    TxDrawGrid::AfterRowMove(from, to);
}

void TxStringGrid::RemoveRow(int32_t row)
{
    // The row travels to the end one place at a time, each step a row move of its own.
    for (int32_t r = row; r <= RowCount() - 2; ++r)
        MoveRow(r + 1, r);
    // The current cell stays in the scrollable rows.
    const int32_t current = std::max(row, FixedRows());
    if (current != CurRow())
        SetCurRow(current);
    SetRowCount(RowCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// TStringGridStrings

TStringGridStrings::TStringGridStrings(TxStringGrid *grid, int32_t index)
    : m_grid(grid), m_index(index)
{}

// A row view lists the row's cells, so its count is the column count; a column view lists the
// column's cells, so its count is the row count.
int32_t TStringGridStrings::Count() const
{
    if (m_index > 0)
        return m_grid->ColCount();
    if (m_index < 0)
        return m_grid->RowCount();
    return 0;
}

QString TStringGridStrings::Get(int32_t index) const
{
    if (m_index > 0)
        return m_grid->CellText(index, m_index - 1);
    // ~m_index turns the column view's index back into its column, e.g. -3 gives column 2.
    if (m_index < 0)
        return m_grid->CellText(~m_index, index);
    return {};
}

void TStringGridStrings::Put(int32_t index, const QString &text)
{
    if (m_index > 0)
        m_grid->SetCellText(index, m_index - 1, text);
    else if (m_index < 0)
        m_grid->SetCellText(~m_index, index, text);
}

TObjectRef TStringGridStrings::GetObject(int32_t index) const
{
    if (m_index > 0)
        return m_grid->CellObject(index, m_index - 1);
    if (m_index < 0)
        return m_grid->CellObject(~m_index, index);
    return nullptr;
}

void TStringGridStrings::PutObject(int32_t index, TObjectRef object)
{
    if (m_index > 0)
        m_grid->SetCellObject(index, m_index - 1, object);
    else if (m_index < 0)
        m_grid->SetCellObject(~m_index, index, object);
}

// Adds nothing at the end: it fills the first cell whose text is empty, even one that holds an
// object, which keeps that object. It returns -1 when every cell has text.
int32_t TStringGridStrings::Add(const QString &text)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (Get(i).isEmpty()) {
            Put(i, text);
            return i;
        }
    }
    return -1;
}

// The row and column counts belong to the grid, so a view can never insert or delete an entry.
void TStringGridStrings::Insert(int32_t, const QString &)
{
    throw EInvalidGridOperation(NoInsertOrDelete);
}

void TStringGridStrings::Delete(int32_t)
{
    throw EInvalidGridOperation(NoInsertOrDelete);
}

void TStringGridStrings::Clear()
{
    // The object goes first: an item with an object keeps its empty text.
    if (m_index > 0) {
        const int32_t row = m_index - 1;
        const TStringSparseList *list = m_grid->RowList(row, false);
        // Only positions up to the row list's own Count are visited, and only those with an item
        // are cleared.
        for (int32_t col = 0; list && col < list->Count(); ++col) {
            if (list->HasItem(col)) {
                m_grid->SetCellObject(col, row, nullptr);
                m_grid->SetCellText(col, row, QString());
            }
        }
    } else if (m_index < 0) {
        // Rows without an item in the column are empty already; they get no list for it.
        for (int32_t row = Count() - 1; row >= 0; --row) {
            if (!m_grid->HasCellItem(~m_index, row))
                continue;
            m_grid->SetCellObject(~m_index, row, nullptr);
            m_grid->SetCellText(~m_index, row, QString());
        }
    }
}

void TStringGridStrings::Assign(const TxStrings &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    try {
        // Only the first min(source count, view count) entries are copied; the view's later cells
        // keep their contents, and the source's extra entries are dropped.
        const int32_t n = std::min(source.Count(), Count());
        for (int32_t i = 0; i < n; ++i) {
            Put(i, source.Get(i));
            PutObject(i, source.GetObject(i));
        }
    } catch (...) {
        // Ends the update before rethrowing, so the grid's lock is not left on after a failed
        // copy.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringGridStrings::SetUpdateState(bool updating)
{
    // Every view shares the grid's single update flag, so ending an update through any one view
    // unlocks painting for the whole grid.
    m_grid->SetUpdateState(updating);
}

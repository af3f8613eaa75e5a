// Editing in place: the grid's side of the editor's life cycle (editor mode, showing, loading,
// storing and closing) and the in-place editor TxInplaceEdit itself.

#include "TxGrids.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QWheelEvent>

// ---------------------------------------------------------------------------------------------
// The grid's side

void TxCustomGrid::SetEditing(bool value)
{
    if (value) {
        ShowEditor();
        if (m_editor && m_editor->isVisible())
            m_editor->Deselect();
    } else {
        HideEditor();
    }
}

void TxCustomGrid::ShowEditor()
{
    m_editing = true;
    SyncEditor();
}

void TxCustomGrid::ShowEditorForKey()
{
    if (!m_editing) {
        // Asked as in editor mode, which is what the answer is for.
        m_editing = true;
        const bool willShow = CanShowEditor();
        m_editing = false;
        if (willShow) {
            ScrollIntoView(m_current);
            // A view too small to show the cell at all gets no editor the user cannot see.
            if (CellBounds(m_current.X, m_current.Y).isEmpty())
                return;
        }
    }
    ShowEditor();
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
    // The editor lets go of its cell and hides also when storing the text fails.
    const auto reset = qScopeGuard([this] {
        m_editCol = -1;
        m_editRow = -1;
        m_editor->Hide();
    });
    CommitEditor();
    DoSetData(m_editCol, m_editRow);
}

void TxCustomGrid::SyncEditor()
{
    if (!CanShowEditor()) {
        // An editor left over another cell would show and take text the current cell does not
        // hold: it stores what it has and hides.
        if (m_editor && (m_editCol != m_current.X || m_editRow != m_current.Y)) {
            CloseEditor();
            m_editor->Hide();
        }
        return;
    }
    if (!m_editor) {
        m_editor = NewEditor();
        if (m_editor) {
            AdoptEditor();
            LoadEditor();
        }
    } else if (m_editCol != m_current.X || m_editRow != m_current.Y) {
        CloseEditor();
        LoadEditor();
    }
    // Asked again: the handler may answer differently once the editor is loaded.
    if (CanShowEditor() && m_editor)
        m_editor->Move(CellBounds(m_current.X, m_current.Y));
}

TxInplaceEdit *TxCustomGrid::NewEditor()
{
    return new TxInplaceEdit(viewport());
}

void TxCustomGrid::AdoptEditor()
{
    m_editor->SetGrid(this);
    m_editor->setParent(viewport());
    m_editor->setFont(font());
    m_editor->hide();
    // Not a tab stop, and right after the grid in the focus chain, so that Tab from the editor
    // goes where Tab from the grid goes.
    m_editor->setFocusPolicy(Qt::ClickFocus);
    QWidget::setTabOrder(this, m_editor);
    m_editor->installEventFilter(this);
}

void TxCustomGrid::LoadEditor()
{
    m_editCol = m_current.X;
    m_editRow = m_current.Y;
    m_editor->SetFormat(ColFormatStr(m_current.X));
    m_editor->LoadFromGrid();
    // A limit of -1 makes the cell read-only.
    m_editAllowed = m_editor->MaxLength() != -1;
    m_editor->EnterEdit();
    m_editor->selectAll();
}

void TxCustomGrid::CommitEditor()
{
    m_editor->SetFormat(ColFormatStr(m_editCol));
    m_editor->ValidateEdit();
    if (m_editCol != -1 && m_editRow != -1)
        StoreEditText(m_editCol, m_editRow, m_editor->text());
}

void TxCustomGrid::ReloadEditor()
{
    m_editCol = -1;
    m_editRow = -1;
    SyncEditor();
}

void TxCustomGrid::EditorEdited()
{
    // Every change the user makes reaches the cell at once, unvalidated.
    if (m_editCol != -1 && m_editRow != -1)
        StoreEditText(m_editCol, m_editRow, m_editor->text());
}

// ---------------------------------------------------------------------------------------------
// TxInplaceEdit

TxInplaceEdit::TxInplaceEdit(QWidget *parent) : TxCustomEdit(parent)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetFormatStr(QStringLiteral("%S"));
    hide();
    // Only the user's own edits are reported; text the program sets is not.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_grid)
            m_grid->EditorEdited();
    });
}

void TxInplaceEdit::SetGrid(TxCustomGrid *grid)
{
    m_grid = grid;
}

bool TxInplaceEdit::CanModify() const
{
    return Writable();
}

bool TxInplaceEdit::Writable() const
{
    return !m_grid || m_grid->EditorWritable();
}

void TxInplaceEdit::FitTextRect()
{
    // The control keeps 2 pixels left and 1 above its text; one more above puts the text where
    // the cell draws it, 2 pixels in from the cell's top left.
    setTextMargins(0, 1, 0, 0);
}

void TxInplaceEdit::LoadFromGrid()
{
    setText(QString());
    if (!m_grid)
        return;
    setText(m_grid->FetchEditText(m_grid->CurCol(), m_grid->CurRow()));
    SetMaxLength(m_grid->EditLengthLimit());
}

void TxInplaceEdit::SetFormat(const QString &format)
{
    const QString shown = text();
    SetFormatStr(format);
    if (text() != shown)
        setText(shown);
}

void TxInplaceEdit::Move(const QRect &rect)
{
    Place(rect);
}

void TxInplaceEdit::MoveInPlace(const QRect &rect)
{
    // Qt moves a child window without flicker either way; the two differ only in name.
    Place(rect);
}

void TxInplaceEdit::Place(const QRect &rect)
{
    if (rect.isEmpty()) {
        Hide();
        return;
    }
    Invalidate();
    setGeometry(rect);
    raise();
    show();
    FitTextRect();
    if (m_grid && m_grid->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TxInplaceEdit::Hide()
{
    if (!isVisible())
        return;
    Invalidate();
    // Handed to the grid first: a focused widget that hides passes the focus on down the chain.
    if (hasFocus() && m_grid) {
        m_grid->m_focusFromEditor = true;
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    hide();
}

void TxInplaceEdit::Invalidate()
{
    update();
    if (parentWidget())
        parentWidget()->update(geometry());
}

void TxInplaceEdit::Deselect()
{
    end(false);
}

bool TxInplaceEdit::AtLeftSide() const
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    return start == 0 && (end == 0 || end == text().length());
}

bool TxInplaceEdit::AtRightSide() const
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    return (start == 0 || start == end) && end == text().length();
}

void TxInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    if (!m_grid) {
        TxCustomEdit::KeyDown(key, modifiers);
        return;
    }
    Qt::KeyboardModifiers shift
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    const bool always = m_grid->Options() & xgoAlwaysShowEditor;
    const bool ctrl = shift & Qt::ControlModifier;
    bool toGrid = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        toGrid = true;
        break;
    case Qt::Key_Tab:
        toGrid = !(shift & Qt::AltModifier);
        break;
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier) {
            toGrid = true;
        } else if (shift == Qt::ShiftModifier && !Writable()) {
            key = 0;
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        toGrid = always && (ctrl || AtLeftSide());
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        toGrid = always && (ctrl || AtRightSide());
        break;
    case Qt::Key_F2:
        if (m_grid->OnKeyDown)
            m_grid->OnKeyDown(m_grid, key, shift);
        if (key == Qt::Key_F2) {
            Deselect();
            key = 0;
            return;
        }
        TxCustomEdit::KeyDown(key, modifiers);
        return;
    case Qt::Key_Delete:
        if (!Writable()) {
            key = 0;
            return;
        }
        break;
    default:
        break;
    }
    if (toGrid) {
        // The grid's whole key handling, its OnKeyDown included; the key ends there.
        m_grid->KeyDown(key, shift);
        key = 0;
        return;
    }
    if (m_grid->OnKeyDown)
        m_grid->OnKeyDown(m_grid, key, shift);
    if (key != 0)
        TxCustomEdit::KeyDown(key, modifiers);
}

void TxInplaceEdit::KeyPress(QString &chars)
{
    if (!m_grid) {
        TxCustomEdit::KeyPress(chars);
        return;
    }
    QChar ch = chars.at(0);
    // The grid's own key press first: OnKeyPress, and Enter closing the editor.
    m_grid->KeyPress(ch);
    const char16_t c = ch.unicode();
    if (c == 0) {
        chars.clear();
        return;
    }
    if (ch != chars.at(0))
        chars = QString(ch); // OnKeyPress replaced the character
    if (c >= 32 && !m_grid->AcceptsEditKey(ch)) {
        Beep();
        chars.clear();
        return;
    }
    // Backspace, paste, cut and typing change nothing in a read-only cell, silently.
    if ((c == 8 || c == 22 || c == 24 || c >= 32) && !Writable()) {
        chars.clear();
        return;
    }
    if (c == 13) {
        // Still here with xgoAlwaysShowEditor: Enter toggles between all text selected and the
        // caret at the end.
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
        if (start != 0)
            selectAll();
        else if (end == text().length())
            Deselect();
        else
            selectAll();
    }
    if (c == 13 || c == 9 || c == 27) {
        chars.clear();
        return;
    }
    TxCustomEdit::KeyPress(chars);
}

bool TxInplaceEdit::event(QEvent *e)
{
    // The control's own editing keys (undo, redo, word deletion) and input-method text leave a
    // read-only cell alone: the control is read-only while it handles them.
    const bool lock = m_grid && !isReadOnly()
                      && (e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod)
                      && !Writable();
    if (lock)
        setReadOnly(true);
    const auto unlock = qScopeGuard([this, lock] {
        if (lock)
            setReadOnly(false);
    });
    if (m_grid && e->type() == QEvent::ShortcutOverride) {
        // Like a multi-line edit the editor wants every key: Enter and Escape are the grid's,
        // never a dialog's default or cancel button.
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            e->accept();
            return true;
        }
    }
    if (m_grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        // With xgoTabs, Tab moves between cells instead of leaving the grid.
        const TxGridOptions o = m_grid->Options();
        if (tab && (o & xgoTabs) && !(o & xgoRowSelect) && !(k->modifiers() & Qt::AltModifier)) {
            keyPressEvent(k);
            return true;
        }
    }
    return TxCustomEdit::event(e);
}

void TxInplaceEdit::keyReleaseEvent(QKeyEvent *e)
{
    if (m_grid && !e->isAutoRepeat()) {
        int key = e->key();
        Qt::KeyboardModifiers shift
            = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key == Qt::Key_Backtab) {
            key = Qt::Key_Tab;
            shift |= Qt::ShiftModifier;
        }
        m_grid->KeyUp(key, shift);
    }
    TxCustomEdit::keyReleaseEvent(e);
}

void TxInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    m_doubleFromClickTime = false;
    if (e->button() == Qt::LeftButton) {
        const ulong clickTime = std::exchange(m_clickTime, 0);
        // The click that opened the editor and a quick click inside it make a double click.
        if (clickTime != 0 && e->timestamp() >= clickTime
            && e->timestamp() - clickTime < ulong(QApplication::doubleClickInterval())) {
            mouseDoubleClickEvent(e);
            m_doubleFromClickTime = true;
            return;
        }
    }
    TxCustomEdit::mousePressEvent(e);
}

void TxInplaceEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (std::exchange(m_doubleFromClickTime, false)) {
        e->accept();
        return;
    }
    if (m_grid && e->button() == Qt::LeftButton)
        m_grid->DblClick();
    TxCustomEdit::mouseDoubleClickEvent(e);
}

void TxInplaceEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // Pasting the selection with the middle button is a paste like any other.
    if (e->button() == Qt::MiddleButton && !Writable()) {
        e->accept();
        return;
    }
    TxCustomEdit::mouseReleaseEvent(e);
}

void TxInplaceEdit::wheelEvent(QWheelEvent *e)
{
    if (m_grid)
        m_grid->RotateWheel(e);
    else
        TxCustomEdit::wheelEvent(e);
}

void TxInplaceEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // A read-only cell offers no cut, paste or delete: the control leaves them out of the menu
    // it makes while it is read-only.
    const bool readOnly = isReadOnly();
    if (!Writable())
        setReadOnly(true);
    QMenu *menu = CreateEditMenu();
    setReadOnly(readOnly);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TxInplaceEdit::dropEvent(QDropEvent *e)
{
    if (!Writable()) {
        e->ignore();
        return;
    }
    TxCustomEdit::dropEvent(e);
}

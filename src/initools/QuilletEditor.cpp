/*
 * Wraps a QScintilla control so that a file's bytes go in and come out unchanged, and adds editing
 * helps on top of it. SetBytes and ClearAll change the text with m_internalChange set, so the
 * SCN_MODIFIED handler ignores those changes. User edits record their lines in m_editedLines
 * instead, and CaretMoved hands that list to TrimEditedLines once the caret moves to another line.
 * Key presses are checked for smart tab and digit bookmarks before QScintilla sees them. Mouse
 * events get Alt turned into Ctrl, and drops of local files become the FilesDropped signal.
 */
#include "QuilletEditor.h"

#include "EditorText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// Collects the local paths among a drag's URLs, in order. A null payload, a payload without URLs
// and non-local URLs all add nothing, so an empty result leaves the drag to QScintilla.
QStringList localFilesOf(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

// The digit of a bookmark key, -1 for other keys. With Shift held the key is the digit's shifted
// symbol on many layouts, so the key's position on a PC keyboard counts too (X key codes 10 to
// 19 are the digits 1 to 9 and 0).
int bookmarkDigit(const QKeyEvent *event)
{
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        return event->key() - Qt::Key_0;
    const quint32 code = event->nativeScanCode();
    // Worked example: code 10 gives 1 % 10 = 1, code 18 gives 9, and code 19 gives 10 % 10 = 0.
    if (code >= 10 && code <= 19)
        return int(code - 9) % 10;
    return -1;
}

} // namespace

TQuilletEditor::TQuilletEditor(QWidget *parent) : QsciScintilla(parent)
{
    // Of Scintilla's notification, only the position, the modification type and the lines added
    // reach TextModified.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int, int linesAdded, int, int, int, int,
                   int) { TextModified(position, type, linesAdded); });
    // Moving the caret to another line is what triggers trimming of the lines already edited.
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int line, int) { CaretMoved(line); });
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) { MarginClicked(margin, line); });
    // While the scroll bar is dragged, a tooltip follows with the top line.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &TQuilletEditor::ShowScrollHint);
}

void TQuilletEditor::SetBytes(std::string_view bytes)
{
    // Set before any change so that TextModified ignores the clearing and appending below; without
    // it, every loaded line would be recorded as edited and then trimmed.
    m_internalChange = true;
    // The undo history would hold a second copy of a large file; a loaded text has none anyway.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // Valid UTF-8 is shown as UTF-8; any other byte sequence is shown one character per byte.
    setUtf8(EditorText::IsValidUtf8(bytes));
    // The first line end found sets the mode for lines typed later; any result other than these
    // three leaves the current mode as it was.
    switch (EditorText::FirstLineEnd(bytes)) {
    case EditorText::LineEnd::CrLf:
        setEolMode(EolWindows);
        break;
    case EditorText::LineEnd::Lf:
        setEolMode(EolUnix);
        break;
    case EditorText::LineEnd::Cr:
        setEolMode(EolMac);
        break;
    }
    if (!bytes.empty())
        SendScintilla(SCI_APPENDTEXT, uintptr_t(bytes.size()), bytes.data());
    // Collection resumes and the buffer is emptied, so the first undo cannot take away the loaded
    // text.
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    // -1 selects every marker number, bookmarks included.
    SendScintilla(SCI_MARKERDELETEALL, -1);
    SendScintilla(SCI_GOTOPOS, 0UL);
    m_internalChange = false;
    // Lines recorded for the previous text no longer mean anything.
    m_editedLines.clear();
}

std::string TQuilletEditor::Bytes() const
{
    return std::string(BytesView());
}

std::string_view TQuilletEditor::BytesView() const
{
    // The character pointer closes the gap so that the whole text lies in one piece; an empty
    // document returns an empty view without asking for it.
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const auto *text = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {text, size_t(length)};
}

std::string_view TQuilletEditor::Range(long start, long end) const
{
    // An empty or reversed range gives an empty view without asking Scintilla.
    if (end <= start)
        return {};
    // Only a range that spans the editor's gap moves text; the whole text would move all of it.
    // The pointer comes back as the message's result, which is wide enough on this platform.
    static_assert(sizeof(long) == sizeof(const char *));
    const auto *text = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, (unsigned long)start, end - start));
    // A null pointer from Scintilla also gives an empty view.
    return text ? std::string_view(text, size_t(end - start)) : std::string_view();
}

int TQuilletEditor::LineCount() const
{
    int count = lines();
    // Example: "a\nb\n" has lines() 3 with an empty last line, so the count is 2; an empty text
    // has one line of length 0, so the count is 0.
    if (count > 0 && SendScintilla(SCI_LINELENGTH, (unsigned long)(count - 1)) == 0)
        --count;
    return count;
}

void TQuilletEditor::ClearAll()
{
    // Same guard as in SetBytes, so that clearing records no edited lines.
    m_internalChange = true;
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_MARKERDELETEALL, -1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_internalChange = false;
    m_editedLines.clear();
}

QByteArray TQuilletEditor::ToDocument(const QString &text) const
{
    // Matches the mode SetBytes chose, so search texts compare against the bytes as they are
    // shown: UTF-8 in a UTF-8 document, one Latin-1 byte per character otherwise.
    return isUtf8() ? text.toUtf8() : text.toLatin1();
}

void TQuilletEditor::ToggleBookmark(int number)
{
    // Only marker numbers 0 to BookmarkCount-1 are bookmarks; other numbers are ignored.
    if (number < 0 || number >= BookmarkCount)
        return;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    // Each marker number is a bit of the line's mask; number 3 tests bit value 8.
    const bool hereAlready = markersAtLine(line) & (1u << number);
    // Deleting the marker everywhere keeps each bookmark on at most one line. If it was already on
    // the caret's line, it is not added back, which toggles it off.
    markerDeleteAll(number);
    if (!hereAlready)
        markerAdd(line, number);
}

void TQuilletEditor::GotoBookmark(int number)
{
    if (number < 0 || number >= BookmarkCount)
        return;
    const long line = SendScintilla(SCI_MARKERNEXT, 0UL, long(1 << number));
    if (line < 0)
        return;
    setCursorPosition(int(line), 0);
    ensureLineVisible(int(line));
}

void TQuilletEditor::TextModified(int position, int modificationType, int linesAdded)
{
    // Changes made by the editor itself (loading, clearing, trimming) are not user edits.
    if (m_internalChange)
        return;
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)position));
    // Lines below a change move with it, so that trimming later finds the line that was edited.
    if (linesAdded != 0) {
        for (int &edited : m_editedLines) {
            if (edited > line)
                edited = std::max(line, edited + linesAdded);
        }
    }
    // Undo and redo put back what was there, trailing blanks included.
    if (modificationType & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO))
        return;
    // Each line is recorded once.
    if (std::find(m_editedLines.begin(), m_editedLines.end(), line) == m_editedLines.end())
        m_editedLines.push_back(line);
}

void TQuilletEditor::CaretMoved(int line)
{
    // While the only edited line is the caret's own, there is nothing to trim yet.
    if (m_editedLines.empty() || (m_editedLines.size() == 1 && m_editedLines.front() == line))
        return;
    TrimEditedLines();
}

void TQuilletEditor::TrimEditedLines()
{
    int caretLine = 0, index = 0;
    getCursorPosition(&caretLine, &index);
    std::vector<int> edited;
    // The list is taken out whole, and only the lines kept below go back into it.
    edited.swap(m_editedLines);
    // From the bottom up, so that no trim moves a line still to be trimmed.
    std::sort(edited.begin(), edited.end(), std::greater<int>());
    for (const int line : edited) {
        // The caret's line stays recorded, so blanks the user is still typing are not removed
        // under the caret.
        if (line == caretLine) {
            m_editedLines.push_back(line);
            continue;
        }
        // A line that deletions have moved past the end of the text is dropped.
        if (line < 0 || line >= lines())
            continue;
        const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)line);
        if (end <= start)
            continue;
        const std::string_view text = Range(start, end);
        // keep is where the trailing blanks begin, and equal to the size when there are none; for
        // "a=1  " it is 3, so 2 bytes are deleted from start+3.
        const size_t keep = EditorText::TrailingBlankStart(text);
        if (keep == text.size())
            continue;
        m_internalChange = true;
        SendScintilla(SCI_DELETERANGE, (unsigned long)(start + long(keep)),
                      long(text.size() - keep));
        m_internalChange = false;
    }
}

void TQuilletEditor::MarginClicked(int, int line)
{
    // Bookmarks stay; every other mark of the line goes.
    const unsigned marks = markersAtLine(line);
    // Markers from BookmarkCount up to 31 are the non-bookmark ones, each a bit of the 32-bit
    // mask.
    for (int number = BookmarkCount; number < 32; ++number) {
        if (marks & (1u << number))
            markerDelete(line, number);
    }
}

bool TQuilletEditor::SmartTab()
{
    // Returning false hands Tab to QScintilla's own handling, here whenever text is selected.
    if (hasSelectedText())
        return false;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
    // The column is a byte offset from the line start, which matches the byte offsets of the line
    // above.
    const int column = int(caret - lineStart);
    // The nearest line above that reaches past the caret's column.
    for (int above = line - 1; above >= 0; --above) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)above);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)above);
        if (end - start <= column)
            continue;
        // SmartTabColumn takes the target column from the line above; a negative result gives up
        // and leaves Tab to QScintilla.
        const int target = EditorText::SmartTabColumn(Range(start, end), column);
        if (target < 0)
            return false;
        // Example: caret at column 4 with target 12 inserts 8 spaces; insert leaves the caret
        // where it was, so it is moved explicitly to caret+8.
        insert(QString(target - column, QLatin1Char(' ')));
        SendScintilla(SCI_GOTOPOS, (unsigned long)(caret + (target - column)));
        return true;
    }
    return false;
}

void TQuilletEditor::ShowScrollHint(int value)
{
    // The top line is shown counting from 1.
    QToolTip::showText(QCursor::pos(), tr("Top Line: %1").arg(value + 1), this);
}

void TQuilletEditor::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked off, so keypad digits count as digits.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier && SmartTab()) {
        event->accept();
        return;
    }
    const int digit = bookmarkDigit(event);
    // Ctrl+Shift with a digit toggles that bookmark; Ctrl with a digit, below, jumps to it.
    if (digit >= 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        ToggleBookmark(digit);
        event->accept();
        return;
    }
    if (digit >= 0 && mods == Qt::ControlModifier) {
        GotoBookmark(digit);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

template<class Handler>
void TQuilletEditor::WithAltAsColumnKey(QMouseEvent *event, Handler handler)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!(mods & Qt::AltModifier)) {
        handler(event);
        return;
    }
    // A copy of the event with Alt replaced by Ctrl goes to the handler, which QScintilla then
    // treats as a column selection.
    QMouseEvent column(event->type(), event->position(), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(),
                       (mods & ~Qt::AltModifier) | Qt::ControlModifier, event->pointingDevice());
    handler(&column);
    // The copy's acceptance is passed back to the original event that Qt delivered.
    event->setAccepted(column.isAccepted());
}

void TQuilletEditor::mousePressEvent(QMouseEvent *event)
{
    WithAltAsColumnKey(event, [this](QMouseEvent *e) { QsciScintilla::mousePressEvent(e); });
}

void TQuilletEditor::mouseMoveEvent(QMouseEvent *event)
{
    WithAltAsColumnKey(event, [this](QMouseEvent *e) { QsciScintilla::mouseMoveEvent(e); });
}

void TQuilletEditor::mouseReleaseEvent(QMouseEvent *event)
{
    WithAltAsColumnKey(event, [this](QMouseEvent *e) { QsciScintilla::mouseReleaseEvent(e); });
}

void TQuilletEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting in both enter and move is what lets the drop arrive here; other drags keep
    // QScintilla's handling.
    if (!localFilesOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TQuilletEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!localFilesOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TQuilletEditor::dropEvent(QDropEvent *event)
{
    const QStringList files = localFilesOf(event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        emit FilesDropped(files);
        return;
    }
    QsciScintilla::dropEvent(event);
}

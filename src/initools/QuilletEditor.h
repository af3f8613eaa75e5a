#pragma once

// The text control of the INI text editor: QScintilla with what the window needs on top of it.
// It holds the file's bytes as they are (UTF-8 files as UTF-8, any other file one byte per
// character), and adds smart tabs, trimming of trailing blanks on the lines the user edits,
// numbered bookmarks, a scroll hint and file dropping.

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>
#include <vector>

class TQuilletEditor : public QsciScintilla
{
    Q_OBJECT

public:
    // Markers 0 to 9 are the numbered bookmarks; PlainMark is a mark that is not a bookmark.
    static constexpr int BookmarkCount = 10;
    static constexpr int PlainMark = 10;
    static constexpr int LineNumberMargin = 0;
    static constexpr int MarkMargin = 1;

    explicit TQuilletEditor(QWidget *parent = nullptr);

    // Replaces the whole text with `bytes`, shown as UTF-8 when they are valid UTF-8 and as one
    // character per byte otherwise; new lines get the text's first line end. Clears marks, undo
    // history and the trimming state.
    void SetBytes(std::string_view bytes);
    // The text as bytes, exactly as held.
    std::string Bytes() const;
    // The same without copying; valid until the next change of the text.
    std::string_view BytesView() const;
    // The bytes from `start` to `end`, without copying; valid until the next change of the text.
    std::string_view Range(long start, long end) const;

    // The number of lines as a file has them: a last line break ends the last line instead of
    // starting an empty one, and an empty text has none.
    int LineCount() const;

    // Empties the text, marks and undo history.
    void ClearAll();

    // Turns text of the window (search texts, replacements) into the document's bytes.
    QByteArray ToDocument(const QString &text) const;

    // Toggles bookmark `number` on the caret's line (it leaves any other line), or goes to it.
    void ToggleBookmark(int number);
    void GotoBookmark(int number);

    // Trims the trailing blanks of the lines the user edited, except the caret's line.
    void TrimEditedLines();

signals:
    // Files dropped from the desktop onto the editor, local paths in drop order.
    void FilesDropped(const QStringList &files);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TextModified(int position, int modificationType, int linesAdded);
    void CaretMoved(int line);
    void MarginClicked(int margin, int line);
    bool SmartTab();
    void ShowScrollHint(int value);
    // QScintilla makes column selections with Ctrl and the mouse on this platform; Alt does it
    // here as well.
    template<class Handler>
    void WithAltAsColumnKey(QMouseEvent *event, Handler handler);

    std::vector<int> m_editedLines; // lines the user edited and that are not trimmed yet
    bool m_internalChange = false;
};

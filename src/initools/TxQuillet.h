#pragma once

// The INI text editor window: a plain-text editor with INI colouring in which the user edits the
// program's databases directly, with search and replace, printing and a modified/saved status.
// One window, named "QuilletForm", is created at start-up and reused for every opening:
//
//   set FileName, LoadFile, show modally, then read Saved.
//
// Files are bytes: the text is shown without loss whatever its encoding and line ends, and what
// the user did not change is written back byte for byte. Saving replaces the file atomically
// and keeps its permissions.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QMenuBar;
class QToolBar;
class QsciLexerProperties;
class QsciMacro;
class QsciPrinter;
class TQuilletEditor;
class TQuilletSearchDialog;
struct TSearchOptions;

class TQuilletForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int mrOk = 1;

    // Design colours of the INI highlighting.
    static constexpr QRgb SectionPaper = 0x0080FF; // red 0, green 128, blue 255
    static constexpr QRgb KeyColour = 0x800000;    // maroon
    static constexpr QRgb ValueColour = 0x0074AA;  // red 0, green 116, blue 170

    // Creation for the running program: its caption from the program file's version record, and
    // the file named on its command line loaded.
    explicit TQuilletForm(QWidget *parent = nullptr);
    // The same for a given program file and command-line file (empty: none).
    TQuilletForm(const std::string &programFile, const std::string &commandLineFile,
                 QWidget *parent);
    ~TQuilletForm() override;

    const std::string &FileName() const { return m_fileName; }
    void SetFileName(const std::string &fileName) { m_fileName = fileName; }
    bool Modified() const { return m_modified; }
    // A save happened since the window was last opened (shown).
    bool Saved() const { return m_saved; }

    // Loads FileName into the editor. A missing file empties the editor and names the new file
    // in the caption, so that Save can only ever write this text under this name. A file that
    // cannot be read, or is no file (a folder, pipe or device), throws EFileError and FileName
    // goes back to the file the text came from.
    void LoadFile();
    // Shows the window modally with the file named on the command line at creation, or says in
    // a message box over `owner` why that file could not be opened (missing, a folder, a pipe, a
    // device, unreadable). Once: later calls, and calls when no file was named, do nothing.
    void OpenCommandLineFile(QWidget *owner);
    // Writes the editor's text to FileName atomically; throws EIniFileException ("Unable to write
    // to <file>") when it cannot, changing nothing else. When another program changed the file
    // since its text was loaded or saved here, the user is asked first whether to replace it;
    // "No" saves nothing. The file's lock (DataFileLock) is held from the check to the write.
    void SaveFile();
    void SetModified(bool modified);
    // True when the window may close: not modified, or the user answered Yes (and the save
    // worked) or No to "<file> not saved. Save now?"; false for Cancel.
    bool QuerySave();

    TQuilletEditor *Editor() const { return m_editor; }
    QsciLexerProperties *Lexer() const { return m_lexer; }
    QsciPrinter &Printer() const { return *m_printer; }
    QString StatusText() const;
    QString WebAddress() const { return m_webAddress; }
    QColor BackgroundColor() const;
    void SetBackgroundColor(const QColor &color);
    QMenuBar *MenuBar() const { return m_menuBar; }
    QToolBar *ToolBar() const { return m_toolBar; }
    TQuilletSearchDialog *FindDialog() const { return m_findDialog; }
    TQuilletSearchDialog *ReplaceDialog() const { return m_replaceDialog; }
    // The menu and tool bar commands by object name ("Open1", "NewBtn", ...).
    QAction *Action(const QString &name) const;
    // Whether the macro recorder is recording.
    bool Recording() const { return m_recording; }

    // Where the open and save-as dialogs start.
    QString OpenFolder() const { return m_openFolder; }
    QString SaveAsFolder() const { return m_saveAsFolder; }

    // The dialogs the commands ask, replaceable for tests: given the preset file and folder, the
    // chosen file (empty when cancelled); given the current colour, the chosen one (invalid when
    // cancelled); and the desktop's opener of a web address.
    std::function<QString(const QString &file, const QString &folder)> AskOpenFile;
    std::function<QString(const QString &file, const QString &folder)> AskSaveFile;
    std::function<QColor(const QColor &current)> AskColor;
    std::function<bool(const QUrl &url)> OpenUrl;

    // Closing asks QuerySave, saves the placement and ends with mrOk.
    void done(int result) override;

public slots:
    void NewClick();
    void OpenClick();
    void SaveClick();
    void SaveAsClick();
    void PrintSetupClick();
    void PrintClick();
    void ExitClick();
    void FindClick();
    void ReplaceClick();
    void LineCountClick();
    void LineNumbersClick();
    void BackgroundColorClick();
    void BrowseWebSiteClick();
    void MacroRecordClick();
    void MacroPlayClick();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What the file held when its text was last loaded or saved here.
    struct TDiskStamp
    {
        bool Exists = false;
        unsigned long long Device = 0;
        unsigned long long Inode = 0;
        long long Size = 0;
        long long ModifiedSec = 0;
        long long ModifiedNsec = 0;
        size_t Hash = 0;
    };

    void CreateControls();
    void CreateActions();
    void FormCreate(const std::string &programFile, const std::string &commandLineFile);
    void SetCaptionToFileName();
    void FilesDropped(const QStringList &files);
    // Replaces the printer with a fresh one that has its settings.
    void RenewPrinter();
    void UpdateLineNumberWidth();
    // Searches from the caret as the options say; replaces the match when `replace`, every
    // match up to the end (or start) when `all`. Gives the number of matches found.
    int Search(const TSearchOptions &options, bool replace, bool all);
    void SearchFromDialog(const TQuilletSearchDialog *dialog, bool replace, bool all);
    void NoteDiskFile(std::string_view bytes);
    bool ChangedOnDisk() const;

    std::string m_fileName;
    std::string m_textFile;           // the file the editor's text was loaded from or saved to
    std::string m_commandLineFile;    // named on the command line and not shown yet
    std::string m_commandLineProblem; // why it could not be loaded, for the user
    TDiskStamp m_disk;                // m_textFile as it was then
    bool m_modified = false;
    bool m_saved = false;
    bool m_recording = false;
    QString m_openFolder;
    QString m_saveAsFolder;
    QString m_saveAsFile;
    QString m_webAddress;
    QColor m_background;

    TQuilletEditor *m_editor = nullptr;
    QsciLexerProperties *m_lexer = nullptr;
    QsciMacro *m_macro = nullptr;
    std::unique_ptr<QsciPrinter> m_printer;
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_statusPanel0 = nullptr;
    QLabel *m_statusPanel1 = nullptr;
    TQuilletSearchDialog *m_findDialog = nullptr;
    TQuilletSearchDialog *m_replaceDialog = nullptr;
};

// The program's INI text editor while it exists.
extern TQuilletForm *QuilletForm;

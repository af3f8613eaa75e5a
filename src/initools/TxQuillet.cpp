/*
 * A dialog window that edits one INI file at a time: a QScintilla editor with a properties lexer
 * shows the text, a menu bar and tool bar run the commands, and the first status label shows
 * whether the text is modified. The constructor builds the controls, then the actions, then loads
 * the file named on the command line; OpenCommandLineFile later either reports why that file
 * failed or shows the window modally. Loading and saving rest on three fields: m_fileName, the
 * name the next save writes; m_textFile, the file the shown text came from or was last written to;
 * and m_disk, a stamp of that file taken at each load and save, which SaveFile compares, under a
 * file lock, before it overwrites anything. Search, replace, printing and macro recording talk to
 * Scintilla directly through SendScintilla. Each menu and tool bar command runs inside a handler
 * that shows a thrown std::exception in a message box.
 */
#include "TxQuillet.h"

#include "DataFileLock.h"
#include "EditorText.h"
#include "FileIO.h"
#include "IniText.h"
#include "QuilletEditor.h"
#include "QuilletGlyphs.h"
#include "QuilletSearch.h"
#include "TxAppPaths.h"
#include "TxIniFiles.h"
#include "TxPlacement.h"
#include "TxVerInfo.h"
#include "WindowPlacement.h"

#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscimacro.h>
#include <Qsci/qsciprinter.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

TQuilletForm *QuilletForm = nullptr;

namespace {

// The styles of the properties lexer.
constexpr int StyleDefault = QsciLexerProperties::Default; // also the value after "="
constexpr int StyleComment = QsciLexerProperties::Comment;
constexpr int StyleSection = QsciLexerProperties::Section;
constexpr int StyleKey = QsciLexerProperties::Key;
constexpr int StyleAssignment = QsciLexerProperties::Assignment;
constexpr int StyleDefaultValue = QsciLexerProperties::DefaultValue; // a line starting with "@"

// Qt's filter syntax: ";;" separates the entries and the first one is the one preselected, so the
// dialogs open on INI and text files.
const QString FileFilter = QStringLiteral("Text Files (*.ini *.txt);;All Files (*)");

// Every file name and caption held as bytes goes through here on its way to the screen, and
// QString::toStdString turns it back into UTF-8, so a name read from a dialog and one from the
// command line compare alike.
QString fromBytes(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Errors are shown as the program's default handler shows them. Creation goes on after one: the
// window cannot reach that handler from its constructor. A menu command or shortcut shows its
// own error here too, rather than throwing it through the toolkit's action code, which is not
// made to be unwound and leaks what it holds.
void reportError(const std::exception &error)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Strativo"),
                          QString::fromUtf8(error.what()));
}

// Pages with the document's name over the text and the page number under it, on paper margins
// given in millimetres.
class TQuilletPrinter : public QsciPrinter
{
public:
    // High resolution so that the millimetre sums in formatPage land on fine device pixels.
    TQuilletPrinter() : QsciPrinter(QPrinter::HighResolution) {}

    // Set by PrintClick before each print from the current file name; RenewPrinter does not carry
    // it over, which is harmless because every print sets it again.
    QString Title;

    // Called by QsciPrinter for each page; it shrinks `area` to the part left for the text, and
    // the text is laid out in whatever area this returns.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override
    {
        // Device pixels per millimetre. At 600 dpi that is 23.62, so mm(25) gives int(590.55 +
        // 0.5) = 591 pixels.
        const double perMm = resolution() / 25.4;
        auto mm = [perMm](double v) { return int(v * perMm + 0.5); };
        // With full-page printing on, the incoming area is the whole sheet, so the margins below
        // are measured from the paper's edge.
        const QRect paper = area;
        // Margins of 25 mm at left, top and bottom and 15 mm at right.
        area = QRect(QPoint(paper.left() + mm(25), paper.top() + mm(25)),
                     QPoint(paper.right() - mm(15), paper.bottom() - mm(25)));
        // The area is set the same way whether or not the page is drawn, so pages that are only
        // laid out break where the drawn ones do.
        if (!drawing)
            return;
        painter.save();
        QFont font(QStringLiteral("Arial"), 10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int lineHeight = painter.fontMetrics().height();
        const int textLeft = area.left() + mm(2);
        const int textRight = area.right() - mm(2);
        // The header sits 15 mm from the top, inside the 25 mm top margin, with its rule half a
        // millimetre below the text.
        const int headerTop = paper.top() + mm(15);
        painter.drawText(QRect(textLeft, headerTop, textRight - textLeft, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, Title);
        const int headerLine = headerTop + lineHeight + mm(0.5);
        painter.drawLine(area.left(), headerLine, area.right(), headerLine);
        // The footer mirrors it: its text ends 15 mm above the bottom edge and its rule is half a
        // millimetre above the text, both inside the bottom margin.
        const int footerBottom = paper.bottom() - mm(15);
        const int footerTop = footerBottom - lineHeight;
        painter.drawText(QRect(textLeft, footerTop, textRight - textLeft, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1").arg(pageNumber));
        const int footerLine = footerTop - mm(0.5);
        painter.drawLine(area.left(), footerLine, area.right(), footerLine);
        painter.restore();
    }
};

} // namespace

// Takes the program and command-line file names from the process, then builds the window like the
// constructor below.
TQuilletForm::TQuilletForm(QWidget *parent)
    : TQuilletForm(ProgramFileName(), CommandLineFile(), parent)
{}

TQuilletForm::TQuilletForm(const std::string &programFile, const std::string &commandLineFile,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QLatin1String(QuilletFormName));
    setWindowTitle(QStringLiteral("INI File Editor"));
    resize(503, 334);

    // The file and colour dialogs and the browser are reached only through these function members,
    // which OpenClick, SaveAsClick, BackgroundColorClick and BrowseWebSiteClick call; an empty
    // string or an invalid colour means the user cancelled.
    AskOpenFile = [this](const QString &file, const QString &folder) {
        QFileDialog dialog(this, QString(), folder, FileFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Only the file's own name is preselected; the folder comes separately, so the dialog
        // opens where the caller chose.
        if (!file.isEmpty())
            dialog.selectFile(QFileInfo(file).fileName());
        // selectedFiles().value(0) gives an empty string rather than failing when the list is
        // empty.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    AskSaveFile = [this](const QString &file, const QString &folder) {
        QFileDialog dialog(this, QString(), folder, FileFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!file.isEmpty())
            dialog.selectFile(QFileInfo(file).fileName());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    AskColor = [this](const QColor &current) { return QColorDialog::getColor(current, this); };
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    // The order matters: CreateActions needs the menu bar and editor from CreateControls, and
    // FormCreate loads text into the editor and sizes the line-number margin through the
    // "LineNumbers1" action.
    CreateControls();
    CreateActions();
    FormCreate(programFile, commandLineFile);
}

TQuilletForm::~TQuilletForm() = default;

void TQuilletForm::CreateControls()
{
    m_editor = new TQuilletEditor(this);
    m_editor->setObjectName(QStringLiteral("SynEdit1"));
    m_editor->setFrameShape(QFrame::NoFrame);

    // Highlighting: sections white on blue, keys maroon, values blue, all in one font.
    m_lexer = new QsciLexerProperties(m_editor);
    const QFont font(QStringLiteral("Courier New"), 10);
    m_lexer->setDefaultFont(font);
    // The same font for the default and for every style, so that all highlighted parts keep one
    // character width.
    m_lexer->setFont(font);
    m_lexer->setColor(Qt::white, StyleSection);
    m_lexer->setPaper(QColor::fromRgb(SectionPaper), StyleSection);
    m_lexer->setColor(QColor::fromRgb(KeyColour), StyleKey);
    m_lexer->setColor(QColor::fromRgb(ValueColour), StyleDefault);
    m_lexer->setColor(QColor::fromRgb(ValueColour), StyleDefaultValue);
    m_editor->setLexer(m_lexer);
    // Read back after the lexer is set, so m_background starts as the lexer's own default paper;
    // PrintClick restores this value after printing.
    m_background = m_lexer->paper(StyleDefault);

    m_editor->setTabWidth(8);
    m_editor->setIndentationsUseTabs(false);
    m_editor->setAutoIndent(true);
    m_editor->setBackspaceUnindents(true);
    m_editor->setTabIndents(true);
    // A caret free to go past the line end, and in rectangular selections (made with Alt and
    // the mouse, QScintilla's own binding).
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                            (unsigned long)(QsciScintillaBase::SCVS_RECTANGULARSELECTION
                                            | QsciScintillaBase::SCVS_USERACCESSIBLE));
    // Scroll width tracking starts the horizontal scroll range at one pixel and widens it to the
    // longest line shown so far, so short files get no needless scroll bar.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);

    // Gutter: line numbers (off until the View item is checked) and a mark column.
    m_editor->setMarginsFont(QFont(QStringLiteral("Terminal"), 8));
    m_editor->setMarginType(TQuilletEditor::LineNumberMargin, QsciScintilla::NumberMargin);
    // Width 0 hides the numbers; UpdateLineNumberWidth gives them room once the View item is
    // checked.
    m_editor->setMarginWidth(TQuilletEditor::LineNumberMargin, 0);
    m_editor->setMarginType(TQuilletEditor::MarkMargin, QsciScintilla::SymbolMargin);
    m_editor->setMarginWidth(TQuilletEditor::MarkMargin, 16);
    // Every mark but the fold markers (25 to 31), which the folding lexer sets on every line.
    m_editor->setMarginMarkerMask(TQuilletEditor::MarkMargin, 0x01FFFFFF);
    m_editor->setMarginSensitivity(TQuilletEditor::LineNumberMargin, true);
    m_editor->setMarginSensitivity(TQuilletEditor::MarkMargin, true);
    // One marker per bookmark number, each drawn with its own glyph; the plain mark after them is
    // a red circle.
    for (int n = 0; n < TQuilletEditor::BookmarkCount; ++n) {
        m_editor->markerDefine(BookmarkGlyph(n), n);
    }
    m_editor->markerDefine(QsciScintilla::Circle, TQuilletEditor::PlainMark);
    m_editor->setMarkerBackgroundColor(QColor(200, 0, 0), TQuilletEditor::PlainMark);

    m_macro = new QsciMacro(m_editor);
    // Owned by this window rather than by the Qt parent tree, so RenewPrinter can swap it for a
    // new one.
    m_printer = std::make_unique<TQuilletPrinter>();
    m_printer->setCopyCount(1);
    // Full page, so formatPage gets the whole sheet and sets every margin itself; magnification 0
    // prints at the screen's size.
    m_printer->setFullPage(true);
    m_printer->setMagnification(0);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 holds the modified state that SetModified writes and StatusText reads; panel 1 is
    // only created and sized here.
    m_statusPanel0 = new QLabel(QStringLiteral("Ready.."), statusBar);
    m_statusPanel0->setFixedWidth(120);
    m_statusPanel1 = new QLabel(statusBar);
    m_statusPanel1->setFixedWidth(50);
    statusBar->addWidget(m_statusPanel0);
    statusBar->addWidget(m_statusPanel1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Set as the layout's menu bar, so it spans the top of the window above the tool bar and
    // editor.
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_editor, 1);
    layout->addWidget(statusBar);

    m_findDialog = new TQuilletSearchDialog(TQuilletSearchDialog::Kind::Find, this);
    m_replaceDialog = new TQuilletSearchDialog(TQuilletSearchDialog::Kind::Replace, this);
    // Find Next from either dialog searches without replacing; Replace replaces one match and
    // Replace All every match, each with that dialog's own options.
    connect(m_findDialog, &TQuilletSearchDialog::FindNextRequested, this,
            [this] { SearchFromDialog(m_findDialog, false, false); });
    connect(m_replaceDialog, &TQuilletSearchDialog::FindNextRequested, this,
            [this] { SearchFromDialog(m_replaceDialog, false, false); });
    connect(m_replaceDialog, &TQuilletSearchDialog::ReplaceRequested, this,
            [this] { SearchFromDialog(m_replaceDialog, true, false); });
    connect(m_replaceDialog, &TQuilletSearchDialog::ReplaceAllRequested, this,
            [this] { SearchFromDialog(m_replaceDialog, true, true); });

    connect(m_editor, &TQuilletEditor::FilesDropped, this, &TQuilletForm::FilesDropped);
    // Keeps the number margin wide enough as lines are added or removed.
    connect(m_editor, &QsciScintilla::linesChanged, this, &TQuilletForm::UpdateLineNumberWidth);
}

void TQuilletForm::CreateActions()
{
    // Either `slot` or `call` is set: menu items bound to a member use slot, and the Edit items
    // that just forward to the editor use call.
    struct ActionDef
    {
        const char *name;
        QString caption;
        QKeySequence shortcut;
        QString hint;
        void (TQuilletForm::*slot)();
        std::function<void()> call;
    };
    auto make = [this](const ActionDef &d) {
        auto *action = new QAction(d.caption, this);
        action->setObjectName(QLatin1String(d.name));
        action->setShortcut(d.shortcut);
        // "short|long": the short part over a button, the long part in the status bar.
        const QStringList parts = d.hint.split(QLatin1Char('|'));
        action->setToolTip(parts.value(0));
        action->setStatusTip(parts.value(parts.size() > 1 ? 1 : 0));
        // The member pointer and the function are copied into the handler, so it does not depend
        // on the ActionDef, which is gone once make returns.
        connect(action, &QAction::triggered, this, [this, slot = d.slot, call = d.call] {
            try {
                if (slot)
                    (this->*slot)();
                else
                    call();
            } catch (const std::exception &error) {
                reportError(error);
            }
        });
        // In the window's own list too, so that the shortcut works with the menus closed.
        addAction(action);
        // Parented to the window and named, so Action() can find it again by its object name.
        return action;
    };

    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(make({"Open1",
                          QStringLiteral("&Open..."),
                          QKeySequence(Qt::CTRL | Qt::Key_O),
                          QStringLiteral("Open|Opens an existing file"),
                          &TQuilletForm::OpenClick,
                          {}}));
    file->addAction(make({"Save1",
                          QStringLiteral("&Save"),
                          QKeySequence(Qt::CTRL | Qt::Key_S),
                          QStringLiteral("Save current file"),
                          &TQuilletForm::SaveClick,
                          {}}));
    file->addAction(make({"SaveAs1",
                          QStringLiteral("Save &As.."),
                          QKeySequence(),
                          QStringLiteral("Save As|Saves the active file with a new name"),
                          &TQuilletForm::SaveAsClick,
                          {}}));
    file->addSeparator();
    file->addAction(make({"PrintSetup1",
                          QStringLiteral("Print Set&up..."),
                          QKeySequence(),
                          QStringLiteral("Print Setup"),
                          &TQuilletForm::PrintSetupClick,
                          {}}));
    file->addAction(make({"Print1",
                          QStringLiteral("&Print"),
                          QKeySequence(Qt::CTRL | Qt::Key_P),
                          QStringLiteral("Print current file"),
                          &TQuilletForm::PrintClick,
                          {}}));
    file->addSeparator();
    file->addAction(make({"Exit1",
                          QStringLiteral("E&xit"),
                          QKeySequence(),
                          QStringLiteral("Exit|Quits the application"),
                          &TQuilletForm::ExitClick,
                          {}}));

    QMenu *search = m_menuBar->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    search->addAction(make({"Find1",
                            QStringLiteral("&Find"),
                            QKeySequence(Qt::CTRL | Qt::Key_F),
                            QString(),
                            &TQuilletForm::FindClick,
                            {}}));
    search->addAction(make({"Replace1",
                            QStringLiteral("&Replace"),
                            QKeySequence(),
                            QString(),
                            &TQuilletForm::ReplaceClick,
                            {}}));

    QMenu *view = m_menuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    view->addAction(make({"LineCount1",
                          QStringLiteral("&Line Count"),
                          QKeySequence(),
                          QString(),
                          &TQuilletForm::LineCountClick,
                          {}}));
    // Made apart from the menu so it can be checkable before being added; UpdateLineNumberWidth
    // reads its checked state.
    QAction *lineNumbers = make({"LineNumbers1",
                                 QStringLiteral("Line &Numbers"),
                                 QKeySequence(),
                                 QString(),
                                 &TQuilletForm::LineNumbersClick,
                                 {}});
    lineNumbers->setCheckable(true);
    lineNumbers->setChecked(false);
    view->addAction(lineNumbers);

    QMenu *edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    QAction *cut = make({"Cut1", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                         QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"),
                         nullptr, [this] { m_editor->cut(); }});
    QAction *copy = make({"Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                          QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"),
                          nullptr, [this] { m_editor->copy(); }});
    QAction *paste = make({"Paste1", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                           QStringLiteral("Paste|Inserts Clipboard contents"), nullptr,
                           [this] { m_editor->paste(); }});
    edit->addAction(cut);
    edit->addAction(copy);
    edit->addAction(paste);
    edit->addSeparator();
    edit->addAction(
        make({"SelectAll1", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A),
              QStringLiteral("Select All|Selects the entire document"), nullptr,
              [this] { m_editor->selectAll(); }}));
    edit->addAction(make({"Undo1", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                          QStringLiteral("Undo|Reverts the last action"), nullptr,
                          [this] { m_editor->undo(); }}));

    QMenu *help = m_menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(make({"BackgroundColor1",
                          QStringLiteral("Select &Background Color..."),
                          QKeySequence(),
                          QStringLiteral("Color Select"),
                          &TQuilletForm::BackgroundColorClick,
                          {}}));
    help->addAction(make({"BrowseWebSite1",
                          QStringLiteral("&Browse Web Site"),
                          QKeySequence(),
                          QStringLiteral("Browse URL"),
                          &TQuilletForm::BrowseWebSiteClick,
                          {}}));

    // Not in any menu: it reaches the user only through the tool bar button and its shortcut, the
    // latter working because make added it to the window.
    QAction *newFile = make({"NewBtn",
                             QStringLiteral("New"),
                             QKeySequence(Qt::CTRL | Qt::Key_N),
                             QStringLiteral("Start new file"),
                             &TQuilletForm::NewClick,
                             {}});
    newFile->setIcon(QuilletGlyph(TQuilletGlyph::New));
    Action(QStringLiteral("Open1"))->setIcon(QuilletGlyph(TQuilletGlyph::Open));
    Action(QStringLiteral("Save1"))->setIcon(QuilletGlyph(TQuilletGlyph::Save));
    cut->setIcon(QuilletGlyph(TQuilletGlyph::Cut));
    copy->setIcon(QuilletGlyph(TQuilletGlyph::Copy));
    paste->setIcon(QuilletGlyph(TQuilletGlyph::Paste));
    // A null entry stands for a separator, so the bar reads New, Open, Save, a gap, then Cut,
    // Copy, Paste.
    for (QAction *action :
         {newFile, Action(QStringLiteral("Open1")), Action(QStringLiteral("Save1")),
          static_cast<QAction *>(nullptr), cut, copy, paste}) {
        if (!action) {
            m_toolBar->addSeparator();
            continue;
        }
        m_toolBar->addAction(action);
        if (QWidget *button = m_toolBar->widgetForAction(action))
            button->setFixedWidth(32);
    }

    // The macro recorder's keys work in the editor only.
    auto *record = new QAction(m_editor);
    record->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    record->setShortcutContext(Qt::WidgetShortcut);
    connect(record, &QAction::triggered, this, &TQuilletForm::MacroRecordClick);
    m_editor->addAction(record);
    auto *play = new QAction(m_editor);
    play->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    play->setShortcutContext(Qt::WidgetShortcut);
    connect(play, &QAction::triggered, this, &TQuilletForm::MacroPlayClick);
    m_editor->addAction(play);
}

// Only direct children are searched, so actions parented to the editor or to the menus are not
// found; a name with no action gives null.
QAction *TQuilletForm::Action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TQuilletForm::FormCreate(const std::string &programFile, const std::string &commandLineFile)
{
    // Placement is restored before the caption and the file, so the window already has its size
    // and position when it is first shown.
    RestorePlacement(*this, false, true);
    try {
        // A caption that cannot be made is reported and creation goes on with the title set above.
        setWindowTitle(fromBytes(CaptionFor(programFile)));
    } catch (const std::exception &error) {
        reportError(error);
    }
    setSizeGripEnabled(true);
    // Connected after the controls are set up but before LoadFile; LoadFile's own
    // SetModified(false) runs after it puts the text in, which undoes the flag this sets.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] { SetModified(true); });
    // Both dialogs start in the program's folder until a file is opened or saved elsewhere.
    m_openFolder = m_saveAsFolder = fromBytes(ProgramFolder());
    m_webAddress = fromBytes(CompanyInfo().web);
    // Loaded now and shown once the main window is up (OpenCommandLineFile), which also says why
    // the file could not be loaded: a message now would come before any window of the program.
    m_fileName = commandLineFile;
    m_commandLineFile = commandLineFile;
    try {
        LoadFile();
        // A missing file still loads, as empty text, with m_disk.Exists left false; the problem is
        // recorded so OpenCommandLineFile reports it instead of showing the window.
        if (!commandLineFile.empty() && !m_disk.Exists)
            m_commandLineProblem = "Cannot open file \"" + commandLineFile + "\". "
                                   + FileIO::errorText(ENOENT) + ".";
    } catch (const std::exception &error) {
        m_commandLineProblem = error.what();
    }
}

// Runs at most once per command-line file: both fields are cleared as they are read, so a second
// call finds an empty name and returns.
void TQuilletForm::OpenCommandLineFile(QWidget *owner)
{
    const std::string file = std::exchange(m_commandLineFile, std::string());
    const std::string problem = std::exchange(m_commandLineProblem, std::string());
    if (file.empty())
        return;
    if (!problem.empty()) {
        QMessageBox::critical(owner, QStringLiteral("Strativo"), QString::fromUtf8(problem));
        return;
    }
    // Only the text that came from that file is shown as that file.
    if (m_textFile == file)
        exec();
}

void TQuilletForm::SetCaptionToFileName()
{
    setWindowTitle(fromBytes(m_fileName));
}

// An empty name loads nothing and leaves the current text, caption and modified state as they are.
void TQuilletForm::LoadFile()
{
    if (m_fileName.empty())
        return;
    const EditorText::FileRead file = EditorText::ReadFile(m_fileName);
    // On an unreadable file the name goes back to the file whose text is shown, so the next Save
    // writes that text to its own file and not to the one that failed.
    if (file.Result == EditorText::FileRead::Outcome::Unreadable) {
        const std::string failed = m_fileName;
        m_fileName = m_textFile;
        throw EFileError("Cannot open file \"" + failed + "\". " + file.Problem);
    }
    // A missing file is a new file: its text starts empty, so that no other file's text is saved
    // under its name.
    m_editor->SetBytes(file.Bytes.view());
    // Any outcome other than Unreadable counts as loaded, a missing file included, and the shown
    // text now belongs to this name.
    m_textFile = m_fileName;
    NoteDiskFile(file.Bytes.view());
    SetCaptionToFileName();
    SetModified(false);
    // A new text can have a different number of digits in its line count, so the margin is sized
    // again.
    UpdateLineNumberWidth();
}

// Throws when the file is locked by another program or the write fails; in both cases m_textFile,
// m_disk and the modified state stay as they were, so the text is still counted as unsaved.
void TQuilletForm::SaveFile()
{
    // Held from the check to the write, so that no program that asks for the lock (the start-up
    // merge of another instance) changes the file in between. A lock that cannot be made (a
    // read-only folder) leaves the write to report what is wrong.
    DataFileLock lock(m_fileName);
    if (lock.Acquire(std::chrono::seconds(1)) == DataFileLock::Result::Busy) {
        const std::string holder = lock.Holder();
        throw EIniFileException("Unable to write to " + m_fileName + ": "
                                + (holder.empty() ? std::string("another program") : holder)
                                + " is changing it. Try again later.");
    }
    // The check only applies when writing over the file the text came from; Save As to another
    // name overwrites without asking.
    if (m_fileName == m_textFile && ChangedOnDisk()) {
        const QString name = QFileInfo(fromBytes(m_fileName)).fileName();
        const auto answer = QMessageBox::warning(
            this, QStringLiteral("Strativo"),
            name
                + QStringLiteral(" has been changed by another program since it was opened "
                                 "here.\nReplace it with the text in this window?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Declining returns without saving and without throwing, so m_modified stays true, and
        // QuerySave then keeps the window open.
        if (answer != QMessageBox::Yes)
            return;
    }
    const std::string_view bytes = m_editor->BytesView();
    // A non-zero return is a failure.
    if (FileIO::writeFileAtomic(m_fileName, bytes) != 0)
        throw EIniFileException("Unable to write to " + m_fileName);
    // After a Save As the saved file becomes the one the text belongs to, and its stamp is taken
    // from the bytes just written.
    m_textFile = m_fileName;
    NoteDiskFile(bytes);
    SetCaptionToFileName();
    SetModified(false);
    m_saved = true;
}

// The stamp is cleared first, so a file that cannot be stat'ed ends with Exists false, as a file
// that is not there. The hash is of the bytes given, the text as the editor holds it, not of a
// fresh read from disk.
void TQuilletForm::NoteDiskFile(std::string_view bytes)
{
    m_disk = TDiskStamp();
    struct stat st
    {
    };
    if (::stat(m_textFile.c_str(), &st) != 0)
        return;
    m_disk.Exists = true;
    m_disk.Device = st.st_dev;
    m_disk.Inode = st.st_ino;
    m_disk.Size = st.st_size;
    m_disk.ModifiedSec = st.st_mtim.tv_sec;
    m_disk.ModifiedNsec = st.st_mtim.tv_nsec;
    m_disk.Hash = std::hash<std::string_view>()(bytes);
}

// The order of checks keeps disk reads rare: the stat fields alone settle an untouched file, and
// the file is read and hashed only when they differ.
bool TQuilletForm::ChangedOnDisk() const
{
    struct stat st
    {
    };
    // A file that went away, or a folder now in its place, holds nothing a save would lose (and
    // the write reports the folder).
    if (::stat(m_textFile.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // No file at load or last save, but one now: it was made by someone else, so it counts as
    // changed.
    if (!m_disk.Exists)
        return true;
    if (st.st_dev == m_disk.Device && st.st_ino == m_disk.Inode && st.st_size == m_disk.Size
        && st.st_mtim.tv_sec == m_disk.ModifiedSec && st.st_mtim.tv_nsec == m_disk.ModifiedNsec)
        return false;
    // Written again, perhaps with the same text (a program that rewrites what it read).
    const EditorText::FileRead file = EditorText::ReadFile(m_textFile);
    // A file that is there but cannot be read counts as changed, so the user is asked before it is
    // overwritten.
    if (file.Result != EditorText::FileRead::Outcome::Read)
        return true;
    return std::hash<std::string_view>()(file.Bytes.view()) != m_disk.Hash;
}

// The only place that sets m_modified; the status text follows it so StatusText reports the same
// state.
void TQuilletForm::SetModified(bool modified)
{
    m_modified = modified;
    m_statusPanel0->setText(modified ? QStringLiteral("Modified...") : QStringLiteral("Ready..."));
}

QString TQuilletForm::StatusText() const
{
    return m_statusPanel0->text();
}

// Returns true when the window may close: nothing to save, the user answered No, or the save went
// through. Cancel gives false, and a save that throws passes the error on to the caller.
bool TQuilletForm::QuerySave()
{
    if (!m_modified)
        return true;
    // An unnamed text is called "File" in the question.
    const QString name
        = m_fileName.empty() ? QStringLiteral("File") : QFileInfo(fromBytes(m_fileName)).fileName();
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Strativo"), name + QStringLiteral(" not saved.\nSave now?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        SaveClick();
        // A Save As the user cancelled saved nothing: the window stays open.
        return !m_modified;
    }
    return answer == QMessageBox::No;
}

// Whatever result is asked for, the window closes with mrOk, and only after QuerySave agrees; a
// refusal leaves it open and its placement unsaved.
void TQuilletForm::done(int)
{
    if (!QuerySave())
        return;
    SavePlacement(*this);
    QDialog::done(mrOk);
}

void TQuilletForm::closeEvent(QCloseEvent *event)
{
    // Refused until the window has gone: a save that fails raises past this handler to the
    // program's error handler, and the window must then stay open with its unsaved text.
    event->ignore();
    // done hides the window when it closes, so visibility afterwards tells whether the close went
    // ahead.
    if (isVisible())
        done(mrOk);
    // Accepted only when the window is hidden by now; a Cancel in QuerySave leaves it shown and
    // the close refused.
    event->setAccepted(!isVisible());
}

void TQuilletForm::showEvent(QShowEvent *event)
{
    // Opening the window starts it without a save. Not left to its activation: the toolkit
    // delivers that when it gets to it, which can be after a save made at once or after the
    // window has closed again, and the save would then be lost to the designer.
    if (!event->spontaneous())
        m_saved = false;
    QDialog::showEvent(event);
}

void TQuilletForm::hideEvent(QHideEvent *event)
{
    // The search dialogs are windows of their own, which the toolkit leaves on the screen: they
    // go with the editor, or a Replace All would change a text that is no longer shown.
    if (!event->spontaneous()) {
        m_findDialog->hide();
        m_replaceDialog->hide();
    }
    QDialog::hideEvent(event);
}

bool TQuilletForm::event(QEvent *event)
{
    // Status tips come from actions as the mouse passes over menus and buttons. The event is
    // always treated as handled, with or without a status bar.
    if (event->type() == QEvent::StatusTip) {
        // A QDialog has no main window to show status tips; this window's own status bar does.
        if (auto *bar = findChild<QStatusBar *>())
            bar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TQuilletForm::NewClick()
{
    // Only the editor's text is cleared; the file name, the stamp and the folders stay as they
    // are.
    m_editor->ClearAll();
}

void TQuilletForm::OpenClick()
{
    const QString file = fromBytes(m_fileName);
    // The dialog starts in the current file's folder, or in the last folder opened from when there
    // is no file.
    const QString folder = file.isEmpty() ? m_openFolder : QFileInfo(file).absolutePath();
    const QString chosen = AskOpenFile(file, folder);
    if (chosen.isEmpty())
        return;
    m_fileName = chosen.toStdString();
    m_openFolder = QFileInfo(chosen).absolutePath();
    // Kept as the name Save As suggests when a failed load leaves m_fileName empty, as it is when
    // no file had been loaded before.
    m_saveAsFile = chosen;
    // m_openFolder has already moved to the chosen folder, so it stays there even when this load
    // throws.
    LoadFile();
}

void TQuilletForm::SaveClick()
{
    // With no file name the user is asked for one; a cancel there saves nothing and leaves the
    // text modified.
    if (!m_fileName.empty())
        SaveFile();
    else
        SaveAsClick();
}

void TQuilletForm::SaveAsClick()
{
    // Suggests the current file's name, or else the last name opened, and its folder; with neither
    // the last Save As folder is used.
    const QString file = m_fileName.empty() ? m_saveAsFile : fromBytes(m_fileName);
    const QString folder = file.isEmpty() ? m_saveAsFolder : QFileInfo(file).absolutePath();
    const QString chosen = AskSaveFile(file, folder);
    if (chosen.isEmpty())
        return;
    m_fileName = chosen.toStdString();
    m_saveAsFolder = QFileInfo(chosen).absolutePath();
    // The new name stays in m_fileName even when the write then fails, so the next Save tries that
    // name again.
    SaveFile();
}

void TQuilletForm::PrintSetupClick()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

void TQuilletForm::PrintClick()
{
    // The cast holds because m_printer is only ever made as a TQuilletPrinter, here and in
    // RenewPrinter.
    static_cast<TQuilletPrinter *>(m_printer.get())->Title = fromBytes(m_fileName);
    // Printed on white paper whatever background the user chose on screen; section headers keep
    // their own colours.
    const QColor screenBackground = m_background;
    SetBackgroundColor(Qt::white);
    // Normal print colour mode prints the styles' screen colours, which is why the background is
    // made white just before.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                            (unsigned long)QsciScintillaBase::SC_PRINT_NORMAL);
    bool printed = false;
    {
        QPainter painter;
        // The print only counts when beginning, printing the range and ending all succeed.
        if (painter.begin(m_printer.get()))
            printed = m_printer->printRange(m_editor, painter) && painter.end();
    }
    // Restored before anything is thrown, so the screen never keeps the white background after a
    // failed print.
    SetBackgroundColor(screenBackground);
    if (!printed) {
        RenewPrinter();
        throw std::runtime_error("Printing failed: no printer could be used. Choose one with "
                                 "Print Setup.");
    }
}

void TQuilletForm::RenewPrinter()
{
    // A print engine that could not start may stay "active" for good: it then refuses every
    // later print and every change of its settings, the printer the user picks in Print Setup
    // included. A fresh printer with the same settings is usable again.
    const QPrinter &old = *m_printer;
    // Magnification and wrap mode belong to QsciPrinter and are read from m_printer; the rest are
    // QPrinter settings copied from the old one.
    auto fresh = std::make_unique<TQuilletPrinter>();
    fresh->setPrinterName(old.printerName());
    fresh->setOutputFormat(old.outputFormat());
    // An empty name would switch a file printer back to the system's printer.
    if (!old.outputFileName().isEmpty())
        fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setCopyCount(old.copyCount());
    fresh->setCollateCopies(old.collateCopies());
    fresh->setColorMode(old.colorMode());
    fresh->setDuplex(old.duplex());
    fresh->setPageOrder(old.pageOrder());
    fresh->setDocName(old.docName());
    fresh->setFullPage(old.fullPage());
    fresh->setMagnification(m_printer->magnification());
    fresh->setWrapMode(m_printer->wrapMode());
    // The old printer is destroyed here; nothing else holds it, because the print dialog and
    // painter in this file only live for the length of one call.
    m_printer = std::move(fresh);
}

void TQuilletForm::ExitClick()
{
    // Goes through closeEvent, and from there through done, so an exit also asks about unsaved
    // text and saves the placement.
    close();
}

void TQuilletForm::FindClick()
{
    // A dialog opened with an empty field takes the other dialog's text, so a search typed in one
    // carries over to the other.
    if (m_findDialog->FindText().isEmpty())
        m_findDialog->SetFindText(m_replaceDialog->FindText());
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void TQuilletForm::ReplaceClick()
{
    if (m_replaceDialog->FindText().isEmpty())
        m_replaceDialog->SetFindText(m_findDialog->FindText());
    m_replaceDialog->show();
    m_replaceDialog->raise();
    m_replaceDialog->activateWindow();
}

void TQuilletForm::SearchFromDialog(const TQuilletSearchDialog *dialog, bool replace, bool all)
{
    const TSearchOptions options = dialog->Options();
    if (Search(options, replace, all) == 0) {
        // The message is parented to the dialog the request came from; the cast is needed only
        // because QMessageBox takes a non-const parent.
        QMessageBox::information(const_cast<TQuilletSearchDialog *>(dialog),
                                 QStringLiteral("Strativo"),
                                 QStringLiteral("Cannot find \"%1\".").arg(options.Text));
    }
}

// Returns the number of matches found, and replaced when replacing: at most one unless `all` is
// set, and 0 for an empty search text.
int TQuilletForm::Search(const TSearchOptions &options, bool replace, bool all)
{
    if (options.Text.isEmpty())
        return 0;
    // Converted to the document's own bytes, since Scintilla positions and lengths are in bytes.
    const QByteArray text = m_editor->ToDocument(options.Text);
    const QByteArray replacement = m_editor->ToDocument(options.Replacement);
    int flags = 0;
    if (options.MatchCase)
        flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (options.WholeWord)
        flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    auto send = [this](unsigned int msg, unsigned long w = 0, long l = 0) {
        return m_editor->SendScintilla(msg, w, l);
    };
    send(QsciScintillaBase::SCI_SETSEARCHFLAGS, (unsigned long)flags);

    const long selStart = send(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long selEnd = send(QsciScintillaBase::SCI_GETSELECTIONEND);
    // From the caret, or past the selection in the direction searched, so that a match just
    // found is not found again when the user turns round; a replacement starts at the selection,
    // so that a match just found is the one replaced.
    long from = options.Down ? selEnd : selStart;
    if (replace)
        from = options.Down ? selStart : selEnd;
    int found = 0;
    // Replace All is grouped into one undo step, so one Undo brings back every replaced match.
    if (all)
        send(QsciScintillaBase::SCI_BEGINUNDOACTION);
    while (true) {
        // Read again on each pass, because each replacement changes the document's length.
        const long docEnd = send(QsciScintillaBase::SCI_GETLENGTH);
        // A range from `from` down to 0 makes Scintilla search backwards, toward the start of the
        // document.
        send(QsciScintillaBase::SCI_SETTARGETRANGE, (unsigned long)from,
             options.Down ? docEnd : 0L);
        const long at = m_editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                                uintptr_t(text.size()), text.constData());
        if (at < 0)
            break;
        ++found;
        long matchEnd = send(QsciScintillaBase::SCI_GETTARGETEND);
        if (replace) {
            const long length
                = m_editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                                          uintptr_t(replacement.size()), replacement.constData());
            // SCI_REPLACETARGET returns the replacement's length in bytes, so the match now ends
            // that far after its start.
            matchEnd = at + length;
        }
        // The caret ends where the next search in the same direction starts; after a replacement
        // that is past it, so that a replacement holding the search text is not found again.
        if (replace && !all)
            send(QsciScintillaBase::SCI_SETSEL, (unsigned long)matchEnd, matchEnd);
        else if (options.Down)
            send(QsciScintillaBase::SCI_SETSEL, (unsigned long)at, matchEnd);
        else
            send(QsciScintillaBase::SCI_SETSEL, (unsigned long)matchEnd, at);
        if (!all)
            break;
        // Downward the next search starts after this match or its replacement; upward it starts at
        // the match's beginning, so a replacement is never searched again.
        from = options.Down ? matchEnd : at;
        // With an empty replacement the match end equals its start; this check ends the loop once
        // that point has reached the end of the document.
        if (options.Down && matchEnd == at && at >= send(QsciScintillaBase::SCI_GETLENGTH))
            break;
    }
    if (all)
        send(QsciScintillaBase::SCI_ENDUNDOACTION);
    // Only a search that found something moves the view; a failed one leaves caret and view where
    // they were.
    if (found > 0)
        send(QsciScintillaBase::SCI_SCROLLCARET);
    return found;
}

void TQuilletForm::LineCountClick()
{
    QMessageBox::information(this, QStringLiteral("Strativo"),
                             QStringLiteral("Line Count: %1").arg(m_editor->LineCount()));
}

void TQuilletForm::LineNumbersClick()
{
    UpdateLineNumberWidth();
}

// Hides the numbers unless the View item exists and is checked. Otherwise the width fits "0" plus
// the line count: for 120 lines that is "0120", four digits' width, so one more digit fits before
// it must grow.
void TQuilletForm::UpdateLineNumberWidth()
{
    QAction *item = Action(QStringLiteral("LineNumbers1"));
    if (!item || !item->isChecked()) {
        m_editor->setMarginWidth(TQuilletEditor::LineNumberMargin, 0);
        return;
    }
    m_editor->setMarginWidth(TQuilletEditor::LineNumberMargin,
                             QStringLiteral("0%1").arg(m_editor->lines()));
}

QColor TQuilletForm::BackgroundColor() const
{
    return m_background;
}

// The section style is left out, so section headers keep their own paper in every background.
void TQuilletForm::SetBackgroundColor(const QColor &color)
{
    m_background = color;
    m_lexer->setDefaultPaper(color);
    for (int style : {StyleDefault, StyleComment, StyleKey, StyleAssignment, StyleDefaultValue})
        m_lexer->setPaper(color, style);
}

void TQuilletForm::BackgroundColorClick()
{
    const QColor chosen = AskColor(m_background);
    if (chosen.isValid())
        SetBackgroundColor(chosen);
}

void TQuilletForm::BrowseWebSiteClick()
{
    // fromUserInput accepts a bare host name as well as a full address.
    const QUrl url = QUrl::fromUserInput(m_webAddress);
    if (!url.isValid() || !OpenUrl(url)) {
        QMessageBox::information(this, QStringLiteral("Strativo"),
                                 QStringLiteral("Cannot open the web site %1.").arg(m_webAddress));
    }
}

// Each new recording clears the last one first; a second press ends it, and the macro is then
// ready to play.
void TQuilletForm::MacroRecordClick()
{
    if (m_recording) {
        m_macro->endRecording();
        m_recording = false;
    } else {
        m_macro->clear();
        m_macro->startRecording();
        m_recording = true;
    }
}

void TQuilletForm::MacroPlayClick()
{
    // Playing while recording does nothing, so a macro cannot record its own playback.
    if (!m_recording)
        m_macro->play();
}

void TQuilletForm::FilesDropped(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // Only the first dropped file is opened; the others are ignored.
    m_fileName = files.front().toStdString();
    LoadFile();
}

/*
 * Tests the ini editor window TQuilletForm through its accessors, its named actions and real key,
 * mouse and drag events. The Quillet fixture builds on TempFolderTest, whose write, read, path and
 * entries helpers work inside one temporary folder, and it deletes the program's settings file
 * around each test. Message boxes are answered by MessageBoxAnswer or by the MessageBoxAnswers
 * class defined here. Runs through exec() are driven by ModalDriver, whose callback acts on the
 * shown form. The sections cover creation, menus and styles, byte-exact loading and saving, files
 * changed by other programs or locked, save prompts and closing, commands, search and replace,
 * printing, and the life of the Saved flag.
 */
#include "TxQuillet.h"

#include "DataFileLock.h"
#include "ModalDriver.h"
#include "QuilletEditor.h"
#include "QuilletSearch.h"
#include "TempFolderTest.h"
#include "TestSupport.h"
#include "TxAppPaths.h"
#include "TxIniFiles.h"
#include "TxSettingsStore.h"

#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciprinter.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TestSupport::TempFolderTest;

class Quillet : public TempFolderTest
{
protected:
    // Deleting the settings file before each test makes a form's placement come from the design
    // unless the test stores one itself. Deleting it afterwards leaves nothing for the next test.
    void SetUp() override { QFile::remove(QString::fromStdString(SettingsFileName())); }
    void TearDown() override { QFile::remove(QString::fromStdString(SettingsFileName())); }

    std::unique_ptr<TQuilletForm> Create(const std::string &commandLineFile = {})
    {
        // A null parent makes the form a top-level window, owned only by the returned unique_ptr.
        return std::make_unique<TQuilletForm>(STRATIVO_PROGRAM_FILE, commandLineFile, nullptr);
    }

    // A form with `bytes` loaded from the file `name` of the test folder.
    std::unique_ptr<TQuilletForm> Loaded(const std::string &name, const std::string &bytes)
    {
        auto form = Create();
        // LoadFile reads the name that SetFileName has just set, so the order of these two calls
        // matters.
        form->SetFileName(write(name, bytes));
        form->LoadFile();
        return form;
    }

    static void Type(TQuilletForm &form, const QString &text)
    {
        // keyClicks sends one key event per character to the editor, so the editor's typing
        // handlers run (trimming, undo grouping, Modified). SetBytes would bypass all of them.
        QTest::keyClicks(form.Editor(), text);
    }
    static void Key(TQuilletForm &form, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(form.Editor(), key, mods);
    }
    static void GoTo(TQuilletForm &form, int line, int index)
    {
        // Line and index are zero-based, so (1, 3) is the fourth position of the second line.
        form.Editor()->setCursorPosition(line, index);
    }
};

// --- creation ------------------------------------------------------------------------------------

TEST_F(Quillet, CreationTakesCaptionPlacementFoldersAndWebAddress)
{
    // Fills the shared company record that the form reads for WebAddress, checked at the end of
    // this test.
    InitCompanyInfo();
    {
        // The store lives in its own scope and is destroyed before the form reads the same
        // settings key.
        TSettingsStore store(ProgramSettingsKey());
        store.WriteInt("QuilletForm", "Left", 30);
        store.WriteInt("QuilletForm", "Top", 40);
        store.WriteInt("QuilletForm", "Width", 640);
        store.WriteInt("QuilletForm", "Height", 480);
        store.WriteFlag("QuilletForm", "Visible", true);
    }
    auto form = Create();
    EXPECT_EQ(form->objectName(), "QuilletForm");
    EXPECT_EQ(form->windowTitle(), "Strativo 1.0.1.0");
    EXPECT_EQ(form->pos(), QPoint(30, 40));
    EXPECT_EQ(form->size(), QSize(640, 480));
    // A stored Visible flag does not show the form at creation; only the position and size are
    // applied.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->isSizeGripEnabled());
    // An empty new form reads "Ready.." with two dots, while a loaded or saved file gives
    // "Ready..." with three, as the tests below expect.
    EXPECT_EQ(form->StatusText(), "Ready..");
    EXPECT_EQ(form->FileName(), "");
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->Saved());
    EXPECT_EQ(form->OpenFolder().toStdString(), ProgramFolder());
    EXPECT_EQ(form->SaveAsFolder().toStdString(), ProgramFolder());
    EXPECT_FALSE(form->WebAddress().isEmpty());
    EXPECT_EQ(form->WebAddress().toStdString(), CompanyInfo().web);
}

TEST_F(Quillet, DesignSizeWithoutStoredPlacement)
{
    auto form = Create();
    // Without stored placement, the form keeps its design size of 503 by 334.
    EXPECT_EQ(form->size(), QSize(503, 334));
}

TEST_F(Quillet, CaptionErrorIsReportedAndCreationGoesOn)
{
    // A file with no version record makes the caption lookup fail. The form reports this in a
    // message box, and qWait(0) lets that box appear and be answered, but creation still finishes.
    const std::string notAProgram = write("plain.txt", "no version record here");
    MessageBoxAnswer box(QMessageBox::Ok);
    auto form = std::make_unique<TQuilletForm>(notAProgram, path("given.ini"), nullptr);
    QTest::qWait(0);
    EXPECT_TRUE(box.shown());
    EXPECT_EQ(box.text, "No Version Info Available.");
    // The design caption gave way to the loaded (new) file's name all the same.
    EXPECT_EQ(form->FileName(), path("given.ini"));
}

TEST_F(Quillet, CommandLineFileIsLoadedAtCreation)
{
    const std::string file = write("composition.dat", "[Wall A]\r\nLayer1=Brick\r\n");
    // Passing a file name at creation loads it at once; the caption becomes the path and the text
    // is not marked modified.
    auto form = Create(file);
    EXPECT_EQ(form->FileName(), file);
    EXPECT_EQ(form->Editor()->Bytes(), "[Wall A]\r\nLayer1=Brick\r\n");
    EXPECT_EQ(form->windowTitle().toStdString(), file);
    EXPECT_EQ(form->StatusText(), "Ready...");
    EXPECT_FALSE(form->Modified());
}

// --- menus, tool bar, status bar, editor settings
// --------------------------------------------------

struct ItemDef
{
    const char *caption;
    const char *shortcut;
    const char *shortHint;
    const char *longHint;
};

TEST_F(Quillet, MenusHaveTheirCaptionsShortcutsAndHints)
{
    auto form = Create();
    // Each entry is a menu caption with its items in order; a row of nulls marks a separator. An
    // empty short hint means that item's tooltip and status tip are not checked.
    const std::vector<std::pair<const char *, std::vector<ItemDef>>> menus = {
        {"&File",
         {{"&Open...", "Ctrl+O", "Open", "Opens an existing file"},
          {"&Save", "Ctrl+S", "Save current file", "Save current file"},
          {"Save &As..", "", "Save As", "Saves the active file with a new name"},
          {nullptr, nullptr, nullptr, nullptr},
          {"Print Set&up...", "", "Print Setup", "Print Setup"},
          {"&Print", "Ctrl+P", "Print current file", "Print current file"},
          {nullptr, nullptr, nullptr, nullptr},
          {"E&xit", "", "Exit", "Quits the application"}}},
        {"&Search", {{"&Find", "Ctrl+F", "", ""}, {"&Replace", "", "", ""}}},
        {"&View", {{"&Line Count", "", "", ""}, {"Line &Numbers", "", "", ""}}},
        {"&Edit",
         {{"Cu&t", "Ctrl+X", "Cut", "Cuts the selection and puts it on the Clipboard"},
          {"&Copy", "Ctrl+C", "Copy", "Copies the selection and puts it on the Clipboard"},
          {"&Paste", "Ctrl+V", "Paste", "Inserts Clipboard contents"},
          {nullptr, nullptr, nullptr, nullptr},
          {"Select &All", "Ctrl+A", "Select All", "Selects the entire document"},
          {"&Undo", "Ctrl+Z", "Undo", "Reverts the last action"}}},
        {"&Help",
         {{"Select &Background Color...", "", "Color Select", "Color Select"},
          {"&Browse Web Site", "", "Browse URL", "Browse URL"}}},
    };
    const QList<QAction *> bar = form->MenuBar()->actions();
    // Asserted rather than expected, so the indexing below never goes past the end of the list.
    ASSERT_EQ(bar.size(), qsizetype(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(bar[qsizetype(m)]->text(), menus[m].first);
        const QList<QAction *> items = bar[qsizetype(m)]->menu()->actions();
        ASSERT_EQ(items.size(), qsizetype(menus[m].second.size())) << menus[m].first;
        for (size_t i = 0; i < menus[m].second.size(); ++i) {
            const ItemDef &d = menus[m].second[i];
            QAction *a = items[qsizetype(i)];
            if (!d.caption) {
                EXPECT_TRUE(a->isSeparator());
                continue;
            }
            EXPECT_EQ(a->text(), d.caption);
            EXPECT_EQ(a->shortcut().toString(), d.shortcut) << d.caption;
            // Reached only for non-separator rows, where every field is non-null, so the
            // dereference is valid.
            if (*d.shortHint) {
                EXPECT_EQ(a->toolTip(), d.shortHint) << d.caption;
                EXPECT_EQ(a->statusTip(), d.longHint) << d.caption;
            }
        }
    }
    // Action finds a menu or tool bar item by its object name. Line Numbers is a checkable item
    // that starts unchecked, matching the zero-width margin checked in EditorSettings.
    QAction *lineNumbers = form->Action("LineNumbers1");
    EXPECT_TRUE(lineNumbers->isCheckable());
    EXPECT_FALSE(lineNumbers->isChecked());
}

TEST_F(Quillet, ToolBarHoldsNewOpenSaveThenCutCopyPaste)
{
    auto form = Create();
    const QList<QAction *> actions = form->ToolBar()->actions();
    // An empty name stands for the separator between the file group and the clipboard group. Every
    // other button must carry an icon and be 32 pixels wide.
    const QStringList names = {"NewBtn", "Open1", "Save1", "", "Cut1", "Copy1", "Paste1"};
    ASSERT_EQ(actions.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty()) {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(actions[i]->objectName(), names[i]);
        EXPECT_FALSE(actions[i]->icon().isNull()) << names[i].toStdString();
        EXPECT_EQ(form->ToolBar()->widgetForAction(actions[i])->width(), 32);
    }
    EXPECT_EQ(actions[0]->toolTip(), "Start new file");
    EXPECT_EQ(actions[0]->shortcut().toString(), "Ctrl+N");
}

TEST_F(Quillet, StatusBarHasTwoPanels)
{
    auto form = Create();
    // findChildren returns every QLabel in the form. Only labels whose parent is StatusBar1 are
    // kept, in creation order, giving the two panel widths 120 and 50.
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    std::vector<int> widths;
    for (QLabel *l : labels) {
        if (l->parentWidget() && l->parentWidget()->objectName() == "StatusBar1")
            widths.push_back(l->maximumWidth());
    }
    EXPECT_EQ(widths, (std::vector<int>{120, 50}));
}

TEST_F(Quillet, EditorSettings)
{
    auto form = Create();
    TQuilletEditor *e = form->Editor();
    QsciLexerProperties *lexer = form->Lexer();
    EXPECT_EQ(e->lexer(), lexer);
    EXPECT_EQ(e->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(lexer->font(0).family(), "Courier New");
    EXPECT_EQ(lexer->font(0).pointSize(), 10);
    EXPECT_EQ(lexer->font(QsciLexerProperties::Key).family(), "Courier New");
    // Style 2 draws section headers white on blue, the Key style draws key names maroon and style
    // 0 draws values in blue. The colour test below checks these on screen.
    EXPECT_EQ(lexer->paper(2), QColor(0, 128, 255));
    EXPECT_EQ(lexer->color(2), QColor(Qt::white));
    EXPECT_FALSE(lexer->font(2).bold());
    EXPECT_EQ(lexer->color(QsciLexerProperties::Key), QColor(128, 0, 0));
    EXPECT_EQ(lexer->color(0), QColor(0, 116, 170));
    EXPECT_TRUE(e->autoIndent());
    EXPECT_FALSE(e->indentationsUseTabs());
    EXPECT_EQ(e->tabWidth(), 8);
    // Virtual space lets rectangular selections and the caret go past the end of a line, which the
    // Alt-drag column test relies on.
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_GETVIRTUALSPACEOPTIONS),
              QsciScintillaBase::SCVS_RECTANGULARSELECTION
                  | QsciScintillaBase::SCVS_USERACCESSIBLE);
    // SCI_STYLEGETFONT copies the gutter font's name into this buffer. Zero-filling it first keeps
    // the result terminated for EXPECT_STREQ.
    char gutterFont[64] = {};
    e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT,
                     (unsigned long)QsciScintillaBase::STYLE_LINENUMBER,
                     static_cast<void *>(gutterFont));
    EXPECT_STREQ(gutterFont, "Terminal");
    // Line numbers start hidden: the number margin has zero width until the View item is checked.
    EXPECT_EQ(e->marginWidth(TQuilletEditor::LineNumberMargin), 0);
}

TEST_F(Quillet, SectionsKeysAndValuesAreDrawnInTheirColours)
{
    auto form = Loaded("m.dat", "[Brick]\r\nconductivity=0.84\r\n");
    form->resize(400, 200);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The short wait gives the lexer time to style the text and the viewport time to paint before
    // it is grabbed.
    QTest::qWait(50);
    const QImage image = form->Editor()->viewport()->grab().toImage();
    // Pixels near the colour: text edges are blended with the paper.
    auto count = [&image](QRgb rgb) {
        const QColor want = QColor::fromRgb(rgb);
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green())
                         + std::abs(c.blue() - want.blue())
                     < 40;
            }
        }
        return n;
    };
    EXPECT_GT(count(0x0080FF), 100) << "section header paper";
    EXPECT_GT(count(0x0074AA), 5) << "value text";
    EXPECT_GT(count(0x800000), 20) << "key text";

    // Each part of the text in the colour of its own style: the key name maroon, not the "=".
    auto colourAt = [&form](long position) {
        const long style = form->Editor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                         (unsigned long)position);
        return std::make_pair(form->Lexer()->color(int(style)), form->Lexer()->paper(int(style)));
    };
    EXPECT_EQ(colourAt(1), std::make_pair(QColor(Qt::white), QColor(0, 128, 255))) << "[Brick]";
    EXPECT_EQ(colourAt(9).first, QColor(128, 0, 0)) << "conductivity";
    EXPECT_EQ(colourAt(22).first, QColor(0, 116, 170)) << "0.84";
    EXPECT_NE(colourAt(21).first, QColor(0, 116, 170)) << "= stands apart from the value";
    form->hide();
}

// --- loading and saving bytes
// ----------------------------------------------------------------------

struct BytesCase
{
    const char *name;
    std::string bytes;
};

void PrintTo(const BytesCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cases cover each line-end kind and a mix of them, non-UTF-8 and UTF-8 bytes, a byte order
// mark, an embedded NUL, a missing final line end, trailing blanks and an empty file. The literals
// are split after \xB0 because a hex escape would otherwise swallow the following hex digit C. The
// explicit length 15 keeps the string constructor from stopping at the NUL.
const BytesCase bytesCases[] = {
    {"CrLf", "[Brick]\r\nk=0.84\r\n"},
    {"Lf", "[Brick]\nk=0.84\n"},
    {"Cr", "[Brick]\rk=0.84\r"},
    {"Mixed", "[Brick]\r\nk=0.84\nrho=1700\r\ncp=0.8\r"},
    {"Latin1", "[B\xE9ton]\r\nunits=W/m\xB2\xB0"
               "C\r\n"},
    {"Utf8", "[B\xC3\xA9ton]\r\nunits=W/m\xC2\xB2\xC2\xB0"
             "C\r\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF[Brick]\r\nk=0.84\r\n"},
    {"NulInside", std::string("[A]\r\nk=1\0junk\r\n", 15)},
    {"NoFinalLineEnd", "[A]\r\nk=1"},
    {"TrailingBlanksAndTabs", "[A]   \r\nk=1\t \r\n\t\r\n"},
    {"Empty", ""},
};

class QuilletBytes : public Quillet, public ::testing::WithParamInterface<BytesCase>
{
};

TEST_P(QuilletBytes, UnchangedTextIsSavedBackByteForByte)
{
    const std::string &bytes = GetParam().bytes;
    auto form = Loaded("data.dat", bytes);
    EXPECT_EQ(form->Editor()->Bytes(), bytes);
    // Saving text that was only loaded must reproduce the file exactly: no line-end, encoding or
    // byte-order-mark conversion, and no trimming.
    form->SaveFile();
    EXPECT_EQ(read("data.dat"), bytes);
}

TEST_P(QuilletBytes, AnEditChangesOnlyTheBytesTyped)
{
    const std::string &bytes = GetParam().bytes;
    auto form = Loaded("data.dat", bytes);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The window is shown so that typing goes through the visible editor. One byte typed at the
    // very start must be the only difference; for the empty case the saved file is just "x".
    GoTo(*form, 0, 0);
    Type(*form, "x");
    form->SaveFile();
    form->hide();
    EXPECT_EQ(read("data.dat"), "x" + bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, QuilletBytes, ::testing::ValuesIn(bytesCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Quillet, NewLinesTakeTheFilesLineEnd)
{
    for (const std::string &end : {std::string("\n"), std::string("\r\n"), std::string("\r")}) {
        auto form = Loaded("data.dat", "[A]" + end + "k=1" + end);
        form->Editor()->setFocus();
        GoTo(*form, 1, 3);
        Key(*form, Qt::Key_Return);
        Type(*form, "j=2");
        EXPECT_EQ(form->Editor()->Bytes(), "[A]" + end + "k=1" + end + "j=2" + end);
    }
}

TEST_F(Quillet, SaveReplacesTheFileAtomicallyAndKeepsItsPermissions)
{
    auto form = Loaded("materials.dat", "[A]\r\nk=1\r\n");
    const std::string file = path("materials.dat");
    // A mode that differs from the usual default, so keeping it after the save proves the form
    // copies the old file's permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    struct stat before
    {
    };
    ::stat(file.c_str(), &before);
    form->Editor()->setFocus();
    GoTo(*form, 1, 3);
    Type(*form, "5");
    form->SaveFile();
    struct stat after
    {
    };
    ::stat(file.c_str(), &after);
    EXPECT_EQ(read("materials.dat"), "[A]\r\nk=15\r\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // A different inode means a new file was renamed over the old one, not the old file rewritten
    // in place.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed into place";
    EXPECT_EQ(entries(), QStringList({"materials.dat"})) << "no temporary file left";
    EXPECT_TRUE(form->Saved());
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->StatusText(), "Ready...");
}

TEST_F(Quillet, RefusedSaveRaisesAndChangesNothing)
{
    auto form = Loaded("a.dat", "[A]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    // A folder named like a data file cannot be opened for writing, so SaveFile must throw. The
    // text, the modified state and the caption must all stay as they were.
    QDir(QString::fromStdString(path(""))).mkdir("folder.dat");
    form->SetFileName(path("folder.dat"));
    try {
        form->SaveFile();
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path("folder.dat"));
    }
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->StatusText(), "Modified...");
    EXPECT_FALSE(form->Saved());
    // The caption still shows a.dat: SetFileName alone does not change it, and the failed save
    // does not either.
    EXPECT_EQ(form->windowTitle().toStdString(), path("a.dat"));
}

TEST_F(Quillet, SaveOnAFullDiskKeepsTheOldFile)
{
    // The 16 KiB file size limit is below the 64 KiB of new text, so the write fails partway
    // through. The old 4 KiB file must stay whole, and no temporary file may remain.
    const std::string old(4096, 'o');
    auto form = Loaded("big.dat", old);
    form->Editor()->SetBytes(std::string(64 * 1024, 'n'));
    {
        TestSupport::FileSizeLimit limit(16 * 1024);
        EXPECT_THROW(form->SaveFile(), EIniFileException);
    }
    EXPECT_EQ(read("big.dat"), old);
    EXPECT_EQ(entries(), QStringList({"big.dat"}));
}

// Runs `body` as an ordinary user, for whom permissions count (root may write anything): in a
// child process as the user nobody when the tests run as root. Gives the body's result.
int AsOrdinaryUser(const std::function<int()> &body)
{
    // A process that is not root is already bound by permissions, so the body runs in this
    // process.
    if (::geteuid() != 0)
        return body();
    // The child gives up its supplementary groups, then its group and then its user. This order is
    // needed because after setuid it can no longer change groups. Exit code 100 means dropping
    // root failed, and the body's result is passed back through the exit status, which holds 0 to
    // 255.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    // Gives -1 when fork fails, when waitpid fails, or when the child ends by a signal instead of
    // exiting.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct ReadOnlyCase
{
    const char *name;
    mode_t fileMode;
    mode_t folderMode;
};

void PrintTo(const ReadOnlyCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuilletReadOnly : public Quillet, public ::testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P(QuilletReadOnly, SaveIsRefusedAndTheFileKept)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    const std::string file = path("materials.dat");
    const std::string folder = path("");
    // The file and the folder are given to the same numeric user the child runs as, so the owner
    // permission bits decide whether the child can write.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), GetParam().fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), GetParam().folderMode), 0);
    // When run as root, the save happens in the forked child, and only its result code crosses
    // back. 0 means the expected message, 2 means another message and 1 means no exception at all.
    const int result = AsOrdinaryUser([&] {
        try {
            form->SaveFile();
        } catch (const EIniFileException &e) {
            return std::string(e.what()) == "Unable to write to " + file ? 0 : 2;
        }
        return 1;
    });
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(result, 0) << "1: saved all the same; 2: another message";
    EXPECT_EQ(read("materials.dat"), "[Brick]\r\n");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().fileMode);
    EXPECT_EQ(entries(), QStringList({"materials.dat"}));
    EXPECT_TRUE(form->Modified());
}

const ReadOnlyCase readOnlyCases[] = {
    {"ReadOnlyFile", 0444, 0755},
    {"ReadOnlyFolder", 0644, 0555},
};

INSTANTIATE_TEST_SUITE_P(Permissions, QuilletReadOnly, ::testing::ValuesIn(readOnlyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- another program changes the file
// -------------------------------------------------------------

// Replaces the file as another program would: a new file renamed over it.
void ReplaceAsAnotherProgram(const std::string &file, const std::string &bytes)
{
    // The temporary file sits next to the target, so rename stays within one file system and
    // replaces the target in one step, with a new inode.
    const std::string temporary = file + ".other";
    TestSupport::writeFile(QString::fromStdString(temporary), bytes);
    ASSERT_EQ(::rename(temporary.c_str(), file.c_str()), 0);
}

// Answers every message box that opens while it lives with the button `answer` gives for its
// text, noting the texts. It looks at the window on a timer and never waits inside it, so it
// answers one box after another, and it can show that none opened.
class MessageBoxAnswers
{
public:
    explicit MessageBoxAnswers(std::function<QMessageBox::StandardButton(const QString &)> answer)
    {
        // Every 10 ms the timer looks for a visible modal message box. It skips a box it has
        // already answered (same object and same text), so a box that is still closing is not
        // clicked twice. A new box, or the same object with a new text, counts as a new question.
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()
                || (!texts.isEmpty() && m_last == box && m_lastText == box->text()))
                return;
            m_last = box;
            m_lastText = box->text();
            texts.append(box->text());
            // button() returns null when the box has no such button; the box is then rejected so
            // it still closes.
            if (QAbstractButton *button = box->button(answer(box->text())))
                button->click();
            else
                box->reject();
        });
        // The timer is a member, so it stops when the object is destroyed, and answering ends with
        // the scope that holds it.
        m_timer.start(10);
    }

    // The text of every box answered, in the order they were answered.
    QStringList texts;

private:
    QTimer m_timer;
    QMessageBox *m_last = nullptr;
    QString m_lastText;
};

struct OtherProgramCase
{
    const char *name;
    QMessageBox::StandardButton answer;
    bool replaced;
};

void PrintTo(const OtherProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuilletOtherProgram : public Quillet, public ::testing::WithParamInterface<OtherProgramCase>
{
};

TEST_P(QuilletOtherProgram, SaveAsksBeforeReplacingTheOtherProgramsText)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    ReplaceAsAnotherProgram(path("materials.dat"), "[Brick]\r\n[Stone]\r\n");
    // MessageBoxAnswer answers the next box with the given button and notes its text, buttons and
    // whether one was shown.
    MessageBoxAnswer box(GetParam().answer);
    form->SaveFile();
    EXPECT_TRUE(box.shown());
    EXPECT_EQ(box.text, "materials.dat has been changed by another program since it was opened "
                        "here.\nReplace it with the text in this window?");
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(read("materials.dat"),
              GetParam().replaced ? "x[Brick]\r\n" : "[Brick]\r\n[Stone]\r\n");
    EXPECT_EQ(form->Saved(), GetParam().replaced);
    EXPECT_EQ(form->Modified(), !GetParam().replaced);
    EXPECT_EQ(entries(), QStringList({"materials.dat"})) << "no lock or temporary file left";
}

const OtherProgramCase otherProgramCases[] = {
    {"NoKeepsTheirs", QMessageBox::No, false},
    {"YesReplacesIt", QMessageBox::Yes, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, QuilletOtherProgram, ::testing::ValuesIn(otherProgramCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Quillet, SaveAsksNothingWhenTheFileStillHoldsWhatWasLoadedOrSaved)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    // Written again with the same text: nothing of the other program's would be lost.
    ReplaceAsAnotherProgram(path("materials.dat"), "[Brick]\r\n");
    MessageBoxAnswers boxes([](const QString &) { return QMessageBox::No; });
    form->SaveFile();
    // A second save after the first also asks nothing: each save becomes the new reference for the
    // next check.
    Type(*form, "y");
    form->SaveFile();
    // Gives the 10 ms timer time to run, so a box that opened late would still be noted.
    QTest::qWait(50);
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(read("materials.dat"), "xy[Brick]\r\n");
}

TEST_F(Quillet, SaveAsksWhenAnotherProgramCreatedTheNewFile)
{
    auto form = Create();
    // No such file exists yet: loading a missing name gives an empty text. Another program then
    // creates the file before the save.
    form->SetFileName(path("new.dat"));
    form->LoadFile();
    form->Editor()->setFocus();
    Type(*form, "[Mine]");
    write("new.dat", "[Theirs]\r\n");
    MessageBoxAnswer box(QMessageBox::No);
    form->SaveClick();
    EXPECT_TRUE(box.shown());
    EXPECT_EQ(read("new.dat"), "[Theirs]\r\n");
    EXPECT_TRUE(form->Modified());
}

TEST_F(Quillet, ClosingKeepsTheWindowOpenWhenTheUserKeepsTheOtherProgramsText)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    bool stayedOpen = false;
    QStringList asked;
    // ModalDriver runs this callback once exec() has shown the form.
    ModalDriver<TQuilletForm> driver([&](TQuilletForm &f) {
        QTest::keyClicks(f.Editor(), "x");
        ReplaceAsAnotherProgram(path("materials.dat"), "[Stone]\r\n");
        {
            // "Save now?" Yes, then "Replace it?" No.
            MessageBoxAnswers boxes([](const QString &text) {
                return text.contains("Save now?") ? QMessageBox::Yes : QMessageBox::No;
            });
            f.close();
            asked = boxes.texts;
        }
        stayedOpen = f.isVisible();
        // With the window's text still unsaved, the second close asks again. No lets the window
        // close without saving, so exec() returns.
        MessageBoxAnswer no(QMessageBox::No);
        f.close();
    });
    form->exec();
    EXPECT_TRUE(driver.ran);
    // Exactly two questions: first the save prompt, then the replace prompt.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith("materials.dat has been changed by another program"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(read("materials.dat"), "[Stone]\r\n");
}

TEST_F(Quillet, SaveWhileAnotherProgramHoldsTheFilesLockRaisesAndWritesNothing)
{
    auto form = Loaded("composition.dat", "[Wall]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    // Takes the file's lock as another process would. rfind(prefix, 0) == 0 checks that the
    // message starts with the prefix and allows more text after it.
    DataFileLock other(path("composition.dat"));
    ASSERT_EQ(other.TryAcquire(), DataFileLock::Result::Acquired);
    try {
        form->SaveFile();
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + path("composition.dat"), 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(read("composition.dat"), "[Wall]\r\n");
    EXPECT_TRUE(form->Modified());
    // Once the lock is released, the same form saves normally: the refused save left it able to
    // try again.
    other.Release();
    form->SaveFile();
    EXPECT_EQ(read("composition.dat"), "x[Wall]\r\n");
}

TEST_F(Quillet, MissingFileNeverGetsAnotherFilesText)
{
    auto form = Loaded("materials.dat", "[Brick]\r\nk=0.84\r\n");
    // Loading a name with no file behind it empties the editor rather than keeping the previous
    // file's text under the new name.
    form->SetFileName(path("new.dat"));
    form->LoadFile();
    EXPECT_EQ(form->Editor()->Bytes(), "");
    EXPECT_EQ(form->windowTitle().toStdString(), path("new.dat"));
    EXPECT_FALSE(form->Modified());
    form->SaveClick();
    EXPECT_EQ(read("new.dat"), "");
    EXPECT_EQ(read("materials.dat"), "[Brick]\r\nk=0.84\r\n");
}

TEST_F(Quillet, UnreadableFileRaisesAndKeepsTheTextWithItsOwnName)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    QDir(QString::fromStdString(path(""))).mkdir("dir.dat");
    form->SetFileName(path("dir.dat"));
    // The folder cannot be read as a file, so LoadFile throws EFileError. The form keeps both its
    // previous name and its text.
    EXPECT_THROW(form->LoadFile(), EFileError);
    EXPECT_EQ(form->FileName(), path("materials.dat"));
    EXPECT_EQ(form->Editor()->Bytes(), "[Brick]\r\n");
}

// --- modified, query save and closing
// ---------------------------------------------------------------

TEST_F(Quillet, TypingShowsModified)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    EXPECT_EQ(form->StatusText(), "Ready...");
    form->Editor()->setFocus();
    Type(*form, "a");
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->StatusText(), "Modified...");
    // SetModified(false) updates the status panel too, not only the flag.
    form->SetModified(false);
    EXPECT_EQ(form->StatusText(), "Ready...");
}

struct AnswerCase
{
    const char *name;
    QMessageBox::StandardButton answer;
    bool mayClose;
    bool saved;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuilletQuerySave : public Quillet, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(QuilletQuerySave, AsksOnTwoLinesAndActsOnTheAnswer)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    MessageBoxAnswer box(GetParam().answer);
    // QuerySave returns whether the window may close: Yes saves and allows it, No allows it
    // without saving, and Cancel refuses.
    EXPECT_EQ(form->QuerySave(), GetParam().mayClose);
    EXPECT_TRUE(box.shown());
    EXPECT_EQ(box.text, "materials.dat not saved.\nSave now?");
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(form->Saved(), GetParam().saved);
    EXPECT_EQ(read("materials.dat"), GetParam().saved ? "x[Brick]\r\n" : "[Brick]\r\n");
    // Whatever the answer, the editor keeps the typed text.
    EXPECT_EQ(form->Editor()->Bytes(), "x[Brick]\r\n");
}

const AnswerCase answerCases[] = {
    {"Yes", QMessageBox::Yes, true, true},
    {"No", QMessageBox::No, true, false},
    {"Cancel", QMessageBox::Cancel, false, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, QuilletQuerySave, ::testing::ValuesIn(answerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Quillet, QuerySaveWithoutChangesAsksNothingAndWithoutNameSaysFile)
{
    auto form = Create();
    // An unmodified form allows closing without asking. Without a file name, the prompt calls the
    // text "File".
    EXPECT_TRUE(form->QuerySave());
    form->Editor()->setFocus();
    Type(*form, "x");
    MessageBoxAnswer box(QMessageBox::Cancel);
    EXPECT_FALSE(form->QuerySave());
    EXPECT_EQ(box.text, "File not saved.\nSave now?");
}

TEST_F(Quillet, ClosingWithoutChangesLeavesSavedFalseAndSavesThePlacement)
{
    auto form = Loaded("composition.dat", "[Wall]\r\n");
    form->move(70, 80);
    // Exit1 closes the form, so exec() returns mrOk. The closing stores the position moved to
    // above into the settings.
    ModalDriver<TQuilletForm> driver([](TQuilletForm &f) { f.Action("Exit1")->trigger(); });
    EXPECT_EQ(form->exec(), TQuilletForm::mrOk);
    EXPECT_TRUE(driver.ran);
    EXPECT_FALSE(form->Saved());
    const TSettingsStore store(ProgramSettingsKey());
    EXPECT_EQ(store.ReadInt("QuilletForm", "Left", -1), 70);
    EXPECT_EQ(store.ReadInt("QuilletForm", "Top", -1), 80);
}

TEST_F(Quillet, SavingThenClosingLeavesSavedTrueUntilTheNextOpening)
{
    auto form = Loaded("composition.dat", "[Wall]\r\n");
    ModalDriver<TQuilletForm> first([](TQuilletForm &f) {
        QTest::keyClicks(f.Editor(), "x");
        // Ctrl+S saves through its shortcut while the form runs modally.
        QTest::keyClick(f.Editor(), Qt::Key_S, Qt::ControlModifier);
        f.close();
    });
    EXPECT_EQ(form->exec(), TQuilletForm::mrOk);
    EXPECT_TRUE(form->Saved());
    EXPECT_EQ(read("composition.dat"), "x[Wall]\r\n");

    // The second exec() opens the window again, which clears Saved before the callback runs.
    ModalDriver<TQuilletForm> second([](TQuilletForm &f) {
        EXPECT_FALSE(f.Saved()) << "cleared when the window is opened again";
        f.close();
    });
    form->exec();
    EXPECT_FALSE(form->Saved());
}

TEST_F(Quillet, CancelInTheSavePromptKeepsTheWindowOpen)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    ModalDriver<TQuilletForm> driver([](TQuilletForm &f) {
        QTest::keyClicks(f.Editor(), "x");
        {
            MessageBoxAnswer box(QMessageBox::Cancel);
            f.close();
            EXPECT_TRUE(box.shown());
        }
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Editor()->Bytes(), "x[Brick]\r\n");
        MessageBoxAnswer box(QMessageBox::Yes);
        f.close();
        EXPECT_TRUE(box.shown());
    });
    EXPECT_EQ(form->exec(), TQuilletForm::mrOk);
    EXPECT_TRUE(form->Saved());
    EXPECT_EQ(read("materials.dat"), "x[Brick]\r\n");
}

// --- commands
// -----------------------------------------------------------------------------------------

TEST_F(Quillet, SaveWithoutFileNameRunsSaveAs)
{
    auto form = Create();
    form->Editor()->setFocus();
    Type(*form, "[New]");
    QString askedFolder;
    // AskSaveFile stands in for the file dialog and receives the starting folder as its second
    // argument. After the save, SaveAsFolder becomes the folder of the chosen file, which is the
    // fixture's m_dir.
    form->AskSaveFile = [&](const QString &, const QString &folder) {
        askedFolder = folder;
        return QString::fromStdString(path("chosen.ini"));
    };
    form->SaveClick();
    EXPECT_EQ(askedFolder.toStdString(), ProgramFolder());
    EXPECT_EQ(form->FileName(), path("chosen.ini"));
    EXPECT_EQ(read("chosen.ini"), "[New]");
    EXPECT_EQ(form->windowTitle().toStdString(), path("chosen.ini"));
    EXPECT_EQ(form->SaveAsFolder(), m_dir.path());
    EXPECT_TRUE(form->Saved());
}

TEST_F(Quillet, CancelledSaveAsSavesNothing)
{
    auto form = Create();
    form->Editor()->setFocus();
    Type(*form, "x");
    // An empty name means the dialog was cancelled: nothing is written and the text stays
    // modified.
    form->AskSaveFile = [](const QString &, const QString &) { return QString(); };
    form->SaveClick();
    EXPECT_TRUE(form->Modified());
    EXPECT_FALSE(form->Saved());
}

TEST_F(Quillet, OpenPresetsTheDialogAndLoadsTheChosenFile)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    QDir(QString::fromStdString(path(""))).mkdir("other");
    const std::string chosen = write("other/composition.dat", "[Wall]\r\n");
    QString presetFile, presetFolder;
    // AskOpenFile is given the current file and its folder as the dialog's starting point. An
    // empty return means cancel.
    form->AskOpenFile = [&](const QString &file, const QString &folder) {
        presetFile = file;
        presetFolder = folder;
        return QString::fromStdString(chosen);
    };
    form->Action("Open1")->trigger();
    EXPECT_EQ(presetFile.toStdString(), path("materials.dat"));
    EXPECT_EQ(presetFolder,
              QFileInfo(QString::fromStdString(path("materials.dat"))).absolutePath());
    EXPECT_EQ(form->FileName(), chosen);
    EXPECT_EQ(form->Editor()->Bytes(), "[Wall]\r\n");
    EXPECT_EQ(form->OpenFolder(), QFileInfo(QString::fromStdString(chosen)).absolutePath());

    form->AskOpenFile = [](const QString &, const QString &) { return QString(); };
    form->Action("Open1")->trigger();
    EXPECT_EQ(form->FileName(), chosen) << "a cancelled open changes nothing";
}

TEST_F(Quillet, NewEmptiesTextMarksAndUndoButKeepsTheFile)
{
    auto form = Loaded("materials.dat", "[Brick]\r\nk=1\r\n");
    form->Editor()->setFocus();
    Type(*form, "x");
    form->Editor()->markerAdd(1, 3);
    form->Action("NewBtn")->trigger();
    EXPECT_EQ(form->Editor()->Bytes(), "");
    EXPECT_EQ(form->Editor()->markersAtLine(0), 0u);
    // New also clears the undo history, so Undo cannot bring the old text back.
    EXPECT_FALSE(form->Editor()->isUndoAvailable());
    EXPECT_EQ(form->FileName(), path("materials.dat"));
    EXPECT_EQ(form->windowTitle().toStdString(), path("materials.dat"));
    form->SaveClick();
    EXPECT_EQ(read("materials.dat"), "");
}

struct LineCountCase
{
    const char *name;
    std::string bytes;
    int count;
};

void PrintTo(const LineCountCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuilletLineCount : public Quillet, public ::testing::WithParamInterface<LineCountCase>
{
};

TEST_P(QuilletLineCount, ShowsTheNumberOfLines)
{
    auto form = Loaded("f.ini", GetParam().bytes);
    MessageBoxAnswer box(QMessageBox::Ok);
    form->Action("LineCount1")->trigger();
    EXPECT_EQ(box.text, QStringLiteral("Line Count: %1").arg(GetParam().count));
}

// A final line end does not start another counted line: "a\r\n\r\n" counts "a" and one empty line,
// giving 2, and an empty text counts 0.
const LineCountCase lineCountCases[] = {
    {"ThreeLinesEachEnded", "a\r\nb\r\nc\r\n", 3},
    {"ThreeLinesLastOpen", "a\nb\nc", 3},
    {"EmptyLineAtEnd", "a\r\n\r\n", 2},
    {"Empty", "", 0},
    {"OneLine", "[A]", 1},
};

INSTANTIATE_TEST_SUITE_P(Texts, QuilletLineCount, ::testing::ValuesIn(lineCountCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Quillet, LineNumbersShowWhileTheItemIsChecked)
{
    auto form = Loaded("f.ini", "a\r\nb\r\n");
    QAction *item = form->Action("LineNumbers1");
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_GT(form->Editor()->marginWidth(TQuilletEditor::LineNumberMargin), 0);
    // When checked, the margin gets a width and shows line numbers; unchecked, its width returns
    // to zero.
    EXPECT_TRUE(form->Editor()->marginLineNumbers(TQuilletEditor::LineNumberMargin));
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(form->Editor()->marginWidth(TQuilletEditor::LineNumberMargin), 0);
}

TEST_F(Quillet, BackgroundColourAppliesToTextButNotToSectionHeaders)
{
    auto form = Create();
    QColor offered;
    // AskColor is given the current background and returns the chosen colour; an invalid QColor
    // means cancel. Styles 0 and 3 take the new paper, while section headers (style 2) keep their
    // blue.
    form->AskColor = [&](const QColor &current) {
        offered = current;
        return QColor(255, 255, 200);
    };
    form->Action("BackgroundColor1")->trigger();
    EXPECT_EQ(offered, QColor(Qt::white));
    EXPECT_EQ(form->BackgroundColor(), QColor(255, 255, 200));
    EXPECT_EQ(form->Lexer()->paper(0), QColor(255, 255, 200));
    EXPECT_EQ(form->Lexer()->paper(3), QColor(255, 255, 200));
    EXPECT_EQ(form->Lexer()->paper(2), QColor(0, 128, 255));
    form->AskColor = [](const QColor &) { return QColor(); };
    form->Action("BackgroundColor1")->trigger();
    EXPECT_EQ(form->BackgroundColor(), QColor(255, 255, 200)) << "cancelled: unchanged";
}

TEST_F(Quillet, BrowseWebSiteOpensTheCompanysAddressOrSaysWhyNot)
{
    InitCompanyInfo();
    auto form = Create();
    QUrl opened;
    // OpenUrl stands in for opening a browser and returns whether it succeeded. On failure, a
    // message box shows the address so the user can open it by hand.
    form->OpenUrl = [&](const QUrl &url) {
        opened = url;
        return true;
    };
    form->Action("BrowseWebSite1")->trigger();
    EXPECT_EQ(opened, QUrl::fromUserInput(QString::fromStdString(CompanyInfo().web)));

    form->OpenUrl = [](const QUrl &) { return false; };
    MessageBoxAnswer box(QMessageBox::Ok);
    form->Action("BrowseWebSite1")->trigger();
    EXPECT_TRUE(box.shown());
    EXPECT_TRUE(box.text.contains(QString::fromStdString(CompanyInfo().web)));
}

TEST_F(Quillet, DroppedFileIsLoaded)
{
    auto form = Loaded("materials.dat", "[Brick]\r\n");
    const std::string dropped = write("composition.dat", "[Wall]\r\n");
    write("second.dat", "[Second]\r\n");
    QMimeData mime;
    // Two files are dropped; only the first is loaded.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped)),
                  QUrl::fromLocalFile(QString::fromStdString(path("second.dat")))});
    QWidget *target = form->Editor()->viewport();
    // The drag enter and drop events are sent straight to the editor's viewport. The enter event
    // must be accepted, or the drop would never arrive.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(form->FileName(), dropped);
    EXPECT_EQ(form->Editor()->Bytes(), "[Wall]\r\n");
}

TEST_F(Quillet, GutterClickRemovesMarksButNotBookmarks)
{
    auto form = Loaded("f.ini", "[A]\r\nk=1\r\nj=2\r\n");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TQuilletEditor *e = form->Editor();
    e->markerAdd(1, 4);                         // bookmark 4
    e->markerAdd(1, TQuilletEditor::PlainMark); // a mark that is no bookmark
    e->markerAdd(2, TQuilletEditor::PlainMark);
    const long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
    const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3;
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(e->markersAtLine(1), 1u << 4);
    EXPECT_EQ(e->markersAtLine(2), 1u << TQuilletEditor::PlainMark) << "other lines keep theirs";
    form->hide();
}

TEST_F(Quillet, BookmarksAreSetAndReachedWithControlDigits)
{
    auto form = Loaded("f.ini", "[A]\r\nk=1\r\nj=2\r\n");
    form->Editor()->setFocus();
    GoTo(*form, 2, 0);
    // Ctrl+Shift+digit toggles that numbered bookmark on the caret's line, and Ctrl+digit jumps to
    // it from anywhere.
    Key(*form, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Editor()->markersAtLine(2), 1u << 3);
    GoTo(*form, 0, 0);
    Key(*form, Qt::Key_3, Qt::ControlModifier);
    int line = -1, index = -1;
    form->Editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    Key(*form, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Editor()->markersAtLine(2), 0u) << "the same keys on its line remove it";
}

TEST_F(Quillet, MacroRecorderRecordsAndPlaysBack)
{
    auto form = Loaded("f.ini", "");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Editor()->setFocus();
    // Ctrl+Shift+R starts and stops recording, and Ctrl+Shift+P plays it back. The recorded "k=1"
    // and Return are typed a second time. The empty file has no line end to follow, and the Return
    // gives "\r\n".
    Key(*form, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->Recording());
    Type(*form, "k=1");
    Key(*form, Qt::Key_Return);
    Key(*form, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(form->Recording());
    Key(*form, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Editor()->Bytes(), "k=1\r\nk=1\r\n");
    form->hide();
}

TEST_F(Quillet, TrailingBlanksAreTrimmedOnlyOnEditedLines)
{
    auto form = Loaded("f.ini", "[A]   \r\nk=1\r\nj=2  \r\n");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Editor()->setFocus();
    GoTo(*form, 1, 3);
    Type(*form, "0   ");
    QTest::qWait(20);
    EXPECT_EQ(form->Editor()->Bytes(), "[A]   \r\nk=10   \r\nj=2  \r\n") << "not while on the line";
    Key(*form, Qt::Key_Down);
    QTest::qWait(20);
    EXPECT_EQ(form->Editor()->Bytes(), "[A]   \r\nk=10\r\nj=2  \r\n");
    form->hide();
}

TEST_F(Quillet, EnterAtTheEndOfAnEditedLineTrimsIt)
{
    auto form = Loaded("f.ini", "k=1\r\n");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Editor()->setFocus();
    GoTo(*form, 0, 3);
    Type(*form, "  ");
    // Return at the end of an edited line trims the blanks typed before it, so no trailing blanks
    // end up in the file.
    Key(*form, Qt::Key_Return);
    Type(*form, "j=2");
    QTest::qWait(20);
    EXPECT_EQ(form->Editor()->Bytes(), "k=1\r\nj=2\r\n");
    form->hide();
}

TEST_F(Quillet, TabStopsUnderTheNextWordAboveOrInsertsSpaces)
{
    // Tab moves to the start of the next word on the line above. In "Brick   = 0.84" words start
    // at 0, 8 and 10, so from column 0 the first Tab adds 8 spaces and the second adds 2. Beyond
    // the last word, a Tab inserts spaces, never a tab character.
    auto form = Loaded("f.ini", "Brick   = 0.84\r\n\r\n");
    form->Editor()->setFocus();
    GoTo(*form, 1, 0);
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(form->Editor()->Bytes(), "Brick   = 0.84\r\n        \r\n");
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(form->Editor()->Bytes(), "Brick   = 0.84\r\n          \r\n");
    // Past the last word of the line above, a tab of spaces.
    Key(*form, Qt::Key_Tab);
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(form->Editor()->Bytes().find('\t'), std::string::npos);
    EXPECT_GT(form->Editor()->Bytes().size(),
              std::string("Brick   = 0.84\r\n          \r\n").size());
}

TEST_F(Quillet, AltDragSelectsAColumn)
{
    auto form = Loaded("f.ini", "k=123\r\nj=456\r\n");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TQuilletEditor *e = form->Editor();
    auto pointAt = [e](int line, int index) {
        const long pos = e->positionFromLineIndex(line, index);
        return QPoint(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)),
                      int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))
                          + 3);
    };
    QWidget *view = e->viewport();
    // Alt held while pressing starts a rectangular selection. The explicit move event carries the
    // held left button and Alt so the editor extends the selection.
    QTest::mousePress(view, Qt::LeftButton, Qt::AltModifier, pointAt(0, 2));
    QTest::mouseMove(view, pointAt(1, 4));
    QMouseEvent move(QEvent::MouseMove, pointAt(1, 4), view->mapToGlobal(pointAt(1, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::AltModifier, pointAt(1, 4));
    EXPECT_TRUE(e->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    e->copy();
    e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    e->paste();
    EXPECT_EQ(e->Bytes().substr(0, 4), "12k=") << e->Bytes();
    form->hide();
}

TEST_F(Quillet, TypingIsUndoneInOneStep)
{
    auto form = Loaded("f.ini", "[A]\r\n");
    form->Editor()->setFocus();
    GoTo(*form, 0, 3);
    Type(*form, "bcd");
    // Three typed characters form a single undo step, so one Ctrl+Z removes all of "bcd".
    Key(*form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Editor()->Bytes(), "[A]\r\n");
}

// --- find and replace
// ---------------------------------------------------------------------------------

TEST_F(Quillet, FindTakesOverTheReplaceDialogsTextAndTheOtherWayRound)
{
    auto form = Create();
    // Opening one search dialog takes the other dialog's text only when its own text is empty:
    // first "Brick" is taken over, "Plaster" is kept, and then the emptied replace dialog takes
    // "Plaster".
    form->ReplaceDialog()->SetFindText("Brick");
    form->Action("Find1")->trigger();
    EXPECT_EQ(form->FindDialog()->FindText(), "Brick");
    EXPECT_TRUE(form->FindDialog()->isVisible());
    form->FindDialog()->SetFindText("Plaster");
    form->Action("Find1")->trigger();
    EXPECT_EQ(form->FindDialog()->FindText(), "Plaster") << "a text of its own stays";
    form->ReplaceDialog()->SetFindText("");
    form->Action("Replace1")->trigger();
    EXPECT_EQ(form->ReplaceDialog()->FindText(), "Plaster");
    EXPECT_TRUE(form->ReplaceDialog()->isVisible());
    EXPECT_FALSE(form->FindDialog()->isModal());
    // The replace dialog starts downward with find-next; it has no direction of its own.
    EXPECT_TRUE(form->ReplaceDialog()->Options().Down);
    EXPECT_EQ(form->ReplaceDialog()->UpButton(), nullptr);
    EXPECT_TRUE(form->FindDialog()->DownButton()->isChecked());
    form->FindDialog()->hide();
    form->ReplaceDialog()->hide();
}

// A search dialog left on the screen after the editor closed would search and replace in a text
// the user no longer sees, which the next opening then replaces or the designer saves over.
TEST_F(Quillet, SearchDialogsGoWithTheEditor)
{
    // Each of the two dialogs is opened and the editor is then closed by the Exit item or by the
    // close box. Ctrl+F opens the find dialog through its shortcut.
    enum class Close { ExitItem, CloseBox };
    const struct
    {
        const char *name;
        bool replace;
        Close way;
    } cases[] = {
        {"FindThenExit", false, Close::ExitItem},
        {"ReplaceThenExit", true, Close::ExitItem},
        {"FindThenCloseBox", false, Close::CloseBox},
        {"ReplaceThenCloseBox", true, Close::CloseBox},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = Loaded("composition.dat", "[Wall]\r\nLayer1=Brick\r\n");
        TQuilletSearchDialog *dialog = c.replace ? form->ReplaceDialog() : form->FindDialog();
        ModalDriver<TQuilletForm> driver([&](TQuilletForm &f) {
            f.Editor()->setFocus();
            if (c.replace)
                f.Action("Replace1")->trigger();
            else
                QTest::keyClick(f.Editor(), Qt::Key_F, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // The form is made active again after the dialog has appeared, so the close acts on
            // the form.
            f.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
            if (c.way == Close::ExitItem)
                f.Action("Exit1")->trigger();
            else
                f.close();
        });
        EXPECT_EQ(form->exec(), TQuilletForm::mrOk);
        EXPECT_TRUE(driver.ran);
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->FindDialog()->isVisible());
        EXPECT_FALSE(form->ReplaceDialog()->isVisible());
    }
}

struct FindCase
{
    const char *name;
    const char *text;
    bool down;
    bool matchCase;
    bool wholeWord;
    int caret;                // position the search starts at
    std::vector<int> matches; // start of each match found by repeated Find Next
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name;
}

// "brick Brick bricks\r\nBRICK" : brick at 0, Brick at 6, bricks at 12, BRICK at 20.
const FindCase findCases[] = {
    {"DownAnyCase", "brick", true, false, false, 0, {0, 6, 12, 20}},
    {"DownMatchCase", "brick", true, true, false, 0, {0, 12}},
    {"DownWholeWord", "brick", true, false, true, 0, {0, 6, 20}},
    {"DownFromTheCaretOnly", "brick", true, false, false, 7, {12, 20}},
    {"UpFromTheEnd", "brick", false, false, false, 25, {20, 12, 6, 0}},
    {"UpMatchCaseWholeWord", "Brick", false, true, true, 25, {6}},
    {"NoMatch", "timber", true, false, false, 0, {}},
};

class QuilletFind : public Quillet, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(QuilletFind, FindNextFollowsTheDialogsOptionsFromTheCaret)
{
    const FindCase &c = GetParam();
    auto form = Loaded("f.ini", "brick Brick bricks\r\nBRICK");
    form->Action("Find1")->trigger();
    TQuilletSearchDialog *dialog = form->FindDialog();
    dialog->SetFindText(c.text);
    (c.down ? dialog->DownButton() : dialog->UpButton())->setChecked(true);
    dialog->MatchCaseBox()->setChecked(c.matchCase);
    dialog->WholeWordBox()->setChecked(c.wholeWord);
    // SCI_GOTOPOS moves the caret and clears any selection, so the first search starts exactly at
    // c.caret.
    form->Editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)c.caret);

    std::vector<int> found;
    // One click for each expected match, each time noting where the selected match starts.
    for (size_t i = 0; i < c.matches.size(); ++i) {
        dialog->FindNextButton()->click();
        found.push_back(
            int(form->Editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)));
    }
    EXPECT_EQ(found, c.matches);
    // One more finds nothing and says so; the text is never changed.
    MessageBoxAnswer box(QMessageBox::Ok);
    dialog->FindNextButton()->click();
    EXPECT_TRUE(box.shown());
    EXPECT_EQ(box.text, QStringLiteral("Cannot find \"%1\".").arg(c.text));
    EXPECT_EQ(form->Editor()->Bytes(), "brick Brick bricks\r\nBRICK");
    dialog->hide();
}

INSTANTIATE_TEST_SUITE_P(Options, QuilletFind, ::testing::ValuesIn(findCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Quillet, FindNextInTheOtherDirectionMovesOnFromTheMatchFound)
{
    auto form = Loaded("f.ini", "brick Brick bricks\r\nBRICK");
    form->Action("Find1")->trigger();
    TQuilletSearchDialog *dialog = form->FindDialog();
    dialog->SetFindText("brick");
    // Sets the direction, clicks Find Next and returns where the new selection starts. From the
    // match at 12, searching up gives 6, the match before it, and searching down again gives 12,
    // the match after it.
    auto next = [&](QRadioButton *direction) {
        direction->setChecked(true);
        dialog->FindNextButton()->click();
        return form->Editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    };
    GoTo(*form, 0, 0);
    EXPECT_EQ(next(dialog->DownButton()), 0);
    EXPECT_EQ(next(dialog->DownButton()), 6);
    EXPECT_EQ(next(dialog->DownButton()), 12);
    EXPECT_EQ(next(dialog->UpButton()), 6) << "the match before the one found";
    EXPECT_EQ(next(dialog->DownButton()), 12) << "the match after the one found";
    dialog->hide();
}

TEST_F(Quillet, ReplaceReplacesTheFoundMatchThenTheNext)
{
    auto form = Loaded("f.ini", "k=1\r\nk=1\r\nk=1\r\n");
    form->Action("Replace1")->trigger();
    TQuilletSearchDialog *dialog = form->ReplaceDialog();
    dialog->SetFindText("k=1");
    dialog->ReplaceEdit()->setText("k=2");
    GoTo(*form, 1, 0);
    dialog->FindNextButton()->click();
    EXPECT_EQ(form->Editor()->Bytes(), "k=1\r\nk=1\r\nk=1\r\n");
    dialog->ReplaceButton()->click();
    EXPECT_EQ(form->Editor()->Bytes(), "k=1\r\nk=2\r\nk=1\r\n") << "the match just found";
    dialog->ReplaceButton()->click();
    EXPECT_EQ(form->Editor()->Bytes(), "k=1\r\nk=2\r\nk=2\r\n");
    EXPECT_TRUE(form->Modified());
    dialog->hide();
}

TEST_F(Quillet, ReplaceAllReplacesFromTheCaretToTheEndInOneUndoStep)
{
    auto form = Loaded("f.ini", "a=x\r\nb=x\r\nc=x\r\nd=xx\r\n");
    form->Action("Replace1")->trigger();
    TQuilletSearchDialog *dialog = form->ReplaceDialog();
    dialog->SetFindText("x");
    dialog->ReplaceEdit()->setText("yy");
    dialog->WholeWordBox()->setChecked(true);
    GoTo(*form, 1, 0);
    dialog->ReplaceAllButton()->click();
    EXPECT_EQ(form->Editor()->Bytes(), "a=x\r\nb=yy\r\nc=yy\r\nd=xx\r\n");
    form->Editor()->undo();
    EXPECT_EQ(form->Editor()->Bytes(), "a=x\r\nb=x\r\nc=x\r\nd=xx\r\n");
    dialog->hide();
}

TEST_F(Quillet, SearchInAFileThatIsNotUtf8FindsItsBytes)
{
    // The file holds é as the single byte E9. The dialog's UTF-8 text is converted to the file's
    // bytes, so the match is found and the replacement is written as E9 as well.
    auto form = Loaded("f.ini", "[B\xE9ton]\r\nk=1\r\n");
    form->Action("Replace1")->trigger();
    TQuilletSearchDialog *dialog = form->ReplaceDialog();
    dialog->SetFindText(QString::fromUtf8("B\xC3\xA9ton"));
    dialog->ReplaceEdit()->setText(QString::fromUtf8("B\xC3\xA9ton cellulaire"));
    GoTo(*form, 0, 0);
    dialog->ReplaceAllButton()->click();
    EXPECT_EQ(form->Editor()->Bytes(), "[B\xE9ton cellulaire]\r\nk=1\r\n");
    dialog->hide();
}

// --- printing
// -----------------------------------------------------------------------------------------

// Runs a tool of poppler-utils; gives its standard output.
QByteArray RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 seconds. On failure or a non-zero exit code, the tool's error output is
    // recorded and an empty result is returned, so the checks that follow fail instead of
    // crashing.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

TEST_F(Quillet, PrintsEveryPageWithHighlightingOnWhitePaper)
{
    // A comment line plus 60 sections of three lines make 181 lines, enough for at least two
    // pages.
    std::string text = "; materials\r\n";
    for (int i = 0; i < 60; ++i)
        text += "[Material " + std::to_string(i) + "]\r\nk=0.84\r\nrho=1700\r\n";
    auto form = Loaded("materials.dat", text);
    form->SetBackgroundColor(QColor(255, 255, 0)); // the screen's, not the paper's
    const QString pdf = QString::fromStdString(path("print.pdf"));
    // Printer() is the form's own printer; PDF output to a file lets the tools below inspect the
    // pages.
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(pdf);
    form->Action("Print1")->trigger();
    EXPECT_EQ(form->BackgroundColor(), QColor(255, 255, 0)) << "the screen keeps its colour";

    const QString info = QString::fromUtf8(RunTool("pdfinfo", {pdf}));
    // pdfinfo prints a "Pages:" line; the text after it, up to the end of that line, is the page
    // count.
    const int pages = info.section("Pages:", 1).trimmed().section('\n', 0, 0).toInt();
    EXPECT_GE(pages, 2) << info.toStdString();
    const QString words = QString::fromUtf8(RunTool("pdftotext", {"-layout", pdf, "-"}));
    EXPECT_TRUE(words.contains("[Material 0]"));
    EXPECT_TRUE(words.contains("[Material 59]")) << "printed to the last page";
    EXPECT_TRUE(words.contains("materials.dat")) << "the header names the file";
    // "Page N" with the last page number shows that the header counts pages up to the end.
    EXPECT_TRUE(words.contains(QStringLiteral("Page %1").arg(pages)));

    const QString png = QString::fromStdString(path("page"));
    // pdftoppm renders only page 1, at 50 dots per inch, to a name starting with "page" plus a
    // number it chooses, so the folder is listed to find the file.
    RunTool("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", pdf, png});
    QImage page;
    for (const QString &name : QDir(QString::fromStdString(path(""))).entryList({"page*.png"}))
        page.load(QString::fromStdString(path(name.toStdString())));
    ASSERT_FALSE(page.isNull());
    int sectionPaper = 0, yellow = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Counts pixels close to the section headers' blue (0,128,255) and pixels close to
            // pure yellow, the screen background set above.
            sectionPaper += c.red() < 30 && std::abs(c.green() - 128) < 30 && c.blue() > 220;
            yellow += c.red() > 220 && c.green() > 220 && c.blue() < 60;
        }
    }
    EXPECT_GT(sectionPaper, 50) << "section headers keep their blue";
    EXPECT_EQ(yellow, 0) << "the paper stays white";
}

TEST_F(Quillet, PrintWithoutAUsablePrinterRaises)
{
    auto form = Loaded("materials.dat", "[A]\r\n");
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(QString::fromStdString(path("no/such/folder/x.pdf")));
    // An output path inside folders that do not exist cannot be written, so PrintClick throws
    // runtime_error.
    EXPECT_THROW(form->PrintClick(), std::runtime_error);
}

TEST_F(Quillet, AVeryLongLineIsEditedTrimmedAndSavedExactly)
{
    // One line of a quarter megabyte, as a file with damaged line ends might hold.
    const size_t length = size_t(1) << 18;
    auto form = Loaded("long.dat", "[A]\r\nk=" + std::string(length, 'v') + "   \r\nz=1\r\n");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Editor()->setFocus();
    GoTo(*form, 1, int(length));
    Type(*form, "x");
    QTest::qWait(20);
    Key(*form, Qt::Key_Down);
    Key(*form, Qt::Key_Home);
    QTest::qWait(20);
    Key(*form, Qt::Key_Tab);
    form->SaveFile();
    form->hide();
    const std::string saved = read("long.dat");
    const std::string expected
        = "[A]\r\nk=" + std::string(length - 2, 'v') + "xvv\r\n        z=1\r\n";
    // Compared by hand: a megabyte in a failure message says nothing.
    const auto [at, other]
        = std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
    const size_t first = size_t(at - saved.begin());
    EXPECT_TRUE(at == saved.end() && other == expected.end())
        << "sizes " << saved.size() << " and " << expected.size() << ", first difference at "
        << first << ": saved \"" << saved.substr(first > 8 ? first - 8 : 0, 24) << "\", expected \""
        << expected.substr(first > 8 ? first - 8 : 0, 24) << "\"";
}

// --- Saved and the window's activation -----------------------------------------------------------

// The toolkit delivers a window's activation when it gets to it, which can be after a save made
// as soon as the window opened, or after the window has closed again: the save still counts.
TEST_F(Quillet, ASaveMadeBeforeTheWindowsActivationArrivesIsKept)
{
    for (const bool closeBeforeActivation : {false, true}) {
        SCOPED_TRACE(closeBeforeActivation ? "closed first" : "still open");
        // Another window takes activation first, so the form shown next is not yet active when
        // SaveFile runs.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));

        auto form = Loaded("composition.dat", "[Wall]\r\n");
        form->show();
        ASSERT_FALSE(form->isActiveWindow());
        form->SaveFile();
        ASSERT_TRUE(form->Saved());
        if (closeBeforeActivation)
            form->hide();
        else
            form->activateWindow();
        // The activation requested by showing it (and by activateWindow) arrives now.
        const bool activated = QTest::qWaitFor([&] { return form->isActiveWindow(); }, 1000);
        if (!closeBeforeActivation) {
            ASSERT_TRUE(activated);
        }
        EXPECT_TRUE(form->Saved());

        // Opening the window again starts without a save.
        form->hide();
        // Showing the window again resets Saved, whether or not a save happened before.
        form->show();
        EXPECT_FALSE(form->Saved());
        form->hide();
    }
}

} // namespace

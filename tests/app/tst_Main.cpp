#include "Main.h"

#include "HelpForm.h"
#include "MessageBoxCatcher.h"
#include "QuilletEditor.h"
#include "Startup.h"
#include "TestSupport.h"
#include "TxAppPaths.h"
#include "TxQuillet.h"
#include "TxVerInfo.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>

namespace {

struct ControlCase
{
    const char *name;
    const char *className;
    QRect geometry;
    QString text;
};

void PrintTo(const ControlCase &c, std::ostream *os)
{
    *os << c.name;
}

const ControlCase controlCases[] = {
    {"Button1", "QPushButton", QRect(280, 160, 75, 25), "Build Wall"},
    {"Button2", "QPushButton", QRect(280, 192, 75, 25), "Exit"},
    {"Button3", "QPushButton", QRect(280, 128, 75, 25), "Help"},
    {"Memo1", "QPlainTextEdit", QRect(8, 8, 225, 225), {}},
    {"Image1", "QLabel", QRect(238, 8, 126, 102), {}},
};

class MainFormControls : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P(MainFormControls, SitWhereDesignedWithTheirTexts)
{
    TMainForm form;
    const ControlCase &c = GetParam();
    auto *control = form.findChild<QWidget *>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), c.className);
    EXPECT_EQ(control->geometry(), c.geometry);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        EXPECT_EQ(button->text(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, MainFormControls, ::testing::ValuesIn(controlCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MainForm, FixedSizeWindowAtItsDesignPosition)
{
    TMainForm form;
    EXPECT_EQ(form.pos(), QPoint(309, 201));
    EXPECT_EQ(form.size(), QSize(373, 240));
    EXPECT_EQ(form.minimumSize(), QSize(373, 240));
    EXPECT_EQ(form.maximumSize(), QSize(373, 240));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font().pointSize(), 8);
}

TEST(MainForm, CaptionIsProductNameAndVersion)
{
    // The test program carries the same version record as the program itself.
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Strativo 1.0.1.0");
}

TEST(MainForm, WithoutVersionRecordKeepsDesignCaptionAndReportsWhy)
{
    MessageBoxCatcher catcher;
    TMainForm form("/nonexistent/strativo", nullptr);
    EXPECT_EQ(form.windowTitle(), "Strativo");
    ASSERT_TRUE(catcher.shown());
    EXPECT_EQ(catcher.title(), "Strativo");
    EXPECT_EQ(catcher.text(), "No Version Info Available.");
}

TEST(MainForm, MemoHoldsTheTenLinesExactlyAndIsEditable)
{
    TMainForm form;
    auto *memo = form.findChild<QPlainTextEdit *>("Memo1");
    ASSERT_NE(memo, nullptr);
    const QStringList expected = {
        "This program allows you to build up a wall ",
        "composite by adding layers.  The program ",
        "calculates the overall heat transfer ",
        "coeffcient as well as the thermal mass.",
        "",
        "Warning:",
        "Any changes that you make to the existing",
        "wall definitions could affect the results of ",
        "the Thermalyn and Glacivo load ",
        "calculators.",
    };
    EXPECT_EQ(memo->toPlainText().split('\n'), expected);
    EXPECT_FALSE(memo->isReadOnly());
}

TEST(MainForm, PictureIsShownAtItsSize)
{
    TMainForm form;
    auto *image = form.findChild<QLabel *>("Image1");
    ASSERT_NE(image, nullptr);
    const QPixmap picture = image->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(126, 102));
    // A picture, not a blank: the wall's layers differ in colour.
    const QImage img = picture.toImage();
    EXPECT_NE(img.pixelColor(20, 50).rgb(), img.pixelColor(80, 50).rgb());
}

TEST(MainForm, TabCyclesButtonsThenMemo)
{
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"Button1", "Button2", "Button3", "Memo1", "Button1"}));
}

TEST(MainForm, ExitEnterOnExitAndCloseEndTheProgram)
{
    enum class Way { ClickExit, EnterOnExit, Close };
    for (const Way way : {Way::ClickExit, Way::EnterOnExit, Way::Close}) {
        SCOPED_TRACE(int(way));
        TMainForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto *exitButton = form.findChild<QPushButton *>("Button2");
        QTimer::singleShot(0, &form, [&form, exitButton, way] {
            switch (way) {
            case Way::ClickExit:
                QTest::mouseClick(exitButton, Qt::LeftButton);
                break;
            case Way::EnterOnExit:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // Build Wall -> Exit
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                break;
            case Way::Close:
                form.close();
                break;
            }
        });
        // Should the program not end, the loop is ended from here with another code.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(form.isVisible());
    }
}

// The focused button is drawn with its focus at once, as it is after moving there by keyboard.
TEST(MainForm, StartingFocusIsDrawnBeforeAnyKey)
{
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto *button = form.findChild<QPushButton *>("Button1");
    ASSERT_EQ(QApplication::focusWidget(), button);
    const QImage atStart = button->grab().toImage();

    QTest::keyClick(button, Qt::Key_Tab);
    const QImage unfocused = button->grab().toImage();
    for (int i = 0; i < 3; ++i) // Exit, Help, memo, back to Build Wall
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    const QImage byKeyboard = button->grab().toImage();

    EXPECT_NE(unfocused, byKeyboard) << "the style draws no focus here";
    EXPECT_EQ(atStart, byKeyboard);
}

// Receives the URLs the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

TEST(MainForm, HelpOpensIndexBelowProgramFolder)
{
    InitFolders();
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.findChild<QPushButton *>("Button3"), Qt::LeftButton);
    // Enter on the focused button does the same.
    auto *help = form.findChild<QPushButton *>("Button3");
    help->setFocus(Qt::TabFocusReason);
    QTest::keyClick(help, Qt::Key_Return);
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(recorder.urls.size(), 2);
    for (const QUrl &url : recorder.urls)
        EXPECT_EQ(url.toLocalFile().toStdString(), ProgramFolder() + "Help/index.htm");
    EXPECT_EQ(ProgramFolder(), (QCoreApplication::applicationDirPath() + "/").toStdString());
    EXPECT_EQ(form.HelpForm(), nullptr) << "the desktop opened it";
}

// This platform has no desktop launcher, as a machine without one: the program shows the page
// in its own help window, or says why it cannot.
TEST(MainForm, HelpWithoutADesktopLauncherUsesTheProgramsOwnWindow)
{
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile("/nonexistent/x.htm")))
        << "this platform opens files; the fallback cannot be seen here";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("index.htm");
    TestSupport::writeFile(page, "<html><head><title>Strativo user guide</title></head>"
                                 "<body><h1>Strativo</h1><p>Build a wall.</p></body></html>");
    QWidget owner;
    THelpForm *viewer = nullptr;
    OpenHelpPage(page, &owner, viewer);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->parentWidget(), &owner);
    EXPECT_EQ(viewer->windowTitle(), "Strativo user guide");
    EXPECT_TRUE(viewer->Browser()->toPlainText().contains("Build a wall."));

    // Again: the same window shows it.
    THelpForm *first = viewer;
    OpenHelpPage(page, &owner, viewer);
    EXPECT_EQ(viewer, first);

    // A help file that is not there is reported, not passed over.
    InitFolders();
    TMainForm form;
    MessageBoxCatcher catcher;
    QTest::mouseClick(form.findChild<QPushButton *>("Button3"), Qt::LeftButton);
    ASSERT_TRUE(catcher.shown());
    EXPECT_EQ(catcher.title(), "Strativo");
    EXPECT_EQ(catcher.text().toStdString(),
              "Cannot open the help file " + ProgramFolder() + "Help/index.htm.");
}

// --- a file named on the command line -------------------------------------------------------

// What the user saw once the main window was up: the editor, or a message box.
struct Opening
{
    bool editorShown = false;
    bool mainWindowUp = false; // when the editor or the message came
    std::string editorFile;
    std::string editorBytes;
    QString message;
};

// Starts the program's windows for `commandLineFile`, shows the main window as the start-up does
// and notes what comes over it, closing it again; waits up to `wait` ms for it.
Opening OpenAtStart(const std::string &commandLineFile, int wait = 5000)
{
    Opening seen;
    const TLongLivedWindows windows = CreateLongLivedWindows(ProgramFileName(), commandLineFile);
    bool done = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *editor = qobject_cast<TQuilletForm *>(modal)) {
            seen.editorShown = editor->isVisible();
            seen.mainWindowUp = MainForm->isVisible();
            seen.editorFile = editor->FileName();
            seen.editorBytes = editor->Editor()->Bytes();
            editor->close();
            done = true;
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.message = box->text();
            seen.mainWindowUp = MainForm->isVisible();
            box->done(QMessageBox::Ok);
            done = true;
        }
    });
    watcher.start();
    windows.mainForm->show();
    static_cast<void>(QTest::qWaitFor([&] { return done; }, wait));
    watcher.stop();
    EXPECT_TRUE(windows.mainForm->isVisible()) << "the program goes on";
    return seen;
}

// Started with a file, the program shows the INI text editor with it over the main window. The
// name is taken as bytes: here one that is not UTF-8 ("caf\xE9" in Latin-1) with a blank.
TEST(CommandLineFile, IsShownInTheEditorOnceTheMainWindowIsUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        std::string file;
    } cases[] = {
        {"Plain", "composition.dat"},
        {"NotUtf8WithABlank", "caf\xE9 walls.dat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.path().toStdString() + "/" + c.file;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string text = "[Wall A]\r\nLayer1=Brick\r\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);

        const Opening seen = OpenAtStart(file);
        EXPECT_TRUE(seen.editorShown) << seen.message.toStdString();
        EXPECT_TRUE(seen.mainWindowUp);
        EXPECT_EQ(seen.editorFile, file);
        EXPECT_EQ(seen.editorBytes, text);
        ::unlink(file.c_str()); // a name the folder's own removal cannot spell
    }
}

// A file that cannot be opened is reported once the main window is up, at once: no wait for a
// pipe's writer, no endless read of a device, and no silently empty new file.
TEST(CommandLineFile, ThatCannotBeOpenedIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(::mkfifo((folder + "/pipe.dat").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((folder + "/folder.dat").c_str(), 0755), 0);
    const struct
    {
        const char *name;
        std::string file;
        std::string why;
    } cases[] = {
        {"Missing", folder + "/none.dat", "No such file or directory."},
        {"MissingNotUtf8", folder + "/caf\xE9.dat", "No such file or directory."},
        {"Folder", folder + "/folder.dat", "It is a folder, not a file."},
        {"PipeWithoutAWriter", folder + "/pipe.dat", "It is a pipe, not a file."},
        {"EndlessDevice", "/dev/zero", "It is a device, not a file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Opening seen = OpenAtStart(c.file);
        EXPECT_FALSE(seen.editorShown);
        EXPECT_TRUE(seen.mainWindowUp);
        // A name that is not UTF-8 is shown as well as text can show it.
        EXPECT_EQ(seen.message.toStdString(),
                  QString::fromUtf8("Cannot open file \"" + c.file + "\". " + c.why).toStdString());
    }
}

// Without a file the start-up shows the main window only, and a second showing of the main
// window opens nothing.
TEST(CommandLineFile, NoneOrAlreadyShownOpensNothing)
{
    const Opening none = OpenAtStart(std::string(), 300);
    EXPECT_FALSE(none.editorShown);
    EXPECT_TRUE(none.message.isEmpty());

    QTemporaryDir dir;
    const QString file = dir.filePath("composition.dat");
    TestSupport::writeFile(file, "[Wall A]\r\n");
    const TLongLivedWindows windows = CreateLongLivedWindows(ProgramFileName(), file.toStdString());
    int editorShowings = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *editor = qobject_cast<TQuilletForm *>(QApplication::activeModalWidget())) {
            ++editorShowings;
            editor->close();
        }
    });
    closer.start();
    for (int i = 0; i < 2; ++i) {
        windows.mainForm->show();
        QTest::qWait(300);
        windows.mainForm->hide();
    }
    EXPECT_EQ(editorShowings, 1);
}

} // namespace

#include "tst_Main.moc"

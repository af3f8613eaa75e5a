#include "Application.h"

#include "MessageBoxCatcher.h"
#include "QuilletEditor.h"
#include "TestSupport.h"
#include "TxQuillet.h"
#include "TxVerInfo.h"

#include <Qsci/qsciprinter.h>

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An object whose event handler fails the way a refused file write does.
class FailingReceiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Unable to write to /data/composition.dat");
        ++handled;
        return true;
    }

    int handled = 0;
};

TEST(DefaultErrorHandler, EventHandlerErrorIsReportedAndDeliveryGoesOn)
{
    FailingReceiver receiver;
    std::vector<std::string> reported;
    auto report = [&](const std::exception &e) { reported.push_back(e.what()); };

    QEvent failing(QEvent::User);
    EXPECT_FALSE(
        DeliverGuarded([&] { return qApp->QApplication::notify(&receiver, &failing); }, report));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Unable to write to /data/composition.dat");

    // The next event reaches its handler as usual.
    QEvent harmless(QEvent::Type(QEvent::User + 1));
    EXPECT_TRUE(
        DeliverGuarded([&] { return qApp->QApplication::notify(&receiver, &harmless); }, report));
    EXPECT_EQ(receiver.handled, 1);
    EXPECT_EQ(reported.size(), 1u);
}

// The program's own application object delivers the events here, so its notify is the one at
// work: an event handler's error is shown in a message box and the next event is delivered.
TEST(DefaultErrorHandler, ApplicationShowsAnEventHandlerErrorAndGoesOn)
{
    ASSERT_NE(dynamic_cast<TApplication *>(qApp), nullptr);
    FailingReceiver receiver;
    {
        MessageBoxCatcher catcher;
        QEvent failing(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &failing));
        ASSERT_TRUE(catcher.shown());
        EXPECT_EQ(catcher.title(), "Strativo");
        EXPECT_EQ(catcher.text(), "Unable to write to /data/composition.dat");
    }
    {
        // The same through the event loop, as a posted event.
        MessageBoxCatcher catcher;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(catcher.shown());
        EXPECT_EQ(catcher.text(), "Unable to write to /data/composition.dat");
    }
    EXPECT_EQ(receiver.handled, 1);
}

// Set when the application object is made, before the install notice may show a window: the
// desktop's class name is the same whichever window comes first, and dialogs and menus that no
// window styles use the windows' font.
TEST(ApplicationObject, HasItsTitleAndTheDesignFontFromTheStart)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "Strativo");
    EXPECT_EQ(QApplication::font().family(), "MS Sans Serif");
    EXPECT_EQ(QApplication::font().pointSize(), 8);

    QPlainTextEdit memo;
    std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->font().family(), "MS Sans Serif");
    EXPECT_EQ(menu->font().pointSize(), 8);
}

TEST(DefaultErrorHandler, ShowsTheMessageInABoxTitledStrativo)
{
    MessageBoxCatcher catcher;
    const bool delivered
        = DeliverGuarded([]() -> bool { throw ENoVerInfoError("No Version Info Available."); });
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(catcher.shown());
    EXPECT_EQ(catcher.title(), "Strativo");
    EXPECT_EQ(catcher.text(), "No Version Info Available.");
    EXPECT_EQ(catcher.icon(), QMessageBox::Critical);
}

// The INI text editor's save prompt raises when the save it asks for is refused; the program's
// handler shows why, and the window must then stay open with its text, or the next opening would
// load the file afresh over the unsaved edit.
TEST(DefaultErrorHandler, EditorStaysOpenWhenTheSaveOnClosingFails)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("materials.dat");
    TestSupport::writeFile(file, "[Brick]\r\n");
    TQuilletForm form(STRATIVO_PROGRAM_FILE, file.toStdString(), nullptr);
    QDir(dir.path()).mkdir("folder.dat");

    // Answers the save prompt with Yes and notes the texts of the boxes.
    QStringList boxes;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxes << box->text();
        if (QAbstractButton *yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->done(QMessageBox::Ok);
    });
    bool openAfterFailure = false;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(&form)) {
            form.SetModified(false);
            form.close();
            return;
        }
        QTest::keyClicks(form.Editor(), "x");
        form.SetFileName(dir.filePath("folder.dat").toStdString());
        answerer.start();
        form.Action("Exit1")->trigger();
        openAfterFailure = form.isVisible();
        // A save that works lets the window close as usual.
        form.SetFileName(file.toStdString());
        form.Action("Exit1")->trigger();
        answerer.stop();
        if (form.isVisible()) {
            form.SetModified(false);
            form.close();
        }
    });
    EXPECT_EQ(form.exec(), TQuilletForm::mrOk);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(boxes.size(), 3) << boxes.join(" | ").toStdString();
    EXPECT_EQ(boxes[0], "folder.dat not saved.\nSave now?");
    EXPECT_EQ(boxes[1], "Unable to write to " + dir.filePath("folder.dat"));
    EXPECT_EQ(boxes[2], "materials.dat not saved.\nSave now?");
    EXPECT_EQ(TestSupport::readFile(file), "x[Brick]\r\n");
    EXPECT_TRUE(form.Saved());
}

// The words of a PDF file, through poppler's pdftotext.
QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A print that fails, by its shortcut, shows why as the program's handler shows errors, and
// leaves nothing behind (the leak checker of the test build sees to that when this program is
// run on its own); printing stays usable: once the user has chosen a file to print to, as Print
// Setup's "Print to File (PDF)" does, Ctrl+P prints it, with the page settings chosen before
// the failure.
TEST(EditorPrinting, PrintsAgainAfterAFailedPrint)
{
    const struct
    {
        const char *name;
        const char *failingFile; // empty: no printer at all, as on a machine without one
    } cases[] = {
        {"NoPrinter", ""},
        {"FileInAFolderThatIsNotThere", "no/such/folder/print.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("materials.dat");
        TestSupport::writeFile(file, "[Brick]\r\nk=0.84\r\n");
        TQuilletForm form(STRATIVO_PROGRAM_FILE, file.toStdString(), nullptr);
        form.Printer().setOutputFormat(QPrinter::PdfFormat);
        if (*c.failingFile)
            form.Printer().setOutputFileName(dir.filePath(c.failingFile));
        form.Printer().setPageOrientation(QPageLayout::Landscape);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Editor()->setFocus();
        {
            MessageBoxCatcher catcher;
            QTest::keyClick(form.Editor(), Qt::Key_P, Qt::ControlModifier);
            EXPECT_TRUE(catcher.shown());
            EXPECT_EQ(catcher.title().toStdString(), "Strativo");
            EXPECT_EQ(catcher.text().toStdString(),
                      "Printing failed: no printer could be used. Choose one with Print Setup.");
            EXPECT_EQ(catcher.icon(), QMessageBox::Critical);
        }

        const QString pdf = dir.filePath("print.pdf");
        form.Printer().setOutputFileName(pdf);
        EXPECT_EQ(form.Printer().outputFileName().toStdString(), pdf.toStdString());
        EXPECT_EQ(form.Printer().pageLayout().orientation(), QPageLayout::Landscape);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        {
            MessageBoxCatcher catcher;
            QTest::keyClick(form.Editor(), Qt::Key_P, Qt::ControlModifier);
            EXPECT_FALSE(catcher.shown()) << catcher.text().toStdString();
        }
        EXPECT_TRUE(PdfText(pdf).contains("[Brick]"));
        form.hide();
    }
}

// The file this test program is given on its command line (see main), and its text.
std::string GivenFile;
const std::string GivenText = "[B\xE9ton]\r\nk=1.4\r\n";

// The program takes the file named on its command line as the bytes the system gave, without the
// toolkit's own options: this test program was given, after "-style Fusion", a name that
// is not UTF-8 ("caf\xE9" in Latin-1) split at its blank, as an unquoted name comes. The editor
// opens that very file.
TEST(CommandLine, NamesTheFileByTheBytesTheSystemGave)
{
    const auto *app = dynamic_cast<TApplication *>(qApp);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->CommandLineFile(), GivenFile);
    TQuilletForm form(STRATIVO_PROGRAM_FILE, app->CommandLineFile(), nullptr);
    EXPECT_EQ(form.FileName(), GivenFile);
    EXPECT_EQ(form.Editor()->Bytes(), GivenText);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::isolateHome();
    GivenFile = TestSupport::homeFolder().toStdString() + "/caf\xE9 walls.dat";
    const int fd = ::open(GivenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, GivenText.data(), GivenText.size()) != ssize_t(GivenText.size()))
        return 2;
    ::close(fd);

    std::string first = GivenFile.substr(0, GivenFile.rfind(' '));
    char style[] = "-style", fusion[] = "Fusion", second[] = "walls.dat";
    // The application gets the program's arguments; the test framework keeps its own.
    std::vector<char *> arguments{argv[0], style, fusion, first.data(), second, nullptr};
    int count = int(arguments.size()) - 1;
    TApplication app(count, arguments.data());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

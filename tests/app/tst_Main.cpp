#include "Main.h"

#include "MessageBoxCatcher.h"
#include "TestSupport.h"
#include "TxAppPaths.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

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

TEST(MainForm, ExitAndCloseEndTheProgram)
{
    for (const bool byExitButton : {true, false}) {
        TMainForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTimer::singleShot(0, &form, [&form, byExitButton] {
            if (byExitButton)
                QTest::mouseClick(form.findChild<QPushButton *>("Button2"), Qt::LeftButton);
            else
                form.close();
        });
        // Should the program not end, the loop is ended from here with another code.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        EXPECT_EQ(QApplication::exec(), 0) << (byExitButton ? "Exit" : "close");
        EXPECT_FALSE(form.isVisible());
    }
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
    QTest::mouseClick(form.findChild<QPushButton *>("Button3"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), ProgramFolder() + "Help/index.htm");
    EXPECT_EQ(ProgramFolder(), (QCoreApplication::applicationDirPath() + "/").toStdString());
}

} // namespace

#include "tst_Main.moc"

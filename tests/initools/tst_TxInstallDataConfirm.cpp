/*
 * Tests the install-notice dialog TConfirmChangeDlg by driving it with real Qt mouse and key
 * events under GoogleTest. Confirm runs the dialog modally and returns only once it closes, so
 * every test that calls Confirm first arms whenShown. whenShown's zero-delay timer then fires
 * inside that modal loop and acts on the dialog that is shown. The layout test shows the dialog
 * without a modal loop and checks captions, hints and pixel geometry. The parameterised AnswerTest
 * maps each click or key to the TMergeChoice that Confirm returns. The last test runs
 * TIniFileMerger end to end through a dialog factory and checks the merged file and that the
 * dialog was freed.
 */
#include "TestSupport.h"
#include "TxIniFiles.h"
#include "TxInstallDataConfirm.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The user and install sides of one section differ in the value of k and in one extra key each. As
// the expected texts show, a memo holds the lines joined by "\n" with no final line end.
const std::vector<std::string> UserLines{"[Brick]", "k=0.8", "note=mine"};
const std::vector<std::string> InstallLines{"[Brick]", "k=0.77", "ro=1700"};

// Runs `action` on the modal dialog once it is shown and active. A dialog still open
// afterwards is rejected, so that a failing test ends instead of waiting for a click.
void whenShown(std::function<void(QDialog &)> action)
{
    // A zero-delay single shot runs only when an event loop turns. Armed before Confirm, it fires
    // inside the dialog's own modal loop, so the dialog is already on screen.
    QTimer::singleShot(0, [action] {
        // If Confirm returned without showing anything, no modal widget is found. The failure is
        // recorded and the callback ends, so the EXPECT after Confirm still reports its own
        // result.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is shown";
            return;
        }
        // pressKey sends keys to the focus widget, and a window has a focus widget only while it
        // is active. Activating the dialog and waiting for it gives the actions a target.
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog))
            action(*dialog);
        else
            ADD_FAILURE() << "the dialog never became active";
        // Rejecting ends the modal loop, so Confirm returns and the test reports instead of
        // waiting forever for a click.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->reject();
        }
    });
}

// Sends the key to whichever widget holds focus, as a real keypress would reach it, so the
// dialog's own default-button and Escape handling runs. A failed ASSERT_NE returns from this
// helper only, not from the calling test.
void pressKey(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
}

// Shows the dialog without Confirm, so there is no modal loop. Every size and position is checked
// in pixels, relative to each widget's parent.
TEST(TConfirmChangeDlgTest, HasTheNoticeLayout)
{
    TConfirmChangeDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    EXPECT_EQ(dlg.windowTitle(), "Install notice");
    EXPECT_EQ(dlg.size(), QSize(397, 465));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct ButtonCase
    {
        QPushButton *button;
        const char *text;
        const char *hint;
        QPoint at;
    };
    // Each row gives the button, its caption with its & mnemonic, its tooltip and its top-left
    // corner within its own panel. All four buttons share the 95 by 25 size checked below.
    const ButtonCase buttons[] = {
        {dlg.LaterBtn(), "&Decide later", "Decide all later", {172, 8}},
        {dlg.AllBtn(), "&Accept All", "Accept all installed data", {284, 8}},
        {dlg.UserBtn(), "Keep your data", "Keep your data and ignore installed data", {8, 2}},
        {dlg.QVSBtn(), "Use install data", "Replace your data with install data", {8, 8}},
    };
    for (const ButtonCase &c : buttons) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.button->text(), c.text);
        EXPECT_EQ(c.button->toolTip(), c.hint);
        EXPECT_EQ(c.button->geometry(), QRect(c.at, QSize(95, 25)));
    }
    EXPECT_FALSE(dlg.LaterBtn()->icon().isNull());
    EXPECT_FALSE(dlg.AllBtn()->icon().isNull());
    // QVSBtn being the default button is what lets a plain Return choose mcUseInstall in the
    // AnswerTest cases.
    EXPECT_TRUE(dlg.QVSBtn()->isDefault());

    // Top band 39 high; the install part 204 high at the bottom below a 3-pixel splitter; the
    // memos fill their panels below the buttons.
    EXPECT_EQ(dlg.LaterBtn()->parentWidget()->height(), 39);
    EXPECT_EQ(dlg.Splitter1()->handleWidth(), 3);
    QWidget *panel1 = dlg.QVSMemo()->parentWidget();
    QWidget *panel2 = dlg.UserMemo()->parentWidget();
    EXPECT_EQ(panel1->height(), 204);
    // QRect::bottom() is y + height - 1. Equality with the splitter height minus one therefore
    // means the install panel ends on the splitter's last pixel row.
    EXPECT_EQ(panel1->geometry().bottom(), dlg.Splitter1()->height() - 1);
    // Worked numbers: UserMemo starts 30 pixels down in its panel and takes the rest of the
    // height. QVSMemo starts 36 pixels down in the 204-pixel panel, which leaves it 168 pixels
    // high.
    EXPECT_EQ(dlg.UserMemo()->geometry(), QRect(0, 30, panel2->width(), panel2->height() - 30));
    EXPECT_EQ(dlg.QVSMemo()->geometry(), QRect(0, 36, panel1->width(), 204 - 36));
    EXPECT_EQ(panel2->width(), 397);

    // Growing the dialog grows the user's part; the install part keeps its height.
    dlg.resize(397, 600);
    // processEvents lets the layouts apply the resize before the heights are read.
    QApplication::processEvents();
    EXPECT_EQ(panel1->height(), 204);
    EXPECT_EQ(dlg.UserMemo()->height(), panel2->height() - 30);
    dlg.reject();
}

// The dialog is drawn in the windows' design font, starts with the focus on its default
// button, and a memo reached with Tab keeps a caret that reads and selects by keyboard.
TEST(TConfirmChangeDlgTest, UsesTheDesignFontAndMemosShowTheirFocus)
{
    // The font is read before the dialog is shown, so it must be set during construction.
    TConfirmChangeDlg dlg;
    EXPECT_EQ(dlg.font().family(), "MS Sans Serif");
    EXPECT_EQ(dlg.font().pointSize(), 8);
    EXPECT_EQ(dlg.QVSBtn()->font().pointSize(), 8);

    // The callback writes these locals by reference and the test reads them after Confirm. Confirm
    // blocks until the callback has run and the dialog has closed.
    QWidget *startingFocus = nullptr;
    bool reachedMemo = false;
    bool selectedByKeyboard = false;
    whenShown([&](QDialog &) {
        startingFocus = QApplication::focusWidget();
        // Up to ten Tab presses, stopping as soon as the user memo holds focus, so the test does
        // not depend on the exact tab order. Shift+Down then has to select text, which proves the
        // memo keeps a caret the keyboard can move.
        for (int i = 0; i < 10 && !reachedMemo; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reachedMemo = QApplication::focusWidget() == dlg.UserMemo();
        }
        if (reachedMemo) {
            QTest::keyClick(dlg.UserMemo(), Qt::Key_Down, Qt::ShiftModifier);
            selectedByKeyboard = dlg.UserMemo()->textCursor().hasSelection();
        }
        // Closes the dialog so Confirm returns. The choice returned in this test is not checked.
        dlg.reject();
    });
    dlg.Confirm("Install notice: materials.dat", UserLines, InstallLines);
    EXPECT_EQ(startingFocus, dlg.QVSBtn());
    EXPECT_TRUE(reachedMemo);
    EXPECT_TRUE(selectedByKeyboard);
    // Read after the dialog has closed: Confirm leaves the user memo filled with the lines it was
    // given.
    EXPECT_EQ(dlg.UserMemo()->toPlainText(), "[Brick]\nk=0.8\nnote=mine");
}

// The ways a test ends the dialog: a mouse click on each of the four buttons, or a key sent with
// focus where the dialog puts it, in the user memo, or on UserBtn.
enum class Answer {
    LaterBtn,
    AllBtn,
    UserBtn,
    QVSBtn,
    Escape,
    Enter,
    EnterInUserMemo,
    EnterOnUserBtn
};

struct AnswerCase
{
    const char *name;
    Answer answer;
    TMergeChoice choice;
};

// Makes GoogleTest print the case's name in failure messages instead of the struct's raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnswerTest : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnswerTest, ClosesTheDialogWithItsChoice)
{
    TConfirmChangeDlg dlg;
    const Answer answer = GetParam().answer;
    // answer is copied into the lambda. dlg is captured by reference and stays alive because
    // Confirm blocks until the callback has run.
    whenShown([&dlg, answer](QDialog &) {
        switch (answer) {
        case Answer::LaterBtn:
            QTest::mouseClick(dlg.LaterBtn(), Qt::LeftButton);
            break;
        case Answer::AllBtn:
            QTest::mouseClick(dlg.AllBtn(), Qt::LeftButton);
            break;
        case Answer::UserBtn:
            QTest::mouseClick(dlg.UserBtn(), Qt::LeftButton);
            break;
        case Answer::QVSBtn:
            QTest::mouseClick(dlg.QVSBtn(), Qt::LeftButton);
            break;
        case Answer::Escape:
            pressKey(Qt::Key_Escape);
            break;
        case Answer::Enter:
            pressKey(Qt::Key_Return);
            break;
        case Answer::EnterInUserMemo:
            // With focus in the memo, Return must still reach the default button. The memo-text
            // check after Confirm shows the memo did not take the key as a line break.
            dlg.UserMemo()->setFocus();
            pressKey(Qt::Key_Return);
            break;
        case Answer::EnterOnUserBtn:
            // A QDialog push button that takes keyboard focus becomes the default while it holds
            // focus, so Return presses UserBtn and the result is mcKeepUser rather than QVSBtn's
            // choice.
            dlg.UserBtn()->setFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Return);
            break;
        }
    });

    // Confirm shows the two line lists in the memos, runs the modal loop and gives the choice of
    // the button that closed it.
    EXPECT_EQ(dlg.Confirm("Install notice: materials.dat", UserLines, InstallLines),
              GetParam().choice);
    EXPECT_FALSE(dlg.isVisible());
    // The memos never take the Enter as text.
    EXPECT_EQ(dlg.UserMemo()->toPlainText(), "[Brick]\nk=0.8\nnote=mine");
}

// The name generator uses each case's name, which therefore must contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    testing::Values(AnswerCase{"LaterBtn", Answer::LaterBtn, TMergeChoice::mcDecideLater},
                    AnswerCase{"AllBtn", Answer::AllBtn, TMergeChoice::mcAcceptAll},
                    AnswerCase{"UserBtn", Answer::UserBtn, TMergeChoice::mcKeepUser},
                    AnswerCase{"QVSBtn", Answer::QVSBtn, TMergeChoice::mcUseInstall},
                    AnswerCase{"EscapePressesLaterBtn", Answer::Escape,
                               TMergeChoice::mcDecideLater},
                    AnswerCase{"EnterPressesQVSBtn", Answer::Enter, TMergeChoice::mcUseInstall},
                    AnswerCase{"EnterInAMemoPressesQVSBtn", Answer::EnterInUserMemo,
                               TMergeChoice::mcUseInstall},
                    AnswerCase{"EnterOnAFocusedButtonPressesIt", Answer::EnterOnUserBtn,
                               TMergeChoice::mcKeepUser}),
    [](const testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

// One dialog object serves three Confirm calls, so these checks cover what it carries from one
// call to the next. With no choice made yet, the close box gives mcKeepUser. Once QVSBtn has been
// pressed, the close box repeats mcUseInstall.
TEST(TConfirmChangeDlgTest, ShowsTheSectionAndCloseBoxRepeatsTheLastChoice)
{
    TConfirmChangeDlg dlg;
    QString caption;
    QString userText;
    QString installText;
    whenShown([&](QDialog &shown) {
        caption = shown.windowTitle();
        userText = dlg.UserMemo()->toPlainText();
        installText = dlg.QVSMemo()->toPlainText();
        // close() goes through the dialog's close event, as the title bar's close box does, not
        // through any button.
        shown.close();
    });
    // Nothing pressed yet for this file: closing keeps the user's data.
    EXPECT_EQ(dlg.Confirm("Install notice: materials.dat", UserLines, InstallLines),
              TMergeChoice::mcKeepUser);
    EXPECT_EQ(caption, "Install notice: materials.dat");
    EXPECT_EQ(userText, "[Brick]\nk=0.8\nnote=mine");
    EXPECT_EQ(installText, "[Brick]\nk=0.77\nro=1700");

    whenShown([&dlg](QDialog &) { QTest::mouseClick(dlg.QVSBtn(), Qt::LeftButton); });
    EXPECT_EQ(dlg.Confirm("Install notice: materials.dat", UserLines, InstallLines),
              TMergeChoice::mcUseInstall);
    whenShown([](QDialog &shown) { shown.close(); });
    EXPECT_EQ(dlg.Confirm("Install notice: materials.dat", UserLines, InstallLines),
              TMergeChoice::mcUseInstall);
}

// The merge asks through this dialog, as the start-up sets it up.
TEST(TConfirmChangeDlgTest, MergeAsksThroughTheDialog)
{
    // QTemporaryDir deletes the folder and its contents when it goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string user = dir.path().toStdString() + "/materials.dat";
    const std::string install = dir.path().toStdString() + "/install.dat";
    TestSupport::writeFile(QString::fromStdString(user), "[Brick]\nk=0.8\n");
    TestSupport::writeFile(QString::fromStdString(install), "[Brick]\nk=0.77\n");

    QString caption;
    QString installText;
    // Return presses the default QVSBtn, so the merger is told to use the install data.
    whenShown([&](QDialog &shown) {
        caption = shown.windowTitle();
        // Checks that the modal widget is the notice dialog built by the factory. A failed
        // ASSERT_NE returns from this lambda only, and whenShown then rejects the dialog that is
        // still open.
        auto *notice = qobject_cast<TConfirmChangeDlg *>(&shown);
        ASSERT_NE(notice, nullptr);
        installText = notice->QVSMemo()->toPlainText();
        pressKey(Qt::Key_Return);
    });
    // The factory lambda builds a new dialog each time the merger asks the user something. The
    // first argument names an ini file in the temporary folder.
    TIniFileMerger merger(dir.path().toStdString() + "/strativo.ini",
                          [] { return std::make_unique<TConfirmChangeDlg>(); });
    merger.MergeFile(user, install);

    EXPECT_EQ(caption, "Install notice: materials.dat");
    // The install file ended with a line end, but the memo shows none after the last line.
    EXPECT_EQ(installText, "[Brick]\nk=0.77");
    // Reads the user file back after the merge: it holds the install value, and the install file
    // is gone.
    TwIniFile merged(user);
    EXPECT_EQ(merged.ReadText("Brick", "k", ""), "0.77");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(install)));
    // Any TConfirmChangeDlg still among the top-level widgets would mean that the merger kept the
    // dialog the factory gave it.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TConfirmChangeDlg *>(widget), nullptr) << "the dialog was not freed";
}

} // namespace

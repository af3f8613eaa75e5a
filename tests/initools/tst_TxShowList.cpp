/*
 * Tests of the list view form: its fixed design (title, size, position, a tool window with no
 * close button, a dark red word-wrapped note, the list and the OK button with its glyph), that
 * SetItems lists texts in the given order with duplicates kept, how bytes that are not UTF-8
 * appear, and that OK or Enter ends exec with mrOk. The modal tests build a ModalDriver before
 * exec, so its zero-delay timer fires inside the dialog's own event loop.
 */
#include "TxShowList.h"

#include "ModalDriver.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(ShowList, DesignAsSpecified)
{
    TShowListForm form;
    EXPECT_EQ(form.windowTitle(), "List View");
    EXPECT_EQ(form.size(), QSize(213, 277));
    // Equal minimum and maximum sizes mean the form cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_EQ(form.pos(), QPoint(337, 172));
    // Only the window type bits are compared, so other flags do not break the match with Qt::Tool.
    EXPECT_TRUE((form.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.Title()->text(), "Note.");
    EXPECT_TRUE(form.Title()->wordWrap());
    EXPECT_EQ(form.Title()->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(form.Title()->geometry(), QRect(3, 7, 206, 36));
    EXPECT_EQ(form.List()->geometry(), QRect(3, 48, 206, 193));
    EXPECT_EQ(form.OKBtn()->geometry(), QRect(134, 248, 75, 25));
    EXPECT_FALSE(form.OKBtn()->icon().isNull()) << "the OK button has its glyph";
}

TEST(ShowList, ListsTextsInTheOrderGivenAndOkClosesWithOk)
{
    TShowListForm form;
    form.setWindowTitle("Missing materials");
    form.Title()->setText("These materials of the composite are not in the database.");
    form.SetItems({"Zinc", "Brick", "Zinc", "B\xC3\xA9ton"});
    ASSERT_EQ(form.List()->count(), 4);
    EXPECT_EQ(form.List()->item(0)->text(), "Zinc");
    EXPECT_EQ(form.List()->item(1)->text(), "Brick");
    EXPECT_EQ(form.List()->item(2)->text(), "Zinc");
    EXPECT_EQ(form.List()->item(3)->text(), QString::fromUtf8("B\xC3\xA9ton"));

    // The action clicks OK once the form is shown as the active modal window.
    ModalDriver<TShowListForm> driver([](TShowListForm &f) { f.OKBtn()->click(); });
    EXPECT_EQ(form.exec(), TShowListForm::mrOk);
    // ran proves the click happened, not only that exec returned.
    EXPECT_TRUE(driver.ran);
}

TEST(ShowList, NamesThatAreNotUtf8AreShownOneCharacterPerByte)
{
    // Two materials of a Latin-1 file that differ in one accented letter stay apart on screen.
    TShowListForm form;
    // The first two names are single Latin-1 bytes, each shown as one character; the third is
    // valid UTF-8 and shows the same letter as the first.
    form.SetItems({"B\xE9ton", "B\xE8ton", "B\xC3\xA9ton"});
    ASSERT_EQ(form.List()->count(), 3);
    EXPECT_EQ(form.List()->item(0)->text(), QString::fromUtf8("B\u00E9ton"));
    EXPECT_EQ(form.List()->item(1)->text(), QString::fromUtf8("B\u00E8ton"));
    EXPECT_EQ(form.List()->item(2)->text(), QString::fromUtf8("B\u00E9ton"));
}

TEST(ShowList, EnterPressesOk)
{
    TShowListForm form;
    form.SetItems({"a"});
    ModalDriver<TShowListForm> driver([](TShowListForm &f) {
        // Return goes to whichever widget has focus, or to the form when none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f,
                        Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), TShowListForm::mrOk);
}

} // namespace

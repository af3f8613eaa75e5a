/*
 * Exercises the section picker dialog through GoogleTest and QTest: its fixed design,
 * case-insensitive sorting and matching, display of bytes that are not UTF-8, the status line and
 * its optional describer, the filter edit that hides rows, and each way the dialog can close.
 * Tests that need the dialog active run it modally through ShowModal, so checks inside the action
 * see the dialog as the user would. The fixture deletes the settings file before and after each
 * test, so a placement saved by one test cannot move the form in another.
 */
#include "TxIniSelect.h"

#include "ModalDriver.h"
#include "TestSupport.h"
#include "TxAppPaths.h"
#include "TxSettingsStore.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects every row in list order, hidden or not, so it shows the sorted order rather than what
// the filter leaves; Listed below skips hidden rows.
QStringList Shown(const TSelectSectionForm &form)
{
    QStringList items;
    for (int i = 0; i < form.ListBox()->count(); ++i)
        items.append(form.ListBox()->item(i)->text());
    return items;
}

class SelectSection : public ::testing::Test
{
protected:
    // Removing the file here as well as in TearDown means a file left by an earlier run cannot
    // change the size and position checked in DesignAsSpecified.
    void SetUp() override { QFile::remove(QString::fromStdString(SettingsFileName())); }
    void TearDown() override { QFile::remove(QString::fromStdString(SettingsFileName())); }

    // Shows the picker modally, runs `action` on it once it is active and gives the result.
    static int ShowModal(TSelectSectionForm &form, std::function<void(TSelectSectionForm &)> action)
    {
        // The driver is built before exec() so it is in place when the modal loop starts; the
        // EXPECT on ran catches an action that never ran, whose checks would otherwise pass
        // without being made.
        ModalDriver<TSelectSectionForm> driver(std::move(action));
        const int result = form.exec();
        EXPECT_TRUE(driver.ran);
        return result;
    }
};

TEST_F(SelectSection, DesignAsSpecified)
{
    TSelectSectionForm form;
    EXPECT_EQ(form.objectName(), "SelectSectionForm");
    EXPECT_EQ(form.windowTitle(), "Select Item");
    EXPECT_EQ(form.size(), QSize(247, 316));
    EXPECT_EQ(form.pos(), QPoint(332, 185));
    EXPECT_EQ(form.minimumSize(), QSize(155, 142));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.AcceptBtn()->text(), "&Accept");
    EXPECT_EQ(form.CancelBtn()->text(), "&Cancel");
    EXPECT_EQ(form.AcceptBtn()->size(), QSize(47, 21));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The tool bar's height and the buttons' visibility are checked only after the window is
    // exposed, once the layout has been applied.
    EXPECT_EQ(form.findChild<QToolBar *>("ToolBar1")->height(), 23);
    EXPECT_TRUE(form.AcceptBtn()->isVisible()) << "not pushed into the tool bar's overflow";
    EXPECT_TRUE(form.CancelBtn()->isVisible());
    form.hide();
}

TEST_F(SelectSection, ListIsSortedWithoutRegardToCase)
{
    TSelectSectionForm form;
    form.SetItems({"b", "C", "a"});
    EXPECT_EQ(Shown(form), QStringList({"a", "b", "C"}));
    form.SelectItem("C");
    EXPECT_EQ(form.SelectedIndex(), 2);
    EXPECT_EQ(form.SelectedText(), "C");
    // Items equal but for case keep the order they were given in.
    form.SetItems({"brick", "Block", "BRICK", "block"});
    EXPECT_EQ(Shown(form), QStringList({"Block", "block", "brick", "BRICK"}));
    EXPECT_EQ(form.SelectedIndex(), -1) << "a new list starts without a selection";
}

TEST_F(SelectSection, SelectItemMatchesWithoutCaseAndClearsWhenMissing)
{
    TSelectSectionForm form;
    form.SetItems({"Brick, common", "Concrete, dense", "Plaster"});
    form.SelectItem("concrete, DENSE");
    EXPECT_EQ(form.SelectedText(), "Concrete, dense");
    form.SelectItem("");
    EXPECT_EQ(form.SelectedText(), "Concrete, dense") << "an empty text changes nothing";
    // Unlike an empty text, a text that matches nothing clears the old selection.
    form.SelectItem("Timber");
    EXPECT_EQ(form.SelectedIndex(), -1);
    EXPECT_EQ(form.SelectedText(), "");
}

TEST_F(SelectSection, ItemsThatAreNotUtf8ComeBackAsTheirBytes)
{
    TSelectSectionForm form;
    const std::string latin1 = "B\xE9ton cellulaire";
    form.SetItems({"Zinc", latin1, "B\xE8ton", "Asphalt"});
    // Matching ignores the case of the ASCII letters even around a byte that is not UTF-8, and
    // SelectedText gives back the item's original bytes.
    form.SelectItem("b\xE9TON CELLULAIRE");
    EXPECT_EQ(form.SelectedText(), latin1);
    // Shown one character per byte, as the editor shows such a file: names that differ in an
    // accented letter stay apart on screen.
    EXPECT_EQ(Shown(form), QStringList({"Asphalt", "B\u00E8ton", "B\u00E9ton cellulaire", "Zinc"}));
    EXPECT_EQ(form.StatusText(), "B\u00E9ton cellulaire");
}

TEST_F(SelectSection, ActivationSelectsTheFirstItemWhenNoneMatches)
{
    TSelectSectionForm form;
    // The list sorts to Brick, Plaster, and "Timber" clears the selection, so on activation row 0
    // is Brick, not Plaster, which was given first.
    form.SetItems({"Plaster", "Brick"});
    form.SelectItem("Timber");
    const int result = ShowModal(form, [](TSelectSectionForm &f) {
        EXPECT_EQ(f.SelectedIndex(), 0);
        EXPECT_EQ(f.StatusText(), "Brick");
        f.AcceptBtn()->click();
    });
    EXPECT_EQ(result, TSelectSectionForm::mrOk);
    EXPECT_EQ(form.SelectedText(), "Brick");
}

TEST_F(SelectSection, EmptyListAcceptsNothing)
{
    TSelectSectionForm form;
    // Accepting an empty list still gives the OK result, so a caller must check for an empty
    // SelectedText or index -1.
    form.SetItems({});
    const int result = ShowModal(form, [](TSelectSectionForm &f) {
        EXPECT_EQ(f.SelectedIndex(), -1);
        EXPECT_EQ(f.StatusText(), "");
        f.AcceptBtn()->click();
    });
    EXPECT_EQ(result, TSelectSectionForm::mrOk);
    EXPECT_EQ(form.SelectedText(), "");
    EXPECT_EQ(form.SelectedIndex(), -1);
}

TEST_F(SelectSection, StatusDescriberDescribesEachItemTheUserMovesTo)
{
    TSelectSectionForm form;
    form.SetItems({"Brick", "Plaster", "Concrete"});
    form.SelectItem("Concrete");
    // The describer is set before the dialog is shown; the status line uses it for the selection
    // on activation and for each row moved to.
    form.SetStatusDescriber([](const std::string &item) { return "k of " + item; });
    const int result = ShowModal(form, [](TSelectSectionForm &f) {
        EXPECT_EQ(f.StatusText(), "k of Concrete");
        // The sorted list is Brick, Concrete, Plaster, so Down from Concrete lands on Plaster and
        // Home goes back to Brick.
        QTest::keyClick(f.ListBox(), Qt::Key_Down);
        EXPECT_EQ(f.SelectedText(), "Plaster");
        EXPECT_EQ(f.StatusText(), "k of Plaster");
        QTest::keyClick(f.ListBox(), Qt::Key_Home);
        EXPECT_EQ(f.StatusText(), "k of Brick");
        f.CancelBtn()->click();
    });
    EXPECT_EQ(result, TSelectSectionForm::mrCancel);
    // An empty function removes the describer.
    form.SetStatusDescriber({});
    form.SelectItem("Plaster");
    EXPECT_EQ(form.StatusText(), "Plaster") << "without a describer the item itself is shown";
}

TEST_F(SelectSection, DoubleClickAcceptsTheClickedItemAtOnce)
{
    TSelectSectionForm form;
    form.SetItems({"Brick", "Concrete", "Plaster"});
    const int result = ShowModal(form, [](TSelectSectionForm &f) {
        QListWidget *list = f.ListBox();
        const QPoint at = list->visualItemRect(list->item(2)).center();
        // A double click as the desktop sends it: press, release, double-click press, release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The double click alone closes the dialog with OK; no button is pressed.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(result, TSelectSectionForm::mrOk);
    EXPECT_EQ(form.SelectedText(), "Plaster");
}

// One way of closing the dialog: a name for the test id, the action run inside the modal loop and
// the result exec() must return.
struct CloseCase
{
    const char *name;
    std::function<void(TSelectSectionForm &)> close;
    int result;
};

// Lets GoogleTest print a case by its name in test output instead of dumping the struct's bytes.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class SelectSectionClose : public SelectSection, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(SelectSectionClose, GivesItsResultAndSavesThePlacement)
{
    TSelectSectionForm form;
    form.SetItems({"Brick", "Concrete"});
    form.SelectItem("Concrete");
    // The form is moved before it is shown so the saved Left and Top can be compared with known
    // values; every close path, cancel included, must save them.
    form.move(40, 50);
    const int result = ShowModal(form, GetParam().close);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(form.SelectedText(), "Concrete");
    // A fresh store reads the values back after the dialog has closed, so they must have been
    // written when it closed.
    const TSettingsStore store(ProgramSettingsKey());
    EXPECT_EQ(store.ReadInt("SelectSectionForm", "Left", -1), 40);
    EXPECT_EQ(store.ReadInt("SelectSectionForm", "Top", -1), 50);
    EXPECT_EQ(store.ReadInt("SelectSectionForm", "Width", -1), form.width());
}

// A button's Alt key clicks it after a short animation; wait for the window to close.
void PressMnemonic(TSelectSectionForm &form, Qt::Key key)
{
    // The key goes to the focused widget; the loop waits at most 100 times 10 ms, one second, for
    // the dialog to close.
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    for (int i = 0; i < 100 && form.isVisible(); ++i)
        QTest::qWait(10);
}

// Each of the three accept-like ways must return 1 and each cancel-like way 2.
const CloseCase closeCases[] = {
    {"AcceptButton", [](TSelectSectionForm &f) { f.AcceptBtn()->click(); }, 1},
    {"AltA", [](TSelectSectionForm &f) { PressMnemonic(f, Qt::Key_A); }, 1},
    {"Enter", [](TSelectSectionForm &f) { QTest::keyClick(f.ListBox(), Qt::Key_Return); }, 1},
    {"CancelButton", [](TSelectSectionForm &f) { f.CancelBtn()->click(); }, 2},
    {"AltC", [](TSelectSectionForm &f) { PressMnemonic(f, Qt::Key_C); }, 2},
    {"Escape", [](TSelectSectionForm &f) { QTest::keyClick(f.ListBox(), Qt::Key_Escape); }, 2},
};

// Names each instance by its case, as in
// Ways/SelectSectionClose.GivesItsResultAndSavesThePlacement/AltA.
INSTANTIATE_TEST_SUITE_P(Ways, SelectSectionClose, ::testing::ValuesIn(closeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SelectSection, CreationRestoresTheSavedPlacement)
{
    {
        // The store goes out of scope before the form is built, so the form reads values written
        // by a store that is no longer open.
        TSettingsStore store(ProgramSettingsKey());
        store.WriteInt("SelectSectionForm", "Left", 100);
        store.WriteInt("SelectSectionForm", "Top", 120);
        store.WriteInt("SelectSectionForm", "Width", 300);
        store.WriteInt("SelectSectionForm", "Height", 400);
        store.WriteFlag("SelectSectionForm", "Visible", true);
    }
    TSelectSectionForm form;
    EXPECT_EQ(form.pos(), QPoint(100, 120));
    EXPECT_EQ(form.size(), QSize(300, 400));
    EXPECT_FALSE(form.isVisible()) << "visibility is not restored";
}

QStringList Listed(const TSelectSectionForm &form)
{
    QStringList items;
    for (int i = 0; i < form.ListBox()->count(); ++i) {
        if (!form.ListBox()->isRowHidden(i))
            items.append(form.ListBox()->item(i)->text());
    }
    return items;
}

TEST_F(SelectSection, TypingNarrowsTheListAndTheKeysMoveThroughWhatIsListed)
{
    TSelectSectionForm form;
    form.SetItems({"Brick, common", "Concrete, dense", "Plaster", "Block, concrete", "Timber"});
    form.SelectItem("Timber");
    QStringList listed;
    std::string selectedAfterTyping;
    const int result = ShowModal(form, [&](TSelectSectionForm &f) {
        ASSERT_EQ(QApplication::focusWidget(), f.FilterEd()) << "typing goes to the filter";
        // Sorted, the list is Block, concrete; Brick, common; Concrete, dense; Plaster; Timber.
        // "CON" matches without regard to case anywhere in a name, leaving Block, concrete and
        // Concrete, dense; Timber, the selection, is hidden.
        QTest::keyClicks(f.FilterEd(), "CON");
        listed = Listed(f);
        selectedAfterTyping = f.SelectedText();
        // Down in the filter edit moves through listed rows only, from Block, concrete to
        // Concrete, dense; the second Down finds no listed row below.
        QTest::keyClick(f.FilterEd(), Qt::Key_Down);
        EXPECT_EQ(f.StatusText(), "Concrete, dense");
        QTest::keyClick(f.FilterEd(), Qt::Key_Down);
        EXPECT_EQ(f.SelectedText(), "Concrete, dense") << "past the last one listed";
        QTest::keyClick(f.FilterEd(), Qt::Key_Return);
    });
    EXPECT_EQ(listed, QStringList({"Block, concrete", "Concrete, dense"}));
    EXPECT_EQ(selectedAfterTyping, "Block, concrete") << "the hidden selection gave way";
    EXPECT_EQ(result, TSelectSectionForm::mrOk);
    EXPECT_EQ(form.SelectedText(), "Concrete, dense");
    // Concrete, dense is third in the whole sorted list, though second of those listed.
    EXPECT_EQ(form.SelectedIndex(), 2) << "positions stay those of the whole list";
}

TEST_F(SelectSection, FilterThatMatchesNothingSelectsNothingAndIsClearedByNewItems)
{
    TSelectSectionForm form;
    form.SetItems({"Brick", "Plaster"});
    form.SelectItem("Plaster");
    form.SetFilter("plas");
    EXPECT_EQ(form.SelectedText(), "Plaster") << "a selection still listed stays";
    // "zz" hides both rows, so the selection and the status line are cleared.
    form.SetFilter("zz");
    EXPECT_EQ(form.ListedCount(), 0);
    EXPECT_EQ(form.SelectedIndex(), -1);
    EXPECT_EQ(form.StatusText(), "");
    // Selecting an item the filter hides lists everything again.
    form.SelectItem("Brick");
    EXPECT_EQ(form.FilterEd()->text(), "");
    EXPECT_EQ(form.ListedCount(), 2);
    EXPECT_EQ(form.SelectedText(), "Brick");
    // Only Brick contains a "b", so one row stays listed until SetItems clears the filter.
    form.SetFilter("b");
    ASSERT_EQ(form.ListedCount(), 1);
    form.SetItems({"Brick", "Plaster", "Slab"});
    EXPECT_EQ(form.FilterEd()->text(), "");
    EXPECT_EQ(Listed(form), QStringList({"Brick", "Plaster", "Slab"}));
}

} // namespace

// The in-place editor on a draw grid whose cells live in a map behind OnGetEditText and
// OnSetEditText: keys, mouse, clipboard and focus as the user drives them, and when the cell's
// text is read and written.

#include "TxGrids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// An editor that counts its beeps instead of sounding them.
class ProbeEditor : public TxInplaceEdit
{
public:
    // Counts calls to Beep. Each test gets a fresh editor from NewEditor, so the count starts at
    // zero. Tests compare it with the number of refused keys, length overruns or range corrections
    // they caused.
    int beeps = 0;

protected:
    // Replaces the sound with a count. The tests can then check that a refused character, a length
    // overrun or an out-of-range commit beeps exactly once, and that read-only edits stay silent.
    void Beep() override { ++beeps; }
};

// A draw grid whose cells are texts in a map, with the overridables the editor asks.
class CellGrid : public TxDrawGrid
{
public:
    // Ties the grid's text callbacks to the map. Reads fill the editor from cells, and every store
    // both updates cells and appends to stores.
    CellGrid()
    {
        OnGetEditText = [this](TxDrawGrid *, int32_t c, int32_t r, QString &v) {
            // operator[] inserts an empty QString for a missing cell. Reading an empty cell
            // therefore creates its entry; cell() below avoids this by using find.
            v = cells[{c, r}];
        };
        OnSetEditText = [this](TxDrawGrid *, int32_t c, int32_t r, const QString &v) {
            cells[{c, r}] = v;
            // Keeps every stored text in call order. Typing "xy" after "alpha" leaves {"alphax",
            // "alphaxy"}, which is how the tests show that each keystroke is stored at once.
            stores.push_back(v.toStdString());
        };
    }
    std::map<std::pair<int32_t, int32_t>, QString> cells;
    std::vector<std::string> stores;
    // Returned by EditLengthLimit. Zero is the default. The tests set 7 to cap the text at seven
    // characters, and -1 where they expect CanModify() to be false and every change to be refused.
    int lengthLimit = 0;
    // Asked by AcceptsEditKey for each typed character. When left empty, every character is
    // accepted.
    std::function<bool(QChar)> acceptKey;

    // The static_cast is only valid because NewEditor below always creates a ProbeEditor.
    ProbeEditor *editor() const { return static_cast<ProbeEditor *>(InplaceEditor()); }
    // Looks the cell up without inserting it. A cell that was never written reads as an empty
    // QString.
    QString cell(int32_t col, int32_t row) const
    {
        const auto it = cells.find({col, row});
        return it == cells.end() ? QString() : it->second;
    }

protected:
    // Makes every editor the grid opens a ProbeEditor, so beeps can be counted.
    TxInplaceEdit *NewEditor() override { return new ProbeEditor; }
    int EditLengthLimit() override { return lengthLimit; }
    bool AcceptsEditKey(QChar key) override { return acceptKey ? acceptKey(key) : true; }
};

class EditorTest : public testing::Test
{
protected:
    // Builds a fixed layout: no border, no scroll bars, 20 rows, 320x102 pixels. Cell bounds, page
    // sizes and scrolled positions are then the same on every run. The QLineEdit is a second focus
    // target outside the grid, and three cells get known texts.
    void SetUp() override
    {
        // The layout and both widgets are parented to host, so they are destroyed with the
        // fixture.
        auto *layout = new QVBoxLayout(&host);
        grid = new CellGrid;
        grid->SetBorderStyle(TxCustomGrid::bsNone);
        grid->SetScrollBars(TxCustomGrid::ssNone);
        grid->SetRowCount(20);
        grid->setFixedSize(320, 102);
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->cells[{1, 1}] = "alpha";
        grid->cells[{2, 1}] = "beta";
        grid->cells[{1, 2}] = "gamma";
    }
    // Waits for the host window to become active before giving the grid focus. The processEvents
    // call lets the focus change land before hasFocus is checked.
    void show()
    {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(grid->hasFocus());
    }
    // Opens the editor on the current cell as F2 does: text loaded, caret at its end.
    void open()
    {
        // F2 on the grid opens the editor on the current cell. Unless a test moves it, that is (1,
        // 1), "alpha".
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_NE(ed(), nullptr);
        ASSERT_TRUE(ed()->isVisible());
        ASSERT_TRUE(ed()->hasFocus());
    }
    // Returns the grid's current editor, which can be null before one has been opened.
    ProbeEditor *ed() { return grid->editor(); }
    // Sends the keys straight to the editor widget rather than to the grid.
    void type(const QString &keys) { QTest::keyClicks(ed(), keys); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(ed(), k, mods); }
    // Cell centre in viewport coordinates. It is used for mouse events sent to grid->viewport().
    QPoint centre(int32_t col, int32_t row) { return grid->CellBounds(col, row).center(); }

    QWidget host;
    CellGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

// ---- loading and storing --------------------------------------------------------------------

TEST_F(EditorTest, OpensOverTheCellWithItsTextSelectedAndTheColumnsFormat)
{
    // The column format is set before the editor opens, so the editor picks it up when it loads.
    // Return opens the editor like F2, but with the whole text selected.
    grid->SetColFormatStr(2, "%0.1f");
    show();
    grid->MoveCurrent(2, 1, true, true);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(ed()->isVisible());
    EXPECT_EQ(ed()->geometry(), grid->CellBounds(2, 1));
    EXPECT_EQ(ed()->text(), "beta");
    EXPECT_EQ(ed()->selectedText(), "beta");
    EXPECT_EQ(ed()->FormatStr(), "%0.1f");
    EXPECT_EQ(grid->EditCol(), 2);
    EXPECT_EQ(grid->EditRow(), 1);
    EXPECT_FALSE(ed()->Modified());
    EXPECT_EQ(ed()->EnterText(), "beta");
    EXPECT_FALSE(ed()->hasFrame());
    // Checks a flag bit of the policy, so it passes only if the editor is skipped by Tab focus
    // chaining.
    EXPECT_FALSE(ed()->focusPolicy() & Qt::TabFocus) << "not a tab stop";
}

TEST_F(EditorTest, TypingReachesTheCellAtOnceCharacterByCharacter)
{
    show();
    open();
    type("xy");
    // One store per character: the text is written to the cell before Enter is pressed.
    EXPECT_THAT(grid->stores, ElementsAre("alphax", "alphaxy"));
    EXPECT_EQ(grid->cell(1, 1), "alphaxy");
    key(Qt::Key_Backspace);
    EXPECT_EQ(grid->cell(1, 1), "alphax");
}

TEST_F(EditorTest, TextTheProgramSetsIsNoEdit)
{
    show();
    open();
    // Clears the two stores made by opening, so that only stores caused by setText and
    // LoadFromGrid would show.
    grid->stores.clear();
    ed()->setText("program");
    ed()->LoadFromGrid();
    EXPECT_TRUE(grid->stores.empty());
}

TEST_F(EditorTest, EnterStoresThenDoSetDataAndAsksForTheCellAgain)
{
    show();
    std::vector<std::string> events;
    // Replacing OnSetEditText here means cells is no longer updated during this test; only the
    // event order is checked.
    grid->OnSetEditText = [&](TxDrawGrid *, int32_t, int32_t, const QString &v) {
        events.push_back("SetEditText " + v.toStdString());
    };
    grid->OnDoSetData = [&](TxDrawGrid *, int32_t c, int32_t r) {
        events.push_back("DoSetData " + std::to_string(c) + "," + std::to_string(r));
    };
    grid->OnSelectCell
        = [&](TxDrawGrid *, int32_t, int32_t, bool &) { events.push_back("SelectCell"); };
    open();
    key(Qt::Key_Return);
    // Enter stores the text first, then calls OnDoSetData for the edited cell, and only then runs
    // cell selection.
    EXPECT_THAT(events, ElementsAre("SetEditText alpha", "DoSetData 1,1", "SelectCell"));
    EXPECT_FALSE(grid->Editing());
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->EditCol(), -1);
}

TEST_F(EditorTest, CommitTakesTheColumnsFormatAgainAndValidates)
{
    show();
    open();
    ed()->selectAll();
    // Column 1 has no format yet, so any character is accepted while typing.
    type("12x"); // "%S": any character
    EXPECT_EQ(ed()->text(), "12x");
    // The format is changed after typing, so the value is checked against the new format only when
    // Enter commits it.
    grid->SetColFormatStr(1, "%0.2f");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->cell(1, 1), "12x") << "unreadable text is stored as typed";
    grid->cells[{1, 1}] = "";
    // With the cell cleared, Return opens an empty editor. "3.5" is then reformatted by "%0.2f" to
    // "3.50" when stored.
    QTest::keyClick(grid, Qt::Key_Return);
    type("3.5");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->cell(1, 1), "3.50");
}

TEST_F(EditorTest, OutOfRangeValueIsCorrectedStoredAndTheEditorClosesWithABeep)
{
    grid->SetColFormatStr(1, "%0.1f");
    show();
    open();
    // The range is set on the open editor. A commit of 50 is corrected to the upper bound 10 and
    // formatted by "%0.1f" as "10.0".
    ed()->SetRangeLo(0);
    ed()->SetRangeHi(10);
    ed()->selectAll();
    type("50");
    // Clicking another cell commits the edit. The current cell moves to column 2 even though the
    // value had to be corrected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 2));
    EXPECT_EQ(grid->cell(1, 1), "10.0");
    EXPECT_EQ(ed()->beeps, 1);
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(EditorTest, ZeroPointZeroInATextColumnSurvivesACommit)
{
    // The column has no format, so "0.0" must come back unchanged rather than be rewritten as a
    // number.
    grid->cells[{1, 1}] = "0.0";
    show();
    open();
    key(Qt::Key_Return);
    EXPECT_EQ(grid->cell(1, 1), "0.0");
}

TEST_F(EditorTest, FailedStoreStillClosesTheEditorAndPassesTheErrorOn)
{
    show();
    open();
    // The store throws, so the editor cannot write the text back.
    grid->OnSetEditText = [](TxDrawGrid *, int32_t, int32_t, const QString &) {
        throw std::runtime_error("store failed");
    };
    // The exception reaches the caller of HideEditor, yet the editor is hidden and the edit
    // position is reset to (-1, -1) anyway.
    EXPECT_THROW(grid->HideEditor(), std::runtime_error);
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_EQ(grid->EditCol(), -1);
    EXPECT_EQ(grid->EditRow(), -1);
}

TEST_F(EditorTest, ReloadTakesTheCellsTextWithoutStoringTheEditors)
{
    show();
    open();
    // Typing "zz" stores "alphazz" in the cell. The stores are cleared after it, so only what
    // ReloadEditor does is checked.
    type("zz");
    grid->stores.clear();
    grid->cells[{1, 1}] = "from program";
    grid->ReloadEditor();
    EXPECT_EQ(ed()->text(), "from program");
    EXPECT_TRUE(grid->stores.empty());
}

// ---- keys -----------------------------------------------------------------------------------

struct MoveKeyCase
{
    const char *name;
    bool alwaysShow;
    // Caret position within "mid", from 0 to 3. A value of -1 selects all the text instead.
    int caret; // -1: all text selected
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // Expected current cell after the key: X is the column and Y the row.
    CellPoint expected;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const MoveKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// The editor is open on (2, 2) over "mid", three characters.
const MoveKeyCase moveKeyCases[] = {
    {"UpMovesARow", false, 3, Qt::Key_Up, {}, {2, 1}},
    {"DownMovesARow", false, 0, Qt::Key_Down, {}, {2, 3}},
    {"PageDownMovesAPage", false, 1, Qt::Key_PageDown, {}, {2, 6}},
    {"RightAtTheEndStaysWithoutAlwaysShow", false, 3, Qt::Key_Right, {}, {2, 2}},
    {"RightAtTheEndMovesWithAlwaysShow", true, 3, Qt::Key_Right, {}, {3, 2}},
    {"RightInsideTheTextStays", true, 1, Qt::Key_Right, {}, {2, 2}},
    {"RightWithAllSelectedMoves", true, -1, Qt::Key_Right, {}, {3, 2}},
    {"CtrlRightMovesFromInsideTheText", true, 1, Qt::Key_Right, Qt::ControlModifier, {4, 2}},
    {"LeftAtTheStartMovesWithAlwaysShow", true, 0, Qt::Key_Left, {}, {1, 2}},
    {"LeftAtTheStartStaysWithoutAlwaysShow", false, 0, Qt::Key_Left, {}, {2, 2}},
    {"HomeAtTheStartMovesWithAlwaysShow", true, 0, Qt::Key_Home, {}, {1, 2}},
    {"EndInsideTheTextStays", true, 2, Qt::Key_End, {}, {2, 2}},
};

// Runs the EditorTest fixture once for each row of moveKeyCases.
class EditorMoveKeyTest : public EditorTest, public testing::WithParamInterface<MoveKeyCase>
{
};

TEST_P(EditorMoveKeyTest, CurrentCellAfterTheKey)
{
    const MoveKeyCase &c = GetParam();
    grid->cells[{2, 2}] = "mid";
    // xgoAlwaysShowEditor makes the arrow keys at the text's edges move the cell, as the table
    // shows.
    if (c.alwaysShow)
        grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    show();
    grid->MoveCurrent(2, 2, true, true);
    open();
    if (c.caret < 0)
        ed()->selectAll();
    else
        ed()->setCursorPosition(c.caret);
    key(c.key, c.mods);
    EXPECT_EQ(grid->CurCol(), c.expected.X);
    EXPECT_EQ(grid->CurRow(), c.expected.Y);
    // The case counts as a move when the expected cell is not the starting cell (2, 2).
    const bool moved = !(c.expected == CellPoint{2, 2});
    // Staying in the cell keeps editor mode. Moving keeps it only with xgoAlwaysShowEditor.
    EXPECT_EQ(grid->Editing(), !moved || c.alwaysShow) << "a move ends editor mode";
}

// The case name becomes the test name, so each name in the table must be a valid gtest identifier:
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, EditorMoveKeyTest, testing::ValuesIn(moveKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorTest, MovingWithAlwaysShowLoadsTheNextCell)
{
    show();
    // Setting the option opens the editor at once on (1, 1) with all text selected, which is why
    // no open() call is needed.
    grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    ASSERT_TRUE(ed()->isVisible());
    type("!");
    // Down stores "!" to (1, 1) and then loads "gamma" from (1, 2) into the same editor, which
    // moves over that cell.
    key(Qt::Key_Down);
    EXPECT_EQ(grid->cell(1, 1), "!") << "all text was selected: the typed text replaced it";
    EXPECT_EQ(ed()->text(), "gamma");
    EXPECT_EQ(ed()->geometry(), grid->CellBounds(1, 2));
    EXPECT_TRUE(ed()->hasFocus());
}

TEST_F(EditorTest, F2InTheOpenEditorPutsTheCaretAtTheEnd)
{
    show();
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(ed()->selectedText(), "alpha");
    int downs = 0;
    // Set after the editor opened, so only the F2 sent to the editor is counted. The sender is the
    // grid, not the editor.
    grid->OnKeyDown = [&](TxCustomGrid *sender, int &, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, grid);
        ++downs;
    };
    key(Qt::Key_F2);
    EXPECT_FALSE(ed()->hasSelectedText());
    // 5 is the length of "alpha": F2 clears the selection and puts the caret after the last
    // character.
    EXPECT_EQ(ed()->cursorPosition(), 5);
    EXPECT_EQ(downs, 1);
}

TEST_F(EditorTest, EnterWithAlwaysShowTogglesTheSelection)
{
    show();
    grid->SetOptions(grid->Options() | xgoAlwaysShowEditor);
    ASSERT_EQ(ed()->selectedText(), "alpha");
    // With xgoAlwaysShowEditor, Return does not close the editor. A full selection becomes a caret
    // at the end.
    key(Qt::Key_Return);
    EXPECT_TRUE(ed()->isVisible());
    EXPECT_FALSE(ed()->hasSelectedText());
    EXPECT_EQ(ed()->cursorPosition(), 5);
    key(Qt::Key_Return);
    EXPECT_EQ(ed()->selectedText(), "alpha");
    // A caret in the middle of the text also goes back to a full selection on Return, just as a
    // caret at the end does.
    ed()->setCursorPosition(2);
    key(Qt::Key_Return);
    EXPECT_EQ(ed()->selectedText(), "alpha");
}

TEST_F(EditorTest, TabWithTabsMovesToTheNextCell)
{
    // xgoTabs gives Tab to the grid for moving between cells instead of moving the focus.
    grid->SetOptions(grid->Options() | xgoTabs | xgoAlwaysShowEditor);
    show();
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_EQ(ed()->text(), "beta");
    // Shift+Tab arrives as Key_Backtab, which moves back one column and keeps the focus in the
    // editor.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->CurCol(), 1);
    EXPECT_TRUE(ed()->hasFocus());
}

TEST_F(EditorTest, KeysReachTheGridsEventsWithTheGridAsSender)
{
    show();
    std::vector<std::string> log;
    // Each handler checks that the grid is the sender even though the key went to the editor.
    grid->OnKeyDown = [&](TxCustomGrid *s, int &k, Qt::KeyboardModifiers) {
        EXPECT_EQ(s, grid);
        log.push_back("down " + std::to_string(k));
    };
    grid->OnKeyPress = [&](TxCustomGrid *s, QChar &c) {
        EXPECT_EQ(s, grid);
        log.push_back(std::string("press ") + char(c.unicode()));
    };
    grid->OnKeyUp = [&](TxCustomGrid *s, int &k, Qt::KeyboardModifiers) {
        EXPECT_EQ(s, grid);
        log.push_back("up " + std::to_string(k));
    };
    open();
    log.clear();
    key(Qt::Key_Q);
    // 81 is the value of Qt::Key_Q. Without Shift the character passed to OnKeyPress is lowercase,
    // and the order is down, press, up.
    EXPECT_THAT(log, ElementsAre("down 81", "press q", "up 81"));
}

TEST_F(EditorTest, EscapeReachesTheGridButCancelsNothingAndNoDialog)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    // A separate grid in a dialog, so Escape and Return could reach the dialog's reject and
    // default-button handling.
    auto *g = new CellGrid;
    auto *cancel = new QPushButton("Cancel", &dialog);
    layout->addWidget(g);
    layout->addWidget(cancel);
    int rejected = 0;
    QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });
    g->cells[{1, 1}] = "keep";
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_TRUE(g->editor()->hasFocus());
    std::vector<int> downs;
    // Set after F2, so only the keys sent to the editor are logged.
    g->OnKeyDown = [&](TxCustomGrid *, int &k, Qt::KeyboardModifiers) { downs.push_back(k); };
    // The caret is at the end after F2, so "s" is appended, giving "keeps".
    QTest::keyClicks(g->editor(), "s");
    QTest::keyClick(g->editor(), Qt::Key_Escape);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(g->editor()->text(), "keeps") << "Escape undoes nothing in the editor";
    // Escape is still passed to the grid's OnKeyDown, even though neither the editor nor the
    // dialog reacts to it.
    EXPECT_THAT(downs, ElementsAre(int(Qt::Key_S), int(Qt::Key_Escape)));
    QTest::keyClick(g->editor(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter is the grid's, not the default button's";
    // The dialog is closed before it goes out of scope.
    dialog.reject();
}

TEST_F(EditorTest, RefusedCharacterBeepsAndChangesNothing)
{
    // Accepts digits only, so "a" is refused and "1" is appended.
    grid->acceptKey = [](QChar c) { return c.isDigit(); };
    show();
    open();
    type("a1");
    EXPECT_EQ(ed()->text(), "alpha1");
    EXPECT_EQ(ed()->beeps, 1);
}

TEST_F(EditorTest, DeleteOnTheGridLeavesTheCellAlone)
{
    show();
    // A Delete press built by hand and sent directly to the grid while no editor is open.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(grid, &press);
    // Delete on the grid neither opens the editor nor clears the cell.
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(grid->cell(1, 1), "alpha");
    open();
    ed()->setCursorPosition(0);
    // The same Delete event sent directly to the editor, with the caret at 0, removes the "a" and
    // is stored at once.
    QKeyEvent inEditor(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(ed(), &inEditor);
    EXPECT_EQ(grid->cell(1, 1), "lpha") << "in the editor Delete removes one character";
}

// ---- read-only cells ------------------------------------------------------------------------

struct ReadOnlyCase
{
    const char *name;
    // Takes the base fixture type, so the table can be built outside ReadOnlyTest.
    std::function<void(EditorTest &)> action;
};

void PrintTo(const ReadOnlyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Public wrappers around EditorTest's protected helpers, so the free lambdas in readOnlyCases can
// call them through a cast.
class ReadOnlyTest : public EditorTest, public testing::WithParamInterface<ReadOnlyCase>
{
public:
    void keyOn(Qt::Key k, Qt::KeyboardModifiers mods = {}) { key(k, mods); }
    void typeOn(const QString &t) { type(t); }
    ProbeEditor *editor() { return ed(); }
};

// Each lambda casts the fixture to ReadOnlyTest. This is valid because only ReadOnlyTest instances
// run these cases.
const ReadOnlyCase readOnlyCases[] = {
    {"Typing", [](EditorTest &t) { static_cast<ReadOnlyTest &>(t).typeOn("xyz"); }},
    {"Backspace", [](EditorTest &t) { static_cast<ReadOnlyTest &>(t).keyOn(Qt::Key_Backspace); }},
    {"Delete",
     [](EditorTest &t) {
         auto &r = static_cast<ReadOnlyTest &>(t);
         r.editor()->setCursorPosition(0);
         QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
         QApplication::sendEvent(r.editor(), &e);
     }},
    {"ShiftInsert",
     [](EditorTest &t) {
         static_cast<ReadOnlyTest &>(t).keyOn(Qt::Key_Insert, Qt::ShiftModifier);
     }},
    {"CtrlV",
     [](EditorTest &t) { static_cast<ReadOnlyTest &>(t).keyOn(Qt::Key_V, Qt::ControlModifier); }},
    {"CtrlX",
     [](EditorTest &t) {
         auto &r = static_cast<ReadOnlyTest &>(t);
         r.editor()->selectAll();
         r.keyOn(Qt::Key_X, Qt::ControlModifier);
     }},
};

TEST_P(ReadOnlyTest, ChangesNothingSilently)
{
    // -1 makes the editor read-only as far as CanModify reports. The clipboard holds text so that
    // a paste would have something to insert.
    grid->lengthLimit = -1;
    QApplication::clipboard()->setText("pasted");
    show();
    open();
    EXPECT_FALSE(ed()->CanModify());
    GetParam().action(*this);
    EXPECT_EQ(ed()->text(), "alpha");
    EXPECT_EQ(grid->cell(1, 1), "alpha");
    EXPECT_TRUE(grid->stores.empty());
    // Refused changes in a read-only cell make no sound, unlike refused characters.
    EXPECT_EQ(ed()->beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyTest, testing::ValuesIn(readOnlyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorTest, ReadOnlyCellStillBeepsForARefusedCharacter)
{
    // Both rules apply: the cell is read-only and only digits are accepted. The refused character
    // still beeps.
    grid->lengthLimit = -1;
    grid->acceptKey = [](QChar c) { return c.isDigit(); };
    show();
    open();
    type("a");
    EXPECT_EQ(ed()->beeps, 1);
    EXPECT_EQ(ed()->text(), "alpha");
}

// The actions of the editor's context menu, by their labels.
std::map<std::string, bool> menuActions(TxInplaceEdit *editor)
{
    // Sends a context menu event and finds the QMenu the editor created as its child.
    struct Opener : TxInplaceEdit
    {
        static QMenu *menuOf(TxInplaceEdit *e, const QPoint &at)
        {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, e->mapToGlobal(at));
            QApplication::sendEvent(e, &event);
            return e->findChild<QMenu *>();
        }
    };
    std::map<std::string, bool> result;
    // The point is inside the editor, near its top-left corner.
    QMenu *menu = Opener::menuOf(editor, QPoint(2, 2));
    if (!menu)
        return result;
    // Labels are reduced to the part before the tab, which holds the shortcut, with the '&'
    // mnemonic markers removed. "&Copy\tCtrl+C" becomes "Copy".
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            result[a->text().section('\t', 0, 0).remove('&').toStdString()] = a->isEnabled();
    menu->close();
    // Deleting the menu keeps a later call's findChild from finding this one instead of the new
    // menu.
    delete menu;
    return result;
}

TEST_F(EditorTest, ContextMenuOfAReadOnlyCellOffersNoCutPasteOrDelete)
{
    QApplication::clipboard()->setText("pasted");
    show();
    open();
    ed()->selectAll();
    auto writable = menuActions(ed());
    EXPECT_TRUE(writable["Cut"]);
    EXPECT_TRUE(writable["Paste"]);
    EXPECT_TRUE(writable["Delete"]);
    key(Qt::Key_Escape);
    // The read-only limit only takes effect when the editor reloads from the grid.
    grid->lengthLimit = -1;
    grid->ReloadEditor();
    ed()->selectAll();
    auto readOnly = menuActions(ed());
    EXPECT_FALSE(readOnly["Cut"]);
    EXPECT_FALSE(readOnly["Paste"]);
    EXPECT_FALSE(readOnly["Delete"]);
    EXPECT_TRUE(readOnly["Copy"]);
    // Read-only here is the editor's own rule: QLineEdit's read-only flag stays unset, yet the
    // menu still disables Cut, Paste and Delete.
    EXPECT_FALSE(ed()->isReadOnly()) << "the control itself is left as it was";
}

TEST_F(EditorTest, LengthLimitOfTheGridRestrictsTyping)
{
    grid->lengthLimit = 7;
    show();
    open();
    type("123");
    // "alpha" plus "12" reaches the limit of seven characters. The "3" is refused with a single
    // beep.
    EXPECT_EQ(ed()->text(), "alpha12");
    EXPECT_EQ(ed()->beeps, 1);
}

// ---- mouse, wheel and focus -----------------------------------------------------------------

// A left click with the message times given; QTest keeps its own clicks far apart.
void clickAt(QWidget *w, QPoint p, ulong time)
{
    // Sends a press and then a release. The release carries no buttons still held and is stamped 5
    // ms after the press.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        e.setTimestamp(type == QEvent::MouseButtonPress ? time : time + 5);
        QApplication::sendEvent(w, &e);
    }
}

TEST_F(EditorTest, QuickClickIntoTheEditorThatAClickOpenedSelectsAWord)
{
    grid->cells[{1, 1}] = "two words";
    show();
    int doubles = 0;
    grid->OnDblClick = [&](TxCustomGrid *) { ++doubles; };
    const ulong t = 100000;
    // The click lands on the current cell (1, 1) and opens the editor, which records the click's
    // time.
    clickAt(grid->viewport(), centre(1, 1), t);
    ASSERT_TRUE(ed()->isVisible());
    EXPECT_EQ(ed()->ClickTime(), t);
    const QPoint inWord(ed()->width() - 8, ed()->height() / 2);
    // The second click comes 20 ms inside the double-click interval and falls over the second word
    // of "two words". It selects that word and reports a double click to the grid.
    clickAt(ed(), inWord, t + QApplication::doubleClickInterval() - 20);
    EXPECT_EQ(ed()->selectedText(), "words");
    EXPECT_EQ(doubles, 1) << "the grid hears of the double click";
    EXPECT_EQ(ed()->ClickTime(), 0u);
    // This click is also inside the interval from t, but ClickTime was reset to 0, so it only
    // places the caret.
    clickAt(ed(), QPoint(4, ed()->height() / 2), t + 50);
    EXPECT_FALSE(ed()->hasSelectedText()) << "the click time is used once";
    EXPECT_EQ(doubles, 1);
}

TEST_F(EditorTest, SlowClickIntoTheEditorPlacesTheCaret)
{
    show();
    const ulong t = 200000;
    clickAt(grid->viewport(), centre(1, 1), t);
    ASSERT_TRUE(ed()->isVisible());
    // This click comes 20 ms after the double-click interval has passed, so no word is selected.
    clickAt(ed(), QPoint(ed()->width() - 4, ed()->height() / 2),
            t + QApplication::doubleClickInterval() + 20);
    EXPECT_FALSE(ed()->hasSelectedText());
}

TEST_F(EditorTest, WheelInTheEditorMovesTheCurrentRow)
{
    show();
    open();
    const QPoint p = ed()->rect().center();
    // A delta of -120 is one wheel step downwards.
    QWheelEvent e(p, ed()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(ed(), &e);
    // The wheel moves the current row from 1 to 2. Nothing was typed, so the stored text is
    // unchanged.
    EXPECT_EQ(grid->CurRow(), 2);
    EXPECT_EQ(grid->cell(1, 1), "alpha");
}

TEST_F(EditorTest, FocusToAnotherControlStoresClosesAndEndsEditorMode)
{
    show();
    int exits = 0;
    grid->OnExit = [&](TxCustomGrid *) { ++exits; };
    open();
    type("!");
    // Moving the focus to a widget outside the grid commits "alpha!", hides the editor and raises
    // OnExit once.
    other->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(grid->cell(1, 1), "alpha!");
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(exits, 1);
}

TEST_F(EditorTest, AnotherWindowTakingTheFocusLeavesTheEditorOpen)
{
    show();
    open();
    type("!");
    // A separate top-level window takes activation, not a widget in the host.
    QWidget popup;
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_TRUE(ed()->isVisible());
    EXPECT_TRUE(grid->Editing());
    popup.hide();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Once the host is active again the focus returns to the editor, and the typed text is still
    // there.
    EXPECT_TRUE(ed()->hasFocus());
    EXPECT_EQ(ed()->text(), "alpha!");
}

TEST_F(EditorTest, ScrollingMovesTheEditorWithItsCell)
{
    // Twenty columns, so the grid can scroll horizontally to left columns 3 and 5.
    grid->SetColCount(20);
    show();
    grid->MoveCurrent(3, 3, true, true);
    open();
    grid->SetTopLeft(2, 2);
    EXPECT_EQ(ed()->geometry(), grid->CellBounds(3, 3));
    // Pins the absolute position the fixture's fixed size and default cell sizes give for (3, 3)
    // with (2, 2) at the top-left.
    EXPECT_EQ(ed()->geometry().topLeft(), QPoint(130, 34));
    EXPECT_TRUE(ed()->hasFocus());
    // With column 5 at the left, column 3 is scrolled out of view. The editor hides and the grid
    // takes the focus.
    grid->SetTopLeft(5, 2);
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_TRUE(grid->hasFocus()) << "the hidden editor gave the focus back";
    // Scrolling column 3 back into view shows the editor again and gives it the focus back.
    grid->SetTopLeft(3, 2);
    EXPECT_TRUE(ed()->isVisible());
    EXPECT_TRUE(ed()->hasFocus());
}

} // namespace

namespace {

TEST_F(EditorTest, CellStaysPaintedWhenAHandlerKeepsTheEditorClosed)
{
    // Vetoes showing the editor on every cell, while OnDrawCell fills each cell red.
    grid->OnCanEditShow = [](TxDrawGrid *, int32_t, int32_t, bool &can) { can = false; };
    grid->OnDrawCell = [](TxDrawGrid *s, int32_t, int32_t, const QRect &rect, TxGridDrawState) {
        s->Canvas()->fillRect(rect, Qt::red);
    };
    show();
    // A typed character enters editor mode even though the handler keeps the editor hidden.
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_TRUE(grid->Editing());
    // Written to pass whether or not an editor object was created.
    ASSERT_FALSE(ed() && ed()->isVisible());
    const QImage img = grid->viewport()->grab().toImage();
    // The cell under the hidden editor must still be painted by OnDrawCell.
    EXPECT_EQ(img.pixel(grid->CellBounds(1, 1).center()), QColor(Qt::red).rgb());
}

} // namespace

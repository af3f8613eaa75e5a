/*
 * Drives the composite designer window with simulated mouse clicks and keys, in a temporary folder
 * holding a small materials database and a composites database. The designer opens its modal
 * windows from inside other modal loops, so timer-polling drivers answer them. Every result it
 * shows or writes is compared with expect, an independent calculation of resistance, heat
 * capacity, thickness and resistance fraction that rounds each value the way its column or field
 * shows it. Further tests cover stored settings, the file lock, locales, names stored as Latin-1
 * bytes and database values that are not numbers.
 */
#include "TxCompositeEd.h"

#include "Application.h"
#include "DataFileLock.h"
#include "Main.h"
#include "MessageBoxCatcher.h"
#include "Startup.h"
#include "TempFolderTest.h"
#include "TestSupport.h"
#include "TxAppPaths.h"
#include "TxColGrids.h"
#include "TxFmtEdit.h"
#include "TxIniSelect.h"
#include "TxQuillet.h"
#include "TxSettingsStore.h"
#include "TxShowList.h"
#include "TxUnitsForm.h"
#include "TxVerInfo.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// --- Modal windows ------------------------------------------------------------------------------

// Runs `action` on the next modal window of type W once it is shown and active, looking for it
// at every turn of the event loop without waiting inside its own loop: the designer opens its
// windows from within other modal loops and from queued calls. A window the action leaves open
// is closed with `reject` and the test fails; the driver gives up after five seconds.
template<class W>
class ModalDriver
{
public:
    // The timer starts at once, so a driver must exist before the click that opens its window; the
    // modal loop that click enters is what turns the timer.
    explicit ModalDriver(std::function<void(W &)> action) : m_action(std::move(action))
    {
        // Fires every 10 ms; with the limit of 500 ticks the driver gives up after about five
        // seconds.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    bool ran = false;

private:
    void tick()
    {
        // Past the limit the timer stops without a failure of its own; the test sees it through
        // ran staying false.
        if (++m_ticks > 500) {
            m_timer.stop();
            return;
        }
        // While there is no active modal window, or the one active is of another type, it is left
        // alone and looked for again at the next tick.
        W *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before the action so that the action runs once, even if the action itself turns
        // the event loop.
        m_timer.stop();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) {
            ADD_FAILURE() << "the modal window did not become active";
            window->reject();
            return;
        }
        // Set before the action runs, so ran is true even when the action closes the window.
        ran = true;
        m_action(*window);
        // The action is expected to close its window. One left open would hold the test inside its
        // modal loop, so it is rejected here.
        if (window->isVisible()) {
            ADD_FAILURE() << "the modal window is still open";
            window->reject();
        }
    }

    std::function<void(W &)> m_action;
    QTimer m_timer;
    int m_ticks = 0;
};

// Answers the next message box with `button`, noting its text.
class MessageBoxAnswer
{
public:
    // The box's text, icon and buttons are copied before it is answered, so the test can inspect
    // them after the box is gone.
    explicit MessageBoxAnswer(QMessageBox::StandardButton button)
        : m_driver([this, button](QMessageBox &box) {
              text = box.text();
              icon = box.icon();
              buttons = box.standardButtons();
              // A box that does not offer the requested button is rejected rather than left open.
              box.button(button) ? box.button(button)->click() : box.reject();
          })
    {}

    bool shown() const { return m_driver.ran; }

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    ModalDriver<QMessageBox> m_driver;
};

// --- An independent calculation ---------------------------------------------------------------

// The value a text of the format gives back: what a cell or field of that format shows.
double shown(const char *format, double value)
{
    // Formats and parses back, giving the value a text of that format holds: shown("%.1f", 102.54)
    // gives 102.5, and shown("%.4f", 0.18) gives 0.18.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::strtod(text, nullptr);
}

// Prints the same way as shown but keeps the text. The C library writes it, so the C locale's
// decimal separator applies.
std::string text(const char *format, double value)
{
    char out[64];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

struct Material
{
    // L is the default thickness in mm; k, ro and cp describe a conductive material and R a fixed
    // resistance. Zero marks a value the database entry leaves out.
    const char *name;
    double L, k, ro, cp, R;
};

// The test's materials: conductive ones, a fixed resistance, and a conductive one that also
// carries an R (which the calculation must not use).
const Material Brick{"Brick", 110, 0.77, 1700, 0.8, 0};
const Material Plaster{"Plaster", 15, 0.5, 1300, 1.0, 0};
const Material AirGap{"Air gap", 50, 0, 0, 0, 0.18};
const Material Insulation{"Insulation", 100, 0.035, 30, 1.03, 0};
const Material Slab{"Slab", 20, 1.13, 2000, 0.84, 0.5};
// The order here is the order the database lists them. The material-name checks and the LastLayer
// indexes (Insulation 3, Slab 4) depend on it.
const Material AllMaterials[] = {Brick, Plaster, AirGap, Insulation, Slab};
// A layer whose material the database cannot give: zero properties.
const Material Unknown{"?", 0, 0, 0, 0, 0};

std::string materialsFile()
{
    std::string s = "; test materials\n";
    for (const Material &m : AllMaterials) {
        s += "[" + std::string(m.name) + "]\n";
        s += "L=" + text("%g", m.L) + "\n";
        // k, ro and cp are written only for a conductive material. The air gap entry gets L=50 and
        // R=0.18 and nothing else, while Slab gets both its k and its R=0.5.
        if (m.k != 0)
            s += "k=" + text("%g", m.k) + "\nro=" + text("%g", m.ro) + "\ncp=" + text("%g", m.cp)
                 + "\n";
        if (m.R != 0)
            s += "R=" + text("%g", m.R) + "\n";
        s += "\n";
    }
    return s;
}

struct Layer
{
    const Material *material;
    double L; // mm, as held
};

// What the designer shows for the layers: each value rounded as its metric column shows it,
// thickness optionally rounded as an inch column shows it.
struct Expected
{
    // Rt, Cw, Uo, Lo and fraction are the unrounded results; the four texts are what the result
    // fields show.
    double Rt = 0, Cw = 0, Uo = 0, Lo = 0, fraction = 0;
    std::string UoText, CwText, LoText, fractionText;
};

Expected expect(const std::vector<Layer> &layers, bool inches = false)
{
    struct Row
    {
        double L, k, R, ro, cp;
    };
    // Each row holds its values as their columns show them: L in mm, k in W/mK, R in m²°C/W, ro in
    // kg/m³ and cp in kJ/kg·K.
    std::vector<Row> rows;
    for (const Layer &layer : layers) {
        const Material &m = *layer.material;
        // The thickness as the mm column shows it. With inches the column text is read back: 20 mm
        // is 0.7874 inch, shown as 0.79 and read back as 20.066 mm.
        double L = shown("%.1f", layer.L);
        if (inches)
            L = shown("%.2f", L * 0.03937007874015748) / 0.03937007874015748;
        const double k = shown("%.6g", m.k);
        // A conductive layer's R comes from its thickness in metres and its k, so a material's own
        // R is ignored when it has a k. Only a fixed resistance uses R, rounded as the R column
        // shows it.
        const double R = k != 0 ? 0.001 * L / k : shown("%.4f", m.R);
        rows.push_back({L, k, R, shown("%.5g", m.ro), shown("%.4g", m.cp)});
    }
    Expected e;
    double C = 0;
    for (const Row &r : rows) {
        e.Rt += r.R;
        // Heat capacity per area in W-hr/m²°C: L in mm times ro times cp gives J/m²K, divided by
        // 3600. Brick at 110 mm gives 110 × 1700 × 0.8 / 3600 = 41.6.
        C += r.L * r.ro * r.cp / 3600;
    }
    // With no layers, or only zero resistances, Uo stays 0, which the field shows as "0".
    e.Uo = e.Rt != 0 ? 1 / e.Rt : 0;
    e.Cw = C;
    double M = 0;
    double above = 0;
    for (const Row &r : rows) {
        e.Lo += r.L;
        // M is the first moment of capacity about the outside face: each layer's capacity times
        // the distance from the outside face to its middle.
        M += r.ro * r.cp * r.L / 3600 * (r.L / 2 + above);
        above += r.L;
    }
    // g is the distance of the capacity centre from the inside face; with no capacity it is 0, the
    // inside face itself. In the ConductiveFixedConductive case, C = 50 + 2.78 = 52.78 and M = 50
    // × 50 + 2.78 × 155 = 2930.6, so g = 160 − 55.53 = 104.47 mm.
    const double g = C != 0 ? e.Lo - M / C : 0;
    double Ri = 0;
    double s = 0;
    // Walks from the inside, with s the distance to the layer's outer face. A layer wholly inside
    // the centre adds all its R, the layer holding the centre adds the share of R inside it, and a
    // zero-thickness layer at the centre adds half. In the example: 0.02 + 0.2 + (104.47 − 60) ×
    // 0.1 / 100 = 0.2645, and 0.2645 / 0.32 = 0.8265.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        const double R = shown("%.4f", r->R); // as the R column shows it
        s += r->L;
        if (s < g)
            Ri += R;
        else if (s - r->L <= g)
            Ri += r->L != 0 ? (g - (s - r->L)) * R / r->L : R / 2;
    }
    // Uo keeps five significant digits ("3.125", "0.98039"); the other three results show one
    // decimal.
    e.fraction = e.Rt != 0 ? Ri / e.Rt : 0;
    e.UoText = text("%.5g", e.Uo);
    e.CwText = text("%.1f", e.Cw);
    e.LoText = text("%.1f", e.Lo);
    e.fractionText = text("%.1f", e.fraction);
    return e;
}

// A result as WriteReal stores the value its field's text gives back.
std::string real(const std::string &shownText)
{
    // Writes the value the field's text holds with 15 significant digits: "52.8" stays "52.8",
    // "10.0" becomes "10".
    return text("%.15g", std::strtod(shownText.c_str(), nullptr));
}

// The result keys of a composite's section as the designer writes them.
std::string resultLines(const Expected &e)
{
    // The four result keys, in the order they precede Count and the Line keys in a written
    // section.
    return "Uo=" + real(e.UoText) + "\nCw=" + real(e.CwText) + "\ne=" + real(e.fractionText)
           + "\nLo=" + real(e.LoText) + "\n";
}

// --- The fixture ------------------------------------------------------------------------------

class DesignerTest : public TestSupport::TempFolderTest
{
protected:
    void SetUp() override
    {
        // Each test starts without stored settings, as on a first run.
        QFile::remove(QString::fromStdString(SettingsFileName()));
        // The composites database holds only Other, so the default name Wall finds nothing on a
        // first reading.
        write("materials.dat", materialsFile());
        write("composition.dat", "[Other]\nUo=5\nCw=1\ne=0.5\nLo=10\nCount=1\nLine1=Slab, 10.0\n");
        // The picker and the text editor are set as the globals before any designer is made;
        // TearDown clears the globals before the objects they point at are destroyed.
        m_picker = std::make_unique<TSelectSectionForm>();
        SelectSectionForm = m_picker.get();
        m_editor = std::make_unique<TQuilletForm>(ProgramFileName(), std::string(), nullptr);
        QuilletForm = m_editor.get();
    }

    void TearDown() override
    {
        QFile::remove(QString::fromStdString(SettingsFileName()));
        // The designer goes first, while the picker and the editor it may use still exist.
        m_designer.reset();
        QuilletForm = nullptr;
        SelectSectionForm = nullptr;
        m_editor.reset();
        m_picker.reset();
    }

    TCompositeEdForm &make()
    {
        // Each call builds a new designer and drops the previous one; the settings test relies on
        // this to read stored settings afresh.
        m_designer = std::make_unique<TCompositeEdForm>(m_dir.path().toStdString() + "/", nullptr);
        return *m_designer;
    }

    // Shows the designer as "Build Wall" does, without a modal loop; it reads its composite at
    // the next turn of the event loop. A test that expects a window during the reading arms its
    // driver after this.
    void show()
    {
        // Made only if the test has not made one already, so a test can change a designer before
        // it is shown.
        if (!m_designer)
            make();
        m_designer->show();
        m_designer->activateWindow();
    }

    // Shows the designer and lets it read.
    TCompositeEdForm &open()
    {
        show();
        // The reading first: it may show a report, after which the designer is activated again.
        QCoreApplication::processEvents();
        settle();
        return *m_designer;
    }

    TCompositeEdForm &d() { return *m_designer; }
    TxColGrid &grid() { return *m_designer->WallGrid(); }
    QWidget *vp() { return grid().viewport(); }
    QPoint centre(int col, int row) { return grid().CellBounds(col, row).center(); }
    QString cell(int col, int row) { return grid().CellText(col, row); }
    QToolButton *button(const char *name) { return d().ToolButton(QLatin1String(name)); }

    void click(QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Chooses a material with the material button and the picker.
    void choose(const std::string &material)
    {
        // Armed before the click, because the click enters the picker's modal loop and returns
        // only once the picker is closed.
        ModalDriver<TSelectSectionForm> driver([&](TSelectSectionForm &p) {
            p.SelectItem(material);
            EXPECT_EQ(p.SelectedText(), material);
            p.AcceptBtn()->click();
        });
        click(d().SpeedButton1());
        EXPECT_TRUE(driver.ran);
        settle();
    }

    // Back in the designer after a modal window closed: the keyboard goes to it again.
    void settle()
    {
        d().activateWindow();
        // Waiting until the designer is active again makes later key clicks reach it rather than a
        // window that is closing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d()));
    }

    void add(const std::string &material)
    {
        choose(material);
        click(d().AddBtn());
    }

    // Types into the focused control, one key at a time, wherever the focus goes.
    void type(const QString &keys)
    {
        // The focus widget is looked up again for every key, so the keys follow the focus when the
        // first one opens a cell editor.
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    void setName(const QString &name)
    {
        d().NameEd()->setFocus();
        // Select-all then Delete empties the field, so an empty name leaves it empty.
        d().NameEd()->selectAll();
        QTest::keyClick(d().NameEd(), Qt::Key_Delete);
        QTest::keyClicks(d().NameEd(), name);
    }

    std::vector<std::string> descriptions()
    {
        std::vector<std::string> names;
        // Row 0 is the heading row; column 1 holds each layer's description.
        for (int r = 1; r < grid().RowCount(); ++r)
            names.push_back(cell(1, r).toStdString());
        return names;
    }

    void expectResults(const Expected &e)
    {
        EXPECT_EQ(d().UoEd()->text().toStdString(), e.UoText);
        EXPECT_EQ(d().CpEd()->text().toStdString(), e.CwText);
        EXPECT_EQ(d().LoEd()->text().toStdString(), e.LoText);
        EXPECT_EQ(d().RFractEd()->text().toStdString(), e.fractionText);
        // The totals are compared unrounded, with small tolerances for floating-point differences.
        EXPECT_NEAR(d().TotalR(), e.Rt, 1e-12);
        EXPECT_NEAR(d().TotalC(), e.Cw, 1e-9);
    }

    // The composites database with its line ends as LF: what it says, not how lines end.
    std::string composites() const
    {
        std::string file = read("composition.dat");
        // Removes every carriage return, whichever line ends the designer writes.
        std::erase(file, '\r');
        return file;
    }

    std::unique_ptr<TSelectSectionForm> m_picker;
    std::unique_ptr<TQuilletForm> m_editor;
    std::unique_ptr<TCompositeEdForm> m_designer;
};

// --- The window as designed -------------------------------------------------------------------

struct ControlCase
{
    const char *name;
    QRect geometry;
};

void PrintTo(const ControlCase &c, std::ostream *os)
{
    *os << c.name;
}

// Geometries are in the coordinates of Panel1, the parent each control is checked to have.
const ControlCase controlCases[] = {
    {"NameEd", {8, 29, 225, 21}},        {"edLayer", {8, 80, 199, 21}},
    {"SpeedButton1", {210, 80, 23, 22}}, {"ThicknessEd", {73, 115, 75, 21}},
    {"AddBtn", {181, 112, 52, 26}},      {"Bevel1", {2, 149, 235, 2}},
    {"LoEd", {110, 166, 70, 21}},        {"UoEd", {108, 193, 70, 21}},
    {"CpEd", {108, 221, 70, 21}},        {"rFractEd", {108, 250, 70, 21}},
};

class DesignerControls : public DesignerTest, public ::testing::WithParamInterface<ControlCase>
{
};

TEST_P(DesignerControls, SitAtTheirDesignPositionsInTheLeftPanel)
{
    make();
    const ControlCase &c = GetParam();
    auto *control = d().findChild<QWidget *>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(control->parentWidget()->objectName(), "Panel1");
}

INSTANTIATE_TEST_SUITE_P(Controls, DesignerControls, ::testing::ValuesIn(controlCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesignerTest, WindowToolBarLabelsAndMenusAreAsDesigned)
{
    make();
    d().show(); // the tool bar places its buttons when shown
    EXPECT_EQ(d().windowTitle(), "Composite Designer");
    EXPECT_EQ(d().pos(), QPoint(290, 198));
    EXPECT_EQ(d().size(), QSize(539, 351));
    EXPECT_EQ(d().minimumSize(), QSize(539, 351));
    EXPECT_FALSE(d().windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(d().windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d().font().family(), "MS Sans Serif");

    const struct
    {
        const char *name, *caption, *hint;
    } buttons[] = {
        {"UnitsBtn", "&Units", ""},
        {"ClearBtn", "C&lear", "Clear grid"},
        {"ReadBtn", "&Read", "Read composite"},
        {"WriteBtn", "&Write", "Write composite"},
        {"EditBtn", "Ma&nage", "Edit composite source"},
        {"RefreshBtn", "Re&fresh", "Refresh all composites"},
        {"MaterialBtn", "&Material", "Materials Database Editor"},
        {"CancelBtn", "&Cancel", "Cancel"},
        {"AcceptBtn", "&Accept", "Accept"},
    };
    // Each button must start to the right of the previous one, so the tool bar keeps the designed
    // order.
    int left = -1;
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        QToolButton *tb = button(b.name);
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(tb->text(), b.caption);
        EXPECT_EQ(tb->toolTip(), b.hint);
        EXPECT_EQ(tb->size(), QSize(46, 36));
        EXPECT_EQ(tb->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(tb->icon().isNull());
        EXPECT_GT(tb->x(), left) << "left to right";
        left = tb->x();
    }

    const struct
    {
        const char *name, *text;
        QPoint at;
        int fieldLeft = 0; // right-aligned: its right edge 3 pixels before this field
    } labels[] = {
        {"Label9", "Name", {11, 16}},
        {"Label2", "Layer", {11, 61}},
        {"Label6", "Thickness", {21, 119}},
        {"ThickLabel", "mm", {151, 119}},
        {"Label13", "Overall Thickness", {19, 169}, 110},
        {"OThickLabel", "mm", {180, 169}},
        {"Label3", "Heat Transfer Coeff.", {8, 197}, 108},
        {"HTCLabel", "W/m²°C", {180, 197}},
        {"Label4", "Mean Heat Capacity", {7, 225}, 108},
        {"MHCLabel", "W-hr/m²°C", {180, 225}},
        {"Label10", "Resistance Fraction", {10, 254}, 108},
        {"Label11", "Ri/Rt", {180, 254}},
        {"Label1", "Wall Composite Summary (Sort from Outside to Inside)", {4, 15}},
    };
    for (const auto &l : labels) {
        SCOPED_TRACE(l.name);
        auto *label = d().findChild<QLabel *>(QLatin1String(l.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        if (l.fieldLeft == 0) {
            EXPECT_EQ(label->pos(), l.at);
        } else {
            EXPECT_EQ(label->y(), l.at.y());
            EXPECT_LE(label->x(), l.at.x());
            // For Label13, in front of LoEd at x 110, this means the label's last pixel column is
            // 106, leaving three pixels before the field.
            EXPECT_EQ(label->geometry().right() + 1, l.fieldLeft - 3);
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        }
    }
    EXPECT_EQ(d().findChild<QWidget *>("Panel1")->width(), 239);
    EXPECT_EQ(d().findChild<QWidget *>("Panel3")->height(), 30);
    // Clicking this label opens the units picker for the thickness field, which the settings and
    // stored-results tests rely on.
    EXPECT_TRUE(qobject_cast<TFmtEditLabel *>(d().findChild<QLabel *>("ThickLabel")));

    const auto actions = [](QMenu *menu) {
        std::vector<std::string> texts;
        for (QAction *a : menu->actions())
            texts.push_back(a->objectName().toStdString() + ":" + a->text().toStdString());
        return texts;
    };
    EXPECT_THAT(actions(d().GridPopup()),
                ElementsAre("Delete1:&Delete Row", "ClearGrid1:&Clear Grid"));
    EXPECT_THAT(actions(d().UnitsPopup()), ElementsAre("Metric1:&Metric", "Imperial1:&Imperial"));
}

TEST_F(DesignerTest, FieldsAreSetUpAsDesigned)
{
    make();
    EXPECT_EQ(d().NameEd()->text(), "Wall");
    EXPECT_EQ(d().NameEd()->FormatStr(), "%s");
    EXPECT_EQ(d().NameEd()->FormatType(), ft_Manual);
    EXPECT_TRUE(d().EdLayer()->isReadOnly());
    EXPECT_EQ(d().ThicknessEd()->text(), "0.0");
    EXPECT_EQ(d().ThicknessEd()->FormatType(), ft_Fixed);
    EXPECT_EQ(d().ThicknessEd()->SigDigs(), 5);
    const struct
    {
        TFmtEdit *edit;
        TUnitsType kind;
        int base, display;
        const char *format;
        bool readOnly;
    } fields[] = {
        {d().ThicknessEd(), utLengthSec, 2, 2, "%0.1f", false},
        {d().LoEd(), utLengthSec, 2, 2, "%0.1f", true},
        {d().UoEd(), utHeatTransCoeff, 0, 0, "%0.5g", true},
        {d().CpEd(), utThermalCapacity, 0, 0, "%0.1f", true},
        {d().RFractEd(), utNone, 0, 0, "%0.1f", true},
    };
    // Each field starts with the same unit index as base and display: index 2 (mm) for the two
    // thickness fields, 0 for the others.
    for (const auto &f : fields) {
        SCOPED_TRACE(f.edit->objectName().toStdString());
        EXPECT_EQ(f.edit->UnitsType(), f.kind);
        EXPECT_EQ(f.edit->UnitsBase(), f.base);
        EXPECT_EQ(f.edit->UnitsValue(), f.display);
        EXPECT_EQ(f.edit->FormatStr(), f.format);
        EXPECT_EQ(f.edit->isReadOnly(), f.readOnly);
        // Only the editable thickness field takes Tab focus. Tab skips the read-only results,
        // which the keys test relies on.
        EXPECT_EQ(bool(f.edit->focusPolicy() & Qt::TabFocus), !f.readOnly) << "tab stop";
    }
}

TEST_F(DesignerTest, LayerTableHasItsSevenColumns)
{
    make();
    EXPECT_EQ(grid().ColCount(), 7);
    // A new designer's table has its heading row and one blank row.
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(grid().FixedCols(), 1);
    EXPECT_EQ(grid().FixedRows(), 1);
    EXPECT_EQ(grid().DefaultRowHeight(), 16);
    EXPECT_FALSE(grid().ShowItemNumbers());
    const TxGridOptions options = xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine
                                  | xgoRangeSelect | xgoColSizing | xgoRowMoving | xgoEditing;
    EXPECT_EQ(grid().Options(), options);
    // The L field's trailing 0; 10000 is the range a read thickness is clamped to, as the range
    // test shows.
    EXPECT_EQ(
        grid().FieldDefs(),
        std::vector<std::string>({"#; ; ;", "Description; %S; ; NPE", "L; %0.0f; ; NPE; 0; 10000",
                                  "R; %0.0f; ; NPE; 0; 0", "K; %0.0f; ; NPE; 0; 0",
                                  "ro; %0.0f; ; NPE; 0; 0", "Cp; %0.0f; ; NPE; 0; 0"}));
    const int widths[] = {32, 153, 47, 54, 53, 53, 45};
    const TUnitsType kinds[]
        = {utNone, utNone, utLengthSec, utThermalResist, utConductivity, utDensity, utSpecificHeat};
    const int units[] = {0, 0, 2, 0, 1, 0, 0};
    const char *headings[] = {"", "Description", "mm", "m²°C/W", "W/mK", "kg/m³", "kJ/kg·K"};
    // Among the data columns only the thickness can be edited.
    const bool enabled[] = {true, false, true, false, false, false, false};
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid().ColWidths(c), widths[c]);
        EXPECT_EQ(grid().GetUnitsType(c), kinds[c]);
        EXPECT_EQ(grid().GetUnitsValue(c), units[c]);
        EXPECT_EQ(cell(c, 0), QString::fromUtf8(headings[c]));
        if (c > 0) {
            EXPECT_EQ(grid().Field(c).Enabled(), enabled[c]);
        }
    }
    // The thickness column is current from the start, so keys typed into the table edit a
    // thickness.
    EXPECT_EQ(grid().CurCol(), 2);
}

// --- Showing ----------------------------------------------------------------------------------

TEST_F(DesignerTest, FreshStartWithoutTheNamedCompositeShowsOneEmptyRowAndTheFirstMaterial)
{
    open();
    EXPECT_EQ(d().NameEd()->text(), "Wall");
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(3, 1), "0.0000") << "the blank row's R in the R column's format";
    // With no stored settings, the first material in the database is shown.
    EXPECT_EQ(d().EdLayer()->text(), "Brick");
    expectResults(expect({}));
    // An empty table's Uo is 0, which "%0.5g" prints as "0".
    EXPECT_EQ(d().UoEd()->text(), "0");
    EXPECT_FALSE(d().Modified());
    // Only the names in the composites file; the unsaved default Wall is not among them.
    EXPECT_THAT(d().CompositeNames(), ElementsAre("Other"));
    EXPECT_THAT(d().MaterialNames(),
                ElementsAre("Brick", "Plaster", "Air gap", "Insulation", "Slab"));
}

// --- The calculation as shown
// ----------------------------------------------------------------------

struct CalcCase
{
    const char *name;
    std::string materials;
    std::string lines;
    const char *Uo, *Cw, *Lo, *fraction;
};

void PrintTo(const CalcCase &c, std::ostream *os)
{
    *os << c.name;
}

// The other cases: with no capacity the centre lies on the inside face, the 0 mm inner layer adds
// 0.8 / 2 = 0.4, and 0.4 / 1.02 shows as 0.4. The uniform layer's R is 0.2 / 0.25 = 0.8, with the
// centre at its middle, giving half. The material with its own R gets 0.1 / 2 = 0.05 instead, so
// Uo is 20.
const CalcCase calcCases[] = {
    // Rt 0.32, Cw 52.78, the capacity centre 104.47 mm inside: Ri/Rt 0.82648.
    {"ConductiveFixedConductive",
     "[A]\nk=1.0\nro=2000\ncp=0.9\n[Gap]\nR=0.2\n[C]\nk=0.5\nro=1000\ncp=1.0\n",
     "Count=3\nLine1=A, 100.0\nLine2=Gap, 50.0\nLine3=C, 10.0\n", "3.125", "52.8", "160.0", "0.8"},
    // No heat capacity: the centre lies on the inside face; the innermost layer of no thickness
    // adds half its R.
    {"FixedOnlyInnermostThin", "[Out]\nR=0.04\n[Gap]\nR=0.18\n[In]\nR=0.8\n",
     "Count=3\nLine1=Out, 0.0\nLine2=Gap, 50.0\nLine3=In, 0.0\n", "0.98039", "0.0", "50.0", "0.4"},
    // A uniform layer: the centre at its middle.
    {"SingleUniformLayer", "[U]\nk=0.25\nro=800\ncp=1.2\n", "Count=1\nLine1=U, 200.0\n", "1.25",
     "53.3", "200.0", "0.5"},
    // A conductive material that also carries an R: the R follows from L and k.
    {"ConductiveWithOwnR", "[M]\nk=2\nro=0\ncp=0\nR=5\n", "Count=1\nLine1=M, 100.0\n", "20", "0.0",
     "100.0", "0.0"},
};

class DesignerCalc : public DesignerTest, public ::testing::WithParamInterface<CalcCase>
{
};

TEST_P(DesignerCalc, ShowsTheResultsOfTheLayersRead)
{
    const CalcCase &c = GetParam();
    write("materials.dat", c.materials);
    // The composite is named Wall, the designer's default name, so open reads it without the
    // picker.
    write("composition.dat", "[Wall]\n" + c.lines);
    open();
    EXPECT_EQ(d().UoEd()->text(), c.Uo);
    EXPECT_EQ(d().CpEd()->text(), c.Cw);
    EXPECT_EQ(d().LoEd()->text(), c.Lo);
    EXPECT_EQ(d().RFractEd()->text(), c.fraction);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerCalc, ::testing::ValuesIn(calcCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The working loop -------------------------------------------------------------------------

TEST_F(DesignerTest, WholeWorkingLoop)
{
    open();

    // Choose a material: the thickness field takes its default thickness.
    choose("Insulation");
    // Choosing fills the layer field and sets the thickness to the material's L, 100 mm for
    // Insulation. LastLayer is the material's index in the database, Insulation being the fourth.
    EXPECT_EQ(d().EdLayer()->text(), "Insulation");
    EXPECT_EQ(d().ThicknessEd()->text(), "100.0");
    EXPECT_EQ(d().LastLayer(), 3);
    click(d().AddBtn());
    EXPECT_TRUE(d().Modified());
    EXPECT_EQ(grid().RowCount(), 2) << "the empty row is filled in place";
    EXPECT_EQ(cell(0, 1), "1");
    EXPECT_EQ(cell(2, 1), "100.0");

    // An edited thickness is the one added.
    choose("Brick");
    EXPECT_EQ(d().ThicknessEd()->text(), "110.0");
    d().ThicknessEd()->setFocus();
    d().ThicknessEd()->selectAll();
    QTest::keyClicks(d().ThicknessEd(), "102.5");
    QTest::keyClick(d().ThicknessEd(), Qt::Key_Return);
    // Return commits the typed text, so the held thickness is 102.5 before Add uses it.
    EXPECT_DOUBLE_EQ(d().LayerL(), 102.5);
    click(d().AddBtn());
    add("Air gap");
    add("Plaster");
    EXPECT_THAT(descriptions(), ElementsAre("Insulation", "Brick", "Air gap", "Plaster"));
    EXPECT_EQ(cell(0, 4), "4");
    EXPECT_EQ(cell(2, 2), "102.5");
    EXPECT_EQ(cell(3, 3), "0.1800") << "the fixed resistance keeps its R";
    // The results follow the held thicknesses, 102.5 included, each rounded as its column shows
    // it.
    expectResults(expect({{&Insulation, 100}, {&Brick, 102.5}, {&AirGap, 50}, {&Plaster, 15}}));

    // Edit a thickness in the table: type into the cell and press Enter.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 4));
    // The click makes row 4 current in the thickness column, so the digits typed next open its
    // editor.
    ASSERT_EQ(grid().CurRow(), 4);
    type("13");
    ASSERT_TRUE(grid().Editing());
    press(Qt::Key_Return);
    EXPECT_FALSE(grid().Editing());
    EXPECT_EQ(QApplication::focusWidget(), &grid()) << "Enter stays in the table";
    EXPECT_EQ(cell(2, 4), "13.0");
    EXPECT_EQ(cell(3, 4), "0.0260") << "R = 0.001 L / k";
    const std::vector<Layer> edited{
        {&Insulation, 100}, {&Brick, 102.5}, {&AirGap, 50}, {&Plaster, 13}};
    expectResults(expect(edited));

    // Drag the brick to the outside.
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0, 2));
    // Pressing on the row number and moving up one row moves Brick to row 1 on release, and every
    // row is numbered again.
    QTest::mouseMove(vp(), centre(0, 1));
    QTest::qWait(250);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0, 1));
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Insulation", "Air gap", "Plaster"));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(cell(0, r), QString::number(r));
    const std::vector<Layer> dragged{
        {&Brick, 102.5}, {&Insulation, 100}, {&AirGap, 50}, {&Plaster, 13}};
    const Expected afterDrag = expect(dragged);
    expectResults(afterDrag);
    // With the heavy brick outside, the capacity centre lies in it and the insulation's R lies
    // inside the centre: 1.0, against 0.1 with the insulation outside.
    EXPECT_EQ(afterDrag.fractionText, "1.0");
    EXPECT_EQ(expect(edited).fractionText, "0.1");

    // One column's units through its heading: the thickness in inches.
    {
        ModalDriver<TUnitsForm> driver([](TUnitsForm &picker) {
            picker.ListBox1()->setCurrentRow(3); // inch
            QTest::keyClick(picker.ListBox1(), Qt::Key_Return);
        });
        // Clicking the thickness column's heading opens the units picker for that column alone.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 0));
        EXPECT_TRUE(driver.ran);
        settle();
    }
    EXPECT_EQ(cell(2, 0), "inch");
    // 102.5 mm is 4.035 inch, shown as 4.04; 13 mm is 0.512 inch, shown as 0.51.
    EXPECT_EQ(cell(2, 1), "4.04");
    EXPECT_EQ(cell(2, 4), "0.51");
    // A change of units alone does not recalculate.
    expectResults(afterDrag);
    // The next recalculation reads the inch values back.
    add("Slab");
    std::vector<Layer> withSlab = dragged;
    withSlab.push_back({&Slab, 20});
    // The recalculation after Add reads each thickness back from its inch text, so 102.5 mm counts
    // as 4.04 inch, that is 102.616 mm.
    expectResults(expect(withSlab, true));
    // Slab's R comes from 0.79 inch, that is 20.066 mm / 1000 / 1.13 = 0.0178, not from the 0.5
    // its entry carries.
    EXPECT_EQ(cell(3, 5),
              QString::fromStdString(text("%.4f", shown("%.2f", 20 / 25.4) * 25.4 / 1000 / 1.13)))
        << "not the material's own R";

    // All units: imperial, then metric again.
    d().UnitsPopup()->findChild<QAction *>("Imperial1")->trigger();
    // Imperial changes every field label and every column heading together.
    EXPECT_EQ(d().findChild<QLabel *>("ThickLabel")->text(), "inch");
    EXPECT_EQ(d().findChild<QLabel *>("OThickLabel")->text(), "inch");
    EXPECT_EQ(d().findChild<QLabel *>("HTCLabel")->text(), "Btu/hr·ft²°F");
    EXPECT_EQ(d().findChild<QLabel *>("MHCLabel")->text(), "Btu/ft²°F");
    EXPECT_EQ(cell(3, 0), "ft²·hr·°F/Btu");
    EXPECT_EQ(cell(4, 0), "Btu/hr·ft°F");
    EXPECT_EQ(cell(5, 0), "lb/ft³");
    EXPECT_EQ(cell(6, 0), "Btu/lb°F");
    d().UnitsPopup()->findChild<QAction *>("Metric1")->trigger();
    const char *metric[] = {"mm", "m²°C/W", "W/mK", "kg/m³", "kJ/kg·K"};
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(cell(c, 0), QString::fromUtf8(metric[c - 2]));
    EXPECT_EQ(d().findChild<QLabel *>("ThickLabel")->text(), "mm");
    EXPECT_EQ(d().findChild<QLabel *>("HTCLabel")->text(), "W/m²°C");
    EXPECT_EQ(d().findChild<QLabel *>("MHCLabel")->text(), "W-hr/m²°C");
    EXPECT_EQ(cell(2, 1), "102.5") << "the held values survive the round trip";

    // Write under a new name.
    setName("Test wall");
    const std::string uo = d().UoEd()->text().toStdString();
    // Write stores the composite under the name field's text and adds that name to the composite
    // list.
    click(button("WriteBtn"));
    EXPECT_FALSE(d().Modified());
    EXPECT_THAT(d().CompositeNames(), ElementsAre("Other", "Test wall"));
    const std::string file = composites();
    // Back in metric units the window shows the metric calculation of the layers, and the file
    // gets the same results.
    EXPECT_EQ(uo, expect(withSlab).UoText);
    EXPECT_THAT(file, HasSubstr("[Test wall]\n" + resultLines(expect(withSlab))));
    // Written from the held values: the thickness column shows mm again.
    EXPECT_THAT(file, HasSubstr("\nCount=5\nLine1=Brick, 102.5\nLine2=Insulation, 100.0\n"
                                "Line3=Air gap, 50.0\nLine4=Plaster, 13.0\nLine5=Slab, 20.0\n"));
    // The other composite is left exactly as it was.
    EXPECT_THAT(file, HasSubstr("[Other]\nUo=5\nCw=1\ne=0.5\nLo=10\nCount=1\nLine1=Slab, 10.0\n"));

    // Read it back through the picker.
    click(button("ClearBtn"));
    EXPECT_EQ(grid().RowCount(), 2);
    // Clear leaves one blank row and zero results.
    EXPECT_EQ(d().UoEd()->text(), "0");
    {
        ModalDriver<TSelectSectionForm> driver([](TSelectSectionForm &p) {
            EXPECT_EQ(p.SelectedText(), "Test wall") << "the name field's composite is selected";
            p.AcceptBtn()->click();
        });
        click(button("ReadBtn"));
        EXPECT_TRUE(driver.ran);
        settle();
    }
    // The layers come back in the order they were written.
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Insulation", "Air gap", "Plaster", "Slab"));
    expectResults(expect(withSlab));
    EXPECT_FALSE(d().Modified());

    // Refresh every composite: sorted order, the last one shown.
    click(button("RefreshBtn"));
    const std::string refreshed = composites();
    // Refresh rewrites the file with its composites in sorted order, each recalculated: Other's
    // stored Uo of 5 becomes that of its 10 mm slab.
    EXPECT_LT(refreshed.find("[Other]"), refreshed.find("[Test wall]"));
    EXPECT_THAT(refreshed,
                HasSubstr("[Other]\n" + resultLines(expect({{&Slab, 10}})) + "Count=1\n"));
    EXPECT_THAT(refreshed, HasSubstr("[Test wall]\n" + resultLines(expect(withSlab))));
    EXPECT_EQ(d().NameEd()->text(), "Test wall");
    // The heading row plus the five layers of Test wall, the last composite in sorted order.
    EXPECT_EQ(grid().RowCount(), 6);
    EXPECT_FALSE(d().Modified());

    // Cancel after a change asks; No closes without writing.
    add("Brick");
    ASSERT_TRUE(d().Modified());
    // Armed before the click, which enters the box's modal loop.
    MessageBoxAnswer answer(QMessageBox::No);
    click(button("CancelBtn"));
    EXPECT_TRUE(answer.shown());
    EXPECT_EQ(answer.text, "Last change was not saved, Save now?");
    EXPECT_EQ(answer.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(d().isVisible());
    // No closes with the cancel result and leaves the file as the refresh wrote it.
    EXPECT_EQ(d().result(), TCompositeEdForm::mrCancel);
    EXPECT_EQ(composites(), refreshed);
}

TEST_F(DesignerTest, CancelAnsweredYesWritesAndCloses)
{
    open();
    add("Brick");
    MessageBoxAnswer answer(QMessageBox::Yes);
    click(button("CancelBtn"));
    EXPECT_TRUE(answer.shown());
    EXPECT_FALSE(d().isVisible());
    // Yes writes the work under the name field's Wall, results first, and then closes.
    EXPECT_THAT(composites(), HasSubstr("[Wall]\n" + resultLines(expect({{&Brick, 110}}))
                                        + "Count=1\nLine1=Brick, 110.0\n"));
}

TEST_F(DesignerTest, CancelAfterOnlyDeletingARowAsks)
{
    const std::string file = "[Wall]\nCount=2\nLine1=Brick, 110.0\nLine2=Plaster, 15.0\n";
    write("composition.dat", file);
    open();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 2));
    {
        MessageBoxAnswer yes(QMessageBox::Yes);
        // Delete in the table asks first, with a warning icon, naming the row number and its
        // material.
        QTest::keyClick(&grid(), Qt::Key_Delete, Qt::NoModifier);
        EXPECT_TRUE(yes.shown());
        EXPECT_EQ(yes.text, "Delete row 2, Plaster?");
        EXPECT_EQ(yes.icon, QMessageBox::Warning);
    }
    EXPECT_THAT(descriptions(), ElementsAre("Brick"));
    EXPECT_TRUE(d().Modified()) << "the deleted layer is still in the file";
    MessageBoxAnswer no(QMessageBox::No);
    click(button("CancelBtn"));
    QTest::qWait(50);
    EXPECT_TRUE(no.shown());
    EXPECT_EQ(no.text, "Last change was not saved, Save now?");
    EXPECT_FALSE(d().isVisible());
    // read rather than composites: the exact bytes, line ends included, are unchanged.
    EXPECT_EQ(read("composition.dat"), file);
}

TEST_F(DesignerTest, CancelAnsweredYesWithARefusedNameKeepsTheDesignerOpen)
{
    open();
    add("Brick");
    setName("Wall_1");
    const std::string before = composites();
    // Every message box in turn: the question answered Yes, the name's refusal acknowledged.
    QStringList texts;
    // A bare timer instead of MessageBoxAnswer: two boxes come one after the other, and a driver
    // answers only the first it finds.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts.append(box->text());
        // Yes where the box offers it, which is the save question; any other box, such as the
        // refusal, is acknowledged with Ok.
        if (QAbstractButton *yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->done(QMessageBox::Ok);
    });
    answer.start();
    click(button("CancelBtn"));
    QTest::qWait(100);
    answer.stop();
    EXPECT_THAT(texts, ElementsAre("Last change was not saved, Save now?",
                                   "The underscore character is not allowed in composite name..."));
    // Nothing was written under the refused name.
    EXPECT_EQ(composites(), before);
    // The work the user asked to save is still there to be saved under another name.
    EXPECT_TRUE(d().isVisible());
    EXPECT_TRUE(d().Modified());
    EXPECT_THAT(descriptions(), ElementsAre("Brick"));
}

// A thickness typed into a cell whose editor is still open when a tool button is pressed: the
// tool buttons take no focus, so nothing else would store it.
struct OpenEditorCase
{
    const char *button;
    QMessageBox::StandardButton answer; // to the save question, NoButton when none is expected
};

void PrintTo(const OpenEditorCase &c, std::ostream *os)
{
    *os << c.button;
}

class DesignerOpenEditor : public DesignerTest, public ::testing::WithParamInterface<OpenEditorCase>
{
};

TEST_P(DesignerOpenEditor, StoresTheTypedThicknessBeforeTheCommand)
{
    const OpenEditorCase &c = GetParam();
    write("composition.dat", "[Wall]\nCount=1\nLine1=Brick, 110.0\n");
    open();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
    type("150");
    ASSERT_TRUE(grid().Editing());
    std::optional<MessageBoxAnswer> answer;
    if (c.answer != QMessageBox::NoButton)
        answer.emplace(c.answer);
    click(button(c.button));
    QTest::qWait(50);
    if (answer) {
        EXPECT_TRUE(answer->shown()) << "the typed thickness is a change";
    }
    // Accept closes without a question and Cancel closes after the Yes answer; either way the
    // typed 150 is stored.
    EXPECT_FALSE(d().isVisible());
    // The results stored are those of the thickness stored.
    EXPECT_THAT(composites(), HasSubstr("[Wall]\n" + resultLines(expect({{&Brick, 150}}))
                                        + "Count=1\nLine1=Brick, 150.0\n"));
}

INSTANTIATE_TEST_SUITE_P(Designer, DesignerOpenEditor,
                         ::testing::Values(OpenEditorCase{"AcceptBtn", QMessageBox::NoButton},
                                           OpenEditorCase{"CancelBtn", QMessageBox::Yes}));

TEST_F(DesignerTest, InsertWithAnOpenCellEditorStoresTheTypedThicknessInItsOwnRow)
{
    write("composition.dat", "[Wall]\nCount=1\nLine1=Brick, 110.0\n");
    open();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
    type("150");
    ASSERT_TRUE(grid().Editing());
    // Insert adds a row while the typed 150 lands in row 1, the row the editor belonged to.
    press(Qt::Key_Insert);
    QTest::qWait(20);
    EXPECT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(cell(2, 1), "150.0");
    EXPECT_EQ(cell(2, 2), d().ThicknessEd()->text()) << "the added layer has the field's thickness";
}

// --- Deleting rows ----------------------------------------------------------------------------

struct DeleteCase
{
    const char *name;
    std::vector<std::string> layers;
    int row;
    QMessageBox::StandardButton answer;
    std::vector<std::string> left;
    std::vector<std::string> numbers;
};

void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

// Deleting the only row leaves one blank row with no number; deleting the middle of three
// renumbers the rest; answering No changes nothing.
const DeleteCase deleteCases[] = {
    {"SingleRowIsEmptiedButKept", {"Brick"}, 1, QMessageBox::Yes, {""}, {""}},
    {"MiddleOfThreeRenumbers",
     {"Brick", "Air gap", "Plaster"},
     2,
     QMessageBox::Yes,
     {"Brick", "Plaster"},
     {"1", "2"}},
    {"NoKeepsTheRow", {"Brick", "Plaster"}, 1, QMessageBox::No, {"Brick", "Plaster"}, {"1", "2"}},
};

class DesignerDelete : public DesignerTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DesignerDelete, FromTheGridPopup)
{
    const DeleteCase &c = GetParam();
    std::string file = "[Wall]\nCount=" + std::to_string(c.layers.size()) + "\n";
    for (size_t i = 0; i < c.layers.size(); ++i)
        file += "Line" + std::to_string(i + 1) + "=" + c.layers[i] + ", 10.0\n";
    write("composition.dat", file);
    open();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, c.row));
    ASSERT_EQ(grid().CurRow(), c.row);
    // The right button over a data row opens the pop-up menu.
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(2, c.row));
    QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(2, c.row));
    ASSERT_TRUE(d().GridPopup()->isVisible());
    // The popup is closed by hand and its action triggered directly, as choosing it from the menu
    // would.
    d().GridPopup()->close();
    MessageBoxAnswer answer(c.answer);
    d().GridPopup()->findChild<QAction *>("Delete1")->trigger();
    EXPECT_TRUE(answer.shown());
    EXPECT_EQ(descriptions(), c.left);
    std::vector<std::string> numbers;
    for (int r = 1; r < grid().RowCount(); ++r)
        numbers.push_back(cell(0, r).toStdString());
    EXPECT_EQ(numbers, c.numbers);
    // Only a row actually deleted marks the work modified.
    EXPECT_EQ(d().Modified(), c.answer == QMessageBox::Yes);
    std::vector<Layer> layers;
    // The blank row's description matches no material, so it adds no layer and the expected
    // results are those of an empty table.
    for (const std::string &name : c.left) {
        for (const Material &m : AllMaterials)
            if (name == m.name)
                layers.push_back({&m, 10});
    }
    expectResults(expect(layers));
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerDelete, ::testing::ValuesIn(deleteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesignerTest, RightButtonOnTheHeadingShowsNoMenuAndClickShowsTheLayerInTheStatusLine)
{
    write("composition.dat", "[Wall]\nCount=2\nLine1=Brick, 110.0\nLine2=Plaster, 15.0\n");
    open();
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(1, 0));
    QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(1, 0));
    EXPECT_FALSE(d().GridPopup()->isVisible());
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 2));
    // A click on a data row shows its material in the status line; moving the focus out of the
    // table clears it.
    EXPECT_EQ(d().StatusText(), "Plaster");
    d().NameEd()->setFocus();
    EXPECT_EQ(d().StatusText(), "");
}

// --- Keys -------------------------------------------------------------------------------------

TEST_F(DesignerTest, EnterDownAndUpMoveThroughTheFieldsAndInsertAdds)
{
    open();
    d().NameEd()->setFocus();
    QTest::keyClick(d().NameEd(), Qt::Key_Return);
    // Return moves from the name to the layer field, Down to the thickness and Up back again, each
    // committing the field it leaves.
    EXPECT_EQ(QApplication::focusWidget(), d().EdLayer());
    QTest::keyClick(d().EdLayer(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), d().ThicknessEd());
    QTest::keyClicks(d().ThicknessEd(), "40");
    QTest::keyClick(d().ThicknessEd(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), d().EdLayer());
    EXPECT_EQ(d().ThicknessEd()->text(), "40.0") << "the field was committed on its way";
    EXPECT_DOUBLE_EQ(d().LayerL(), 40);
    // Insert in the layer field adds the layer with the committed 40 mm.
    QTest::keyClick(d().EdLayer(), Qt::Key_Insert);
    EXPECT_THAT(descriptions(), ElementsAre("Brick"));
    EXPECT_EQ(cell(2, 1), "40.0");
    EXPECT_TRUE(d().Modified());
    d().ThicknessEd()->setFocus();
    QTest::keyClick(d().ThicknessEd(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &grid()) << "the result fields are no tab stops";
    // Escape does not close the designer.
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_TRUE(d().isVisible());
}

// --- Writing ----------------------------------------------------------------------------------

TEST_F(DesignerTest, WriteRefusesBlankAndUnderscoreNamesButAcceptWritesThem)
{
    open();
    add("Brick");
    const std::string before = composites();
    const struct
    {
        QString name;
        const char *message;
    } refused[] = {
        {"", "Composite name cannot be blank..."},
        {"Wall_1", "The underscore character is not allowed in composite name..."},
    };
    // Each refused name gets its message, and the file and the modified flag stay as they were.
    for (const auto &r : refused) {
        setName(r.name);
        MessageBoxAnswer ok(QMessageBox::Ok);
        click(button("WriteBtn"));
        EXPECT_EQ(ok.text, r.message);
        EXPECT_EQ(composites(), before);
        EXPECT_TRUE(d().Modified());
    }
    // Accept stores the underscore name that Write refused.
    setName("Wall_1");
    click(button("AcceptBtn"));
    EXPECT_FALSE(d().isVisible());
    // Accept writes and then closes with the OK result.
    EXPECT_EQ(d().result(), TCompositeEdForm::mrOk);
    EXPECT_THAT(composites(), HasSubstr("[Wall_1]\n" + resultLines(expect({{&Brick, 110}}))));
    EXPECT_THAT(d().CompositeNames(), ElementsAre("Other", "Wall_1"));
}

TEST_F(DesignerTest, AcceptWithBlankNameWritesNoname)
{
    open();
    setName("");
    click(button("AcceptBtn"));
    // An empty table is stored as one layer named None of no thickness, with zero results.
    EXPECT_THAT(composites(),
                HasSubstr("[Noname]\nUo=0\nCw=0\ne=0\nLo=0\nCount=1\nLine1=None, 0.0\n"));
}

TEST_F(DesignerTest, RewritingReplacesTheCompositeKeepsOthersAndPermissions)
{
    write("composition.dat", "; shared\n[Wall]\nCount=3\nLine1=Brick, 10.0\nLine2=Air gap, 50.0\n"
                             "Line3=Plaster, 15.0\nExtra=1\n\n[Other]\nUo=5\n");
    ::chmod(path("composition.dat").c_str(), 0640);
    // The file starts with a comment line, its Wall section holds an extra key, Other follows, and
    // the file's mode is 0640.
    open();
    MessageBoxAnswer yes(QMessageBox::Yes);
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 2));
    // Row 2, Air gap, is current, so Delete asks about it and the Yes answer removes it.
    QTest::keyClick(&grid(), Qt::Key_Delete);
    click(button("WriteBtn"));
    const std::string file = composites();
    // The comment stays at the top and Other stays; the rewritten Wall ends the file, without its
    // Extra key.
    EXPECT_EQ(file.rfind("; shared\n", 0), 0u) << file;
    EXPECT_THAT(file, HasSubstr("[Other]\nUo=5\n"));
    const std::string wall = "[Wall]\n" + resultLines(expect({{&Brick, 10}, {&Plaster, 15}}))
                             + "Count=2\nLine1=Brick, 10.0\nLine2=Plaster, 15.0\n";
    // Compares the file's tail with the whole expected section.
    EXPECT_EQ(file.substr(file.size() - std::min(file.size(), wall.size())), wall) << file;
    EXPECT_EQ(file.find("Extra"), std::string::npos);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path("composition.dat").c_str(), &st), 0);
    // The mode survives the rewrite, and no other file is left in the folder.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), QStringList({"composition.dat", "materials.dat"}))
        << "no temporary file left";
}

TEST_F(DesignerTest, ImperialDisplayChangesNoStoredThickness)
{
    // 102.5 mm shows as 4.04 inch, 10 mm as 0.39 inch: read back from those texts they would be
    // 102.6 mm and 9.9 mm.
    write("composition.dat", "[Wall]\nCount=2\nLine1=Brick, 102.5\nLine2=Plaster, 15.0\n"
                             "[Other]\nCount=1\nLine1=Slab, 10.0\n");
    open();
    d().UnitsPopup()->findChild<QAction *>("Imperial1")->trigger();
    ASSERT_EQ(cell(2, 1), "4.04");
    click(button("WriteBtn"));
    EXPECT_THAT(composites(), HasSubstr("Count=2\nLine1=Brick, 102.5\nLine2=Plaster, 15.0\n"));
    // Refresh, too, keeps every held thickness, the other composite's included.
    click(button("RefreshBtn"));
    const std::string refreshed = composites();
    EXPECT_THAT(refreshed, HasSubstr("Count=1\nLine1=Slab, 10.0\n"));
    EXPECT_THAT(refreshed, HasSubstr("Count=2\nLine1=Brick, 102.5\nLine2=Plaster, 15.0\n"));
}

TEST_F(DesignerTest, RefusedWriteIsReportedAndTheDesignerStaysOpen)
{
    open();
    add("Brick");
    // A folder where the file should be: nothing can replace it.
    std::filesystem::remove(path("composition.dat"));
    std::filesystem::create_directory(path("composition.dat"));
    MessageBoxCatcher catcher;
    click(button("AcceptBtn"));
    QTest::qWait(50);
    // The error names the file; the designer stays open and the work stays unsaved.
    ASSERT_TRUE(catcher.shown());
    EXPECT_THAT(catcher.text().toStdString(), HasSubstr("composition.dat"));
    EXPECT_TRUE(d().isVisible());
    EXPECT_TRUE(d().Modified());
}

// --- Reading ----------------------------------------------------------------------------------

TEST_F(DesignerTest, MissingMaterialsAreListedInTheOrderMetAndCountAsZero)
{
    // brick in lower case, Stone that is missing, Brick with a trailing space, and Stone again.
    write("composition.dat", "[Wall]\nCount=4\nLine1=brick, 110.0\nLine2=Stone, 20.0\n"
                             "Line3=Brick , 10.0\nLine4=Stone, 5.0\n");
    std::vector<std::string> listed;
    QString caption, note;
    // Shown first and the driver armed after, since the report appears while the designer reads
    // its composite.
    show();
    ModalDriver<TShowListForm> driver([&](TShowListForm &list) {
        caption = list.windowTitle();
        note = list.Title()->text();
        for (int i = 0; i < list.List()->count(); ++i)
            listed.push_back(list.List()->item(i)->text().toStdString());
        list.OKBtn()->click();
    });
    open();
    QTest::qWait(20);
    ASSERT_TRUE(driver.ran);
    EXPECT_EQ(caption, "Materials Database Error");
    EXPECT_EQ(note, "The following materials are missing, use the Materials Editor to correct");
    // Each missing layer is listed in file order, repeats included; the trailing space makes
    // "Brick " a different name.
    EXPECT_THAT(listed, ElementsAre("Stone", "Brick ", "Stone"));
    EXPECT_THAT(descriptions(), ElementsAre("brick", "Stone", "Brick ", "Stone"));
    EXPECT_EQ(cell(4, 1), "0.77") << "found without regard to case";
    EXPECT_EQ(cell(4, 2), "0");
    EXPECT_EQ(d().LastLayer(), -1) << "the last layer read was missing";
    // 110 + 20 + 10 + 5 = 145 mm.
    EXPECT_EQ(d().LoEd()->text(), "145.0") << "missing layers count in the thickness";
    expectResults(expect({{&Brick, 110}, {&Unknown, 20}, {&Unknown, 10}, {&Unknown, 5}}));
}

TEST_F(DesignerTest, NonFiniteMaterialValuesAreReportedAndCountAsZero)
{
    // Odd has a k of nan; Inf has an infinite L and R.
    write("materials.dat", materialsFile()
                               + "[Odd]\nL=10\nk=nan\nro=1000\ncp=1\n\n[Inf]\nL=inf\n"
                                 "R=inf\n");
    write("composition.dat", "[Wall]\nCount=2\nLine1=Odd, 10.0\nLine2=Brick, 110.0\n");
    std::vector<std::string> listed;
    show();
    ModalDriver<TShowListForm> driver([&](TShowListForm &list) {
        for (int i = 0; i < list.List()->count(); ++i)
            listed.push_back(list.List()->item(i)->text().toStdString());
        list.OKBtn()->click();
    });
    open();
    QTest::qWait(20);
    ASSERT_TRUE(driver.ran);
    // Only Odd is in the composite, so only it is listed, and it counts as zero.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_THAT(listed[0], HasSubstr("Odd"));
    expectResults(expect({{&Unknown, 10}, {&Brick, 110}}));
    for (int c = 2; c <= 6; ++c)
        EXPECT_FALSE(cell(c, 1).contains("nan", Qt::CaseInsensitive));

    // Chosen and added: reported the same way, and nothing but zeros reach the table.
    {
        ModalDriver<TShowListForm> report([&](TShowListForm &list) { list.OKBtn()->click(); });
        // Choosing Inf reports it and leaves the thickness field at 0.0 rather than its L.
        choose("Inf");
        EXPECT_TRUE(report.ran);
    }
    EXPECT_EQ(d().ThicknessEd()->text(), "0.0");
    {
        ModalDriver<TShowListForm> report([&](TShowListForm &list) { list.OKBtn()->click(); });
        // Adding reports it again, and the row's R shows 0.0000.
        click(d().AddBtn());
        EXPECT_TRUE(report.ran);
    }
    EXPECT_EQ(cell(3, 3), "0.0000");
    click(button("WriteBtn"));
    // Neither spelling reaches the written file.
    EXPECT_EQ(composites().find("nan"), std::string::npos);
    EXPECT_EQ(composites().find("inf"), std::string::npos);
}

TEST_F(DesignerTest, BadThicknessLineIsNamedAndTheRowsBeforeItStay)
{
    write("composition.dat", "[Wall]\nCount=3\nLine1=Brick, 110.0\nLine2=Plaster, thick\n"
                             "Line3=Air gap, 50.0\n");
    MessageBoxCatcher catcher;
    open();
    QTest::qWait(50);
    ASSERT_TRUE(catcher.shown());
    // The message names the composite in quotes and the key of the bad line; Brick, read before
    // it, stays.
    EXPECT_THAT(catcher.text().toStdString(), HasSubstr("\"Wall\""));
    EXPECT_THAT(catcher.text().toStdString(), HasSubstr("Line2"));
    EXPECT_THAT(descriptions(), ElementsAre("Brick"));
    EXPECT_TRUE(d().isVisible());
}

TEST_F(DesignerTest, AbsurdCountsReadWhatExists)
{
    write("composition.dat", "[Wall]\nCount=-5\nLine1=Brick, 110.0\n\n[Big]\nCount=1000000\n"
                             "Line1=Brick, 110.0\nLine2=Plaster, 15.0\n");
    open();
    EXPECT_THAT(descriptions(), ElementsAre("")) << "a negative count reads no layers";
    MessageBoxCatcher catcher;
    ModalDriver<TSelectSectionForm> driver([](TSelectSectionForm &p) {
        p.SelectItem("Big");
        p.AcceptBtn()->click();
    });
    click(button("ReadBtn"));
    QTest::qWait(50);
    EXPECT_TRUE(catcher.shown());
    // Count 1000000 reads Line1 and Line2, then reports the first missing key, Line3.
    EXPECT_THAT(catcher.text().toStdString(), HasSubstr("Line3"));
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Plaster"));
}

TEST_F(DesignerTest, ThicknessOutsideTheColumnsRangeIsReportedAndClamped)
{
    write("composition.dat", "[Wall]\nCount=2\nLine1=Brick, -100.0\nLine2=Plaster, 20000.0\n");
    MessageBoxCatcher catcher;
    open();
    QTest::qWait(50);
    ASSERT_TRUE(catcher.shown());
    // The report shows the out-of-range value with its unit. -100 becomes 0 and 20000 becomes
    // 10000, the L field's limits.
    EXPECT_THAT(catcher.text().toStdString(), HasSubstr("-100.0 mm"));
    EXPECT_EQ(cell(2, 1), "0.0");
    EXPECT_EQ(cell(2, 2), "10000.0");
    expectResults(expect({{&Brick, 0}, {&Plaster, 10000}}));
    // Brick at 0 mm adds nothing, so Uo = 1 / (10 m / 0.5) = 0.05.
    EXPECT_EQ(d().UoEd()->text().toStdString(), text("%.5g", 1 / (10.0 / 0.5)));
}

TEST_F(DesignerTest, EmptyMaterialsDatabaseLeavesTheLayerFieldEmpty)
{
    write("materials.dat", "");
    open();
    EXPECT_EQ(d().EdLayer()->text(), "");
    // An empty database gives LastLayer 0, and Add still adds a numbered row.
    EXPECT_EQ(d().LastLayer(), 0);
    click(d().AddBtn());
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(cell(0, 1), "1");
    EXPECT_EQ(d().UoEd()->text(), "0");
}

// --- Refresh ----------------------------------------------------------------------------------

TEST_F(DesignerTest, RefreshRewritesInSortedOrderAndShowsTheLast)
{
    write("composition.dat", "[b]\nCount=1\nLine1=Brick, 100.0\n\n[A]\nCount=1\nLine1=Plaster, 10\n"
                             "\n[c]\nCount=2\nLine1=Brick, 110.0\nLine2=Air gap, 50.0\n");
    open();
    add("Plaster");
    ASSERT_TRUE(d().Modified());
    // No gives up the added Plaster; the refresh then replaces the table.
    MessageBoxAnswer giveUp(QMessageBox::No);
    click(button("RefreshBtn"));
    EXPECT_TRUE(giveUp.shown());
    const std::string file = composites();
    EXPECT_LT(file.find("[A]"), file.find("[b]"));
    EXPECT_LT(file.find("[b]"), file.find("[c]"));
    // A's Plaster at 10 mm: R = 0.01 / 0.5 = 0.02, so Uo = 50. Cw = 10 × 1300 × 1.0 / 3600 = 3.61,
    // shown as 3.6. A single layer gives 0.5, Lo 10.0 is stored as 10, and the thickness line is
    // rewritten as 10.0.
    EXPECT_THAT(file,
                HasSubstr("[A]\nUo=50\nCw=3.6\ne=0.5\nLo=10\nCount=1\nLine1=Plaster, 10.0\n"));
    // c sorts last and is shown.
    EXPECT_EQ(d().NameEd()->text(), "c");
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Air gap"));
    expectResults(expect({{&Brick, 110}, {&AirGap, 50}}));
    EXPECT_FALSE(d().Modified()) << "the work was given up when asked";
}

// --- The databases in the text editor ---------------------------------------------------------

TEST_F(DesignerTest, ManageRereadsTheNamesAfterASaveAndMarksModified)
{
    open();
    ModalDriver<TQuilletForm> driver([this](TQuilletForm &editor) {
        EXPECT_EQ(editor.FileName(), path("composition.dat"));
        // Stands for a save in the editor: the file gains a New composite, and the editor reloads
        // and saves it.
        write("composition.dat", composites() + "\n[New]\nCount=0\n");
        editor.LoadFile();
        editor.SaveFile();
        editor.done(TQuilletForm::mrOk);
    });
    click(button("EditBtn"));
    EXPECT_TRUE(driver.ran);
    // The names are read again, now with New, in sorted order.
    EXPECT_THAT(d().CompositeNames(), ElementsAre("New", "Other"));
    // Managing marks the work modified even though the table did not change.
    EXPECT_TRUE(d().Modified());
}

TEST_F(DesignerTest, MaterialRereadsTheMaterialsOnlyAfterASave)
{
    open();
    {
        ModalDriver<TQuilletForm> driver([this](TQuilletForm &editor) {
            EXPECT_EQ(editor.FileName(), path("materials.dat"));
            // The file changes on disk but the editor does not save, so the designer keeps its
            // five materials.
            write("materials.dat", "[Only]\nk=1\n");
            editor.done(TQuilletForm::mrOk);
        });
        click(button("MaterialBtn"));
        EXPECT_TRUE(driver.ran);
    }
    EXPECT_EQ(d().MaterialNames().size(), 5u) << "not saved in the editor";
    {
        ModalDriver<TQuilletForm> driver([](TQuilletForm &editor) {
            editor.LoadFile();
            editor.SaveFile();
            editor.done(TQuilletForm::mrOk);
        });
        click(button("MaterialBtn"));
    }
    // After a save in the editor the designer reads the materials again, and the work in the table
    // stays unmodified.
    EXPECT_THAT(d().MaterialNames(), ElementsAre("Only"));
    EXPECT_FALSE(d().Modified());
}

TEST_F(DesignerTest, PickerShowsTheMaterialSummaryAndForgetsItAfterwards)
{
    open();
    QString fixedR, conductive;
    ModalDriver<TSelectSectionForm> driver([&](TSelectSectionForm &p) {
        p.SelectItem("Air gap");
        fixedR = p.StatusText();
        p.SelectItem("Brick");
        conductive = p.StatusText();
        p.CancelBtn()->click();
    });
    click(d().SpeedButton1());
    // A fixed resistance shows its R with four decimals; a conductive material shows k with four
    // decimals, ro whole and Cp with three.
    EXPECT_EQ(fixedR, "R=0.1800");
    EXPECT_EQ(conductive, "k=0.7700, ro=1700, Cp=0.800");
    EXPECT_EQ(d().EdLayer()->text(), "Brick") << "cancelled: nothing chosen";
    // Once the designer's picking is over, the picker shows a plain item's name in its status
    // line, not a material summary.
    SelectSectionForm->SetItems({"Brick"});
    SelectSectionForm->SelectItem("Brick");
    EXPECT_EQ(SelectSectionForm->StatusText(), "Brick");
}

// --- Settings ---------------------------------------------------------------------------------

TEST_F(DesignerTest, UnitsWidthsAndLastMaterialSurviveARestart)
{
    open();
    {
        ModalDriver<TUnitsForm> driver([](TUnitsForm &picker) {
            picker.ListBox1()->setCurrentRow(3); // inch
            QTest::keyClick(picker.ListBox1(), Qt::Key_Return);
        });
        // Clicking the thickness unit label opens the units picker for the thickness field.
        QTest::mouseClick(d().findChild<QLabel *>("ThickLabel"), Qt::LeftButton);
        EXPECT_TRUE(driver.ran);
    }
    // Column 4, conductivity, is set to unit index 3 directly, without a picker.
    grid().SetUnitsValue(4, 3); // Btu/hr·ft°F
    grid().SetColWidths(1, 200);
    choose("Slab");
    d().resize(700, 420);
    // Cancel stores the settings read back below.
    click(button("CancelBtn"));
    {
        TSettingsStore store(SharedSettingsKey);
        EXPECT_EQ(store.ReadInt("CompositeEd", "ThicknessUnits", -1), 3);
        EXPECT_EQ(store.ReadInt("CompositeEd", "ColUnits4", -1), 3);
        EXPECT_EQ(store.ReadInt("CompositeEd", "Col1", -1), 200);
        // Slab is the fifth material, index 4; column 1's untouched units stay 0.
        EXPECT_EQ(store.ReadInt("CompositeEd", "LastLayer", -1), 4);
        EXPECT_EQ(store.ReadInt("CompositeEd", "ColUnits1", -1), 0);
    }
    m_designer.reset();
    // A new designer reads the settings as it is made, before it is shown: size, units and widths
    // are already restored.
    make();
    EXPECT_EQ(d().ThicknessEd()->UnitsValue(), 3);
    EXPECT_EQ(d().findChild<QLabel *>("ThickLabel")->text(), "inch");
    EXPECT_EQ(grid().GetUnitsValue(4), 3);
    EXPECT_EQ(cell(4, 0), "Btu/hr·ft°F");
    EXPECT_EQ(grid().ColWidths(1), 200);
    EXPECT_EQ(d().size(), QSize(700, 420));
    open();
    EXPECT_EQ(d().EdLayer()->text(), "Slab") << "the last material is shown again";
}

// --- Build Wall, as a new user meets it ----------------------------------------------------------

TEST(BuildWall, OpensTheDesignerOverTheShippedWallWithItsStoredResults)
{
    QTemporaryDir root;
    TFolderLookups lookups;
    // The program files folder is redirected to the temporary root, and the shared data folder
    // follows from it.
    lookups.programFilesFolder = [&root] { return root.path().toStdString() + "/"; };
    InitFolders(lookups);
    ASSERT_EQ(SharedDataFolder(), root.path().toStdString() + "/Quorvane/Common Files/");
    std::filesystem::create_directories(SharedDataFolder());
    // The shipped databases are copied there; the composites file's text is kept to check that
    // looking at it writes nothing.
    for (const char *file : {"materials.dat", "composition.dat"})
        std::filesystem::copy_file(std::string(STRATIVO_DATA_DIR) + "/" + file,
                                   SharedDataFolder() + file);
    const std::string shipped
        = TestSupport::readFile(QString::fromStdString(SharedDataFolder() + "composition.dat"));

    const TLongLivedWindows windows = CreateLongLivedWindows(ProgramFileName(), std::string());
    ASSERT_NE(CompositeEdForm, nullptr);
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));

    std::map<std::string, std::string> results;
    std::vector<std::string> layers;
    bool opened = false;
    // Queued before the click, it runs inside the modal loop Build Wall enters; the click returns
    // only once the designer is closed.
    QTimer::singleShot(0, [&] {
        // Up to 500 waits of 10 ms for the designer to become the active modal window.
        for (int i = 0; i < 500 && QApplication::activeModalWidget() != CompositeEdForm; ++i)
            QTest::qWait(10);
        opened = QApplication::activeModalWidget() == CompositeEdForm;
        if (!opened)
            return;
        // The designer reads its composite once it is on the screen, in one pass of the event
        // loop that fills the table (an empty one has a single blank row) and the results together:
        // wait for that, however loaded the machine.
        if (!QTest::qWaitFor([] { return CompositeEdForm->WallGrid()->RowCount() > 2; }, 5000))
            return;
        // Results and layers are copied out while the designer is open, so they can be checked
        // after it closes.
        TCompositeEdForm &d = *CompositeEdForm;
        results = {{"Uo", d.UoEd()->text().toStdString()},
                   {"Cw", d.CpEd()->text().toStdString()},
                   {"e", d.RFractEd()->text().toStdString()},
                   {"Lo", d.LoEd()->text().toStdString()}};
        for (int r = 1; r < d.WallGrid()->RowCount(); ++r)
            layers.push_back(d.WallGrid()->CellText(1, r).toStdString() + ", "
                             + d.WallGrid()->CellText(2, r).toStdString());
        QTest::mouseClick(d.ToolButton("CancelBtn"), Qt::LeftButton);
        // If Cancel did not close it, done ends its modal loop so that the test cannot hang.
        if (d.isVisible())
            d.done(TCompositeEdForm::mrCancel);
    });
    QTest::mouseClick(MainForm->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    ASSERT_TRUE(opened) << "Build Wall shows the designer modally";
    EXPECT_EQ(results["Uo"], "0.26888");
    EXPECT_EQ(results["Cw"], "69.5");
    EXPECT_EQ(results["e"], "0.9");
    EXPECT_EQ(results["Lo"], "315.5");
    // The six shipped layers from outside to inside, each with its thickness as the column shows
    // it.
    EXPECT_THAT(layers, ElementsAre("Surface, outside, 0.0", "Brick, outer leaf, 102.5",
                                    "Mineral wool, batt, 100.0",
                                    "Concrete block, aerated (aircrete), 100.0",
                                    "Plaster, gypsum, 13.0", "Surface, inside, 0.0"));
    EXPECT_FALSE(CompositeEdForm->isVisible());
    EXPECT_EQ(TestSupport::readFile(QString::fromStdString(SharedDataFolder() + "composition.dat")),
              shipped)
        << "looking changes nothing";
}


// --- No lost work and no traps ------------------------------------------------------------------

// Read and Refresh replace the table: unsaved work is offered for saving first.
struct ReplaceCase
{
    const char *name;
    const char *button;
    QMessageBox::StandardButton answer;
    bool replaced;                        // the table shows other composites afterwards
    std::vector<std::string> tableAfter;  // descriptions shown afterwards
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.name;
}

// No gives up the work before the table is replaced, Yes writes it first, and Cancel leaves the
// table, the file and the modified flag as they were.
const ReplaceCase replaceCases[] = {
    {"ReadNoGivesTheWorkUp", "ReadBtn", QMessageBox::No, true, {"Slab"}},
    {"ReadYesSavesFirst", "ReadBtn", QMessageBox::Yes, true, {"Slab"}},
    {"ReadCancelKeepsTheWork", "ReadBtn", QMessageBox::Cancel, false, {"Brick"}},
    {"RefreshNoGivesTheWorkUp", "RefreshBtn", QMessageBox::No, true, {"Slab"}},
    // Saved first, then refreshed with the others: "Wall" sorts last and is shown.
    {"RefreshYesSavesFirst", "RefreshBtn", QMessageBox::Yes, true, {"Brick"}},
    {"RefreshCancelKeepsTheWork", "RefreshBtn", QMessageBox::Cancel, false, {"Brick"}},
};

class DesignerReplace : public DesignerTest, public ::testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(DesignerReplace, AsksBeforeUnsavedWorkIsReplaced)
{
    const ReplaceCase &c = GetParam();
    open();
    add("Brick");
    ASSERT_TRUE(d().Modified());
    const std::string before = composites();
    ASSERT_EQ(before.find("[Wall]"), std::string::npos);

    // Only Read opens the picker, which then chooses Other.
    std::optional<ModalDriver<TSelectSectionForm>> picker;
    if (std::string(c.button) == "ReadBtn") {
        picker.emplace([](TSelectSectionForm &p) {
            p.SelectItem("Other");
            p.AcceptBtn()->click();
        });
    }
    MessageBoxAnswer answer(c.answer);
    click(button(c.button));
    QTest::qWait(50);
    settle();
    ASSERT_TRUE(answer.shown()) << "unsaved work replaced without a question";
    EXPECT_EQ(answer.text, "Last change was not saved, Save now?");
    // This question also offers Cancel, unlike the question asked on closing.
    EXPECT_EQ(answer.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(descriptions(), c.tableAfter);

    const std::string after = composites();
    // Yes writes the work under Wall before anything replaces it.
    if (c.answer == QMessageBox::Yes) {
        EXPECT_THAT(after, HasSubstr("[Wall]\n" + resultLines(expect({{&Brick, 110}}))
                                     + "Count=1\nLine1=Brick, 110.0\n"));
    } else {
        EXPECT_EQ(after.find("[Wall]"), std::string::npos) << "the work given up is not written";
    }
    if (!c.replaced) {
        EXPECT_EQ(after, before);
        EXPECT_TRUE(d().Modified());
        EXPECT_EQ(d().NameEd()->text(), "Wall");
        return;
    }
    // The composite now shown is as stored: Cancel neither asks nor writes it under the old
    // work's name.
    EXPECT_FALSE(d().Modified());
    MessageBoxCatcher none;
    click(button("CancelBtn"));
    QTest::qWait(50);
    EXPECT_FALSE(none.shown()) << none.text().toStdString();
    EXPECT_FALSE(d().isVisible());
    EXPECT_EQ(composites(), after);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerReplace, ::testing::ValuesIn(replaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesignerTest, RightButtonDeletesTheRowClickedAfterNamingItWithNoAsDefault)
{
    write("composition.dat",
          "[Wall]\nCount=3\nLine1=Brick, 110.0\nLine2=Air gap, 50.0\nLine3=Plaster, 15.0\n");
    open();
    // Row 1 is current first, so the right click on row 3 has to move the current row itself.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
    ASSERT_EQ(grid().CurRow(), 1);
    const auto deleteFromMenu = [this] {
        QTest::mousePress(vp(), Qt::RightButton, {}, centre(2, 3));
        QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(2, 3));
        ASSERT_TRUE(d().GridPopup()->isVisible());
        d().GridPopup()->close();
        d().GridPopup()->findChild<QAction *>("Delete1")->trigger();
    };

    // A stray Enter answers the box's default: the row stays.
    QString asked;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    {
        ModalDriver<QMessageBox> enter([&](QMessageBox &box) {
            asked = box.text();
            defaultButton = box.standardButton(box.defaultButton());
            // Enter takes the box's default button.
            QTest::keyClick(&box, Qt::Key_Return);
        });
        deleteFromMenu();
        EXPECT_TRUE(enter.ran);
    }
    EXPECT_EQ(grid().CurRow(), 3) << "the row clicked is the current row";
    EXPECT_EQ(asked, "Delete row 3, Plaster?");
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Air gap", "Plaster"));
    // The default No leaves the table and the modified flag unchanged.
    EXPECT_FALSE(d().Modified());

    MessageBoxAnswer yes(QMessageBox::Yes);
    deleteFromMenu();
    EXPECT_TRUE(yes.shown());
    EXPECT_THAT(descriptions(), ElementsAre("Brick", "Air gap"));
    expectResults(expect({{&Brick, 110}, {&AirGap, 50}}));
}

TEST_F(DesignerTest, RefreshThatCannotReadSaysNothingWasRefreshed)
{
    // B's thickness is not a number, so the refresh stops before writing anything.
    const std::string file = "[A]\nCount=1\nLine1=Brick, 100.0\n\n[B]\nCount=1\n"
                             "Line1=Plaster, thick\n\n[Wall]\nCount=1\nLine1=Slab, 20.0\n";
    write("composition.dat", file);
    open();
    const std::vector<std::string> shownBefore = descriptions();
    MessageBoxAnswer ok(QMessageBox::Ok);
    click(button("RefreshBtn"));
    QTest::qWait(50);
    ASSERT_TRUE(ok.shown());
    EXPECT_THAT(ok.text.toStdString(), HasSubstr("\"B\""));
    EXPECT_THAT(ok.text.toStdString(), HasSubstr("Line1"));
    EXPECT_THAT(ok.text.toStdString(),
                HasSubstr("Nothing was refreshed: " + path("composition.dat") + " is unchanged."));
    EXPECT_EQ(read("composition.dat"), file);
    EXPECT_EQ(descriptions(), shownBefore);
    EXPECT_TRUE(d().isVisible());
}

TEST_F(DesignerTest, NameOfBlanksIsRefusedAsBlankAndAcceptStoresItAsNoname)
{
    open();
    add("Brick");
    const std::string before = composites();
    // Names of spaces alone count as blank for Write.
    for (const QString &blanks : {QStringLiteral(" "), QStringLiteral("   ")}) {
        setName(blanks);
        MessageBoxAnswer ok(QMessageBox::Ok);
        click(button("WriteBtn"));
        EXPECT_EQ(ok.text, "Composite name cannot be blank...");
        EXPECT_EQ(composites(), before);
        EXPECT_TRUE(d().Modified());
    }
    MessageBoxCatcher none;
    // Accept stores such a name as Noname without any message.
    click(button("AcceptBtn"));
    QTest::qWait(50);
    EXPECT_FALSE(none.shown()) << none.text().toStdString();
    EXPECT_FALSE(d().isVisible());
    EXPECT_THAT(composites(), HasSubstr("[Noname]\n" + resultLines(expect({{&Brick, 110}}))
                                        + "Count=1\nLine1=Brick, 110.0\n"));
}

TEST_F(DesignerTest, EnterAfterACellEditGoesToTheNextRowsThicknessNotTheName)
{
    write("composition.dat",
          "[Wall]\nCount=3\nLine1=Brick, 110.0\nLine2=Air gap, 50.0\nLine3=Plaster, 15.0\n");
    open();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
    // Return and Down after a cell edit commit it and move to the next row's thickness; Enter on
    // the last row stays on that row.
    const struct
    {
        const char *typed;
        Qt::Key key;
        int row; // the current row afterwards
    } steps[] = {
        {"150", Qt::Key_Return, 2},
        {"20", Qt::Key_Down, 3},
        {"7", Qt::Key_Enter, 3}, // the last row: Enter stays on it
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.typed);
        type(QString::fromLatin1(s.typed));
        ASSERT_TRUE(grid().Editing());
        press(s.key);
        EXPECT_FALSE(grid().Editing());
        EXPECT_EQ(QApplication::focusWidget(), &grid());
        EXPECT_EQ(grid().CurRow(), s.row);
        EXPECT_EQ(grid().CurCol(), 2);
    }
    // The name field never got the Return.
    EXPECT_EQ(d().NameEd()->text(), "Wall");
    EXPECT_EQ(cell(2, 1), "150.0");
    EXPECT_EQ(cell(2, 2), "20.0");
    EXPECT_EQ(cell(2, 3), "7.0");
    EXPECT_TRUE(d().Modified());
    expectResults(expect({{&Brick, 150}, {&AirGap, 20}, {&Plaster, 7}}));
}


TEST_F(DesignerTest, EachChangeIsCalculatedOnceFromTheRowsAsShown)
{
    write("composition.dat", "[Wall]\nCount=4\nLine1=Brick, 110.0\nLine2=Air gap, 50.0\n"
                             "Line3=Plaster, 15.0\nLine4=Insulation, 100.0\n");
    open();
    std::vector<Layer> layers{{&Brick, 110}, {&AirGap, 50}, {&Plaster, 15}, {&Insulation, 100}};
    expectResults(expect(layers));

    // A thickness typed into the table, then Enter: its R and the results follow at once.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 3));
    ASSERT_EQ(grid().CurRow(), 3);
    type("13");
    ASSERT_TRUE(grid().Editing());
    // CalcWallRuns counts calculations; its difference across one action is the number of
    // calculations the action ran.
    unsigned long long before = CalcWallRuns();
    press(Qt::Key_Return);
    EXPECT_EQ(CalcWallRuns() - before, 1u) << "one calculation for the typed thickness";
    EXPECT_EQ(cell(2, 3), "13.0");
    EXPECT_EQ(cell(3, 3), "0.0260") << "R = 0.001 L / k";
    layers[2].L = 13;
    expectResults(expect(layers));
    EXPECT_DOUBLE_EQ(d().LayerL(), 100) << "the last row is the layer in hand";
    EXPECT_DOUBLE_EQ(d().LayerK(), Insulation.k);
    EXPECT_DOUBLE_EQ(d().LayerR(), 0.001 * 100 / Insulation.k);
    // 110 + 50 + 13 + 100 = 273 mm.
    EXPECT_DOUBLE_EQ(d().TotalL(), 273);

    // Every other change of the table or its units: one calculation each.
    choose("Slab");
    // Each change is listed with the table's layer count after it: Add appends Slab, Delete
    // removes the current row, and Clear leaves one blank row.
    const struct
    {
        const char *name;
        std::function<void()> change;
        size_t rows;
    } changes[] = {
        {"Add", [&] { click(d().AddBtn()); }, 5},
        {"Imperial", [&] { d().UnitsPopup()->findChild<QAction *>("Imperial1")->trigger(); }, 5},
        {"Metric", [&] { d().UnitsPopup()->findChild<QAction *>("Metric1")->trigger(); }, 5},
        {"Delete",
         [&] {
             // Declared inside the action, so the answer is armed for this trigger alone.
             MessageBoxAnswer answer(QMessageBox::Yes);
             d().GridPopup()->findChild<QAction *>("Delete1")->trigger();
             EXPECT_TRUE(answer.shown());
         },
         4},
        {"Clear", [&] { click(button("ClearBtn")); }, 1},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        before = CalcWallRuns();
        c.change();
        EXPECT_EQ(CalcWallRuns() - before, 1u);
        EXPECT_EQ(size_t(grid().RowCount() - 1), c.rows);
    }
    // Once cleared, the results are those of an empty table.
    expectResults(expect({}));
}

// Calls `seen` with every event that reaches the watched object, before the object handles it.
class EventSpy : public QObject
{
public:
    EventSpy(QObject *watched, std::function<void(QEvent *)> seen) : m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_seen(event);
        // Returning false lets every event go on to the object.
        return false;
    }

private:
    std::function<void(QEvent *)> m_seen;
};

TEST_F(DesignerTest, WriteWaitingForTheLockShowsWhatItWaitsForAndKeepsTheKeysQueued)
{
    open();
    add("Brick");
    QLabel *status = d().findChild<QStatusBar *>("StatusBar1")->findChild<QLabel *>();
    ASSERT_NE(status, nullptr);
    const QString statusBefore = status->text();

    // The lock is held by this process itself, so the designer's wait names this process's id.
    DataFileLock other(path("composition.dat"));
    ASSERT_EQ(other.TryAcquire(), DataFileLock::Result::Acquired);
    std::thread release([&other] {
        // Released after 1.2 s from another thread, while the main thread is inside the designer's
        // wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        other.Release();
    });

    // What the status line shows each time it is painted during the wait, with the cursor and
    // the name field as they are then.
    struct Seen
    {
        QString status;
        bool waitCursor;
        QString name;
    };
    std::vector<Seen> seen;
    // Records, at each paint, what the user sees then: the status text, whether the wait cursor is
    // up, and the name.
    EventSpy spy(status, [&](QEvent *event) {
        if (event->type() == QEvent::Paint) {
            const QCursor *cursor = QApplication::overrideCursor();
            seen.push_back({status->text(), cursor && cursor->shape() == Qt::WaitCursor,
                            d().NameEd()->text()});
        }
    });
    // Keys the user types while the designer waits: queued before the wait begins.
    d().NameEd()->setFocus();
    // The cursor at the end of the name, so the queued keys append to Wall.
    d().NameEd()->deselect();
    d().NameEd()->end(false);
    for (const char *key : {"x", "y"}) {
        // A letter's key code is its upper-case character code, while the text it types stays
        // lower case.
        const auto code = Qt::Key(QChar::fromLatin1(key[0]).toUpper().unicode());
        QCoreApplication::postEvent(d().NameEd(), new QKeyEvent(QEvent::KeyPress, code,
                                                                Qt::NoModifier, key));
        QCoreApplication::postEvent(d().NameEd(), new QKeyEvent(QEvent::KeyRelease, code,
                                                                Qt::NoModifier, key));
    }
    click(button("WriteBtn"));
    // Joined before other, which the thread uses, goes out of scope.
    release.join();

    const QString expected = "Waiting for composition.dat, which process "
                             + QString::number(::getpid());
    // Any paint during the wait may show the message; the first one that does is checked for the
    // wait cursor.
    const auto told = std::find_if(seen.begin(), seen.end(), [&](const Seen &s) {
        return s.status.startsWith(expected);
    });
    ASSERT_NE(told, seen.end()) << "no message during the wait";
    EXPECT_TRUE(told->waitCursor);
    // A queued key handled during the wait would show up as a changed name at some paint.
    for (const Seen &s : seen)
        EXPECT_EQ(s.name, "Wall") << "a key was taken during the wait";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor stays";
    EXPECT_EQ(status->text(), statusBefore);
    EXPECT_THAT(composites(), HasSubstr("[Wall]\n" + resultLines(expect({{&Brick, 110}}))));
    EXPECT_FALSE(d().Modified());
    // The keys come afterwards, all of them, in the order typed.
    QCoreApplication::processEvents();
    EXPECT_EQ(d().NameEd()->text(), "Wallxy");
}

struct PickerKeyCase
{
    const char *name;
    std::function<void(TCompositeEdForm &)> openPicker; // with the focus in the layer field
    const char *typed;                                   // into the picker's filter
    int downs;                                           // Down keys after it
    int listed;                                          // materials listed then
    const char *chosen;
};

void PrintTo(const PickerKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class DesignerPickerKeys : public DesignerTest, public ::testing::WithParamInterface<PickerKeyCase>
{
};

TEST_P(DesignerPickerKeys, ChooseAMaterialWithTheKeyboardAlone)
{
    const PickerKeyCase &c = GetParam();
    open();
    d().NameEd()->setFocus();
    // Tab from the name field lands in the layer field.
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d().EdLayer());
    int listed = -1;
    QString status;
    ModalDriver<TSelectSectionForm> driver([&](TSelectSectionForm &p) {
        type(QString::fromLatin1(c.typed));
        for (int i = 0; i < c.downs; ++i)
            press(Qt::Key_Down);
        // Counted before Return chooses a material and closes the picker.
        listed = p.ListedCount();
        status = p.StatusText();
        press(Qt::Key_Return);
    });
    c.openPicker(d());
    EXPECT_TRUE(driver.ran) << "the picker did not open";
    settle();
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(d().EdLayer()->text(), c.chosen);
    // The picker's status line showed the chosen material's summary.
    EXPECT_EQ(status, QString::fromStdString(d().MaterialSummary(c.chosen)));
    for (const Material &m : AllMaterials) {
        if (std::string(m.name) == c.chosen) {
            EXPECT_EQ(d().ThicknessEd()->text(), QString::fromStdString(text("%.1f", m.L)));
        }
    }
}

// The filter ignores case: INS lists Insulation alone, "a" four of the five names and "s" three.
const PickerKeyCase pickerKeyCases[] = {
    {"F4InTheLayerField",
     [](TCompositeEdForm &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4); }, "INS",
     0, 1, "Insulation"},
    {"AltDownInTheLayerField",
     [](TCompositeEdForm &) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
     },
     "a", 0, 4, "Air gap"},
    {"SpaceOnTheButtonReachedByTab",
     [](TCompositeEdForm &designer) {
         // Tab from the layer field reaches the material button, which opens the picker on Space.
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), designer.SpeedButton1());
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
     },
     "s", 1, 3, "Plaster"},
};

INSTANTIATE_TEST_SUITE_P(Keys, DesignerPickerKeys, ::testing::ValuesIn(pickerKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The layer table's editor and the edges of the view ------------------------------------------

class DesignerCellEditor : public DesignerTest
{
protected:
    TxInplaceEdit *openThicknessEditor(int row)
    {
        // The click makes the cell current; F2 then opens its editor with the cell's text.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, row));
        press(Qt::Key_F2);
        TxInplaceEdit *editor = grid().InplaceEditor();
        EXPECT_TRUE(editor && editor->isVisible());
        return editor;
    }

    // Resizes the designer so that the table's client area gets the given height.
    void setTableHeight(int height)
    {
        // Up to three tries, since one resize may not give the table exactly the height asked for.
        for (int i = 0; i < 3 && vp()->height() != height; ++i) {
            d().resize(d().width(), d().height() + height - vp()->height());
            QApplication::processEvents();
        }
        ASSERT_EQ(vp()->height(), height);
    }
};

TEST_F(DesignerCellEditor, DraggingDescriptionWiderHidesTheThicknessEditorAndTypingChangesNothing)
{
    write("composition.dat", "[Wall]\nCount=2\nLine1=Brick, 102.5\nLine2=Plaster, 13.0\n");
    open();
    const Expected stored = expect({{&Brick, 102.5}, {&Plaster, 13}});
    expectResults(stored);
    TxInplaceEdit *editor = openThicknessEditor(1);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->text(), "102.5");

    // The Description heading's right edge dragged to the table's right edge: the thickness
    // column starts just past it.
    const int edge = grid().CellBounds(1, 0).right() + 1;
    // Pressed two pixels inside the heading's right edge, on the column border.
    const int y = grid().CellBounds(1, 0).center().y();
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(edge - 2, y));
    QTest::mouseMove(vp(), QPoint(vp()->width() - 2, y));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(vp()->width() - 2, y));
    ASSERT_EQ(grid().CellBounds(1, 1).right() + 1, vp()->width()) << "Description was widened";
    // With Description reaching the right edge, the thickness column is out of view.
    EXPECT_TRUE(grid().CellBounds(2, 1).isNull());
    EXPECT_FALSE(editor->isVisible()) << "no editor over the row's number and Description";

    // Keys typed while the editor is hidden change nothing.
    type("50");
    // A wider window uncovers the column: the editor is back on its own cell, unchanged.
    d().resize(d().width() + 80, d().height());
    QApplication::processEvents();
    ASSERT_FALSE(grid().CellBounds(2, 1).isNull());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), grid().CellBounds(2, 1));
    // The keys typed while it was hidden did not reach it.
    EXPECT_EQ(editor->text(), "102.5");
    // Narrowed again, it goes with the column.
    d().resize(d().width() - 80, d().height());
    QApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());

    type("50");
    press(Qt::Key_Return);
    // The second typing changed nothing either; Return leaves the row and the results as stored.
    EXPECT_EQ(cell(2, 1), "102.5");
    EXPECT_EQ(cell(1, 1), "Brick");
    EXPECT_EQ(cell(0, 1), "1");
    expectResults(stored);
}

TEST_F(DesignerCellEditor, EditorFollowsItsRowThroughVerticalScrollingAndWindowHeight)
{
    // 24 plaster layers of 1 to 24 mm, enough rows to scroll.
    std::string section = "[Wall]\nCount=24\n";
    std::vector<Layer> layers;
    for (int i = 1; i <= 24; ++i) {
        section += "Line" + std::to_string(i) + "=Plaster, " + std::to_string(i) + ".0\n";
        layers.push_back({&Plaster, double(i)});
    }
    write("composition.dat", section);
    open();
    // Tall enough for row 18 to be in view.
    d().resize(d().width(), 650);
    QApplication::processEvents();
    const int row = 18;
    ASSERT_FALSE(grid().CellBounds(2, row).isNull());
    TxInplaceEdit *editor = openThicknessEditor(row);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->text(), "18.0");
    ASSERT_EQ(grid().FirstRow(), 1);

    // A lower window: the row starts just below the table's last pixel.
    setTableHeight(grid().CellBounds(2, row).top() - 1);
    ASSERT_TRUE(grid().CellBounds(2, row).isNull());
    EXPECT_FALSE(editor->isVisible());
    type("7");

    // Scrolled one row down it comes into view, one row up it leaves again.
    grid().SetFirstRow(2);
    QApplication::processEvents();
    ASSERT_EQ(grid().FirstRow(), 2);
    ASSERT_FALSE(grid().CellBounds(2, row).isNull());
    EXPECT_TRUE(editor->isVisible());
    // Back in view, the editor sits exactly on its cell.
    EXPECT_EQ(editor->geometry(), grid().CellBounds(2, row));
    grid().SetFirstRow(1);
    QApplication::processEvents();
    ASSERT_EQ(grid().FirstRow(), 1);
    EXPECT_FALSE(editor->isVisible());

    type("7");
    press(Qt::Key_Return);
    // Neither 7 was stored, and the row keeps 18.0.
    EXPECT_EQ(cell(2, row), "18.0");
    expectResults(expect(layers));
}

// The C library's and Qt's locale for the life of the object.
class DesignerLocale
{
public:
    explicit DesignerLocale(const char *name) : m_c(name)
    {
        // Qt's default takes the part of the name before the dot: de_DE from de_DE.UTF-8, and C
        // from C.
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(u'.', 0, 0)));
    }
    // Puts back the Qt default that m_saved took when it was built, after m_c and before the
    // constructor's body changed it.
    ~DesignerLocale() { QLocale::setDefault(m_saved); }
    bool available() const { return m_c.available(); }

private:
    TestSupport::ScopedLocale m_c;
    QLocale m_saved;
};

TEST_F(DesignerCellEditor, CommaTypedOrPastedIsTheDecimalPointInTheFieldAndTheTable)
{
    write("composition.dat", "[Wall]\nCount=1\nLine1=Brick, 110.0\n");
    open();
    TFmtEdit *field = d().ThicknessEd();
    const auto enterField = [&] {
        field->setFocus();
        field->selectAll();
    };
    const auto paste = [](QWidget *target, const char *text) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    };
    // Worked out before the locale changes: the independent calculation prints with the C
    // library, which would write a comma under a German locale.
    const Expected typed = expect({{&Brick, 12.5}});
    const Expected pasted = expect({{&Brick, 20.5}});
    const Expected refused = expect({{&Brick, 1.3}});
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        // The same checks run first under the C locale, then under German.
        DesignerLocale locale(name);
        ASSERT_TRUE(locale.available()) << name;

        // The thickness field: typed, pasted, and a second separator refused.
        enterField();
        type("12,5");
        press(Qt::Key_Return);
        // The comma is taken as the point, and the field shows 12.5 under either locale.
        EXPECT_EQ(field->text(), "12.5") << name;
        EXPECT_DOUBLE_EQ(d().LayerL(), 12.5) << name;
        enterField();
        paste(field, "7,5");
        press(Qt::Key_Return);
        EXPECT_EQ(field->text(), "7.5") << name;
        EXPECT_DOUBLE_EQ(d().LayerL(), 7.5) << name;
        enterField();
        type("1,2.6");
        EXPECT_EQ(field->text(), "1.26") << name << ": the point after the comma is refused";
        press(Qt::Key_Return);
        // 1.26 is committed with one decimal, as 1.3.
        EXPECT_DOUBLE_EQ(d().LayerL(), 1.3) << name;

        // A cell of the table: typed, and the result follows.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
        type("12,5");
        press(Qt::Key_Return);
        EXPECT_EQ(cell(2, 1), "12.5") << name;
        expectResults(typed);
        // Pasted over the editor's text.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
        press(Qt::Key_F2);
        TxInplaceEdit *editor = grid().InplaceEditor();
        ASSERT_TRUE(editor && editor->isVisible()) << name;
        editor->selectAll();
        // A pasted comma becomes a point in the cell editor too.
        paste(editor, "20,5");
        EXPECT_EQ(editor->text(), "20.5") << name;
        press(Qt::Key_Return);
        EXPECT_EQ(cell(2, 1), "20.5") << name;
        expectResults(pasted);
        // A second separator is refused, typed or pasted.
        QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(2, 1));
        type("1.2,6");
        ASSERT_TRUE(editor->isVisible()) << name;
        EXPECT_EQ(editor->text(), "1.26") << name;
        // A paste that would bring a second separator is dropped whole.
        paste(editor, ",5");
        EXPECT_EQ(editor->text(), "1.26") << name;
        press(Qt::Key_Return);
        EXPECT_EQ(cell(2, 1), "1.3") << name;
        expectResults(refused);
    }
}

} // namespace

// The tests after main register like the others, before main runs.
int main(int argc, char **argv)
{
    // The program's own font mapping: the window is laid out for it.
    MapDesignFonts();
    return TestSupport::runAllTests<TApplication>(argc, argv);
}

namespace {

// A column width the settings file should never hold (a hand edit, a damaged store): the layer
// table keeps its design width, and closing stores that instead of the bad value.
TEST_F(DesignerTest, StoredColumnWidthOutsideItsRangeGivesTheDesignWidth)
{
    {
        // Col1 below zero and Col3 far too wide are out of range; Col2 at 90 is kept.
        TSettingsStore store(SharedSettingsKey);
        store.WriteInt("CompositeEd", "Col1", -100);
        store.WriteInt("CompositeEd", "Col3", 2000000);
        store.WriteInt("CompositeEd", "Col2", 90);
    }
    open();
    EXPECT_EQ(grid().ColWidths(1), 153);
    EXPECT_EQ(grid().ColWidths(3), 54);
    EXPECT_EQ(grid().ColWidths(2), 90);
    // The description column is there to be clicked, not hidden under the ones after it.
    EXPECT_GT(grid().CellBounds(2, 1).left(), grid().CellBounds(1, 1).left());
    // Cancel stores the widths in use, so the bad values are replaced.
    click(button("CancelBtn"));
    const TSettingsStore store(SharedSettingsKey);
    EXPECT_EQ(store.ReadInt("CompositeEd", "Col1", -1), 153);
    EXPECT_EQ(store.ReadInt("CompositeEd", "Col3", -1), 54);
}

} // namespace

// --- Names as bytes, values that are not numbers, results whatever the units ------------------

namespace {

// Collects the items of every "Materials Database Error" list shown while it lives and closes
// the list, so that a list the test does not expect cannot hold it up.
class MissingReports
{
public:
    // Armed on construction, for the first list.
    MissingReports() { arm(); }

    std::vector<std::string> items; // as the list shows them, UTF-8
    int shown = 0;

private:
    void arm()
    {
        // Each driver answers one list, after which a new one is armed.
        m_driver = std::make_unique<ModalDriver<TShowListForm>>([this](TShowListForm &list) {
            ++shown;
            EXPECT_EQ(list.windowTitle(), "Materials Database Error");
            for (int i = 0; i < list.List()->count(); ++i)
                items.push_back(list.List()->item(i)->text().toStdString());
            list.OKBtn()->click();
            // Re-armed at the next turn of the loop, since replacing m_driver inside its own
            // action would destroy the driver whose tick is still running.
            QTimer::singleShot(0, [this] { arm(); });
        });
    }

    std::unique_ptr<ModalDriver<TShowListForm>> m_driver;
};

// "Béton cellulaire" and a composite name stored in Latin-1, as older programs write them.
const Material Beton{"B\xE9ton cellulaire", 100, 0.16, 600, 1.0, 0};
const std::string Mur = "Mur \xE9tranger";

TEST_F(DesignerTest, NamesThatAreNotUtf8AreKeptAsTheFilesGiveThem)
{
    // The database gets the Latin-1 section name, so it is found only if the names are compared as
    // the same bytes.
    write("materials.dat", materialsFile() + "[" + Beton.name + "]\nL=100\nk=0.16\nro=600\ncp=1\n");
    write("composition.dat", "[" + Mur + "]\nCount=1\nLine1=" + Beton.name + ", 100.0\n"
                                 + "[Other]\nCount=1\nLine1=Slab, 10.0\n");
    MissingReports reports;
    open();
    {
        ModalDriver<TSelectSectionForm> driver([](TSelectSectionForm &p) {
            p.SelectItem(Mur);
            p.AcceptBtn()->click();
        });
        click(button("ReadBtn"));
        EXPECT_TRUE(driver.ran);
        settle();
    }
    // Shown one character per byte, as the pickers show them.
    EXPECT_EQ(d().NameEd()->text(), QString::fromLatin1(Mur.c_str()));
    EXPECT_EQ(cell(1, 1), QString::fromLatin1(Beton.name));
    EXPECT_EQ(d().EdLayer()->text(), QString::fromLatin1(Beton.name));
    // R = 0.1 m / 0.16 = 0.625.
    EXPECT_EQ(cell(3, 1), "0.6250");

    add(Beton.name);
    EXPECT_EQ(cell(1, 2), QString::fromLatin1(Beton.name));
    EXPECT_EQ(cell(3, 2), "0.6250") << "the material's values, not zeros";
    expectResults(expect({{&Beton, 100}, {&Beton, 100}}));
    EXPECT_EQ(reports.shown, 0) << "every name was found";

    const std::string section
        = "[" + Mur + "]\n" + resultLines(expect({{&Beton, 100}, {&Beton, 100}}))
          + "Count=2\nLine1=" + Beton.name + ", 100.0\nLine2=" + Beton.name + ", 100.0\n";
    click(button("WriteBtn"));
    EXPECT_THAT(composites(), HasSubstr(section));
    click(button("RefreshBtn"));
    const std::string refreshed = composites();
    EXPECT_THAT(refreshed, HasSubstr(section));
    EXPECT_EQ(refreshed.find("[Mur"), refreshed.rfind("[Mur")) << "one section of that name";
    EXPECT_EQ(refreshed.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement character";

    // Read again: found, with the same values.
    {
        ModalDriver<TSelectSectionForm> driver([](TSelectSectionForm &p) {
            p.SelectItem(Mur);
            p.AcceptBtn()->click();
        });
        click(button("ReadBtn"));
        settle();
    }
    // Read again after the refresh, with the same values and no report.
    expectResults(expect({{&Beton, 100}, {&Beton, 100}}));
    EXPECT_EQ(reports.shown, 0);
}

TEST_F(DesignerTest, AddingAMaterialTheDatabaseNoLongerHasReportsIt)
{
    open();
    choose("Insulation");
    // Another program takes the material out of the database meanwhile.
    write("materials.dat", "[Brick]\nL=110\nk=0.77\nro=1700\ncp=0.8\n");
    // Armed after the choosing, so only the report made on adding is counted.
    MissingReports reports;
    click(d().AddBtn());
    QTest::qWait(20);
    EXPECT_EQ(reports.shown, 1);
    // Add looks the material up again at that time, and finds it gone.
    EXPECT_THAT(reports.items, ElementsAre("Insulation"));
    EXPECT_EQ(cell(1, 1), "Insulation");
    EXPECT_EQ(cell(4, 1), "0") << "counted as zero";
}

TEST_F(DesignerTest, MaterialValuesThatAreNotNumbersAreReported)
{
    // L holds letter Os, k a decimal comma and cp a word.
    write("materials.dat", materialsFile() + "[Comma]\nL=1OO\nk=0,77\nro=1700\ncp=abc\n");
    write("composition.dat", "[Wall]\nCount=2\nLine1=Comma, 110.0\nLine2=Brick, 110.0\n");
    MissingReports reports;
    open();
    QTest::qWait(20);
    // Read from a composite, only k and cp are reported, together in one item; L is not among
    // them.
    EXPECT_THAT(reports.items,
                ElementsAre("Comma (k=0,77 is not a number; cp=abc is not a number)"));
    expectResults(expect({{&Unknown, 110}, {&Brick, 110}}));

    // Chosen: every value that cannot be read, the default thickness too.
    reports.items.clear();
    choose("Comma");
    QTest::qWait(20);
    EXPECT_THAT(reports.items,
                ElementsAre("Comma (L=1OO is not a number)", "Comma (k=0,77 is not a number)",
                            "Comma (cp=abc is not a number)"));
    // A default thickness that cannot be read gives 0.0.
    EXPECT_EQ(d().ThicknessEd()->text(), "0.0");
}

TEST_F(DesignerTest, StoredResultsAreTheMetricOnesWhateverTheDisplayUnits)
{
    write("composition.dat", "[Wall]\nCount=2\nLine1=Brick, 102.5\nLine2=Plaster, 15.0\n"
                             "[Other]\nCount=3\nLine1=Air gap, 50.0\nLine2=Brick, 335.5\n"
                             "Line3=Plaster, 0.0\n");
    const std::string wall = "[Wall]\n" + resultLines(expect({{&Brick, 102.5}, {&Plaster, 15}}))
                             + "Count=2\nLine1=Brick, 102.5\nLine2=Plaster, 15.0\n";
    const std::string other = "[Other]\n"
                              + resultLines(expect({{&AirGap, 50}, {&Brick, 335.5}, {&Plaster, 0}}))
                              + "Count=3\nLine1=Air gap, 50.0\nLine2=Brick, 335.5\n"
                                "Line3=Plaster, 0.0\n";
    open();
    // Only the thickness field in inches; the table's L column stays in mm.
    {
        ModalDriver<TUnitsForm> driver([](TUnitsForm &picker) {
            picker.ListBox1()->setCurrentRow(3); // inch
            QTest::keyClick(picker.ListBox1(), Qt::Key_Return);
        });
        QTest::mouseClick(d().findChild<QLabel *>("ThickLabel"), Qt::LeftButton);
        ASSERT_TRUE(driver.ran);
    }
    // Written with the thickness field in inches, the file still gets the metric results.
    click(button("WriteBtn"));
    EXPECT_THAT(composites(), HasSubstr(wall));
    click(button("RefreshBtn"));
    EXPECT_THAT(composites(), HasSubstr(wall));
    EXPECT_THAT(composites(), HasSubstr(other));

    // Everything imperial: the window shows its own rounding, the file gets the metric results.
    d().UnitsPopup()->findChild<QAction *>("Imperial1")->trigger();
    ASSERT_EQ(cell(2, 1), "4.04");
    click(button("WriteBtn"));
    EXPECT_THAT(composites(), HasSubstr(wall));
    click(button("RefreshBtn"));
    EXPECT_THAT(composites(), HasSubstr(wall));
    EXPECT_THAT(composites(), HasSubstr(other));
}

// The units menu is a drop-down of its button: opened by Alt+U it must not appear wherever the
// pointer happens to be, possibly far from the window.
TEST_F(DesignerTest, UnitsMenuDropsDownUnderItsButtonWhereverThePointerIs)
{
    open();
    // The pointer is moved to the window's far corner before Alt+U.
    QCursor::setPos(d().mapToGlobal(QPoint(d().width() - 5, d().height() - 5)));
    QTest::keyClick(&d(), Qt::Key_U, Qt::AltModifier);
    QMenu *menu = d().UnitsPopup();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    const QWidget *units = button("UnitsBtn");
    // The menu's top-left corner is the button's bottom-left corner, in screen coordinates.
    EXPECT_EQ(menu->pos(), units->mapToGlobal(QPoint(0, units->height())));
    menu->close();
}

// --- The picker's summary of a material whose values cannot be read ---------------------------

TEST_F(DesignerTest, PickerShowsAValueThatIsNotANumberAsTheFileHasIt)
{
    write("materials.dat", materialsFile()
                               + "[Decimal comma]\nL=110\nk=0,77\nro=1700\ncp=abc\n"
                                 "[Exponent comma]\nk=0.77\nro=1,7e3\ncp=0.8\n"
                                 "[Resistance as text]\nR=n/a\nk=0.5\n");
    open();
    // Each filter lists one material; ro=1,7e3 is not read as 1700.
    const std::pair<const char *, const char *> cases[] = {
        {"decimal", "k=0,77 (not a number), ro=1700, Cp=abc (not a number)"},
        {"exponent", "k=0.7700, ro=1,7e3 (not a number), Cp=0.800"},
        {"resistance as", "R=n/a (not a number)"},
        {"brick", "k=0.7700, ro=1700, Cp=0.800"},
    };
    std::vector<QString> shown;
    ModalDriver<TSelectSectionForm> driver([&](TSelectSectionForm &p) {
        for (const auto &[filter, status] : cases) {
            p.FilterEd()->setFocus();
            p.FilterEd()->selectAll();
            QTest::keyClicks(p.FilterEd(), QString::fromLatin1(filter));
            EXPECT_EQ(p.ListedCount(), 1) << filter;
            shown.push_back(p.StatusText());
        }
        // Escape closes the picker without a choice.
        press(Qt::Key_Escape);
    });
    click(d().SpeedButton1());
    EXPECT_TRUE(driver.ran);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].toStdString(), cases[i].second) << cases[i].first;
}

// A table filled while imperial units are shown (Refresh, Read) is calculated with their
// rounding; switching back to metric must show exactly what a metric reading shows.
TEST_F(DesignerTest, SwitchingUnitsBackAfterAnImperialRefreshOrReadShowsTheMetricReading)
{
    write("composition.dat", "[Wall]\nCount=3\nLine1=Brick, 102.5\nLine2=Air gap, 50.0\n"
                             "Line3=Plaster, 13.0\n");
    open();
    // Collects the four results and every cell except the row numbers.
    const auto shown = [this] {
        QStringList texts{d().UoEd()->text(), d().CpEd()->text(), d().RFractEd()->text(),
                          d().LoEd()->text()};
        for (int row = 1; row < grid().RowCount(); ++row)
            for (int col = 1; col < grid().ColCount(); ++col)
                texts << cell(col, row);
        return texts;
    };
    const QStringList metric = shown();
    ASSERT_GT(grid().RowCount(), 3);
    QAction *imperial = d().UnitsPopup()->findChild<QAction *>("Imperial1");
    QAction *metricUnits = d().UnitsPopup()->findChild<QAction *>("Metric1");
    for (const char *filler : {"RefreshBtn", "ReadBtn"}) {
        SCOPED_TRACE(filler);
        // Switched to imperial before each filling, so the table is read and calculated with inch
        // rounding.
        imperial->trigger();
        if (std::string(filler) == "ReadBtn") {
            ModalDriver<TSelectSectionForm> driver([](TSelectSectionForm &p) {
                p.SelectItem("Wall");
                p.AcceptBtn()->click();
            });
            click(button(filler));
            ASSERT_TRUE(driver.ran);
        } else {
            click(button(filler));
        }
        metricUnits->trigger();
        // Back in metric, every text equals the first metric reading.
        EXPECT_EQ(shown(), metric);
    }
}

} // namespace

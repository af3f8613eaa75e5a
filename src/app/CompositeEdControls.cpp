// The composite designer's controls: the tool bar, the fields of the left panel, the layer
// table's place, the status line and the pop-up menus, as designed.

#include "TxCompositeEd.h"

#include "CompositeEdText.h"
#include "DesignerGlyphs.h"
#include "TxColGrids.h"
#include "TxFmtEdit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace CompositeEdText;

namespace {

// Sets up a numeric formatted edit in the order a window built from its description would.
void setUp(TFmtEdit &edit, const TNumberEditSetup &setup, QLabel *unitsLabel)
{
    // The format string is held as bytes in the setup and goes through fromBytes first; the units
    // value is applied last, after the units type, base and label it belongs with.
    edit.SetFormatStr(fromBytes(std::string(setup.FormatStr)));
    edit.SetFormatType(setup.FormatType);
    edit.SetSigDigs(setup.SigDigs);
    edit.SetUnitsType(setup.Units.UnitsType);
    edit.SetUnitsBase(setup.Units.UnitsBase);
    // A null label leaves the edit without one; the resistance fraction field is built this way.
    if (unitsLabel)
        edit.SetUnitsLabel(unitsLabel);
    edit.SetUnitsValue(setup.Units.UnitsValue);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The label takes its text's natural size and is placed by its top-left corner only, so a
    // wider text grows to the right.
    label->adjustSize();
    label->move(left, top);
    return label;
}

// A right-aligned label whose right edge sits 3 pixels before the field it names; a text wider
// than designed (another font) grows to the left, as a right-aligned label of the design does.
QLabel *makeRightLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                       int fieldLeft)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Example: Label13 has left 19 and fieldLeft 110, so right is 107 and the designed width is
    // 88; with a size hint of 100 the width is 100 and the label starts at x 7.
    const int right = fieldLeft - 3;
    const int width = std::max(right - left, label->sizeHint().width());
    // The left edge is clamped at 0, so the label never starts left of its parent.
    label->setGeometry(std::max(0, right - width), top, width, label->sizeHint().height());
    return label;
}

TFmtEditLabel *makeUnitsLabel(QWidget *parent, const char *name, int left, int top)
{
    auto *label = new TFmtEditLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->setCursor(Qt::PointingHandCursor);
    // The palette is copied and changed on this label alone, so only its text colour differs from
    // the form's.
    QPalette hot = label->palette();
    hot.setColor(QPalette::WindowText, QColor(0, 102, 204)); // the desktop's hot-light colour
    label->setPalette(hot);
    return label;
}

// A read-only result field: no tab stop, still selectable by the mouse.
void makeResultField(TFmtEdit &edit)
{
    // Read-only, but still able to hold the mouse's selection for copying.
    edit.setReadOnly(true);
    edit.setFocusPolicy(Qt::ClickFocus);
}

// A result field at its design place, set up with its units label (or none).
TFmtEdit *makeResultEd(QWidget *parent, const char *name, const QRect &geometry,
                       const TNumberEditSetup &setup, QLabel *unitsLabel)
{
    // Geometry comes first, then the numeric setup, then the read-only state.
    auto *edit = new TFmtEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    setUp(*edit, setup, unitsLabel);
    makeResultField(*edit);
    return edit;
}

} // namespace

// Builds every control as a child of the form: the tool bar, a left panel placed by design pixels,
// a right panel and a status bar, stacked in one vertical layout; it fills the member pointers
// that StatusText and ToolButton read.
void TCompositeEdForm::CreateControls()
{
    // Tool bar.
    m_toolBar1 = new QToolBar(this);
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setMovable(false);
    m_toolBar1->setIconSize(QSize(16, 16));
    // Tight margins and no spacing, so the fixed-size buttons sit side by side.
    m_toolBar1->layout()->setContentsMargins(2, 2, 2, 2);
    m_toolBar1->layout()->setSpacing(0);
    // Each button shows its caption under a 16-pixel glyph in a fixed 46 by 36 box, never takes
    // keyboard focus, and sends its click through Guarded to the given member handler.
    auto addButton = [this](const char *name, const QString &caption, const QString &hint,
                            TDesignerGlyph image, void (TCompositeEdForm::*handler)()) {
        auto *button = new QToolButton(m_toolBar1);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setToolTip(hint);
        button->setIcon(DesignerGlyph(image));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(46, 36);
        button->setFocusPolicy(Qt::NoFocus);
        m_toolBar1->addWidget(button);
        connect(button, &QToolButton::clicked, this, Guarded(this, handler));
        return button;
    };
    // The & in each caption marks the button's mnemonic letter.
    addButton("UnitsBtn", QStringLiteral("&Units"), QString(), dgUnits,
              &TCompositeEdForm::UnitsBtnClick);
    m_toolBar1->addSeparator();
    addButton("ClearBtn", QStringLiteral("C&lear"), QStringLiteral("Clear grid"), dgClear,
              &TCompositeEdForm::ClearBtnClick);
    addButton("ReadBtn", QStringLiteral("&Read"), QStringLiteral("Read composite"), dgRead,
              &TCompositeEdForm::ReadBtnClick);
    addButton("WriteBtn", QStringLiteral("&Write"), QStringLiteral("Write composite"), dgWrite,
              &TCompositeEdForm::WriteBtnClick);
    addButton("EditBtn", QStringLiteral("Ma&nage"), QStringLiteral("Edit composite source"),
              dgManage, &TCompositeEdForm::EditBtnClick);
    addButton("RefreshBtn", QStringLiteral("Re&fresh"), QStringLiteral("Refresh all composites"),
              dgRefresh, &TCompositeEdForm::RefreshBtnClick);
    addButton("MaterialBtn", QStringLiteral("&Material"),
              QStringLiteral("Materials Database Editor"), dgMaterial,
              &TCompositeEdForm::MaterialBtnClick);
    m_toolBar1->addSeparator();
    addButton("CancelBtn", QStringLiteral("&Cancel"), QStringLiteral("Cancel"), dgCancel,
              &TCompositeEdForm::CancelBtnClick);
    addButton("AcceptBtn", QStringLiteral("&Accept"), QStringLiteral("Accept"), dgAccept,
              &TCompositeEdForm::AcceptBtnClick);

    // Left panel, controls in tab order.
    auto *panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    // A fixed width, so only the right panel grows when the form is resized.
    panel1->setFixedWidth(239);
    panel1->setFrameShape(QFrame::NoFrame);

    makeLabel(panel1, "Label9", QStringLiteral("Name"), 11, 16);
    m_nameEd = new TFmtEdit(panel1);
    m_nameEd->setObjectName(QStringLiteral("NameEd"));
    // The left panel has no layout: every control in it is placed at its design coordinates.
    m_nameEd->setGeometry(8, 29, 225, 21);
    m_nameEd->SetFormatStr(QStringLiteral("%s"));
    m_nameEd->SetFormatType(ft_Manual);
    m_nameEd->SetUnitsType(utNone);
    // A new composite starts named Wall.
    m_nameEd->SetText(QStringLiteral("Wall"));

    makeLabel(panel1, "Label2", QStringLiteral("Layer"), 11, 61);
    m_edLayer = new QLineEdit(panel1);
    m_edLayer->setObjectName(QStringLiteral("edLayer"));
    m_edLayer->setGeometry(8, 80, 199, 21);
    m_edLayer->setReadOnly(true);
    // A material's name is shown whole, however long.
    m_edLayer->setMaxLength(std::numeric_limits<int>::max());
    // The base colour is replaced by the button colour, so the read-only layer field looks like a
    // face, not an input.
    QPalette face = m_edLayer->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    m_edLayer->setPalette(face);

    m_speedButton1 = new QToolButton(panel1);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton1->setGeometry(210, 80, 23, 22);
    m_speedButton1->setIcon(ChooseGlyph());
    // A tab stop, so that a material can be chosen without the mouse (Space opens the picker,
    // as do F4 and Alt+Down in the layer field).
    m_speedButton1->setFocusPolicy(Qt::StrongFocus);
    m_speedButton1->setToolTip(QStringLiteral("Choose a material (F4)"));
    connect(m_speedButton1, &QToolButton::clicked, this,
            Guarded(this, &TCompositeEdForm::SpeedButton1Click));

    makeLabel(panel1, "Label6", QStringLiteral("Thickness"), 21, 119);
    m_thicknessEd = new TFmtEdit(panel1);
    m_thicknessEd->setObjectName(QStringLiteral("ThicknessEd"));
    m_thicknessEd->setGeometry(73, 115, 75, 21);
    // The units label is made before setUp, which takes it as a parameter.
    m_thickLabel = makeUnitsLabel(panel1, "ThickLabel", 151, 119);
    setUp(*m_thicknessEd, ThicknessEdSetup, m_thickLabel);
    m_thicknessEd->SetText(QStringLiteral("0.0"));
    // Leaving the thickness field runs ThicknessEdExit through Reported.
    m_thicknessEd->SetOnExit([this](TxCustomEdit *) { Reported([&] { ThicknessEdExit(); }); });

    m_addBtn = new QToolButton(panel1);
    m_addBtn->setObjectName(QStringLiteral("AddBtn"));
    m_addBtn->setGeometry(181, 112, 52, 26);
    m_addBtn->setText(QStringLiteral("Add"));
    m_addBtn->setIcon(AddGlyph());
    m_addBtn->setAutoRaise(true);
    m_addBtn->setFocusPolicy(Qt::NoFocus);
    // The glyph right of the caption.
    m_addBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left layout puts the glyph after the caption, as the comment above describes.
    m_addBtn->setLayoutDirection(Qt::RightToLeft);
    connect(m_addBtn, &QToolButton::clicked, this, Guarded(this, &TCompositeEdForm::AddBtnClick));

    auto *bevel1 = new QFrame(panel1);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setFrameShape(QFrame::HLine);
    bevel1->setFrameShadow(QFrame::Sunken);
    bevel1->setGeometry(2, 149, 235, 2);

    // Overall Thickness ends 3 pixels before its field at 110, so its right edge is at 107.
    makeRightLabel(panel1, "Label13", QStringLiteral("Overall Thickness"), 19, 169, 110);
    m_oThickLabel = makeUnitsLabel(panel1, "OThickLabel", 180, 169);
    // The units label sits right of the field, at 180, the field's left 110 plus its width 70.
    m_loEd = makeResultEd(panel1, "LoEd", QRect(110, 166, 70, 21), LoEdSetup, m_oThickLabel);

    makeRightLabel(panel1, "Label3", QStringLiteral("Heat Transfer Coeff."), 8, 197, 108);
    m_htcLabel = makeUnitsLabel(panel1, "HTCLabel", 180, 197);
    m_uoEd = makeResultEd(panel1, "UoEd", QRect(108, 193, 70, 21), UoEdSetup, m_htcLabel);

    makeRightLabel(panel1, "Label4", QStringLiteral("Mean Heat Capacity"), 7, 225, 108);
    m_mhcLabel = makeUnitsLabel(panel1, "MHCLabel", 180, 225);
    m_cpEd = makeResultEd(panel1, "CpEd", QRect(108, 221, 70, 21), CpEdSetup, m_mhcLabel);

    makeRightLabel(panel1, "Label10", QStringLiteral("Resistance Fraction"), 10, 254, 108);
    // The resistance fraction has no units label; the fixed text Ri/Rt takes its place.
    m_rFractEd = makeResultEd(panel1, "rFractEd", QRect(108, 250, 70, 21), RFractEdSetup, nullptr);
    makeLabel(panel1, "Label11", QStringLiteral("Ri/Rt"), 180, 254);

    // Right panel: the heading band and the layer table.
    auto *panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameShape(QFrame::NoFrame);
    auto *panel3 = new QFrame(panel2);
    panel3->setObjectName(QStringLiteral("Panel3"));
    // The heading band keeps a fixed height of 30; the table below takes the rest.
    panel3->setFixedHeight(30);
    makeLabel(panel3, "Label1",
              QStringLiteral("Wall Composite Summary (Sort from Outside to Inside)"), 4, 15);

    m_wallGrid = new TxColGrid(panel2);
    m_wallGrid->setObjectName(QStringLiteral("WallGrid"));
    m_wallGrid->SetDefaultColWidth(32);
    m_wallGrid->SetDefaultRowHeight(16);
    m_wallGrid->SetDefaultColFormatStr(QStringLiteral("%S"));
    // Seven columns and two rows, with no fixed column at the left.
    m_wallGrid->SetColCount(7);
    m_wallGrid->SetRowCount(2);
    m_wallGrid->SetFixedCols(0);
    // Cell text is delimited with a semicolon.
    m_wallGrid->SetDelim(';');
    // The edit-mode colours come from the form's own palette, so a cell being edited looks like an
    // ordinary input field.
    m_wallGrid->SetColorEditMode(palette().color(QPalette::Base));
    m_wallGrid->SetColorEditModeText(palette().color(QPalette::Text));
    m_wallGrid->SetShowItemNumbers(false);
    // Range selection, column sizing, row moving and editing are on; row moving is what lets
    // WallGridRowMoved run.
    m_wallGrid->SetOptions(xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine
                           | xgoRangeSelect | xgoColSizing | xgoRowMoving | xgoEditing);
    // One width per column; together they come to 437 pixels.
    const int widths[LayerColumnCount] = {32, 153, 47, 54, 53, 53, 45};
    for (int c = 0; c < LayerColumnCount; ++c)
        m_wallGrid->SetColWidths(c, widths[c]);
    // The table calls these from its event handlers.
    m_wallGrid->OnDoSetData = [this](TxDrawGrid *, int32_t col, int32_t row) {
        // Each table event is wrapped in Reported, so the handler runs inside it.
        Reported([&] { WallGridDoSetData(col, row); });
    };
    m_wallGrid->OnRowMoved = [this](TxDrawGrid *, int32_t from, int32_t to) {
        Reported([&] { WallGridRowMoved(from, to); });
    };
    m_wallGrid->OnClick = [this](TxCustomGrid *) { Reported([&] { WallGridClick(); }); };
    m_wallGrid->OnExit = [this](TxCustomGrid *) { Reported([&] { WallGridExit(); }); };
    m_wallGrid->OnMouseDown
        = [this](TxCustomGrid *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
              Reported([&] { WallGridMouseDown(button, x, y); });
          };
    m_wallGrid->OnKeyDown = [this](TxCustomGrid *, int &key, Qt::KeyboardModifiers) {
        Reported([&] { WallGridKeyDown(key); });
    };

    auto *panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(panel3);
    // Stretch 1: the table takes all height left below the heading band.
    panel2Layout->addWidget(m_wallGrid, 1);

    // Status bar with one text panel.
    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusText = new QLabel(m_statusBar1);
    // Stretch 1, so the one text panel fills the status bar's width.
    m_statusBar1->addWidget(m_statusText, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(panel1);
    // The right panel takes all extra width; the left one stays at 239.
    body->addWidget(panel2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar1);
    // The body takes all extra height between the tool bar and the status bar.
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar1);

    // Pop-up menus.
    m_gridPopup = new QMenu(this);
    m_gridPopup->setObjectName(QStringLiteral("GridPopup"));
    QAction *delete1 = m_gridPopup->addAction(QStringLiteral("&Delete Row"));
    delete1->setObjectName(QStringLiteral("Delete1"));
    // Each menu action is connected through Guarded, as the tool buttons are.
    connect(delete1, &QAction::triggered, this, Guarded(this, &TCompositeEdForm::Delete1Click));
    QAction *clearGrid1 = m_gridPopup->addAction(QStringLiteral("&Clear Grid"));
    clearGrid1->setObjectName(QStringLiteral("ClearGrid1"));
    connect(clearGrid1, &QAction::triggered, this,
            Guarded(this, &TCompositeEdForm::ClearGrid1Click));

    m_unitsPopup = new QMenu(this);
    m_unitsPopup->setObjectName(QStringLiteral("UnitsPopup"));
    QAction *metric1 = m_unitsPopup->addAction(QStringLiteral("&Metric"));
    metric1->setObjectName(QStringLiteral("Metric1"));
    connect(metric1, &QAction::triggered, this, Guarded(this, &TCompositeEdForm::Metric1Click));
    QAction *imperial1 = m_unitsPopup->addAction(QStringLiteral("&Imperial"));
    imperial1->setObjectName(QStringLiteral("Imperial1"));
    connect(imperial1, &QAction::triggered, this, Guarded(this, &TCompositeEdForm::Imperial1Click));

    // Tab order: name, layer, thickness, then the result fields (no tab stops) and the table.
    setTabOrder(m_nameEd, m_edLayer);
    // The choose button follows the layer field, so Tab reaches it before the thickness.
    setTabOrder(m_edLayer, m_speedButton1);
    setTabOrder(m_speedButton1, m_thicknessEd);
    setTabOrder(m_thicknessEd, m_loEd);
    setTabOrder(m_loEd, m_uoEd);
    setTabOrder(m_uoEd, m_cpEd);
    setTabOrder(m_cpEd, m_rFractEd);
    setTabOrder(m_rFractEd, m_wallGrid);
    // Keyboard focus starts in the name field.
    m_nameEd->setFocus();
}

QString TCompositeEdForm::StatusText() const
{
    // The text of the status bar's one panel, as last set on its label.
    return m_statusText->text();
}

QToolButton *TCompositeEdForm::ToolButton(const QString &name) const
{
    // Finds the tool button by the object name given in addButton, such as ReadBtn; findChild
    // searches all descendants and gives null when no button has that name.
    return m_toolBar1->findChild<QToolButton *>(name);
}

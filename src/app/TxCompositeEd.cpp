#include "TxCompositeEd.h"

#include "Application.h"
#include "DataFileLock.h"
#include "DesignerGlyphs.h"
#include "DesignerSettings.h"
#include "EditorText.h"
#include "Format.h"
#include "TxAppPaths.h"
#include "TxColGrids.h"
#include "TxFmtEdit.h"
#include "TxIniSelect.h"
#include "TxPlacement.h"
#include "TxQuillet.h"
#include "TxSettingsStore.h"
#include "TxShowList.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

TCompositeEdForm *CompositeEdForm = nullptr;

namespace {

QString fromBytes(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toBytes(const QString &text)
{
    return text.toUtf8().toStdString();
}

// A name from the databases as the user sees it: UTF-8 where its bytes are UTF-8, else one
// character per byte, as the pickers and lists show it. The bytes themselves are kept beside
// the field or cell that shows the name, as the files need them back unchanged.
QString shownName(const std::string &bytes)
{
    return EditorText::IsValidUtf8(bytes)
               ? fromBytes(bytes)
               : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

double numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

// Sets up a numeric formatted edit in the order a window built from its description would.
void setUp(TFmtEdit &edit, const TNumberEditSetup &setup, QLabel *unitsLabel)
{
    edit.SetFormatStr(fromBytes(std::string(setup.FormatStr)));
    edit.SetFormatType(setup.FormatType);
    edit.SetSigDigs(setup.SigDigs);
    edit.SetUnitsType(setup.Units.UnitsType);
    edit.SetUnitsBase(setup.Units.UnitsBase);
    if (unitsLabel)
        edit.SetUnitsLabel(unitsLabel);
    edit.SetUnitsValue(setup.Units.UnitsValue);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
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
    const int right = fieldLeft - 3;
    const int width = std::max(right - left, label->sizeHint().width());
    label->setGeometry(std::max(0, right - width), top, width, label->sizeHint().height());
    return label;
}

TFmtEditLabel *makeUnitsLabel(QWidget *parent, const char *name, int left, int top)
{
    auto *label = new TFmtEditLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->setCursor(Qt::PointingHandCursor);
    QPalette hot = label->palette();
    hot.setColor(QPalette::WindowText, QColor(0, 102, 204)); // the desktop's hot-light colour
    label->setPalette(hot);
    return label;
}

// A read-only result field: no tab stop, still selectable by the mouse.
void makeResultField(TFmtEdit &edit)
{
    edit.setReadOnly(true);
    edit.setFocusPolicy(Qt::ClickFocus);
}

// A result field at its design place, set up with its units label (or none).
TFmtEdit *makeResultEd(QWidget *parent, const char *name, const QRect &geometry,
                       const TNumberEditSetup &setup, QLabel *unitsLabel)
{
    auto *edit = new TFmtEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    setUp(*edit, setup, unitsLabel);
    makeResultField(*edit);
    return edit;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// While the designer is busy: a wait cursor and, once the wait has lasted half a second, a
// message in the status line saying what it waits for. Nothing here processes events: the
// keys the user types meanwhile stay queued, in order, for when the designer is free; only the
// status line is painted at once.
class BusyFeedback
{
public:
    static constexpr qint64 MessageAfterMs = 500;

    explicit BusyFeedback(QLabel &status) : m_status(status) {}
    ~BusyFeedback() { Stop(); }
    BusyFeedback(const BusyFeedback &) = delete;
    BusyFeedback &operator=(const BusyFeedback &) = delete;

    void Start()
    {
        if (m_cursor)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
        if (!m_clock.isValid())
            m_clock.start();
    }

    // Shows `what` once the designer has been busy for half a second.
    void Tell(const QString &what)
    {
        if (!m_clock.isValid() || m_clock.elapsed() < MessageAfterMs || m_status.text() == what)
            return;
        if (!m_told)
            m_before = m_status.text();
        m_told = true;
        m_status.setText(what);
        m_status.repaint();
    }

    void Stop()
    {
        if (m_cursor) {
            QApplication::restoreOverrideCursor();
            m_cursor = false;
        }
        if (m_told) {
            m_status.setText(m_before);
            m_told = false;
        }
    }

private:
    QLabel &m_status;
    QElapsedTimer m_clock;
    QString m_before;
    bool m_cursor = false;
    bool m_told = false;
};

// While it lives, a wait for a data file's lock shows as BusyFeedback, naming the file and the
// program that holds it.
class LockWaitFeedback
{
public:
    explicit LockWaitFeedback(QLabel &status) : m_busy(status)
    {
        m_previous = DataFileLock::SetWaitHook(
            [this](const DataFileLock &lock, std::chrono::milliseconds, bool done) {
                if (done) {
                    m_busy.Stop();
                    return;
                }
                m_busy.Start();
                m_busy.Tell(WaitMessage(lock));
            });
    }
    ~LockWaitFeedback() { DataFileLock::SetWaitHook(std::move(m_previous)); }
    LockWaitFeedback(const LockWaitFeedback &) = delete;
    LockWaitFeedback &operator=(const LockWaitFeedback &) = delete;

    static QString WaitMessage(const DataFileLock &lock)
    {
        const std::string &file = lock.DataFile();
        const std::string name = file.substr(file.find_last_of('/') + 1);
        const std::string holder = lock.Holder();
        return QStringLiteral("Waiting for %1, which %2 is changing...")
            .arg(fromBytes(name),
                 holder.empty() ? QStringLiteral("another program") : fromBytes(holder));
    }

private:
    BusyFeedback m_busy;
    DataFileLock::WaitHook m_previous;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TCompositeEdForm::TCompositeEdForm(QWidget *parent) : TCompositeEdForm(SharedDataFolder(), parent)
{}

TCompositeEdForm::TCompositeEdForm(const std::string &dataFolder, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dataFolder(WithTrailingSeparator(dataFolder))
{
    setObjectName(QLatin1String(CompositeEdFormName));
    setWindowTitle(QStringLiteral("Composite Designer"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setSizeGripEnabled(false);
    CreateControls();
    move(290, 198);
    resize(539, 351);
    // Never smaller than designed.
    setMinimumSize(539, 351);
    FormCreate();
}

TCompositeEdForm::~TCompositeEdForm()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void TCompositeEdForm::CreateControls()
{
    // Tool bar.
    m_toolBar1 = new QToolBar(this);
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setMovable(false);
    m_toolBar1->setIconSize(QSize(16, 16));
    m_toolBar1->layout()->setContentsMargins(2, 2, 2, 2);
    m_toolBar1->layout()->setSpacing(0);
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
        connect(button, &QToolButton::clicked, this, handler);
        return button;
    };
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
    panel1->setFixedWidth(239);
    panel1->setFrameShape(QFrame::NoFrame);

    makeLabel(panel1, "Label9", QStringLiteral("Name"), 11, 16);
    m_nameEd = new TFmtEdit(panel1);
    m_nameEd->setObjectName(QStringLiteral("NameEd"));
    m_nameEd->setGeometry(8, 29, 225, 21);
    m_nameEd->SetFormatStr(QStringLiteral("%s"));
    m_nameEd->SetFormatType(ft_Manual);
    m_nameEd->SetUnitsType(utNone);
    m_nameEd->SetText(QStringLiteral("Wall"));

    makeLabel(panel1, "Label2", QStringLiteral("Layer"), 11, 61);
    m_edLayer = new QLineEdit(panel1);
    m_edLayer->setObjectName(QStringLiteral("edLayer"));
    m_edLayer->setGeometry(8, 80, 199, 21);
    m_edLayer->setReadOnly(true);
    // A material's name is shown whole, however long.
    m_edLayer->setMaxLength(std::numeric_limits<int>::max());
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
    connect(m_speedButton1, &QToolButton::clicked, this, &TCompositeEdForm::SpeedButton1Click);

    makeLabel(panel1, "Label6", QStringLiteral("Thickness"), 21, 119);
    m_thicknessEd = new TFmtEdit(panel1);
    m_thicknessEd->setObjectName(QStringLiteral("ThicknessEd"));
    m_thicknessEd->setGeometry(73, 115, 75, 21);
    m_thickLabel = makeUnitsLabel(panel1, "ThickLabel", 151, 119);
    setUp(*m_thicknessEd, ThicknessEdSetup, m_thickLabel);
    m_thicknessEd->SetText(QStringLiteral("0.0"));
    m_thicknessEd->SetOnExit([this](TxCustomEdit *) { ThicknessEdExit(); });

    m_addBtn = new QToolButton(panel1);
    m_addBtn->setObjectName(QStringLiteral("AddBtn"));
    m_addBtn->setGeometry(181, 112, 52, 26);
    m_addBtn->setText(QStringLiteral("Add"));
    m_addBtn->setIcon(AddGlyph());
    m_addBtn->setAutoRaise(true);
    m_addBtn->setFocusPolicy(Qt::NoFocus);
    // The glyph right of the caption.
    m_addBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addBtn->setLayoutDirection(Qt::RightToLeft);
    connect(m_addBtn, &QToolButton::clicked, this, &TCompositeEdForm::AddBtnClick);

    auto *bevel1 = new QFrame(panel1);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setFrameShape(QFrame::HLine);
    bevel1->setFrameShadow(QFrame::Sunken);
    bevel1->setGeometry(2, 149, 235, 2);

    makeRightLabel(panel1, "Label13", QStringLiteral("Overall Thickness"), 19, 169, 110);
    m_oThickLabel = makeUnitsLabel(panel1, "OThickLabel", 180, 169);
    m_loEd = makeResultEd(panel1, "LoEd", QRect(110, 166, 70, 21), LoEdSetup, m_oThickLabel);

    makeRightLabel(panel1, "Label3", QStringLiteral("Heat Transfer Coeff."), 8, 197, 108);
    m_htcLabel = makeUnitsLabel(panel1, "HTCLabel", 180, 197);
    m_uoEd = makeResultEd(panel1, "UoEd", QRect(108, 193, 70, 21), UoEdSetup, m_htcLabel);

    makeRightLabel(panel1, "Label4", QStringLiteral("Mean Heat Capacity"), 7, 225, 108);
    m_mhcLabel = makeUnitsLabel(panel1, "MHCLabel", 180, 225);
    m_cpEd = makeResultEd(panel1, "CpEd", QRect(108, 221, 70, 21), CpEdSetup, m_mhcLabel);

    makeRightLabel(panel1, "Label10", QStringLiteral("Resistance Fraction"), 10, 254, 108);
    m_rFractEd = makeResultEd(panel1, "rFractEd", QRect(108, 250, 70, 21), RFractEdSetup, nullptr);
    makeLabel(panel1, "Label11", QStringLiteral("Ri/Rt"), 180, 254);

    // Right panel: the heading band and the layer table.
    auto *panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameShape(QFrame::NoFrame);
    auto *panel3 = new QFrame(panel2);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedHeight(30);
    makeLabel(panel3, "Label1",
              QStringLiteral("Wall Composite Summary (Sort from Outside to Inside)"), 4, 15);

    m_wallGrid = new TxColGrid(panel2);
    m_wallGrid->setObjectName(QStringLiteral("WallGrid"));
    m_wallGrid->SetDefaultColWidth(32);
    m_wallGrid->SetDefaultRowHeight(16);
    m_wallGrid->SetDefaultColFormatStr(QStringLiteral("%S"));
    m_wallGrid->SetColCount(7);
    m_wallGrid->SetRowCount(2);
    m_wallGrid->SetFixedCols(0);
    m_wallGrid->SetDelim(';');
    m_wallGrid->SetColorEditMode(palette().color(QPalette::Base));
    m_wallGrid->SetColorEditModeText(palette().color(QPalette::Text));
    m_wallGrid->SetShowItemNumbers(false);
    m_wallGrid->SetOptions(xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine
                           | xgoRangeSelect | xgoColSizing | xgoRowMoving | xgoEditing);
    const int widths[LayerColumnCount] = {32, 153, 47, 54, 53, 53, 45};
    for (int c = 0; c < LayerColumnCount; ++c)
        m_wallGrid->SetColWidths(c, widths[c]);
    m_wallGrid->OnDoSetData
        = [this](TxDrawGrid *, int32_t col, int32_t row) { WallGridDoSetData(col, row); };
    m_wallGrid->OnRowMoved
        = [this](TxDrawGrid *, int32_t from, int32_t to) { WallGridRowMoved(from, to); };
    m_wallGrid->OnClick = [this](TxCustomGrid *) { WallGridClick(); };
    m_wallGrid->OnExit = [this](TxCustomGrid *) { WallGridExit(); };
    m_wallGrid->OnMouseDown = [this](TxCustomGrid *, Qt::MouseButton button, Qt::KeyboardModifiers,
                                     int x, int y) { WallGridMouseDown(button, x, y); };
    m_wallGrid->OnKeyDown
        = [this](TxCustomGrid *, int &key, Qt::KeyboardModifiers) { WallGridKeyDown(key); };

    auto *panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(panel3);
    panel2Layout->addWidget(m_wallGrid, 1);

    // Status bar with one text panel.
    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusText = new QLabel(m_statusBar1);
    m_statusBar1->addWidget(m_statusText, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(panel1);
    body->addWidget(panel2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar1);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar1);

    // Pop-up menus.
    m_gridPopup = new QMenu(this);
    m_gridPopup->setObjectName(QStringLiteral("GridPopup"));
    QAction *delete1 = m_gridPopup->addAction(QStringLiteral("&Delete Row"));
    delete1->setObjectName(QStringLiteral("Delete1"));
    connect(delete1, &QAction::triggered, this, &TCompositeEdForm::Delete1Click);
    QAction *clearGrid1 = m_gridPopup->addAction(QStringLiteral("&Clear Grid"));
    clearGrid1->setObjectName(QStringLiteral("ClearGrid1"));
    connect(clearGrid1, &QAction::triggered, this, &TCompositeEdForm::ClearGrid1Click);

    m_unitsPopup = new QMenu(this);
    m_unitsPopup->setObjectName(QStringLiteral("UnitsPopup"));
    QAction *metric1 = m_unitsPopup->addAction(QStringLiteral("&Metric"));
    metric1->setObjectName(QStringLiteral("Metric1"));
    connect(metric1, &QAction::triggered, this, &TCompositeEdForm::Metric1Click);
    QAction *imperial1 = m_unitsPopup->addAction(QStringLiteral("&Imperial"));
    imperial1->setObjectName(QStringLiteral("Imperial1"));
    connect(imperial1, &QAction::triggered, this, &TCompositeEdForm::Imperial1Click);

    // Tab order: name, layer, thickness, then the result fields (no tab stops) and the table.
    setTabOrder(m_nameEd, m_edLayer);
    setTabOrder(m_edLayer, m_speedButton1);
    setTabOrder(m_speedButton1, m_thicknessEd);
    setTabOrder(m_thicknessEd, m_loEd);
    setTabOrder(m_loEd, m_uoEd);
    setTabOrder(m_uoEd, m_cpEd);
    setTabOrder(m_cpEd, m_rFractEd);
    setTabOrder(m_rFractEd, m_wallGrid);
    m_nameEd->setFocus();
}

void TCompositeEdForm::FormCreate()
{
    m_wallGrid->SetFieldDefList(
        std::vector<std::string>(LayerFieldDefs.begin(), LayerFieldDefs.end()));
    m_wallGrid->SetUnitsClickHandler(PickFieldUnits);
    for (int c = lcThickness; c < LayerColumnCount; ++c) {
        const TFieldUnits &units = LayerColumnUnits[c];
        m_wallGrid->SetFieldUnits(c, units.UnitsType, units.UnitsBase, units.UnitsValue, ft_Fixed,
                                  1.0, 0.0);
    }
    for (int c : LayerColumnsDisabled)
        m_wallGrid->SetFieldEnabled(c, false);
    m_wallGrid->SetCurCol(lcThickness);
    LoadSettings();
    m_materialNames.clear();
    m_compositeNames.clear();
    ReadCompositeNames();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TCompositeEdForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        if (!m_filtering) {
            qApp->installEventFilter(this);
            m_filtering = true;
        }
        m_closing = false;
        // After the window is on the screen, so that a report of the reading shows over it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible())
                    FormActivate();
            },
            Qt::QueuedConnection);
    }
}

void TCompositeEdForm::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous() && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QDialog::hideEvent(event);
}

void TCompositeEdForm::FormActivate()
{
    m_materials = std::make_unique<TMaterialsDatabase>(MaterialsFile());
    ReadMaterialNames();
    if (m_lastLayer < 0 || m_lastLayer >= int(m_materialNames.size()))
        m_lastLayer = 0;
    // An empty materials database leaves the layer field empty.
    SetLayerName(m_materialNames.empty() ? std::string() : m_materialNames[size_t(m_lastLayer)]);
    // Cleared first, so that a reading that fails leaves no mark of an earlier showing.
    m_modified = false;
    ReadComposite(CompositeName());
    CalcComposite();
    m_modified = false;
}

bool TCompositeEdForm::FormCloseQuery()
{
    if (m_modified) {
        const auto answer = QMessageBox::question(
            this, ApplicationTitle, QStringLiteral("Last change was not saved, Save now?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            WriteBtnClick();
            // A name the Write command refused wrote nothing: the designer stays open, so that
            // the work the user asked to save is not thrown away.
            return !m_modified;
        }
    }
    return true;
}

void TCompositeEdForm::FormClose()
{
    SaveSettings();
    m_materials.reset();
}

void TCompositeEdForm::done(int result)
{
    // A close from within the close query (a message box's own close) is not a second one.
    if (m_closing)
        return;
    m_closing = true;
    const auto reset = qScopeGuard([this] { m_closing = false; });
    StoreCellEdit();
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::done(result);
}

void TCompositeEdForm::reject()
{
    // The window has no close box; Cancel is the way out, and it asks about unsaved changes.
    done(mrCancel);
}

void TCompositeEdForm::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the designer: a stray key must not end a session of work.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TCompositeEdForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Once per key, when it is delivered to the focused control of this window.
        const bool first = widget == QApplication::focusWidget()
                           || (widget == this && !QApplication::focusWidget());
        if (first && widget->window() == this && isVisible()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (widget == m_edLayer && OpensMaterialPicker(*key)) {
                SpeedButton1Click();
                return true;
            }
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && FormKeyDown(widget, key->key()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TCompositeEdForm::FormKeyDown(QWidget *focused, int key)
{
    const bool enter = isEnter(key);
    if (enter || key == Qt::Key_Up || key == Qt::Key_Down) {
        if (TableCellKey(focused, enter))
            return true;
        if (m_wallGrid->isAncestorOf(focused))
            return false;
        if (auto *edit = qobject_cast<TxCustomEdit *>(focused))
            edit->CommitEdit();
        if (qobject_cast<QLineEdit *>(focused)) {
            focusNextPrevChild(key != Qt::Key_Up);
            // Enter, Up and Down move from field to field: the material button between the
            // layer and the thickness is a tab stop only.
            if (QApplication::focusWidget() == m_speedButton1)
                focusNextPrevChild(key != Qt::Key_Up);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Insert) {
        AddBtnClick();
        return true;
    }
    return false;
}

bool TCompositeEdForm::OpensMaterialPicker(const QKeyEvent &key)
{
    // The desktop's keys for opening a drop-down list.
    const Qt::KeyboardModifiers mods
        = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (key.key() == Qt::Key_F4 && mods == Qt::NoModifier)
           || (key.key() == Qt::Key_Down && mods == Qt::AltModifier);
}

bool TCompositeEdForm::TableCellKey(QWidget *focused, bool enter)
{
    // The table's cell editor is the table's own: Up and Down are its row moves, and Enter
    // stores the cell and goes on to the same cell of the next row, as in any grid, instead of
    // leaving for the name field where the next digits typed would replace the name.
    if (!enter || !m_wallGrid->isAncestorOf(focused) || !m_wallGrid->Editing())
        return false;
    StoreCellEdit();
    m_wallGrid->setFocus();
    if (m_wallGrid->CurRow() < m_wallGrid->RowCount() - 1) {
        m_wallGrid->SetCurRow(m_wallGrid->CurRow() + 1);
        WallGridClick();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TCompositeEdForm::UnitsBtnClick()
{
    // Under its button, as a drop-down: by Alt+U the pointer may be anywhere on the screen.
    const QToolButton *button = ToolButton(QStringLiteral("UnitsBtn"));
    m_unitsPopup->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

void TCompositeEdForm::SetUnitSystem(bool metric)
{
    const auto systemUnit
        = [metric](TUnitsType kind) { return metric ? MetricUnits(kind) : ImperialUnits(kind); };
    for (TFmtEdit *edit : {m_nameEd, m_thicknessEd, m_loEd, m_uoEd, m_cpEd, m_rFractEd}) {
        if (edit->UnitsType() != utNone)
            edit->SetUnitsValue(systemUnit(edit->UnitsType()));
    }
    for (int c = 1; c < m_wallGrid->ColCount(); ++c) {
        const TUnitsType kind = m_wallGrid->GetUnitsType(c);
        if (kind != utNone)
            m_wallGrid->SetUnitsValue(c, systemUnit(kind));
    }
    // Cells and results calculated while other units were shown carry those units' rounding:
    // calculate again from each row's own values, so that switching units and back shows what a
    // reading in these units shows.
    for (int row = 1; row < m_wallGrid->RowCount(); ++row) {
        if (const TLayerSource *source = RowSource(row)) {
            m_wallGrid->SetCellValue(lcResistance, row, source->Properties.R);
            m_wallGrid->SetCellValue(lcConductivity, row, source->Properties.k);
            m_wallGrid->SetCellValue(lcDensity, row, source->Properties.ro);
            m_wallGrid->SetCellValue(lcSpecificHeat, row, source->Properties.cp);
        }
    }
    CalcComposite();
}

void TCompositeEdForm::Metric1Click()
{
    SetUnitSystem(true);
}

void TCompositeEdForm::Imperial1Click()
{
    SetUnitSystem(false);
}

void TCompositeEdForm::ClearBtnClick()
{
    ClearLayers();
}

void TCompositeEdForm::ClearGrid1Click()
{
    ClearLayers();
}

void TCompositeEdForm::ReadBtnClick()
{
    TSelectSectionForm &picker = *SelectSectionForm;
    picker.SetItems(m_compositeNames);
    picker.SelectItem(CompositeName());
    picker.SetStatusDescriber({});
    if (picker.exec() != TSelectSectionForm::mrOk || picker.SelectedIndex() < 0)
        return;
    StoreCellEdit();
    if (!SaveBeforeReplacing())
        return;
    // What the table showed was written or given up by the user's own answer.
    m_modified = false;
    ReadComposite(picker.SelectedText());
}

bool TCompositeEdForm::SaveBeforeReplacing()
{
    if (!m_modified)
        return true;
    const auto answer = QMessageBox::question(
        this, ApplicationTitle, QStringLiteral("Last change was not saved, Save now?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        WriteBtnClick();
        // A name the Write command refused wrote nothing: the work stays on the screen.
        return !m_modified;
    }
    // Cancel, Escape or a box closed otherwise: nothing is replaced.
    return answer == QMessageBox::No;
}

void TCompositeEdForm::WriteBtnClick()
{
    StoreCellEdit();
    const QString name = m_nameEd->text();
    // A name of blanks is no name: written, it would be a section nobody can read back.
    if (name.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Composite name cannot be blank..."));
        return;
    }
    if (name.contains(QLatin1Char('_'))) {
        ShowMessage(QStringLiteral("The underscore character is not allowed in composite name..."));
        return;
    }
    WriteComposite();
    ReadCompositeNames();
    m_modified = false;
}

void TCompositeEdForm::EditBtnClick()
{
    TQuilletForm &editor = *QuilletForm;
    editor.SetFileName(CompositesFile());
    editor.LoadFile();
    editor.exec();
    if (editor.Saved()) {
        m_modified = true;
        ReadCompositeNames();
    }
}

void TCompositeEdForm::RefreshBtnClick()
{
    StoreCellEdit();
    if (!SaveBeforeReplacing())
        return;
    try {
        RefreshAllComposites();
    } catch (const std::exception &error) {
        // Every composite is read before anything is written, in one change of the file: a
        // failure leaves the file and the table as they were, and the user must know that.
        QMessageBox::critical(this, ApplicationTitle,
                              fromBytes(error.what())
                                  + QStringLiteral("\n\nNothing was refreshed: %1 is unchanged.")
                                        .arg(fromBytes(CompositesFile())));
    }
}

void TCompositeEdForm::MaterialBtnClick()
{
    TQuilletForm &editor = *QuilletForm;
    editor.SetFileName(MaterialsFile());
    editor.LoadFile();
    editor.exec();
    if (editor.Saved())
        ReadMaterialNames();
}

void TCompositeEdForm::CancelBtnClick()
{
    done(mrCancel);
}

void TCompositeEdForm::AcceptBtnClick()
{
    StoreCellEdit();
    WriteComposite();
    ReadCompositeNames();
    m_modified = false;
    done(mrOk);
}

void TCompositeEdForm::SpeedButton1Click()
{
    TSelectSectionForm &picker = *SelectSectionForm;
    const auto clear = qScopeGuard([&picker] { picker.SetStatusDescriber({}); });
    picker.SetItems(m_materialNames);
    picker.SelectItem(LayerName());
    picker.SetStatusDescriber([this](const std::string &name) { return MaterialSummary(name); });
    // Nothing chosen (a filter that lists nothing) keeps the material in hand.
    if (picker.exec() == TSelectSectionForm::mrOk && picker.SelectedIndex() >= 0) {
        const std::string chosen = picker.SelectedText();
        m_lastLayer = IndexOfName(m_materialNames, chosen);
        SetLayerName(chosen);
        GetMaterial();
    }
}

void TCompositeEdForm::AddBtnClick()
{
    StoreCellEdit();
    m_modified = true;
    m_layerL = numberOf(m_thicknessEd->GetValue());
    // The table's thickness column takes 0 to 10000 mm only, as typed into a cell.
    const TKeptThickness kept = KeepThicknessInColumn(ColumnField(lcThickness), m_layerL);
    if (!kept.Note.empty()) {
        std::string note = kept.Note;
        note.front() = char(std::toupper(static_cast<unsigned char>(note.front())));
        ShowMessage(fromBytes(note));
        m_layerL = kept.Thickness;
        m_thicknessEd->SetValue(m_layerL);
    }
    GetLayerProperties();
    AddLayerRow();
    CalcComposite();
}

void TCompositeEdForm::Delete1Click()
{
    StoreCellEdit();
    const int row = std::max(1, m_wallGrid->CurRow());
    // The question names the row it removes, and a stray Enter keeps it.
    const QString layer = m_wallGrid->CellText(lcDescription, row);
    const QString question = layer.isEmpty()
                                 ? QStringLiteral("Delete row %1?").arg(row)
                                 : QStringLiteral("Delete row %1, %2?").arg(row).arg(layer);
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    // The layer is gone from the table but still in the file: a change to save or to lose
    // knowingly.
    m_modified = true;
    if (DataRowCount() >= 2) {
        m_wallGrid->RowStrings(row)->Clear();
        m_ownRowMoves = true;
        const auto reset = qScopeGuard([this] { m_ownRowMoves = false; });
        m_wallGrid->RemoveRow(row);
    } else {
        m_wallGrid->RowStrings(1)->Clear();
    }
    NumberRows();
    CalcComposite();
}

// ---------------------------------------------------------------------------------------------
// Table events

void TCompositeEdForm::ThicknessEdExit()
{
    m_layerL = numberOf(m_thicknessEd->GetValue());
    if (m_layerK != 0)
        m_layerR = ConductiveResistance(m_layerL, m_layerK);
}

void TCompositeEdForm::WallGridDoSetData(int, int)
{
    m_modified = true;
    CalcComposite();
}

void TCompositeEdForm::WallGridRowMoved(int, int)
{
    if (m_ownRowMoves)
        return;
    NumberRows();
    m_modified = true;
    CalcComposite();
}

void TCompositeEdForm::WallGridClick()
{
    const int row = m_wallGrid->CurRow();
    m_statusText->setText(row > 0 ? m_wallGrid->CellText(lcDescription, row) : QString());
}

void TCompositeEdForm::WallGridExit()
{
    m_statusText->clear();
}

void TCompositeEdForm::WallGridMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::RightButton)
        return;
    int32_t col = 0;
    int32_t row = 0;
    m_wallGrid->PointToCell(x, y, col, row);
    if (row <= 0 || row >= m_wallGrid->RowCount())
        return;
    // The menu's commands act on the current row: the row clicked becomes it first.
    if (row != m_wallGrid->CurRow()) {
        StoreCellEdit();
        m_wallGrid->SetCurRow(row);
        WallGridClick();
    }
    m_gridPopup->popup(QCursor::pos());
}

void TCompositeEdForm::WallGridKeyDown(int &key)
{
    if (key == Qt::Key_Delete && !m_wallGrid->Editing()) {
        key = 0;
        Delete1Click();
    }
}

// ---------------------------------------------------------------------------------------------
// The table

void TCompositeEdForm::StoreCellEdit()
{
    // The tool buttons and the Insert key leave a cell's editor open: what it holds is stored
    // and calculated first, as leaving the cell would, so that the command sees the table and
    // the results as the user left them.
    if (m_wallGrid->Editing())
        m_wallGrid->HideEditor();
}

int TCompositeEdForm::DataRowCount() const
{
    return m_wallGrid->RowCount() - 1;
}

const TNumField &TCompositeEdForm::ColumnField(int column) const
{
    return dynamic_cast<const TNumField &>(m_wallGrid->Field(column));
}

void TCompositeEdForm::AddLayerRow()
{
    if (!m_wallGrid->CellText(lcNumber, m_wallGrid->CurRow()).isEmpty()) {
        m_wallGrid->SetRowCount(m_wallGrid->RowCount() + 1);
        m_wallGrid->SetCurRow(m_wallGrid->RowCount() - 1);
    }
    PutLayer(m_wallGrid->CurRow());
}

void TCompositeEdForm::PutLayer(int row)
{
    m_wallGrid->SetCellValue(lcNumber, row, std::int64_t(row));
    // The cell shows the name; its object keeps the bytes and the values the row took, exact,
    // for writing the composite whatever the cells show.
    auto source = std::make_unique<TLayerSource>();
    source->Material = LayerName();
    source->Properties = {m_layerK, m_layerRo, m_layerCp, m_layerR};
    m_wallGrid->SetCellText(lcDescription, row, shownName(source->Material));
    m_wallGrid->SetCellObject(lcDescription, row, source.get());
    m_rowSources.push_back(std::move(source));
    m_wallGrid->SetCellValue(lcThickness, row, numberOf(m_thicknessEd->GetValue()));
    m_wallGrid->SetCellValue(lcResistance, row, m_layerR);
    m_wallGrid->SetCellValue(lcConductivity, row, m_layerK);
    m_wallGrid->SetCellValue(lcDensity, row, m_layerRo);
    m_wallGrid->SetCellValue(lcSpecificHeat, row, m_layerCp);
}

void TCompositeEdForm::NumberRows()
{
    for (int row = 1; row < m_wallGrid->RowCount(); ++row) {
        if (!m_wallGrid->CellText(lcDescription, row).isEmpty())
            m_wallGrid->SetCellText(lcNumber, row, QString::number(row));
    }
}

void TCompositeEdForm::ClearLayers()
{
    {
        m_ownRowMoves = true;
        const auto reset = qScopeGuard([this] { m_ownRowMoves = false; });
        for (int row = m_wallGrid->RowCount() - 1; row >= 2; --row)
            m_wallGrid->RemoveRow(row);
    }
    m_wallGrid->RowStrings(1)->Clear();
    // No cell points at a row source any more.
    m_wallGrid->SetCellObject(lcDescription, 1, nullptr);
    m_rowSources.clear();
    CalcComposite();
}

// ---------------------------------------------------------------------------------------------
// The calculation: every value read back from the cells, in base units.

WallLayer TCompositeEdForm::RowValues(int row)
{
    return WallLayer{
        m_wallGrid->GetCellNumber(lcThickness, row), m_wallGrid->GetCellNumber(lcConductivity, row),
        m_wallGrid->GetCellNumber(lcResistance, row), m_wallGrid->GetCellNumber(lcDensity, row),
        m_wallGrid->GetCellNumber(lcSpecificHeat, row)};
}

void TCompositeEdForm::CalcComposite()
{
    // The rows read once, and the calculation strativo-calc prints, run once: the R column's
    // rounding is in it, as the table shows R.
    std::vector<WallLayer> rows;
    rows.reserve(size_t(DataRowCount()));
    for (int row = 1; row < m_wallGrid->RowCount(); ++row)
        rows.push_back(RowValues(row));
    const WallResult result = CalcLayerTable(rows, ColumnField(lcResistance));
    // A conductive row shows the R of its thickness; a fixed resistance keeps its own.
    for (size_t i = 0; i < rows.size(); ++i)
        m_wallGrid->SetCellValue(lcResistance, int(i) + 1, result.R[i]);
    // The working values of the layer in hand are the last row's afterwards.
    if (!rows.empty()) {
        const WallLayer &last = rows.back();
        m_layerL = last.L;
        m_layerK = last.k;
        m_layerRo = last.ro;
        m_layerCp = last.Cp;
        m_layerR = result.R.back();
    }
    m_totalR = result.Rt;
    m_totalC = result.Cw;
    m_totalL = result.Lo;
    m_uoEd->SetValue(result.Uo);
    m_cpEd->SetValue(result.Cw);
    m_loEd->SetValue(result.Lo);
    m_rFractEd->SetValue(result.RiRt);
}

// ---------------------------------------------------------------------------------------------
// The databases

TMaterialsDatabase &TCompositeEdForm::Materials()
{
    if (!m_materials)
        m_materials = std::make_unique<TMaterialsDatabase>(MaterialsFile());
    return *m_materials;
}

void TCompositeEdForm::ReadCompositeNames()
{
    m_compositeNames = ::ReadCompositeNames(CompositesFile());
}

void TCompositeEdForm::ReadMaterialNames()
{
    m_materialNames = Materials().ReadNames();
}

TMaterial TCompositeEdForm::CheckedMaterial(const std::string &name)
{
    TMaterial m = Materials().Read(name);
    std::vector<std::string> wrong;
    // A name the database does not have is reported (an empty field names no material).
    if (!name.empty() && IndexOfName(Materials().ReadNames(), name) < 0)
        wrong.push_back(name);
    for (const std::string &problem : MaterialValueProblems(m, true))
        wrong.push_back(name + " (" + problem + ")");
    if (!wrong.empty()) {
        // Reported as a material the database cannot give, and counted as zero.
        m = UsableMaterial(m);
        ShowMissing(wrong);
    }
    return m;
}

void TCompositeEdForm::TakeLayerProperties(const TMaterial &material)
{
    const TLayerProperties p = LayerPropertiesOf(material, m_layerL);
    m_layerK = p.k;
    m_layerRo = p.ro;
    m_layerCp = p.cp;
    m_layerR = p.R;
    m_thicknessEd->SetValue(m_layerL);
}

void TCompositeEdForm::GetLayerProperties()
{
    TakeLayerProperties(CheckedMaterial(LayerName()));
}

void TCompositeEdForm::GetMaterial()
{
    const TMaterial m = CheckedMaterial(LayerName());
    m_layerL = m.L;
    TakeLayerProperties(m);
}

std::string TCompositeEdForm::MaterialSummary(const std::string &name)
{
    return Materials().Summary(name);
}

void TCompositeEdForm::PutReading(const TCompositeReading &reading)
{
    for (const TReadLayer &layer : reading.Layers) {
        SetLayerName(layer.Material);
        m_lastLayer = layer.MaterialIndex;
        m_layerL = layer.Thickness;
        m_thicknessEd->SetValue(layer.Thickness);
        m_layerK = layer.Properties.k;
        m_layerRo = layer.Properties.ro;
        m_layerCp = layer.Properties.cp;
        m_layerR = layer.Properties.R;
        AddLayerRow();
        // The file's thickness itself, not as the thickness field rounds it (inches): the cell
        // shows the same text, and writing the composite back keeps the stored thickness.
        m_wallGrid->SetCellValue(lcThickness, m_wallGrid->CurRow(), layer.Thickness);
    }
}

void TCompositeEdForm::ReportReading(const TCompositeReading &reading)
{
    if (!reading.Notes.empty()) {
        QStringList notes;
        for (const std::string &note : reading.Notes)
            notes.append(shownName(note));
        ShowMessage(notes.join(QLatin1Char('\n')));
    }
    if (!reading.Missing.empty())
        ShowMissing(reading.Missing);
}

void TCompositeEdForm::ShowMissing(const std::vector<std::string> &missing)
{
    TShowListForm list(this);
    list.setWindowTitle(QStringLiteral("Materials Database Error"));
    list.Title()->setText(
        QStringLiteral("The following materials are missing, use the Materials Editor to correct"));
    list.SetItems(missing);
    list.exec();
}

void TCompositeEdForm::SetLayerName(const std::string &name)
{
    m_layerName = name;
    m_edLayer->setText(shownName(name));
}

std::string TCompositeEdForm::LayerName() const
{
    // The bytes while the field shows them; whatever else it came to show, as typed.
    return m_edLayer->text() == shownName(m_layerName) ? m_layerName : toBytes(m_edLayer->text());
}

void TCompositeEdForm::SetCompositeName(const std::string &name)
{
    m_compositeName = name;
    m_nameEd->SetText(shownName(name));
}

std::string TCompositeEdForm::CompositeName() const
{
    return m_nameEd->text() == shownName(m_compositeName) ? m_compositeName
                                                          : toBytes(m_nameEd->text());
}

const TLayerSource *TCompositeEdForm::RowSource(int row) const
{
    const auto *source
        = static_cast<const TLayerSource *>(m_wallGrid->CellObject(lcDescription, row));
    // Only a source of this designer's that still matches the name the cell shows.
    const bool ours = std::any_of(m_rowSources.begin(), m_rowSources.end(),
                                  [source](const auto &owned) { return owned.get() == source; });
    if (!source || !ours || m_wallGrid->CellText(lcDescription, row) != shownName(source->Material))
        return nullptr;
    return source;
}

TLayerSource TCompositeEdForm::RowLayer(int row)
{
    TLayerSource layer;
    // The thickness as held: a display in inches must not change what is stored.
    layer.Thickness = m_wallGrid->GetCellHeldNumber(lcThickness, row);
    if (const TLayerSource *source = RowSource(row)) {
        layer.Material = source->Material;
        layer.Properties = source->Properties;
    } else {
        layer.Material = toBytes(m_wallGrid->CellText(lcDescription, row));
        layer.Properties = {m_wallGrid->GetCellHeldNumber(lcConductivity, row),
                            m_wallGrid->GetCellHeldNumber(lcDensity, row),
                            m_wallGrid->GetCellHeldNumber(lcSpecificHeat, row),
                            m_wallGrid->GetCellHeldNumber(lcResistance, row)};
    }
    return layer;
}

void TCompositeEdForm::ReadComposite(const std::string &name)
{
    ClearLayers();
    SetCompositeName(name);
    const TCompositeReading reading = ::ReadComposite(CompositesFile(), name, Materials(),
                                                      m_materialNames, ColumnField(lcThickness));
    PutReading(reading);
    if (reading.Error)
        throw *reading.Error;
    ReportReading(reading);
    CalcComposite();
}

void TCompositeEdForm::WriteComposite()
{
    TCompositeRecord record;
    // Blanks alone name nothing: stored as a composite without a name is.
    record.Name = m_nameEd->text().trimmed().isEmpty() ? std::string() : CompositeName();
    std::vector<TLayerSource> layers;
    for (int row = 1; row < m_wallGrid->RowCount(); ++row) {
        layers.push_back(RowLayer(row));
        record.Lines.push_back({layers.back().Material, layers.back().Thickness});
    }
    // The results of the stored layers as the metric display shows them: what is stored must
    // not depend on the units this window shows (which it shows rounded in their own formats).
    const TShownResults stored = StoredResultsOf(layers);
    record.Uo = stored.Uo;
    record.Cw = stored.Cw;
    record.e = stored.e;
    record.Lo = stored.Lo;
    const LockWaitFeedback waiting(*m_statusText);
    ::WriteComposite(CompositesFile(), record);
}

void TCompositeEdForm::CopyUnitsTo(TDesignerUnits &units) const
{
    for (int c = lcThickness; c < LayerColumnCount; ++c)
        units.Columns.SetUnitsValue(c, m_wallGrid->GetUnitsValue(c));
    units.Thickness.SetUnitsValue(m_thicknessEd->UnitsValue());
    units.Lo.SetUnitsValue(m_loEd->UnitsValue());
    units.Uo.SetUnitsValue(m_uoEd->UnitsValue());
    units.Cw.SetUnitsValue(m_cpEd->UnitsValue());
}

void TCompositeEdForm::RefreshAllComposites()
{
    TDesignerUnits units;
    CopyUnitsTo(units);
    std::optional<TCompositeReading> last;
    {
        // A large file takes a while: the user sees that the designer works, and on what.
        BusyFeedback busy(*m_statusText);
        busy.Start();
        const LockWaitFeedback waiting(*m_statusText);
        int read = 0;
        ::RefreshAllComposites(
            CompositesFile(), Materials(), units,
            [this, &last, &busy, &read](const TCompositeReading &reading, const TCompositeView &) {
                if (!reading.Notes.empty() || !reading.Missing.empty()) {
                    // A report is answered with the ordinary cursor.
                    busy.Stop();
                    ReportReading(reading);
                    busy.Start();
                }
                last = reading;
                busy.Tell(QStringLiteral("Refreshing all composites: %1 read...").arg(++read));
            });
    }
    if (!last)
        return;
    // The table shows the last composite as it was written; its reports were shown above. What
    // it showed before was saved or given up when the user was asked.
    m_modified = false;
    ClearLayers();
    SetCompositeName(last->Name);
    PutReading(*last);
    CalcComposite();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TCompositeEdForm::LoadSettings()
{
    RestorePlacement(*this, false, true);
    TDesignerSettings current;
    current.LastLayer = m_lastLayer;
    current.ThicknessUnits = m_thicknessEd->UnitsValue();
    current.LoUnits = m_loEd->UnitsValue();
    current.UoUnits = m_uoEd->UnitsValue();
    current.CpUnits = m_cpEd->UnitsValue();
    for (int c = 0; c < LayerColumnCount; ++c) {
        current.ColWidths[c] = m_wallGrid->ColWidths(c);
        current.ColUnits[c] = m_wallGrid->GetUnitsValue(c);
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const TDesignerSettings read = ReadDesignerSettings(
        TSettingsStore(SharedSettingsKey), current, screen ? screen->geometry().width() : 0);
    m_lastLayer = read.LastLayer;
    m_thicknessEd->SetUnitsValue(read.ThicknessUnits);
    m_loEd->SetUnitsValue(read.LoUnits);
    m_uoEd->SetUnitsValue(read.UoUnits);
    m_cpEd->SetUnitsValue(read.CpUnits);
    for (int c = 0; c < LayerColumnCount; ++c) {
        m_wallGrid->SetColWidths(c, read.ColWidths[c]);
        if (m_wallGrid->GetUnitsType(c) != utNone && read.ColUnits[c] != current.ColUnits[c])
            m_wallGrid->SetUnitsValue(c, read.ColUnits[c]);
    }
}

void TCompositeEdForm::SaveSettings()
{
    SavePlacement(*this);
    TDesignerSettings settings;
    settings.LastLayer = m_lastLayer;
    settings.ThicknessUnits = m_thicknessEd->UnitsValue();
    settings.LoUnits = m_loEd->UnitsValue();
    settings.UoUnits = m_uoEd->UnitsValue();
    settings.CpUnits = m_cpEd->UnitsValue();
    for (int c = 0; c < LayerColumnCount; ++c) {
        settings.ColWidths[c] = m_wallGrid->ColWidths(c);
        settings.ColUnits[c]
            = m_wallGrid->GetUnitsType(c) != utNone ? m_wallGrid->GetUnitsValue(c) : 0;
    }
    TSettingsStore store(SharedSettingsKey);
    WriteDesignerSettings(store, settings);
}

// ---------------------------------------------------------------------------------------------

QString TCompositeEdForm::StatusText() const
{
    return m_statusText->text();
}

QToolButton *TCompositeEdForm::ToolButton(const QString &name) const
{
    return m_toolBar1->findChild<QToolButton *>(name);
}

void TCompositeEdForm::ShowMessage(const QString &text)
{
    QMessageBox::information(this, ApplicationTitle, text);
}

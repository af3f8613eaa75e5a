#include "TxCompositeEd.h"

#include "Application.h"
#include "CompositeEdText.h"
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

using namespace CompositeEdText;

namespace {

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
                    Reported([&] { FormActivate(); });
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
    bool close = false;
    Reported([&] {
        StoreCellEdit();
        close = FormCloseQuery();
        if (close)
            FormClose();
    });
    if (close)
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
            bool handled = false;
            Reported([&] {
                if (widget == m_edLayer && OpensMaterialPicker(*key)) {
                    handled = true;
                    SpeedButton1Click();
                } else if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                    handled = FormKeyDown(widget, key->key());
                }
            });
            if (handled)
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
    // The materials as they are now, read once for the whole composite.
    Materials().Reload();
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
// The thickness field

void TCompositeEdForm::ThicknessEdExit()
{
    m_layerL = numberOf(m_thicknessEd->GetValue());
    if (m_layerK != 0)
        m_layerR = ConductiveResistance(m_layerL, m_layerK);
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
    Materials().Reload();
    m_materialNames = Materials().ReadNames();
}

TMaterial TCompositeEdForm::CheckedMaterial(const std::string &name)
{
    // The material as the file has it now; its values and the names from one reading.
    Materials().Reload();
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
    // Every composite with the materials as they are now, read once for all of them.
    Materials().Reload();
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

void TCompositeEdForm::ShowMessage(const QString &text)
{
    QMessageBox::information(this, ApplicationTitle, text);
}

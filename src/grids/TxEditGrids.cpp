// The edit grid: definitions and fields, cell values, the editor's format and range, the
// editing aids and the pull-down list, and the edit grid's key, mouse and focus handling.
// Painting lives in TxEditGridsPaint.cpp.

#include "TxEditGrids.h"

#include "EditGridAids.h"
#include "Format.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include <charconv>
#include <cmath>

namespace {

// A field's units selection and what applying it made, to put back when a change of units fails.
struct UnitsState
{
    // The fields follow the order in which saveUnits fills them and restoreUnits sets them back.
    TUnitsType type;
    int value;
    int base;
    double factor;
    double offset;
    TFormatType formatType;
    std::string format;
};

UnitsState saveUnits(const TNumField &field)
{
    // Both the selection (type, value, base) and what applying it derived (factor, offset, format)
    // are saved, so restoreUnits can put the field back as it was.
    return {field.UnitsType(), field.UnitsValue(), field.UnitsBase(), field.Factor(),
            field.Offset(),    field.FormatType(), field.Format()};
}

void restoreUnits(TNumField &field, const UnitsState &state)
{
    field.SetUnitsType(state.type);
    field.SetUnitsValue(state.value);
    field.SetUnitsBase(state.base);
    field.SetFactor(state.factor);
    field.SetOffset(state.offset);
    field.SetFormatType(state.formatType);
    field.SetFormat(state.format);
}

// A value as the text of a cell no field types: numbers in decimal, reals with every digit they
// need; a real that is not finite gives no text.
QString plainText(const TCellValue &value)
{
    // to_chars without a precision writes the shortest text that reads back to the same double,
    // for example 0.1 gives "0.1". 32 bytes hold that form for any double.
    if (const double *real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real))
            return {};
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return QString::fromLatin1(buffer, int(result.ptr - buffer));
    }
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return QString::number(*whole);
    // A string value passes through unchanged.
    return QString::fromStdString(std::get<std::string>(value));
}

QString indexText(int index)
{
    return QString::number(index);
}

GridRect gridRectOf(const QRect &r)
{
    // A null QRect gives an empty GridRect. Right and Bottom are exclusive: left 10 with width 5
    // gives right 15.
    if (r.isNull())
        return {};
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TxEditGrid::TxEditGrid(QWidget *parent) : TxStringGrid(parent)
{
    // The edit column and the editing background start in the grid's own colour, and the editing
    // text in the palette's text colour.
    m_colorEditCol = Color();
    m_colorEditMode = Color();
    m_colorEditModeText = palette().color(QPalette::Text);
    SetDefaultColWidth(60);
    SetDefaultRowHeight(16);
    SetScrollBars(ssBoth);
    SetColWidths(0, 40);
    SetColWidths(1, 50);
    SetColWidths(2, 50);
    resize(206, 72);
    // Range selection, column sizing and editing are on, along with all the grid lines.
    SetOptions(xgoFixedVertLine | xgoFixedHorzLine | xgoVertLine | xgoHorzLine | xgoRangeSelect
               | xgoColSizing | xgoEditing);
    // A grid made in code is never loaded from a stream, so the aids are made here.
    MakeAids();
}

TxEditGrid::~TxEditGrid() = default;

void TxEditGrid::MakeAids()
{
    // Each button starts disabled and hidden. PlaceAids later enables and shows it over the
    // current cell. NoFocus keeps a click on an aid from taking focus away from the grid.
    auto make = [this](const char *glyph, QSize glyphSize) {
        auto *button = new QToolButton(this);
        button->setIcon(QIcon(QStringLiteral(":/glyphs/") + QLatin1String(glyph)));
        button->setIconSize(glyphSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->resize(15, 15);
        button->setEnabled(false);
        button->hide();
        return button;
    };
    m_propEditButton = make("PROPEDPIC", {10, 10});
    m_pullDownButton = make("PULLDNPIC", {10, 10});
    m_spinUpButton = make("SPINUPPIC", {6, 4});
    m_spinDownButton = make("SPINDNPIC", {6, 4});
    connect(m_propEditButton, &QToolButton::clicked, this, [this] { PropEditClick(); });
    connect(m_pullDownButton, &QToolButton::clicked, this, [this] { PullDownClick(); });
    connect(m_spinUpButton, &QToolButton::clicked, this, [this] { Spin(true); });
    connect(m_spinDownButton, &QToolButton::clicked, this, [this] { Spin(false); });
    // The pull-down list stays hidden until OpenPullDown shows it.
    m_pullDownList = new TMyListBox(this);
}

void TxEditGrid::LoadLayoutLists(std::string_view text)
{
    TxStringGrid::LoadLayoutLists(text);
    // A loaded layout may carry new definitions, so the fields are rebuilt once the core has
    // loaded it.
    ApplyFieldDefs();
}

void TxEditGrid::SetDefaultColWidth(int32_t value)
{
    // Clearing and restoring FixedCols and FixedRows around the core's setter would move the
    // current cell to the grid's origin; the core's setter reaches the fixed columns by itself.
    TxStringGrid::SetDefaultColWidth(value);
}

void TxEditGrid::SetColorEditCol(const QColor &value)
{
    if (value == m_colorEditCol)
        return;
    m_colorEditCol = value;
    InvalidateGrid();
}

void TxEditGrid::ShowMessage(const QString &text, bool error)
{
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, window());
    // exec is modal, so it returns only after the box is dismissed.
    box.exec();
}

// ---------------------------------------------------------------------------------------------
// Definitions and fields

void TxEditGrid::SetFieldDefs(std::vector<std::string> lines)
{
    m_fieldDefs = std::move(lines);
    // ApplyFieldDefs is virtual, so a column grid also rewrites its headings and cells here.
    ApplyFieldDefs();
}

TFieldDef TxEditGrid::ParseFieldDef(int index)
{
    if (index < 0 || index >= int(m_fieldDefs.size()))
        throw EListError(index);
    TFieldDef def = ::ParseFieldDef(m_fieldDefs[size_t(index)], m_delim);
    // The error is only shown. The definition is still returned, and callers use whatever field it
    // holds.
    if (!def.Error.empty())
        ShowMessage(QString::fromStdString(def.Error), true);
    return def;
}

TField &TxEditGrid::Field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EListError(index);
    return *m_fields[size_t(index)];
}

TField *TxEditGrid::FieldOrNull(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        return nullptr;
    return m_fields[size_t(index)].get();
}

void TxEditGrid::ClearFields()
{
    m_activeField = nullptr;
    m_activeNumField = nullptr;
    m_activeEnumField = nullptr;
    m_fields.clear();
}

void TxEditGrid::AppendField(std::unique_ptr<TField> field)
{
    m_fields.push_back(std::move(field));
}

TFieldDef TxEditGrid::ReplaceField(int index, const std::string &text)
{
    // Both the definitions and the fields must reach the index.
    if (index < 0 || index >= int(m_fieldDefs.size()) || index >= int(m_fields.size()))
        throw EListError(index);
    m_fieldDefs[size_t(index)] = text;
    TFieldDef def = ParseFieldDef(index);
    // The active pointers are cleared before the assignment below destroys the old field, so none
    // of them is left pointing at it.
    TField *old = m_fields[size_t(index)].get();
    if (m_activeField == old)
        m_activeField = nullptr;
    if (m_activeNumField == old)
        m_activeNumField = nullptr;
    if (m_activeEnumField == old)
        m_activeEnumField = nullptr;
    m_fields[size_t(index)] = std::move(def.Field);
    return def;
}

void TxEditGrid::ReplaceFieldDef(int index, const std::string &text)
{
    // The base version swaps the field only. TxColGrid's override also rewrites the column's
    // heading and cells.
    ReplaceField(index, text);
    FieldChanged(index);
}

void TxEditGrid::SetFieldUnits(int index, TUnitsType unitsType, int unitsBase, int unitsValue,
                               TFormatType formatType, double factor, double offset)
{
    TNumField *field = nullptr;
    std::optional<UnitsState> saved;
    try {
        field = dynamic_cast<TNumField *>(&Field(index));
        if (!field)
            throw EFieldError("not a numeric field");
        // A conversion that is not finite, or a zero factor, would blank or flatten every
        // value of the column: display = Offset + Factor x held must be read back.
        if (unitsType == utNone && !(std::isfinite(factor) && factor != 0 && std::isfinite(offset)))
            throw EFieldError("no usable conversion");
        // Saving happens only after the checks, so nothing is restored for a field of the wrong
        // kind.
        saved = saveUnits(*field);
        field->SetUnitsType(unitsType);
        field->SetUnitsValue(unitsValue);
        field->SetUnitsBase(unitsBase);
        // The cells still show the old conversion: the new pair takes effect only once their
        // values have been read (ApplyUnitsOf).
        if (unitsType == utNone)
            m_pendingConversion = {factor, offset};
        field->SetFormatType(formatType);
        // ApplyFieldUnits reads the cells in the old units and then calls ApplyUnitsOf, which
        // installs the pending pair.
        ApplyFieldUnits(index, *field);
        m_pendingConversion.reset();
    } catch (const std::exception &) {
        // The pair is reset on both paths, so a later ApplyUnitsOf never picks up a stale one.
        m_pendingConversion.reset();
        if (field && saved)
            restoreUnits(*field, *saved);
        // The exception ends here: the caller sees only the message, shown without an error icon.
        ShowMessage(QStringLiteral("Error setting units, field def ") + indexText(index), false);
    }
}

void TxEditGrid::SetFieldEnabled(int index, bool enabled)
{
    try {
        // Field throws EListError for a bad index, and that becomes the message.
        Field(index).SetEnabled(enabled);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error setting enabled field def ") + indexText(index), false);
        return;
    }
    // Every cell is repainted. FieldChanged then closes an open editor on the current cell if its
    // field was disabled.
    InvalidateGrid();
    FieldChanged(index);
}

double TxEditGrid::GetRangeLo(int index)
{
    // Field is outside the try, so a bad index throws to the caller. A non-numeric field just
    // gives 0.
    auto *field = dynamic_cast<TNumField *>(&Field(index));
    if (!field)
        return 0;
    try {
        return field->DisplayRangeLo();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error getting range lo, field def ") + indexText(index), false);
        return 0;
    }
}

double TxEditGrid::GetRangeHi(int index)
{
    auto *field = dynamic_cast<TNumField *>(&Field(index));
    if (!field)
        return 0;
    try {
        return field->DisplayRangeHi();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error getting range hi, field def ") + indexText(index), false);
        return 0;
    }
}

TUnitsType TxEditGrid::GetUnitsType(int index) const
{
    // A bad index throws from Field, and a non-numeric field reads as utNone.
    const auto *field = dynamic_cast<const TNumField *>(&Field(index));
    return field ? field->UnitsType() : utNone;
}

int TxEditGrid::GetUnitsValue(int index) const
{
    const auto *field = dynamic_cast<const TNumField *>(&Field(index));
    return field ? field->UnitsValue() : 0;
}

void TxEditGrid::SetUnitsValue(int index, int value)
{
    // A bad index throws to the caller before the try. A non-numeric field gets the message
    // instead.
    TField &any = Field(index);
    auto *field = dynamic_cast<TNumField *>(&any);
    std::optional<UnitsState> saved;
    try {
        if (!field)
            throw EFieldError("not a numeric field");
        saved = saveUnits(*field);
        field->SetUnitsValue(value);
        ApplyFieldUnits(index, *field);
    } catch (const std::exception &) {
        if (field && saved)
            restoreUnits(*field, *saved);
        ShowMessage(QStringLiteral("Error setting units value, field def ") + indexText(index),
                    false);
    }
}

std::string TxEditGrid::ApplyUnitsOf(TNumField &field)
{
    // m_unitsApplied counts applications, so HeadingClick can tell whether new units reached the
    // cells before an error.
    std::string label = field.ApplyUnits();
    ++m_unitsApplied;
    // The pending factor and offset apply only to a field without a quantity kind, and at most
    // once.
    if (m_pendingConversion && field.UnitsType() == utNone) {
        field.SetFactor(m_pendingConversion->first);
        field.SetOffset(m_pendingConversion->second);
    }
    m_pendingConversion.reset();
    return label;
}

void TxEditGrid::FieldChanged(int index)
{
    // Only the field under the current cell affects the editor and aids.
    if (FieldIndexOf(CurCol(), CurRow()) == index)
        CurrentFieldChanged();
}

void TxEditGrid::CurrentFieldChanged()
{
    const int32_t col = CurCol();
    const int32_t row = CurRow();
    // Headings and fixed cells have no editor or aids to update.
    if (!IsDataCell(col, row))
        return;
    // PrepareCell picks up the field's new format, limits and aids.
    PrepareCell(col, row);
    const bool editorOnCell = m_editor && m_editCol == col && m_editRow == row;
    if (!editorOnCell) {
        SyncEditor();
        return;
    }
    // An open editor takes the field's new format and limits at once, or closes (keeping what
    // was typed) when the field may no longer be edited.
    const TField *field = FieldOrNull(FieldIndexOf(col, row));
    if (field && !field->Enabled())
        HideEditor();
    else if (CanShowEditor())
        ReloadEditor();
}

// ---------------------------------------------------------------------------------------------
// Cell values

TCellValue TxEditGrid::GetCellValue(int32_t col, int32_t row)
{
    // A data cell with a field reads through that field. Any other cell gives its raw text as a
    // string value.
    const std::string text = CellText(col, row).toStdString();
    if (IsDataCell(col, row)) {
        if (const TField *field = FieldOrNull(FieldIndexOf(col, row)))
            return field->CellValue(text);
    }
    return text;
}

double TxEditGrid::GetCellNumber(int32_t col, int32_t row)
{
    const TCellValue value = GetCellValue(col, row);
    if (const double *real = std::get_if<double>(&value))
        return *real;
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return double(*whole);
    // A text the field left as a string is parsed as a number.
    return ParseNumber(std::get<std::string>(value));
}

double TxEditGrid::GetCellHeldNumber(int32_t col, int32_t row)
{
    if (IsDataCell(col, row)) {
        if (const TField *field = FieldOrNull(FieldIndexOf(col, row))) {
            // A kept exact value wins over the shown text, so a value the format shows rounded
            // still comes back in full.
            if (const std::optional<TCellValue> exact = ExactCellValue(*field, col, row)) {
                if (const double *real = std::get_if<double>(&*exact))
                    return *real;
                if (const std::int64_t *whole = std::get_if<std::int64_t>(&*exact))
                    return double(*whole);
            }
        }
    }
    // Without a field or an exact value, the number is read from the text.
    return GetCellNumber(col, row);
}

void TxEditGrid::SetCellValue(int32_t col, int32_t row, const TCellValue &value)
{
    if (IsDataCell(col, row)) {
        if (const TField *field = FieldOrNull(FieldIndexOf(col, row))) {
            WriteCell(*field, col, row, value);
            return;
        }
    }
    // A cell without a field keeps no exact value, and its text comes from plainText.
    m_kept.Forget(col, row);
    SetCellText(col, row, plainText(value));
}

void TxEditGrid::WriteCell(const TField &field, int32_t col, int32_t row, const TCellValue &value)
{
    TWrittenValue written = field.WriteValue(value);
    // For example, if a held 1/3 is written as "0.33", reading that back gives another value, so
    // the written value is kept.
    SetCellText(col, row, QString::fromStdString(written.Text));
    // Kept only where reading the text back would not give the value.
    if (written.Held && field.TryCellValue(written.Text) != written.Held)
        m_kept.Put(col, row, std::move(written));
    else
        m_kept.Forget(col, row);
}

std::optional<TCellValue> TxEditGrid::ExactCellValue(const TField &field, int32_t col,
                                                     int32_t row) const
{
    // The field gets both the text and the kept entry, which may be missing.
    return field.ExactValue(CellText(col, row).toStdString(), m_kept.Get(col, row));
}

TCellValue TxEditGrid::ShownValue(int index, const TCellValue &value) const
{
    const TField &field = Field(index);
    // The value goes through the field's text and back, giving what the cell would show as a
    // value.
    return field.CellValue(field.CellText(value));
}

void TxEditGrid::StoreEditText(int32_t col, int32_t row, const QString &text)
{
    // The user's own text: the cell reads from it from now on.
    if (text != CellText(col, row))
        m_kept.Forget(col, row);
    TxStringGrid::StoreEditText(col, row, text);
}

void TxEditGrid::AfterColumnMove(int32_t from, int32_t to)
{
    // Kept values follow the moved column or row, so they stay with their cells.
    m_kept.MoveColumn(from, to);
    TxStringGrid::AfterColumnMove(from, to);
}

void TxEditGrid::AfterRowMove(int32_t from, int32_t to)
{
    m_kept.MoveRow(from, to);
    TxStringGrid::AfterRowMove(from, to);
}

// ---------------------------------------------------------------------------------------------
// Enumerated cells

void TxEditGrid::CycleEnum(bool forward)
{
    const int32_t col = CurCol();
    const int32_t row = CurRow();
    const int index = FieldIndexOf(col, row);
    // The clicked field is recorded even when nothing cycles.
    m_clickedField = index;
    const auto *field = dynamic_cast<const TEnumField *>(FieldOrNull(index));
    if (!field || !field->Enabled() || !IsDataCell(col, row) || field->Items().empty())
        return;
    const std::int64_t n = std::int64_t(field->Items().size());
    const TCellValue value = GetCellValue(col, row);
    const std::int64_t *v = std::get_if<std::int64_t>(&value);
    // A cell that does not read as an item index counts as -1.
    const std::int64_t at = v ? *v : -1;
    std::int64_t next = 0;
    // With 3 items: 2 forward gives 0 and -1 forward gives 0. Going back, 0 gives 2 and 2 gives 1.
    if (forward)
        next = (at < 0 || at >= n - 1) ? 0 : at + 1;
    else
        next = (at <= 0 || at >= n) ? n - 1 : at - 1;
    SetCellValue(col, row, next);
    // The cell takes the value first, and then DoSetData reports the change.
    DoSetData(col, row);
}

// ---------------------------------------------------------------------------------------------
// Selecting and editing

bool TxEditGrid::CanSelectCell(int32_t col, int32_t row)
{
    // Only data cells may be selected, unless the OnSelectCell handler changes the result.
    bool result = true;
    if (IsDataCell(col, row))
        PrepareCell(col, row);
    else
        result = false;
    if (OnSelectCell)
        OnSelectCell(this, col, row, result);
    // A refused cell keeps the aids on the current one.
    if (!result && IsDataCell(col, row) && !(col == CurCol() && row == CurRow())
        && IsDataCell(CurCol(), CurRow()))
        PrepareCell(CurCol(), CurRow());
    return result;
}

void TxEditGrid::PrepareCell(int32_t col, int32_t row)
{
    // The pull-down is closed, the aids hidden, the format reset to "%S" and the limits set to 0
    // before the field is looked at.
    if (PullDownShown())
        m_pullDownList->hide();
    HideAidButtons();
    m_activeEnumField = nullptr;
    m_editFormat = "%S";
    m_editRangeLo = 0;
    m_editRangeHi = 0;
    // Without fields, the editor works on plain text with no limits.
    if (m_fields.empty())
        return;
    try {
        const int index = FieldIndexOf(col, row);
        TField &field = Field(index);
        // A disabled field still sets the format, but it gets no aids or limits.
        m_activeField = &field;
        m_editFormat = field.Format();
        if (!field.Enabled())
            return;
        // The aid flags add up in m_shownAids, which HideAidButtons just cleared.
        if (field.Style() == fs_PropEdit)
            m_shownAids |= AidPropEdit;
        else if (field.Style() == fs_Spin)
            m_shownAids |= AidSpin;
        if (auto *num = dynamic_cast<TNumField *>(&field)) {
            m_activeNumField = num;
        } else if (auto *items = dynamic_cast<TEnumField *>(&field)) {
            m_activeEnumField = items;
            m_shownAids |= AidPullDown;
        }
        PlaceAids(col, row);
        // The comparison with this cell's field keeps a numeric field from an earlier cell from
        // giving its limits here.
        if (m_activeNumField == &field) {
            m_editRangeLo = m_activeNumField->DisplayRangeLo();
            m_editRangeHi = m_activeNumField->DisplayRangeHi();
        }
    } catch (const std::exception &) {
        // Ignored: the cell is selected all the same, without limits for the editor.
    }
}

void TxEditGrid::HideAidButtons()
{
    // With no flags left, FollowCurrentCell and the size handlers no longer place the aids.
    m_shownAids = 0;
    for (QToolButton *button :
         {m_propEditButton, m_pullDownButton, m_spinUpButton, m_spinDownButton}) {
        if (button) {
            button->setEnabled(false);
            button->hide();
        }
    }
}

void TxEditGrid::PlaceAids(int32_t col, int32_t row)
{
    // The aids may not exist yet, and then there is nothing to place.
    if (!m_propEditButton)
        return;
    const GridRect cell = gridRectOf(CellBounds(col, row));
    // The viewport's position inside the grid is passed to the rect helpers along with the cell's
    // bounds.
    const QPoint origin = viewport()->geometry().topLeft();
    auto place = [](QToolButton *button, bool shown, const GridRect &r) {
        // An aid that should show but has no room stays enabled while hidden.
        if (!shown || r.isEmpty()) {
            button->setEnabled(shown);
            button->hide();
            return;
        }
        button->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        button->setEnabled(true);
        button->show();
        button->raise();
    };
    const GridRect square = AidButtonRect(cell, origin.x(), origin.y());
    const SpinButtonRects spin = SpinButtonsRect(cell, origin.x(), origin.y());
    place(m_propEditButton, m_shownAids & AidPropEdit, square);
    place(m_pullDownButton, m_shownAids & AidPullDown, square);
    place(m_spinUpButton, m_shownAids & AidSpin, spin.Up);
    place(m_spinDownButton, m_shownAids & AidSpin, spin.Down);
}

bool TxEditGrid::CanShowEditor()
{
    // The core decides first, and then the field must also be enabled.
    bool result = TxStringGrid::CanShowEditor();
    if (result) {
        // This also records the current field as the clicked one.
        m_clickedField = CurrentFieldIndex();
        if (const TField *field = FieldOrNull(m_clickedField))
            result = field->Enabled();
    }
    return result;
}

void TxEditGrid::SyncEditor()
{
    // The editor covers the cell; only the pull-down button stays beside it.
    if (CanShowEditor()) {
        m_shownAids &= ~uint8_t(AidPropEdit | AidSpin);
        for (QToolButton *button : {m_propEditButton, m_spinUpButton, m_spinDownButton}) {
            if (button)
                button->hide();
        }
    }
    TxStringGrid::SyncEditor();
}

void TxEditGrid::LoadEditor()
{
    m_editCol = CurCol();
    m_editRow = CurRow();
    // The format and limits are the ones PrepareCell set for this cell.
    m_editor->SetFormat(QString::fromStdString(m_editFormat));
    m_editor->SetRangeLo(m_editRangeLo);
    m_editor->SetRangeHi(m_editRangeHi);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, m_colorEditMode);
    pal.setColor(QPalette::Text, m_colorEditModeText);
    m_editor->setPalette(pal);
    m_editor->LoadFromGrid();
    // Editing counts as allowed unless the editor reports a MaxLength of -1.
    m_editAllowed = m_editor->MaxLength() != -1;
    m_editor->EnterEdit();
    m_editor->selectAll();
}

void TxEditGrid::CommitEditor()
{
    // The field's format stays: the column's format string has no say in an edit grid.
    m_editor->ValidateEdit();
    // -1 means no cell was loaded into the editor.
    if (m_editCol != -1 && m_editRow != -1)
        StoreEditText(m_editCol, m_editRow, m_editor->text());
}

void TxEditGrid::FollowCurrentCell()
{
    TxStringGrid::FollowCurrentCell();
    // After scrolling or a resize, the shown aids move with the current cell.
    if (m_shownAids)
        PlaceAids(CurCol(), CurRow());
}

void TxEditGrid::AfterColWidthsChange()
{
    TxStringGrid::AfterColWidthsChange();
    if (m_shownAids)
        PlaceAids(CurCol(), CurRow());
}

void TxEditGrid::AfterRowHeightsChange()
{
    TxStringGrid::AfterRowHeightsChange();
    if (m_shownAids)
        PlaceAids(CurCol(), CurRow());
}

// ---------------------------------------------------------------------------------------------
// The aids' actions

void TxEditGrid::Spin(bool up)
{
    // Only a numeric field under the current cell can spin.
    if (!m_activeNumField)
        return;
    const int32_t col = CurCol();
    const int32_t row = CurRow();
    const TCellValue value = GetCellValue(col, row);
    double x = 0;
    if (const double *real = std::get_if<double>(&value))
        x = *real;
    else if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        x = double(*whole);
    else
        return;
    const std::optional<double> next
        = up ? m_activeNumField->SpinUp(x) : m_activeNumField->SpinDown(x);
    // When the field gives no next value, the cell is left unchanged.
    if (!next)
        return;
    SetCellValue(col, row, *next);
    DoSetData(col, row);
}

void TxEditGrid::PropEditClick()
{
    TField *field = m_activeField;
    if (!field || field->Style() != fs_PropEdit || !field->OnPropEdit())
        return;
    const int32_t col = CurCol();
    const int32_t row = CurRow();
    TCellValue value = GetCellValue(col, row);
    // An answer of 1 writes the edited value, and 2 only gives focus back to the grid. Any other
    // answer changes nothing.
    const int answer = field->OnPropEdit()(value);
    if (answer == 1) {
        SetCellValue(col, row, value);
        DoSetData(col, row);
        setFocus(Qt::OtherFocusReason);
    } else if (answer == 2) {
        setFocus(Qt::OtherFocusReason);
    }
}

bool TxEditGrid::PullDownShown() const
{
    return m_pullDownList && m_pullDownList->isVisible();
}

void TxEditGrid::PullDownClick()
{
    if (PullDownShown())
        ClosePullDown();
    else
        OpenPullDown(CurCol(), CurRow());
}

void TxEditGrid::OpenPullDown(int32_t col, int32_t row)
{
    const QRect cell = CellBounds(col, row);
    // Only an enum field whose cell has visible bounds opens the list.
    if (!m_activeEnumField || cell.isNull())
        return;
    TMyListBox *list = m_pullDownList;
    list->setFont(font());
    list->clear();
    const QFontMetrics metrics(list->font());
    // Each item is as tall as a default row, with 4 pixels added to its text width.
    const int itemHeight = DefaultRowHeight();
    std::vector<int> widths;
    for (const std::string &text : m_activeEnumField->Items()) {
        const QString item = QString::fromStdString(text);
        widths.push_back(metrics.horizontalAdvance(item));
        auto *entry = new QListWidgetItem(item, list);
        entry->setSizeHint(QSize(widths.back() + 4, itemHeight));
    }
    const TCellValue value = GetCellValue(col, row);
    const std::int64_t *index = std::get_if<std::int64_t>(&value);
    // A value outside the items, or not an integer, leaves no item current.
    if (index && *index >= 0 && *index < list->count()) {
        list->setCurrentRow(int(*index));
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }

    PullDownListParams p;
    p.Cell = gridRectOf(cell);
    // The list is a popup window, so its geometry is given in global coordinates.
    const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
    p.OriginX = origin.x();
    p.OriginY = origin.y();
    p.GridLineWidth = GridLineWidth();
    p.DefaultRowHeight = DefaultRowHeight();
    p.ItemHeight = itemHeight;
    p.FrameWidth = list->frameWidth();
    p.TextWidths = widths;
    if (const QScreen *where = screen())
        p.Screen = gridRectOf(where->availableGeometry());
    const PullDownListGeometry g = PullDownListRect(p);
    // PullDownListRect places the list, and its shown height can differ from its full rect.
    list->setGeometry(g.Rect.Left, g.Rect.Top, g.Rect.Right - g.Rect.Left, g.ShownHeight);
    list->raise();
    list->show();
    list->setFocus(Qt::PopupFocusReason);
    // The list scrolls so that the current item is visible.
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
}

void TxEditGrid::ClosePullDown()
{
    if (m_pullDownList->isVisible())
        m_pullDownList->hide();
    // Focus goes back to the grid.
    setFocus(Qt::OtherFocusReason);
}

void TxEditGrid::StorePullDownItem()
{
    const int selected = m_pullDownList->currentRow();
    const int32_t col = CurCol();
    const int32_t row = CurRow();
    // A cell that stopped being an enum data cell is left unchanged.
    if (selected < 0 || !m_activeEnumField || !IsDataCell(col, row))
        return;
    SetCellValue(col, row, std::int64_t(selected));
    DoSetData(col, row);
}

// ---------------------------------------------------------------------------------------------
// Keys, mouse and focus

void TxEditGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Left and right cycle the items of an enabled enum data cell instead of moving to another
    // cell.
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        // The current cell's own field decides, whatever field was clicked last.
        const int index = CurrentFieldIndex();
        const TField *field = FieldOrNull(index);
        if (field && field->Enabled() && dynamic_cast<const TEnumField *>(field)
            && IsDataCell(CurCol(), CurRow())) {
            m_clickedField = index;
            CycleEnum(key == Qt::Key_Right);
            return;
        }
    }
    TxStringGrid::KeyDown(key, shift);
}

void TxEditGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool dblClick,
                           int x, int y)
{
    TxStringGrid::MouseDown(button, shift, dblClick, x, y);
    // A press that starts a row or column resize does nothing more.
    if (MouseMode() == mmRowSizing || MouseMode() == mmColSizing)
        return;
    int32_t col = 0;
    int32_t row = 0;
    PointToCell(x, y, col, row);
    // Record 0 is the heading row. Any other record marks its field as clicked, and a double click
    // on an enabled enum field cycles it.
    if (RecordIndexOf(col, row) != 0) {
        m_clickedField = FieldIndexOf(col, row);
        const TField *field = FieldOrNull(m_clickedField);
        if (dblClick && field && field->Enabled() && dynamic_cast<const TEnumField *>(field))
            CycleEnum(true);
        return;
    }
    HeadingClick(col, row, x, y);
}

void TxEditGrid::HeadingClick(int32_t col, int32_t row, int x, int y)
{
    const int index = FieldIndexOf(col, row);
    TField *field = FieldOrNull(index);
    // A handler is needed for the heading click to do anything, and enum cells are left out.
    if (!field || !m_unitsClick || IsEnumCell(col, row))
        return;
    // Where the mouse was pressed, exactly; the cursor may have moved on since.
    const QPoint global = viewport()->mapToGlobal(QPoint(x, y));
    auto *num = dynamic_cast<TNumField *>(field);
    std::optional<UnitsState> saved;
    if (num)
        saved = saveUnits(*num);
    // The count taken before the handler shows whether ApplyUnitsOf ran before an error.
    const unsigned applied = m_unitsApplied;
    try {
        m_unitsClick(this, index, global.x(), global.y(), *field);
    } catch (...) {
        // The field keeps the units its cells are shown in: the old ones, unless the column
        // was already shown in the new unit before the error.
        if (num && m_unitsApplied == applied)
            restoreUnits(*num, *saved);
        // After any restore, the exception goes on to the caller.
        throw;
    }
    FieldChanged(index);
    if (OnAfterRightClick)
        OnAfterRightClick(this, index);
    // The column is rewritten in the field's possibly new format.
    RefreshField(index);
}

void TxEditGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (PullDownShown()) {
        int32_t col = 0;
        int32_t row = 0;
        PointToCell(x, y, col, row);
        // Moving off the enum cells closes the list.
        if (!IsEnumCell(col, row))
            ClosePullDown();
    }
    TxStringGrid::MouseMove(shift, x, y);
}

void TxEditGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (PullDownShown()) {
        int32_t col = 0;
        int32_t row = 0;
        PointToCell(x, y, col, row);
        // Releasing the mouse over an enum cell closes the list.
        if (IsEnumCell(col, row))
            ClosePullDown();
    }
    TxStringGrid::MouseUp(button, shift, x, y);
}

void TxEditGrid::Enter()
{
    TxStringGrid::Enter();
    GridEnteredFlag = true;
    // Shows the current cell's editing aid.
    CanSelectCell(CurCol(), CurRow());
}

// ---------------------------------------------------------------------------------------------
// TMyListBox

TMyListBox::TMyListBox(TxEditGrid *grid) : QListWidget(grid), m_grid(grid)
{
    // As a popup, the list receives mouse presses made outside it, which mousePressEvent below
    // checks for.
    setWindowFlags(Qt::Popup);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    hide();
}

void TMyListBox::mousePressEvent(QMouseEvent *e)
{
    const QPoint global = e->globalPosition().toPoint();
    if (!rect().contains(mapFromGlobal(global))) {
        // A press outside closes the list; one on the pull-down button must not open it again.
        const QToolButton *button = m_grid->PullDownButton();
        if (button->isVisible() && button->rect().contains(button->mapFromGlobal(global)))
            setAttribute(Qt::WA_NoMouseReplay);
        m_grid->ClosePullDown();
        return;
    }
    QListWidget::mousePressEvent(e);
    // The base class selects the pressed item first, and then the item is stored and the list
    // closed.
    m_grid->StorePullDownItem();
    m_grid->ClosePullDown();
}

void TMyListBox::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    // These keys only close the list, because key releases have already stored the selection.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_grid->ClosePullDown();
        e->accept();
        return;
    default:
        QListWidget::keyPressEvent(e);
    }
}

void TMyListBox::keyReleaseEvent(QKeyEvent *e)
{
    QListWidget::keyReleaseEvent(e);
    // Moving through the list with the keys changes the cell at each release.
    if (isVisible())
        m_grid->StorePullDownItem();
}

void TMyListBox::focusOutEvent(QFocusEvent *e)
{
    QListWidget::focusOutEvent(e);
    // Losing focus hides the list without storing anything.
    if (isVisible())
        hide();
}

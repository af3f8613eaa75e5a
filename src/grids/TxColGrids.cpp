/*
 * Builds the column grid on top of the edit grid. Column c uses the field parsed from definition
 * c. Row 0 holds the headings, and column 0 holds a plain field for the item numbers.
 * ApplyFieldDefs rebuilds every field and every cell text inside one update. ReplaceFieldDef,
 * RefreshField and ApplyFieldUnits each work on one column and write through WriteCell, so exact
 * values kept beside the texts survive a change of format. Most changes end in FieldChanged or
 * CurrentFieldChanged, so the current cell's editor and aids follow the new field.
 */
#include "TxColGrids.h"

#include "Format.h"

TxColGrid::TxColGrid(QWidget *parent) : TxEditGrid(parent)
{
    SetColWidths(0, 20);
}

bool TxColGrid::IsDataCell(int32_t col, int32_t row) const
{
    // The test row >= 1 leaves out the heading row even when FixedRows is 0.
    return row >= 1 && row >= FixedRows() && col >= FixedCols();
}

bool TxColGrid::IsEnumCell(int32_t col, int32_t row) const
{
    // Column and field indices are the same here, so a column past the fields gets null and is no
    // enum cell.
    return row > 0 && dynamic_cast<const TEnumField *>(FieldOrNull(col)) != nullptr;
}

bool TxColGrid::IsEditableCell(int32_t col, int32_t row) const
{
    return row > 0 && FieldOrNull(col) != nullptr;
}

void TxColGrid::ApplyFieldDefs()
{
    // The grid has no fixed column while it is rebuilt. The fixed column comes back at the end,
    // and only when there are at least two columns.
    SetFixedCols(0);
    HideAidButtons();
    // Exact values kept for the old fields would not match the new ones.
    KeptValues().Clear();
    const int n = int(FieldDefs().size());
    if (n == 0) {
        ClearFields();
        CurrentFieldChanged();
        return;
    }
    SetColCount(n);
    ClearFields();
    // The catch turns the update state off before rethrowing, so a failing parse never leaves the
    // grid updating.
    SetUpdateState(true);
    try {
        SetCellText(0, 0, QString());
        for (int32_t r = 1; r < RowCount(); ++r)
            SetCellText(0, r, ShowItemNumbers() ? QString::number(r) : QString());
        // Definition 0 is never parsed. The plain "%S" field keeps field indices equal to column
        // indices.
        AppendField(std::make_unique<TField>(fs_Plain, "%S"));
        for (int c = 1; c < n; ++c) {
            // A parse error is shown as a message, but the definition still comes back and its
            // field is appended.
            TFieldDef def = ParseFieldDef(c);
            AppendField(std::move(def.Field));
            SetCellText(c, 0, QString::fromStdString(def.Heading));
            const QString text = QString::fromStdString(def.DefaultText);
            for (int32_t r = 1; r < RowCount(); ++r)
                SetCellText(c, r, text);
        }
    } catch (...) {
        SetUpdateState(false);
        throw;
    }
    SetUpdateState(false);
    // A single column cannot be fixed: the grid needs one it can scroll.
    if (ColCount() > 1)
        SetFixedCols(1);
    // The current cell may now belong to another field, or the same column to a new one.
    CurrentFieldChanged();
}

void TxColGrid::ReplaceFieldDef(int col, const std::string &text)
{
    try {
        if (col == 0)
            throw EInvalidGridOperation("Column 0 holds the item numbers");
        // ReplaceField throws EListError for a column past the definitions or fields, and the
        // catch turns that into the message.
        const TFieldDef def = ReplaceField(col, text);
        // The kept values belonged to the old field.
        KeptValues().ForgetColumn(col);
        SetCellText(col, 0, QString::fromStdString(def.Heading));
        const QString defaultText = QString::fromStdString(def.DefaultText);
        for (int32_t r = 1; r < RowCount(); ++r)
            SetCellText(col, r, defaultText);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error replacing field def (col) ") + QString::number(col),
                    false);
        return;
    }
    // This runs only when the replacement succeeded.
    FieldChanged(col);
}

void TxColGrid::RefreshField(int col)
{
    const TField *field = FieldOrNull(col);
    if (!field)
        return;
    const bool items = dynamic_cast<const TEnumField *>(field) != nullptr;
    for (int32_t r = 1; r < RowCount(); ++r) {
        const std::optional<TCellValue> value = ExactCellValue(*field, col, r);
        // A text the field cannot read, or that is no item, stays as it is.
        if (!value || (items && *value == TCellValue(std::int64_t(-1))))
            continue;
        // The text is rewritten in the field's current format, and the exact value is kept where
        // the new text would read back differently.
        WriteCell(*field, col, r, *value);
    }
}

void TxColGrid::ApplyFieldUnits(int col, TField &field)
{
    auto *num = dynamic_cast<TNumField *>(&field);
    if (!num)
        return;
    // Every value first: a cell that cannot be read stops the change before anything changed.
    std::vector<TCellValue> held;
    // With RowCount 5, held gets four values, and row r's value sits at held[r - 1].
    for (int32_t r = 1; r < RowCount(); ++r) {
        std::optional<TCellValue> value = ExactCellValue(field, col, r);
        if (!value)
            throw EConvertError("'" + CellText(col, r).toStdString()
                                + "' is not a valid number (column " + std::to_string(col)
                                + ", row " + std::to_string(r) + ")");
        held.push_back(std::move(*value));
    }
    // The field switches to the new units only after every value was read in the old ones.
    const std::string label = ApplyUnitsOf(*num);
    // A field without a quantity kind has no unit label to show.
    if (num->UnitsType() != utNone)
        SetCellText(col, 0,
                    QString::fromStdString(UnitsHeading(CellText(col, 0).toStdString(), label)));
    FieldChanged(col);
    SetUpdateState(true);
    for (int32_t r = 1; r < RowCount(); ++r)
        WriteCell(field, col, r, held[size_t(r - 1)]);
    SetUpdateState(false);
}

void TxColGrid::SetRowCount(int32_t value)
{
    // With ShowItemNumbers on, going from 5 to 8 rows numbers row 7 and leaves rows 5 and 6 as
    // they were.
    TxEditGrid::SetRowCount(value);
    const int32_t last = RowCount() - 1;
    if (ShowItemNumbers() && last >= 1)
        SetCellText(0, last, QString::number(last));
}

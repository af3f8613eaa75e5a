#pragma once

// The column grid: an edit grid laid out by columns. Column c is field c and row r record r; row
// 0 holds the headings, and column 0 is a fixed column that numbers the records when
// ShowItemNumbers is on. FieldDefs[0] describes column 0 and is never parsed: FieldList[0] is
// always a plain "%S" field. The composite designer's layer table is one.

#include "TxEditGrids.h"

class TxColGrid : public TxEditGrid
{
    Q_OBJECT

public:
    // As an edit grid, with column 0 20 pixels wide.
    explicit TxColGrid(QWidget *parent = nullptr);

    int CurrentFieldIndex() const override { return CurCol(); }
    int CurrentRecordIndex() const override { return CurRow(); }
    int FieldIndexOf(int32_t col, int32_t) const override { return col; }
    int RecordIndexOf(int32_t, int32_t row) const override { return row; }
    // Rows from 1 and columns past the fixed ones.
    bool IsDataCell(int32_t col, int32_t row) const override;
    bool IsEnumCell(int32_t col, int32_t row) const override;
    bool IsEditableCell(int32_t col, int32_t row) const override;

    // Rebuilds the columns from FieldDefs and overwrites every cell: the headings, the default
    // texts of the fields, and column 0 empty or numbered. Without definitions the grid keeps
    // its cells and columns but loses its fields and its fixed column.
    void ApplyFieldDefs() override;
    // A new definition for a column, whose heading and cells then take the new heading and
    // default text. A failure (column 0, a column beyond the definitions) shows
    // "Error replacing field def (col) " + col.
    void ReplaceFieldDef(int col, const std::string &text) override;
    // Rewrites every record cell of the column in the field's format, keeping the exact values.
    void RefreshField(int col) override;
    // Reads every record's exact held value, applies the field's units, puts the unit's label
    // into the heading (after its first ",", or in its place) and writes the values back.
    void ApplyFieldUnits(int col, TField &field) override;

    // Also numbers the new last row when ShowItemNumbers is on; rows added in between by a
    // larger step keep their text.
    void SetRowCount(int32_t value) override;
};

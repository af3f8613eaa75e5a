#pragma once

// The edit grid: a string grid whose cells are typed by field definitions (TxFields.h).
//
// It turns its definition lines (FieldDefs) into fields (FieldList, same index) and reads and
// writes cells as held values through them: GetCellValue gives the value a cell's text shows,
// converted back to the field's held unit (so it carries the display rounding; an empty numeric
// cell reads 0), SetCellValue writes a held value as display text. Beside each text it wrote
// whose reading would not give the value back, the grid keeps the exact held value
// (TKeptValues); only a change of units uses it, so that switching units and back restores
// every text and value exactly. A text the user or the program puts into the cell since makes
// the cell read from its text again.
//
// It hands the in-place editor the format and range (in display units) of the field being
// edited, paints disabled fields in grey, shows an editing aid beside the selected cell (a
// property-editor button, a pull-down list of items, spin buttons), steps enumerated cells with
// the arrow keys and double clicks, and lets the user pick a numeric field's display unit by
// clicking its heading. Which cells belong to which field is left to descendants (TxColGrid).

#include "KeptValues.h"
#include "TxFields.h"
#include "TxGrids.h"

#include <QColor>
#include <QListWidget>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TxEditGrid;

// The pull-down list of an enumerated cell: a pop-up list with a thin border and a vertical
// scroll bar, so that it may extend beyond the grid and its window. A mouse press on an item or
// a key released stores the selected item in the current cell; a press outside, Escape, Enter
// or losing the keyboard focus hides it, and the grid takes the focus back.
class TMyListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TMyListBox(TxEditGrid *grid);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    TxEditGrid *m_grid;
};

class TxEditGrid : public TxStringGrid, public TFieldUnitsTarget
{
    Q_OBJECT

public:
    // Called when a heading is clicked: the grid, the field index, the mouse's screen position
    // and the field. PickFieldUnits is the standard one.
    using TUnitsClickProc = std::function<void(QObject *grid, int index, int x, int y, TField &)>;
    // Fired after a heading click handled by the units-click handler, with the field index.
    using TAfterRightClickEvent = std::function<void(TxEditGrid *sender, int index)>;

    explicit TxEditGrid(QWidget *parent = nullptr);
    ~TxEditGrid() override;

    TAfterRightClickEvent OnAfterRightClick;

    // Background of data cells when it differs from Color.
    QColor ColorEditCol() const { return m_colorEditCol; }
    void SetColorEditCol(const QColor &value);
    // Background and text colour of the in-place editor.
    QColor ColorEditMode() const { return m_colorEditMode; }
    void SetColorEditMode(const QColor &value) { m_colorEditMode = value; }
    QColor ColorEditModeText() const { return m_colorEditModeText; }
    void SetColorEditModeText(const QColor &value) { m_colorEditModeText = value; }
    // Item separator of the definitions; ";" at creation.
    char Delim() const { return m_delim; }
    void SetDelim(char value) { m_delim = value; }
    // Whether the data rows are numbered (in the column grid's column 0).
    bool ShowItemNumbers() const { return m_showItemNumbers; }
    void SetShowItemNumbers(bool value) { m_showItemNumbers = value; }

    // The core already gives every column the new default width, the fixed ones included; the
    // edit grid keeps that, and keeps its fixed columns and rows and its current cell.
    void SetDefaultColWidth(int32_t value) override;

    // --- Definitions and fields ---------------------------------------------------------------

    const std::vector<std::string> &FieldDefs() const { return m_fieldDefs; }
    // Copies the lines and applies them (ApplyFieldDefs).
    void SetFieldDefs(std::vector<std::string> lines);
    // All definitions at once, in field order: WallGrid->SetFieldDefList({"#; ; ;", ...}).
    void SetFieldDefList(const std::vector<std::string> &texts) { SetFieldDefs(texts); }
    void SetFieldDefList(std::span<const std::string_view> texts)
    {
        SetFieldDefs(std::vector<std::string>(texts.begin(), texts.end()));
    }
    // Parses FieldDefs[index] with Delim into a new field, with its heading and default text for
    // the caller. A definition that fails shows "Error initialising " + caption (error icon) and
    // gives a plain "%S" field. EListError for an index outside FieldDefs.
    TFieldDef ParseFieldDef(int index);
    // FieldDefs[index] := text and a new field from it in place of the old one. The base raises
    // for an index outside the lists; descendants report failures and rewrite their cells.
    virtual void ReplaceFieldDef(int index, const std::string &text);

    int FieldCount() const { return int(m_fields.size()); }
    // The field at an index; EListError outside FieldList.
    TField &Field(int index) const;

    void SetUnitsClickHandler(TUnitsClickProc handler) { m_unitsClick = std::move(handler); }
    const TUnitsClickProc &UnitsClickHandler() const { return m_unitsClick; }

    // Gives a numeric field its units and shows its values in them (ApplyFieldUnits); Factor and
    // Offset count only for the kind utNone. Any failure, a field that is not numeric or a zero
    // or non-finite Factor or Offset for utNone included, leaves the field as it was and shows
    // "Error setting units, field def " + index.
    void SetFieldUnits(int index, TUnitsType unitsType, int unitsBase, int unitsValue,
                       TFormatType formatType, double factor, double offset);
    // Enables or disables editing of a field; disabled fields show grey text. A failure shows
    // "Error setting enabled field def " + index.
    void SetFieldEnabled(int index, bool enabled);
    // A numeric field's limits in display units; 0 for other fields. A limit that does not
    // convert shows "Error getting range lo, field def " (hi) + index and gives 0.
    double GetRangeLo(int index);
    double GetRangeHi(int index);
    // A numeric field's quantity kind and display unit; utNone and 0 for other fields.
    TUnitsType GetUnitsType(int index) const;
    int GetUnitsValue(int index) const;
    // A new display unit for a numeric field, applied to its values. A field that is not numeric,
    // or values that cannot be converted, leave it as it was and show
    // "Error setting units value, field def " + index.
    // Each of the operations above raises EListError for an index outside FieldList, except
    // SetFieldUnits and SetFieldEnabled, which report it.
    void SetUnitsValue(int index, int value);

    // --- Cell values (held units) -------------------------------------------------------------

    // A data cell: the value its text shows, in the field's held unit (a real, a whole number
    // for an integer format, an item index for an enumerated field, the text "first/second" for
    // a pair field); the text itself when it cannot be read. Other cells: their text.
    virtual TCellValue GetCellValue(int32_t col, int32_t row);
    // GetCellValue as a number; raises EConvertError for a cell that does not hold one.
    double GetCellNumber(int32_t col, int32_t row);
    // The value a field wrote into a cell, exact, while the cell still shows the text written
    // (a rounded display); otherwise GetCellNumber.
    double GetCellHeldNumber(int32_t col, int32_t row);
    // A data cell gets the field's text for the held value (empty when it cannot be shown, as
    // for values that are not finite); other cells the value as text.
    virtual void SetCellValue(int32_t col, int32_t row, const TCellValue &value);
    // The value a data cell of the field reads back after SetCellValue(value): the held value
    // rounded as the field shows it.
    TCellValue ShownValue(int index, const TCellValue &value) const;

    // Steps the current enumerated cell to the next (previous) item, wrapping around; a text
    // that is no item steps to the first (last) item. Nothing for other or disabled fields.
    void CycleEnum(bool forward);

    // --- How fields map onto cells (descendants) ----------------------------------------------

    virtual int CurrentFieldIndex() const = 0;
    virtual int CurrentRecordIndex() const = 0;
    virtual int FieldIndexOf(int32_t col, int32_t row) const = 0;
    virtual int RecordIndexOf(int32_t col, int32_t row) const = 0;
    // Rewrites a field's cells in its own format, keeping their values.
    virtual void RefreshField(int index) = 0;
    // Rebuilds the fields and cells from FieldDefs.
    virtual void ApplyFieldDefs() = 0;
    // Shows a field's values in its new display unit: its units selection has changed, its
    // conversion not yet. Raises EConvertError, changing nothing, when a cell of a numeric field
    // holds text that is not a number.
    void ApplyFieldUnits(int index, TField &field) override = 0;
    virtual bool IsEnumCell(int32_t col, int32_t row) const = 0;
    virtual bool IsDataCell(int32_t col, int32_t row) const = 0;
    virtual bool IsEditableCell(int32_t col, int32_t row) const = 0;

    // --- State of the selected cell -----------------------------------------------------------

    int ClickedField() const { return m_clickedField; }
    // Format and limits (display units) handed to the editor.
    const std::string &EditFormat() const { return m_editFormat; }
    double EditRangeLo() const { return m_editRangeLo; }
    double EditRangeHi() const { return m_editRangeHi; }
    TField *ActiveField() const { return m_activeField; }
    TNumField *ActiveNumField() const { return m_activeNumField; }
    TEnumField *ActiveEnumField() const { return m_activeEnumField; }

    // The editing aids: 15 x 15 glyph buttons on the grid, and the pull-down list.
    QToolButton *PropEditButton() const { return m_propEditButton; }
    QToolButton *PullDownButton() const { return m_pullDownButton; }
    QToolButton *SpinUpButton() const { return m_spinUpButton; }
    QToolButton *SpinDownButton() const { return m_spinDownButton; }
    TMyListBox *PullDownList() const { return m_pullDownList; }

protected:
    // The field at an index, null outside FieldList.
    TField *FieldOrNull(int index) const;
    // Field list upkeep for descendants: the old fields are freed (and forgotten as active).
    void ClearFields();
    void AppendField(std::unique_ptr<TField> field);
    // The base of ReplaceFieldDef: the new definition and field; gives the definition's heading
    // and default text (its Field moved into FieldList).
    TFieldDef ReplaceField(int index, const std::string &text);

    // The exact held value behind a cell of `field`, for a change of units; nothing when its
    // text cannot be read.
    std::optional<TCellValue> ExactCellValue(const TField &field, int32_t col, int32_t row) const;
    // Writes a held value into a cell through `field`, keeping the exact value when needed.
    void WriteCell(const TField &field, int32_t col, int32_t row, const TCellValue &value);
    TKeptValues &KeptValues() { return m_kept; }

    // The field's part of a change of units (TNumField::ApplyUnits), for ApplyFieldUnits once it
    // has read the values: gives the unit label; a field without a quantity kind also takes the
    // Factor and Offset SetFieldUnits was given.
    std::string ApplyUnitsOf(TNumField &field);

    // After a field of the current cell changed (units, definition, enabled): the editor's
    // format and limits and the aids follow it.
    void FieldChanged(int index);
    // The same for the current cell's field, whichever it is (after the fields were rebuilt).
    void CurrentFieldChanged();
    // Hides and disables the four aid buttons.
    void HideAidButtons();

    // Shows a set-up message: the program's title, the text, an OK button, an error icon when
    // `error`. Tests record them instead.
    virtual void ShowMessage(const QString &text, bool error);

    // Overrides of the grid core.
    void LoadLayoutLists(std::string_view text) override;
    bool CanShowEditor() override;
    void SyncEditor() override;
    void LoadEditor() override;
    void CommitEditor() override;
    void PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state) override;
    bool CanSelectCell(int32_t col, int32_t row) override;
    void StoreEditText(int32_t col, int32_t row, const QString &text) override;
    void AfterColumnMove(int32_t from, int32_t to) override;
    void AfterRowMove(int32_t from, int32_t to) override;
    void FollowCurrentCell() override;
    void AfterColWidthsChange() override;
    void AfterRowHeightsChange() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool dblClick, int x,
                   int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void Enter() override;

private:
    friend class TMyListBox;

    enum Aid : uint8_t { AidPropEdit = 1, AidPullDown = 2, AidSpin = 4 };

    void MakeAids();
    // Sets up the selected cell's field: editor format and limits, active fields, aids.
    void PrepareCell(int32_t col, int32_t row);
    // Places the shown aids on a cell; hides their buttons while it is off screen.
    void PlaceAids(int32_t col, int32_t row);
    void HeadingClick(int32_t col, int32_t row, int x, int y);
    void Spin(bool up);
    void PropEditClick();
    void PullDownClick();
    void OpenPullDown(int32_t col, int32_t row);
    void ClosePullDown();
    void StorePullDownItem();
    bool PullDownShown() const;

    QColor m_colorEditCol;
    QColor m_colorEditMode;
    QColor m_colorEditModeText;
    TUnitsClickProc m_unitsClick;
    QToolButton *m_propEditButton = nullptr;
    QToolButton *m_pullDownButton = nullptr;
    QToolButton *m_spinUpButton = nullptr;
    QToolButton *m_spinDownButton = nullptr;
    int m_clickedField = 0;
    std::vector<std::string> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    char m_delim = ';';
    double m_editRangeLo = 0;
    double m_editRangeHi = 0;
    std::string m_editFormat = "%S";
    TEnumField *m_activeEnumField = nullptr;
    TNumField *m_activeNumField = nullptr;
    TField *m_activeField = nullptr;
    TMyListBox *m_pullDownList = nullptr;
    bool m_showItemNumbers = false;
    uint8_t m_shownAids = 0;
    TKeptValues m_kept;
    std::optional<std::pair<double, double>> m_pendingConversion; // Factor, Offset
    unsigned m_unitsApplied = 0; // counts ApplyUnitsOf, to tell whether a column was converted
};

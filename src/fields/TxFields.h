#pragma once

// Field definitions: one line of text types one column of an edit grid.
//
// Syntax. The line is cut at every delimiter (";" unless the grid says otherwise) and each item
// trimmed of the characters 0..32 at both ends; two delimiters in a row give an empty item, a
// delimiter at the very end gives none. Fewer than four items are padded with empty ones to six.
//   1 caption      the column heading
//   2 format       "%S", "%d", "%0.1f", ...; a pair "%0.1f/%0.1f"; or the keyword "enum"
//   3 units text   optional; the heading becomes caption + "," + units text
//   4 style        "PE" (property editor) or "Spin" (spin buttons), any case; else plain.
//                  For "enum" this item and every later one are the list items instead
//   5 low limit    held units, required for numbers ("0", "-2.5", "1E3")
//   6 high limit   held units, required for numbers
//   7 step         held units, for the spin buttons; empty or missing means 1
// The format decides the class by the letters it holds anywhere: "d", "f" or "g" in either case
// make a number (TDelimNumField when it also holds "/", TNumField otherwise), "enum" makes a
// TEnumField, anything else a plain TField with the item as its format.
//
// Values. A numeric field holds its values in one unit (UnitsBase of its quantity kind) and
// shows them in another (UnitsValue): display = Offset + Factor x held. Cells hold display text
// only. A grid reads a cell as the value its text shows (CellValue: the display rounding is part
// of the value) and writes held values through WriteValue, which also tells it the exact held
// value behind each text it wrote. That exact value serves a change of units only (ExactValue),
// so that switching units back and forth changes no text and no value. Values that are not
// finite never become text.
//
// Formats come from data and go only through the program's own formatter (Format.h); a format
// that does not fit its values makes the definition fail instead of reaching any cell.

#include "NumberText.h"
#include "TxConv.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QObject;

// Raised when a field cannot take the units it was given (a quantity kind code above 53).
class EFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The editing aid an edit grid shows on a selected cell of the field.
enum TFieldStyle : std::uint8_t {
    fs_Plain = 0,    // none
    fs_PropEdit = 1, // a property-editor button (three dots)
    fs_PullDown = 2, // a pull-down button opening the list of items
    fs_Spin = 3,     // a pair of spin buttons
};

// A cell value as it passes in and out of an edit grid: a text, a whole number or a real.
using TCellValue = std::variant<std::string, std::int64_t, double>;

// The text a field wrote into a cell, and for a numeric field the exact held value the text
// stands for (a number, or for a pair field the text "first/second" in held units). A grid
// keeps it beside the cell and hands it back to ReadValue.
struct TWrittenValue
{
    std::string Text;
    std::optional<TCellValue> Held;
};

// A field that shows text: its format is applied to the value itself ("%S" shows it as text).
class TField
{
public:
    // The property-editor handler: gets the cell's held value to change; answers 1 to store
    // the changed value, 2 to keep the cell unchanged.
    using TPropEditProc = std::function<int(TCellValue &value)>;

    TField(TFieldStyle style, std::string format);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    const std::string &Format() const { return m_format; }
    void SetFormat(std::string format) { m_format = std::move(format); }
    TFieldStyle Style() const { return m_style; }
    void SetStyle(TFieldStyle style) { m_style = style; }
    // Whether the field may be edited; a grid shows disabled fields in grey text. True at first.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    const TPropEditProc &OnPropEdit() const { return m_onPropEdit; }
    void SetOnPropEdit(TPropEditProc handler) { m_onPropEdit = std::move(handler); }

    // The cell text that shows a held value; empty when it cannot be shown.
    virtual std::string CellText(const TCellValue &value) const;
    // The held value a cell text stands for, rounded as the text is; nothing when the text
    // cannot be read (a numeric field's text that is not a number).
    virtual std::optional<TCellValue> TryCellValue(std::string_view text) const;
    // TryCellValue, or the text itself when it cannot be read. What a grid's cell read gives.
    TCellValue CellValue(std::string_view text) const;

    // CellText, with the exact held value behind it when the field is numeric and the text is
    // not empty.
    virtual TWrittenValue WriteValue(const TCellValue &value) const;
    // For a change of units only: the exact held value behind a cell, which is the value kept
    // in `written` while the cell still shows the text written there, else TryCellValue of its
    // text. Ordinary reads use CellValue: they must see what the cell shows.
    std::optional<TCellValue> ExactValue(std::string_view text, const TWrittenValue *written) const;

private:
    std::string m_format;
    TFieldStyle m_style;
    bool m_enabled = true;
    TPropEditProc m_onPropEdit;
};

// A number, held in one unit and shown in another.
class TNumField : public TField
{
public:
    // A spin handler: gets the held value and gives the new one.
    using TSpinProc = std::function<double(double value)>;

    // Limits and step in held units. Kind utNone, unit indexes 0, Factor 1, Offset 0,
    // FormatType ft_Fixed, SigDigs 5.
    TNumField(TFieldStyle style, std::string format, double rangeLo, double rangeHi, double step);

    double RangeLo() const { return m_rangeLo; }
    void SetRangeLo(double value) { m_rangeLo = value; }
    double RangeHi() const { return m_rangeHi; }
    void SetRangeHi(double value) { m_rangeHi = value; }
    double Step() const { return m_step; }
    void SetStep(double value) { m_step = value; }
    const TSpinProc &OnSpinUp() const { return m_onSpinUp; }
    void SetOnSpinUp(TSpinProc handler) { m_onSpinUp = std::move(handler); }
    const TSpinProc &OnSpinDown() const { return m_onSpinDown; }
    void SetOnSpinDown(TSpinProc handler) { m_onSpinDown = std::move(handler); }

    // The units selection. Setting it changes nothing else until ApplyUnits.
    TUnitsType UnitsType() const { return m_unitsType; }
    void SetUnitsType(TUnitsType kind) { m_unitsType = kind; }
    int UnitsValue() const { return m_unitsValue; }
    void SetUnitsValue(int index) { m_unitsValue = index; }
    int UnitsBase() const { return m_unitsBase; }
    void SetUnitsBase(int index) { m_unitsBase = index; }
    // The conversion pair: display = Offset + Factor x held. ApplyUnits sets it from the units;
    // a field without units (utNone) keeps what it is given here.
    double Factor() const { return m_factor; }
    void SetFactor(double factor) { m_factor = factor; }
    double Offset() const { return m_offset; }
    void SetOffset(double offset) { m_offset = offset; }
    // The precision digit of Format (FormatDecimals): "%0.3f" gives 3, "%S" 0.
    int Decimals() const { return FormatDecimals(Format()); }
    TFormatType FormatType() const { return m_formatType; }
    void SetFormatType(TFormatType type) { m_formatType = type; }
    int SigDigs() const { return m_sigDigs; }
    void SetSigDigs(int sigDigs) { m_sigDigs = sigDigs; }

    // The limits in display units, for the in-place editor. Raises EConvertError when a limit
    // does not convert to a finite number.
    double DisplayRangeLo() const;
    double DisplayRangeHi() const;

    // Makes the conversion pair, the format and the unit label agree with the units selection:
    // the unit indexes are brought into the kind's list; Offset and Factor come from the units
    // (a utNone field keeps its own); unless FormatType is ft_Manual or the kind utNone, Format
    // becomes the display unit's format. Gives the display unit's label (empty for utNone).
    // Raises EFieldError, changing nothing, for a kind code above 53.
    virtual std::string ApplyUnits();

    // The spin buttons: the next multiple of Step above (below) the value as Format shows it,
    // or OnSpinUp (OnSpinDown) when set, kept within the limits. Nothing (nullopt) when the
    // value is at RangeHi (RangeLo), or when the value or the result is not a finite number.
    std::optional<double> SpinUp(double value) const;
    std::optional<double> SpinDown(double value) const;

    // The held number as text: display value through Format, by FormatType for real formats.
    std::string CellText(const TCellValue &value) const override;
    // The cleaned text read as a number and converted to held units; a whole number (int64)
    // when Format is an integer format. An empty text reads as 0.
    std::optional<TCellValue> TryCellValue(std::string_view text) const override;
    TWrittenValue WriteValue(const TCellValue &value) const override;

protected:
    // A held number as the display value, when it is finite as a double.
    std::optional<long double> Shown(long double held) const;
    // A display number as the held value, when it is finite as a double.
    std::optional<double> Held(double shown) const;

private:
    std::optional<double> Spin(double value, bool up) const;
    std::string FormatReal(long double shown) const;

    double m_rangeLo;
    double m_rangeHi;
    double m_step;
    TSpinProc m_onSpinUp;
    TSpinProc m_onSpinDown;
    TUnitsType m_unitsType = utNone;
    int m_unitsValue = 0;
    int m_unitsBase = 0;
    double m_factor = 1.0;
    double m_offset = 0.0;
    TFormatType m_formatType = ft_Fixed;
    int m_sigDigs = 5;
};

// A pair of numbers in one cell, "first/second", both with the field's conversion; Format holds
// two conversions separated by "/".
class TDelimNumField : public TNumField
{
public:
    using TNumField::TNumField;

    // Also gives Format its second half ("%0.1f" becomes "%0.1f/%0.1f") when the unit's format
    // has none.
    std::string ApplyUnits() override;

    // The value is the text "first/second" in held units; both are shown through Format. A
    // single number is shown through the part of Format before its "/".
    std::string CellText(const TCellValue &value) const override;
    // The text "first/second" (empty text as "0/0") converted to held units, written with every
    // digit a double needs to read back unchanged; a single number likewise on its own.
    std::optional<TCellValue> TryCellValue(std::string_view text) const override;
    TWrittenValue WriteValue(const TCellValue &value) const override;
};

// One of a list of texts; the held value is the index of the text in Items. Always a pull-down
// field without a format.
class TEnumField : public TField
{
public:
    explicit TEnumField(std::vector<std::string> items);

    const std::vector<std::string> &Items() const { return m_items; }
    // Position of the text in Items, compared without regard to (ASCII) case; -1 if absent.
    int IndexOf(std::string_view text) const;

    // The item at the index; empty for an index outside Items.
    std::string CellText(const TCellValue &value) const override;
    // The index of the text in Items, or -1.
    std::optional<TCellValue> TryCellValue(std::string_view text) const override;

private:
    std::vector<std::string> m_items;
};

// --- Definitions ------------------------------------------------------------------------------

// Longest item of a definition; a longer one makes the definition fail.
inline constexpr std::size_t MaxFieldDefItem = 255;
// Largest magnitude of a limit or step; beyond it conversions and spin steps lose all meaning.
inline constexpr double MaxFieldLimit = 1e15;

// What one definition line turns into.
struct TFieldDef
{
    std::unique_ptr<TField> Field; // never empty
    std::string Heading;           // caption, or caption + "," + units text
    std::string DefaultText;       // what the grid puts into every data cell of the column
    // Empty when the definition was read. Otherwise "Error initialising " + caption, for the
    // grid's message box (error icon, OK button), and Field is a plain "%S" field with the
    // definition's style; Reason says what was wrong.
    std::string Error;
    std::string Reason;
};

// The items of a definition line, padded to six when there are fewer than four.
std::vector<std::string> SplitFieldDef(std::string_view text, char delim);

// The style of a style keyword: "PE" fs_PropEdit, "Spin" fs_Spin (any case), else fs_Plain.
TFieldStyle FieldStyleOf(std::string_view keyword);

// Parses one definition. Never raises for any text: a definition that cannot be read (a missing
// or unreadable limit or step, a limit beyond MaxFieldLimit, a step not above 0, a low limit
// above the high one, a format that does not fit its values, an item longer than
// MaxFieldDefItem) gives the plain "%S" field and the error text; its heading is still the
// caption (cut to MaxFieldDefItem) and its default text still made from the format item.
TFieldDef ParseFieldDef(std::string_view text, char delim = ';');

// A column heading after a change of units: the heading up to and including its first ","
// followed by the unit label; a heading without "," becomes the label alone ("L,mm" gives
// "L,inch", "L" gives "inch").
std::string UnitsHeading(std::string_view heading, std::string_view label);

// --- Choosing units ---------------------------------------------------------------------------

// What PickFieldUnits asks of the grid whose heading was clicked: showing the field's values in
// its new display unit (the edit grid's ApplyFieldUnits). When it runs the field's UnitsValue
// has changed but its conversion still holds the old units.
class TFieldUnitsTarget
{
public:
    virtual void ApplyFieldUnits(int index, TField &field) = 0;

protected:
    ~TFieldUnitsTarget() = default;
};

// The standard heading-click procedure of an edit grid. For a TNumField with units it opens the
// units picker with its top-left corner at the screen point (x, y), listing the units of the
// field's kind with UnitsValue selected; when the picker closes (Enter, Esc or a click: the
// unit selected then is chosen) UnitsValue becomes the chosen index and, when `grid` is a
// TFieldUnitsTarget, its ApplyFieldUnits(index, field) runs, also when an error escapes while
// the picker is shown. Any other field: nothing happens.
void PickFieldUnits(QObject *grid, int index, int x, int y, TField &field);

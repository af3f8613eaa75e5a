#pragma once

// The composite designer's data without its window: the layer table's columns and the
// designer's number fields, the materials and composites databases, reading a composite into
// the layer table, the calculation as the designer shows it, and writing a composite back.
// The designer window and strativo-calc both work through this unit, so that a composite reads,
// calculates and writes the same in both.
//
// Files (INI text, read and written by the rules of TIniFile, each read once for an operation
// over many composites: TMaterialsDatabase, TCompositesFile):
//   materials.dat    one section per material, in the order the user keeps them; the keys
//                    "L" (default thickness, mm), "k" (W/mK), "ro" (kg/m³), "cp" (kJ/kgK) and
//                    "R" (m²°C/W) are reals, 0 when missing or empty; a value that is not a
//                    number reads as 0 too and is reported. A material with R ≠ 0
//                    is a fixed resistance. "source" (where the values come from) is read for
//                    export only; other keys are not read.
//   composition.dat  one section per composite: "Uo", "Cw", "e", "Lo" (the results as the
//                    designer's metric result fields show them, in base units, whatever units
//                    are shown), "Count", and "Line1" up to "Line<Count>", each "<material>,
//                    <thickness in mm, %0.1f>", the outermost layer first. A line is split at
//                    its last comma, so a material name may hold commas itself; lines are read
//                    whole, however long.
//
// Every value the table holds is a cell text in its column's display unit; the calculation
// reads the values back from those texts, so each column's display rounding is in the result.
//
// How the designer window uses this unit:
//   creation     the layer table from LayerFieldDefs, LayerColumnUnits (set with ft_Fixed,
//                Factor 1, Offset 0) and LayerColumnsDisabled; the number fields from
//                ThicknessEdSetup, LoEdSetup, UoEdSetup, CpEdSetup and RFractEdSetup.
//   names        ReadCompositeNames(file) for CompositeNames; TMaterialsDatabase::ReadNames for
//                MaterialNames; TMaterialsDatabase::Summary (MaterialSummary) for the picker's
//                status line.
//   a material   TMaterialsDatabase::Read(name), then LayerPropertiesOf(material, thickness)
//                (GetMaterial and GetLayerProperties).
//   Read         ReadComposite(file, name, materials, MaterialNames, the table's thickness
//                field). For each TReadLayer in order: edLayer := Material, LastLayer :=
//                MaterialIndex, ThicknessEd.SetValue(Thickness), the layer values :=
//                Properties, AddLayerRow. Then: when Error is set, throw it (the rows read stay
//                and nothing else runs); else show Notes and the Missing report, then
//                CalcComposite.
//   calculating  once per change: read every row's L, k, R, ro and Cp back from its cells
//                once (GetCellValue, an empty cell 0), CalcLayerTable(rows, the table's R
//                field) once, write each R of the result into its row's R cell, and SetValue
//                the four result fields with WallResult's Uo, Cw, RiRt and Lo.
//   Write        TCompositeRecord{the composite's name, for every data row its material's
//                name and its thickness cell's held value, and the results StoredResultsOf
//                those rows gives: the metric display's, whatever units the window shows};
//                WriteComposite(file, record). Names are bytes as the files give them; the
//                fields and cells show them decoded (one character per byte where they are
//                not UTF-8) and the designer keeps the bytes beside them.
//   Refresh      RefreshAllComposites(file, materials, a TDesignerUnits set to the window's
//                display units); its callback shows each composite's Missing report, and
//                the window then shows the last composite. It reads and calculates every
//                composite as Read does and writes them all in one atomic change, with the
//                results of the metric display.
// strativo-calc does the same with TDesignerUnits standing in for the window's fields
// (ShowComposite), which round exactly as the window's fields do.

#include "LayerChecks.h"
#include "TxFields.h"
#include "TxIniFiles.h"
#include "WallCalc.h"

#include <array>
#include <chrono>
#include <unordered_map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataFileLock;
namespace PrivateProfile {
class Snapshot;
}

// --- The layer table -------------------------------------------------------------------------

enum TLayerColumn : int {
    lcNumber = 0,       // the item number, the column grid's fixed column
    lcDescription = 1,  // the material's name
    lcThickness = 2,    // L, mm
    lcResistance = 3,   // R, m²°C/W
    lcConductivity = 4, // k, W/mK
    lcDensity = 5,      // ro, kg/m³
    lcSpecificHeat = 6, // Cp, kJ/kgK
};
inline constexpr int LayerColumnCount = 7;

// The field definitions of the layer table, in column order.
inline constexpr std::array<std::string_view, LayerColumnCount> LayerFieldDefs = {
    "#; ; ;",
    "Description; %S; ; NPE",
    "L; %0.0f; ; NPE; 0; 10000",
    "R; %0.0f; ; NPE; 0; 0",
    "K; %0.0f; ; NPE; 0; 0",
    "ro; %0.0f; ; NPE; 0; 0",
    "Cp; %0.0f; ; NPE; 0; 0",
};

// A field's units: quantity kind, held unit and display unit.
struct TFieldUnits
{
    TUnitsType UnitsType = utNone;
    int UnitsBase = 0;
    int UnitsValue = 0;
};

// The units the layer table's columns get at creation (columns 2 to 6; 0 and 1 have none).
inline constexpr std::array<TFieldUnits, LayerColumnCount> LayerColumnUnits = {{
    {utNone, 0, 0},
    {utNone, 0, 0},
    {utLengthSec, 2, 2},
    {utThermalResist, 0, 0},
    {utConductivity, 1, 1},
    {utDensity, 0, 0},
    {utSpecificHeat, 0, 0},
}};

// The columns that cannot be edited in place: all but the thickness.
inline constexpr std::array<int, 5> LayerColumnsDisabled = {1, 3, 4, 5, 6};

enum class TUnitSystem { Metric, Imperial };

// The layer table's fields without a grid: the same definitions, units and conversions the
// designer's table has, for turning a value into a cell's text and a text back into a value.
class TLayerColumns
{
public:
    // The fields as the designer sets them up at creation.
    TLayerColumns();
    TLayerColumns(const TLayerColumns &) = delete;
    TLayerColumns &operator=(const TLayerColumns &) = delete;

    // The field of a numeric column (2 to 6).
    const TNumField &Field(int column) const;
    // Shows the column in another unit of its kind (the index is brought into its list).
    void SetUnitsValue(int column, int index);
    // The Metric and Imperial commands: every numeric column in the system's unit.
    void SetUnitSystem(TUnitSystem system);
    // The display unit's label of a numeric column ("mm").
    std::string UnitLabel(int column) const;

    // The text a cell of the column shows for a value in base units; empty for a value that
    // cannot be shown (not a finite number).
    std::string CellText(int column, double value) const;
    // The value in base units of a cell text of the column; an empty text reads as 0. Raises
    // EConvertError for a text that is not a number.
    double CellNumber(int column, std::string_view text) const;

    // CellText of the value, and CellNumber of that text when it reads as one. Kept for the
    // next time: a table of many composites shows the same values over and over.
    struct TShownCell
    {
        std::string Text;
        std::optional<double> Number;
    };
    const TShownCell &ShownCell(int column, double value) const;

private:
    std::array<std::unique_ptr<TNumField>, LayerColumnCount> m_fields;
    // By column and the value's bits (-0 and 0 may show differently).
    mutable std::array<std::unordered_map<uint64_t, TShownCell>, LayerColumnCount> m_shown;
};

// --- The designer's number fields ------------------------------------------------------------

// How a numeric formatted edit field of the designer is set up: the design format, format type
// and significant digits, then the units (which replace the format by the unit's own unless
// the kind is utNone or the format type ft_Manual).
struct TNumberEditSetup
{
    std::string_view FormatStr;
    TFormatType FormatType = ft_Fixed;
    int SigDigs = 5;
    TFieldUnits Units;
};

inline constexpr TNumberEditSetup ThicknessEdSetup{"%0.1f", ft_Fixed, 5, {utLengthSec, 2, 2}};
inline constexpr TNumberEditSetup LoEdSetup{"%0.1f", ft_Fixed, 5, {utLengthSec, 2, 2}};
inline constexpr TNumberEditSetup UoEdSetup{"%0.5g", ft_Fixed, 5, {utHeatTransCoeff, 0, 0}};
inline constexpr TNumberEditSetup CpEdSetup{"%0.1f", ft_Fixed, 5, {utThermalCapacity, 0, 0}};
inline constexpr TNumberEditSetup RFractEdSetup{"%0.1f", ft_Fixed, 5, {utNone, 0, 0}};

// A numeric formatted edit field without the widget: the text the field shows for a value and
// the value its text gives back, by the same rules (FmtEditRules, TxConv, NumberText). Real
// formats only.
class TNumberEditModel
{
public:
    // Raises std::invalid_argument for a format that is not a real-number format.
    explicit TNumberEditModel(const TNumberEditSetup &setup);

    // Another display unit of the kind (the index is brought into its list), as the field's
    // UnitsValue setter.
    void SetUnitsValue(int index);
    int UnitsValue() const { return m_units.UnitsValue; }
    TUnitsType UnitsType() const { return m_units.UnitsType; }
    const std::string &FormatStr() const { return m_format; }
    // The display unit's label; empty without a quantity kind.
    const std::string &UnitLabel() const { return m_label; }

    // The text SetValue shows for a value in base units; empty when it cannot be shown.
    std::string Text(double value) const;
    // GetValue of a shown text, in base units. Raises EConvertError for a text that is not a
    // number.
    double Value(std::string_view text) const;
    // The value the field gives back after showing `value`: its display rounding.
    double Shown(double value) const { return Value(Text(value)); }

private:
    void applyUnits();

    std::string m_format;
    TFormatType m_formatType;
    int m_sigDigs;
    TFieldUnits m_units;
    int m_fmtDecimals = 0;
    double m_offset = 0;
    double m_factor = 1;
    std::string m_label;
};

// Every number the designer shows, each in its display unit: the layer table's columns, the
// thickness field and the four result fields.
struct TDesignerUnits
{
    TLayerColumns Columns;
    TNumberEditModel Thickness{ThicknessEdSetup};
    TNumberEditModel Lo{LoEdSetup};
    TNumberEditModel Uo{UoEdSetup};
    TNumberEditModel Cw{CpEdSetup};
    TNumberEditModel RFract{RFractEdSetup};

    // The Metric and Imperial commands: every field and column with a kind gets the system's
    // display unit of its kind.
    void SetUnitSystem(TUnitSystem system);
};

// --- The materials database ------------------------------------------------------------------

// A value of a material whose text in materials.dat is not a number ("0,77", "abc").
struct TUnreadableValue
{
    std::string Key;  // "L", "k", "ro", "cp" or "R"
    std::string Text; // as the file gives it
};

// A material's values as materials.dat gives them; a missing or empty key reads as 0, and so
// does one whose text is not a number, which is listed in Unreadable so that it can be
// reported. A value written as "nan" or "inf" reads as such: see MaterialValueProblems.
struct TMaterial
{
    double L = 0;  // default thickness, mm
    double k = 0;  // conductivity, W/mK
    double ro = 0; // density, kg/m³
    double cp = 0; // specific heat, kJ/kgK
    double R = 0;  // fixed resistance, m²°C/W
    std::vector<TUnreadableValue> Unreadable = {}; // in the order L, k, ro, cp, R
};

// What is wrong with the values a layer takes from the material (k, ro, cp and R, and the
// default thickness L too when `withThickness`), one phrase each, in key order:
// "k=0,77 is not a number", "R is not a finite number". Empty when a layer can take them.
std::vector<std::string> MaterialValueProblems(const TMaterial &material, bool withThickness);

// The material as a layer takes it once its problems are reported: when any of k, ro, cp and R
// is not a finite number (or not a number), all four count as 0, never one of them alone; a
// default thickness that is not a finite number counts as 0. Unchanged otherwise.
TMaterial UsableMaterial(const TMaterial &material);

// A layer's values taken from its material (GetLayerProperties): k, ro, cp and R, with R =
// 0.001 × L / k for a conductive material that has no R of its own.
struct TLayerProperties
{
    double k = 0;
    double ro = 0;
    double cp = 0;
    double R = 0;
};
TLayerProperties LayerPropertiesOf(const TMaterial &material, double thickness);

// materials.dat. The file is read by the first call that needs it, and what was read answers
// every later call until Reload(), so that an operation over many composites and layers reads the
// file once, whatever their number. Each material's values are read from it once.
class TMaterialsDatabase
{
public:
    explicit TMaterialsDatabase(const std::string &fileName);
    ~TMaterialsDatabase();
    TMaterialsDatabase(const TMaterialsDatabase &) = delete;
    TMaterialsDatabase &operator=(const TMaterialsDatabase &) = delete;

    const std::string &FileName() const { return m_fileName; }
    // The next call reads the file again: an operation that must see it as it is now starts so.
    void Reload();
    // How many times the file has been read.
    int Loads() const { return m_loads; }
    // The material names, in file order (ReadMaterialNames). A missing file has none.
    std::vector<std::string> ReadNames();
    // The material's values; all 0 when there is no such material.
    TMaterial Read(const std::string &name);
    // The picker's status text for the material (MaterialSummary): "R=%0.4f" for a fixed
    // resistance, else "k=%0.4f, ro=%0.0f, Cp=%0.3f", values in base units. A value whose text
    // is not a number shows that text, marked: "k=0,77 (not a number)"; a material whose R
    // cannot be read shows only that.
    std::string Summary(const std::string &name);
    // The material's "source" text: the publication and table its values come from, which the
    // calculation does not read. Empty when the material has none or is not there.
    std::string ReadSource(const std::string &name);

private:
    const PrivateProfile::Snapshot &loaded();

    std::string m_fileName;
    std::unique_ptr<PrivateProfile::Snapshot> m_loaded;
    std::optional<std::vector<std::string>> m_names;
    std::unordered_map<std::string, TMaterial> m_materials; // by the name as compared
    int m_loads = 0;
};

// Position of the name in the list, compared without regard to case as the INI files compare
// names; -1 when it is not there.
int IndexOfName(const std::vector<std::string> &names, std::string_view name);

// IndexOfName over one list for many names, each found without going through the list.
class TNameIndex
{
public:
    explicit TNameIndex(const std::vector<std::string> &names);
    int IndexOf(std::string_view name) const;

private:
    std::unordered_map<std::string, int> m_first; // by the name upper-cased
};

// --- Reading a composite ---------------------------------------------------------------------

// A layer line that cannot be read: the reading stops there. The message names the composite,
// the line and the file.
class ECompositeLineError : public EConvertError
{
public:
    ECompositeLineError(const std::string &message, std::string composite, int line)
        : EConvertError(message), m_composite(std::move(composite)), m_line(line)
    {}
    const std::string &Composite() const { return m_composite; }
    // The layer line's number (1 for "Line1").
    int Line() const { return m_line; }

private:
    std::string m_composite;
    int m_line;
};

// One layer line as read.
struct TReadLayer
{
    std::string Material;   // the text before the line's last comma, unchanged
    double FileThickness;   // mm, as the line gives it
    double Thickness;       // mm, kept within the thickness column's range as a typed value is
    int MaterialIndex = -1; // position in the material names, -1 when not there (LastLayer)
    // The material is there and its values are read and finite numbers. Otherwise the layer
    // has zero properties and the material is in the missing report, with what is wrong.
    bool MaterialFound = false;
    TMaterial Values;            // the material's values as read (all 0 when it is not there)
    TLayerProperties Properties; // the values that go into the table (all 0 unless found)
};

struct TCompositeReading
{
    std::string Name;
    std::vector<TReadLayer> Layers; // outermost first; those read before an error
    // The missing-materials report, in the order met (a name missing twice is there twice); a
    // material whose values cannot all be read as finite numbers is listed too, with what is
    // wrong ("Brick (k=0,77 is not a number)").
    std::vector<std::string> Missing;
    // Other findings of the reading, one sentence each: other sections of the same name (see
    // DuplicateSectionsNote), thicknesses kept within the range.
    std::vector<std::string> Notes;
    // Set when a layer line could not be read; the layers before it are in Layers.
    std::optional<ECompositeLineError> Error;
};

// composition.dat read once, at construction: the composite names and each composite as the
// functions below give them, answered from that reading without reading the file again, so that
// an operation over every composite costs the file's size once. A missing file has no composites.
class TCompositesFile
{
public:
    explicit TCompositesFile(const std::string &fileName);
    ~TCompositesFile();
    TCompositesFile(const TCompositesFile &) = delete;
    TCompositesFile &operator=(const TCompositesFile &) = delete;

    const std::string &FileName() const;
    // The file as read.
    const PrivateProfile::Snapshot &Loaded() const { return *m_loaded; }
    // ReadCompositeNames.
    std::vector<std::string> ReadNames() const;
    // DuplicateSectionsNote.
    std::string DuplicateSectionsNote(const std::string &name) const;
    // ReadComposite.
    TCompositeReading Read(const std::string &name, TMaterialsDatabase &materials,
                           const std::vector<std::string> &materialNames,
                           const TNumField &thicknessColumn) const;
    // The same with the material names' index, for reading many composites.
    TCompositeReading Read(const std::string &name, TMaterialsDatabase &materials,
                           const TNameIndex &materialNames, const TNumField &thicknessColumn) const;

private:
    class LineNumbers;
    // The file's line number of the key in the section, or of the section's header when the key
    // is not in it; 0 when the section is not there. For messages.
    int fileLineOf(const std::string &section, const std::string &key) const;

    std::unique_ptr<PrivateProfile::Snapshot> m_loaded;
    mutable std::unique_ptr<LineNumbers> m_lines; // made for the first message that needs one
};

// A thickness as the layer table's thickness column keeps it, as the column's editor keeps a
// typed value: one outside the column's range (compared in its display unit) is brought to the
// nearer bound.
struct TKeptThickness
{
    double Thickness = 0; // mm: the thickness given, or the bound it was brought to
    // Empty when the thickness lies within the range; otherwise the sentence that reports it:
    // "the thickness 12000.0 mm is outside 0.0 mm to 10000.0 mm; 10000.0 mm is used instead."
    std::string Note;
};
TKeptThickness KeepThicknessInColumn(const TNumField &column, double thickness);

// Names compare without regard to case, so "[Wall]" and "[WALL]" are two sections of one name:
// every read and write sees the first, and the others are kept as they are. This is the note
// that tells the user which there are (empty when there is only one), for Notes.
std::string DuplicateSectionsNote(const std::string &compositesFile, const std::string &name);

// Reads a composite from the composites database (ReadComposite): "Count" layer lines (a
// missing, unreadable or negative count reads none), each split at its last comma, the
// material looked up in `materialNames` without regard to case and its values read from
// `materials`. A line that is missing, empty, without a comma, or whose thickness is not a
// number stops the reading with Error set. A thickness outside `thicknessColumn`'s range is
// clamped as the column's editor clamps a typed value and reported in Notes. A missing file
// reads as a composite without layers.
TCompositeReading ReadComposite(const std::string &compositesFile, const std::string &name,
                                TMaterialsDatabase &materials,
                                const std::vector<std::string> &materialNames,
                                const TNumField &thicknessColumn);

// The layers as the composites file and the materials database give them, for CheckLayerStack:
// each thickness as the line gives it (not clamped), each material's values as read (also
// when they are not finite numbers, and with the values that are not numbers listed), R
// derived from a finite k where the material has none; a material not in the database is not
// found.
std::vector<CompositeLayer> LayerStackOf(const TCompositeReading &reading);

// The composite names of the composites database, sorted without regard to case
// (ReadCompositeNames). A missing file has none.
std::vector<std::string> ReadCompositeNames(const std::string &compositesFile);

// --- The layer table and the calculation -----------------------------------------------------

// One row of the layer table: the texts of its cells and the values they read back as.
struct TTableRow
{
    std::array<std::string, LayerColumnCount> Text; // row number, description, L, R, k, ro, Cp
    WallLayer Values;         // L, k, R, ro, Cp in base units, read back from the texts
    double HeldThickness = 0; // mm, as read (clamped), before any display rounding: what is stored
};

// The calculation of the layer table, as the designer shows it and strativo-calc prints it, from
// its rows as read once from the cells (each value in its held unit, carrying its column's
// display rounding; an empty cell 0). Two passes:
//   - each R (0.001 × L / k for a conductive row, the row's own R for a fixed one), Rt, Uo and
//     Cw from those values, a conductive R unrounded;
//   - Lo and the capacity centre, then Ri and Ri/Rt, with every row taken as the fixed
//     resistance its R cell shows once R is written into it: R as `resistanceColumn` shows it
//     (ShownR).
// Write each R of the result into its row's R cell, and show Uo, Cw, Lo and RiRt.
WallResult CalcLayerTable(const std::vector<WallLayer> &rows, const TNumField &resistanceColumn);

// The four result fields' texts and the values they give back, in base units: what the
// designer shows and what it writes into composition.dat.
struct TShownResults
{
    std::string UoText, CwText, eText, LoText;
    double Uo = 0, Cw = 0, e = 0, Lo = 0;
};
TShownResults ShowResults(const WallResult &result, const TDesignerUnits &units);

// A composite as the designer shows it after reading it: its table and its results.
struct TCompositeView
{
    std::string Name;
    std::vector<TTableRow> Rows; // at least one: a composite without layers has one blank row
    WallResult Result;           // the calculation of the table as shown in its units
    // The calculation of the same layers as the metric display shows them, whatever units the
    // table shows: the results stored in composition.dat and printed by strativo-calc, which
    // must not depend on the display units chosen. The same as Result in the metric display.
    WallResult MetricResult;
    // The layers MetricResult is of: each row's L, k, R, ro and Cp as the metric display's
    // cells give them back. What the layers' other calculations take, so that they too do not
    // depend on the display units. One per row.
    std::vector<WallLayer> MetricLayers;
    TShownResults Results; // MetricResult as the result fields show it in the units
};

// The table the reading fills (each layer through the thickness field into its row, as the
// designer's Read puts it there), calculated. Raises the reading's Error when it has one.
TCompositeView ShowComposite(const TCompositeReading &reading, const TDesignerUnits &units);

// One layer as the designer holds it: its material's name, its thickness (mm, as held, before
// any display rounding) and the values it took from its material.
struct TLayerSource
{
    std::string Material;
    double Thickness = 0;
    TLayerProperties Properties;
};

// The results stored for the layers: those the metric display of the designer shows for them,
// read back from the result fields' texts.
TShownResults StoredResultsOf(const std::vector<TLayerSource> &layers);

// --- Writing a composite ---------------------------------------------------------------------

struct TLayerLine
{
    std::string Description; // the row's description cell
    double Thickness = 0;    // the row's thickness cell's value, mm
};

// What WriteComposite stores.
struct TCompositeRecord
{
    std::string Name; // the name field's text
    double Uo = 0, Cw = 0, e = 0, Lo = 0;
    std::vector<TLayerLine> Lines; // one per data row, blank rows included
};

// The record of a composite as the designer shows it: its lines, and the results of its
// metric calculation (MetricResult) as the metric result fields give them back.
TCompositeRecord RecordOf(const TCompositeView &view);

// The section a name is written under: the name, or "Noname" when it is empty.
std::string CompositeSectionName(const std::string &name);

// A layer line: the description ("None" when empty), a comma, a blank and the thickness with
// "%0.1f".
std::string LayerLineText(const std::string &description, double thickness);

// The section's keys and values in the order they are written: "Uo", "Cw", "e", "Lo" (reals as
// WriteReal writes them), "Count", then "Line1" onwards.
std::vector<std::pair<std::string, std::string>> CompositeSectionEntries(const TCompositeRecord &record);
// The same as "key=value" lines.
std::vector<std::string> CompositeSectionLines(const TCompositeRecord &record);

// composition.dat held for this program's changes: the file's lock (DataFileLock) from the
// constructor to the destructor, so that another program's change cannot fall between reading
// a composite and writing it back.
class TCompositesLock
{
public:
    // Waits up to `timeout` for the lock. Raises EIniFileException when another program keeps
    // it ("<file> is being changed by <holder>; try again later") or when it cannot be made
    // ("Unable to write to <file>").
    explicit TCompositesLock(const std::string &compositesFile,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~TCompositesLock();
    TCompositesLock(const TCompositesLock &) = delete;
    TCompositesLock &operator=(const TCompositesLock &) = delete;

    const std::string &FileName() const { return m_file; }
    // Writes the composite (WriteComposite): its section is removed and written anew at the
    // end of the file in one atomic change; every other byte of the file stays and the file
    // keeps its permissions. Raises EIniFileException "Unable to write to <file>" when the file
    // cannot be written (a read-only file, a full disk), leaving it as it was.
    void Write(const TCompositeRecord &record);
    // Write of each record in turn, in one atomic change of the file: the file ends as the
    // writes one after the other would leave it, or, when it cannot be written, as it was.
    void WriteAll(const std::vector<TCompositeRecord> &records);
    // WriteAll applied to the file as `read` read it under this lock, without reading it again.
    // Raises std::logic_error when `read` is of another file.
    void WriteAll(const std::vector<TCompositeRecord> &records, const TCompositesFile &read);

private:
    std::string m_file;
    std::unique_ptr<DataFileLock> m_lock;
};

// WriteComposite on its own: takes the lock, writes, gives the lock up.
void WriteComposite(const std::string &compositesFile, const TCompositeRecord &record);

// --- Refreshing all composites ---------------------------------------------------------------

// RefreshAllComposites without a window: under the lock, the file is read once and every
// composite of it in sorted order is read and shown in `units` with the materials as `materials`
// gives them, then all are written back in that order in one atomic change of the file
// (TCompositesLock::WriteAll of what was read), which leaves the file as writing them one by one
// would, at the cost of one rewrite instead of one per composite. A composite that cannot be read raises its ECompositeLineError before anything is
// written. `shown` (when set) gets each composite as it was shown, with its reading's Missing
// report and Notes, before the writing starts. Gives the views in the order written.
std::vector<TCompositeView> RefreshAllComposites(
    const std::string &compositesFile, TMaterialsDatabase &materials, const TDesignerUnits &units,
    const std::function<void(const TCompositeReading &, const TCompositeView &)> &shown = {});

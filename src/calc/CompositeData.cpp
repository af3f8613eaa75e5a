/*
 * Reads composite walls from an INI file of composites, fills a layer table in the designer's
 * units, calculates the wall, and writes the results back. A TCompositesFile loads its file once.
 * Its Read parses the Count and LineN keys through SectionValues. It resolves each layer's
 * material through a TNameIndex and the cached reads of TMaterialsDatabase, and keeps the
 * thickness within the thickness column's range. showTable sends every number through its column's
 * text and back, so the calculation uses what the table shows. When the units are not metric,
 * ShowComposite runs the table a second time in metric, which supplies the results that are shown
 * and stored. Writing needs a TCompositesLock. RefreshAllComposites holds one for the whole
 * read-show-write pass and writes against the text it read.
 */
#include "CompositeData.h"

#include "DataFileLock.h"
#include "FileIO.h"
#include "FmtEditRules.h"
#include "Format.h"
#include "IniText.h"
#include "InputRanges.h"
#include "NumberText.h"
#include "PrivateProfile.h"
#include "TxIniFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// A cell text of a numeric field read as a number in base units; an empty text reads as 0.
double numberOfCell(const TNumField &field, std::string_view text)
{
    // The field's own parse chooses the alternative. A double or an int64 is returned as a number,
    // and anything else ends in the EConvertError below.
    const TCellValue value = field.CellValue(text);
    if (const double *real = std::get_if<double>(&value))
        return *real;
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*whole);
    throw EConvertError("'" + std::string(text) + "' is not a valid number");
}

// A section's values as a file read once gives them, answering typed reads by the INI classes'
// own rules: what TIniFile's reads of the same keys give, without reading the file for each key.
// Values are read whole, not cut as TIniFile cuts them: a layer line cut short would lose the
// last digits of its thickness, and writing it back would store the wrong thickness.
class SectionValues
{
public:
    // An object holds the name/value pairs of one section and answers any number of reads without
    // going back to the file.
    SectionValues(const PrivateProfile::Snapshot &file, const std::string &section)
    {
        // A blank section name leaves no values, so every read then answers its default.
        if (!IniText::trim(section).empty())
            m_values = file.Entries(section, std::string::npos);
    }
    // Both a missing key and a text that ReadIntegerText rejects give def, so "Count=abc" reads as
    // Count=0.
    int32_t Int(const std::string &key, int32_t def) const
    {
        int32_t value;
        const std::string *text = find(key);
        return text && ReadIntegerText(*text, value) ? value : def;
    }
    // As Int, with ReadRealText: a missing key and a text that is not a number both give def.
    double Real(const std::string &key, double def) const
    {
        double value;
        const std::string *text = find(key);
        return text && ReadRealText(*text, value) ? value : def;
    }
    // The key's value, or nothing when the section has no such key.
    std::optional<std::string> Text(const std::string &key) const
    {
        const std::string *text = find(key);
        return text ? std::optional(*text) : std::nullopt;
    }

private:
    // Each key is there once: the first of its name in the file.
    const std::string *find(const std::string &key) const
    {
        // The match ignores case and is a linear pass, so each lookup costs one scan of the
        // section's entries.
        for (const auto &[name, value] : m_values) {
            if (IniText::equalsIgnoreCase(name, key))
                return &value;
        }
        return nullptr;
    }

    // The section's pairs in file order, left empty for a blank section name.
    std::vector<std::pair<std::string, std::string>> m_values;
};

// The keys of a material in materials.dat, in the order they are reported.
constexpr std::pair<const char *, double TMaterial::*> materialKeys[] = {
    {"L", &TMaterial::L},   {"k", &TMaterial::k}, {"ro", &TMaterial::ro},
    {"cp", &TMaterial::cp}, {"R", &TMaterial::R},
};

// Used to write thicknesses in the notes about out-of-range values.
std::string millimetres(double value)
{
    return MillimetreText(value);
}

// Picks the units index of the given kind in the chosen system. Both the table's columns and the
// designer's edit fields use it when the system changes.
int unitsIndexOf(TUnitSystem system, TUnitsType kind)
{
    return system == TUnitSystem::Metric ? MetricUnits(kind) : ImperialUnits(kind);
}

} // namespace

// --- TLayerColumns ---------------------------------------------------------------------------

TLayerColumns::TLayerColumns()
{
    // Only the columns from lcThickness on are numeric, so the entries of m_fields below
    // lcThickness stay empty. Field() refuses those columns.
    for (int column = lcThickness; column < LayerColumnCount; ++column) {
        TFieldDef def = ParseFieldDef(LayerFieldDefs[column]);
        // The definition must produce a numeric field. If it does not, def still owns the field
        // and frees it as the exception leaves.
        auto *field = dynamic_cast<TNumField *>(def.Field.get());
        if (!field)
            throw std::logic_error("The layer table's column " + std::to_string(column)
                                   + " is not numeric");
        // Ownership passes from def to m_fields. Nothing between release and reset can throw, so
        // the field is never left without an owner.
        def.Field.release();
        m_fields[column].reset(field);
        // Each column takes its units from LayerColumnUnits and a fixed format with no factor or
        // offset. ApplyUnits then derives the display conversion from these settings.
        const TFieldUnits &units = LayerColumnUnits[column];
        field->SetUnitsType(units.UnitsType);
        field->SetUnitsBase(units.UnitsBase);
        field->SetUnitsValue(units.UnitsValue);
        field->SetFormatType(ft_Fixed);
        field->SetFactor(1.0);
        field->SetOffset(0.0);
        field->ApplyUnits();
    }
}

const TNumField &TLayerColumns::Field(int column) const
{
    // The check covers both ends: a negative column, the non-numeric columns and anything at or
    // past LayerColumnCount all raise out_of_range.
    if (column < lcThickness || column >= LayerColumnCount)
        throw std::out_of_range("Not a numeric column of the layer table: "
                                + std::to_string(column));
    return *m_fields[column];
}

void TLayerColumns::SetUnitsValue(int column, int index)
{
    // Called for its range check only. An invalid column raises before m_fields is indexed.
    Field(column);
    m_fields[column]->SetUnitsValue(index);
    m_fields[column]->ApplyUnits();
    // Cached texts depend on the column's units, so the column's cache is dropped. Other columns
    // keep theirs.
    m_shown[size_t(column)].clear();
}

void TLayerColumns::SetUnitSystem(TUnitSystem system)
{
    // Every numeric column moves to the index of its own units kind in the chosen system.
    for (int column = lcThickness; column < LayerColumnCount; ++column)
        SetUnitsValue(column, unitsIndexOf(system, m_fields[column]->UnitsType()));
}

std::string TLayerColumns::UnitLabel(int column) const
{
    const TNumField &field = Field(column);
    // The label comes from the column's current units kind and index, so it follows SetUnitsValue.
    return std::string(UnitLabelOf(field.UnitsType(), field.UnitsValue()));
}

std::string TLayerColumns::CellText(int column, double value) const
{
    // Formats a base-unit value as the column's cell would show it.
    return Field(column).CellText(value);
}

double TLayerColumns::CellNumber(int column, std::string_view text) const
{
    // Parses a cell text back to base units. An unreadable text raises EConvertError.
    return numberOfCell(Field(column), text);
}

const TLayerColumns::TShownCell &TLayerColumns::ShownCell(int column, double value) const
{
    // Bounded: a column of values that never repeat must not keep them all.
    constexpr size_t MaxKept = size_t(1) << 16;
    // The cache is keyed by the double's bit pattern, so 0.0 and -0.0 are kept as separate
    // entries.
    auto &kept = m_shown[size_t(column)];
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (const auto found = kept.find(bits); found != kept.end())
        return found->second;
    // When the cache is full it is emptied, and that invalidates references handed out earlier.
    // Callers copy what they need before calling again, as showTable does.
    if (kept.size() >= MaxKept)
        kept.clear();
    // The number is the text read back, so a table's value carries the rounding of its shown text.
    TShownCell shown{CellText(column, value), std::nullopt};
    try {
        shown.Number = CellNumber(column, shown.Text);
    } catch (const EConvertError &) {
        // Raised again where the number is asked for.
    }
    // Insertion does not move existing elements, so the returned reference stays valid until a
    // clear.
    return kept.emplace(bits, std::move(shown)).first->second;
}

// --- TNumberEditModel ------------------------------------------------------------------------

TNumberEditModel::TNumberEditModel(const TNumberEditSetup &setup)
    : m_format(setup.FormatStr), m_formatType(setup.FormatType), m_sigDigs(setup.SigDigs),
      m_units(setup.Units)
{
    // The field's kinds of format, in the order it tests them: only a real format qualifies.
    if (IsStringFormat(m_format) || IsPairFormat(m_format) || IsIntegerFormat(m_format)
        || !IsFloatFormat(m_format))
        throw std::invalid_argument("Not a real-number format: " + m_format);
    // Label, offset, factor and format must be set before the first Text or Value call.
    applyUnits();
}

void TNumberEditModel::SetUnitsValue(int index)
{
    // The index is stored unchecked. applyUnits clamps it into the units kind's range.
    m_units.UnitsValue = index;
    applyUnits();
}

void TNumberEditModel::applyUnits()
{
    // Both indices are clamped first, so GetUnitsInfo never receives an index outside its kind.
    m_units.UnitsValue = ClampUnitsIndex(m_units.UnitsType, m_units.UnitsValue);
    m_units.UnitsBase = ClampUnitsIndex(m_units.UnitsType, m_units.UnitsBase);
    std::string format;
    GetUnitsInfo(m_units.UnitsType, m_units.UnitsValue, m_units.UnitsBase, m_label, m_offset,
                 m_factor, format);
    // The units' own format replaces the setup's format. This does not happen for a manual format,
    // a field without units, or units that give no format.
    if (m_formatType != ft_Manual && m_units.UnitsType != utNone && !format.empty())
        m_format = format;
    // Decimals are derived from whichever format is now in force, including one the units
    // supplied.
    m_fmtDecimals = FormatDecimals(m_format);
}

std::string TNumberEditModel::Text(double value) const
{
    // Converts the base-unit value to display units with the offset and factor that applyUnits
    // set.
    const long double shown = ToDisplay(m_offset, m_factor, value);
    // Never "nan" or "inf" in a field: such a value shows as an empty field, which reads as 0.
    if (!std::isfinite(static_cast<double>(shown)))
        return {};
    try {
        return FormatRealValue(shown, m_format, m_formatType, m_sigDigs, m_fmtDecimals);
    } catch (const EConvertError &) {
        // A value that the format cannot render also shows as an empty field instead of raising.
        return {};
    }
}

double TNumberEditModel::Value(std::string_view text) const
{
    // The inverse of Text: the text is cleaned and parsed, then brought back to base units. A text
    // that ParseNumber cannot read raises EConvertError.
    return static_cast<double>(FromDisplay(m_offset, m_factor, ParseNumber(CleanNumberText(text))));
}

void TDesignerUnits::SetUnitSystem(TUnitSystem system)
{
    // Fields without a units kind keep their settings, and all others switch to their kind's index
    // in the system.
    for (TNumberEditModel *edit : {&Thickness, &Lo, &Uo, &Cw, &RFract}) {
        if (edit->UnitsType() != utNone)
            edit->SetUnitsValue(unitsIndexOf(system, edit->UnitsType()));
    }
    // The table's columns switch as well, and their caches are cleared.
    Columns.SetUnitSystem(system);
}

// --- The materials database ------------------------------------------------------------------

std::vector<std::string> MaterialValueProblems(const TMaterial &material, bool withThickness)
{
    // Keys are checked in materialKeys order, and each key adds at most one problem. An unreadable
    // text is reported before the finiteness test, so "k=abc" gives "k=abc is not a number".
    std::vector<std::string> problems;
    for (const auto &[key, member] : materialKeys) {
        if (!withThickness && member == &TMaterial::L)
            continue;
        const auto unreadable
            = std::find_if(material.Unreadable.begin(), material.Unreadable.end(),
                           [key](const TUnreadableValue &v) { return v.Key == key; });
        if (unreadable != material.Unreadable.end())
            problems.push_back(std::string(key) + "=" + unreadable->Text + " is not a number");
        else if (!std::isfinite(material.*member))
            problems.push_back(std::string(key) + " is not a finite number");
    }
    return problems;
}

TMaterial UsableMaterial(const TMaterial &material)
{
    // Problems are collected without the thickness, so an L problem alone does not zero the other
    // values.
    TMaterial usable = material;
    // If any value has a problem, the material calculates with only its thickness and zero for k,
    // ro, cp and R.
    if (!MaterialValueProblems(material, false).empty())
        usable = TMaterial{material.L, 0, 0, 0, 0};
    // A non-finite thickness is replaced by 0.
    if (!std::isfinite(usable.L))
        usable.L = 0;
    return usable;
}

TLayerProperties LayerPropertiesOf(const TMaterial &material, double thickness)
{
    // R from the file takes precedence over conductivity. With R=0 and k nonzero, R is derived
    // from this thickness and k. With k=0 as well, R stays 0.
    TLayerProperties p{material.k, material.ro, material.cp, material.R};
    if (p.R == 0 && p.k != 0)
        p.R = ConductiveResistance(thickness, p.k);
    return p;
}

TMaterialsDatabase::TMaterialsDatabase(const std::string &fileName) : m_fileName(fileName)
{}

TMaterialsDatabase::~TMaterialsDatabase() = default;

// Drops the loaded file, the cached names and every cached material, so the next read loads the
// file again.
void TMaterialsDatabase::Reload()
{
    m_loaded.reset();
    m_names.reset();
    m_materials.clear();
}

const PrivateProfile::Snapshot &TMaterialsDatabase::loaded()
{
    // The file is loaded on first need and kept until Reload. m_loads counts the loads.
    if (!m_loaded) {
        m_loaded = std::make_unique<PrivateProfile::Snapshot>(m_fileName);
        ++m_loads;
    }
    return *m_loaded;
}

std::vector<std::string> TMaterialsDatabase::ReadNames()
{
    // The names are read once per load and returned as a copy.
    if (!m_names)
        m_names = loaded().SectionNames();
    return *m_names;
}

TMaterial TMaterialsDatabase::Read(const std::string &name)
{
    // Sections are found by the trimmed name without regard to case: so are the values kept.
    const std::string_view trimmed = IniText::trim(name);
    // A blank name returns an empty material and is not cached.
    if (trimmed.empty())
        return TMaterial{};
    // The cache key is the trimmed, upper-cased name, so "brick " and "Brick" share one entry. A
    // repeated name returns the cached copy.
    const auto [found, added] = m_materials.try_emplace(IniText::upper(trimmed));
    if (!added)
        return found->second;
    const SectionValues values(loaded(), name);
    TMaterial &m = found->second;
    for (const auto &[key, member] : materialKeys) {
        // Each value is read twice when needed. Reading "k=abc" with default 0 gives 0, and with
        // default 1 gives 1, so it is recorded as unreadable. "k=0" gives 0 both times and is not
        // recorded. A missing key has no text and adds nothing.
        m.*member = values.Real(key, 0);
        // Only a text that is not a number gives the default whatever the default is.
        if (m.*member == 0 && values.Real(key, 1) == 1) {
            const std::string text(IniText::trim(values.Text(key).value_or(std::string())));
            if (!text.empty())
                m.Unreadable.push_back({key, text});
        }
    }
    // Returned by value, so callers cannot change the cached entry.
    return m;
}

std::string TMaterialsDatabase::Summary(const std::string &name)
{
    // The material comes through Read, so its unreadable texts are known here.
    const TMaterial m = Read(name);
    const auto unreadable = [&m](std::string_view key) {
        return std::find_if(m.Unreadable.begin(), m.Unreadable.end(),
                            [key](const TUnreadableValue &v) { return v.Key == key; });
    };
    // A value whose text is not a number reads as 0, but the user must see what the file says,
    // not a 0 that looks like a real value.
    const auto shown = [&](std::string_view key, const char *label, const char *format,
                           double value) {
        const auto text = unreadable(key);
        // An unreadable value shows the file's text marked as not a number, in place of the 0 it
        // was read as.
        if (text != m.Unreadable.end())
            return label + ("=" + text->Text) + " (not a number)";
        // Otherwise the value is formatted. For example, R=0.12 with "%0.4f" shows as "R=0.1200".
        return label + ("=" + Format(format, {value}));
    };
    // A resistance the file gives, even one that cannot be read, makes a fixed resistance.
    if (m.R != 0 || unreadable("R") != m.Unreadable.end())
        return shown("R", "R", "%0.4f", m.R);
    return shown("k", "k", "%0.4f", m.k) + ", " + shown("ro", "ro", "%0.0f", m.ro) + ", "
           + shown("cp", "Cp", "%0.3f", m.cp);
}

std::string TMaterialsDatabase::ReadSource(const std::string &name)
{
    // As TIniFile reads it: a blank name reads nothing.
    if (IniText::trim(name).empty())
        return {};
    // A section without a source key gives an empty text.
    return loaded().GetString(name, "source", "");
}

int IndexOfName(const std::vector<std::string> &names, std::string_view name)
{
    // Linear scan for the first name that matches without regard to case. It returns -1 when no
    // name matches.
    for (size_t i = 0; i < names.size(); ++i) {
        if (IniText::equalsIgnoreCase(names[i], name))
            return int(i);
    }
    return -1;
}

// --- Reading a composite ---------------------------------------------------------------------

// The line numbers of the composites file for messages: where each section's header is, by the
// messages' own reading of a header (a line that starts with "[", its name up to the first "]"),
// found in one pass at the first message that needs one.
class TCompositesFile::LineNumbers
{
public:
    // Built once over the whole file text. The view must not outlive the snapshot text it points
    // into.
    explicit LineNumbers(std::string_view text) : m_text(text)
    {
        int number = 0;
        IniText::forEachLine(text, [&](std::string_view line, std::string_view eol) {
            ++number;
            const std::string_view t = IniText::trim(line);
            if (t.empty() || t.front() != '[')
                return;
            // This is the header's offset in the text. begin is set to the offset just past the
            // header line and its end of line, so "[Wall]\r\n" at offset 0 gives begin 8.
            const size_t at = size_t(line.data() - text.data());
            // Any such line ends the section before it.
            if (!m_starts.empty() && m_starts.back().end == text.size())
                m_starts.back().end = at;
            const size_t close = t.find(']');
            // The name runs from after "[" to the first "]", or to the end of the line if there is
            // none, and is trimmed.
            const std::string_view name
                = IniText::trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
            // Only the first header of each name is recorded. A later duplicate still closes the
            // section before it, through the check above.
            if (m_first.try_emplace(IniText::upper(name), m_starts.size()).second)
                m_starts.push_back({number, at + line.size() + eol.size(), text.size()});
        });
    }

    // The line of the key in the first section of the name, or of its header when the key is
    // not in it (the section ends at the next line that starts with "["); 0 without such a
    // section.
    int lineOf(const std::string &section, const std::string &key) const
    {
        const auto found = m_first.find(IniText::upper(section));
        if (found == m_first.end())
            return 0;
        const Start &start = m_starts[found->second];
        int number = start.line, line = start.line;
        bool done = false;
        IniText::forEachLine(m_text.substr(start.begin, start.end - start.begin),
                             [&](std::string_view text, std::string_view) {
                                 // forEachLine cannot be stopped, so done makes every line after
                                 // the first match a no-op.
                                 if (done)
                                     return;
                                 ++number;
                                 const std::string_view t = IniText::trim(text);
                                 // The key is the trimmed text before the first "=". Lines without
                                 // "=" never match.
                                 const size_t eq = t.find('=');
                                 if (eq != std::string_view::npos
                                     && IniText::equalsIgnoreCase(IniText::trim(t.substr(0, eq)),
                                                                  key)) {
                                     line = number;
                                     done = true;
                                 }
                             });
        return line;
    }

private:
    struct Start
    {
        int line;          // the header's
        size_t begin, end; // the lines after it up to the next line that starts with "["
    };
    // A view into the text passed to the constructor.
    std::string_view m_text;
    // Each recorded section's header line and the byte range of its body.
    std::vector<Start> m_starts;
    std::unordered_map<std::string, size_t> m_first; // by the name upper-cased
};

// The file is read once here. Every read and message of this object comes from this snapshot.
TCompositesFile::TCompositesFile(const std::string &fileName)
    : m_loaded(std::make_unique<PrivateProfile::Snapshot>(fileName))
{}

TCompositesFile::~TCompositesFile() = default;

const std::string &TCompositesFile::FileName() const
{
    return m_loaded->File();
}

TKeptThickness KeepThicknessInColumn(const TNumField &column, double thickness)
{
    TKeptThickness kept{thickness, {}};
    // The thickness is brought into the column's display units, so the range is checked as the
    // column's editor would check it.
    double shown = static_cast<double>(ToDisplay(column.Offset(), column.Factor(), thickness));
    if (!CheckRangeValue(shown, column.DisplayRangeLo(), column.DisplayRangeHi())) {
        // When the range check fails, the value left in shown is taken back to base units and
        // used, and the note records both thicknesses.
        kept.Thickness = static_cast<double>(FromDisplay(column.Offset(), column.Factor(), shown));
        kept.Note = "the thickness " + millimetres(thickness) + " is outside "
                    + millimetres(column.RangeLo()) + " to " + millimetres(column.RangeHi())
                    + "; " + millimetres(kept.Thickness) + " is used instead.";
    }
    return kept;
}

int TCompositesFile::fileLineOf(const std::string &section, const std::string &key) const
{
    // Line numbers are computed only when a message first needs one. m_lines keeps them for later
    // messages.
    if (!m_lines)
        m_lines = std::make_unique<LineNumbers>(m_loaded->Text());
    return m_lines->lineOf(section, key);
}

std::string TCompositesFile::DuplicateSectionsNote(const std::string &name) const
{
    const std::vector<PrivateProfile::SectionHeader> found = m_loaded->FindSections(name);
    // A single section, or none, needs no note.
    if (found.size() < 2)
        return {};
    std::string list;
    for (const PrivateProfile::SectionHeader &header : found) {
        list += list.empty() ? "" : ", ";
        list += "[" + header.name + "] (line " + std::to_string(header.line) + ")";
    }
    return "Composite \"" + name + "\" in " + FileName() + ": " + std::to_string(found.size())
           + " sections have this name, " + list
           + "; the first is read and written, the others are kept as they are (rename or remove "
             "them in the INI text editor).";
}

// Loads the whole file for this one question.
std::string DuplicateSectionsNote(const std::string &compositesFile, const std::string &name)
{
    return TCompositesFile(compositesFile).DuplicateSectionsNote(name);
}

TNameIndex::TNameIndex(const std::vector<std::string> &names)
{
    // Only the first index of each upper-cased name is kept, so IndexOf gives the first match, as
    // IndexOfName's scan does.
    m_first.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        m_first.try_emplace(IniText::upper(names[i]), int(i));
}

int TNameIndex::IndexOf(std::string_view name) const
{
    const auto found = m_first.find(IniText::upper(name));
    return found == m_first.end() ? -1 : found->second;
}

TCompositeReading TCompositesFile::Read(const std::string &name, TMaterialsDatabase &materials,
                                        const std::vector<std::string> &materialNames,
                                        const TNumField &thicknessColumn) const
{
    // The name index is built anew on each call. RefreshAllComposites builds one and reuses it for
    // every composite.
    return Read(name, materials, TNameIndex(materialNames), thicknessColumn);
}

TCompositeReading TCompositesFile::Read(const std::string &name, TMaterialsDatabase &materials,
                                        const TNameIndex &materialNames,
                                        const TNumField &thicknessColumn) const
{
    const std::string &compositesFile = FileName();
    TCompositeReading reading;
    reading.Name = name;
    if (std::string note = DuplicateSectionsNote(name); !note.empty())
        reading.Notes.push_back(std::move(note));
    // The section read once: an absurd count costs nothing beyond the lines that exist.
    const SectionValues values(*m_loaded, name);
    // A Count that is missing or not a number reads as 0 and gives no layers. A negative Count
    // also gives none.
    const int32_t count = values.Int("Count", 0);

    // A message location names the composite and file, the file line when the section is found,
    // and the key.
    const auto where = [&](int i) {
        const std::string key = "Line" + std::to_string(i);
        const int fileLine = fileLineOf(name, key);
        return "Composite \"" + name + "\" in " + compositesFile
               + (fileLine > 0 ? " (line " + std::to_string(fileLine) + ")" : std::string()) + ", "
               + key;
    };
    // Layers are read in order. The first bad line sets Error and returns what has been read so
    // far, together with the notes.
    for (int32_t i = 1; i <= count; ++i) {
        const std::optional<std::string> found = values.Text("Line" + std::to_string(i));
        if (!found) {
            reading.Error.emplace(
                where(i) + ": the line is missing (Count=" + std::to_string(count) + ")", name, i);
            return reading;
        }
        const std::string &line = *found;
        // The position is 1-based, with 0 meaning there is no comma.
        const int comma = LastCharPos(',', line);
        if (comma == 0) {
            reading.Error.emplace(
                where(i) + "=" + line + ": the line has no comma before the thickness", name, i);
            return reading;
        }
        // The thickness is the field after the last comma, so a material name may contain commas.
        // "Board, 12mm, 12.5" gives material "Board, 12mm" and thickness "12.5".
        const std::string thicknessText = NthField(CountChar(',', line) + 1, ',', line);
        TReadLayer layer;
        try {
            layer.FileThickness = ParseNumber(thicknessText);
        } catch (const EConvertError &) {
            reading.Error.emplace(where(i) + "=" + line + ": '" + thicknessText
                                      + "' is not a valid thickness",
                                  name, i);
            return reading;
        }
        // Everything before the last comma is the material name.
        layer.Material = line.substr(0, size_t(comma - 1));

        // The thickness column's editor would not take a value outside its range either.
        const TKeptThickness kept = KeepThicknessInColumn(thicknessColumn, layer.FileThickness);
        // Thickness holds the kept value. FileThickness keeps the value the file gave.
        layer.Thickness = kept.Thickness;
        if (!kept.Note.empty())
            reading.Notes.push_back(where(i) + ": " + kept.Note);

        layer.MaterialIndex = materialNames.IndexOf(layer.Material);
        // An unknown material leaves the layer in the reading with no values, and its name goes to
        // Missing.
        if (layer.MaterialIndex < 0) {
            reading.Missing.push_back(layer.Material);
        } else {
            layer.Values = materials.Read(layer.Material);
            const std::vector<std::string> problems = MaterialValueProblems(layer.Values, false);
            // Properties use the kept thickness and the usable values, so a material with problems
            // calculates as zeros but keeps its thickness.
            layer.Properties = LayerPropertiesOf(UsableMaterial(layer.Values), layer.Thickness);
            if (problems.empty()) {
                layer.MaterialFound = true;
            } else {
                std::string reasons;
                for (const std::string &problem : problems)
                    reasons += (reasons.empty() ? "" : "; ") + problem;
                // A material with bad values counts as missing too, with its reasons listed after
                // the name.
                reading.Missing.push_back(layer.Material + " (" + reasons + ")");
            }
        }
        reading.Layers.push_back(std::move(layer));
    }
    return reading;
}

TCompositeReading ReadComposite(const std::string &compositesFile, const std::string &name,
                                TMaterialsDatabase &materials,
                                const std::vector<std::string> &materialNames,
                                const TNumField &thicknessColumn)
{
    return TCompositesFile(compositesFile).Read(name, materials, materialNames, thicknessColumn);
}

std::vector<CompositeLayer> LayerStackOf(const TCompositeReading &reading)
{
    std::vector<CompositeLayer> stack;
    stack.reserve(reading.Layers.size());
    for (const TReadLayer &layer : reading.Layers) {
        const TMaterial &m = layer.Values;
        // Unlike Read, this uses the file's thickness to derive R, and only when k is finite and
        // nonzero. A nonzero R from the file is kept as it is.
        const double R = m.R == 0 && m.k != 0 && std::isfinite(m.k)
                             ? ConductiveResistance(layer.FileThickness, m.k)
                             : m.R;
        // The found flag here depends only on the name being known, even when its values have
        // problems.
        CompositeLayer item{layer.Material, layer.MaterialIndex >= 0,
                            WallLayer{layer.FileThickness, m.k, R, m.ro, m.cp}};
        static const std::pair<const char *, const char *> what[] = {
            {"k", "conductivity"}, {"ro", "density"}, {"cp", "specific heat"}, {"R", "resistance"}};
        // Only k, ro, cp and R are named, so an unreadable L is not listed for the layer.
        for (const TUnreadableValue &value : m.Unreadable) {
            for (const auto &[key, name] : what) {
                if (value.Key == key)
                    item.unreadable.emplace_back(name, value.Text);
            }
        }
        stack.push_back(std::move(item));
    }
    return stack;
}

std::vector<std::string> ReadCompositeNames(const std::string &compositesFile)
{
    return TCompositesFile(compositesFile).ReadNames();
}

std::vector<std::string> TCompositesFile::ReadNames() const
{
    // Names come from the snapshot, so sections added to the file since it was loaded are not
    // seen.
    const std::vector<std::string> sections = m_loaded->SectionNames();
    TStringList sorted;
    sorted.Reserve(int(sections.size()));
    for (const std::string &section : sections)
        sorted.Add(section);
    // The order is TStringList's sort order, not the order of the file.
    sorted.Sort();
    std::vector<std::string> names;
    names.reserve(sections.size());
    for (int i = 0; i < sorted.Count(); ++i)
        names.emplace_back(sorted.Strings(i));
    return names;
}

// --- The layer table and the calculation -----------------------------------------------------

WallResult CalcLayerTable(const std::vector<WallLayer> &rows, const TNumField &resistanceColumn)
{
    // Each resistance goes through the resistance column's text and back. With a column showing
    // two decimals, 0.1234 would calculate as 0.12.
    return CalcWall(rows, [&resistanceColumn](double R) {
        return numberOfCell(resistanceColumn, resistanceColumn.CellText(R));
    });
}

TShownResults ShowResults(const WallResult &result, const TDesignerUnits &units)
{
    TShownResults shown;
    // Each result is formatted in its field's units and then read back, so the numbers match the
    // texts shown.
    shown.UoText = units.Uo.Text(result.Uo);
    shown.CwText = units.Cw.Text(result.Cw);
    shown.eText = units.RFract.Text(result.RiRt);
    shown.LoText = units.Lo.Text(result.Lo);
    shown.Uo = units.Uo.Value(shown.UoText);
    shown.Cw = units.Cw.Value(shown.CwText);
    shown.e = units.RFract.Value(shown.eText);
    shown.Lo = units.Lo.Value(shown.LoText);
    return shown;
}

namespace {

// The designer as it is created: every number in its metric unit.
const TDesignerUnits &metricDisplay()
{
    // Default-constructed once, on first use, and shared by every call.
    static const TDesignerUnits units;
    return units;
}

// Whether the units calculate as the metric display does: the thickness field and the table's
// columns (the result fields only show what is calculated).
bool calculatesAsMetric(const TDesignerUnits &units)
{
    const TDesignerUnits &metric = metricDisplay();
    // Only the thickness field and the numeric columns are compared, since only they feed the
    // calculation.
    if (units.Thickness.UnitsValue() != metric.Thickness.UnitsValue())
        return false;
    for (int column = lcThickness; column < LayerColumnCount; ++column) {
        if (units.Columns.Field(column).UnitsValue() != metric.Columns.Field(column).UnitsValue())
            return false;
    }
    return true;
}

// The table of the layers (each a TReadLayer or a TLayerSource) in the units, calculated; the
// result fields are left to the caller.
template<class Layers>
TCompositeView showTable(const std::string &name, const Layers &layers, const TDesignerUnits &units)
{
    // Shown cells come from this cache, which each SetUnitsValue on a column clears.
    const TLayerColumns &columns = units.Columns;
    TCompositeView view;
    view.Name = name;
    for (const auto &layer : layers) {
        // The thickness passes through the thickness field on its way into the table.
        const double thickness = units.Thickness.Shown(layer.Thickness);
        TTableRow row;
        // Row numbers start at 1.
        row.Text[lcNumber] = std::to_string(view.Rows.size() + 1);
        row.Text[lcDescription] = layer.Material;
        // The unrounded thickness is kept for writing the composite back.
        row.HeldThickness = layer.Thickness;
        const std::pair<int, double> cells[] = {
            {lcThickness, thickness},
            {lcResistance, layer.Properties.R},
            {lcConductivity, layer.Properties.k},
            {lcDensity, layer.Properties.ro},
            {lcSpecificHeat, layer.Properties.cp},
        };
        std::array<std::optional<double>, LayerColumnCount> numbers;
        for (const auto &[column, value] : cells) {
            // Text and number are copied out right away, because the next ShownCell call may clear
            // the cache behind the returned reference.
            const TLayerColumns::TShownCell &shown = columns.ShownCell(column, value);
            row.Text[column] = shown.Text;
            numbers[size_t(column)] = shown.Number;
        }
        // A text that does not read back raises its error here, in the columns' order.
        const auto number = [&](int column) {
            const std::optional<double> &n = numbers[size_t(column)];
            // A cell whose number was not cached is parsed again here, which raises its
            // EConvertError.
            return n ? *n : columns.CellNumber(column, row.Text[column]);
        };
        row.Values = WallLayer{number(lcThickness), number(lcConductivity), number(lcResistance),
                               number(lcDensity), number(lcSpecificHeat)};
        view.Rows.push_back(std::move(row));
    }
    // A cleared table keeps one blank row.
    if (view.Rows.empty())
        view.Rows.emplace_back();

    // A blank row added for an empty table calculates with its default values.
    std::vector<WallLayer> values;
    values.reserve(view.Rows.size());
    for (const TTableRow &row : view.Rows)
        values.push_back(row.Values);
    view.Result = CalcLayerTable(values, columns.Field(lcResistance));
    for (size_t i = 0; i < view.Rows.size(); ++i) {
        TTableRow &row = view.Rows[i];
        // The resistance cell is refreshed from the calculated R, and the row's value becomes the
        // R as it was shown.
        row.Text[lcResistance] = columns.ShownCell(lcResistance, view.Result.R[i]).Text;
        row.Values.R = view.Result.ShownR[i];
        view.MetricLayers.push_back(row.Values);
    }
    // These results are metric only when the units calculate as metric. ShowComposite replaces
    // them otherwise.
    view.MetricResult = view.Result;
    return view;
}

} // namespace

TCompositeView ShowComposite(const TCompositeReading &reading, const TDesignerUnits &units)
{
    // A reading that stopped on an error cannot be shown, so the stored error is raised instead.
    if (reading.Error)
        throw *reading.Error;
    TCompositeView view = showTable(reading.Name, reading.Layers, units);
    if (!calculatesAsMetric(units)) {
        // The table is run a second time in metric so that the stored results do not carry the
        // user's units' rounding.
        TCompositeView metric = showTable(reading.Name, reading.Layers, metricDisplay());
        view.MetricResult = metric.Result;
        view.MetricLayers = std::move(metric.MetricLayers);
    }
    // The shown results always come from the metric calculation, formatted in the user's units.
    view.Results = ShowResults(view.MetricResult, units);
    return view;
}

TShownResults StoredResultsOf(const std::vector<TLayerSource> &layers)
{
    // Both the table and the result fields are metric, so these are the numbers a record would
    // store.
    return ShowResults(showTable(std::string(), layers, metricDisplay()).Result, metricDisplay());
}

// --- Writing a composite ---------------------------------------------------------------------

TCompositeRecord RecordOf(const TCompositeView &view)
{
    TCompositeRecord record;
    record.Name = view.Name;
    // Results are rounded as the metric fields show them before they are stored.
    const TShownResults stored = ShowResults(view.MetricResult, metricDisplay());
    record.Uo = stored.Uo;
    record.Cw = stored.Cw;
    record.e = stored.e;
    record.Lo = stored.Lo;
    for (const TTableRow &row : view.Rows)
        record.Lines.push_back({row.Text[lcDescription], row.HeldThickness});
    return record;
}

std::string CompositeSectionName(const std::string &name)
{
    // An empty name is written under the section "Noname".
    return name.empty() ? std::string("Noname") : name;
}

std::string LayerLineText(const std::string &description, double thickness)
{
    // The thickness is written with one decimal, so ("Brick", 110.04) gives "Brick, 110.0". An
    // empty description is written as "None". Read takes this line apart at its last comma.
    return Format("%s, %s", {description.empty() ? std::string("None") : description,
                             Format("%0.1f", {thickness})});
}

std::vector<std::pair<std::string, std::string>> CompositeSectionEntries(const TCompositeRecord &record)
{
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(5 + record.Lines.size());
    // Keys are written in this order: Uo, Cw, e, Lo, then Count, then Line1 to LineN.
    for (const auto &[key, value] : {std::pair{"Uo", record.Uo},
                                     {"Cw", record.Cw},
                                     {"e", record.e},
                                     {"Lo", record.Lo}})
        entries.emplace_back(key, RealText(value));
    entries.emplace_back("Count", std::to_string(int32_t(record.Lines.size())));
    for (size_t i = 0; i < record.Lines.size(); ++i) {
        const TLayerLine &line = record.Lines[i];
        entries.emplace_back("Line" + std::to_string(i + 1),
                             LayerLineText(line.Description, line.Thickness));
    }
    return entries;
}

std::vector<std::string> CompositeSectionLines(const TCompositeRecord &record)
{
    std::vector<std::string> lines;
    // Each entry becomes a "key=value" line.
    for (auto &[key, value] : CompositeSectionEntries(record))
        lines.push_back(key + "=" + value);
    return lines;
}

TCompositesLock::TCompositesLock(const std::string &compositesFile,
                                 std::chrono::milliseconds timeout)
    : m_file(compositesFile), m_lock(std::make_unique<DataFileLock>(compositesFile))
{
    // A lock that cannot be acquired raises an exception. In that case no object exists to write
    // through.
    switch (m_lock->Acquire(timeout)) {
    case DataFileLock::Result::Acquired:
        return;
    case DataFileLock::Result::Busy: {
        // An empty holder is reported as another program.
        const std::string holder = m_lock->Holder();
        throw EIniFileException(m_file + " is being changed by "
                                + (holder.empty() ? std::string("another program") : holder)
                                + "; try again later");
    }
    case DataFileLock::Result::Failed:
        // Failed, and any result not handled above, ends in the general write error below.
        break;
    }
    throw EIniFileException("Unable to write to " + m_file);
}

TCompositesLock::~TCompositesLock() = default;

namespace {

std::vector<std::pair<std::string, TwIniFile::Entries>>
sectionsOf(const std::vector<TCompositeRecord> &records)
{
    std::vector<std::pair<std::string, TwIniFile::Entries>> sections;
    sections.reserve(records.size());
    for (const TCompositeRecord &record : records)
        sections.emplace_back(CompositeSectionName(record.Name), CompositeSectionEntries(record));
    return sections;
}

} // namespace

void TCompositesLock::Write(const TCompositeRecord &record)
{
    // A single record goes through the same path as many.
    WriteAll({record});
}

void TCompositesLock::WriteAll(const std::vector<TCompositeRecord> &records)
{
    // Writes against the file as it is now.
    TwIniFile(m_file).ReplaceSectionEntriesAtEnd(sectionsOf(records));
}

void TCompositesLock::WriteAll(const std::vector<TCompositeRecord> &records,
                               const TCompositesFile &read)
{
    // Writes against the snapshot that was read, so the sections replaced are the ones that were
    // read.
    TwIniFile(m_file).ReplaceSectionEntriesAtEnd(read.Loaded(), sectionsOf(records));
}

void WriteComposite(const std::string &compositesFile, const TCompositeRecord &record)
{
    // The lock is held only for this one write, with the constructor's default timeout.
    TCompositesLock(compositesFile).Write(record);
}

// --- Refreshing all composites ---------------------------------------------------------------

std::vector<TCompositeView> RefreshAllComposites(
    const std::string &compositesFile, TMaterialsDatabase &materials, const TDesignerUnits &units,
    const std::function<void(const TCompositeReading &, const TCompositeView &)> &shown)
{
    // The lock is taken before the file is read, so the file cannot change between this read and
    // the write below.
    TCompositesLock lock(compositesFile);
    const TCompositesFile file(compositesFile);
    // The material names are indexed once for every composite.
    const TNameIndex materialNames(materials.ReadNames());
    std::vector<TCompositeView> views;
    for (const std::string &name : file.ReadNames()) {
        const TCompositeReading reading
            = file.Read(name, materials, materialNames, units.Columns.Field(lcThickness));
        // A composite whose reading has an error raises here, and then nothing is written.
        views.push_back(ShowComposite(reading, units));
        // The callback sees each reading and its view as soon as the composite is shown.
        if (shown)
            shown(reading, views.back());
    }
    std::vector<TCompositeRecord> records;
    records.reserve(views.size());
    for (const TCompositeView &view : views)
        records.push_back(RecordOf(view));
    // All records are written in one call against the snapshot read under the lock.
    lock.WriteAll(records, file);
    return views;
}

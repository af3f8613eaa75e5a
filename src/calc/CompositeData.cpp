#include "CompositeData.h"

#include "DataFileLock.h"
#include "FileIO.h"
#include "FmtEditRules.h"
#include "Format.h"
#include "IniText.h"
#include "InputRanges.h"
#include "NumberText.h"
#include "PrivateProfile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// A cell text of a numeric field read as a number in base units; an empty text reads as 0.
double numberOfCell(const TNumField &field, std::string_view text)
{
    const TCellValue value = field.CellValue(text);
    if (const double *real = std::get_if<double>(&value))
        return *real;
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*whole);
    throw EConvertError("'" + std::string(text) + "' is not a valid number");
}

// A section read from a file in one pass, answering typed reads by the INI classes' own rules:
// what TIniFile's reads of the same keys give, without reading the file again for each key.
// Values are read whole, not cut as TIniFile cuts them: a layer line cut short would lose the
// last digits of its thickness, and writing it back would store the wrong thickness.
class SectionValues
{
public:
    SectionValues(TIniFile &file, const std::string &section) : m_values({})
    {
        if (IniText::trim(section).empty())
            return;
        for (const auto &[key, value] :
             PrivateProfile::GetSectionEntries(file.FileName(), section, std::string::npos))
            m_values.WriteText(Section, key, value);
    }
    int32_t Int(const std::string &key, int32_t def) { return m_values.ReadInt(Section, key, def); }
    double Real(const std::string &key, double def) { return m_values.ReadReal(Section, key, def); }
    // The key's value, or nothing when the section has no such key.
    std::optional<std::string> Text(const std::string &key)
    {
        static const std::string missing(1, '\0'); // no value read from a file holds a NUL
        std::string value = m_values.ReadText(Section, key, missing);
        if (value == missing)
            return std::nullopt;
        return value;
    }

private:
    static inline const std::string Section = "S";
    TMemIniFile m_values;
};

// The keys of a material in materials.dat, in the order they are reported.
constexpr std::pair<const char *, double TMaterial::*> materialKeys[] = {
    {"L", &TMaterial::L},   {"k", &TMaterial::k}, {"ro", &TMaterial::ro},
    {"cp", &TMaterial::cp}, {"R", &TMaterial::R},
};

std::string millimetres(double value)
{
    return MillimetreText(value);
}

int unitsIndexOf(TUnitSystem system, TUnitsType kind)
{
    return system == TUnitSystem::Metric ? MetricUnits(kind) : ImperialUnits(kind);
}

} // namespace

// --- TLayerColumns ---------------------------------------------------------------------------

TLayerColumns::TLayerColumns()
{
    for (int column = lcThickness; column < LayerColumnCount; ++column) {
        TFieldDef def = ParseFieldDef(LayerFieldDefs[column]);
        auto *field = dynamic_cast<TNumField *>(def.Field.get());
        if (!field)
            throw std::logic_error("The layer table's column " + std::to_string(column)
                                   + " is not numeric");
        def.Field.release();
        m_fields[column].reset(field);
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
    if (column < lcThickness || column >= LayerColumnCount)
        throw std::out_of_range("Not a numeric column of the layer table: "
                                + std::to_string(column));
    return *m_fields[column];
}

void TLayerColumns::SetUnitsValue(int column, int index)
{
    Field(column);
    m_fields[column]->SetUnitsValue(index);
    m_fields[column]->ApplyUnits();
}

void TLayerColumns::SetUnitSystem(TUnitSystem system)
{
    for (int column = lcThickness; column < LayerColumnCount; ++column)
        SetUnitsValue(column, unitsIndexOf(system, m_fields[column]->UnitsType()));
}

std::string TLayerColumns::UnitLabel(int column) const
{
    const TNumField &field = Field(column);
    return std::string(UnitLabelOf(field.UnitsType(), field.UnitsValue()));
}

std::string TLayerColumns::CellText(int column, double value) const
{
    return Field(column).CellText(value);
}

double TLayerColumns::CellNumber(int column, std::string_view text) const
{
    return numberOfCell(Field(column), text);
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
    applyUnits();
}

void TNumberEditModel::SetUnitsValue(int index)
{
    m_units.UnitsValue = index;
    applyUnits();
}

void TNumberEditModel::applyUnits()
{
    m_units.UnitsValue = ClampUnitsIndex(m_units.UnitsType, m_units.UnitsValue);
    m_units.UnitsBase = ClampUnitsIndex(m_units.UnitsType, m_units.UnitsBase);
    std::string format;
    GetUnitsInfo(m_units.UnitsType, m_units.UnitsValue, m_units.UnitsBase, m_label, m_offset,
                 m_factor, format);
    if (m_formatType != ft_Manual && m_units.UnitsType != utNone && !format.empty())
        m_format = format;
    m_fmtDecimals = FormatDecimals(m_format);
}

std::string TNumberEditModel::Text(double value) const
{
    const long double shown = ToDisplay(m_offset, m_factor, value);
    // Never "nan" or "inf" in a field: such a value shows as an empty field, which reads as 0.
    if (!std::isfinite(static_cast<double>(shown)))
        return {};
    try {
        return FormatRealValue(shown, m_format, m_formatType, m_sigDigs, m_fmtDecimals);
    } catch (const EConvertError &) {
        return {};
    }
}

double TNumberEditModel::Value(std::string_view text) const
{
    return static_cast<double>(FromDisplay(m_offset, m_factor, ParseNumber(CleanNumberText(text))));
}

void TDesignerUnits::SetUnitSystem(TUnitSystem system)
{
    for (TNumberEditModel *edit : {&Thickness, &Lo, &Uo, &Cw, &RFract}) {
        if (edit->UnitsType() != utNone)
            edit->SetUnitsValue(unitsIndexOf(system, edit->UnitsType()));
    }
    Columns.SetUnitSystem(system);
}

// --- The materials database ------------------------------------------------------------------

std::vector<std::string> MaterialValueProblems(const TMaterial &material, bool withThickness)
{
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
    TMaterial usable = material;
    if (!MaterialValueProblems(material, false).empty())
        usable = TMaterial{material.L, 0, 0, 0, 0};
    if (!std::isfinite(usable.L))
        usable.L = 0;
    return usable;
}

TLayerProperties LayerPropertiesOf(const TMaterial &material, double thickness)
{
    TLayerProperties p{material.k, material.ro, material.cp, material.R};
    if (p.R == 0 && p.k != 0)
        p.R = ConductiveResistance(thickness, p.k);
    return p;
}

TMaterialsDatabase::TMaterialsDatabase(const std::string &fileName) : m_file(fileName)
{}

std::vector<std::string> TMaterialsDatabase::ReadNames()
{
    std::vector<std::string> names;
    m_file.ListSections(names);
    return names;
}

TMaterial TMaterialsDatabase::Read(const std::string &name)
{
    SectionValues values(m_file, name);
    TMaterial m;
    for (const auto &[key, member] : materialKeys) {
        m.*member = values.Real(key, 0);
        // Only a text that is not a number gives the default whatever the default is.
        if (m.*member == 0 && values.Real(key, 1) == 1) {
            const std::string text(IniText::trim(values.Text(key).value_or(std::string())));
            if (!text.empty())
                m.Unreadable.push_back({key, text});
        }
    }
    return m;
}

std::string TMaterialsDatabase::Summary(const std::string &name)
{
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
        if (text != m.Unreadable.end())
            return label + ("=" + text->Text) + " (not a number)";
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
    return m_file.ReadText(name, "source", "");
}

int IndexOfName(const std::vector<std::string> &names, std::string_view name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (IniText::equalsIgnoreCase(names[i], name))
            return int(i);
    }
    return -1;
}

// --- Reading a composite ---------------------------------------------------------------------

namespace {

// The file's line number (from 1) of the key in the section, or of the section's header when
// the key is not in it; 0 when the file or the section is not there. For messages only: the
// reading itself goes through TIniFile.
int FileLineOf(const std::string &file, const std::string &section, const std::string &key)
{
    FileIO::FileBytes bytes;
    if (FileIO::readFile(file, bytes) != 0)
        return 0;
    std::string_view text = IniText::textPart(bytes.view());
    text.remove_prefix(IniText::byteOrderMarkLength(text));
    int number = 0, header = 0;
    bool inSection = false, done = false;
    IniText::forEachLine(text, [&](std::string_view line, std::string_view) {
        if (done)
            return;
        ++number;
        const std::string_view t = IniText::trim(line);
        if (!t.empty() && t.front() == '[') {
            if (inSection) {
                done = true;
                return;
            }
            const size_t close = t.find(']');
            const std::string_view name
                = IniText::trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
            if (IniText::equalsIgnoreCase(name, section)) {
                inSection = true;
                header = number;
            }
            return;
        }
        const size_t eq = t.find('=');
        if (inSection && eq != std::string_view::npos
            && IniText::equalsIgnoreCase(IniText::trim(t.substr(0, eq)), key)) {
            header = number;
            done = true;
        }
    });
    return header;
}

} // namespace

TKeptThickness KeepThicknessInColumn(const TNumField &column, double thickness)
{
    TKeptThickness kept{thickness, {}};
    double shown = static_cast<double>(ToDisplay(column.Offset(), column.Factor(), thickness));
    if (!CheckRangeValue(shown, column.DisplayRangeLo(), column.DisplayRangeHi())) {
        kept.Thickness = static_cast<double>(FromDisplay(column.Offset(), column.Factor(), shown));
        kept.Note = "the thickness " + millimetres(thickness) + " is outside "
                    + millimetres(column.RangeLo()) + " to " + millimetres(column.RangeHi())
                    + "; " + millimetres(kept.Thickness) + " is used instead.";
    }
    return kept;
}

std::string DuplicateSectionsNote(const std::string &compositesFile, const std::string &name)
{
    const std::vector<PrivateProfile::SectionHeader> found
        = PrivateProfile::FindSections(compositesFile, name);
    if (found.size() < 2)
        return {};
    std::string list;
    for (const PrivateProfile::SectionHeader &header : found) {
        list += list.empty() ? "" : ", ";
        list += "[" + header.name + "] (line " + std::to_string(header.line) + ")";
    }
    return "Composite \"" + name + "\" in " + compositesFile + ": " + std::to_string(found.size())
           + " sections have this name, " + list
           + "; the first is read and written, the others are kept as they are (rename or remove "
             "them in the INI text editor).";
}

TCompositeReading ReadComposite(const std::string &compositesFile, const std::string &name,
                                TMaterialsDatabase &materials,
                                const std::vector<std::string> &materialNames,
                                const TNumField &thicknessColumn)
{
    TCompositeReading reading;
    reading.Name = name;
    if (std::string note = DuplicateSectionsNote(compositesFile, name); !note.empty())
        reading.Notes.push_back(std::move(note));
    // The section read once: an absurd count costs nothing beyond the lines that exist.
    TIniFile file(compositesFile);
    SectionValues values(file, name);
    const int32_t count = values.Int("Count", 0);

    const auto where = [&](int i) {
        const std::string key = "Line" + std::to_string(i);
        const int fileLine = FileLineOf(compositesFile, name, key);
        return "Composite \"" + name + "\" in " + compositesFile
               + (fileLine > 0 ? " (line " + std::to_string(fileLine) + ")" : std::string()) + ", "
               + key;
    };
    for (int32_t i = 1; i <= count; ++i) {
        const std::optional<std::string> found = values.Text("Line" + std::to_string(i));
        if (!found) {
            reading.Error.emplace(
                where(i) + ": the line is missing (Count=" + std::to_string(count) + ")", name, i);
            return reading;
        }
        const std::string &line = *found;
        const int comma = LastCharPos(',', line);
        if (comma == 0) {
            reading.Error.emplace(
                where(i) + "=" + line + ": the line has no comma before the thickness", name, i);
            return reading;
        }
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
        layer.Material = line.substr(0, size_t(comma - 1));

        // The thickness column's editor would not take a value outside its range either.
        const TKeptThickness kept = KeepThicknessInColumn(thicknessColumn, layer.FileThickness);
        layer.Thickness = kept.Thickness;
        if (!kept.Note.empty())
            reading.Notes.push_back(where(i) + ": " + kept.Note);

        layer.MaterialIndex = IndexOfName(materialNames, layer.Material);
        if (layer.MaterialIndex < 0) {
            reading.Missing.push_back(layer.Material);
        } else {
            layer.Values = materials.Read(layer.Material);
            const std::vector<std::string> problems = MaterialValueProblems(layer.Values, false);
            layer.Properties = LayerPropertiesOf(UsableMaterial(layer.Values), layer.Thickness);
            if (problems.empty()) {
                layer.MaterialFound = true;
            } else {
                std::string reasons;
                for (const std::string &problem : problems)
                    reasons += (reasons.empty() ? "" : "; ") + problem;
                reading.Missing.push_back(layer.Material + " (" + reasons + ")");
            }
        }
        reading.Layers.push_back(std::move(layer));
    }
    return reading;
}

std::vector<CompositeLayer> LayerStackOf(const TCompositeReading &reading)
{
    std::vector<CompositeLayer> stack;
    stack.reserve(reading.Layers.size());
    for (const TReadLayer &layer : reading.Layers) {
        const TMaterial &m = layer.Values;
        const double R = m.R == 0 && m.k != 0 && std::isfinite(m.k)
                             ? ConductiveResistance(layer.FileThickness, m.k)
                             : m.R;
        CompositeLayer item{layer.Material, layer.MaterialIndex >= 0,
                            WallLayer{layer.FileThickness, m.k, R, m.ro, m.cp}};
        static const std::pair<const char *, const char *> what[] = {
            {"k", "conductivity"}, {"ro", "density"}, {"cp", "specific heat"}, {"R", "resistance"}};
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
    std::vector<std::string> sections;
    TIniFile(compositesFile).ListSections(sections);
    TStringList sorted;
    sorted.Reserve(int(sections.size()));
    for (const std::string &section : sections)
        sorted.Add(section);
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
    return CalcWall(rows, [&resistanceColumn](double R) {
        return numberOfCell(resistanceColumn, resistanceColumn.CellText(R));
    });
}

TShownResults ShowResults(const WallResult &result, const TDesignerUnits &units)
{
    TShownResults shown;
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
    static const TDesignerUnits units;
    return units;
}

// Whether the units calculate as the metric display does: the thickness field and the table's
// columns (the result fields only show what is calculated).
bool calculatesAsMetric(const TDesignerUnits &units)
{
    const TDesignerUnits &metric = metricDisplay();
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
    const TLayerColumns &columns = units.Columns;
    TCompositeView view;
    view.Name = name;
    for (const auto &layer : layers) {
        // The thickness passes through the thickness field on its way into the table.
        const double thickness = units.Thickness.Shown(layer.Thickness);
        TTableRow row;
        row.Text[lcNumber] = std::to_string(view.Rows.size() + 1);
        row.Text[lcDescription] = layer.Material;
        row.HeldThickness = layer.Thickness;
        const std::pair<int, double> cells[] = {
            {lcThickness, thickness},
            {lcResistance, layer.Properties.R},
            {lcConductivity, layer.Properties.k},
            {lcDensity, layer.Properties.ro},
            {lcSpecificHeat, layer.Properties.cp},
        };
        for (const auto &[column, value] : cells)
            row.Text[column] = columns.CellText(column, value);
        row.Values = WallLayer{columns.CellNumber(lcThickness, row.Text[lcThickness]),
                               columns.CellNumber(lcConductivity, row.Text[lcConductivity]),
                               columns.CellNumber(lcResistance, row.Text[lcResistance]),
                               columns.CellNumber(lcDensity, row.Text[lcDensity]),
                               columns.CellNumber(lcSpecificHeat, row.Text[lcSpecificHeat])};
        view.Rows.push_back(std::move(row));
    }
    // A cleared table keeps one blank row.
    if (view.Rows.empty())
        view.Rows.emplace_back();

    std::vector<WallLayer> values;
    values.reserve(view.Rows.size());
    for (const TTableRow &row : view.Rows)
        values.push_back(row.Values);
    view.Result = CalcLayerTable(values, columns.Field(lcResistance));
    for (size_t i = 0; i < view.Rows.size(); ++i) {
        TTableRow &row = view.Rows[i];
        row.Text[lcResistance] = columns.CellText(lcResistance, view.Result.R[i]);
        row.Values.R = view.Result.ShownR[i];
        view.MetricLayers.push_back(row.Values);
    }
    view.MetricResult = view.Result;
    return view;
}

} // namespace

TCompositeView ShowComposite(const TCompositeReading &reading, const TDesignerUnits &units)
{
    if (reading.Error)
        throw *reading.Error;
    TCompositeView view = showTable(reading.Name, reading.Layers, units);
    if (!calculatesAsMetric(units)) {
        TCompositeView metric = showTable(reading.Name, reading.Layers, metricDisplay());
        view.MetricResult = metric.Result;
        view.MetricLayers = std::move(metric.MetricLayers);
    }
    view.Results = ShowResults(view.MetricResult, units);
    return view;
}

TShownResults StoredResultsOf(const std::vector<TLayerSource> &layers)
{
    return ShowResults(showTable(std::string(), layers, metricDisplay()).Result, metricDisplay());
}

// --- Writing a composite ---------------------------------------------------------------------

TCompositeRecord RecordOf(const TCompositeView &view)
{
    TCompositeRecord record;
    record.Name = view.Name;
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
    return name.empty() ? std::string("Noname") : name;
}

std::string LayerLineText(const std::string &description, double thickness)
{
    return Format("%s, %s", {description.empty() ? std::string("None") : description,
                             Format("%0.1f", {thickness})});
}

std::vector<std::string> CompositeSectionLines(const TCompositeRecord &record)
{
    // Written through the INI classes' own typed writes, so that every number has the text
    // WriteReal and WriteInt give it.
    static const std::string section = "Composite";
    TMemIniFile lines({});
    lines.WriteReal(section, "Uo", record.Uo);
    lines.WriteReal(section, "Cw", record.Cw);
    lines.WriteReal(section, "e", record.e);
    lines.WriteReal(section, "Lo", record.Lo);
    lines.WriteInt(section, "Count", int32_t(record.Lines.size()));
    for (size_t i = 0; i < record.Lines.size(); ++i) {
        const TLayerLine &line = record.Lines[i];
        lines.WriteText(section, "Line" + std::to_string(i + 1),
                        LayerLineText(line.Description, line.Thickness));
    }
    std::vector<std::string> result;
    lines.ListLines(section, result);
    return result;
}

TCompositesLock::TCompositesLock(const std::string &compositesFile,
                                 std::chrono::milliseconds timeout)
    : m_file(compositesFile), m_lock(std::make_unique<DataFileLock>(compositesFile))
{
    switch (m_lock->Acquire(timeout)) {
    case DataFileLock::Result::Acquired:
        return;
    case DataFileLock::Result::Busy: {
        const std::string holder = m_lock->Holder();
        throw EIniFileException(m_file + " is being changed by "
                                + (holder.empty() ? std::string("another program") : holder)
                                + "; try again later");
    }
    case DataFileLock::Result::Failed:
        break;
    }
    throw EIniFileException("Unable to write to " + m_file);
}

TCompositesLock::~TCompositesLock() = default;

void TCompositesLock::Write(const TCompositeRecord &record)
{
    TwIniFile(m_file).ReplaceLinesAtEnd(CompositeSectionName(record.Name),
                                        CompositeSectionLines(record));
}

void TCompositesLock::WriteAll(const std::vector<TCompositeRecord> &records)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    sections.reserve(records.size());
    for (const TCompositeRecord &record : records)
        sections.emplace_back(CompositeSectionName(record.Name), CompositeSectionLines(record));
    TwIniFile(m_file).ReplaceSectionsAtEnd(sections);
}

void WriteComposite(const std::string &compositesFile, const TCompositeRecord &record)
{
    TCompositesLock(compositesFile).Write(record);
}

// --- Refreshing all composites ---------------------------------------------------------------

std::vector<TCompositeView> RefreshAllComposites(
    const std::string &compositesFile, TMaterialsDatabase &materials, const TDesignerUnits &units,
    const std::function<void(const TCompositeReading &, const TCompositeView &)> &shown)
{
    TCompositesLock lock(compositesFile);
    const std::vector<std::string> materialNames = materials.ReadNames();
    std::vector<TCompositeView> views;
    for (const std::string &name : ReadCompositeNames(compositesFile)) {
        const TCompositeReading reading = ReadComposite(
            compositesFile, name, materials, materialNames, units.Columns.Field(lcThickness));
        views.push_back(ShowComposite(reading, units));
        if (shown)
            shown(reading, views.back());
    }
    std::vector<TCompositeRecord> records;
    records.reserve(views.size());
    for (const TCompositeView &view : views)
        records.push_back(RecordOf(view));
    lock.WriteAll(records);
    return views;
}

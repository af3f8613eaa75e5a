/*
 * Turns a run's composites into the printed report, and also gives the run two helpers used while
 * reading: a composite that carries only its name and why it cannot be read, and the list of
 * out-of-range layer values. PrintReport wraps the options, the unit set and the stream in a
 * Printer, whose print picks JSON, then CSV, then the text table. The table and JSON follow the
 * composite rows with the --check, --dynamic and --profile sections, each worked out per composite
 * from its metric layers with surface films added. CSV prints one line per layer and none of those
 * sections. Incomplete composites show dashes, blanks or null where their results would go.
 */
#include "CalcReports.h"

#include "FileIO.h"
#include "IdfExport.h"
#include "IniText.h"
#include "InputRanges.h"
#include "NumberText.h"
#include "SurfaceFilms.h"
#include "TemperatureProfile.h"
#include "ThermalDynamics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <sstream>

namespace CalcCli {

Composite unreadableComposite(const std::string &name, const ECompositeLineError &error)
{
    // The name goes into both the reading and the view, because the printers take it from the view
    // while the reading's layers stay empty. A non-empty unreadable text is what makes
    // incomplete() true.
    Composite c;
    c.reading.Name = name;
    c.view.Name = name;
    c.unreadable = error.what();
    return c;
}

// Every value of the composite's layers outside the bounds the run takes, one message each
// naming the file, the composite, the layer and the value. A missing material is reported as
// such instead.
std::vector<std::string> rangeProblems(const TCompositeReading &reading,
                                       const std::string &materialsFile)
{
    std::vector<std::string> problems;
    for (size_t i = 0; i < reading.Layers.size(); ++i) {
        const TReadLayer &layer = reading.Layers[i];
        // A layer without a found material has no values to check, so it is skipped here.
        if (!layer.MaterialFound)
            continue;
        std::vector<std::string> found = MaterialRangeProblems(layer.Values);
        // A conductivity out of range would only be reported twice through its resistance.
        if (found.empty() && layer.Values.R == 0) {
            if (const auto derived = DerivedResistanceProblem(layer.Thickness, layer.Values.k))
                found.push_back(*derived);
        }
        for (const std::string &problem : found) {
            // Layers are counted from one, giving for example: materials.dat: composite "Wall",
            // layer 2 "Brick": followed by the problem text.
            problems.push_back(materialsFile + ": composite \"" + reading.Name + "\", layer "
                               + std::to_string(i + 1) + " \"" + layer.Material + "\": " + problem);
        }
    }
    return problems;
}

// The layers of a composite as the metric table holds them, whatever units are shown: the
// profile and the dynamic properties are calculated from the same layers as the results, and
// only shown in the run's units (the blank row of an empty table is no layer).

namespace {

// --- Text helpers ----------------------------------------------------------------------------

// Characters, not bytes: every label and name is UTF-8.
size_t displayWidth(std::string_view text)
{
    size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string padRight(std::string_view text, size_t width)
{
    std::string s(text);
    // Text already as wide as the column or wider gets no padding and is never cut.
    s.append(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    return s;
}

std::string padLeft(std::string_view text, size_t width)
{
    // Same rule as padRight, with the spaces put in front so numbers line up on the right.
    std::string s(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    s.append(text);
    return s;
}

std::string withUnit(const std::string &name, const std::string &unit)
{
    // For example, "Uo" with "W/m²K" gives "Uo (W/m²K)". A unitless quantity such as e keeps its
    // bare name.
    return unit.empty() ? name : name + " (" + unit + ")";
}

// The shortest text that reads back as the same double; empty for a value that is not finite.
std::string exactNumber(double value)
{
    // An empty result is later turned into null by jsonNumber, so NaN and infinities never reach
    // the JSON.
    if (!std::isfinite(value))
        return {};
    char buffer[32];
    // to_chars without a format gives the shortest round-trip form, for example 0.1 gives "0.1".
    // The buffer has room for the longest such form of a double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// --- JSON ------------------------------------------------------------------------------------

std::string jsonString(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // A valid UTF-8 sequence goes as it is; any other byte as the Latin-1 character.
            const int length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool valid = length > 0 && i + length <= text.size() && !(c >= 0xF5);
            // Each following byte must have the 10xxxxxx continuation pattern, and the whole
            // sequence must fit in the text.
            for (int k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(text.substr(i, size_t(length)));
                // One less, because the loop's own increment moves past the last byte of the
                // sequence.
                i += size_t(length) - 1;
            } else {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
    out += '"';
    return out;
}

// A number as JSON: the text when it is a JSON number, else null.
std::string jsonNumber(std::string_view text)
{
    // Follows the JSON number grammar: an optional minus sign, then either a single 0 or digits,
    // then an optional fraction and an optional exponent.
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    // A leading zero takes no more digits. For "012", the scan stops after the 0, text is left
    // over, and the result is null.
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (!digits())
        return "null";
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point needs at least one digit after it, so "1." gives null.
        if (!digits())
            return "null";
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return "null";
    }
    // Empty text, "-", "1,5" or text with a unit after the number all give null rather than
    // invalid JSON.
    return i == text.size() ? std::string(text) : std::string("null");
}

std::string jsonReal(double value)
{
    // A non-finite value gives empty text, and so null.
    return jsonNumber(exactNumber(value));
}

// --- CSV -------------------------------------------------------------------------------------

std::string csvField(std::string_view text)
{
    // Only text holding a comma, a quote, CR or LF is quoted. Inner quotes are doubled, so a"b
    // becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<WallLayer> layerValues(const Composite &c)
{
    const auto &metric = c.view.MetricLayers;
    // The count comes from the reading, so rows of the metric table past the composite's layers
    // are not taken. MetricLayers must hold at least that many entries.
    return {metric.begin(), metric.begin() + std::ptrdiff_t(c.reading.Layers.size())};
}

// A unit of a quantity kind in the run's unit system.

struct Profile
{
    FilmedWall wall; // the layers the profile is of
    // Empty when the composite is incomplete or a calculation threw. error then says why.
    std::optional<TemperatureProfile> profile;
    // Set only when --rh was given and the profile could be calculated.
    std::optional<DewPoint> dewPoint;
    std::string error;
};

// The outcome of the dynamic calculation for one composite. The filmed wall is kept so the
// printers can say where each surface resistance came from, next to the results.
struct Dynamic
{
    FilmedWall wall;
    std::optional<DynamicProperties> properties;
    std::string error;
};

// Holds references to the options, the units and the stream, so these must outlive it. PrintReport
// uses it only as a temporary within the call.
class Printer
{
public:
    Printer(const Options &options, const TDesignerUnits &units, std::ostream &out)
        : m_o(options), m_units(units), m_out(out), m_temperature(utTemperature, options.imperial),
          m_flux(utDutyRate, options.imperial)
    {}

    void print(const std::vector<Composite> &composites)
    {
        // When both --json and --csv are set, JSON wins.
        if (m_o.json)
            printJson(composites);
        else if (m_o.csv)
            printCsv(composites);
        else
            printText(composites);
    }

private:
    std::string unitOf(const TNumberEditModel &edit) const { return edit.UnitLabel(); }

    Dynamic dynamicOf(const Composite &c) const
    {
        Dynamic d;
        // An incomplete composite is not calculated at all; the reason from whyIncomplete is
        // reported in its place.
        if (c.incomplete()) {
            d.error = c.whyIncomplete();
            return d;
        }
        try {
            d.wall = WithSurfaceFilms(layerValues(c), filmUse());
            // Either call may throw invalid_argument, which becomes the error text. Any other
            // exception goes on to the caller.
            d.properties = CalcDynamicProperties(d.wall.layers, m_o.period);
        } catch (const std::invalid_argument &e) {
            d.error = e.what();
        }
        return d;
    }

    Profile profileOf(const Composite &c) const
    {
        Profile p;
        if (c.incomplete()) {
            p.error = c.whyIncomplete();
            return p;
        }
        try {
            // The entered temperatures are in the run's units and are converted to the held ones
            // here. The options must hold both whenever --profile is on.
            const double inside = m_temperature.held(*m_o.inside);
            const double outside = m_temperature.held(*m_o.outside);
            p.wall = WithSurfaceFilms(layerValues(c), filmUse());
            p.profile = CalcTemperatureProfile(p.wall.layers, inside, outside);
            if (m_o.rh)
                p.dewPoint = CalcDewPoint(inside, *m_o.rh);
        } catch (const std::invalid_argument &e) {
            // CalcDewPoint can throw after the profile was set. Resetting it makes a failure
            // anywhere show as "not available" instead of a half-filled profile.
            p.profile.reset();
            p.error = e.what();
        }
        return p;
    }

    SurfaceFilmUse filmUse() const
    {
        // With --no-surface-films only the composite's own layers are used. Otherwise standard
        // films are added for any face that lacks a surface layer.
        return m_o.noSurfaceFilms ? SurfaceFilmUse::LayersOnly
                                  : SurfaceFilmUse::StandardWhereMissing;
    }

    // The label of a boundary of the profile: the outside air, between two layers, the inside
    // air.
    static std::string boundaryLabel(const Composite &c, const FilmedWall &wall, size_t boundary)
    {
        // Boundaries run from 0 (the outside air) to the filmed wall's layer count (the inside
        // air). Boundary b lies between filmed layers b-1 and b.
        if (boundary == 0)
            return "outside air";
        if (boundary == wall.layers.size())
            return "inside air";
        const auto name = [&](size_t i) {
            // origin maps a filmed layer back to the composite's layer index and is empty for an
            // added film. Index 0 is then the outside film, for example "standard Rse <R> | 1
            // Brick".
            if (const std::optional<size_t> layer = wall.origin[i])
                return std::to_string(*layer + 1) + " " + c.reading.Layers[*layer].Material;
            return std::string(i == 0 ? "standard Rse " : "standard Rsi ")
                   + exactNumber(wall.layers[i].R);
        };
        return name(boundary - 1) + " | " + name(boundary);
    }

    // Where each face's surface resistance comes from, in words.
    static std::string filmsText(const Composite &c, const FilmedWall &wall)
    {
        const auto face = [&](const FaceFilm &film, const char *side) {
            std::string s = std::string(side) + " ";
            switch (film.source) {
            case FaceFilmSource::Layer:
                // A film taken from a layer must carry that layer's index, which is dereferenced
                // here.
                return s + exactNumber(film.R) + " m²K/W (layer " + std::to_string(*film.layer + 1)
                       + " \"" + c.reading.Layers[*film.layer].Material + "\")";
            case FaceFilmSource::Standard:
                return s + exactNumber(film.R) + " m²K/W (EN ISO 6946 standard value: no " + side
                       + " surface layer)";
            case FaceFilmSource::None:
                break;
            }
            // The None case leaves the switch and lands here.
            return s + "none (no " + side + " surface layer; --no-surface-films)";
        };
        return "surface resistances: " + face(wall.outside, "outside") + ", "
               + face(wall.inside, "inside");
    }

    static std::string jsonFilms(const FilmedWall &wall)
    {
        const auto face = [](const FaceFilm &film) {
            // The layer is counted from one, or null for a standard film or no film.
            return std::string("{\"R\": ") + jsonReal(film.R)
                   + ", \"from\": " + jsonString(FaceFilmSourceName(film.source)) + ", \"layer\": "
                   + (film.layer ? std::to_string(*film.layer + 1) : std::string("null")) + "}";
        };
        return "{\"unit\": \"m²K/W\", \"outside\": " + face(wall.outside)
               + ", \"inside\": " + face(wall.inside) + "}";
    }

    // --- text ---

    void printText(const std::vector<Composite> &composites)
    {
        const std::vector<std::string> heads = {
            "Composite", withUnit("Uo", unitOf(m_units.Uo)), withUnit("Cw", unitOf(m_units.Cw)),
            "e",         withUnit("Lo", unitOf(m_units.Lo)), "Layers",
        };
        std::vector<std::vector<std::string>> rows;
        for (const Composite &c : composites) {
            const TShownResults &r = c.view.Results;
            if (c.incomplete()) {
                // An unreadable composite shows "-" for its layer count. One whose material is
                // missing still shows how many layers it has.
                rows.push_back({c.view.Name, "-", "-", "-", "-",
                                c.unreadable.empty() ? std::to_string(c.reading.Layers.size())
                                                     : std::string("-")});
            } else {
                rows.push_back({c.view.Name, r.UoText, r.CwText, r.eText, r.LoText,
                                std::to_string(c.reading.Layers.size())});
            }
        }
        std::vector<size_t> widths(heads.size());
        // Each column is as wide as its widest cell, head included, counted in characters.
        for (size_t k = 0; k < heads.size(); ++k) {
            widths[k] = displayWidth(heads[k]);
            for (const auto &row : rows)
                widths[k] = std::max(widths[k], displayWidth(row[k]));
        }
        // The first column is left-aligned and the others right-aligned, two spaces apart. A
        // non-empty mark goes after the last column.
        const auto line = [&](const std::vector<std::string> &cells, std::string_view mark) {
            std::string s = padRight(cells[0], widths[0]);
            for (size_t k = 1; k < cells.size(); ++k)
                s += "  " + padLeft(cells[k], widths[k]);
            if (!mark.empty())
                s += "  " + std::string(mark);
            m_out << s << '\n';
        };
        line(heads, "");
        for (size_t n = 0; n < rows.size(); ++n)
            line(rows[n], incompleteMark(composites[n]));

        // The sections follow the table in this order: check, then dynamic, then profile.
        if (m_o.check)
            printCheckText(composites);
        if (m_o.dynamic) {
            for (const Composite &c : composites)
                printDynamicText(c);
        }
        if (m_o.profile) {
            for (const Composite &c : composites)
                printProfileText(c);
        }
    }

    // The table's mark after an incomplete composite's row.
    static std::string_view incompleteMark(const Composite &c)
    {
        // Tested first because an unreadable composite has no layers and so no missing list. The
        // returned literals have static storage, so the string_view stays valid.
        if (!c.unreadable.empty())
            return "incomplete: cannot be read";
        return c.incomplete() ? "incomplete: a material is missing" : "";
    }

    void printCheckText(const std::vector<Composite> &composites)
    {
        m_out << "\nLayer-stack check:\n";
        for (const Composite &c : composites) {
            // An unreadable composite has no findings worth showing. Without this test it would
            // wrongly read as fit.
            if (!c.unreadable.empty()) {
                m_out << c.view.Name << ": cannot be read.\n";
                continue;
            }
            if (c.findings.empty()) {
                m_out << c.view.Name << ": fit for a load calculation.\n";
                continue;
            }
            m_out << c.view.Name << ": " << c.findings.size()
                  << (c.findings.size() == 1 ? " problem" : " problems") << '\n';
            for (const LayerFinding &f : c.findings)
                m_out << "  " << LayerProblemName(f.kind) << ": " << f.message << '\n';
        }
    }

    void printDynamicText(const Composite &c)
    {
        m_out << "\nDynamic thermal properties of \"" << c.view.Name << "\" (EN ISO 13786, period "
              << exactNumber(m_o.period) << " h):\n";
        const Dynamic d = dynamicOf(c);
        if (!d.properties) {
            m_out << "  not available: " << d.error << '\n';
            return;
        }
        const DynamicProperties &p = *d.properties;
        m_out << "  " << filmsText(c, d.wall) << '\n';
        const auto row = [&](const std::string &label, const std::string &value) {
            m_out << "  " << padRight(label, 40) << value << '\n';
        };
        const auto shift = [](double hours) { return Format("%0.2f h", {hours}); };
        // These values are printed in fixed metric units whatever --imperial says; only the
        // profile uses the run's units.
        row("steady-state transmittance U", Format("%0.4f W/m²K", {p.U}));
        row("periodic thermal transmittance |Y12|", Format("%0.4f W/m²K", {p.transmittance.modulus})
                                                        + ", time shift "
                                                        + shift(p.transmittance.timeShift));
        row("time lag (outside to inside)", shift(p.timeLag));
        row("decrement factor f = |Y12| / U", Format("%0.4f", {p.decrementFactor}));
        row("inside admittance Y11", Format("%0.4f W/m²K", {p.insideAdmittance.modulus})
                                         + ", time shift " + shift(p.insideAdmittance.timeShift));
        row("outside admittance Y22", Format("%0.4f W/m²K", {p.outsideAdmittance.modulus})
                                          + ", time shift " + shift(p.outsideAdmittance.timeShift));
        row("inside areal heat capacity κ1", Format("%0.2f kJ/m²K", {p.insideHeatCapacity}));
        row("outside areal heat capacity κ2", Format("%0.2f kJ/m²K", {p.outsideHeatCapacity}));
        m_out << "  The inside is the face of the last layer. A negative time shift is a lag.\n";
    }

    void printProfileText(const Composite &c)
    {
        const std::string unit = " " + m_temperature.label;
        m_out << "\nTemperature profile of \"" << c.view.Name << "\" (inside air "
              << m_temperature.text(m_temperature.held(*m_o.inside)) << unit << ", outside air "
              << m_temperature.text(m_temperature.held(*m_o.outside)) << unit << "):\n";
        const Profile p = profileOf(c);
        if (!p.profile) {
            m_out << "  not available: " << p.error << '\n';
            return;
        }
        const TemperatureProfile &t = *p.profile;
        std::vector<std::string> labels;
        size_t width = 0;
        // The labels are built in a first pass so that the second pass can pad them all to the
        // widest one.
        for (size_t b = 0; b < t.boundaries.size(); ++b) {
            labels.push_back(boundaryLabel(c, p.wall, b));
            width = std::max(width, displayWidth(labels.back()));
        }
        for (size_t b = 0; b < t.boundaries.size(); ++b) {
            std::string line = "  " + padRight(labels[b], width) + "  "
                               + padLeft(m_temperature.text(t.boundaries[b]), 7) + unit;
            // Both marks test independently, so one boundary can carry both.
            if (b == t.outsideSurfaceIndex)
                line += "  outside surface";
            if (b == t.insideSurfaceIndex)
                line += "  inside surface";
            m_out << line << '\n';
        }
        // Built once, because both the condensation line and the dew point line quote it.
        const std::string condensationRsi = exactNumber(t.condensationRsi) + " m²K/W";
        m_out << "  " << filmsText(c, p.wall) << '\n'
              << "  heat flux " << m_flux.text(t.heatFlux) << ' ' << m_flux.label
              << "; inside surface " << m_temperature.text(t.insideSurface) << unit
              << " with the inside surface resistance " << exactNumber(t.Rsi) << " m²K/W\n"
              << "  surface condensation and mould (EN ISO 13788, inside surface resistance "
              << condensationRsi << "): inside surface "
              << m_temperature.text(t.condensationSurface) << unit << ", temperature factor fRsi "
              << Format("%0.3f", {t.condensationFRsi}) << '\n';
        if (p.dewPoint) {
            m_out << "  dew point of the inside air at " << exactNumber(*m_o.rh)
                  << " % RH: " << m_temperature.text(p.dewPoint->temperature) << unit
                  << "; the inside surface at " << condensationRsi << " "
                  << (BelowDewPoint(t.condensationSurface, *p.dewPoint)
                          ? "is below it: condensation"
                          : "stays above it")
                  << '\n';
        }
    }

    // --- CSV ---

    void printCsv(const std::vector<Composite> &composites)
    {
        // Each layer gets its own line repeating the composite's columns. Lines end in CRLF.
        const TLayerColumns &columns = m_units.Columns;
        const std::vector<std::string> heads = {
            "composite",
            withUnit("Uo", unitOf(m_units.Uo)),
            withUnit("Cw", unitOf(m_units.Cw)),
            "e",
            withUnit("Lo", unitOf(m_units.Lo)),
            "layers",
            "layer",
            "material",
            "found",
            withUnit("L", columns.UnitLabel(lcThickness)),
            withUnit("R", columns.UnitLabel(lcResistance)),
            withUnit("k", columns.UnitLabel(lcConductivity)),
            withUnit("ro", columns.UnitLabel(lcDensity)),
            withUnit("Cp", columns.UnitLabel(lcSpecificHeat)),
            "complete",
        };
        const auto line = [&](const std::vector<std::string> &cells) {
            for (size_t k = 0; k < cells.size(); ++k)
                m_out << (k ? "," : "") << csvField(cells[k]);
            m_out << "\r\n";
        };
        line(heads);
        for (const Composite &c : composites) {
            const TShownResults &r = c.view.Results;
            std::vector<std::string> head
                = {c.view.Name, r.UoText, r.CwText,
                   r.eText,     r.LoText, std::to_string(c.reading.Layers.size())};
            if (c.incomplete())
                head = {c.view.Name, "", "", "", "", c.unreadable.empty() ? head.back() : ""};
            const char *complete = c.incomplete() ? "no" : "yes";
            // A composite without layers still gets one line: its six composite cells, blank layer
            // cells, and the complete flag in the last column.
            if (c.reading.Layers.empty()) {
                std::vector<std::string> cells = head;
                cells.resize(heads.size());
                cells.back() = complete;
                line(cells);
            }
            for (size_t i = 0; i < c.reading.Layers.size(); ++i) {
                // view.Rows must have at least as many rows as the reading has layers.
                const TTableRow &row = c.view.Rows[i];
                std::vector<std::string> cells = head;
                cells.insert(cells.end(), {row.Text[lcNumber], row.Text[lcDescription],
                                           c.reading.Layers[i].MaterialFound ? "yes" : "no",
                                           row.Text[lcThickness], row.Text[lcResistance],
                                           row.Text[lcConductivity], row.Text[lcDensity],
                                           row.Text[lcSpecificHeat], complete});
                line(cells);
            }
        }
    }

    // --- JSON ---

    void printJson(const std::vector<Composite> &composites)
    {
        const TLayerColumns &columns = m_units.Columns;
        m_out << "{\n  \"program\": \"strativo-calc\",\n  \"units\": {\"system\": "
              << (m_o.imperial ? "\"imperial\"" : "\"metric\"")
              << ", \"Uo\": " << jsonString(unitOf(m_units.Uo))
              << ", \"Cw\": " << jsonString(unitOf(m_units.Cw))
              << ", \"Lo\": " << jsonString(unitOf(m_units.Lo))
              << ", \"L\": " << jsonString(columns.UnitLabel(lcThickness))
              << ", \"R\": " << jsonString(columns.UnitLabel(lcResistance))
              << ", \"k\": " << jsonString(columns.UnitLabel(lcConductivity))
              << ", \"ro\": " << jsonString(columns.UnitLabel(lcDensity))
              << ", \"Cp\": " << jsonString(columns.UnitLabel(lcSpecificHeat));
        // The temperature and heat-flux units are given only when the profile uses them.
        if (m_o.profile)
            m_out << ", \"temperature\": " << jsonString(m_temperature.label)
                  << ", \"heat_flux\": " << jsonString(m_flux.label);
        m_out << "},\n  \"composites\": [";
        for (size_t n = 0; n < composites.size(); ++n) {
            m_out << (n ? ",\n" : "\n");
            printJsonComposite(composites[n]);
        }
        // An empty list closes on the same line as "[]".
        m_out << (composites.empty() ? "]\n}\n" : "\n  ]\n}\n");
    }

    static std::string jsonList(const std::vector<std::string> &texts)
    {
        std::string s = "[";
        for (size_t i = 0; i < texts.size(); ++i)
            s += (i ? ", " : "") + jsonString(texts[i]);
        return s + "]";
    }

    static std::string jsonPeriodic(const PeriodicValue &v)
    {
        return "{\"modulus\": " + jsonReal(v.modulus)
               + ", \"time_shift_h\": " + jsonReal(v.timeShift) + "}";
    }

    void printJsonComposite(const Composite &c)
    {
        const TShownResults &r = c.view.Results;
        const std::string in = "      ";
        // The results of an incomplete composite are not given.
        const auto result = [&](const std::string &text) {
            // A text that is not a JSON number, such as an empty result, also becomes null.
            return c.incomplete() ? std::string("null") : jsonNumber(text);
        };
        m_out << "    {\n"
              << in << "\"name\": " << jsonString(c.view.Name) << ", \"complete\": "
              << (c.incomplete() ? "false" : "true") << ",\n";
        // Only an unreadable composite carries an error. A missing material shows in "missing"
        // instead.
        if (!c.unreadable.empty())
            m_out << in << "\"error\": " << jsonString(c.unreadable) << ",\n";
        m_out << in << "\"Uo\": " << result(r.UoText) << ", \"Cw\": " << result(r.CwText)
              << ", \"e\": " << result(r.eText) << ", \"Lo\": " << result(r.LoText) << ",\n"
              << in << "\"layers\": [";
        for (size_t i = 0; i < c.reading.Layers.size(); ++i) {
            const TTableRow &row = c.view.Rows[i];
            m_out << (i ? ",\n" : "\n") << in << "  {\"number\": " << i + 1
                  << ", \"material\": " << jsonString(row.Text[lcDescription])
                  << ", \"found\": " << (c.reading.Layers[i].MaterialFound ? "true" : "false")
                  << ", \"L\": " << jsonNumber(row.Text[lcThickness])
                  << ", \"R\": " << jsonNumber(row.Text[lcResistance])
                  << ", \"k\": " << jsonNumber(row.Text[lcConductivity])
                  << ", \"ro\": " << jsonNumber(row.Text[lcDensity])
                  << ", \"Cp\": " << jsonNumber(row.Text[lcSpecificHeat]) << ", \"source\": "
                  << (i < c.sources.size() && c.sources[i] ? jsonString(*c.sources[i]) : "null")
                  << "}";
        }
        m_out << (c.reading.Layers.empty() ? "],\n" : "\n" + in + "],\n");
        m_out << in << "\"missing\": " << jsonList(c.reading.Missing) << ",\n"
              << in << "\"notes\": " << jsonList(c.reading.Notes);
        // With --check on, an unreadable composite gets null while a readable one gets a list,
        // which is empty when it is fit.
        if (m_o.check && !c.unreadable.empty()) {
            m_out << ",\n" << in << "\"check\": null";
        } else if (m_o.check) {
            m_out << ",\n" << in << "\"check\": [";
            for (size_t i = 0; i < c.findings.size(); ++i) {
                const LayerFinding &f = c.findings[i];
                m_out << (i ? ", " : "") << "{\"problem\": " << jsonString(LayerProblemName(f.kind))
                      << ", \"layer\": "
                      << (f.layer ? std::to_string(*f.layer + 1) : std::string("null"))
                      << ", \"message\": " << jsonString(f.message) << "}";
            }
            m_out << "]";
        }
        if (m_o.dynamic) {
            const Dynamic d = dynamicOf(c);
            m_out << ",\n" << in << "\"dynamic\": ";
            if (!d.properties) {
                m_out << "{\"error\": " << jsonString(d.error) << "}";
            } else {
                const DynamicProperties &p = *d.properties;
                // Dynamic values go out at full precision through jsonReal, not rounded as in the
                // table, and in metric units.
                m_out << "{\"period_h\": " << jsonReal(p.period) << ", \"U\": " << jsonReal(p.U)
                      << ",\n"
                      << in << "  \"surface_resistances\": " << jsonFilms(d.wall) << ",\n"
                      << in << "  \"transmittance\": " << jsonPeriodic(p.transmittance)
                      << ", \"time_lag_h\": " << jsonReal(p.timeLag)
                      << ", \"decrement_factor\": " << jsonReal(p.decrementFactor) << ",\n"
                      << in << "  \"inside_admittance\": " << jsonPeriodic(p.insideAdmittance)
                      << ", \"outside_admittance\": " << jsonPeriodic(p.outsideAdmittance) << ",\n"
                      << in << "  \"inside_heat_capacity\": " << jsonReal(p.insideHeatCapacity)
                      << ", \"outside_heat_capacity\": " << jsonReal(p.outsideHeatCapacity) << "}";
            }
        }
        if (m_o.profile) {
            const Profile p = profileOf(c);
            m_out << ",\n" << in << "\"profile\": ";
            if (!p.profile) {
                m_out << "{\"error\": " << jsonString(p.error) << "}";
            } else {
                const TemperatureProfile &t = *p.profile;
                m_out << "{\"boundaries\": [";
                for (size_t b = 0; b < t.boundaries.size(); ++b)
                    m_out << (b ? ", " : "") << jsonReal(m_temperature.shown(t.boundaries[b]));
                m_out << "],\n"
                      << in << "  \"outside_surface\": "
                      << jsonReal(m_temperature.shown(t.outsideSurface))
                      << ", \"inside_surface\": " << jsonReal(m_temperature.shown(t.insideSurface))
                      << ", \"heat_flux\": " << jsonReal(m_flux.shown(t.heatFlux)) << ",\n"
                      << in << "  \"surface_resistances\": " << jsonFilms(p.wall) << ",\n"
                      << in << "  \"condensation_Rsi\": " << jsonReal(t.condensationRsi)
                      << ", \"condensation_inside_surface\": "
                      << jsonReal(m_temperature.shown(t.condensationSurface))
                      << ", \"fRsi\": " << jsonReal(t.condensationFRsi);
                if (p.dewPoint) {
                    m_out << ",\n"
                          << in << "  \"rh\": " << jsonReal(*m_o.rh) << ", \"dew_point\": "
                          << jsonReal(m_temperature.shown(p.dewPoint->temperature))
                          << ", \"condensation\": "
                          << (BelowDewPoint(t.condensationSurface, *p.dewPoint) ? "true" : "false");
                }
                m_out << "}";
            }
        }
        // No comma or newline follows. printJson puts the separators between composites.
        m_out << "\n    }";
    }

    const Options &m_o;
    const TDesignerUnits &m_units;
    std::ostream &m_out;
    // The run's temperature unit, used both to convert the entered inside and outside temperatures
    // and to show the results.
    DisplayUnit m_temperature;
    DisplayUnit m_flux;
};

} // namespace

void PrintReport(const Options &options, const TDesignerUnits &units, std::ostream &out,
                 const std::vector<Composite> &composites)
{
    // The Printer lives only for this call, so the references it keeps are valid throughout.
    Printer(options, units, out).print(composites);
}

} // namespace CalcCli

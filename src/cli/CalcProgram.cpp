#include "CalcProgram.h"

#include "CompositeData.h"
#include "FileIO.h"
#include "Format.h"
#include "IdfExport.h"
#include "IniText.h"
#include "InputRanges.h"
#include "LayerChecks.h"
#include "NumberText.h"
#include "SurfaceFilms.h"
#include "TemperatureProfile.h"
#include "ThermalDynamics.h"
#include "TxAppPaths.h"
#include "TxVerInfo.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *CalcName = "strativo-calc";

constexpr const char *UsageText = R"(Usage: strativo-calc [OPTION]... [NAME]...
Recalculates wall composites exactly as the Strativo composite designer does on reading them
and prints their results: overall heat transfer coefficient Uo, mean heat capacity Cw,
resistance fraction e (Ri/Rt), overall thickness Lo and the number of layers. Without a NAME,
every composite of the composites database, in sorted order.

Files:
  --materials FILE     the materials database (default: materials.dat in the shared data
                       folder of the installation, "<maker folder>/Common Files/")
  --composites FILE    the composites database (default: composition.dat there)

Output:
  --imperial           show every value in imperial units (default: metric)
  --json               print JSON with every layer's values (shape: see the README)
  --csv                print CSV, one row per layer
  --idf                write the composites as EnergyPlus input (Material, Material:NoMass and
                       Construction objects, SI units, surface films left out); a composite
                       that cannot be exported whole is reported and left out (exit status 5)
  --output FILE        write the output to FILE (replaced atomically) instead of standard
                       output
  --check              report layer stacks that a load calculation cannot work with; the exit
                       status is 1 when any is found
  --dynamic            add the periodic thermal properties (EN ISO 13786) of each composite
  --period H           their period in hours (default 24); implies --dynamic
  --profile            add the steady-state temperature profile; needs --inside and --outside
  --inside T           inside air temperature (degrees C, or F with --imperial)
  --outside T          outside air temperature
  --rh PERCENT         relative humidity of the inside air, for its dew point; surface
                       condensation is judged with EN ISO 13788's inside surface resistance
                       0.25 m²K/W
  --no-surface-films   for --profile and --dynamic: add no surface resistance at a face that
                       has no surface layer (default: EN ISO 6946's Rse 0.04 and Rsi 0.13
                       m²K/W, and the output says so)

Changing the composites database:
  --refresh            recalculate every composite with the current materials and write the
                       composites database back as the designer's Refresh does (sorted, in
                       the program's own format); a composite that cannot be read or lacks
                       a material is reported on standard error and left as stored (exit
                       status 6). Nothing is written when a value is out of range.

  --help               show this text and exit
  --version            show the version and exit

A composite that lacks a material, or (when not named) has a layer line that cannot be read,
is marked incomplete in every output and its results are not given; the others are
calculated as ever. Values outside the physical bounds (k 0 or 0.0001 to 1000 W/mK, ro 0 to
25000 kg/m3, cp 0 to 20 kJ/kgK, R 0 to 100 m2K/W per layer, temperatures above -273.15 and up
to 500 C) are refused.

Exit status: 0 done; 1 --check found problems; 2 the command line is wrong; 3 an input file,
a named composite or a value out of range cannot be used (nothing is written); 4 the
composites database or the output file cannot be written; 5 --idf left out a composite it
cannot export; 6 a composite is incomplete (a missing material, a line that cannot be read).
Where several apply, the highest of 1, 5 and 6.
)";

class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An input that cannot be used: the run stops before anything is written.
class InputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Values outside the physical bounds were found: the run stops before anything is written.
struct OutOfRange
{};

struct Options
{
    std::string materials;
    std::string composites;
    bool imperial = false;
    bool json = false;
    bool csv = false;
    bool check = false;
    bool dynamic = false;
    bool profile = false;
    bool refresh = false;
    bool idf = false;
    bool noSurfaceFilms = false;
    std::string output;
    bool help = false;
    bool version = false;
    double period = 24;
    std::optional<double> inside;
    std::optional<double> outside;
    std::optional<double> rh;
    std::vector<std::string> names;
};

double numberArgument(const std::string &option, const std::string &text)
{
    try {
        return ParseNumber(text);
    } catch (const EConvertError &) {
        throw UsageError(option + ": '" + text + "' is not a number");
    }
}

Options parseOptions(const std::vector<std::string> &args)
{
    Options o;
    bool namesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (namesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            namesOnly = true;
            continue;
        }
        // "--option value" or "--option=value".
        std::string option = arg;
        std::optional<std::string> attached;
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            option = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }
        const auto value = [&]() -> std::string {
            if (attached)
                return *attached;
            if (i + 1 >= args.size())
                throw UsageError(option + " needs a value");
            return args[++i];
        };
        const auto flag = [&](bool &target) {
            if (attached)
                throw UsageError(option + " takes no value");
            target = true;
        };
        if (option == "--materials")
            o.materials = value();
        else if (option == "--composites")
            o.composites = value();
        else if (option == "--output") {
            o.output = value();
            if (o.output.empty())
                throw UsageError("--output needs a file name");
        } else if (option == "--idf")
            flag(o.idf);
        else if (option == "--period") {
            o.period = numberArgument(option, value());
            o.dynamic = true;
        } else if (option == "--inside")
            o.inside = numberArgument(option, value());
        else if (option == "--outside")
            o.outside = numberArgument(option, value());
        else if (option == "--rh")
            o.rh = numberArgument(option, value());
        else if (option == "--imperial")
            flag(o.imperial);
        else if (option == "--json")
            flag(o.json);
        else if (option == "--csv")
            flag(o.csv);
        else if (option == "--check")
            flag(o.check);
        else if (option == "--dynamic")
            flag(o.dynamic);
        else if (option == "--profile")
            flag(o.profile);
        else if (option == "--refresh")
            flag(o.refresh);
        else if (option == "--no-surface-films")
            flag(o.noSurfaceFilms);
        else if (option == "--help")
            flag(o.help);
        else if (option == "--version")
            flag(o.version);
        else
            throw UsageError("unknown option " + option);
    }
    if (o.help || o.version)
        return o;
    if (o.json && o.csv)
        throw UsageError("--json and --csv cannot both be given");
    if (o.idf) {
        // The export is SI and carries no results of its own to add to.
        for (const auto &[given, name] : {std::pair{o.json, "--json"},
                                          {o.csv, "--csv"},
                                          {o.check, "--check"},
                                          {o.dynamic, "--dynamic or --period"},
                                          {o.profile, "--profile"},
                                          {o.refresh, "--refresh"},
                                          {o.imperial, "--imperial"}}) {
            if (given)
                throw UsageError(std::string("--idf cannot be combined with ") + name);
        }
    }
    if (o.refresh && !o.names.empty())
        throw UsageError("--refresh rewrites every composite; it takes no composite names");
    if (!(o.period > 0) || !std::isfinite(o.period))
        throw UsageError("--period must be a positive number of hours");
    if (o.profile && (!o.inside || !o.outside))
        throw UsageError("--profile needs --inside and --outside");
    if (!o.profile && (o.inside || o.outside || o.rh))
        throw UsageError("--inside, --outside and --rh belong to --profile");
    if (o.noSurfaceFilms && !o.profile && !o.dynamic)
        throw UsageError("--no-surface-films belongs to --profile and --dynamic");
    if (o.rh && !(*o.rh > 0 && *o.rh <= 100))
        throw UsageError("--rh must be above 0 and at most 100 (percent)");
    return o;
}

// A file the run reads must be there: a missing or unreadable database would read as empty.
void requireReadable(const std::string &file, const char *what)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        throw InputError(file + ": the " + what + " database does not exist");
    if (S_ISDIR(st.st_mode))
        throw InputError(file + ": the " + what + " database is a folder, not a file");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InputError(file + ": the " + what + " database cannot be read");
    ::close(fd);
}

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
    s.append(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    return s;
}

std::string padLeft(std::string_view text, size_t width)
{
    std::string s(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    s.append(text);
    return s;
}

std::string withUnit(const std::string &name, const std::string &unit)
{
    return unit.empty() ? name : name + " (" + unit + ")";
}

// The shortest text that reads back as the same double; empty for a value that is not finite.
std::string exactNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[32];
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
            for (int k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(text.substr(i, size_t(length)));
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
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (!digits())
        return "null";
    if (i < text.size() && text[i] == '.') {
        ++i;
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
    return i == text.size() ? std::string(text) : std::string("null");
}

std::string jsonReal(double value)
{
    return jsonNumber(exactNumber(value));
}

// --- CSV -------------------------------------------------------------------------------------

std::string csvField(std::string_view text)
{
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

// --- The composites of a run -----------------------------------------------------------------

struct Composite
{
    TCompositeReading reading;
    TCompositeView view;
    std::vector<LayerFinding> findings;
    // Each layer's material's source text, for --json; none for a missing material.
    std::vector<std::optional<std::string>> sources;
    // Why a layer line cannot be read; empty when the composite was read. Such a composite has
    // no layers and no results.
    std::string unreadable;

    // A composite that cannot be read, or whose layers lack a material, has no results that
    // could be trusted: they are not given.
    bool incomplete() const { return !unreadable.empty() || !reading.Missing.empty(); }
    // Why the results are not given, for the places they would go.
    std::string whyIncomplete() const
    {
        if (!unreadable.empty())
            return "the composite cannot be read";
        std::string missing;
        for (const std::string &name : reading.Missing)
            missing += (missing.empty() ? "" : ", ") + name;
        return "the composite is incomplete (missing: " + missing + ")";
    }
};

// A composite whose layer line cannot be read: its name and why, nothing else.
Composite unreadableComposite(const std::string &name, const ECompositeLineError &error)
{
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
        if (!layer.MaterialFound)
            continue;
        std::vector<std::string> found = MaterialRangeProblems(layer.Values);
        // A conductivity out of range would only be reported twice through its resistance.
        if (found.empty() && layer.Values.R == 0) {
            if (const auto derived = DerivedResistanceProblem(layer.Thickness, layer.Values.k))
                found.push_back(*derived);
        }
        for (const std::string &problem : found) {
            problems.push_back(materialsFile + ": composite \"" + reading.Name + "\", layer "
                               + std::to_string(i + 1) + " \"" + layer.Material + "\": " + problem);
        }
    }
    return problems;
}

// The layers of a composite as the metric table holds them, whatever units are shown: the
// profile and the dynamic properties are calculated from the same layers as the results, and
// only shown in the run's units (the blank row of an empty table is no layer).
std::vector<WallLayer> layerValues(const Composite &c)
{
    const auto &metric = c.view.MetricLayers;
    return {metric.begin(), metric.begin() + std::ptrdiff_t(c.reading.Layers.size())};
}

// A unit of a quantity kind in the run's unit system.
struct DisplayUnit
{
    std::string label;
    std::string format;
    double offset = 0;
    double factor = 1;

    DisplayUnit(TUnitsType kind, bool imperial, int base = 0)
    {
        GetUnitsInfo(kind, imperial ? ImperialUnits(kind) : MetricUnits(kind), base, label, offset,
                     factor, format);
    }
    double shown(double value) const { return double(ToDisplay(offset, factor, value)); }
    double held(double value) const { return double(FromDisplay(offset, factor, value)); }
    std::string text(double value) const { return Format(format, {shown(value)}); }
};

struct Profile
{
    FilmedWall wall; // the layers the profile is of
    std::optional<TemperatureProfile> profile;
    std::optional<DewPoint> dewPoint;
    std::string error;
};

struct Dynamic
{
    FilmedWall wall;
    std::optional<DynamicProperties> properties;
    std::string error;
};

class Printer
{
public:
    Printer(const Options &options, const TDesignerUnits &units, std::ostream &out)
        : m_o(options), m_units(units), m_out(out), m_temperature(utTemperature, options.imperial),
          m_flux(utDutyRate, options.imperial)
    {}

    void print(const std::vector<Composite> &composites)
    {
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
        if (c.incomplete()) {
            d.error = c.whyIncomplete();
            return d;
        }
        try {
            d.wall = WithSurfaceFilms(layerValues(c), filmUse());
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
            const double inside = m_temperature.held(*m_o.inside);
            const double outside = m_temperature.held(*m_o.outside);
            p.wall = WithSurfaceFilms(layerValues(c), filmUse());
            p.profile = CalcTemperatureProfile(p.wall.layers, inside, outside);
            if (m_o.rh)
                p.dewPoint = CalcDewPoint(inside, *m_o.rh);
        } catch (const std::invalid_argument &e) {
            p.profile.reset();
            p.error = e.what();
        }
        return p;
    }

    SurfaceFilmUse filmUse() const
    {
        return m_o.noSurfaceFilms ? SurfaceFilmUse::LayersOnly
                                  : SurfaceFilmUse::StandardWhereMissing;
    }

    // The label of a boundary of the profile: the outside air, between two layers, the inside
    // air.
    static std::string boundaryLabel(const Composite &c, const FilmedWall &wall, size_t boundary)
    {
        if (boundary == 0)
            return "outside air";
        if (boundary == wall.layers.size())
            return "inside air";
        const auto name = [&](size_t i) {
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
                return s + exactNumber(film.R) + " m²K/W (layer " + std::to_string(*film.layer + 1)
                       + " \"" + c.reading.Layers[*film.layer].Material + "\")";
            case FaceFilmSource::Standard:
                return s + exactNumber(film.R) + " m²K/W (EN ISO 6946 standard value: no " + side
                       + " surface layer)";
            case FaceFilmSource::None:
                break;
            }
            return s + "none (no " + side + " surface layer; --no-surface-films)";
        };
        return "surface resistances: " + face(wall.outside, "outside") + ", "
               + face(wall.inside, "inside");
    }

    static std::string jsonFilms(const FilmedWall &wall)
    {
        const auto face = [](const FaceFilm &film) {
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
                rows.push_back({c.view.Name, "-", "-", "-", "-",
                                c.unreadable.empty() ? std::to_string(c.reading.Layers.size())
                                                     : std::string("-")});
            } else {
                rows.push_back({c.view.Name, r.UoText, r.CwText, r.eText, r.LoText,
                                std::to_string(c.reading.Layers.size())});
            }
        }
        std::vector<size_t> widths(heads.size());
        for (size_t k = 0; k < heads.size(); ++k) {
            widths[k] = displayWidth(heads[k]);
            for (const auto &row : rows)
                widths[k] = std::max(widths[k], displayWidth(row[k]));
        }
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
        if (!c.unreadable.empty())
            return "incomplete: cannot be read";
        return c.incomplete() ? "incomplete: a material is missing" : "";
    }

    void printCheckText(const std::vector<Composite> &composites)
    {
        m_out << "\nLayer-stack check:\n";
        for (const Composite &c : composites) {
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
        for (size_t b = 0; b < t.boundaries.size(); ++b) {
            labels.push_back(boundaryLabel(c, p.wall, b));
            width = std::max(width, displayWidth(labels.back()));
        }
        for (size_t b = 0; b < t.boundaries.size(); ++b) {
            std::string line = "  " + padRight(labels[b], width) + "  "
                               + padLeft(m_temperature.text(t.boundaries[b]), 7) + unit;
            if (b == t.outsideSurfaceIndex)
                line += "  outside surface";
            if (b == t.insideSurfaceIndex)
                line += "  inside surface";
            m_out << line << '\n';
        }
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
            if (c.reading.Layers.empty()) {
                std::vector<std::string> cells = head;
                cells.resize(heads.size());
                cells.back() = complete;
                line(cells);
            }
            for (size_t i = 0; i < c.reading.Layers.size(); ++i) {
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
        if (m_o.profile)
            m_out << ", \"temperature\": " << jsonString(m_temperature.label)
                  << ", \"heat_flux\": " << jsonString(m_flux.label);
        m_out << "},\n  \"composites\": [";
        for (size_t n = 0; n < composites.size(); ++n) {
            m_out << (n ? ",\n" : "\n");
            printJsonComposite(composites[n]);
        }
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
            return c.incomplete() ? std::string("null") : jsonNumber(text);
        };
        m_out << "    {\n"
              << in << "\"name\": " << jsonString(c.view.Name) << ", \"complete\": "
              << (c.incomplete() ? "false" : "true") << ",\n";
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
        m_out << "\n    }";
    }

    const Options &m_o;
    const TDesignerUnits &m_units;
    std::ostream &m_out;
    DisplayUnit m_temperature;
    DisplayUnit m_flux;
};

void reportReading(const TCompositeReading &reading, std::ostream &err)
{
    for (const std::string &note : reading.Notes)
        err << CalcName << ": warning: " << note << '\n';
    if (!reading.Missing.empty()) {
        err << CalcName << ": Materials Database Error in composite \"" << reading.Name
            << "\": The following materials are missing, use the Materials Editor to correct:\n";
        for (const std::string &name : reading.Missing)
            err << "  " << name << '\n';
    }
}

} // namespace

std::string SharedDataFolderFor(const std::string &programFile)
{
    const std::string folder
        = WithTrailingSeparator(std::filesystem::path(programFile).parent_path().string());
    return MakerFolderOf(folder, ProgramFilesFolderOf()) + "Common Files/";
}

int RunCalc(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
            const std::string &programFile)
{
    Options o;
    try {
        o = parseOptions(args);
    } catch (const UsageError &e) {
        err << CalcName << ": " << e.what() << "\nTry 'strativo-calc --help'.\n";
        return ceUsage;
    }
    if (o.help) {
        out << UsageText;
        return ceOk;
    }
    if (o.version) {
        try {
            const TVerInfoRes info(programFile);
            out << CalcName << " (" << info.ProductNameText() << ") " << info.FileVersionText()
                << '\n';
            return ceOk;
        } catch (const std::exception &e) {
            err << CalcName << ": " << e.what() << '\n';
            return ceBadInput;
        }
    }

    const std::string folder = SharedDataFolderFor(programFile);
    if (o.materials.empty())
        o.materials = folder + "materials.dat";
    if (o.composites.empty())
        o.composites = folder + "composition.dat";

    // The output must not take the place of a database it was made from.
    for (const auto &[file, what] :
         {std::pair{o.materials, "materials"}, {o.composites, "composites"}}) {
        std::error_code error;
        if (!o.output.empty() && std::filesystem::equivalent(o.output, file, error)) {
            err << CalcName << ": --output " << o.output << " is the " << what
                << " database; give another file\n";
            return ceUsage;
        }
    }

    // Temperatures beyond the physical bounds are refused as input, before any file is read.
    if (o.profile) {
        const DisplayUnit temperature(utTemperature, o.imperial);
        // Ten digits: -459.67 °F rather than the conversion's -459.66999999999996.
        const auto bound = [&](double celsius) {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                              temperature.shown(celsius),
                                              std::chars_format::general, 10);
            return std::string(buffer, result.ptr);
        };
        for (const auto &[option, value] :
             {std::pair{"--inside", *o.inside}, {"--outside", *o.outside}}) {
            if (!TemperatureRange.Contains(temperature.held(value))) {
                err << CalcName << ": " << option << ": " << RangeNumber(value) << ' '
                    << temperature.label << " is outside the temperatures taken: above "
                    << bound(TemperatureRange.lo) << ' ' << temperature.label << ", up to "
                    << bound(TemperatureRange.hi) << ' ' << temperature.label << '\n';
                return ceBadInput;
            }
        }
    }

    TDesignerUnits units;
    if (o.imperial)
        units.SetUnitSystem(TUnitSystem::Imperial);
    std::vector<std::string> outOfRange;

    std::vector<Composite> composites;
    std::optional<TMaterialsDatabase> materials;
    try {
        requireReadable(o.materials, "materials");
        requireReadable(o.composites, "composites");
        materials.emplace(o.materials);
        if (o.refresh) {
            // The designer's Refresh, except that a composite that cannot be read or lacks a
            // material keeps what is stored: results calculated without the material would
            // take the place of results calculated with it.
            TCompositesLock lock(o.composites);
            const TCompositesFile file(o.composites);
            const TNameIndex materialNames(materials->ReadNames());
            std::vector<TCompositeRecord> records;
            const std::vector<std::string> all = file.ReadNames();
            composites.reserve(all.size());
            records.reserve(all.size());
            for (const std::string &name : all) {
                TCompositeReading reading = file.Read(name, *materials, materialNames,
                                                      units.Columns.Field(lcThickness));
                if (reading.Error) {
                    composites.push_back(unreadableComposite(name, *reading.Error));
                    continue;
                }
                for (std::string &problem : rangeProblems(reading, o.materials))
                    outOfRange.push_back(std::move(problem));
                TCompositeView view = ShowComposite(reading, units);
                if (reading.Missing.empty())
                    records.push_back(RecordOf(view));
                composites.push_back({std::move(reading), std::move(view), {}, {}, {}});
            }
            // Nothing is written when a value is out of range.
            if (!outOfRange.empty())
                throw OutOfRange();
            lock.WriteAll(records, file);
        } else {
            const TCompositesFile file(o.composites);
            const std::vector<std::string> all = file.ReadNames();
            std::vector<std::string> names;
            for (const std::string &name : o.names) {
                const int index = IndexOfName(all, name);
                if (index < 0)
                    throw InputError(o.composites + ": there is no composite named \"" + name
                                     + "\"");
                // A name given twice is one composite.
                if (IndexOfName(names, all[size_t(index)]) < 0)
                    names.push_back(all[size_t(index)]);
            }
            if (o.names.empty())
                names = all;
            const TNameIndex materialNames(materials->ReadNames());
            composites.reserve(names.size());
            for (const std::string &name : names) {
                TCompositeReading reading = file.Read(name, *materials, materialNames,
                                                      units.Columns.Field(lcThickness));
                if (reading.Error) {
                    // A composite asked for by name is refused as a name that is not there;
                    // among all the others it is marked and the rest go on.
                    if (!o.names.empty())
                        throw *reading.Error;
                    composites.push_back(unreadableComposite(name, *reading.Error));
                    continue;
                }
                for (std::string &problem : rangeProblems(reading, o.materials))
                    outOfRange.push_back(std::move(problem));
                TCompositeView view = ShowComposite(reading, units);
                composites.push_back({std::move(reading), std::move(view), {}, {}, {}});
            }
        }
    } catch (const OutOfRange &) {
        // Reported below with the rest.
    } catch (const InputError &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceBadInput;
    } catch (const EConvertError &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceBadInput;
    } catch (const EIniFileException &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceWriteFailed;
    }

    if (!outOfRange.empty()) {
        for (const std::string &problem : outOfRange)
            err << CalcName << ": " << problem << '\n';
        err << CalcName << ": values outside the physical bounds are not calculated with; "
                           "nothing is written\n";
        return ceBadInput;
    }

    int code = ceOk;
    for (Composite &c : composites) {
        if (!c.unreadable.empty()) {
            err << CalcName << ": " << c.unreadable << '\n';
            if (o.refresh)
                err << CalcName << ": composite \"" << c.view.Name << "\" is left as stored\n";
            if (!o.idf)
                code = std::max<int>(code, ceIncomplete);
            continue;
        }
        reportReading(c.reading, err);
        if (c.incomplete() && !o.idf) {
            if (o.refresh)
                err << CalcName << ": composite \"" << c.view.Name << "\" is left as stored\n";
            code = std::max<int>(code, ceIncomplete);
        }
        if (o.check) {
            c.findings = CheckLayerStack(LayerStackOf(c.reading));
            if (!c.findings.empty())
                code = std::max<int>(code, ceCheckFailed);
        }
        if (o.json) {
            for (const TReadLayer &layer : c.reading.Layers) {
                c.sources.push_back(layer.MaterialFound
                                        ? std::optional(materials->ReadSource(layer.Material))
                                        : std::nullopt);
            }
        }
    }

    std::ostringstream buffer;
    std::ostream &target = o.output.empty() ? out : buffer;
    if (o.idf) {
        TIdfExport idf;
        for (const Composite &c : composites) {
            if (!c.unreadable.empty()) {
                err << CalcName << ": composite \"" << c.view.Name
                    << "\" is not exported, as it cannot be read\n";
                code = ceNotExported;
                continue;
            }
            const std::vector<std::string> reasons
                = idf.Add(IdfInputOf(c.reading, c.view, *materials));
            if (reasons.empty())
                continue;
            err << CalcName << ": composite \"" << c.view.Name
                << "\" is not exported, as EnergyPlus input cannot carry it whole:\n";
            for (const std::string &reason : reasons)
                err << "  " << reason << '\n';
            code = ceNotExported;
        }
        if (idf.Constructions().empty()) {
            err << CalcName << ": no composite to export; nothing is written\n";
            return ceNotExported;
        }
        std::string version;
        try {
            version = TVerInfoRes(programFile).FileVersionText();
        } catch (const std::exception &) {
            // The program file carries no version record: the comment goes without it.
        }
        target << idf.Text({CalcName, version, o.materials, o.composites});
    } else {
        Printer(o, units, target).print(composites);
    }

    if (!o.output.empty()) {
        if (const int error = FileIO::writeFileAtomic(o.output, buffer.view())) {
            err << CalcName << ": Unable to write to " << o.output << ": "
                << FileIO::errorText(error) << '\n';
            return ceWriteFailed;
        }
    }
    out.flush();
    return code;
}

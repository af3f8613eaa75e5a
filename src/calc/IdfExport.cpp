/*
 * Turns composites into EnergyPlus IDF text in two stages. IdfInputOf gathers each layer's
 * material name, values, source text and value problems from a composite reading and its view. Add
 * checks one composite as a whole and splits off its surface films. It builds a pending material
 * with an identity key for each remaining layer and commits them only when no reason to refuse was
 * found, reusing any material whose key was seen before. The export object keeps materials, keys,
 * folded names and constructions across calls, so reuse and unique names hold over every composite
 * added; Text renders that state, materials first, then constructions that refer to materials by
 * index.
 */
#include "IdfExport.h"

#include "CompositeData.h"
#include "LayerChecks.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// A number as IDF takes it: at most 15 significant digits, which keeps every decimal the
// databases hold as it is and drops the noise of unit conversions (840.0000000000001).
std::string number(double value)
{
    char buffer[40];
    // General format with precision 15 turns 840.0000000000001 into "840" while 0.1 stays "0.1".
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

// The value to `digits` significant digits.
std::string significant(double value, int digits)
{
    char buffer[40];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

// Shortest text that reads back as the same double.
std::string shortest(double value)
{
    char buffer[40];
    // With no format argument, to_chars gives the shortest text that parses back to the same
    // double, so 102.5 gives "102.5" and 100 gives "100"; the material keys rely on equal doubles
    // giving equal text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// EnergyPlus compares names without regard to case.
std::string folded(std::string_view text)
{
    // Only ASCII letters are folded; bytes of multibyte UTF-8 characters are left as they are.
    std::string s(text);
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return s;
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    for (const std::string &s : list) {
        if (s == item)
            return true;
    }
    return false;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 character, and drops the blanks the
// cut leaves at the end (the IDF reader would drop them and two names could then meet).
std::string cut(std::string text, std::size_t limit)
{
    if (text.size() > limit) {
        std::size_t end = limit;
        // When the byte at the cut is a continuation byte, end steps back to that character's lead
        // byte so the whole character is dropped; e.g. limit 5 on "abcdé" (é taking bytes 4 and 5)
        // finds a continuation byte at 5, moves end to 4 and keeps "abcd".
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    // Trailing blanks are dropped even when no cut was made.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string layerName(std::size_t index, const IdfLayerInput &layer)
{
    // The index is zero-based, so the first layer is reported as Layer 1.
    return "Layer " + std::to_string(index + 1) + " \"" + layer.Material + "\"";
}

// An IDF field with its comment, aligned as EnergyPlus's own editor writes them.
void field(std::string &out, const std::string &value, bool last, std::string_view comment)
{
    std::string line = "  " + value + (last ? ";" : ",");
    // The value with its separator is padded to 30 bytes so the "!-" comments line up, and a
    // longer one gets a single blank; e.g. "  Brick," is 8 bytes and gets 22 blanks.
    if (line.size() < 30)
        line.append(30 - line.size(), ' ');
    else
        line += ' ';
    out += line + "!- " + std::string(comment) + "\n";
}

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `text` (not ASCII); 0 when there is
// none: a stray continuation byte, an overlong form, a surrogate or a cut sequence.
std::size_t utf8SequenceAt(std::string_view text)
{
    const auto byte = [&](std::size_t i) {
        // Past the end the lambda gives 0, which fails every range check below, so a sequence cut
        // short by the end of the text is rejected.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF; // the range of the second byte
    // C0 and C1 are not accepted as leads because they can only start overlong two-byte forms; the
    // second-byte bounds then exclude overlong forms after E0 and F0, surrogates after ED, and
    // code points above U+10FFFF after F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < lo || byte(1) > hi)
        return 0;
    // The third and fourth bytes, where the length calls for them, must be plain continuation
    // bytes.
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// A comment: the text as far as its first line break, on as many comment lines as it needs to
// keep each within IdfLineLimit bytes, broken at a blank where one lies in the second half of
// the line.
void comment(std::string &out, std::string_view text)
{
    // Only the text before the first CR or LF is kept, so a comment never spans lines; it is made
    // UTF-8 first so that the byte cuts below fall on valid sequences.
    std::string rest = IdfUtf8(text.substr(0, text.find_first_of("\r\n")));
    const std::size_t room = IdfLineLimit - 2; // after "! "
    // A do-while, so an empty text still writes one "! " line.
    do {
        std::size_t end = rest.size();
        // A rest longer than room is cut at room, moved back off continuation bytes, then moved
        // back to the last blank at or before that point if that blank lies past room / 2 (249);
        // otherwise the cut stays mid-word rather than leave a line shorter than half.
        if (end > room) {
            end = room;
            while (end > 0 && continuationByte(rest[end]))
                --end;
            const std::size_t blank = rest.rfind(' ', end);
            if (blank != std::string::npos && blank > room / 2)
                end = blank;
        }
        out += "! " + rest.substr(0, end) + "\n";
        rest.erase(0, end);
        // One blank at the break is dropped so that the next comment line does not start with it.
        if (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
    } while (!rest.empty());
}

} // namespace

IdfCompositeInput IdfInputOf(const TCompositeReading &reading, const TCompositeView &view,
                             TMaterialsDatabase &materials)
{
    IdfCompositeInput input;
    input.Name = view.Name;
    // Layers are paired with view.Rows by position, so the view needs a row for every reading
    // layer.
    for (std::size_t i = 0; i < reading.Layers.size(); ++i) {
        const TReadLayer &layer = reading.Layers[i];
        IdfLayerInput l;
        l.Material = layer.Material;
        l.MaterialFound = layer.MaterialIndex >= 0;
        // A layer counts as found when it has a material index; its value problems are collected
        // only when it has an index but the reading's MaterialFound flag is false, and its source
        // text is read only when that flag is true.
        if (l.MaterialFound && !layer.MaterialFound)
            l.ValueProblems = MaterialValueProblems(layer.Values, false);
        l.Values = view.Rows[i].Values;
        if (layer.MaterialFound)
            l.Source = materials.ReadSource(layer.Material);
        input.Layers.push_back(std::move(l));
    }
    return input;
}

std::string IdfUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // ASCII is copied as is; a valid multibyte sequence is copied whole and the loop skips its
        // remaining bytes.
        if (c < 0x80) {
            out += char(c);
        } else if (const std::size_t length = utf8SequenceAt(text.substr(i))) {
            out.append(text.substr(i, length));
            i += length - 1;
        } else {
            // Any other byte becomes the two-byte form of the Latin-1 character of its value; e.g.
            // a lone 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string IdfName(std::string_view name, std::size_t limit)
{
    const std::string text = IdfUtf8(name);
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The control characters U+0080 to U+009F, which a Latin-1 byte may have given.
        if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size()
            && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // IdfUtf8 writes such a character as C2 followed by a byte from 80 to 9F, so both
            // bytes together become one blank.
            s += ' ';
            ++i;
            continue;
        }
        // Blanks already written before the comma are trimmed and the blank after it is consumed,
        // so "Brick , outer" becomes "Brick - outer".
        if ((c == ',' || c == ';') && i + 1 < text.size() && text[i + 1] == ' ') {
            // "Brick, outer leaf" reads best as "Brick - outer leaf".
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            s += " - ";
            ++i;
        } else if (c == ',' || c == ';' || c == '!') {
            s += '-';
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            s += ' ';
        } else {
            s += c;
        }
    }
    // The reader drops blanks around a field.
    const std::size_t start = s.find_first_not_of(' ');
    s.erase(0, start == std::string::npos ? s.size() : start);
    // cut then drops the trailing blanks, including any that a cut leaves exposed.
    return cut(std::move(s), limit);
}

std::string IdfThicknessText(double thicknessMm)
{
    return shortest(thicknessMm) + "mm";
}

std::string TIdfExport::uniqueName(const std::string &stem, const std::string &tail,
                                   std::vector<std::string> &taken) const
{
    std::string name;
    // Tries the bare name first, then " #2", " #3" and so on. The stem is shortened so that tail
    // and number still fit within IdfNameLimit, and the joined name is cut again for when tail and
    // number alone are longer than that.
    for (int n = 1;; ++n) {
        const std::string number = n == 1 ? "" : " #" + std::to_string(n);
        const std::size_t room = IdfNameLimit - std::min(IdfNameLimit, tail.size() + number.size());
        name = cut(IdfName(stem, room) + tail + number, IdfNameLimit);
        // A stem of only blanks or control characters with an empty tail leaves nothing, so the
        // name falls back to "Unnamed" plus the number.
        if (name.empty())
            name = "Unnamed" + number;
        if (!contains(taken, folded(name)))
            break;
    }
    // The folded form is recorded so that later names must differ from this one without regard to
    // case.
    taken.push_back(folded(name));
    return name;
}

std::vector<std::string> TIdfExport::Add(const IdfCompositeInput &composite)
{
    std::vector<std::string> reasons;
    std::vector<WallLayer> values;
    for (const IdfLayerInput &layer : composite.Layers)
        values.push_back(layer.Values);
    // Both the empty check and the value check run so that all such reasons come back together.
    if (composite.Layers.empty())
        reasons.push_back("It has no layers.");
    try {
        RequireCalculableValues(values);
    } catch (const std::invalid_argument &e) {
        reasons.push_back(e.what());
    }
    // The steps below index values[0] and values[end - 1] and assume calculable values, so they
    // run only once these checks pass.
    if (!reasons.empty())
        return reasons;

    const SurfaceLayers films = FindSurfaceLayers(values);
    // films.outside and films.inside are counts of film layers, so only layers first to end - 1
    // are written; e.g. five layers with one film at each face give first 1 and end 4.
    const std::size_t first = films.outside;
    const std::size_t end = composite.Layers.size() - films.inside;

    // A fixed resistance with a thickness at a face is neither a film (EnergyPlus adds its own,
    // so a Material:NoMass there would count the face twice) nor an air layer, which lies
    // between two layers: written either way it would give a wrong U-value.
    const auto thickFilm = [&](std::size_t i, const char *face) {
        const WallLayer &v = values[i];
        if (v.k == 0 && v.R > 0 && v.L > 0 && composite.Layers[i].MaterialFound)
            reasons.push_back(layerName(i, composite.Layers[i])
                              + ": a fixed resistance with a thickness (" + IdfThicknessText(v.L)
                              + ") at the " + face
                              + " face, where a surface film of no thickness belongs; it is "
                                "not written as a Material:NoMass.");
    };
    // A face layer is checked only when no film was found at that face; the inside check never
    // takes layer 0 again, so a single-layer composite is checked once.
    if (first == 0)
        thickFilm(0, "outside");
    if (end == composite.Layers.size() && end - 1 > 0)
        thickFilm(end - 1, "inside");

    IdfConstruction construction;
    construction.Composite = composite.Name;
    // The film resistances are summed only for the Construction's comment and never enter its
    // Resistance.
    for (std::size_t i = 0; i < first; ++i)
        construction.OutsideFilm += values[i].R;
    for (std::size_t i = end; i < composite.Layers.size(); ++i)
        construction.InsideFilm += values[i].R;

    // A layer ready to be written, held back until the whole composite passes: its material, the
    // key that identifies an equal material, and the two parts of its name.
    struct Pending
    {
        IdfMaterial material;
        std::string key;
        std::string stem, tail;
    };
    std::vector<Pending> layers;
    for (std::size_t i = 0; i < composite.Layers.size(); ++i) {
        const IdfLayerInput &layer = composite.Layers[i];
        const WallLayer &v = layer.Values;
        // The missing-material and value-problem checks cover every layer, films included, so a
        // film with either fault still refuses the composite.
        if (!layer.MaterialFound) {
            reasons.push_back(layerName(i, layer)
                              + ": the material is not in the materials "
                                "database.");
            continue;
        }
        if (!layer.ValueProblems.empty()) {
            std::string problems;
            for (const std::string &problem : layer.ValueProblems)
                problems += (problems.empty() ? "" : "; ") + problem;
            reasons.push_back(layerName(i, layer)
                              + ": the materials database gives it values that cannot be used: "
                              + problems + ".");
            continue;
        }
        if (i < first || i >= end)
            continue;
        Pending p;
        p.material.Material = layer.Material;
        p.material.Source = layer.Source;
        p.stem = layer.Material;
        const std::string thickness = shortest(v.L);
        if (v.k > 0) {
            if (v.L <= 0) {
                reasons.push_back(layerName(i, layer)
                                  + ": a conductive layer of no thickness, which EnergyPlus "
                                    "does not take.");
                continue;
            }
            // Cp is in kJ/kgK, so Cp * 1000 is in J/kgK; a layer with a density and at least 0.1
            // kJ/kgK becomes a Material, and any other conductive layer a Material:NoMass.
            const bool withMass = v.ro > 0 && v.Cp * 1000 >= IdfLeastSpecificHeat;
            // Only a Material carries its thickness; a resistance has no such bound.
            if (withMass && v.L / 1000 > IdfMaxThickness) {
                reasons.push_back(layerName(i, layer) + ": its thickness " + number(v.L)
                                  + " mm is above the most an EnergyPlus Material takes ("
                                  + number(IdfMaxThickness) + " m).");
                continue;
            }
            // Appended piece by piece: the joined form trips a false GCC 12 -Wrestrict warning.
            p.tail = " ";
            p.tail += IdfThicknessText(v.L);
            const double specificHeat = v.Cp * 1000;
            if (withMass) {
                p.material.Kind = IdfMaterialKind::Material;
                p.material.Thickness = v.L / 1000;
                p.material.Conductivity = v.k;
                p.material.Density = v.ro;
                p.material.SpecificHeat = specificHeat;
                // The key joins the kind, the folded material name and every value written, so two
                // layers share a Material only when all of them match; e.g. "brick" and "Brick" at
                // 102.5 mm with equal values share one.
                p.key = "M|" + folded(layer.Material) + "|" + thickness + "|" + shortest(v.k) + "|"
                        + shortest(v.ro) + "|" + shortest(v.Cp);
            } else {
                // EnergyPlus needs a density and a specific heat of at least 100 J/(kg·K) for a
                // Material; without them the layer is its resistance only.
                p.material.Kind = IdfMaterialKind::NoMass;
                p.material.Resistance = ConductiveResistance(v.L, v.k);
                p.material.ConductiveWithoutMass = true;
                // Density and specific heat are not in this key because a Material:NoMass does not
                // carry them.
                p.key = "C|" + folded(layer.Material) + "|" + thickness + "|" + shortest(v.k);
            }
        } else if (v.R > 0) {
            p.material.Kind = IdfMaterialKind::NoMass;
            p.material.Resistance = v.R;
            // L mm × ro kg/m³ × Cp kJ/kgK / 1000 gives kJ/m²K; e.g. 50 mm, 1.2 kg/m³ and 1.0
            // kJ/kgK give 0.06, which Text notes as left out.
            p.material.DroppedHeatCapacity = v.L * v.ro * v.Cp / 1000;
            // The dropped heat capacity is part of the key, so two equal resistances with
            // different capacities stay two objects, each with its own note.
            p.key = "N|" + folded(layer.Material) + "|" + shortest(v.R) + "|"
                    + shortest(p.material.DroppedHeatCapacity);
        } else {
            reasons.push_back(layerName(i, layer) + ": neither a conductivity nor a resistance.");
            continue;
        }
        // This limit covers both a fixed resistance and a conductive layer written without mass.
        if (p.material.Kind == IdfMaterialKind::NoMass
            && p.material.Resistance < IdfLeastResistance) {
            reasons.push_back(layerName(i, layer) + ": its resistance "
                              + number(p.material.Resistance)
                              + " m²K/W is below the least EnergyPlus takes ("
                              + number(IdfLeastResistance) + ").");
            continue;
        }
        // A Material's resistance is its thickness in metres over k; e.g. 0.1025 m / 0.77 W/mK ≈
        // 0.133 m²K/W, summed into the Resistance that gives the U-value in Text.
        construction.Resistance += p.material.Kind == IdfMaterialKind::NoMass
                                       ? p.material.Resistance
                                       : p.material.Thickness / v.k;
        layers.push_back(std::move(p));
    }
    // These two reasons are added only when no layer gave one, so they never appear beside
    // per-layer reasons.
    if (reasons.empty() && layers.empty())
        reasons.push_back("No layer is left once its surface resistances are left out.");
    if (reasons.empty() && layers.size() > IdfMaxLayers)
        reasons.push_back("It has " + std::to_string(layers.size())
                          + " layers besides its surface resistances; an EnergyPlus "
                            "Construction takes at most "
                          + std::to_string(IdfMaxLayers) + ".");
    // Nothing in the export's state has changed up to this point, so a refused composite leaves it
    // as it was.
    if (!reasons.empty())
        return reasons;

    // Whole: now the composite's objects go in.
    for (Pending &p : layers) {
        std::size_t index = 0;
        // Keys and materials grow together, so a new material lands at index, which equals the old
        // key count, and a key found earlier gives the index of the material it named.
        while (index < m_materialKeys.size() && m_materialKeys[index] != p.key)
            ++index;
        if (index == m_materialKeys.size()) {
            p.material.Name = uniqueName(p.stem, p.tail, m_materialNames);
            m_materials.push_back(std::move(p.material));
            m_materialKeys.push_back(p.key);
        }
        construction.Layers.push_back(index);
    }
    // Construction names are checked against their own list, apart from material names.
    construction.Name = uniqueName(composite.Name, "", m_constructionNames);
    m_constructions.push_back(std::move(construction));
    return {};
}

std::string TIdfExport::Text(const IdfHeader &header) const
{
    std::string out;
    // The version and its blank are left out when the version is empty.
    comment(out, "EnergyPlus input written by " + header.Program
                     + (header.Version.empty() ? "" : " " + header.Version) + ".");
    comment(out, "Materials database: " + header.Materials);
    comment(out, "Composites database: " + header.Composites);
    comment(out, "SI units. The composites' surface resistances are left out: EnergyPlus applies "
                 "its own surface films.");
    out += "\n";

    for (const IdfMaterial &m : m_materials) {
        // A material's notes come before its object: its source, then whether it stands in for a
        // conductive layer without mass, then any heat capacity left out.
        if (!m.Source.empty())
            comment(out, "\"" + m.Material + "\": " + m.Source);
        if (m.ConductiveWithoutMass) {
            comment(out, "No density or specific heat (EnergyPlus needs at least "
                             + number(IdfLeastSpecificHeat)
                             + " J/kg-K): written as its resistance only.");
        }
        if (m.DroppedHeatCapacity > 0) {
            comment(out, "A fixed resistance: its heat capacity of " + number(m.DroppedHeatCapacity)
                             + " kJ/m2-K is left out.");
        }
        if (m.Kind == IdfMaterialKind::Material) {
            out += "Material,\n";
            field(out, m.Name, false, "Name");
            field(out, "MediumRough", false, "Roughness");
            field(out, number(m.Thickness), false, "Thickness {m}");
            field(out, number(m.Conductivity), false, "Conductivity {W/m-K}");
            field(out, number(m.Density), false, "Density {kg/m3}");
            field(out, number(m.SpecificHeat), true, "Specific Heat {J/kg-K}");
        } else {
            out += "Material:NoMass,\n";
            field(out, m.Name, false, "Name");
            field(out, "MediumRough", false, "Roughness");
            field(out, number(m.Resistance), true, "Thermal Resistance {m2-K/W}");
        }
        out += "\n";
    }

    for (const IdfConstruction &c : m_constructions) {
        // The U-value goes to 5 significant digits; e.g. a Resistance of 0.4 gives "2.5", and U()
        // gives 0 when Resistance is 0.
        comment(out, "Composite \"" + c.Composite
                         + "\", outside to inside. U-value without "
                           "surface films: "
                         + significant(c.U(), 5)
                         + " W/m2-K (surface resistances "
                           "left out: outside "
                         + number(c.OutsideFilm) + ", inside " + number(c.InsideFilm)
                         + " m2-K/W).");
        out += "Construction,\n";
        // The Name field ends the object with ";" only when there are no layers; otherwise the
        // last layer does.
        field(out, c.Name, c.Layers.empty(), "Name");
        for (std::size_t i = 0; i < c.Layers.size(); ++i) {
            // The indices were set by Add into m_materials, which only grows, so they stay valid.
            field(out, m_materials[c.Layers[i]].Name, i + 1 == c.Layers.size(),
                  i == 0 ? "Outside Layer" : "Layer " + std::to_string(i + 1));
        }
        out += "\n";
    }
    return out;
}

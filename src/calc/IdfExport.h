#pragma once

// Composites as EnergyPlus input (IDF): one Material per distinct conductive layer, one
// Material:NoMass per distinct fixed-resistance layer that is not a surface film (an air layer),
// and one Construction per composite listing those layers from the outside inwards. Everything
// is in SI units.
//
// Thickness belongs to a layer in a composite but to the material in IDF, so a Material is
// named after the material and the layer's thickness ("Brick - outer leaf 102.5mm") and a
// material used at two thicknesses becomes two Materials. A Material:NoMass carries only a
// resistance, which does not depend on the thickness; it is named after the material alone.
// Every distinct object is written once however many layers or composites use it.
//
// Every text is written as UTF-8: a name or source text that is not valid UTF-8 has its other
// bytes read as Latin-1 characters (as the JSON output reads them). A comment longer than an
// IDF line takes (IdfLineLimit) goes on as many comment lines as it needs.
//
// Names: ", " and "; " become " - ", any other comma or semicolon "-", and "!" (which starts a
// comment in IDF) "-"; control characters become blanks. A name is cut to IdfNameLimit bytes
// (at a character boundary; a Material keeps its thickness at the end). EnergyPlus compares
// names without regard to case; a name that would equal an earlier one that way gets " #2",
// " #3", ... (cut so that it still fits).
//
// Surface resistances at the composite's faces (the outermost and innermost layers that
// FindSurfaceLayers gives) are left out: the simulation applies its own films. A comment before
// each Construction says so and gives the composite's U-value without them. Any other fixed
// resistance, one of no thickness next to a film included, is an air layer and is written.
//
// A composite is exported whole or not at all: one with a missing material, a material whose
// values the materials database gives as no number, a value that is not a finite number or is
// negative, a layer with neither conductivity nor resistance, a conductive
// layer of no thickness or thicker than a Material takes (IdfMaxThickness), a fixed resistance
// with a thickness at a face, a resistance below EnergyPlus's least (0.001 m²K/W), no layer left
// once its films are out, or more layers than a Construction takes, is refused with the reasons.

#include "WallCalc.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TMaterialsDatabase;
struct TCompositeReading;
struct TCompositeView;

// The longest object name EnergyPlus reads, in bytes.
inline constexpr std::size_t IdfNameLimit = 100;
// The most layers an EnergyPlus Construction lists.
inline constexpr std::size_t IdfMaxLayers = 10;
// EnergyPlus's least resistance of a Material:NoMass, m²K/W.
inline constexpr double IdfLeastResistance = 0.001;
// EnergyPlus's least specific heat of a Material, J/(kg·K).
inline constexpr double IdfLeastSpecificHeat = 100;
// The thickest Material EnergyPlus reads, m.
inline constexpr double IdfMaxThickness = 3.0;
// The longest line EnergyPlus reads, in characters; a line here never has more bytes.
inline constexpr std::size_t IdfLineLimit = 500;

// One layer of a composite to export.
struct IdfLayerInput
{
    std::string Material;      // the material's name as the composite gives it
    bool MaterialFound = true; // false: the materials database has no such material
    WallLayer Values;          // L mm, k W/mK, R m²K/W, ro kg/m³, Cp kJ/kgK
    std::string Source;        // the material's source text; may be empty
    // What is wrong with the values the materials database gives the layer ("k=0,77 is not a
    // number"); such a layer has none of them. Empty when they are usable.
    std::vector<std::string> ValueProblems = {};
};

struct IdfCompositeInput
{
    std::string Name;
    std::vector<IdfLayerInput> Layers; // outermost first
};

// The layers of a composite as the designer's layer table holds them (its values in base units,
// with the table's rounding, as the composite's results were calculated from them), each with
// its material's source text from `materials`.
IdfCompositeInput IdfInputOf(const TCompositeReading &reading, const TCompositeView &view,
                             TMaterialsDatabase &materials);

// The text as UTF-8: every valid UTF-8 sequence as it is, any other byte as the Latin-1
// character of its value.
std::string IdfUtf8(std::string_view text);

// An IDF object name for a text: the replacements and the cut described above, without the
// numbering.
std::string IdfName(std::string_view text, std::size_t limit = IdfNameLimit);

// The thickness as a name gives it: the shortest text of the value in mm, with "mm"
// ("102.5mm", "100mm").
std::string IdfThicknessText(double thicknessMm);

enum class IdfMaterialKind { Material, NoMass };

struct IdfMaterial
{
    IdfMaterialKind Kind = IdfMaterialKind::Material;
    std::string Name;
    std::string Material;    // the material's name as the first composite using it gives it
    std::string Source;      // the material's source text
    double Thickness = 0;    // m (Material)
    double Conductivity = 0; // W/(m·K) (Material)
    double Density = 0;      // kg/m³ (Material)
    double SpecificHeat = 0; // J/(kg·K) (Material)
    double Resistance = 0;   // m²K/W (Material:NoMass)
    // A Material:NoMass standing in for a conductive layer without density or specific heat.
    bool ConductiveWithoutMass = false;
    // A fixed-resistance layer whose heat capacity a Material:NoMass cannot carry, kJ/m²K.
    double DroppedHeatCapacity = 0;
};

struct IdfConstruction
{
    std::string Name;
    std::string Composite;                  // the composite's name
    std::vector<std::size_t> Layers;        // indices into Materials(), outermost first
    double Resistance = 0;                  // of the listed layers, m²K/W
    double OutsideFilm = 0, InsideFilm = 0; // the surface resistances left out, m²K/W
    double U() const { return Resistance > 0 ? 1 / Resistance : 0; }
};

// What the comment at the head of the file names.
struct IdfHeader
{
    std::string Program;    // "strativo-calc"
    std::string Version;    // the program's version ("" when unknown)
    std::string Materials;  // the materials database's file
    std::string Composites; // the composites database's file
};

class TIdfExport
{
public:
    // Adds the composite. Gives the reasons it cannot be exported, one sentence each, and then
    // adds nothing of it; an empty list when it was added.
    std::vector<std::string> Add(const IdfCompositeInput &composite);

    const std::vector<IdfMaterial> &Materials() const { return m_materials; }
    const std::vector<IdfConstruction> &Constructions() const { return m_constructions; }

    // The IDF text: the head comment, every Material and Material:NoMass, then every
    // Construction with its comment; "\n" line ends, fields commented with their names.
    std::string Text(const IdfHeader &header) const;

private:
    std::string uniqueName(const std::string &base, const std::string &suffix,
                           std::vector<std::string> &taken) const;

    std::vector<IdfMaterial> m_materials;
    std::vector<std::string> m_materialKeys;  // identity of each material, for reuse
    std::vector<std::string> m_materialNames; // folded names taken
    std::vector<IdfConstruction> m_constructions;
    std::vector<std::string> m_constructionNames; // folded names taken
};

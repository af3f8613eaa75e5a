/*
 * Turns a composite's layers into a list of user-facing findings, and recognises the
 * surface-resistance layer at each face. CheckLayerStack first locates the faces with
 * FindSurfaceLayers, then walks the layers from the outside inwards. Each layer's numeric columns
 * go through addValueFindings before any structural check, so a layer is judged on its structure
 * only when every value is finite and non-negative. RequireCalculableValues reuses the same value
 * check to stop a calculation with the first such message. Every message names its layer through
 * layerLabel, so findings read alike.
 */
#include "LayerChecks.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// Pairs a column's name, as the messages print it, with a pointer to the WallLayer member it
// reads, so addValueFindings can check every column in one loop.
struct NamedValue
{
    const char *name;
    double WallLayer::*member;
};

// In the order of the layer table's columns.
constexpr NamedValue layerValues[] = {
    {"thickness", &WallLayer::L}, {"conductivity", &WallLayer::k},   {"resistance", &WallLayer::R},
    {"density", &WallLayer::ro},  {"specific heat", &WallLayer::Cp},
};

// std::to_chars without a format writes the shortest text that reads back as the same double, so a
// message shows exactly the stored value; any such text fits in 32 characters, and NaN and
// infinities come out as words.
std::string numberText(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Counts layers from 1 for the user: index 2 with material Brick gives Layer 3 "Brick", and an
// empty name, as RequireCalculableValues passes, leaves just Layer 3.
std::string layerLabel(std::size_t index, const std::string &material)
{
    std::string label = "Layer " + std::to_string(index + 1);
    if (!material.empty())
        label += " \"" + material + "\"";
    return label;
}

// The findings about the values of one layer that any calculation refuses.
void addValueFindings(std::vector<LayerFinding> &findings, std::size_t index,
                      const std::string &material, const WallLayer &layer)
{
    // A value that is not finite is reported as such even when it is negative (−inf), so each
    // column yields at most one finding and a layer at most five.
    for (const NamedValue &value : layerValues) {
        const double v = layer.*value.member;
        if (!std::isfinite(v))
            findings.push_back({LayerProblem::NotFinite, index,
                                layerLabel(index, material) + ": the " + value.name
                                    + " is not a finite number (" + numberText(v) + ")."});
        else if (v < 0)
            findings.push_back({LayerProblem::Negative, index,
                                layerLabel(index, material) + ": the " + value.name
                                    + " is negative (" + numberText(v) + ")."});
    }
}

std::string twoAtAFace(const std::string &label, const char *face, const std::string &film)
{
    return label + ": two " + face + " surface resistances: it has no thickness and lies at the "
           + face + " face with " + film
           + ", so it counts as an air layer; give an air layer its thickness, or keep one "
             "surface resistance.";
}

} // namespace

const char *LayerProblemName(LayerProblem kind)
{
    switch (kind) {
    case LayerProblem::NoLayers:
        return "no-layers";
    case LayerProblem::NotFinite:
        return "not-finite";
    case LayerProblem::Negative:
        return "negative";
    case LayerProblem::MissingMaterial:
        return "missing-material";
    case LayerProblem::UnreadableValue:
        return "unreadable-value";
    case LayerProblem::NoConductivityOrResistance:
        return "no-conductivity-or-resistance";
    case LayerProblem::ZeroThickness:
        return "zero-thickness";
    case LayerProblem::SurfaceResistanceInMiddle:
        return "surface-resistance-in-middle";
    case LayerProblem::MissingOutsideSurfaceResistance:
        return "missing-outside-surface-resistance";
    case LayerProblem::MissingInsideSurfaceResistance:
        return "missing-inside-surface-resistance";
    case LayerProblem::TwoOutsideSurfaceResistances:
        return "two-outside-surface-resistances";
    case LayerProblem::TwoInsideSurfaceResistances:
        return "two-inside-surface-resistances";
    }
    return "unknown";
}

bool IsSurfaceResistance(const WallLayer &layer)
{
    // R > 0 also fails for NaN, and isfinite rules out an infinite R, so a layer with an unusable
    // resistance is never taken for a face's film.
    return layer.k == 0 && layer.L == 0 && layer.R > 0 && std::isfinite(layer.R);
}

SurfaceLayers FindSurfaceLayers(const std::vector<WallLayer> &layers)
{
    const std::size_t n = layers.size();
    SurfaceLayers faces;
    if (n == 0)
        return faces;
    // One layer per face: a second resistance next to a film is an air layer, not more film,
    // or an air space given by its resistance would vanish into the surface resistance.
    if (IsSurfaceResistance(layers[n - 1]))
        faces.inside = 1;
    // The inside face is decided first, and the outside face needs a layer beyond it, so a
    // one-layer stack that is a surface resistance counts as the inside film only and the two
    // counts never cover the same layer.
    if (n > faces.inside && IsSurfaceResistance(layers[0]))
        faces.outside = 1;
    return faces;
}

std::vector<LayerFinding> CheckLayerStack(const std::vector<CompositeLayer> &layers)
{
    std::vector<LayerFinding> findings;
    const std::size_t n = layers.size();
    if (n == 0) {
        findings.push_back({LayerProblem::NoLayers, std::nullopt, "The composite has no layers."});
        return findings;
    }

    // FindSurfaceLayers takes bare WallLayer values, so they are copied out; a missing material
    // reads as zeros and is therefore never recognised as a face's film.
    std::vector<WallLayer> values;
    values.reserve(n);
    for (const CompositeLayer &layer : layers)
        values.push_back(layer.values);
    const SurfaceLayers faces = FindSurfaceLayers(values);
    // The surface resistances that run on from each face's own one: [1, outsideRunEnd) and
    // [insideRunStart, n - 1).
    std::size_t outsideRunEnd = faces.outside;
    // The outside run grows from layer 1 while layers are found surface resistances, stopping
    // before the inside face's own layer. Example: [Rse, R, brick, R, Rsi] gives outsideRunEnd 2
    // and insideRunStart 3, so layers 1 and 3 (0-based) are each reported as a second resistance
    // at their face.
    if (faces.outside == 1) {
        while (outsideRunEnd < n - faces.inside && layers[outsideRunEnd].materialFound
               && IsSurfaceResistance(values[outsideRunEnd]))
            ++outsideRunEnd;
    }
    std::size_t insideRunStart = n - faces.inside;
    if (faces.inside == 1) {
        // Bounded below by outsideRunEnd, so the two runs never overlap: in a stack of three
        // surface resistances the middle one joins the outside run and is reported once.
        while (insideRunStart > outsideRunEnd && layers[insideRunStart - 1].materialFound
               && IsSurfaceResistance(values[insideRunStart - 1]))
            --insideRunStart;
    }

    // A face whose outermost layer has a missing material, or values that cannot be read, is
    // not judged: the material might well be the surface resistance, and what is wrong with it
    // is reported anyway.
    auto faceFinding = [&](std::size_t index, LayerProblem kind, const char *face) {
        const CompositeLayer &layer = layers[index];
        if (!layer.materialFound || !layer.unreadable.empty())
            return;
        std::string message = std::string("The ") + face + " surface resistance is missing: "
                              + layerLabel(index, layer.material);
        // A fixed resistance with R > 0 that FindSurfaceLayers still refused has a thickness or a
        // non-finite R, so the message reads it as an air gap standing where the film should be.
        if (layer.values.k == 0 && layer.values.R > 0)
            message += " at the " + std::string(face)
                       + " face is an air gap; a surface resistance has no thickness.";
        else
            message
                += std::string(" is the ") + (index == 0 ? "outermost" : "innermost") + " layer.";
        findings.push_back({kind, index, message});
    };

    // The outside face is judged before the per-layer findings and the inside face after them,
    // which keeps the list in reading order.
    if (faces.outside == 0)
        faceFinding(0, LayerProblem::MissingOutsideSurfaceResistance, "outside");

    for (std::size_t i = 0; i < n; ++i) {
        const CompositeLayer &layer = layers[i];
        const std::string label = layerLabel(i, layer.material);
        if (!layer.materialFound) {
            findings.push_back({LayerProblem::MissingMaterial, i,
                                label + ": the material is not in the materials database."});
            // A missing material's zero values would otherwise also trip the no-conductivity
            // check; skipping keeps the layer to this one finding.
            continue;
        }
        if (!layer.unreadable.empty()) {
            // Read as 0: any other finding about the layer would judge values it does not have.
            for (const auto &[what, text] : layer.unreadable)
                findings.push_back({LayerProblem::UnreadableValue, i,
                                    label + ": the " + what + " in the materials database is \""
                                        + text + "\", which is not a number."});
            continue;
        }
        // Counting from here means only this layer's own value findings decide whether its
        // structural checks are skipped.
        const std::size_t before = findings.size();
        addValueFindings(findings, i, layer.material, layer.values);
        if (findings.size() != before)
            continue; // the remaining checks would only restate a value that is already wrong

        const WallLayer &v = layer.values;
        // The else-if chain gives each layer at most one structural finding, the first that
        // applies. The run ranges exclude each face's own film: i >= faces.outside skips layer 0
        // when it is the outside film, and i < n - faces.inside skips the last layer when it is
        // the inside film.
        if (v.k == 0 && v.R == 0)
            findings.push_back(
                {LayerProblem::NoConductivityOrResistance, i,
                 label + ": the layer has neither a conductivity nor a resistance."});
        else if (v.k != 0 && v.L == 0)
            findings.push_back({LayerProblem::ZeroThickness, i,
                                label + ": a conductive layer of zero thickness."});
        else if (i >= faces.outside && i < outsideRunEnd)
            findings.push_back({LayerProblem::TwoOutsideSurfaceResistances, i,
                                twoAtAFace(label, "outside", layerLabel(0, layers[0].material))});
        else if (i >= insideRunStart && i < n - faces.inside)
            findings.push_back(
                {LayerProblem::TwoInsideSurfaceResistances, i,
                 twoAtAFace(label, "inside", layerLabel(n - 1, layers[n - 1].material))});
        else if (IsSurfaceResistance(v) && i >= faces.outside && i < n - faces.inside)
            findings.push_back({LayerProblem::SurfaceResistanceInMiddle, i,
                                label
                                    + ": a surface resistance in the middle of the stack; it "
                                      "belongs at the outside or the inside face."});
    }

    if (faces.inside == 0)
        faceFinding(n - 1, LayerProblem::MissingInsideSurfaceResistance, "inside");
    return findings;
}

void RequireCalculableValues(const std::vector<WallLayer> &layers)
{
    std::vector<LayerFinding> findings;
    // findings.empty() in the loop condition stops at the first layer with any finding, and only
    // the first of that layer's messages is thrown; an empty stack passes without a throw.
    for (std::size_t i = 0; i < layers.size() && findings.empty(); ++i)
        addValueFindings(findings, i, {}, layers[i]);
    if (!findings.empty())
        throw std::invalid_argument(findings.front().message);
}

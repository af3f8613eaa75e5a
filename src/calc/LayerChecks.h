#pragma once

// Checks of a composite's layer stack for what a load calculation cannot work with, and the
// recognition of the surface resistances at the stack's two faces.
//
// A composite lists its layers from the outside face (first) to the inside face (last). Its
// surface resistances are layers of its own: a surface resistance is a fixed-resistance layer
// (k = 0, R > 0) of no thickness, and the one at a face is the outermost or the innermost layer.
// Only that layer is the face's film: a second layer of the kind next to it is an air layer given
// by its resistance alone, and stays a layer of the stack (the check reports the pair, as an air
// layer has a thickness). An air gap is a fixed-resistance layer with a thickness; it belongs
// inside the stack.

#include "WallCalc.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One layer of a composite as read from the databases: the material's name as the layer line
// gives it, whether the materials database holds that material (a missing one reads with zero
// values), and the layer's values in held units.
struct CompositeLayer
{
    std::string material;
    bool materialFound = true;
    WallLayer values;
    // The values the materials database gives as text that is not a number, each read as 0:
    // what the value is ("density") and the text ("1,8").
    std::vector<std::pair<std::string, std::string>> unreadable = {};
};

enum class LayerProblem {
    NoLayers,                   // the composite has no layers at all
    NotFinite,                  // a value is NaN or infinite
    Negative,                   // a value is below zero
    MissingMaterial,            // the materials database has no material of the layer's name
    UnreadableValue,            // a value of the layer's material is not a number
    NoConductivityOrResistance, // k = 0 and R = 0: the layer neither conducts nor resists
    ZeroThickness,              // a conductive layer of no thickness
    SurfaceResistanceInMiddle,  // a surface resistance between two layers instead of at a face
    MissingOutsideSurfaceResistance,
    MissingInsideSurfaceResistance,
    // A surface resistance next to the face's own one: two at one face.
    TwoOutsideSurfaceResistances,
    TwoInsideSurfaceResistances,
};

struct LayerFinding
{
    LayerProblem kind;
    std::optional<std::size_t> layer; // 0-based layer index; none for the stack as a whole
    std::string message;              // one sentence for the user, naming the layer from 1
};

// A stable lower-case identifier of the kind ("surface-resistance-in-middle", ...), for
// machine-readable output.
const char *LayerProblemName(LayerProblem kind);

// Every finding of the stack, in reading order: the outside face first, then each layer from
// the outside inwards, the inside face last. An empty list means the stack is fit for a load
// calculation. A layer whose material is missing is reported once for that; its zero values
// and its place at a face are not reported again. So is a layer with unreadable values, once
// for each of them.
std::vector<LayerFinding> CheckLayerStack(const std::vector<CompositeLayer> &layers);

// True for a surface resistance: a fixed-resistance layer (k = 0) of no thickness with R > 0.
bool IsSurfaceResistance(const WallLayer &layer);

// How many layers at each face make its surface resistance, 0 or 1: the first layer (`outside`)
// and the last layer (`inside`) when it is a surface resistance. The two never share a layer: a
// single surface resistance is the inside face's.
struct SurfaceLayers
{
    std::size_t outside = 0;
    std::size_t inside = 0;
};
SurfaceLayers FindSurfaceLayers(const std::vector<WallLayer> &layers);

// Throws std::invalid_argument with the message of the first value that is not finite or is
// negative. The temperature profile and the dynamic properties refuse such stacks this way.
void RequireCalculableValues(const std::vector<WallLayer> &layers);

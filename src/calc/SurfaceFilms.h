#pragma once

// The surface resistances at a wall's two faces for the temperature profile and the periodic
// properties.
//
// A composite's surface resistances are layers of its own (LayerChecks.h). A face without one
// would put the surface at the air temperature and hide any risk of condensation, so such a
// face gets EN ISO 6946's conventional value instead: Rse 0.04 m²K/W outside, Rsi 0.13 m²K/W
// inside (horizontal heat flow). A caller can ask for none, to see the stack as it stands.
// The U-value the designer shows is the stored layers' sum and is not touched by this.

#include "WallCalc.h"

#include <cstddef>
#include <optional>
#include <vector>

// EN ISO 6946's conventional surface resistances, m²K/W.
inline constexpr double StandardRse = 0.04;
inline constexpr double StandardRsi = 0.13; // horizontal heat flow

// The inside surface resistance EN ISO 13788 assesses surface condensation and mould with,
// m²K/W: higher than the heat-loss film, for corners and furniture that shield the surface.
inline constexpr double CondensationRsi = 0.25;

enum class SurfaceFilmUse {
    StandardWhereMissing, // a face without a surface layer gets the conventional value
    LayersOnly,           // the composite's own layers and nothing more
};

enum class FaceFilmSource {
    Layer,    // the composite's own surface layer at the face
    Standard, // the conventional value, added as the face has no surface layer
    None,     // no surface resistance at the face
};

struct FaceFilm
{
    FaceFilmSource source = FaceFilmSource::None;
    double R = 0;                     // m²K/W
    std::optional<std::size_t> layer; // the composite's layer (0-based) when it is one
};

struct FilmedWall
{
    // The layers to calculate with, outside first: the composite's own, with a conventional
    // surface resistance before the first or after the last where it was added.
    std::vector<WallLayer> layers;
    // For each of `layers`, the composite's layer (0-based) it is; none for an added film.
    std::vector<std::optional<std::size_t>> origin;
    FaceFilm outside, inside;
};

// The composite's layers with the faces' surface resistances as `use` says. Throws
// std::invalid_argument with the first value that is not finite or is negative, or when the
// composite's own layers have no thermal resistance: films alone are no wall.
FilmedWall WithSurfaceFilms(const std::vector<WallLayer> &layers, SurfaceFilmUse use);

// "layer", "standard" or "none", for machine-readable output.
const char *FaceFilmSourceName(FaceFilmSource source);

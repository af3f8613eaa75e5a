/*
 * Builds the layer list that the profile and periodic calculations run on: the composite's own
 * layers, plus a conventional surface resistance at each face where FindSurfaceLayers finds none,
 * when `use` asks for it. It also records where each face's film came from. The stack is validated
 * before anything is added, so added films never let a wall without resistance pass.
 */
#include "SurfaceFilms.h"

#include "LayerChecks.h"

#include <stdexcept>

FilmedWall WithSurfaceFilms(const std::vector<WallLayer> &layers, SurfaceFilmUse use)
{
    RequireCalculableValues(layers);
    // This test runs on the composite's own layers, and after the value check so that a bad value
    // is reported by name; the negated comparison also rejects a NaN Rt.
    if (!(CalcWall(layers, {}).Rt > 0))
        throw std::invalid_argument("The wall has no thermal resistance.");

    const std::size_t n = layers.size();
    const SurfaceLayers faces = FindSurfaceLayers(layers);
    FilmedWall wall;
    const auto face = [&](bool present, std::size_t index, double standard) {
        FaceFilm film;
        if (present) {
            film.source = FaceFilmSource::Layer;
            film.R = layers[index].R;
            film.layer = index;
        } else if (use == SurfaceFilmUse::StandardWhereMissing) {
            film.source = FaceFilmSource::Standard;
            film.R = standard;
        }
        return film;
    };
    wall.outside = face(faces.outside == 1, 0, StandardRse);
    wall.inside = face(faces.inside == 1, n - 1, StandardRsi);

    const auto add = [&](const WallLayer &layer, std::optional<std::size_t> origin) {
        wall.layers.push_back(layer);
        wall.origin.push_back(origin);
    };
    if (wall.outside.source == FaceFilmSource::Standard)
        add(WallLayer{0, 0, StandardRse, 0, 0}, std::nullopt);
    for (std::size_t i = 0; i < n; ++i)
        add(layers[i], i);
    if (wall.inside.source == FaceFilmSource::Standard)
        add(WallLayer{0, 0, StandardRsi, 0, 0}, std::nullopt);
    return wall;
}

const char *FaceFilmSourceName(FaceFilmSource source)
{
    switch (source) {
    case FaceFilmSource::Layer:
        return "layer";
    case FaceFilmSource::Standard:
        return "standard";
    case FaceFilmSource::None:
        return "none";
    }
    return "none";
}

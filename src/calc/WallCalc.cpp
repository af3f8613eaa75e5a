#include "WallCalc.h"

#include <atomic>

namespace {

std::atomic<unsigned long long> runs{0};

} // namespace

unsigned long long CalcWallRuns()
{
    return runs.load(std::memory_order_relaxed);
}

WallResult CalcWall(const std::vector<WallLayer> &layers, const ShownResistance &shownR)
{
    runs.fetch_add(1, std::memory_order_relaxed);
    const size_t n = layers.size();
    WallResult result;
    result.R.resize(n);

    // Layer resistances, Rt and Cw, outside to inside.
    double C = 0;
    for (size_t i = 0; i < n; ++i) {
        const WallLayer &layer = layers[i];
        result.R[i] = LayerResistance(layer);
        result.Rt = result.Rt + result.R[i];
        C = C + layer.L * layer.ro * layer.Cp / 3600;
    }
    result.Uo = result.Rt != 0 ? 1 / result.Rt : 0;
    result.Cw = C;

    // From here R is what the R column shows, as the table is read back.
    result.ShownR = result.R;
    if (shownR)
        for (double &r : result.ShownR)
            r = shownR(r);
    const std::vector<double> &shown = result.ShownR;

    // Distance of each layer's outer boundary from the outside face, summed in row order.
    std::vector<double> above(n);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        above[i] = sum;
        sum = sum + layers[i].L;
    }

    // Overall thickness and capacity moment about the outside face, innermost layer first.
    double M = 0;
    for (size_t a = n; a-- > 0;) {
        const WallLayer &layer = layers[a];
        result.Lo = result.Lo + layer.L;
        const double x = layer.L / 2 + above[a];
        M = M + layer.ro * layer.Cp * layer.L / 3600 * x;
    }
    result.g = result.Cw != 0 ? result.Lo - M / result.Cw : 0;

    // Resistance between the inside face and the capacity centre plane.
    double s = 0;
    for (size_t i = n; i-- > 0;) {
        const double L = layers[i].L;
        s = s + L;
        if (s < result.g) {
            result.Ri = result.Ri + shown[i];
        } else if (s - L <= result.g) {
            if (L != 0)
                result.Ri = result.Ri + (result.g - (s - L)) * shown[i] / L;
            else
                result.Ri = result.Ri + shown[i] / 2;
        }
    }
    result.RiRt = result.Rt != 0 ? result.Ri / result.Rt : 0;
    return result;
}

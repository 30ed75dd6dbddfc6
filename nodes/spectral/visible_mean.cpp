#include "nodes/spectral/visible_mean.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kBandStart = 380.0;
constexpr double kBandEnd = 780.0;

// The value of the segment from `a` to `b` at wavelength `x` inside it.
double along(const math::Vec2d& a, const math::Vec2d& b, double x) {
    return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
}

double meanOfAllPairs(const Spectrum& curve) {
    double sum = 0.0;
    for (const math::Vec2d& pair : curve) sum += pair.y;
    return sum / double(curve.size());
}

}  // namespace

double visibleMean(const Spectrum& curve) {
    if (curve.empty()) return 1.5;
    double integral = 0.0;
    double covered = 0.0;
    for (size_t i = 1; i < curve.size(); ++i) {
        // Pairs keep their source's order, so a segment may run either way.
        math::Vec2d a = curve[i - 1];
        math::Vec2d b = curve[i];
        if (b.x < a.x) std::swap(a, b);
        const double from = std::max(a.x, kBandStart);
        const double to = std::min(b.x, kBandEnd);
        // An endless segment has no line to integrate.
        if (!(to > from) || !std::isfinite(a.x) || !std::isfinite(b.x)) continue;
        integral += 0.5 * (along(a, b, from) + along(a, b, to)) * (to - from);
        covered += to - from;
    }
    return covered > 0.0 ? integral / covered : meanOfAllPairs(curve);
}

}  // namespace qm::vessa_sdk::nodes

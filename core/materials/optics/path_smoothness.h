#pragma once

#include <algorithm>
#include <cmath>

namespace qm::vessa {

// The smoothness of a path made of two segments, each a smoothness in [0, 1] or -1 (or NaN) for
// a segment that has none: the smaller one, lowered by at most half as the larger one leaves 1,
// so a path is never smoother than its roughest segment.
inline float combineFactors(float a, float b) {
    if (a == -1 || std::isnan(a)) return b;
    if (b == -1 || std::isnan(b)) return a;
    const float hi = std::max(a, b), lo = std::min(a, b);
    return lo * std::max(0.5f, 1 - (1 - hi) * (1 - hi));
}

}  // namespace qm::vessa

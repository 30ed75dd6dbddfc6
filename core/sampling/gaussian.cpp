#include "core/sampling/gaussian.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {

float Rng::gaussian(float mean, float deviation) {
    constexpr float kToUnit = 0x1p-32f;
    float v, s;
    // Without the rejection a fifth of all draws (those outside the disc) would be the mean, and
    // a draw at the centre would divide 0 by 0.
    do {
        const float u1 = float(uniformUInt()) * kToUnit;
        const float u2 = float(uniformUInt()) * kToUnit;
        v = 2 * u1 - 1;
        const float w = 2 * u2 - 1;
        s = w * w + v * v;
    } while (s >= 1 || s == 0);
    return mean + deviation * v * std::sqrt(std::max(-2 * std::log(s) / s, 0.0f));
}

bool Gaussian2d::init(float x, float y, float xx, float xy, float yy) {
    centreX = x;
    centreY = y;
    sxx = xx;
    sxy = xy;
    syy = yy;
    return sxx * syy - sxy * sxy > 0;
}

float Gaussian2d::evaluate(float x, float y, float weight) const {
    const float dx = x - centreX, dy = y - centreY;
    const float determinant = sxx * syy - sxy * sxy;
    return weight *
           std::exp(-0.5f / determinant * (sxx * dy * dy + syy * dx * dx - 2 * sxy * dx * dy));
}

}  // namespace qm::vessa

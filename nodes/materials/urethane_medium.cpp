/*
 * Lifts the HSV value of the colour by an amount that grows with translucence, and maps
 * translucence linearly to anisotropy.
 */
#include "nodes/materials/urethane_medium.h"

#include <algorithm>
#include <cmath>

#include "corelib/math_hsv.h"

namespace qm::vessa_sdk::nodes {

UrethaneMedium urethaneMedium(const math::Rgbad& color, double translucence) {
    const double luminance = 0.3 * color.r + 0.59 * color.g + 0.11 * color.b;
    math::Hsvd hsv = math::toHsv(color);
    const double high = hsv.v;
    // A grey of 0.25 at translucence 1 rises to 0.25 + 0.5 * 0.75 * 0.75 = 0.53125. Black and full
    // value stay where they are, since a factor is 0 at both ends.
    hsv.v = std::min(1.0, high + std::sqrt(high) * (1.0 - high) * (1.0 - luminance) * translucence);
    return {math::toRgba(hsv), 1.372 * translucence - 0.49};
}

}  // namespace qm::vessa_sdk::nodes

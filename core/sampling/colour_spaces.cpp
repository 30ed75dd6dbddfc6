/*
 * Converts between XYZ and chromaticity with luminance; the two functions undo each other for
 * colours with nonzero Y.
 */
#include "core/sampling/colour_spaces.h"

#include <cmath>

namespace qm::vessa {

math::Vec3f xyYToXyz(const math::Vec3f& c) {
    if (c.y == 0 || std::isnan(c.y)) return {};
    const float scale = c.z / c.y;
    return {c.x * scale, c.z, (1 - c.x - c.y) * scale};
}

math::Vec3f xyzToXyY(const math::Vec3f& c) {
    const float s = 1 / (c.x + c.y + c.z);
    return {c.x * s, c.y * s, c.y};
}

}  // namespace qm::vessa

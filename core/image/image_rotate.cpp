/*
 * Turns the image about texel (width / 2, height / 2), looking up a source for each target texel
 * so that the turned grid has no holes.
 */
#include <cmath>

#include "core/image/image_float.h"

namespace qm::vessa {

bool ImageFloat::rotate(float angle) {
    ImageFloat rotated;
    if (!rotated.create(size())) return false;
    const double s = std::sin(double(angle)), c = std::cos(double(angle));
    const double cx = double(width / 2), cy = double(height / 2);
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            const double dx = double(x) - cx, dy = double(y) - cy;
            // Nearest source texel, halves away from zero.
            const double sx = std::round(cx + c * dx - s * dy);
            const double sy = std::round(cy + s * dx + c * dy);
            // Checked as doubles before the casts, since converting a negative or too large double
            // to uint32 is undefined.
            const bool inside = sx >= 0 && sy >= 0 && sx < double(width) && sy < double(height);
            rotated.at(x, y) = inside ? at(uint32(sx), uint32(sy)) : 0.0f;
        }
    *this = std::move(rotated);
    return true;
}

}  // namespace qm::vessa

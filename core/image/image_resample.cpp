#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

// Target texel i of n samples the source at i / (n - 1): the outer target texels reach the
// source's outer half-texel positions. A side of one texel samples the centre instead of
// dividing by zero.
float resamplePosition(uint32 i, uint32 n) {
    return n == 1 ? 0.5f : float(i) / float(n - 1);
}

}  // namespace

bool ImageFloat::resampleInto(ImageFloat& out, math::Vec2u size, bool bicubic,
                              bool clampNegative) const {
    if (isEmpty()) return false;
    ImageFloat resampled;
    if (!resampled.create(size)) return false;
    for (uint32 y = 0; y < size.y; ++y) {
        const float v = resamplePosition(y, size.y);
        for (uint32 x = 0; x < size.x; ++x) {
            const float u = resamplePosition(x, size.x);
            float value = bicubic ? sampleBicubic(u, v) : sampleBilinear(u, v);
            if (clampNegative && value < 0) value = 0;
            resampled.at(x, y) = value;
        }
    }
    out = std::move(resampled);
    return true;
}

bool ImageFloat::resampleBilinear(math::Vec2u size) {
    return resampleInto(*this, size, false, false);
}

bool ImageFloat::resampleBicubic(math::Vec2u size, bool clampNegative) {
    return resampleInto(*this, size, true, clampNegative);
}

}  // namespace qm::vessa

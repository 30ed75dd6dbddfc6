#include "core/sampling/colour_spaces.h"

#include <cmath>

#include "corelib/math_hsv.h"

namespace qm::vessa {

math::Vec3f rgbToXyz(const math::Vec3f& c) {
    return {0.4124564f * c.x + 0.3575761f * c.y + 0.1804375f * c.z,
            0.2126729f * c.x + 0.7151522f * c.y + 0.072175f * c.z,
            0.0193339f * c.x + 0.119192f * c.y + 0.9503041f * c.z};
}

math::Vec3f xyzToRgb(const math::Vec3f& c) {
    return {3.2404542f * c.x - 1.5371385f * c.y - 0.4985314f * c.z,
            -0.969266f * c.x + 1.8760108f * c.y + 0.041556f * c.z,
            0.0556434f * c.x - 0.2040259f * c.y + 1.0572252f * c.z};
}

math::Vec3f xyYToXyz(const math::Vec3f& c) {
    if (c.y == 0 || std::isnan(c.y)) return {};
    const float scale = c.z / c.y;
    return {c.x * scale, c.z, (1 - c.x - c.y) * scale};
}

math::Vec3f xyzToXyY(const math::Vec3f& c) {
    const float s = 1 / (c.x + c.y + c.z);
    return {c.x * s, c.y * s, c.y};
}

math::Vec3f hsvToRgb(const math::Vec3f& hsv) {
    const math::Rgbad rgb = math::toRgba(math::Hsvd(hsv.x, hsv.y, hsv.z));
    return {float(rgb.r), float(rgb.g), float(rgb.b)};
}

}  // namespace qm::vessa

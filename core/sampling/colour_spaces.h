#pragma once

#include <cmath>

#include "corelib/math_matrices.h"
#include "corelib/math_vectors.h"

namespace qm::vessa {

// Linear sRGB (D65) and CIE XYZ, by the published 7-digit matrices (row-major, a matrix maps a
// column vector). Inline: the image steps convert every pixel.
inline constexpr math::Mat3f kRgbToXyz(0.4124564f, 0.3575761f, 0.1804375f, 0.2126729f, 0.7151522f,
                                       0.072175f, 0.0193339f, 0.119192f, 0.9503041f);
inline constexpr math::Mat3f kXyzToRgb(3.2404542f, -1.5371385f, -0.4985314f, -0.969266f, 1.8760108f,
                                       0.041556f, 0.0556434f, -0.2040259f, 1.0572252f);

inline math::Vec3f rgbToXyz(const math::Vec3f& c) {
    const float* m = kRgbToXyz.m;
    return {m[0] * c.x + m[1] * c.y + m[2] * c.z, m[3] * c.x + m[4] * c.y + m[5] * c.z,
            m[6] * c.x + m[7] * c.y + m[8] * c.z};
}

inline math::Vec3f xyzToRgb(const math::Vec3f& c) {
    const float* m = kXyzToRgb.m;
    return {m[0] * c.x + m[1] * c.y + m[2] * c.z, m[3] * c.x + m[4] * c.y + m[5] * c.z,
            m[6] * c.x + m[7] * c.y + m[8] * c.z};
}

// (x, y, Y) to XYZ; y of 0 or NaN gives black.
math::Vec3f xyYToXyz(const math::Vec3f& xyY);
// XYZ to (x, y, Y); callers pass colours that are not black.
math::Vec3f xyzToXyY(const math::Vec3f& xyz);

// (hue in degrees, saturation, value) to RGB; any hue is first taken into [0, 360). With chroma
// C = s v, the sector's second component is C (1 - |(hue / 60) mod 2 - 1|), and v - C is added
// to all three.
inline math::Vec3f hsvToRgb(const math::Vec3f& hsv) {
    const float chroma = hsv.y * hsv.z;
    float degrees = hsv.x - 360 * std::floor(hsv.x / 360);
    // Rounding may leave a hue near a whole turn just outside [0, 360).
    if (degrees < 0) degrees += 360;
    if (!(degrees < 360)) degrees = 0;
    const float h = degrees / 60;
    const float x = chroma * (1 - std::fabs(h - 2 * std::floor(h * 0.5f) - 1));
    float r = chroma, g = 0, b = x;  // magenta to red
    if (h < 1) {
        g = x;
        b = 0;
    } else if (h < 2) {
        r = x;
        g = chroma;
        b = 0;
    } else if (h < 3) {
        r = 0;
        g = chroma;
    } else if (h < 4) {
        r = 0;
        g = x;
        b = chroma;
    } else if (h < 5) {
        r = x;
        b = chroma;
    }
    const float offset = hsv.z - chroma;
    return {r + offset, g + offset, b + offset};
}

}  // namespace qm::vessa

#pragma once

#include <algorithm>
#include <cmath>

#include "corelib/math_colors.h"

// Hue, saturation and value of colours. Differences below 1e-12 count as none, so greys have hue
// and saturation 0.
namespace qm::math {

namespace detail {
constexpr double kSmallestChroma = 1e-12;
}

// The hue in degrees, in [0, 360).
inline double hue(const Rgbad& color) {
    const double high = std::max({color.r, color.g, color.b});
    const double chroma = high - std::min({color.r, color.g, color.b});
    if (chroma < detail::kSmallestChroma) return 0.0;
    double degrees;
    if (std::fabs(color.r - high) < detail::kSmallestChroma)
        degrees = 60.0 * (color.g - color.b) / chroma;
    else if (std::fabs(color.g - high) < detail::kSmallestChroma)
        degrees = 60.0 * (color.b - color.r) / chroma + 120.0;
    else
        degrees = 60.0 * (color.r - color.g) / chroma + 240.0;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

inline Hsvd toHsv(const Rgbad& color) {
    const double high = std::max({color.r, color.g, color.b});
    const double chroma = high - std::min({color.r, color.g, color.b});
    return Hsvd(hue(color), chroma < detail::kSmallestChroma ? 0.0 : chroma / high, high);
}

// The opaque colour of a hue in degrees, a saturation and a value. A hue outside [0, 360) is
// first taken into it (-30 is 330), so that a negative one picks a sector and no component
// goes below the value's floor.
inline Rgbad toRgba(const Hsvd& hsv) {
    const double chroma = hsv.v * hsv.s;
    if (chroma < detail::kSmallestChroma) return Rgbad(hsv.v, hsv.v, hsv.v, 1.0);
    double degrees = std::fmod(hsv.h, 360.0);
    if (degrees < 0) degrees += 360.0;
    // A hue just below 0 comes to 360 itself when added to.
    if (degrees >= 360.0) degrees = 0.0;
    const double h = degrees / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = chroma, g = 0.0, b = x;
    if (h < 1) {
        r = chroma, g = x, b = 0.0;
    } else if (h < 2) {
        r = x, g = chroma, b = 0.0;
    } else if (h < 3) {
        r = 0.0, g = chroma, b = x;
    } else if (h < 4) {
        r = 0.0, g = x, b = chroma;
    } else if (h < 5) {
        r = x, g = 0.0, b = chroma;
    }
    const double offset = hsv.v - chroma;
    return Rgbad(r + offset, g + offset, b + offset, 1.0);
}

}  // namespace qm::math

// Comparisons of 8-bit images for the image pipeline's tests.
#pragma once

#include <cstring>

#include "core/vector2d.h"
#include "corelib/math_colors.h"

namespace qm::vessa::testing {

// The same size and the same bytes.
inline bool sameBytes(const Vector2d<math::Rgba8>& a, const Vector2d<math::Rgba8>& b) {
    return a.width == b.width && a.height == b.height &&
           (a.elementCount() == 0 || std::memcmp(a.data, b.data, a.elementCount() * 4) == 0);
}

}  // namespace qm::vessa::testing

#pragma once

#include "corelib/math_vectors.h"

namespace qm::vessa {

// Linear sRGB (D65) and CIE XYZ, by the published 7-digit matrices.
math::Vec3f rgbToXyz(const math::Vec3f& rgb);
math::Vec3f xyzToRgb(const math::Vec3f& xyz);

// (x, y, Y) to XYZ; y of 0 or NaN gives black.
math::Vec3f xyYToXyz(const math::Vec3f& xyY);
// XYZ to (x, y, Y); callers pass colours that are not black.
math::Vec3f xyzToXyY(const math::Vec3f& xyz);

// (hue in degrees, saturation, value) to RGB; any hue is first taken into [0, 360).
math::Vec3f hsvToRgb(const math::Vec3f& hsv);

}  // namespace qm::vessa

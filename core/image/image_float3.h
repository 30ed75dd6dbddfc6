#pragma once

#include "core/vector2d.h"
#include "corelib/math_vectors.h"

namespace qm::vessa {

// An RGB float image: three floats per texel, row-major. Its one operation of its own is the
// array's resize.
struct ImageFloat3 : Vector2d<math::Vec3f> {};

}  // namespace qm::vessa

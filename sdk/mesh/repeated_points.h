#pragma once

#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa::Geometry {

// The distinct positions of `points` in ascending order (x, then y, then z) and, for every point,
// the index of its distinct position. Positions match exactly: -0.0 and 0.0 are one position; a
// NaN component sorts after +infinity and matches NaN only, so NaN points form groups of their
// own. A distinct position holds the values of its first point (-0.0 or 0.0, a NaN's payload).
// False, logged to the developer log, when an array cannot be had.
bool SearchRepeatedPoints(Vector<uint32>& indices, Vector<math::Vec3f>& unique,
                          const Vector<math::Vec3f>& points);

}  // namespace qm::vessa::Geometry

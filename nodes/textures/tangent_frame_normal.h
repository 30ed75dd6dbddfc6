#pragma once

#include "corelib/math_types.h"

// The shading normals the pattern nodes give from the shading point's tangent frame (rows:
// tangent, bitangent, normal). A degenerate mesh can give a frame with a row of zeros or of
// non-finite values, and a material normalising a zero or NaN normal would shade NaN: such frames
// fall back to a usable normal.
namespace qm::vessa_sdk::nodes {

// Row `row` (0 tangent, 1 bitangent, 2 normal) of a frame, as it is.
math::Vec3 frameRow(const math::Mat3& frame, int row);

// The frame's normal row, or (0, 0, 1) when that row is zero or not finite.
math::Vec3 frameNormal(const math::Mat3& frame);

// n.x row0 + n.y row1 + n.z row2, not normalised: the tangent-space normal n carried into the
// frame. frameNormal(frame) when a row of the frame is zero or not finite, or when the result is
// not finite.
math::Vec3 tiltedNormal(const math::Mat3& frame, const math::Vec3& n);

// The tangent-space normal that leans towards `direction` by `deviation`: with n the unit
// direction, (deviation n.x, deviation n.y, deviation n.z + 1 - deviation). A direction of length
// 0, or not finite, has no lean: (0, 0, 1).
math::Vec3 deviatedNormal(const math::Vec3& direction, double deviation);

}  // namespace qm::vessa_sdk::nodes

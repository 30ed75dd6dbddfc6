#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"

// What one triangle of a mesh gives the vertex normals at its corners: its area, its unit face
// normal and its interior angles.
namespace qm::vessa_sdk::nodes {

struct TriangleValues {
    float area = 0.0f;
    // (0, 0, 1) for a triangle too small to have a direction.
    math::Vec3f normal;
    // At the corners a, b and c, in that order.
    float angles[3] = {};
};

// The interior angles of the triangle (a, b, c) of `points` at a, b and c, worked in double
// precision; an angle next to an edge of (near) zero length is 0.
void triangleCornerAngles(float angles[3], uint32 a, uint32 b, uint32 c, const math::Vec3f* points);

// The values of the triangle (a, b, c) of `points`: the area in single precision, the normal of
// (b - a) x (c - a) in double precision.
TriangleValues triangleValues(const math::Vec3u& triangle, const math::Vec3f* points);

}  // namespace qm::vessa_sdk::nodes

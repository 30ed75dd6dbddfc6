#pragma once

#include <cmath>

#include "core/geometry/ray_records.h"
#include "core/world/instance.h"

namespace qm::vessa::mesh_transforms {

// The instance's affine transform (float rows) applied to a position.
inline float3 toWorldPoint(const Instance& instance, const float3& p) {
    const float* m = instance.transformF.m;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
            m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// The same rows applied to a direction.
inline float3 toWorldDirection(const Instance& instance, const float3& d) {
    const float* m = instance.transformF.m;
    return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
            m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

// A normal through the inverse transpose: the columns of the inverse's upper 3 x 3.
inline float3 toWorldNormal(const Instance& instance, const float3& n) {
    const float* m = instance.inverseF.m;
    return {m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
            m[2] * n.x + m[6] * n.y + m[10] * n.z};
}

// Unit length; a vector too short to normalise becomes the signed axis of its largest component.
inline float3 normalizeOrAxis(const float3& v) {
    const float squared = float3::dot(v, v);
    if (squared >= 1.1754944e-38f) return v * (1 / std::sqrt(squared));
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const auto sign = [](float c) { return c < 0 ? -1.0f : 1.0f; };
    if (ax >= ay && ax >= az) return {sign(v.x), 0, 0};
    if (ay >= az) return {0, sign(v.y), 0};
    return {0, 0, sign(v.z)};
}

// The unit normal of the triangle (a, b, c); (0, 0, 1) for a degenerate one.
inline float3 triangleNormal(const float3& a, const float3& b, const float3& c) {
    const float3 n = float3::cross(b - a, c - a);
    const float length = float3::length(n);
    return length < 1e-24f ? float3(0, 0, 1) : n * (1 / length);
}

// A point uniform by area on the triangle (p0, p1, p2) by the square-root warp of (s, t), with
// its barycentric coordinates (b1, b2) and the triangle's unit normal.
inline void sampleTriangle(float2& coordinates, float3& position, float3& normal, const float3& p0,
                           const float3& p1, const float3& p2, float s, float t) {
    const float r = std::sqrt(s);
    const float b1 = (1 - t) * r, b2 = t * r;
    position = p0 * (1 - b1 - b2) + p1 * b1 + p2 * b2;
    normal = triangleNormal(p0, p1, p2);
    coordinates = float2(b1, b2);
}

}  // namespace qm::vessa::mesh_transforms

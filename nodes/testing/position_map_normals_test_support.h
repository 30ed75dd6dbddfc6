// Smooth normals the plain way, as the standard a position table is measured and checked
// against: one standard hash map from each exact position to the weighted sum of the face normals
// of the corners there, summed in corner order.
#pragma once

#include <functional>
#include <span>
#include <unordered_map>

#include "corelib/math_types.h"
#include "nodes/geometry/smooth_normals.h"
#include "nodes/geometry/triangle_values.h"

namespace qm::vessa_sdk::testing {

struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& other) const {
        return x == other.x && y == other.y && z == other.z;
    }
};

struct PositionKeyHash {
    size_t operator()(const PositionKey& key) const {
        // + 0.0f makes -0 and 0, which compare equal, hash alike.
        const std::hash<float> hash;
        return hash(key.x + 0.0f) ^ (hash(key.y + 0.0f) * 31) ^ (hash(key.z + 0.0f) * 997);
    }
};

inline PositionKey keyOf(const math::Vec3f& p) {
    return {p.x, p.y, p.z};
}

inline void positionMapNormals(std::span<const math::Vec3u> triangles,
                               std::span<const math::Vec3f> points, nodes::NormalWeights weights,
                               std::span<math::Vec3f> normals) {
    std::unordered_map<PositionKey, math::Vec3d, PositionKeyHash> sums;
    sums.reserve(points.size());
    for (const math::Vec3u& triangle : triangles) {
        const nodes::TriangleValues values = nodes::triangleValues(triangle, points.data());
        const uint32 corners[3] = {triangle.x, triangle.y, triangle.z};
        for (uint32 k = 0; k < 3; ++k)
            nodes::addCornerNormal(sums[keyOf(points[corners[k]])], values, k, weights);
    }
    for (size_t v = 0; v < points.size(); ++v) {
        const auto found = sums.find(keyOf(points[v]));
        normals[v] = nodes::unitNormal(found == sums.end() ? math::Vec3d() : found->second);
    }
}

}  // namespace qm::vessa_sdk::testing

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "nodes/geometry/triangle_values.h"

// Smooth vertex normals: every vertex gets the weighted sum of the face normals of every triangle
// corner at its position, so vertices split at a seam still share one normal.
namespace qm::vessa_sdk::nodes {

// What a face normal is scaled by before it is summed.
struct NormalWeights {
    bool angle = false;  // the triangle's angle at the corner
    bool area = false;   // the triangle's area
};

// The weights of a `mode` of the smoothNormals node; none for "flat" and for unknown names.
std::optional<NormalWeights> normalWeightsOf(const String& mode);

// Adds the face normal of a triangle's corner to `sum`, times the corner's weight.
inline void addCornerNormal(math::Vec3d& sum, const TriangleValues& values, uint32 corner,
                            NormalWeights weights) {
    double weight = 1.0;
    if (weights.area) weight *= values.area;
    if (weights.angle) weight *= values.angles[corner];
    sum.x += values.normal.x * weight;
    sum.y += values.normal.y * weight;
    sum.z += values.normal.z * weight;
}

// `sum` scaled to unit length, or left as it is when it is (near) zero.
math::Vec3f unitNormal(const math::Vec3d& sum);

// The arrays of one smoothing pass, kept between passes over meshes of the same shape so that
// every motion step reuses them.
struct SmoothNormalsWork {
    std::vector<uint32> vertexBuckets;  // the bucket of each point
    // Bucket b holds corners[bucketStarts[b]] up to corners[bucketStarts[b + 1]], in corner order.
    std::vector<uint32> bucketStarts;
    std::vector<uint32> corners;  // 4 x triangle + corner
    std::vector<TriangleValues> triangles;
};

// Writes into `normals` (one per point) the unit sum of the weighted face normals of the corners
// at each point's position; (0, 0, 0) where no corner lies. A triangle that names a point beyond
// `points` is skipped. `tableSize` is positionTableSize(points.size()); `triangles` has fewer
// than kMaxMeshTriangles entries.
void smoothVertexNormals(std::span<const math::Vec3u> triangles,
                         std::span<const math::Vec3f> points, NormalWeights weights,
                         uint64 tableSize, std::span<math::Vec3f> normals, SmoothNormalsWork& work);

}  // namespace qm::vessa_sdk::nodes

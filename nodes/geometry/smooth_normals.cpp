#include "nodes/geometry/smooth_normals.h"

#include <cmath>

#include "nodes/geometry/position_hash.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Sums shorter than this have no direction to keep.
constexpr double kZeroLength = 1e-64;

bool insidePoints(const math::Vec3u& triangle, uint64 pointCount) {
    return triangle.x < pointCount && triangle.y < pointCount && triangle.z < pointCount;
}

uint32 vertexOf(const math::Vec3u& triangle, uint32 corner) {
    return corner == 0 ? triangle.x : corner == 1 ? triangle.y : triangle.z;
}

// Equal, or unordered (a NaN on either side): such positions share a bucket and a normal.
bool samePosition(const math::Vec3f& a, const math::Vec3f& b) {
    const auto same = [](float u, float v) { return !(u < v) && !(u > v); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

// Files every valid triangle's corners under the bucket of their position. The buckets lie one
// after another in `corners`: a counting pass sizes them, and a fill from the last corner back
// leaves each bucket in corner order with bucketStarts at its first corner.
void fillBuckets(std::span<const math::Vec3u> triangles, uint64 pointCount, uint64 tableSize,
                 SmoothNormalsWork& work) {
    std::vector<uint32>& starts = work.bucketStarts;
    starts.assign(tableSize + 1, 0);
    uint64 cornerCount = 0;
    for (const math::Vec3u& triangle : triangles) {
        if (!insidePoints(triangle, pointCount)) continue;
        for (uint32 k = 0; k < 3; ++k) ++starts[work.vertexBuckets[vertexOf(triangle, k)]];
        cornerCount += 3;
    }
    // Running sums: each start is then the end of its bucket.
    uint32 end = 0;
    for (uint64 b = 0; b < tableSize; ++b) starts[b] = end += starts[b];
    starts[tableSize] = end;
    work.corners.resize(cornerCount);
    for (uint64 t = triangles.size(); t-- > 0;) {
        if (!insidePoints(triangles[t], pointCount)) continue;
        for (uint32 k = 3; k-- > 0;) {
            const uint32 bucket = work.vertexBuckets[vertexOf(triangles[t], k)];
            work.corners[--starts[bucket]] = static_cast<uint32>(4 * t + k);
        }
    }
}

}  // namespace

std::optional<NormalWeights> normalWeightsOf(const String& mode) {
    if (mode == "average") return NormalWeights{false, false};
    if (mode == "angleWeighted") return NormalWeights{true, false};
    if (mode == "areaWeighted") return NormalWeights{false, true};
    if (mode == "angleAndAreaWeighted") return NormalWeights{true, true};
    return std::nullopt;
}

math::Vec3f unitNormal(const math::Vec3d& sum) {
    const double size = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    const double scale = size > kZeroLength ? 1.0 / size : 1.0;
    return {static_cast<float>(sum.x * scale), static_cast<float>(sum.y * scale),
            static_cast<float>(sum.z * scale)};
}

void smoothVertexNormals(std::span<const math::Vec3u> triangles,
                         std::span<const math::Vec3f> points, NormalWeights weights,
                         uint64 tableSize, std::span<math::Vec3f> normals,
                         SmoothNormalsWork& work) {
    const PositionHash hash(points, tableSize);
    work.vertexBuckets.resize(points.size());
    for (uint64 v = 0; v < points.size(); ++v) work.vertexBuckets[v] = hash.bucket(points[v]);
    fillBuckets(triangles, points.size(), tableSize, work);

    work.triangles.resize(triangles.size());
    for (uint64 t = 0; t < triangles.size(); ++t) {
        if (insidePoints(triangles[t], points.size()))
            work.triangles[t] = triangleValues(triangles[t], points.data());
    }

    for (uint64 v = 0; v < points.size(); ++v) {
        const uint32 bucket = work.vertexBuckets[v];
        math::Vec3d sum;
        for (uint32 i = work.bucketStarts[bucket]; i < work.bucketStarts[bucket + 1]; ++i) {
            const uint32 corner = work.corners[i];
            const uint32 t = corner >> 2, k = corner & 3;
            if (!samePosition(points[vertexOf(triangles[t], k)], points[v])) continue;
            addCornerNormal(sum, work.triangles[t], k, weights);
        }
        normals[v] = unitNormal(sum);
    }
}

}  // namespace qm::vessa_sdk::nodes

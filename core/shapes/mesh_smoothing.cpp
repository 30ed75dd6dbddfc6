// Angle-weighted smooth vertex normals that keep hard edges hard: the corners at one position
// fall into sets of faces that meet at no more than the smoothing angle, and every set past a
// vertex's first gets vertices of its own.
#include <algorithm>
#include <cmath>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_arrays.h"
#include "core/shapes/mesh_transforms.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

using namespace mesh_transforms;

namespace {

constexpr uint32 kNone = ~uint32(0);

uint32& cornerOf(math::Vec4u& q, uint32 corner) {
    return corner == 0 ? q.x : corner == 1 ? q.y : corner == 2 ? q.z : q.w;
}

// The corners at every distinct position grouped into sets of compatible faces. A head record
// per position {first set, last set}, then set records {first corner, next set}; the corners of
// a set are chained through `nextCorner` (corner id = polygon * 4 + corner).
struct NormalSets {
    struct Link {
        uint32 first;
        uint32 next;
    };
    Vector<Link> records;
    uint64 heads = 0;
    uint64 sets = 0;
    Vector<uint32> nextCorner;

    bool create(uint64 positions, uint64 polygons) {
        if (!records.create(positions + 4 * polygons)) {
            logDevError("vNormalSetsPerUniqueVertex.create(%llu, %llu) failed.", ull(positions),
                        ull(4 * polygons));
            return false;
        }
        std::fill_n(records.data(), positions, Link{kNone, kNone});
        heads = positions;
        if (!nextCorner.create(4 * polygons)) {
            logDevError("vNextCompatibleNormalVertices.create(%llu) failed.", ull(4 * polygons));
            return false;
        }
        std::fill_n(nextCorner.data(), nextCorner.size(), kNone);
        return true;
    }

    // Files `corner` (face normal f) at position u: after the first member of any set whose face
    // is within `threshold` of f (single linkage), else as a new set of its own.
    void add(uint32 u, uint32 corner, const Vector<float3>& faceNormals, float threshold) {
        const float3& f = faceNormals[corner / 4];
        for (uint32 set = records[u].first; set != kNone; set = records[set].next) {
            for (uint32 m = records[set].first; m != kNone; m = nextCorner[m]) {
                // A NaN angle counts as compatible.
                if (!(std::acos(float3::dot(faceNormals[m / 4], f)) > threshold)) {
                    nextCorner[corner] = nextCorner[m];
                    nextCorner[m] = corner;
                    return;
                }
            }
        }
        const uint32 added = uint32(heads + sets++);
        records[added] = Link{corner, kNone};
        if (records[u].first == kNone)
            records[u].first = added;
        else
            records[records[u].next].next = added;
        records[u].next = added;  // the head's second field is its last set
    }
};

}  // namespace

float Mesh::cornerAngle(const math::Vec4u& q, int corner) const {
    const uint32 index[4] = {q.x, q.y, q.z, q.w};
    const int sides = q.w == q.z ? 3 : 4;
    const float3& p = points[index[corner]];
    const float3 toNext = normalizeOrAxis(points[index[(corner + 1) % sides]] - p);
    const float3 toPrevious = normalizeOrAxis(points[index[(corner + sides - 1) % sides]] - p);
    // Rounding may carry the cosine of unit vectors just past 1.
    return std::acos(std::clamp(float3::dot(toNext, toPrevious), -1.0f, 1.0f));
}

bool Mesh::updateSmoothNormals(float angle) {
    logDevInfo("---> Mesh::updateSmoothNormals");
    const uint64 pointCount = points.size();
    const uint64 polygonCount = quads.size();
    if (!normals.create(pointCount)) {
        logDevError("_vNormals.create(%llu) failed.", ull(pointCount));
        return false;
    }
    std::fill_n(normals.data(), pointCount, float3(0, 0, 0));
    // The corner indices are rewritten below.
    if (!ownElements(quads)) {
        logDevError("vQuads.create(%llu) failed.", ull(polygonCount));
        return false;
    }
    Vector<uint32> distinctOf;
    Vector<math::Vec3f> distinct;
    if (!searchDistinct(distinctOf, distinct, points)) return false;
    NormalSets sets;
    if (!sets.create(distinct.size(), polygonCount)) return false;
    Vector<float3> faceNormals;
    if (!computePerFaceNormals(faceNormals)) {
        logDevError("computePerFaceNormals failed.");
        return false;
    }
    Vector<float> faceAngles;
    if (!faceAngles.create(4 * polygonCount)) {
        logDevError("vFaceAngles.create(%llu) failed", ull(polygonCount));
        logDevError("computePerFaceAngles(%llu) failed.", ull(polygonCount));
        return false;
    }
    for (uint64 j = 0; j < polygonCount; ++j) {
        const int corners = quads[j].w == quads[j].z ? 3 : 4;
        for (int c = 0; c < 4; ++c)
            faceAngles[4 * j + c] = c < corners ? cornerAngle(quads[j], c) : 0;
    }
    for (uint64 j = 0; j < polygonCount; ++j) {
        const int corners = quads[j].w == quads[j].z ? 3 : 4;
        for (int c = 0; c < corners; ++c)
            sets.add(distinctOf[cornerOf(quads[j], c)], uint32(4 * j + c), faceNormals, angle);
    }

    // One normal per set; a vertex that already took another set's normal is split.
    Vector<uint32> sources;
    Vector<float3> addedNormals;
    uint64 added = 0;
    for (uint64 u = 0; u < sets.heads; ++u) {
        for (uint32 set = sets.records[u].first; set != kNone; set = sets.records[set].next) {
            float3 sum(0, 0, 0);
            for (uint32 m = sets.records[set].first; m != kNone; m = sets.nextCorner[m])
                sum = sum + faceNormals[m / 4] * faceAngles[m];
            const float3 n = normalizeOrAxis(sum);
            for (uint32 m = sets.records[set].first; m != kNone; m = sets.nextCorner[m]) {
                math::Vec4u& q = quads[m / 4];
                uint32& corner = cornerOf(q, m % 4);
                const float3 had = normals[corner];
                if (had == float3(0, 0, 0) || had == n) {
                    normals[corner] = n;
                    continue;
                }
                if (added == 0 &&
                    !(sources.create(4 * polygonCount) && addedNormals.create(4 * polygonCount)))
                    continue;
                sources[added] = corner;
                addedNormals[added] = n;
                const bool triangle = q.w == q.z;
                corner = uint32(pointCount + added);
                if (m % 4 == 2 && triangle) q.w = corner;
                ++added;
            }
        }
    }
    if (added == 0) return true;

    // The arrays grow by the split vertices, each a copy of its source with its set's normal.
    const uint64 total = pointCount + added;
    const uint64 uvStride = uvs.size() / pointCount;
    const uint64 tangentStride = tangents.size() / pointCount;
    Vector<float3> grownPoints, grownNormals;
    Vector<float2> grownUvs;
    Vector<float4> grownTangents;
    if (!grownCopy(grownPoints, points, total)) {
        logDevError("vVertices.create(%llu) failed.", ull(total));
        return false;
    }
    if (!grownCopy(grownNormals, normals, total)) {
        logDevError("vNormals.create(%llu) failed.", ull(total));
        return false;
    }
    if (!grownCopy(grownUvs, uvs, total * uvStride)) {
        logDevError("vUVs.create(%llu) failed.", ull(total * uvStride));
        return false;
    }
    if (!tangents.empty() && !grownCopy(grownTangents, tangents, total * tangentStride)) {
        logDevError("_vTangents.create(%llu) failed.", ull(total * tangentStride));
        return false;
    }
    for (uint64 k = 0; k < added; ++k) {
        const uint64 to = pointCount + k, from = sources[k];
        grownPoints[to] = points[from];
        grownNormals[to] = addedNormals[k];
        std::copy_n(uvs.data() + from * uvStride, uvStride, grownUvs.data() + to * uvStride);
        if (!tangents.empty())
            std::copy_n(tangents.data() + from * tangentStride, tangentStride,
                        grownTangents.data() + to * tangentStride);
    }
    points = std::move(grownPoints);
    normals = std::move(grownNormals);
    uvs = std::move(grownUvs);
    if (!tangents.empty()) tangents = std::move(grownTangents);
    return true;
}

}  // namespace qm::vessa

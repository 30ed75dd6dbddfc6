// Angle-weighted smooth vertex normals that keep hard edges hard: the corners at one position
// fall into sets of faces that meet at no more than the smoothing angle, and every set past a
// vertex's first gets vertices of its own.
//
// Every step runs over blocks of faces or of distinct positions on the task pool's threads. The
// results are those of filing the faces one after another on one thread: a position's corners
// are filed in ascending corner id, as that order meets them; a vertex belongs to one position,
// so positions never share what they write; and the split vertices are numbered in the order of
// their positions, as the single thread would number them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_arrays.h"
#include "core/shapes/mesh_transforms.h"
#include "corelib/log_dev.h"
#include "sdk/mesh/parallel_blocks.h"

namespace qm::vessa {

using namespace mesh_transforms;
using Geometry::forEachInBlocks;
using Geometry::kMeshBlock;

namespace {

constexpr uint32 kNone = ~uint32(0);

uint32& cornerOf(math::Vec4u& q, uint32 corner) {
    return corner == 0 ? q.x : corner == 1 ? q.y : corner == 2 ? q.z : q.w;
}

uint32 cornerOf(const math::Vec4u& q, uint32 corner) {
    return corner == 0 ? q.x : corner == 1 ? q.y : corner == 2 ? q.z : q.w;
}

uint32 sidesOf(const math::Vec4u& q) {
    return q.w == q.z ? 3 : 4;
}

// Turns the first `count` values, each a count, into where each one's run starts when the runs
// follow one another, and the value after them into the total, which it returns.
uint64 countsToStarts(Vector<uint32>& values, uint64 count) {
    uint64 total = 0;
    for (uint64 u = 0; u < count; ++u) {
        const uint32 run = values[u];
        values[u] = uint32(total);
        total += run;
    }
    values[count] = uint32(total);
    return total;
}

// The corners of every distinct position (corner id = polygon * 4 + corner), each position's in
// ascending id: the order that filing the faces one after another meets them in.
struct CornersByPosition {
    Vector<uint32> start;  // per position, then the total
    Vector<uint32> corners;

    bool create(const Vector<uint32>& distinctOf, const Vector<math::Vec4u>& quads,
                uint64 positions) {
        Vector<uint32> cursor;
        if (!start.create(positions + 1) || !cursor.create(positions)) {
            logDevError("vCornerStarts.create(%llu) failed.", ull(positions + 1));
            return false;
        }
        const uint64 polygons = quads.size();
        forEachInBlocks(positions + 1, kMeshBlock, [&](uint64 u) { start[u] = 0; });
        forEachInBlocks(polygons, kMeshBlock, [&](uint64 j) {
            for (uint32 c = 0; c < sidesOf(quads[j]); ++c)
                std::atomic_ref(start[distinctOf[cornerOf(quads[j], c)]])
                    .fetch_add(1, std::memory_order_relaxed);
        });
        const uint64 total = countsToStarts(start, positions);
        if (!corners.create(total)) {
            logDevError("vCornersByPosition.create(%llu) failed.", ull(total));
            return false;
        }
        forEachInBlocks(positions, kMeshBlock, [&](uint64 u) { cursor[u] = start[u]; });
        forEachInBlocks(polygons, kMeshBlock, [&](uint64 j) {
            for (uint32 c = 0; c < sidesOf(quads[j]); ++c) {
                const uint32 slot = std::atomic_ref(cursor[distinctOf[cornerOf(quads[j], c)]])
                                        .fetch_add(1, std::memory_order_relaxed);
                corners[slot] = uint32(4 * j + c);
            }
        });
        // The slots were taken in whatever order the threads came; the ids give the order back.
        // A block's faces come in order, so most lists are in order already.
        forEachInBlocks(positions, kMeshBlock, [&](uint64 u) {
            uint32* const first = corners.data() + start[u];
            uint32* const last = corners.data() + start[u + 1];
            if (!std::is_sorted(first, last)) std::sort(first, last);
        });
        return true;
    }
};

// The corners of one position grouped into sets of compatible faces, and the normal of each. A
// position's corners take the slots [first, first + count) of `corners`, and the sets' links
// are kept per slot: a position works within its own stretch of each array.
struct PositionSets {
    const Mesh& mesh;
    const Vector<float3>& faceNormals;
    const Vector<uint32>& corners;  // the corner id in each slot
    Vector<float3>& normals;
    Vector<uint32>& next;   // the slot of the next member of the set (kNone after the last)
    Vector<uint32>& heads;  // the sets' first slots, then kNone when there are fewer sets
    float threshold;
    // The threshold's cosine, when the threshold lies in [0, pi] where the cosine falls.
    std::optional<float> cosine = threshold >= 0 && threshold <= std::numbers::pi_v<float>
                                      ? std::optional<float>(float(std::cos(double(threshold))))
                                      : std::nullopt;

    // Whether faces of unit normals a and b meet at more than the threshold; a NaN angle counts
    // as compatible. Away from the threshold's cosine the cosine alone gives the arc cosine's
    // answer: the angle changes at least as much as its cosine, and a margin of 1e-3 is far past
    // the arc cosine's error of a few units in the last place.
    bool apart(const float3& a, const float3& b) const {
        const float d = float3::dot(a, b);
        if (cosine && d >= -1 && d <= 1) {
            if (d > *cosine + 1e-3f) return false;
            if (d < *cosine - 1e-3f) return true;
        }
        return std::acos(d) > threshold;
    }

    // Files each corner after the first member of any set whose face is within the threshold
    // of its own (single linkage), else as a new set of its own.
    void file(uint32 first, uint32 count) const {
        uint32 sets = 0;
        for (uint32 slot = first; slot < first + count; ++slot) {
            if (!fileIntoASet(slot, first, sets)) {
                next[slot] = kNone;
                heads[first + sets++] = slot;
            }
        }
        if (sets < count) heads[first + sets] = kNone;
    }

    bool fileIntoASet(uint32 slot, uint32 first, uint32 sets) const {
        const float3& f = faceNormals[corners[slot] / 4];
        for (uint32 s = first; s < first + sets; ++s) {
            for (uint32 m = heads[s]; m != kNone; m = next[m]) {
                if (!apart(faceNormals[corners[m] / 4], f)) {
                    next[slot] = next[m];
                    next[m] = slot;
                    return true;
                }
            }
        }
        return false;
    }

    // One normal per set: the members' face normals weighed by their corner angles, summed in
    // chain order. A member whose vertex already took another set's normal is a split:
    // split(corner, vertex, normal) gets it. The number of splits.
    template <class Split>
    uint32 assign(uint32 first, uint32 count, const Split& split) const {
        const Vector<math::Vec4u>& quads = mesh.quads;
        uint32 splits = 0;
        for (uint32 s = first; s < first + count && heads[s] != kNone; ++s) {
            float3 sum(0, 0, 0);
            for (uint32 m = heads[s]; m != kNone; m = next[m]) {
                const uint32 corner = corners[m];
                sum = sum + faceNormals[corner / 4] *
                                mesh.cornerAngle(quads[corner / 4], int(corner % 4));
            }
            const float3 n = normalizeOrAxis(sum);
            for (uint32 m = heads[s]; m != kNone; m = next[m]) {
                const uint32 corner = corners[m];
                const uint32 vertex = cornerOf(quads[corner / 4], corner % 4);
                const float3 had = normals[vertex];
                if (had == float3(0, 0, 0) || had == n) {
                    normals[vertex] = n;
                    continue;
                }
                split(corner, vertex, n);
                ++splits;
            }
        }
        return splits;
    }
};

// The split vertices: the corner that moves to each, the vertex it copies and its normal.
struct Splits {
    Vector<uint32> corners;
    Vector<uint32> sources;
    Vector<float3> normals;

    bool create(uint64 count) {
        if (corners.create(count) && sources.create(count) && normals.create(count)) return true;
        logDevError("vSplitVertices.create(%llu) failed.", ull(count));
        return false;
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
    forEachInBlocks(pointCount, kMeshBlock, [&](uint64 v) { normals[v] = float3(0, 0, 0); });
    Vector<uint32> distinctOf;
    Vector<math::Vec3f> distinct;
    if (!searchDistinct(distinctOf, distinct, points)) return false;
    const uint64 positions = distinct.size();
    CornersByPosition byPosition;
    if (!byPosition.create(distinctOf, quads, positions)) return false;
    Vector<float3> faceNormals;
    if (!computePerFaceNormals(faceNormals)) {
        logDevError("computePerFaceNormals failed.");
        return false;
    }
    const uint64 slots = byPosition.corners.size();
    Vector<uint32> next, heads, splitStart;
    if (!next.create(slots) || !heads.create(slots) || !splitStart.create(positions + 1)) {
        logDevError("vNextCompatibleNormalVertices.create(%llu) failed.", ull(slots));
        return false;
    }
    const PositionSets sets{*this, faceNormals, byPosition.corners, normals, next, heads, angle};
    const auto firstOf = [&](uint64 u) { return byPosition.start[u]; };
    const auto countOf = [&](uint64 u) { return byPosition.start[u + 1] - byPosition.start[u]; };
    forEachInBlocks(positions, kMeshBlock, [&](uint64 u) {
        sets.file(firstOf(u), countOf(u));
        splitStart[u] = sets.assign(firstOf(u), countOf(u), [](uint32, uint32, const float3&) {});
    });
    const uint64 added = countsToStarts(splitStart, positions);
    if (added == 0) return true;

    // The split vertices are numbered position after position. A position with splits assigns
    // its normals again from the start, now noting each split in its place.
    Splits splits;
    if (!splits.create(added)) return false;
    forEachInBlocks(positions, kMeshBlock, [&](uint64 u) {
        if (splitStart[u] == splitStart[u + 1]) return;
        for (uint32 slot = firstOf(u); slot < firstOf(u) + countOf(u); ++slot) {
            const uint32 m = byPosition.corners[slot];
            normals[cornerOf(quads[m / 4], m % 4)] = float3(0, 0, 0);
        }
        uint32 k = splitStart[u];
        sets.assign(firstOf(u), countOf(u), [&](uint32 corner, uint32 vertex, const float3& n) {
            splits.corners[k] = corner;
            splits.sources[k] = vertex;
            splits.normals[k] = n;
            ++k;
        });
    });
    // One thread points the corners at their vertices: a triangle's third corner moves its
    // repeated fourth index along, and a quad's fourth corner may move at the same time.
    if (!ownElements(quads)) {
        logDevError("vQuads.create(%llu) failed.", ull(polygonCount));
        return false;
    }
    for (uint64 k = 0; k < added; ++k) {
        const uint32 m = splits.corners[k];
        math::Vec4u& q = quads[m / 4];
        const bool triangle = q.w == q.z;
        const uint32 vertex = uint32(pointCount + k);
        cornerOf(q, m % 4) = vertex;
        if (m % 4 == 2 && triangle) q.w = vertex;
    }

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
    forEachInBlocks(added, kMeshBlock, [&](uint64 k) {
        const uint64 to = pointCount + k, from = splits.sources[k];
        grownPoints[to] = points[from];
        grownNormals[to] = splits.normals[k];
        std::copy_n(uvs.data() + from * uvStride, uvStride, grownUvs.data() + to * uvStride);
        if (!tangents.empty())
            std::copy_n(tangents.data() + from * tangentStride, tangentStride,
                        grownTangents.data() + to * tangentStride);
    });
    points = std::move(grownPoints);
    normals = std::move(grownNormals);
    uvs = std::move(grownUvs);
    if (!tangents.empty()) tangents = std::move(grownTangents);
    return true;
}

}  // namespace qm::vessa

/*
 * Computes the tangents of one UV channel in two ways. The generator path presents a job to the
 * tangent-space generator through a table of callbacks that recover the job from the context's
 * userData. The fallback path sums per-triangle tangents into per-point arrays, then finishes the
 * points in parallel. Both read UVs and write tangents at the same interleaved index, so jobs that
 * differ only in channel write separate elements of one array.
 */
#include "sdk/prepare/mesh_tangents.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <vector>

namespace qm::vessa_sdk {

namespace {

using math::Vec3f;

// Only the last two indices decide: {0, 1, 2, 2} is a triangle, {0, 1, 2, 3} a quad.
bool isTriangle(const math::Vec4u& polygon) {
    return polygon.w == polygon.z;
}

uint32 pointOf(const math::Vec4u& polygon, uint32 corner) {
    const uint32 indices[4] = {polygon.x, polygon.y, polygon.z, polygon.w};
    return indices[corner];
}

// normalize((P1 − P0) × (P2 − P0)), or (0, 0, 1) for a polygon without area.
Vec3f faceNormal(const MeshTangentJob& job, const math::Vec4u& polygon) {
    // Only the first three corners count, so a bent quad takes the normal of its first triangle.
    // Points (0, 0, 0), (1, 0, 0), (1, 1, 0) give (0, 0, 1).
    const Vec3f& p0 = job.points[polygon.x];
    const Vec3f n = Vec3f::cross(job.points[polygon.y] - p0, job.points[polygon.z] - p0);
    const float length = Vec3f::length(n);
    // Negated so that a NaN length takes the default too; `length < 1e-24f` would let it through.
    if (!(length >= 1e-24f)) return Vec3f(0, 0, 1);
    return n * (1.0f / length);
}

const MeshTangentJob& jobOf(const TangentSpaceContext* context) {
    return *static_cast<const MeshTangentJob*>(context->userData);
}

const math::Vec4u& polygonOf(const TangentSpaceContext* context, uint64 face) {
    return jobOf(context).polygons[face];
}

// With two channels, channel 1 of point 3 is element 3 × 2 + 1 = 7.
uint64 uvIndex(const MeshTangentJob& job, uint32 point) {
    return point * job.channels + job.channel;
}

const TangentSpaceInterface kMeshInterface{
    [](const TangentSpaceContext* context) { return jobOf(context).polygonCount; },
    [](const TangentSpaceContext* context, uint64 face) {
        return isTriangle(polygonOf(context, face)) ? 3u : 4u;
    },
    [](const TangentSpaceContext* context, float out[3], uint64 face, uint32 corner) {
        const Vec3f& p = jobOf(context).points[pointOf(polygonOf(context, face), corner)];
        out[0] = p.x, out[1] = p.y, out[2] = p.z;
    },
    [](const TangentSpaceContext* context, float out[3], uint64 face, uint32 corner) {
        const MeshTangentJob& job = jobOf(context);
        const math::Vec4u& polygon = polygonOf(context, face);
        // No check against normalCount is needed here, because the normals cover every index a
        // polygon uses.
        const Vec3f n =
            job.normals ? job.normals[pointOf(polygon, corner)] : faceNormal(job, polygon);
        out[0] = n.x, out[1] = n.y, out[2] = n.z;
    },
    [](const TangentSpaceContext* context, float out[2], uint64 face, uint32 corner) {
        const MeshTangentJob& job = jobOf(context);
        const math::Vec2f& uv = job.uvs[uvIndex(job, pointOf(polygonOf(context, face), corner))];
        out[0] = uv.x, out[1] = uv.y;
    },
    [](const TangentSpaceContext* context, const float tangent[3], float sign, uint64 face,
       uint32 corner) {
        const MeshTangentJob& job = jobOf(context);
        // Corners that share a point write the same element, so the last call for that point
        // decides its value.
        job.tangents[uvIndex(job, pointOf(polygonOf(context, face), corner))] =
            math::Vec4f(tangent[0], tangent[1], tangent[2], sign);
    },
    // Position, normal and UV are per point.
    [](const TangentSpaceContext* context, uint64 face, uint32 corner) {
        return pointOf(polygonOf(context, face), corner);
    },
};

}  // namespace

bool generateMeshTangents(const MeshTangentJob& job, TangentSpaceScratch& scratch) {
    TangentSpaceContext context{&kMeshInterface, const_cast<MeshTangentJob*>(&job)};
    return generateTangentSpace(context, scratch);
}

void fallbackMeshTangents(const MeshTangentJob& job) {
    std::vector<TangentSums> sums(job.pointCount);
    // Without normals of the mesh, a vertex takes the sum of its polygons' normals.
    std::vector<Vec3f> faceNormals(job.normals ? 0 : job.pointCount);
    const auto corner = [&](uint32 point) {
        return TangentCorner{job.points[point], job.uvs[uvIndex(job, point)]};
    };
    for (uint64 f = 0; f < job.polygonCount; ++f) {
        const math::Vec4u& p = job.polygons[f];
        addTriangleTangents(corner(p.x), corner(p.y), corner(p.z), sums[p.x], sums[p.y], sums[p.z]);
        // A quad is split along the diagonal from x to z, so those two corners take part in both
        // triangles, y and w in one each.
        if (!isTriangle(p))
            addTriangleTangents(corner(p.x), corner(p.z), corner(p.w), sums[p.x], sums[p.z],
                                sums[p.w]);
        if (faceNormals.empty()) continue;
        const Vec3f n = faceNormal(job, p);
        // Unit normals are added, so a polygon's area gives it no extra weight. Stopping at 3 for
        // a triangle keeps its repeated last index from counting twice.
        for (uint32 c = 0; c < (isTriangle(p) ? 3u : 4u); ++c)
            faceNormals[pointOf(p, c)] = faceNormals[pointOf(p, c)] + n;
    }
    // A point past the mesh's normals belongs to no polygon, so has no sums: any normal serves.
    const auto vertexNormal = [&](uint64 v) {
        if (!job.normals) return faceNormals[v];
        return v < job.normalCount ? job.normals[v] : Vec3f(0, 0, 1);
    };
    // Every v writes its own element and only reads the sums, so this loop needs no locking. The
    // loop above adds to points that polygons share and therefore runs on one thread.
    tbb::parallel_for(tbb::blocked_range<uint64>(0, job.pointCount),
                      [&](const tbb::blocked_range<uint64>& range) {
                          for (uint64 v = range.begin(); v != range.end(); ++v)
                              job.tangents[uvIndex(job, uint32(v))] =
                                  finishTangent(vertexNormal(v), sums[v]);
                      });
}

}  // namespace qm::vessa_sdk

// Displacement moves each distinct position once and writes the result to every vertex there,
// so vertices split at seams stay together and the surface does not tear.
#include <algorithm>

#include "core/shapes/mesh.h"
#include "core/shapes/mesh_arrays.h"
#include "core/shapes/mesh_transforms.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

using namespace mesh_transforms;

bool Mesh::displace(DisplacementField& field, bool& normalsUpdated) {
    logDevInfo("---> Mesh::displace");
    normalsUpdated = false;
    if (!settings.displace) return false;
    const uint64 vertexCount = points.size();
    Vector<uint32> distinctOf;
    Vector<math::Vec3f> distinct;
    if (!searchDistinct(distinctOf, distinct, points)) return false;
    // The vertices of every distinct position, in index order: `start` offsets into `members`.
    const uint64 distinctCount = distinct.size();
    Vector<uint32> start, members;
    if (!start.create(distinctCount + 1) || !members.create(vertexCount)) {
        logDevError("listRepeatedVertices.create(%llu, %llu)", ull(distinctCount),
                    ull(vertexCount));
        return false;
    }
    std::fill_n(start.data(), distinctCount + 1, 0u);
    // Counts, summed into the end of every list, then filled back to front: each end moves to
    // its list's beginning, which is the end of the list before.
    for (uint64 v = 0; v < vertexCount; ++v) ++start[distinctOf[v]];
    for (uint64 u = 1; u < distinctCount; ++u) start[u] += start[u - 1];
    for (uint64 v = vertexCount; v-- > 0;) members[--start[distinctOf[v]]] = uint32(v);
    start[distinctCount] = uint32(vertexCount);
    Vector<float3> moved;
    if (!moved.create(vertexCount)) {
        logDevError("vBuildVertices.create(%llu)", ull(vertexCount));
        return false;
    }

    // The frames follow the vertex normals, or the faces' when the mesh has too few.
    Vector<float3> frameNormals;
    if (!frameNormals.create(vertexCount)) {
        logDevError("vFrameNormals.create(%llu)", ull(vertexCount));
        return false;
    }
    const bool ownNormals = normals.size() >= vertexCount;
    for (uint64 v = 0; v < vertexCount; ++v)
        frameNormals[v] = v < normals.size() ? normals[v] : float3(0, 0, 1);
    if (!ownNormals) {
        Vector<float3> faceNormals;
        if (!computePerFaceNormals(faceNormals)) {
            logDevError("computePerFaceNormals failed.");
        } else {
            for (uint64 j = 0; j < quads.size(); ++j) {
                const math::Vec4u& q = quads[j];
                for (uint32 index : {q.x, q.y, q.z}) frameNormals[index] = faceNormals[j];
                if (q.w != q.z) frameNormals[q.w] = faceNormals[j];
            }
        }
    }

    const uint64 uvStride = uvChannelCount();
    const uint64 channels = std::min<uint64>(uvStride, 16);
    for (uint64 u = 0; u < distinctCount; ++u) {
        float2 uv[16] = {};
        float3 sum(0, 0, 0);
        for (uint32 k = start[u]; k < start[u + 1]; ++k) {
            const uint32 v = members[k];
            // The last vertex's UVs stand for the position.
            for (uint64 c = 0; c < channels; ++c) {
                float2 value = uvs[v * uvStride + c];
                if (settings.flipU) value.x = 1 - value.x;
                if (!settings.flipV) value.y = 1 - value.y;
                uv[c] = value;
            }
            sum = sum + frameNormals[v];
        }
        if (settings.flipNormals) sum = float3::negate(sum);
        Frame frame;
        Frame::fromNormal(frame, normalizeOrAxis(sum));
        const float3 p = points[members[start[u]]];
        const float3 offset = field.at(uv, p, frame);
        for (uint32 k = start[u]; k < start[u + 1]; ++k) moved[members[k]] = p + offset;
    }
    points = std::move(moved);
    if (settings.flat || normals.empty()) return true;
    normalsUpdated = updateSmoothNormals(settings.smoothAngle);
    return normalsUpdated;
}

}  // namespace qm::vessa

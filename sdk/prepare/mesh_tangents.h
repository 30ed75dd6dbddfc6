#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/prepare/tangent_space.h"

// Tangents of one UV channel of one motion step of a mesh, in the mesh's own layout: packed
// arrays, the UVs and tangents channel-interleaved (element vertex × channels + channel).
namespace qm::vessa_sdk {

struct MeshTangentJob {
    const math::Vec4u* polygons = nullptr;  // a triangle repeats index 2 as index 3
    uint64 polygonCount = 0;
    const math::Vec3f* points = nullptr;
    uint64 pointCount = 0;                 // every polygon index is below it
    const math::Vec3f* normals = nullptr;  // per point; null: face normals
    uint64 normalCount = 0;                // may stop short of pointCount, past every polygon index
    const math::Vec2f* uvs = nullptr;      // pointCount × channels
    math::Vec4f* tangents = nullptr;       // pointCount × channels
    uint64 channels = 0;
    uint64 channel = 0;
};

// The channel's tangents from the tangent-space generator; false, with nothing written, when no
// polygon has UV area in this channel.
bool generateMeshTangents(const MeshTangentJob& job, TangentSpaceScratch& scratch);

// The channel's tangents per vertex, from the same per-triangle method summed over the polygons
// around each vertex: what a channel gets when the generator fails. A vertex without usable UV
// area around it gets (1, 0, 0, 1).
void fallbackMeshTangents(const MeshTangentJob& job);

}  // namespace qm::vessa_sdk

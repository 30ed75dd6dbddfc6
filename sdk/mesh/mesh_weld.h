#pragma once

#include "corelib/buf_ref.h"
#include "corelib/types.h"
#include "sdk/model/input.h"

namespace qm::vessa_sdk::impl {

// Readies the vertex buffers of a mesh's only motion step: buffers longer than `vertexCount`
// vertices need are trimmed (their coordinates cleaned), and vertices that agree in position,
// normal, every UV channel and every tangent are welded, `polygons` (Vec4u, the mesh's own
// storage) renamed to match. A mesh whose polygons name a vertex past its points, or whose
// normals or tangents do not cover its vertices, is left as it is.
void weldMeshStep(Input* step, const BufRef& polygons, uint32 vertexCount);

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "corelib/buf_ref.h"
#include "corelib/export.h"
#include "corelib/math_boxes.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk {

// An oriented box around `points`: count consecutive float triples from the buffer's pointer
// (stride and offset are not applied) of a Pos3f or Vec3f buffer. Up to `threshold` points get
// the box of least volume, more points the box of their Gaussian fit. An empty buffer or one of
// another type logs an error and gives the identity frame with zero extents.
QM_API math::Obbd computeObb(BufRef points, int64 threshold);

}  // namespace qm::vessa_sdk

// Ready "mesh" nodes for rendering (see the mesh optimizer): false when a mesh fails
// Node::checkMesh. Null nodes are skipped, and a null list is empty.
QM_C_API bool EngineOptimizeMesh(qm::vessa_sdk::interfaces::INode* node);
QM_C_API bool EngineOptimizeMeshes(qm::vessa_sdk::interfaces::INode** nodes, qm::uint32 count);

#pragma once

#include "corelib/buf_ref.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/prepare/update_flags.h"

// Readies changed "mesh" nodes for rendering: the mesh optimizer cleans their buffers, and every
// motion step gets one tangent per point and UV channel, stored in its "tangents" buffer.
namespace qm::vessa_sdk {

// The input's buffer (Input::asBuffer with the same arguments) viewed as float quadruples.
BufRef asVec4fBuffer(Input input, bool evaluate, EvalCtx* ctx = nullptr);

// Preprocesses one mesh. A step with C = UVs / points channels gets C × points tangents (the
// layout the mesh surface reads); tangents of that size are kept unless `force`. A step with no
// UVs, or with UVs that are no whole number of channels (warned), gets an empty tangent buffer.
// False, logged, for a node that is no mesh or that the mesh optimizer refuses.
bool preprocessMesh(Node node, bool force);

// Preprocesses the "mesh" nodes of the list (each once, other nodes skipped) on a worker pool,
// one mesh per task; after a failure no further mesh is started. True when all succeeded.
bool preprocessMeshes(NodeVector nodes, const vessa::UpdateFlags& flags);

}  // namespace qm::vessa_sdk

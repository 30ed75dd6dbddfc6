#pragma once

#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

// Readies the "mesh" nodes among `nodes` for rendering, each once: a triangle list becomes the
// polygon list, and the first motion step's buffers are trimmed and welded. Nodes are handled on
// all hardware threads, each by one worker; the call returns when all are done. False when a
// mesh fails Node::checkMesh (the others are still handled).
bool optimizeMeshes(const NodeVector& nodes);

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

// Validity of the buffers of "mesh" nodes, as one-line reports for hosts and the engine.
namespace qm::vessa_sdk::impl {

// The node's report: empty when it passes (Node::checkMesh).
String checkMesh(vessa_sdk::Node node);
// The non-empty reports, in node order.
StringVector checkMeshes(const NodeVector& nodes);
// One more than the largest vertex index of the mesh's polygons, in unsigned 32-bit arithmetic
// (so 1 without polygons); 0 for a node that is no mesh.
uint32 polygonVertexCount(vessa_sdk::Node node);

}  // namespace qm::vessa_sdk::impl

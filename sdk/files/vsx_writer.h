#pragma once

#include "corelib/file.h"
#include "corelib/string_vector.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk {
class SceneProgress;
}  // namespace qm::vessa_sdk

// Writing a scene as a binary command file: the magic, the header, and per node a create
// command followed by the assign and connect commands of its inputs, in the node's input order.
namespace qm::vessa_sdk::impl {

class Input;
class Node;
class Scene;

// Node types whose nodes, and the connections from them, are never written: the renderer makes
// them afresh from other nodes.
const StringVector& vsxSkippedNodeTypes();

// Whether the node is of those types; false for null.
bool isSkippedNode(const interfaces::INode* node);

// `file` is open for writing in binary format. With `writeDefaults` every value is written,
// else only those that differ from their defaults (and what keeps array lengths). True when the
// whole scene was written and the file closed; on a failure the file stays open with what was
// written so far.
bool writeVsx(Scene& scene, File& file, bool writeDefaults, SceneProgress* progress);
// The node's create command and the commands of its inputs.
bool writeVsxNode(File& file, interfaces::INode* node, bool force);

}  // namespace qm::vessa_sdk::impl

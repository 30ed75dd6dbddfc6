#pragma once

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// The render copy's twin of a host node, input or output: the node with the same id, the input or
// output at the same path. With `create` a missing node is restored or made (with all its inputs
// copied); null when there is no twin.
Node findRenderCopyNode(Scene copy, Node node, bool create);
Input findRenderCopyInput(Scene copy, Input input, bool create);
Output findRenderCopyOutput(Scene copy, Output output, bool create);

// Copies every input of host node `from` into render-copy node `to`, by index.
void copyNodeInputs(Scene copy, Node from, Node to, bool create);
// Copies one input deeply: node references become their twins, arrays grow, object members are
// made with `create`, and a connection is mirrored.
void copyInputValue(Input from, Input to, bool create);

// Gives every element of a mesh's "steps" an empty "tangents" buffer: tangents made for the old
// polygons must not outlive them.
void clearTangents(Node mesh);

}  // namespace qm::vessa_sdk::impl

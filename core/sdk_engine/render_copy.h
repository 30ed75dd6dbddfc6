// The render copy's twins of the host scene's nodes, inputs and outputs, and the copy of an
// input's value onto its twin. Twins are found, never made: the caller edits only what the copy
// already holds.
#pragma once

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// The node of `renderCopy` with the same id as `node`; null when there is none.
Node findRenderCopyNode(Scene renderCopy, const Node& node);
// The input at the same path on the node's twin; null when either is missing.
Input findRenderCopyInput(Scene renderCopy, const Input& input);
Output findRenderCopyOutput(Scene renderCopy, const Output& output);

// Writes the value of `from` (a host input) into `to` (its render-copy twin), elements and
// members too. A node value becomes that node's twin, never the host's node, and a connection
// is mirrored when both its ends have twins. Inputs of different types are left alone.
void copyInputValue(const Input& from, Input to);

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk {

// The six entry points a node library may export per node type T, as T + "Init", "Prep",
// "Eval", "Modify", "Changed" and "Free" with C linkage; a node holds them in the order Init,
// Prep, Eval, Modify, Free, Changed.

// Creates the node's data record in *data.
using NodeInitFn = bool (*)(const interfaces::INode* node, void** data);
// Readies the node for rendering.
using NodePrepFn = bool (*)(const interfaces::INode* node, void* data);
// Writes the value of the output named in the context to `out`.
using NodeEvalFn = bool (*)(EvalCtx* ctx, void* out);
// Applies the modifier node to the target node.
using NodeModifyFn = bool (*)(const interfaces::INode* modifier, interfaces::ModifyFlags* flags,
                              const interfaces::INode* target);
// Told after an input of the node changed.
using NodeChangedFn = void (*)(const interfaces::IInput* changed);
// Releases the data record in *data and nulls it.
using NodeFreeFn = bool (*)(const interfaces::INode* node, void** data);

}  // namespace qm::vessa_sdk

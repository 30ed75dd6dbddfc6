#pragma once

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/scene/find_or_create_node.h"

// How a material's preparation builds its generated nodes: find or create each by name, and make
// their inputs mirror the material's. Nothing here logs; empty handles do nothing.
namespace qm::vessa_sdk::nodes {

// The scene's node called `name` whatever its type, else a new node of `type` under that name.
inline Node findOrCreateNode(Scene scene, String name, String type) {
    return impl::findOrCreateNode(scene.impl(), name, type);
}

// Makes every input of `generated` that matches an input of `material` by name (ignoring case)
// and type mirror it; array and object inputs are left alone.
void forwardInputs(Node material, Node generated);

// Gives `target` the value and the connection of `source`.
void forwardInput(Input target, Input source);

}  // namespace qm::vessa_sdk::nodes

// How a blend's elements flatten into leaf materials: nested blends multiply their opacities
// into the chain, smart materials are followed to the node they generate, and a leaf is a
// substrate or a sheet.
#pragma once

#include <vector>

#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

struct BlendLeaf {
    vessa_sdk::Node node;
    vessa_sdk::InputVector opacities;  // the opacities on the way to it, outermost first
    vessa_sdk::InputVector normals;    // the connected "normal" inputs on the way
};

// The state of one blend's walk: the nodes on the way to the current one, and how much of a
// graph that branches into itself the walk has still room for.
struct LeafWalk {
    static constexpr uint32 kMostVisits = 4096;
    static constexpr uint64 kMostLeaves = 64;

    std::vector<vessa_sdk::Node> path;
    uint32 visits = 0;
    bool cut = false;  // a limit stopped the walk
};

// Adds `opacity` to the chain unless it is unconnected at or above its default (100 when it has
// none): such an opacity covers nothing. A missing input adds nothing either.
void addOpacity(vessa_sdk::InputVector& chain, const vessa_sdk::Input& opacity, bool atFront);

// Appends the leaves of `node`, an element's material of the blend `top`, reached through the
// chains. A node met again on the way (the blend itself included) is skipped with the warning
// "cannot assign '%s' to itself."; a smart node whose generated node is missing logs the error
// "internal outNode not found for smart node '%s'."; any other type than a blend, a substrate or a
// sheet the warning "skipping unsupported '%s' in blend '%s'.".
void collectLeaves(const vessa_sdk::Node& top, const vessa_sdk::Node& node,
                   const vessa_sdk::InputVector& opacities, const vessa_sdk::InputVector& normals,
                   std::vector<BlendLeaf>& leaves, LeafWalk& walk);

}  // namespace qm::vessa

/*
 * Gathers, from the scene's paths, the nodes whose edits may matter to a scatter node. The path
 * list is stored first, because scatter nodes are found by walking it and their surfaces are then
 * searched for in it. A scene without scatter nodes yields the paths and two empty lists.
 */
#include "core/sdk_engine/tracked_state.h"

#include <unordered_set>

#include "core/sdk_engine/node_lookup.h"

namespace qm::vessa_sdk::impl {

namespace {

// A node list that keeps first-seen order and refuses repeats in constant time.
struct UniqueNodes {
    NodeVector& list;
    std::unordered_set<const void*> seen;

    void add(const Node& node) {
        if (node && seen.insert(node.impl()).second) list.push_back(node);
    }
    void addAll(const NodeVector& nodes) {
        for (const Node& node : nodes) add(node);
    }
};

// The nodes an array input of `owner` refers to, null elements left out.
template <class Visit>
void forEachReferred(const Node& owner, const char* name, Visit&& visit) {
    for (const Input& element : inputOf(owner, name).inputs())
        if (const Node referred = element.asNode(false)) visit(referred);
}

}  // namespace

TrackedState buildTrackedState(Scene scene) {
    TrackedState state;
    state.allPaths = scene.paths(String(), false);
    // Each holds a reference to a list inside state, so adding a node fills the result directly.
    UniqueNodes dependencies{state.scatterDependencies, {}};
    UniqueNodes surfaceNodes{state.surfacePathNodes, {}};
    for (const Path& path : state.allPaths) {
        for (const Node& node : path.nodes()) {
            if (!node.isTypeOf("scatter")) continue;
            dependencies.addAll(node.dependencies(false, false));
            forEachReferred(node, "children", [&](const Node& child) {
                dependencies.addAll(child.dependencies(false, false));
            });
            forEachReferred(node, "surfaces", [&](const Node& surface) {
                // A surface on several paths brings in the nodes of each, ancestors included;
                // nodes the paths share enter once.
                for (const Path& other : state.allPaths)
                    if (other.contains(surface)) surfaceNodes.addAll(other.nodes());
            });
        }
    }
    return state;
}

}  // namespace qm::vessa_sdk::impl

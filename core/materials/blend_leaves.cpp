/*
 * Flattens a blend's tree of materials by depth-first recursion into a list of leaves, each
 * carrying the opacities and normals met on the way down. The chains are passed by const reference
 * and lengthened only in duplicates, so one element's additions do not reach its siblings. The
 * shared LeafWalk holds the path that stops cycles and the visit count that, with the number of
 * leaves, bounds graphs reaching one node by many routes. Opacities are gathered unfiltered and go
 * through addOpacity only at a leaf.
 */
#include "core/materials/blend_leaves.h"
#include "core/materials/node_inputs.h"

#include <algorithm>

#include "corelib/log.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

// The node a smart material generated, found by the name its "outNode" gives.
vessa_sdk::Node generatedNode(const vessa_sdk::Node& smart) {
    const vessa_sdk::Output output = smart.findOutput("outNode");
    const String name = output ? output.asString() : String();
    return name.isEmpty() ? vessa_sdk::Node() : smart.scene().findNode(name);
}

vessa_sdk::InputVector withAppended(const vessa_sdk::InputVector& chain,
                                    std::initializer_list<vessa_sdk::Input> inputs) {
    vessa_sdk::InputVector longer = chain.dup();
    for (const vessa_sdk::Input& input : inputs) longer.push_back(input);
    return longer;
}

// The walk goes one node deeper; false, with the walk cut, once a limit is reached.
bool enter(LeafWalk& walk, const std::vector<BlendLeaf>& leaves) {
    // Neither count ever goes down during a walk, so once one limit is hit every later visit is
    // refused here too and the recursion unwinds quickly. Leaves found before the cut stay in the
    // list.
    if (walk.visits >= LeafWalk::kMostVisits || leaves.size() >= LeafWalk::kMostLeaves) {
        walk.cut = true;
        return false;
    }
    ++walk.visits;
    return true;
}

}  // namespace

void addOpacity(vessa_sdk::InputVector& chain, const vessa_sdk::Input& opacity, bool atFront) {
    if (!opacity) return;
    // A connected opacity is kept whatever it evaluates to. Unconnected with no default, 100 is
    // dropped and 60 kept; with a default of 1, a value of 1 is dropped.
    if (!opacity.connected()) {
        double fallback = 100;
        double byDefault = 0;
        if (opacity.impl()->defaultAsReal(byDefault)) fallback = byDefault;
        if (opacity.asReal(false) >= fallback) return;
    }
    if (atFront)
        chain.insert(0, opacity);
    else
        chain.push_back(opacity);
}

void collectLeaves(const vessa_sdk::Node& top, const vessa_sdk::Node& node,
                   const vessa_sdk::InputVector& opacities, const vessa_sdk::InputVector& normals,
                   std::vector<BlendLeaf>& leaves, LeafWalk& walk) {
    if (!enter(walk, leaves)) return;
    // Any node met again on the way would lead the walk round in a circle.
    if (std::find(walk.path.begin(), walk.path.end(), node) != walk.path.end()) {
        logWarning("cannot assign '%s' to itself.", node.name().buf());
        return;
    }
    // Both early returns come before this push and none follows it, so push and pop stay paired.
    // The path holds ancestors only, which lets two sibling elements share a material and yield a
    // leaf each.
    walk.path.push_back(node);
    if (node.isTypeOf("smart")) {
        if (const vessa_sdk::Node generated = generatedNode(node))
            collectLeaves(top, generated, opacities, normals, leaves, walk);
        else
            logError("internal outNode not found for smart node '%s'.", node.name().buf());
    } else if (node.isTypeOf("blendMaterial")) {
        const vessa_sdk::Input ownOpacity = inputIfAny(node, "opacity");
        const vessa_sdk::InputVector deeperNormals =
            withAppended(normals, {inputIfAny(node, "normal")});
        for (const vessa_sdk::Input& element : inputIfAny(node, "materials").inputs()) {
            const vessa_sdk::Node material = inputIfAny(element, "material").asNode(false);
            if (!material) continue;
            // The blend's own opacity goes before the element's: a blend at 50 with an element at
            // 80 gives the leaf 50, 80, then its own opacity.
            collectLeaves(top, material,
                          withAppended(opacities, {ownOpacity, inputIfAny(element, "opacity")}),
                          deeperNormals, leaves, walk);
        }
    } else if (node.isTypeOf(StringVector{"substrate", "sheet"})) {
        BlendLeaf leaf{node, {}, {}};
        for (const vessa_sdk::Input& opacity : opacities)
            addOpacity(leaf.opacities, opacity, false);
        addOpacity(leaf.opacities, inputIfAny(node, "opacity"), false);
        for (const vessa_sdk::Input& normal : normals)
            if (normal.connected()) leaf.normals.push_back(normal);
        if (const vessa_sdk::Input normal = inputIfAny(node, "normal"); normal.connected())
            leaf.normals.push_back(normal);
        leaves.push_back(std::move(leaf));
    } else {
        logWarning("skipping unsupported '%s' in blend '%s'.", node.name().buf(), top.name().buf());
    }
    walk.path.pop_back();
}

}  // namespace qm::vessa

#include <vector>

#include "core/engine/engine_scene.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

// The node types that are render materials; lights are materials of the emitter kind.
StringVector materialNodeTypes() {
    return {"material", "spotLight", "pointLight", "directionalLight", "iesLight"};
}

}  // namespace

bool Scene::updateMaterials() {
    const StringVector types = materialNodeTypes();
    vessa_sdk::NodeVector collected = sdkScene.nodes(types, true);
    referenceSceneMap.forEach([&](const auto& entry) {
        vessa_sdk::Scene referenced = entry.value;
        for (const vessa_sdk::Node& node : referenced.nodes(types, true)) collected.push_back(node);
    });

    // The sun is lit by the environment setup, not as a material.
    std::vector<vessa_sdk::Node> found;
    ds::HashMap<vessa_sdk::Node, bool> seen;
    for (const vessa_sdk::Node& node : collected) {
        if (node.isTypeOf("sun")) continue;
        if (!createMaterial(node)) {
            logError("Failed to find/add material '%s'.", node.name().buf());
            return false;
        }
        if (seen.find(node)) continue;
        seen.set(node, true);
        found.push_back(node);
    }
    for (const vessa_sdk::Node& node : found) {
        if (!updateMaterial(node)) {
            logError("Failed to update material '%s'.", node.name().buf());
            return false;
        }
    }

    // Slot 0 stands for the scene's default material. Without a material for it the slot keeps
    // the built-in Lambert rather than a null that every later reader would have to expect.
    const vessa_sdk::Node defaultMaterial = sdkScene.defaultMaterial();
    if (defaultMaterial && !materials.empty()) {
        const auto* entry = materialMap.find(defaultMaterial);
        materials[0] = entry && entry->value ? entry->value : defaultLambert.get();
    }
    return true;
}

}  // namespace qm::vessa

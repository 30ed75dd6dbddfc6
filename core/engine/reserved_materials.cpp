#include "core/engine/engine_scene.h"
#include "core/engine/environment_makers.h"
#include "core/engine/render_world_flags.h"

namespace qm::vessa {

namespace {

const vessa_sdk::Node& nodeOf(const Environment* environment) {
    static const vessa_sdk::Node none;
    return environment ? environment->node : none;
}

}  // namespace

void Scene::fillReservedMaterials() {
    reserveFixedSlots();
    for (uint64 position = 0; position < kReservedMaterials; ++position)
        if (position != 1) materials[position] = defaultLambert.get();
    // Paths without a material of their own use the scene's default one, not the grey Lambert.
    if (sdkScene)
        if (const auto* entry = materialMap.find(sdkScene.defaultMaterial()); entry && entry->value)
            materials[0] = entry->value;

    const EnvironmentMaker ibl = environmentMaker(EnvironmentClass::Ibl);
    const std::array<Environment*, EnvironmentState::kSlots>& served =
        environmentState.environments;
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot) {
        EnvironmentSet& set = environmentState.environmentSets[slot];
        Emitter* image = nullptr;
        if (served[slot] && served[slot] == set.ibl.get()) {
            image = ibl.imageEmitter ? ibl.imageEmitter(*set.ibl) : nullptr;
            if (image) materials[2 + 2 * slot] = image;
        }
        if (set.sun) materials[3 + 2 * slot] = set.sun.get();

        // The emitters persist across renders, so a slot that now shares the illumination
        // slot's environment loses the mark again.
        const bool unsampled = slot != 1 && nodeOf(served[slot]) != nodeOf(served[1]);
        for (Emitter* emitter : {image, set.sun.get()}) {
            if (!emitter) continue;
            if (unsampled)
                emitter->lightFlags |= kLightOtherSlot;
            else
                emitter->lightFlags &= uint16(~kLightOtherSlot);
        }
    }
}

}  // namespace qm::vessa

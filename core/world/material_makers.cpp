/*
 * Keeps one maker per render class in a slot table indexed by the enum's value: a
 * ScopedMaterialMaker fills a slot and materialMaker reads it.
 */
#include "core/world/material_makers.h"

#include <utility>

#include "corelib/registry_slots.h"

namespace qm::vessa {

namespace {

// Shadow has to stay the last enumerator: its value 11 plus 1 sizes both the slots and the name
// table.
constexpr uint64 kClassCount = uint64(MaterialClass::Shadow) + 1;

struct MaterialMakersTag;
using Makers = RegistrySlots<MaterialMakersTag, MaterialMaker, kClassCount>;

}  // namespace

const char* materialClassName(MaterialClass materialClass) {
    // In enum order; a name left out would shift the later ones and leave null at the end.
    static constexpr const char* kNames[kClassCount] = {
        "MaterialStd",        "MaterialLayer",       "EmitterArea",     "EmitterPoint",
        "EmitterCone",        "EmitterDirectional",  "EmitterIES",      "MaterialLambert",
        "MaterialVolumetric", "MaterialComposition", "MaterialBoolean", "MaterialShadow",
    };
    return kNames[uint64(materialClass)];
}

ScopedMaterialMaker::ScopedMaterialMaker(MaterialClass materialClass, MaterialMaker maker)
    : m_registration(Makers::instance().registration(uint64(materialClass), std::move(maker))) {}

MaterialMaker materialMaker(MaterialClass materialClass) {
    return Makers::instance().get(uint64(materialClass));
}

}  // namespace qm::vessa

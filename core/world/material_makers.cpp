#include "core/world/material_makers.h"

#include <array>
#include <mutex>
#include <utility>

namespace qm::vessa {

namespace {

constexpr uint64 kClassCount = uint64(MaterialClass::Shadow) + 1;

struct Registry {
    std::mutex mutex;
    std::array<MaterialMaker, kClassCount> makers;
};

Registry& registry() {
    // An object, not a heap block left alive: the library can be unloaded, and a block its start
    // registers in would outlive it as a leak. The start's registrations reach it first, so it ends
    // after them.
    static Registry instance;
    return instance;
}

}  // namespace

const char* materialClassName(MaterialClass materialClass) {
    static constexpr const char* kNames[kClassCount] = {
        "MaterialStd",        "MaterialLayer",       "EmitterArea",     "EmitterPoint",
        "EmitterCone",        "EmitterDirectional",  "EmitterIES",      "MaterialLambert",
        "MaterialVolumetric", "MaterialComposition", "MaterialBoolean", "MaterialShadow",
    };
    return kNames[uint64(materialClass)];
}

ScopedMaterialMaker::ScopedMaterialMaker(MaterialClass materialClass, MaterialMaker maker)
    : m_registration(registry().mutex, registry().makers[uint64(materialClass)], std::move(maker)) {
}

MaterialMaker materialMaker(MaterialClass materialClass) {
    const std::lock_guard lock(registry().mutex);
    return registry().makers[uint64(materialClass)];
}

}  // namespace qm::vessa

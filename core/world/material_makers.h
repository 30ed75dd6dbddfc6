#pragma once

#include <functional>
#include <memory>

#include "core/world/material.h"
#include "corelib/hash_map.h"
#include "corelib/scoped_registration.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The render classes a material node can become, and the built-in materials of the engine scene.
// Each class is made and refreshed through the maker its own subsystem registers.
enum class MaterialClass : uint8 {
    Std,
    Layer,
    EmitterArea,
    EmitterPoint,
    EmitterCone,
    EmitterDirectional,
    EmitterIes,
    Lambert,
    Volumetric,
    Composition,
    Boolean,
    Shadow,
};

// The class's name in messages ("MaterialLambert").
const char* materialClassName(MaterialClass materialClass);

// What a refresh may need besides the material: the engine scene's material map (a composition
// finds its sub-materials there), the colour a Lambert material falls back to, and the node the
// material is read from. That is the node the material was made for even when a smart material
// that generated it has since taken the material's `node` (empty: the material's own node).
struct MaterialUpdate {
    const ds::HashMap<vessa_sdk::Node, Material*>* materials = nullptr;
    math::Vec3f fallbackColour;
    vessa_sdk::Node node;

    const vessa_sdk::Node& source(const Material& material) const {
        return node ? node : material.node;
    }
};

struct MaterialMaker {
    // A new material read from the node (null for the built-in ones).
    std::function<std::unique_ptr<Material>(const vessa_sdk::Node& node)> make;
    // Re-reads the material's inputs; false when it cannot render.
    std::function<bool(Material& material, const MaterialUpdate& update)> update;
};

// The maker of a class made from its node and re-read by its own update(node).
template <class Made>
MaterialMaker nodeReadMaker() {
    return {[](const vessa_sdk::Node& node) -> std::unique_ptr<Material> {
                return std::make_unique<Made>(node);
            },
            [](Material& material, const MaterialUpdate& update) {
                return static_cast<Made&>(material).update(update.source(material));
            }};
}

// Registers the maker of a class for the life of the object, then restores the earlier one.
class ScopedMaterialMaker {
public:
    ScopedMaterialMaker(MaterialClass materialClass, MaterialMaker maker);

private:
    ScopedRegistration<MaterialMaker> m_registration;
};

// The class's maker; one without functions when none is registered.
MaterialMaker materialMaker(MaterialClass materialClass);

}  // namespace qm::vessa

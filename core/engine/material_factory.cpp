// The engine scene's material factory: one render material per material node, its class chosen
// by the node's type, filed under the node's identity and refreshed in place.
#include <algorithm>
#include <vector>

#include "core/engine/engine_scene.h"
#include "corelib/log.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa {

namespace {

// A smart node has no class of its own and shares the material of the node it leads to; an
// unrecognised one is reported and rendered as Lambert.
enum class Row { Smart, Class, Unrecognised };

// The factory row of a node, tested in this order; `materialClass` is set for the other rows
// (Lambert for an unrecognised type).
struct RowChoice {
    Row row = Row::Unrecognised;
    MaterialClass materialClass = MaterialClass::Lambert;
};

// The smart test comes first, so a node that is both smart and layered still follows its target.
// The isTypeOf tests also accept derived types, while the comparisons with `type` need the exact
// name. A null node gives the default row.
RowChoice chooseRow(const vessa_sdk::Node& node, bool korvel) {
    if (!node) return {};
    if (node.isTypeOf("smart") && node.isTypeOf("material")) return {Row::Smart};
    StringVector layered;
    for (const char* type : {"conductor", "dielectric", "orenNayar", "subsurface", "sheet",
                             "complexMaterial", "complexSheet"})
        layered.push_back(type);
    // The flag alone decides between the two classes, so flipping it makes updateMaterial see a
    // changed class for a layered node already filed.
    if (node.isTypeOf(layered))
        return {Row::Class, korvel ? MaterialClass::Std : MaterialClass::Layer};
    const String type = node.type();
    if (type == "emitter" || type == "areaLight") return {Row::Class, MaterialClass::EmitterArea};
    if (type == "pointLight") return {Row::Class, MaterialClass::EmitterPoint};
    if (type == "spotLight") return {Row::Class, MaterialClass::EmitterCone};
    if (node.isTypeOf("directionalLight")) return {Row::Class, MaterialClass::EmitterDirectional};
    if (type == "iesLight") return {Row::Class, MaterialClass::EmitterIes};
    if (type == "lambert") return {Row::Class, MaterialClass::Lambert};
    if (type == "volumetricMaterial") return {Row::Class, MaterialClass::Volumetric};
    if (type == "blendMaterial") return {Row::Class, MaterialClass::Composition};
    return {};
}

// A null node stays silent, because it is a regular key: the fallback Lambert material is filed
// under it.
void reportUnrecognised(const vessa_sdk::Node& node) {
    if (node) logError("Unrecognized material type: %s", node.type().buf());
}

// The class's maker, or none with the error that the class is missing from this build.
MaterialMaker availableMaker(MaterialClass materialClass, const vessa_sdk::Node& node) {
    MaterialMaker maker = materialMaker(materialClass);
    // A maker with just one of its two functions counts as missing, so a material that cannot be
    // refreshed is not made either.
    if (!maker.make || !maker.update) {
        logError("Cannot create %s for material '%s': not available in this build.",
                 materialClassName(materialClass), node.name().buf());
        return {};
    }
    return maker;
}

}  // namespace

bool isOverridableMaterial(const vessa_sdk::Node& node) {
    if (!node) return true;
    StringVector kept;
    for (const char* type : {"emitter", "dielectric", "sheet"}) kept.push_back(type);
    return !node.isTypeOf(kept);
}

String Scene::readSmartTarget(const vessa_sdk::Node& smartNode) {
    const vessa_sdk::Output output = smartNode.findOutput("outNode");
    return output ? output.asString() : String();
}

Material* Scene::createMaterial(const vessa_sdk::Node& node) {
    std::vector<vessa_sdk::Node> chain;
    return createMaterial(node, chain);
}

// Follows smart nodes down to the first node of another kind, then files its material under each
// smart node on the way back. For top -> outer -> inner, with inner a conductor, one material is
// made and three nodes map to it. `chain` holds the smart nodes passed so far.
Material* Scene::createMaterial(const vessa_sdk::Node& node, std::vector<vessa_sdk::Node>& chain) {
    const RowChoice choice = chooseRow(node, korvel);
    if (choice.row == Row::Smart) {
        // A chain that comes back to a node on it would never end.
        if (std::find(chain.begin(), chain.end(), node) != chain.end()) {
            logError("Smart material cycle at '%s'.", node.name().buf());
            return lambertMaterial(vessa_sdk::Node());
        }
        chain.push_back(node);
        const String target = smartTarget(node);
        const vessa_sdk::Node inner =
            target.isEmpty() ? vessa_sdk::Node() : node.scene().findNode(target);
        // An empty or unknown target leaves `inner` null, which ends in the null key's Lambert
        // material without an error.
        Material* material = createMaterial(inner, chain);
        if (!material) return nullptr;
        // Each level overwrites this, so the outermost smart node stays. prepareMaterials draws a
        // missing display colour from this node's name.
        material->node = node;
        materialMap.set(node, material);
        return material;
    }
    // Handled before the lookup below, so the error is logged on every call, even when the node's
    // Lambert material is already filed.
    if (choice.row == Row::Unrecognised) {
        reportUnrecognised(node);
        return lambertMaterial(node);
    }
    if (const auto* entry = materialMap.find(node); entry && entry->value) return entry->value;
    return fileNew(choice.materialClass, node);
}

Material* Scene::lambertMaterial(const vessa_sdk::Node& node) {
    if (const auto* entry = materialMap.find(node); entry && entry->value) return entry->value;
    return fileNew(MaterialClass::Lambert, node);
}

// Makes a material and records its class, but puts it in neither `materials` nor `materialMap`:
// that is left to fileNew, which appends, and replaceMaterial, which swaps. Null means the class
// is unavailable or its maker gave nothing.
Material* Scene::makeMaterial(MaterialClass materialClass, const vessa_sdk::Node& node, int32 id) {
    const MaterialMaker maker = availableMaker(materialClass, node);
    if (!maker.make) return nullptr;
    Material* material = maker.make(node).release();
    if (!material) return nullptr;
    material->node = node;
    material->id = id;
    // updateMaterial compares against this record to notice a changed class, and prepareMaterials
    // uses it to put compositions last.
    m_materialClasses.set(material, materialClass);
    return material;
}

Material* Scene::fileNew(MaterialClass materialClass, const vessa_sdk::Node& node) {
    // The id is the size before the append, so it equals the material's index; nothing may be
    // added to `materials` in between.
    Material* material = makeMaterial(materialClass, node, int32(materials.size()));
    if (!material) return nullptr;
    materials.push_back(material);
    materialMap.set(node, material);
    return material;
}

Material* Scene::replaceMaterial(Material* old, MaterialClass materialClass,
                                 const vessa_sdk::Node& node) {
    // Made before anything is touched, so a failure leaves the old material filed and in its
    // slots. It inherits the old id, which keeps indices already handed out valid.
    Material* material = makeMaterial(materialClass, node, old->id);
    if (!material) return nullptr;
    // Replaces every occurrence, since a reserved slot may point at the same material.
    std::replace(materials.begin(), materials.end(), old, material);
    // The keys are gathered first, so the map is not written to while forEach walks it.
    std::vector<vessa_sdk::Node> filedUnderOld;
    materialMap.forEach([&](const NodeMaterialMap::Entry& entry) {
        if (entry.value == old) filedUnderOld.push_back(entry.key);
    });
    for (const vessa_sdk::Node& key : filedUnderOld) materialMap.set(key, material);
    m_materialClasses.erase(old);
    m_retiredMaterials.push_back(old);
    return material;
}

bool Scene::refresh(Material& material, MaterialClass materialClass, const MaterialUpdate& update) {
    const MaterialMaker maker = availableMaker(materialClass, material.node);
    if (!maker.update) return false;
    const bool refreshed = maker.update(material, update);
    // A directional light that cannot read itself still renders as it was.
    return refreshed || materialClass == MaterialClass::EmitterDirectional;
}

bool Scene::updateMaterial(const vessa_sdk::Node& node) {
    const RowChoice choice = chooseRow(node, korvel);
    // Nothing is refreshed through a smart node: its material is refreshed through the node at the
    // end of its chain.
    if (choice.row == Row::Smart) return true;
    const auto* entry = materialMap.find(node);
    if (!entry || !entry->value) return false;
    if (choice.row == Row::Unrecognised) reportUnrecognised(node);
    Material* material = entry->value;
    // The node's type changed since its material was made (a node conversion): a refresh of the
    // old class would read the wrong inputs, so the material is made again in its place.
    const auto* filed = m_materialClasses.find(material);
    // A node filed as Layer and updated after `korvel` was turned on now chooses Std, so it is
    // replaced and the new material is refreshed. A material without a recorded class is refreshed
    // as it is.
    if (filed && filed->value != choice.materialClass) {
        material = replaceMaterial(material, choice.materialClass, node);
        if (!material) return false;
    }
    return refresh(*material, choice.materialClass,
                   MaterialUpdate{&materialMap, math::Vec3f(0, 0, 0), node});
}

bool Scene::updateLambertMaterial(const vessa_sdk::Node& node) {
    const auto* entry = materialMap.find(node);
    if (!entry || !entry->value) return false;
    // Only a Lambert material reads a Lambert refresh.
    const auto* filed = m_materialClasses.find(entry->value);
    if (!filed || filed->value != MaterialClass::Lambert) return false;
    return refresh(*entry->value, MaterialClass::Lambert,
                   MaterialUpdate{&materialMap, math::Vec3f(0, 0, 0), node});
}

int32 Scene::resolveMaterialIndex(const vessa_sdk::Node& node, const String& where) {
    // Without a node the override wins, then slot 0 if there is a default material; -1 says there
    // is neither.
    if (!node) {
        if (overrideMaterialRecord.valid) return overrideMaterialRecord.index;
        return defaultMaterialRecord.valid ? 0 : -1;
    }
    if (!node.isTypeOf("material")) {
        logWarning("Expected material at %s, found '%s' '%s', will use default material.",
                   where.buf(), node.type().buf(), node.name().buf());
        return -1;
    }
    // Tested before the lookup, so under a valid override an overridable node needs no material of
    // its own and logs no error.
    if (overrideMaterialRecord.valid && isOverridableMaterial(node))
        return overrideMaterialRecord.index;
    const int32 id = materialIndexOf(node);
    if (id >= 0) return id;
    logError("Material %s not found, will use default material.", node.name().buf());
    return 0;
}

}  // namespace qm::vessa

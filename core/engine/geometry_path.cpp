/*
 * Brings the surface, instances, flags and part materials of one visible path up to date.
 * updateGeometryPath leaves a clean path alone unless a rebuild or a changed default or override
 * material forces it through; otherwise it refreshes flags, resolves the material, reads the
 * per-part materials and passes the results to the surface and instance steps. Keys found in use
 * leave the shared UnseenKeys, and those that stay mark instances the caller may delete. Both
 * material records must be resolved before the first path.
 */
#include <cstring>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

namespace {

// The part indices of an "indices" buffer as 32-bit words: a buffer of 4-byte elements as it
// is, any other packed buffer reinterpreted word by word. Nothing for a buffer that can't be
// read safely.
bool appendIndices(ds::Vector<uint32>& parts, const BufRef& buffer) {
    if (buffer.count == 0 || !buffer.ptr) return true;
    if (buffer.validationError()) return false;
    const uint64 size = buffer.typeSize();
    if (size == 4 && buffer.typeElemSize() == 4) {
        for (uint64 k = 0; k < buffer.count; ++k) {
            uint32 word = 0;
            std::memcpy(&word, buffer.element(k), 4);
            parts.push_back(word);
        }
        return true;
    }
    // Words across elements are only contiguous when the elements are packed.
    if (buffer.effectiveStride() != size) return false;
    const auto* bytes = static_cast<const unsigned char*>(buffer.ptr) + buffer.offset;
    // Four 16-bit elements make 4 * 2 / 4 = 2 words; with three, 6 / 4 gives 1 and the last two
    // bytes are left out.
    for (uint64 k = 0; k < buffer.count * size / 4; ++k) {
        uint32 word = 0;
        std::memcpy(&word, bytes + 4 * k, 4);
        parts.push_back(word);
    }
    return true;
}

}  // namespace

PartMaterialMap Scene::readPartMaterials(const vessa_sdk::Node& parent) {
    PartMaterialMap parts;
    if (!parent || !parent.hasInput("materials")) return parts;
    const vessa_sdk::Input elements = parent["materials"];
    for (uint64 i = 0; i < elements.inputCount(); ++i) {
        const vessa_sdk::Input element = elements[i];
        const vessa_sdk::Node node = element["material"].asNode(false);
        if (!node) continue;
        if (!node.isTypeOf("material")) {
            logError("Expected material node at %s, found '%s' '%s', skipping assignment.",
                     element.path().buf(), node.type().buf(), node.name().buf());
            continue;
        }
        const BufRef indices = element["indices"].asBuffer(false);
        if (indices.count == 0) continue;
        // While an override is active, the parts of a material it may replace go to the override's
        // own entry, and the replaced node is not looked up, so its absence isn't reported.
        int32 index = overrideMaterialRecord.valid && isOverridableMaterial(node)
                          ? overrideMaterialRecord.index
                          : materialIndexOf(node);
        if (index < 0) {
            logError("Material %s not found, will use default material.", node.name().buf());
            index = 0;
        }
        if (uint64(index) >= materials.size()) continue;
        // Two elements naming one material both keep their parts.
        if (!appendIndices(parts[materials[uint64(index)]], indices))
            logError("The part indices of %s can't be read, skipping them.", element.path().buf());
    }
    return parts;
}

void Scene::refreshPathInstanceFlags(const vessa_sdk::Path& path, UnseenKeys& unseen) {
    const vessa_sdk::Node parent = path.parent(0);
    for (uint64 key : pathInstanceKeys(path)) {
        const auto* entry = instanceMap.find(key);
        if (!entry || !entry->value) continue;
        unseen.remove(key);
        Instance& instance = *entry->value;
        // The flags are built anew from the parent; only the material bit is carried over, since
        // this step doesn't resolve the material.
        instance.flags =
            readRenderFlags(parent, path.visible() ? 1 : 0, (instance.flags & kHasMaterial) != 0);
        instance.assigned = true;
    }
}

bool Scene::updateGeometryPath(const vessa_sdk::Path& path, UnseenKeys& unseen,
                               vessa_sdk::NodeVector& updatedMeshes,
                               vessa_sdk::NodeVector& invalidMeshes, bool rebuild, bool& success) {
    vessa_sdk::Node leaf = path.leaf();
    if (leaf.name().isEmpty()) {
        logError("The scene contains an unnamed piece of geometry.");
        // Only success tells of the failure: returning true lets the caller's loop go on to the
        // next path.
        success = false;
        return true;
    }
    if (!rebuild && !path.dirty()) {
        for (uint64 key : pathInstanceKeys(path)) unseen.remove(key);
        if (!defaultMaterialRecord.changed && !overrideMaterialRecord.changed) return true;
    }
    // Comes before the surface step, whose failure returns early: instances made by an earlier
    // update are then already marked as seen and survive.
    refreshPathInstanceFlags(path, unseen);

    const int32 index = resolveMaterialIndex(path.material(), path.path());
    const bool hasMaterial = index != -1;
    // No material (-1) and an index past the end both use slot 0, but only the first makes
    // hasMaterial false. An empty list gives null.
    Material* material = materials.empty() ? nullptr
                         : hasMaterial && uint64(index) < materials.size()
                             ? materials[uint64(index)]
                             : materials[0];
    const PartMaterialMap parts = readPartMaterials(path.parent(0));

    surfaceFor(leaf, updatedMeshes, success);
    if (!updateSurface(path, invalidMeshes, updatedMeshes, material, success)) return true;
    // A failure leaves the leaf dirty, so the next update tries it again.
    if (addPathInstances(path, unseen, material, parts, hasMaterial, success)) leaf.setDirty(false);
    return true;
}

}  // namespace qm::vessa

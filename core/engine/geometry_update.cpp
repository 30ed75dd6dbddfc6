#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "corelib/log_dev.h"
#include "corelib/log_progress.h"
#include "corelib/time_stamp.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

// Files `node` in `record` with its material id, making the material on first use; `last` holds
// the node resolved the time before.
void resolveSlot(Scene& scene, MaterialSlotRecord& record, const vessa_sdk::Node& node,
                 vessa_sdk::Node& last) {
    record.node = node;
    record.changed = node != last;
    record.index = scene.materialIndexOf(node);
    if (record.index == -1 && node) {
        scene.createMaterial(node);
        record.index = scene.materialIndexOf(node);
    }
    record.valid = record.index >= 0;
    last = node;
}

// Deletes the user instances whose keys no path produced again; the reserved slots and the
// surviving instances keep their order.
void finalizeInstances(Scene& scene, const UnseenKeys& unseen) {
    LogProgress progress("Finalize instances", scene.instances.size(), 0, true);
    std::vector<Instance*> removed;
    splitFrom(
        scene.instances, Scene::kReservedInstances,
        [&](const Instance* instance) {
            progress.step(-1);
            return unseen.contains(instance->key);
        },
        removed);
    progress.end();
    scene.dropInstances(removed);
}

}  // namespace

void Scene::resolveDefaultMaterial(MaterialSlotRecord& record) {
    resolveSlot(*this, record, sdkScene.defaultMaterial(), defaultMaterialNode);
}

void Scene::resolveOverrideMaterial(MaterialSlotRecord& record) {
    resolveSlot(*this, record, sdkScene.overrideMaterial(), overrideMaterialNode);
}

void Scene::dropInstances(const std::vector<Instance*>& removed) {
    for (uint64 i = kReservedInstances; i < instances.size(); ++i)
        if (instances[i]) instances[i]->index = uint32(i);
    for (Instance* instance : removed) {
        instanceMap.eraseIf(instance->key, [instance](Instance* held) { return held == instance; });
        delete instance;
    }
}

bool Scene::updateGeometry(UpdateFlags*, const vessa_sdk::PathVector& visiblePaths) {
    if (!sdkScene) return true;
    // The world's own mark, read before the scene's dirty test: that test marks every node a
    // dirty node lies upstream of, the world too, and a world so marked would send every path
    // through its update for one changed leaf.
    const vessa_sdk::Node world = sdkScene.world(false);
    const bool worldDirty = world && world.dirty(false);
    if (!sdkScene.isDirty()) return true;
    const sys::Time start;
    logDevInfo("Update geometry.");

    UnseenKeys unseen;
    for (uint64 i = kReservedInstances; i < instances.size(); ++i)
        if (instances[i]) unseen.add(instances[i]->key);
    resolveDefaultMaterial(defaultMaterialRecord);
    resolveOverrideMaterial(overrideMaterialRecord);

    vessa_sdk::NodeVector updatedMeshes, invalidMeshes;
    bool success = true;
    updateSdkScatterNodes(visiblePaths, unseen, updatedMeshes, invalidMeshes, success);

    LogProgress progress("Update visible paths", visiblePaths.size(), 10, true);
    for (const vessa_sdk::Path& path : visiblePaths) {
        progress.step(-1);
        if (!updateGeometryPath(path, unseen, updatedMeshes, invalidMeshes, worldDirty, success))
            break;
    }
    progress.end();

    if (!fullRebuild && unseen.size() != 0) finalizeInstances(*this, unseen);
    fullRebuild = false;
    logDevInfo("Update geometry time: %s", start.elapsedToString().buf());
    return success;
}

}  // namespace qm::vessa

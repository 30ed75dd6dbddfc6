#include "core/engine/engine_scene.h"
#include "core/engine/scene_update.h"
#include "core/world/bsdf_tables.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

namespace {

// The environment slots are set up afresh; their suns and Live Lights groups are bound again
// later in the build.
void refreshEnvironment(Scene& scene, const UpdateFlags& flags) {
    vessa_sdk::Scene sdk = scene.sdkScene;
    const vessa_sdk::Node environment = sdk ? sdk.environment() : vessa_sdk::Node();
    scene.setupEnvironment(scene.environmentState, sdk, environment, scene.sunNode(sdk), flags);
    for (Environment* slot : scene.environmentState.environments) {
        if (!slot) continue;
        slot->setSun(nullptr);
        slot->liveLightGroup = -1;
    }
}

}  // namespace

bool Scene::buildRenderWorld(UpdateFlags flags, bool* structureChanged) {
    bool unread = false;
    if (!structureChanged) structureChanged = &unread;
    const bool changed = flags.has(UpdateFlag::Geometry) || flags.has(UpdateFlag::Transforms) ||
                         flags.has(UpdateFlag::Visibility);
    // Pruning, debug markers and the placement of directional lights change the instances.
    instancesMayChange();
    // A move beside changes that ran no geometry update leaves the instance list as it was: the
    // space partition moves the instance geometries in place. A geometry update may have added,
    // removed and numbered anew instances, so the top level starts afresh; surfaces keep their
    // own scenes, rebuilt only where their update marked them dirty.
    const bool released = changed && runsGeometryUpdate(flags);
    if (released) spacePartition.releaseTopLevel(*this);
    if (!initBsdfData()) {
        logError("Failed to initialize internal BSDF data.");
        return false;
    }
    refreshEnvironment(*this, flags);
    fillReservedMaterials();
    // Surfaces that go take their instances with them, and the others are numbered anew.
    if (pruneSurfaces(structureChanged) > 0 && !released) spacePartition.releaseTopLevel(*this);
    for (uint64 i = kReservedSurfaces; i < surfaces.size(); ++i)
        if (surfaces[i]) surfaces[i]->prepareRender();
    if (changed && debugDrawEnabled()) drawDebugMarkers();

    EmitterCounts counts;
    const bool result = validateInstances(counts);
    fileLights(counts);
    assignLiveLightGroups();
    placeDirectionalLights();
    prepareMaterials();
    bindEnvironmentSuns();
    worldFiled = true;

    if ((changed || *structureChanged) && logDevEnabled()) reportStatistics();
    return result;
}

void Scene::reportStatistics() const {
    const uint64 surfaceCount = surfaces.size();
    const uint64 instanceCount = instances.size();
    logDevInfo("Scene Data:");
    logDevInfo("  Num Intersectors: %d", int(surfaceCount));
    logDevInfo("  Num Instances:    %d", int(instanceCount));
    logDevInfo("  Intersectors:");
    uint64 surfaceElements = 0;
    for (uint64 p = kReservedSurfaces; p < surfaceCount; ++p) {
        if (!surfaces[p]) continue;
        const uint32 elements = surfaces[p]->primitiveCount();
        logDevInfo("    %d: elems: %d", int(p), int(elements));
        surfaceElements += elements;
    }
    logDevInfo("  Instances:");
    uint64 instanceElements = 0;
    for (uint64 p = kReservedInstances; p < instanceCount; ++p) {
        const Instance* instance = instances[p];
        if (!instance || !instance->surface) continue;
        const uint32 elements = instance->surface->primitiveCount();
        logDevInfo("    %d: elems: %d", int(p), int(elements));
        instanceElements += elements;
    }
    logDevInfo("  Total Elements Intersectors: %lld", static_cast<long long>(surfaceElements));
    logDevInfo("  Total Elements Instances:    %lld", static_cast<long long>(instanceElements));
}

}  // namespace qm::vessa

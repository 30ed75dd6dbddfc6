// Temporary stand-ins for operations built on other branches, so that this one links.
#include "core/engine/engine_scene.h"
#include "corelib/log.h"

namespace qm::vessa {

bool Scene::setupEnvironment(EnvironmentState&, vessa_sdk::Scene, const vessa_sdk::Node&,
                             const vessa_sdk::Node&, const UpdateFlags&) {
    return true;
}

vessa_sdk::Node Scene::sunNode(vessa_sdk::Scene) const {
    return vessa_sdk::Node();
}

void Scene::fillReservedMaterials() {}

void Scene::prepareMaterials() {}

void Scene::bindEnvironmentSuns() {}

void Scene::assignLiveLightGroups() {}

void Scene::drawDebugMarkers() {}

bool debugDrawEnabled() {
    return false;
}

bool Scene::prepare(uint64, bool) {
    logError("The scene preparation is not available in this build.");
    return false;
}

}  // namespace qm::vessa

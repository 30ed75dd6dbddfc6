// Stand-ins for operations built on other branches, so that this one links and its tests run.
#include "core/engine/engine_scene.h"
#include "corelib/log.h"

namespace qm::vessa {

bool Scene::updateCamera(UpdateFlags*) {
    return true;
}

bool Scene::updateMaterials() {
    return true;
}

bool Scene::updateGroundPlane() {
    return true;
}

bool Scene::updateEnvironment(UpdateFlags*, const vessa_sdk::PathVector&) {
    return true;
}

bool Scene::updateGeometry(UpdateFlags*, const vessa_sdk::PathVector&) {
    return true;
}

bool Scene::refreshTransformsOnly() {
    return true;
}

bool Scene::buildRenderWorld(UpdateFlags, bool* structureChanged) {
    if (structureChanged) *structureChanged = true;
    logError("Failed to initialize internal BSDF data.");
    return false;
}

}  // namespace qm::vessa

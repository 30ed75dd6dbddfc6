// Temporary stand-ins for operations built on other branches, so that this one links.
#include "core/engine/engine_scene.h"
#include "corelib/log.h"

namespace qm::vessa {

bool Scene::prepare(uint64, bool) {
    logError("The scene preparation is not available in this build.");
    return false;
}

}  // namespace qm::vessa

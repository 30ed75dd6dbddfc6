// Stand-ins for operations built on other branches, so that this one links and its tests run.
#include "core/engine/engine_scene.h"

namespace qm::vessa {

bool Scene::refreshTransformsOnly() {
    return true;
}

}  // namespace qm::vessa

// Temporary bodies of operations other branches build, so that this branch links and its tests
// run on their own. Deleted when the branches are joined.
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_scene.h"

namespace qm::vessa {

namespace {

bool variableIsOne(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

bool debugDrawEnabled() {
    static const bool enabled =
        variableIsOne("VESSA_DRAW_NORMALS") || variableIsOne("VESSA_DRAW_TANGENT_FRAMES");
    return enabled;
}

bool drawNormalsEnabled() {
    static const bool enabled = variableIsOne("VESSA_DRAW_NORMALS");
    return enabled;
}

}  // namespace qm::vessa

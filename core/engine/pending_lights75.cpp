// Temporary bodies of operations other branches build, so that this branch links and its tests
// run on their own. Deleted when the branches are joined.
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_scene.h"
#include "sdk/api/input_handle.h"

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

vessa_sdk::InputVector liveLightGroups(const LightSet& lights) {
    vessa_sdk::InputVector groups;
    vessa_sdk::Scene scene = lights.scene;
    if (!scene) return groups;
    const vessa_sdk::Node settings = scene.settings(false);
    if (!settings || !settings.hasInput("liveLights")) return groups;
    const vessa_sdk::Node node = settings.input("liveLights").asNode(false);
    if (!node.isTypeOf("liveLights") || !node.hasInput("groups")) return groups;
    const vessa_sdk::Input list = node.input("groups");
    for (uint64 i = 0; i < list.inputCount(); ++i) {
        const vessa_sdk::Input group = list[i];
        if (group.input("elements").inputCount() > 0) groups.push_back(group);
    }
    return groups;
}

}  // namespace qm::vessa

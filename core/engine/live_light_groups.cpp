#include <algorithm>

#include "core/engine/engine_scene.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

// A group multiplier beyond this would swamp every other light of the image.
constexpr double kMaxGroupMultiplier = 1000;

}  // namespace

vessa_sdk::InputVector liveLightGroups(const LightSet& lights) {
    vessa_sdk::InputVector active;
    vessa_sdk::Scene scene = lights.scene;
    const vessa_sdk::Node settings = scene.settings(false);
    if (!settings || !settings.hasInput("liveLights")) return active;
    const vessa_sdk::Node liveLights = settings["liveLights"].asNode();
    if (!liveLights || !liveLights.hasInput("groups")) return active;
    // A group without elements lights nothing, so the solvers need not keep it apart.
    for (const vessa_sdk::Input& group : liveLights["groups"].inputs())
        if (group["elements"].inputCount() > 0) active.push_back(group);
    return active;
}

float liveLightGroupMultiplier(vessa_sdk::InputVector groups, int32 index) {
    if (index < 0 || uint64(index) >= groups.size()) return 1.0f;
    const double multiplier = groups[uint64(index)]["multiplier"].asReal();
    // Clamped before the conversion, which a huge value would overflow; written so that NaN
    // gives 0 as well as zero and negative values.
    return multiplier > 0 ? float(std::min(multiplier, kMaxGroupMultiplier)) : 0.0f;
}

}  // namespace qm::vessa

#include "core/engine/live_light_groups.h"

#include <algorithm>

#include "core/engine/engine_scene.h"
#include "sdk/api/input_handle.h"
#include "sdk/handles/optional_input.h"

namespace qm::vessa {
namespace {

using vessa_sdk::impl::optionalInput;

// A group multiplier beyond this would swamp every other light of the image.
constexpr double kMaxGroupMultiplier = 1000;

}  // namespace

vessa_sdk::InputVector activeLiveLightGroups(const vessa_sdk::Node& liveLights) {
    vessa_sdk::InputVector active;
    for (const vessa_sdk::Input& group : optionalInput(liveLights, "groups").inputs())
        if (optionalInput(group, "elements").inputCount() > 0) active.push_back(group);
    return active;
}

vessa_sdk::InputVector liveLightGroups(const LightSet& lights) {
    vessa_sdk::Scene scene = lights.scene;
    const vessa_sdk::Input choice = optionalInput(scene.settings(false), "liveLights");
    return activeLiveLightGroups(choice ? choice.asNode() : vessa_sdk::Node());
}

float liveLightGroupMultiplier(vessa_sdk::InputVector groups, int32 index) {
    if (index < 0 || uint64(index) >= groups.size()) return 1.0f;
    // A group without a multiplier of its own leaves its lights as they are.
    const vessa_sdk::Input input = optionalInput(groups[uint64(index)], "multiplier");
    if (!input) return 1.0f;
    const double multiplier = input.asReal();
    // Clamped before the conversion, which a huge value would overflow; written so that NaN
    // gives 0 as well as zero and negative values.
    return multiplier > 0 ? float(std::min(multiplier, kMaxGroupMultiplier)) : 0.0f;
}

}  // namespace qm::vessa

#pragma once

#include "core/sdk_engine/tracked_state.h"
#include "core/world/update_flags.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// What the merge knows of the render copy's camera while it applies one batch of records.
struct CameraContext {
    // The camera node's dependencies.
    NodeVector dependencies;
    Path path;
};

// Sets the update flags that a change of `changed` (an input of render-copy node `node`; null for
// a node event) implies. `host` is the host's node of the change, which the scatter test looks
// up. Only ever sets flags.
void classifyChange(const TrackedState& tracked, Scene copy, const CameraContext& camera, Node node,
                    Input changed, Node host, vessa::UpdateFlags& flags);

}  // namespace qm::vessa_sdk::impl

#pragma once

#include <functional>

#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// What an edit of the host's scene does to a render under way.
enum class ChangeOutcome {
    // Copied into the render copy; the image does not depend on it.
    Mirror,
    // Copied, its node prepared again and the beauty image regenerated without a restart.
    Refresh,
    // Kept for the merge, which restarts the render.
    Record,
};

// Inputs never tracked: descriptions, private ("_") inputs, the node's name, and the members of
// its preview and node-library settings.
bool untrackedInput(const Input& input);

// Sorts an input change of the host's scene. `copy` is the render copy; `mainSolverPresent` is
// asked only where the answer matters (a bloom member of the sensor).
ChangeOutcome decideInputChange(const Input& input, Scene copy,
                                const std::function<bool()>& mainSolverPresent);

// False for a camera, sensor, lens, region or sun the scene does not use, and for an xform that
// holds only such a camera.
bool affectsRender(Node node);

// The groups of a "liveLights" node that hold at least one element.
InputVector liveLightGroupsOf(Node node);

// Marks every node of the render copy clean but the geometry, whose dirty mark the render world
// reads on its next update.
void markRenderCopyClean(Scene copy);

// The id of the scene's beauty pass; empty for a scene without nodes.
String beautyPassId(Scene scene);

}  // namespace qm::vessa_sdk::impl

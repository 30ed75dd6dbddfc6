#pragma once

#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// What a change must be compared with to tell whether it feeds a scatter node: the nodes a
// scatter node depends on through itself and its "children", and every node on a path to one of
// its "surfaces". Built from the host's scene, so classifying a change never walks the scene.
struct TrackedState {
    // Every path of the scene; empty until the first build.
    PathVector allPaths;
    NodeVector scatterDependencies;
    NodeVector surfacePathNodes;

    bool built() const { return !allPaths.empty(); }
};

TrackedState buildTrackedState(Scene scene);

}  // namespace qm::vessa_sdk::impl

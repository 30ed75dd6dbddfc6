// The nodes an edit left dirty, without the declarations of the scene object itself: code that
// names the public handles unqualified inside the implementation's namespace includes this.
#pragma once

#include "sdk/api/handle_vectors.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// The scene's nodes whose own dirty mark is set, in order: listed without a reference to every
// node of a large scene. A scene object of another kind answers all of its nodes.
NodeVector dirtyNodesOf(vessa_sdk::Scene scene);

}  // namespace qm::vessa_sdk::impl

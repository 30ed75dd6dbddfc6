#pragma once

#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

// The root of a reference scene: its world node when that is a "reference", else a null node
// after an error naming `named`.
vessa_sdk::Node referenceRoot(const vessa_sdk::Node& named, vessa_sdk::Scene scene);

}  // namespace qm::vessa

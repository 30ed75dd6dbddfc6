#pragma once

#include "corelib/hash_map.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// The nodes a scene held before a file was merged into it, by identity.
using PreexistingNodes = ds::HashMap<const interfaces::INode*, bool>;

// Rewrites what a file of `fileVersion` left behind so that the scene means today what it meant
// when it was saved, leaving the pre-existing nodes alone, then stamps the current version.
void upgradeScene(vessa_sdk::Scene scene, uint64 fileVersion, const PreexistingNodes& preexisting);

}  // namespace qm::vessa_sdk::impl

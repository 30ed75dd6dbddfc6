#pragma once

#include "corelib/string.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

// The scene's node of that name whatever its type, else a new node of `type` under that name
// with no display name; an empty handle when neither exists nor can be made.
vessa_sdk::Node findOrCreateNode(interfaces::IScene* scene, const String& name, const String& type);

}  // namespace qm::vessa_sdk::impl

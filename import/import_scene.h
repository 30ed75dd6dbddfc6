#pragma once

#include "corelib/string.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// Reads a USD, Alembic or mesh file into `target`, setting `root` to the imported root node (it
// may stay empty); 0 for success, otherwise a failure status with the reason logged.
int importScene(const String& path, vessa_sdk::Scene target, vessa_sdk::Node& root,
                SceneProgress* progress, bool merge);

}  // namespace qm::vessa_sdk::impl

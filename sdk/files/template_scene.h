#pragma once

#include "corelib/ref_counted.h"
#include "sdk/api/interfaces/i_scene.h"

namespace qm::vessa_sdk::impl {

// A new scene that knows the built-in types, for reading another file into: a copy of one scene
// made and given its definitions once per process, so the definitions are parsed only once.
// Safe from any thread: the copy is made under the lock that guards the first making.
RefersTo<interfaces::IScene> cloneTemplateScene();

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "sdk/api/interfaces/i_scene.h"

namespace qm::vessa_sdk::impl {

class LibInfo;

// Turns one node-definition text into definition nodes of `scene`. With a library, its own
// definition text is parsed (the built-in set's as loaded) and `text` is not used; without one,
// `text` is. True when every node type of the text was defined; after the first error, which
// is logged as "VNF: <message>.", false, keeping the definitions made so far.
bool parseVnf(interfaces::IScene* scene, String text, LibInfo* libInfo);

}  // namespace qm::vessa_sdk::impl

// The marker that the built-in node implementations are part of the library: always true, and
// there only to be found by name in the library's module.
QM_C_API bool vessaCoreNodesLinked();
// Whether the library's own module exports that marker.
QM_C_API bool impl_vessaCoreNodesLinked();

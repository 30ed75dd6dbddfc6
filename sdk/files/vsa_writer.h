#pragma once

#include "corelib/file.h"
#include "corelib/string_io.h"

namespace qm::vessa_sdk {
class SceneProgress;
}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::interfaces {
class INode;
}  // namespace qm::vessa_sdk::interfaces

// The writer of text scene files. By default only what differs from the node definitions is
// written; with writeDefaults every input, and unconnected inputs with an explicit "|= null;".
// Reals are written in the shortest text that reads back to the same number.
namespace qm::vessa_sdk::impl {

class Scene;

// The whole scene with its header lines; the file is closed in every case. False when a write
// or the closing failed. The progress receiver is not consulted.
bool writeVsaFile(Scene* scene, File file, bool writeDefaults, SceneProgress* progress);
bool writeVsaString(Scene* scene, StringIO& text, bool writeDefaults, SceneProgress* progress);
// One node's block, with the blocks of the nodes it depends on when asked; no header. `text` is
// cleared first. False for a null node.
bool writeVsaNode(interfaces::INode* node, StringIO& text, bool writeDefaults,
                  bool withDependencies);

// The text of a real that reads back to exactly the same double: the shortest decimal form,
// with infinities and NaN in forms the reader reads as such ("1e999", "-1e999", "nan" and
// "-nan" by the sign bit). A float gets the shortest form that reads back as that float.
String vsaRealText(double value);
String vsaRealText(float value);

}  // namespace qm::vessa_sdk::impl

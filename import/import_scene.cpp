#include "import/import_scene.h"

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {
constexpr int kImportUnavailable = 1;
}  // namespace

// The readers of foreign scene formats are not part of this build yet.
int importScene(const String& path, vessa_sdk::Scene /*target*/, vessa_sdk::Node& root,
                SceneProgress* /*progress*/, bool /*merge*/) {
    root = vessa_sdk::Node();
    logError("Cannot import %s: foreign scene import is not available in this build.", path.buf());
    return kImportUnavailable;
}

}  // namespace qm::vessa_sdk::impl

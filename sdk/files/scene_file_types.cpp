/*
 * Matches a path's extension against one of three fixed lists; each list is built on its first
 * use, once even when threads race for it, and lives until the process ends.
 */
#include "sdk/files/scene_file_types.h"

#include "corelib/path.h"

namespace qm::vessa_sdk::impl {

namespace {

// The entries carry their leading dot, so the extension must keep its own to match.
bool hasExtensionIn(const String& path, const StringVector& list) {
    return list.contains(Path::ext(path, true), true);
}

}  // namespace

const StringVector& sceneFileTypes() {
    static const StringVector list{".vsa", ".vsx", ".vsz"};
    return list;
}

const StringVector& usdFileTypes() {
    static const StringVector list{".usd", ".usda", ".usdc", ".usdz", ".abc"};
    return list;
}

const StringVector& meshFileTypes() {
    static const StringVector list{".3ds", ".blend", ".dae", ".fbx", ".obj", ".stl"};
    return list;
}

bool isSceneFileType(const String& path) {
    return hasExtensionIn(path, sceneFileTypes());
}

bool isUsdFileType(const String& path) {
    return hasExtensionIn(path, usdFileTypes());
}

bool isMeshFileType(const String& path) {
    return hasExtensionIn(path, meshFileTypes());
}

}  // namespace qm::vessa_sdk::impl

// The material-preview scene in the user's preview folder: written from the embedded archive and
// unpacked on first use, found there by every later call and process.
#include "sdk/api/preview_path.h"

#include "corelib/compression.h"
#include "corelib/file.h"
#include "corelib/log.h"
#include "corelib/os/file_lock.h"
#include "corelib/os/replaced_file.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "corelib/version.h"
#include "corelib/zip.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/handles/preview_scene_blob.h"

namespace qm::vessa_sdk {

namespace {

// The archive goes to a fresh name beside its place and is renamed there once complete, so that
// no one ever finds a part of it under its own name.
bool writeArchive(const String& archive) {
    os::ReplacedFile replaced(archive);
    File file;
    if (!replaced.ok() || !file.openWriteBinary(replaced.path())) {
        logError("Unable to find preview VSZ: failed to open '%s' for writing.", archive.buf());
        return false;
    }
    if (!file.write(impl::previewSceneBlob(), Compression::None) || !file.close() ||
        !replaced.commit()) {
        logError("Unable to find preview VSZ: failed to write data to '%s'.", archive.buf());
        return false;
    }
    return true;
}

// Reading the archive unpacks it; the answer is the path of its scene, empty when it did not
// read.
String readArchive(const String& archive) {
    Scene scene;
    if (!scene.loadDefs(String()) || !scene.read(archive)) return String();
    return scene.location(true);
}

}  // namespace

String previewPath() {
    String folder;
    if (!fs::getVessaPreviewDir(folder, true)) {
        logError("Unable to find preview VSZ: failed to find/create preview directory.");
        return String();
    }
    const String archive = qm::Path::join(
        folder, String::format("preview-%s.vsz", vessaSdkVersion().toString(true).buf()));
    const String scene = fs::vszScenePath(archive);
    // Whoever comes while another thread or process writes and unpacks the files waits here,
    // and then finds them complete.
    const String lockPath = qm::Path::changeExt(archive, "lock");
    const os::FileLock lock(lockPath);
    if (qm::Path::isFile(scene, true)) return scene;
    if (!lock.ok()) {
        logError("Unable to find preview VSZ: failed to open '%s' for writing.", lockPath.buf());
        return String();
    }

    const bool present = qm::Path::isFile(archive, true);
    if (!present && !writeArchive(archive)) return String();
    String found = readArchive(archive);
    // An archive that an earlier failure left broken would block the preview for good: it is
    // written again, once.
    if (found.isEmpty() && present) {
        logWarning("The preview VSZ '%s' does not read; it is written again.", archive.buf());
        if (!writeArchive(archive)) return String();
        found = readArchive(archive);
    }
    if (found.isEmpty())
        logError("Unable to find preview VSZ: failed to read '%s'.", archive.buf());
    return found;
}

}  // namespace qm::vessa_sdk

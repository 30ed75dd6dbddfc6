#include "sdk/solar/sol_track_loader.h"

#include <mutex>

#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/solar/sol_track.h"

namespace qm::vessa_sdk::impl {

namespace {

constexpr const char* kModuleFile = "libSolTrack.so";
constexpr const char* kSymbol = "SolTrack";

// The two places a host may put its module, by absolute path only: the current folder and the
// loader's search path are never asked, so no stray file can replace the routine.
StringVector moduleFolders() {
    StringVector folders;
    for (const String& folder : {qm::Path::dir(os::modulePath(nullptr), false), fs::exeDir()})
        if (!folder.isEmpty() && !folders.contains(folder)) folders.push_back(folder);
    return folders;
}

// The first "SolTrack" that a module in those places defines itself; null when none does.
SolTrackFn findHostRoutine() {
    for (const String& folder : moduleFolders()) {
        const String path = qm::Path::join(folder, kModuleFile);
        if (!fs::isFile(path)) continue;
        os::ModuleHandle module = os::qmOpen(path);
        if (!module) continue;
        logInfo("Loaded user SolTrack library: %s", path.buf());
        if (void* routine = os::qmOwnSym(kSymbol, module)) {
            logInfo("Found user SolTrack function.");
            return reinterpret_cast<SolTrackFn>(routine);
        }
        os::qmClose(module);
    }
    return nullptr;
}

}  // namespace

SolTrackFn loadSolTrack() {
    // Constant-initialised, so a request during static initialisation finds them ready.
    static constinit std::mutex lock;
    static constinit SolTrackFn routine = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (!routine) {
        routine = findHostRoutine();
        if (!routine) routine = builtInSolTrack;
    }
    return routine;
}

}  // namespace qm::vessa_sdk::impl

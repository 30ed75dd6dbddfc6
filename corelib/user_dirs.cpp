#include "corelib/user_dirs.h"

#include <cerrno>

#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/os/posix_files.h"
#include "corelib/path.h"

namespace qm::fs {

namespace {

const char* verb(bool create) {
    return create ? "create" : "find";
}

// A folder that exists, or is made when `create` is set.
bool existsOrMade(const String& folder, bool create) {
    return Path::isDir(folder, true) || (create && mkDir(folder));
}

// One of the fixed sub-folders of the user folder.
bool userSubDir(String& out, bool create, const char* name, LogType severity) {
    if (!getVessaUserDir(out, create)) return false;
    out = Path::normalize(Path::join(out, name));
    if (existsOrMade(out, create)) return true;
    logMessage(severity, "Failed to %s vessa %s dir: %s (%s).", verb(create), name, out.buf(),
               os::currentErrorMessage().buf());
    return false;
}

// The form without get: the folder, or the current folder when it is neither found nor made.
String orCurrentDir(bool (*get)(String&, bool), bool create) {
    String out;
    return get(out, create) ? out : currentDir();
}

}  // namespace

namespace impl {

bool firstExistingDir(const StringVector& candidates, String& out) {
    for (const String& candidate : candidates) {
        if (candidate.isEmpty()) continue;
        out = candidate;
        const Path folder(candidate, true);
        if (folder.isDir()) {
            out = folder.canonical();
            return true;
        }
    }
    return false;
}

}  // namespace impl

String exePath() {
    os::clearCurrentError();
    const String text = os::posix::executablePath();
    os::captureCurrentError("exePath", text.isEmpty());
    if (text.isEmpty()) return text;

    const Path path(text, true);
    if (!path.isFile())
        os::setCurrentError(0, "qm::Path::exePath()", "Returning non-existent path");
    return path.canonical();
}

String exeDir() {
    return Path::dir(exePath(), true);
}

String appDir() {
    return exeDir();
}

String resDir() {
    return exeDir();
}

bool getCurrentDir(String& out) {
    const Path current(".", true);
    out = current.isDir() ? current.canonical() : current.normalized();
    return current.isDir();
}

String currentDir() {
    String out;
    return getCurrentDir(out) ? out : String(".");
}

bool getHomeDir(String& out) {
    String home = os::getEnv("HOME");
    os::clearCurrentError();
    const bool found = !home.isEmpty() || os::posix::userDatabaseHome(home);
    os::captureCurrentError("getHomeDir", !found);
    if (!found) {
        logWarning("Failed to find home dir: %s", os::currentErrorMessage().buf());
        return getCurrentDir(out);
    }
    out = home;
    return true;
}

String homeDir() {
    String out;
    return getHomeDir(out) ? out : currentDir();
}

bool getTempDir(String& out) {
    StringVector candidates;
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) candidates << os::getEnv(name).trim();
    candidates << String("/tmp");
    return impl::firstExistingDir(candidates, out);
}

String tempDir() {
    String out;
    if (getTempDir(out)) return out;
    const String reason = os::currentErrorMessage();
    String current;
    if (getCurrentDir(current)) {
        logWarning("Failed to find temp dir, using current dir (%s).", reason.buf());
        return current;
    }
    logError("Failed to find both temp and current directories (%s).", reason.buf());
    return out;
}

namespace {

// The user folder. With `quietWhenAbsent`, a lookup that finds nothing at the folder's path
// says nothing: before the first run made it, that is the normal state, not a fault.
bool userDir(String& out, bool create, bool quietWhenAbsent) {
    const String configured = os::getEnv("VESSA_USER_DIR");
    if (!configured.isEmpty() && Path::isDir(configured, true)) {
        out = configured;
        return true;
    }
    if (!getHomeDir(out)) return false;
    out = Path::normalize(Path::join(out, "vessa"));
    if (existsOrMade(out, create)) return true;
    if (!create) {
        // A lookup has no failed call of its own to report: the reason is what stands at the
        // path, something that is no folder, or nothing at all.
        os::posix::FileStatus status;
        if (os::posix::queryStatus(out, status)) errno = ENOTDIR;
        if (quietWhenAbsent && errno == ENOENT) return false;
        os::captureCurrentError("getVessaUserDir");
    }
    logWarning("Failed to %s vessa user dir: %s (%s).", verb(create), out.buf(),
               os::currentErrorMessage().buf());
    return false;
}

}  // namespace

bool getVessaUserDir(String& out, bool create) {
    return userDir(out, create, false);
}

String vessaUserDir(bool create) {
    return orCurrentDir(getVessaUserDir, create);
}

bool getVessaConfigDir(String& out, bool create) {
    return userSubDir(out, create, "config", LogType::Warning);
}

String vessaConfigDir(bool create) {
    return orCurrentDir(getVessaConfigDir, create);
}

bool getVessaOutputDir(String& out, bool create) {
    return userSubDir(out, create, "output", LogType::Error);
}

String vessaOutputDir(bool create) {
    return orCurrentDir(getVessaOutputDir, create);
}

bool getVessaPreviewDir(String& out, bool create) {
    return userSubDir(out, create, "preview", LogType::Error);
}

String vessaPreviewDir(bool create) {
    return orCurrentDir(getVessaPreviewDir, create);
}

bool getVessaNodesDir(String& out, bool create) {
    out = os::getEnv("VESSA_NODES_DIR");
    if (isDir(out)) return true;
    // The nodes folder is optional: no user folder means no node libraries.
    if (!userDir(out, create, true)) return false;
    out = Path::normalize(Path::join(out, "nodes"));
    if (Path::isDir(out, true)) return true;
    if (!create) return false;
    if (mkDir(out)) return true;
    logError("Failed to create vessa nodes dir: %s (%s).", out.buf(),
             os::currentErrorMessage().buf());
    return false;
}

String vessaNodeHelpPath(bool url) {
    const String path = Path::join(vessaUserDir(true), "nodehelp.html");
    return url ? String("file://") + path.replace('\\', '/') : path;
}

}  // namespace qm::fs

/*
 * Starts programs by filling a SpawnRequest and running it waited for or detached, and looks up
 * the host name. Each function clears the last-error record, makes its call and then captures the
 * outcome under its own name, on success too.
 */
#include "corelib/os/process.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/os/spawn.h"
#include "corelib/path.h"

namespace qm::os {

using impl::exitCodeOf;
using impl::spawnDetached;
using impl::SpawnRequest;
using impl::waitFor;

int64 execV(const String& exe, const StringVector& args, bool wait, const StringVector& env) {
    SpawnRequest request(exe, false);
    // By convention the first argument is the program itself; the caller's follow it.
    request.arguments.add(exe);
    for (const String& arg : args) request.arguments.add(arg);
    for (const String& entry : env)
        if (!entry.startsWith("QT_", true)) request.environment.add(entry);

    clearCurrentError();
    pid_t child = -1;
    const int rc = wait ? request.spawn(child) : spawnDetached(request);
    errno = rc;
    captureCurrentError("execV", rc != 0);
    if (rc != 0) return rc;
    if (!wait) return 0;

    int status = 0;
    if (waitFor(child, status) < 0) return errno;
    return exitCodeOf(status);
}

bool openPath(const String& path, String& error) {
    // An address keeps its "://", whose double slash path normalizing would fold.
    String target = path.contains("://") ? path.replace('\\', '/') : Path::normalize(path);
    error = String();
    // A leading "-" would be read as an option.
    if (target.startsWith("-")) target = String("./") + target;

    SpawnRequest request("xdg-open", true);
    request.arguments.add("xdg-open");
    request.arguments.add(target);
    for (const String& entry : env()) request.environment.add(entry);

    clearCurrentError();
    const int rc = target.isEmpty() ? ENOENT : spawnDetached(request);
    errno = rc;
    captureCurrentError("openPath", rc != 0);
    if (rc != 0) error = currentErrorMessage();
    return rc == 0;
}

String machineName() {
    // Zero-filled and one byte longer than the length passed on, so a cut name still ends in a
    // zero.
    char name[HOST_NAME_MAX + 1] = {};
    clearCurrentError();
    const bool ok = ::gethostname(name, sizeof name - 1) == 0 && name[0] != 0;
    captureCurrentError("machineName", !ok);
    return ok ? String(name) : String("unknown");
}

}  // namespace qm::os

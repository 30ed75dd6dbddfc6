#include "corelib/os/process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/path.h"

namespace qm::os {
namespace {

// A NULL-terminated array of C strings for the spawn calls; it keeps its texts alive.
class CStringArray {
public:
    void add(const String& text) { m_texts.push_back(text); }
    char* const* terminated() {
        m_pointers.clear();
        for (const String& text : m_texts) m_pointers.push_back(const_cast<char*>(text.buf()));
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<String> m_texts;
    std::vector<char*> m_pointers;
};

// Everything a spawn needs, prepared before any fork so that the forked intermediate process
// only spawns, reports and exits.
class SpawnRequest {
public:
    SpawnRequest(const String& program, bool searchPath)
        : m_program(program), m_searchPath(searchPath) {
        ::posix_spawn_file_actions_init(&m_actions);
        // The child gets the standard streams only, not the host's open files.
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        ::posix_spawnattr_init(&m_attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnRequest() {
        ::posix_spawnattr_destroy(&m_attributes);
        ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnRequest(const SpawnRequest&) = delete;
    SpawnRequest& operator=(const SpawnRequest&) = delete;

    CStringArray arguments;
    CStringArray environment;

    // Returns 0 or the error number.
    int spawn(pid_t& pid) {
        char* const* argv = arguments.terminated();
        char* const* envp = environment.terminated();
        return m_searchPath
                   ? ::posix_spawnp(&pid, m_program.buf(), &m_actions, &m_attributes, argv, envp)
                   : ::posix_spawn(&pid, m_program.buf(), &m_actions, &m_attributes, argv, envp);
    }

private:
    String m_program;
    bool m_searchPath;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

bool readAll(int fd, void* data, size_t length) {
    char* bytes = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t got = ::read(fd, bytes, length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

pid_t waitFor(pid_t pid, int& status) {
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done;
}

// Starts the child from a short-lived intermediate process that exits at once, so the child is
// adopted by the system and never lingers as our zombie. Returns 0 or the error number.
int spawnDetached(SpawnRequest& request) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return errno;
    // Build the arrays here: the intermediate process must not allocate.
    request.arguments.terminated();
    request.environment.terminated();

    const pid_t intermediate = ::fork();
    if (intermediate < 0) {
        const int error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return error;
    }
    if (intermediate == 0) {
        ::close(channel[0]);
        pid_t child;
        const int rc = request.spawn(child);
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &rc, sizeof rc);
        ::_exit(0);
    }

    ::close(channel[1]);
    int rc = 0;
    if (!readAll(channel[0], &rc, sizeof rc)) rc = ECHILD;
    ::close(channel[0]);
    int status = 0;
    waitFor(intermediate, status);
    return rc;
}

int64 exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int64 execV(const String& exe, const StringVector& args, bool wait, const StringVector& env) {
    SpawnRequest request(exe, false);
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
    char name[HOST_NAME_MAX + 1] = {};
    clearCurrentError();
    const bool ok = ::gethostname(name, sizeof name - 1) == 0 && name[0] != 0;
    captureCurrentError("machineName", !ok);
    return ok ? String(name) : String("unknown");
}

}  // namespace qm::os

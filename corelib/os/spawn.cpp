#include "corelib/os/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "corelib/os/environment.h"

namespace qm::os::impl {
namespace {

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

// The program as the shell would find it on PATH, or empty when it is nowhere. The search is
// done here, with PATH read under the environment lock: the system's own search (posix_spawnp)
// reads PATH in the spawned child while other threads of the host may be changing it.
String findOnPath(const String& program) {
    if (program.isEmpty() || program.contains('/')) return program;
    String path = getPath();
    if (path.isEmpty()) path = "/bin:/usr/bin";
    for (const String& folder : path.split(':')) {
        // An empty entry stands for the current folder.
        const String candidate = (folder.isEmpty() ? String(".") : folder) + "/" + program;
        struct stat info;
        if (::stat(candidate.buf(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.buf(), X_OK) == 0) {
            return candidate;
        }
    }
    return String();
}

}  // namespace

char* const* CStringArray::terminated() {
    m_pointers.clear();
    for (const String& text : m_texts) m_pointers.push_back(const_cast<char*>(text.buf()));
    m_pointers.push_back(nullptr);
    return m_pointers.data();
}

SpawnRequest::SpawnRequest(const String& program, bool searchPath)
    : m_program(searchPath ? findOnPath(program) : program) {
    ::posix_spawn_file_actions_init(&m_actions);
    ::posix_spawnattr_init(&m_attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&m_attributes, &none);
    ::posix_spawnattr_setsigdefault(&m_attributes, &all);
    ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

SpawnRequest::~SpawnRequest() {
    ::posix_spawnattr_destroy(&m_attributes);
    ::posix_spawn_file_actions_destroy(&m_actions);
}

void SpawnRequest::standardStreamFromNull(int stream) {
    ::posix_spawn_file_actions_addopen(&m_actions, stream, "/dev/null",
                                       stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
}

void SpawnRequest::standardStreamTo(int stream, int fd) {
    ::posix_spawn_file_actions_adddup2(&m_actions, fd, stream);
}

void SpawnRequest::seal() {
    if (m_sealed) return;
    // Last, so that descriptors moved onto the standard streams above are still open when moved.
    ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    m_argv = arguments.terminated();
    m_envp = environment.terminated();
    m_sealed = true;
}

int SpawnRequest::spawn(pid_t& pid) {
    seal();
    if (m_program.isEmpty()) return ENOENT;
    return ::posix_spawn(&pid, m_program.buf(), &m_actions, &m_attributes, m_argv, m_envp);
}

int spawnDetached(SpawnRequest& request) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return errno;
    // The intermediate process must not allocate.
    request.seal();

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

pid_t waitFor(pid_t pid, int& status) {
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done;
}

int64 exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace qm::os::impl

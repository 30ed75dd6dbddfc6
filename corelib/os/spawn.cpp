#include "corelib/os/spawn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "corelib/os/environment.h"

namespace qm::os::impl {
namespace {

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

// What the caller of a detached start and the thread that starts and reaps the child share. It
// lives on the caller's stack: the thread touches it only until it reports the start.
struct DetachedStart {
    explicit DetachedStart(SpawnRequest& request) : request(request) {}

    SpawnRequest& request;
    int result = 0;
    bool done = false;
    std::mutex mutex;
    std::condition_variable answered;
};

// Starting from a thread, not from a fork of the host, spares copying the host's page tables
// (a large host would pay for them on every start, and a strict overcommit policy refuses
// them) and never runs spawn code in a forked child of a threaded process.
void* startAndReap(void* data) {
    DetachedStart& start = *static_cast<DetachedStart*>(data);
    pid_t child = -1;
    const int result = start.request.spawn(child);
    {
        std::lock_guard lock(start.mutex);
        start.result = result;
        start.done = true;
        start.answered.notify_one();
    }
    if (result == 0) {
        int status = 0;
        waitFor(child, status);
    }
    return nullptr;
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
    DetachedStart start(request);
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The thread inherits a mask that blocks every signal: the host's signals go to its own
    // threads.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    const int created = ::pthread_create(&thread, &attributes, &startAndReap, &start);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (created != 0) return created;

    std::unique_lock lock(start.mutex);
    start.answered.wait(lock, [&] { return start.done; });
    return start.result;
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

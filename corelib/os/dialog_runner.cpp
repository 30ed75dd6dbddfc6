#include "corelib/os/dialog_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "corelib/os/environment.h"

extern char** environ;

namespace qm::os::impl {
namespace {

std::atomic<DialogRunner*>& replacement() {
    static std::atomic<DialogRunner*> runner{nullptr};
    return runner;
}

// Reads until the writer closes its end.
String readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return String(text.c_str(), text.size());
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

DialogRunner& dialogRunner() {
    static SystemDialogRunner* const system = new SystemDialogRunner();
    DialogRunner* runner = replacement().load();
    return runner ? *runner : *system;
}

DialogRunner* setDialogRunner(DialogRunner* runner) {
    return replacement().exchange(runner);
}

bool displayAvailable() {
    return !getEnv("DISPLAY").isEmpty() || !getEnv("WAYLAND_DISPLAY").isEmpty();
}

DialogAnswer SystemDialogRunner::run(const StringVector& arguments) {
    if (arguments.empty() || !displayAvailable()) return {};

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};

    // The dialog's answer comes on its standard output; its own input and diagnostics are kept
    // away from the host's terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nor does it hold any of the host's files open while it waits for the user.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> argv;
    for (const String& argument : arguments) argv.push_back(const_cast<char*>(argument.buf()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (started != 0) {
        close(pipeEnds[0]);
        return {};
    }
    DialogAnswer answer;
    answer.output = readAll(pipeEnds[0]);
    close(pipeEnds[0]);
    answer.exitStatus = waitForExit(pid);
    answer.ran = answer.exitStatus >= 0;
    return answer;
}

}  // namespace qm::os::impl

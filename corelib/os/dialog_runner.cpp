/*
 * Runs a dialog program as a child process and collects its exit status and printed text.
 * dialogRunner hands out the runner last given to setDialogRunner, or a shared system one when
 * that is null. SystemDialogRunner::run starts the program with its standard output on a pipe,
 * reads the pipe to its end and then waits for the exit; any failure before that gives the default
 * answer, with ran false.
 */
#include "corelib/os/dialog_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "corelib/os/environment.h"
#include "corelib/os/spawn.h"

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

}  // namespace

DialogRunner& dialogRunner() {
    // Never deleted, so it can still be used while static objects are being destroyed at exit.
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
    // away from the host's terminal. The environment is a copy taken under the environment lock.
    SpawnRequest request(arguments[0], true);
    // Includes arguments[0], since an argument array starts with the program's own name.
    for (const String& argument : arguments) request.arguments.add(argument);
    for (const String& entry : env()) request.environment.add(entry);
    request.standardStreamFromNull(STDIN_FILENO);
    request.standardStreamTo(STDOUT_FILENO, pipeEnds[1]);
    request.standardStreamFromNull(STDERR_FILENO);

    pid_t pid = 0;
    const int started = request.spawn(pid);
    // Without this the host would itself keep the pipe open for writing, and readAll would never
    // see its end.
    close(pipeEnds[1]);
    if (started != 0) {
        close(pipeEnds[0]);
        return {};
    }
    DialogAnswer answer;
    // Read before waiting: a program that fills the pipe blocks until someone reads, and so would
    // never exit.
    answer.output = readAll(pipeEnds[0]);
    close(pipeEnds[0]);
    int status = 0;
    // A program killed by a signal counts as not run, with status -1.
    answer.ran = waitFor(pid, status) == pid && WIFEXITED(status);
    answer.exitStatus = answer.ran ? WEXITSTATUS(status) : -1;
    return answer;
}

}  // namespace qm::os::impl

#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

// The one way this library starts another program: posix_spawn with an argument array, never a
// shell. Children get the standard streams only (none of the host's other open files) and a
// clean signal state.
namespace qm::os::impl {

// A null-terminated array of C strings for the spawn calls; it keeps its texts alive.
class CStringArray {
public:
    void add(const String& text) { m_texts.push_back(text); }
    char* const* terminated();

private:
    std::vector<String> m_texts;
    std::vector<char*> m_pointers;
};

class SpawnRequest {
public:
    // `searchPath`: look a program name without "/" up on PATH, now, instead of taking it as a
    // path.
    SpawnRequest(const String& program, bool searchPath);
    ~SpawnRequest();
    SpawnRequest(const SpawnRequest&) = delete;
    SpawnRequest& operator=(const SpawnRequest&) = delete;

    CStringArray arguments;
    CStringArray environment;

    // Standard streams of the child; by default it shares the host's.
    void standardStreamFromNull(int stream);
    void standardStreamTo(int stream, int fd);

    // Returns 0 or the error number.
    int spawn(pid_t& pid);

private:
    // Closes the host's other files in the child (after the stream moves) and fixes the
    // argument arrays; once.
    void seal();

    String m_program;
    bool m_sealed = false;
    char* const* m_argv = nullptr;
    char* const* m_envp = nullptr;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Starts the child from a thread of its own that then waits for it, so that the child never
// lingers as our zombie while nobody waits for it. Returns 0 once the child runs, or the error
// number.
int spawnDetached(SpawnRequest& request);

// waitpid, repeated when a signal interrupts it; the pid or -1.
pid_t waitFor(pid_t pid, int& status);

// The exit code of a finished child: 128 + the signal number when a signal ended it.
int64 exitCodeOf(int status);

}  // namespace qm::os::impl

#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"

namespace qm::os::impl {

// What a dialog program answered: whether it ran at all, its exit status and what it printed.
struct DialogAnswer {
    bool ran = false;
    int exitStatus = -1;
    String output;
};

// Runs the desktop's dialog program. Tests put a fake in its place to see the argument arrays.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // arguments[0] is the program, looked up on PATH.
    virtual DialogAnswer run(const StringVector& arguments) = 0;
};

// The runner in use: the system one unless a test replaced it.
DialogRunner& dialogRunner();
// Replaces the runner (null restores the system one); returns the one replaced.
DialogRunner* setDialogRunner(DialogRunner* runner);

// The system runner: starts the program without a shell and waits for it, but only when a
// display is there; without one it answers at once as if the dialog was cancelled, so a
// headless host or a test never blocks.
class SystemDialogRunner : public DialogRunner {
public:
    DialogAnswer run(const StringVector& arguments) override;
};

bool displayAvailable();

}  // namespace qm::os::impl

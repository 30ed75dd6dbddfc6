#include "core/vessa/process_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corelib/log_dev.h"

namespace qm::vessa {

namespace {

// getpriority answers -1 both for a nice value of -1 and for a failure: only errno tells.
int niceOf(id_t task) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, task);
    return errno == 0 ? nice : 0;
}

}  // namespace

int niceChangeFor(const String& level) {
    if (level == "normal") return 0;
    if (level == "high") return -5;
    return 5;
}

int currentThreadNice() {
    return niceOf(id_t(gettid()));
}

void applyNiceChange(int change) {
    // The process's nice value is that of its main thread; Linux keeps one per thread.
    const int wanted = niceOf(id_t(getpid())) + change;
    if (setpriority(PRIO_PROCESS, id_t(gettid()), wanted) != 0)
        logDevInfo("Cannot set the render threads' nice value to %d: %s.", wanted,
                   std::strerror(errno));
}

}  // namespace qm::vessa

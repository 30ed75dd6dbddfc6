#include "corelib/dev_switches.h"

#include "corelib/os/environment.h"

namespace qm::vessa {

namespace {

bool switchedOn(const char* variable) {
    return os::getEnv(variable) == "1";
}

}  // namespace

// Function-local statics are initialised once, under the runtime's own lock.
bool isDevMode() {
    static const bool on = switchedOn("VESSA_DEV");
    return on;
}

bool isDevModeA() {
    static const bool on = isDevMode() && switchedOn("VESSA_A");
    return on;
}

bool isDevModeO() {
    static const bool on = isDevMode() && switchedOn("VESSA_O");
    return on;
}

}  // namespace qm::vessa

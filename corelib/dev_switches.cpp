/*
 * Each answer is worked out from the environment by its first call and then kept, so variables
 * must be set before that call.
 */
#include "corelib/dev_switches.h"

#include <cerrno>
#include <cstdlib>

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

uint64 samplerSeed() {
    static const uint64 seed = [] {
        const String text = os::getEnv("VESSA_SEED");
        const char* digits = text.buf();
        // strtoull itself would skip leading blanks and accept a sign, turning "-3" into a huge
        // number.
        if (*digits < '0' || *digits > '9') return uint64(0);
        char* end = nullptr;
        // strtoull leaves errno alone on success, so an old ERANGE would reject a good number.
        errno = 0;
        const unsigned long long value = std::strtoull(digits, &end, 10);
        return *end || errno == ERANGE ? uint64(0) : uint64(value);
    }();
    return seed;
}

}  // namespace qm::vessa

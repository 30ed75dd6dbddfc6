#include "corelib/block_checkers.h"

#include "corelib/sanitizers.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

namespace qm {

bool aCheckerFollowsEveryBlock() {
#if defined(QM_ADDRESS_SANITIZER)
    return true;
#elif defined(VALGRIND_GET_VBITS)
    // Memcheck is the one valgrind tool that answers the request for a byte's validity bits (1;
    // 0 on a plain run, and under the other tools, which then measure the plain run's path).
    const char byte = 0;
    char bits = 0;
    return VALGRIND_GET_VBITS(&byte, &bits, 1) == 1;
#else
    return false;
#endif
}

}  // namespace qm

#include "core/solvers/korvel/stage_thread_setup.h"

#include <xmmintrin.h>

#include "core/engine/floating_point.h"
#include "corelib/thread_settings.h"

namespace qm::vessa::korvel::cpu {

StageFpEnvironment::StageFpEnvironment() : m_control(_mm_getcsr()) {
    std::fegetenv(&m_saved);
    enableFpTraps();
    setFlushDenormals(true);
}

StageFpEnvironment::~StageFpEnvironment() {
    // The traps and flags of the job go; the control word is restored on its own as well, for
    // the environment need not carry the SSE unit's modes on every system.
    std::fesetenv(&m_saved);
    _mm_setcsr(m_control);
}

void prepareStageThread(Thread& thread) {
    thread.profile = &threadProfileTimers();
    setThreadPriorityLowest();
}

}  // namespace qm::vessa::korvel::cpu

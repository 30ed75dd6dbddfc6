#include "corelib/fp_env_guard.h"

#include <xmmintrin.h>

namespace qm {

namespace {

// The masks of the six exceptions in the control word: set, an exception raises its flag instead
// of trapping.
constexpr unsigned kAllMasked = 0x3f << 7;

// The guards the thread holds; only the outermost one keeps and restores the state.
constinit thread_local int t_heldGuards = 0;

}  // namespace

FpEnvGuard::FpEnvGuard() : m_outermost(t_heldGuards++ == 0) {
    if (!m_outermost) return;
    m_saved = _mm_getcsr();
    if ((m_saved & kAllMasked) != kAllMasked) _mm_setcsr(m_saved | kAllMasked);
}

FpEnvGuard::~FpEnvGuard() {
    --t_heldGuards;
    if (m_outermost && _mm_getcsr() != m_saved) _mm_setcsr(m_saved);
}

}  // namespace qm

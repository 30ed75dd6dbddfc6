#pragma once

#include <xmmintrin.h>

namespace qm::vessa {

// Runs ray queries with the caller's floating-point state set aside: traps off while it lasts,
// and the caller's traps and exception flags back when the scope ends, also by an exception.
// Flags the kernel raises inside are discarded.
//
// Only the SSE unit's state is kept: the kernel and the surfaces' callbacks compute in SSE and
// AVX registers and never touch the x87 unit, whose state therefore passes through unchanged.
// The rounding mode and the denormal modes are the caller's throughout.
//
// Loading the control word holds back the floating-point work around it, which costs a query on
// a large mesh a tenth of its time, so the word is loaded only when it must change: on entry when
// the caller has traps on (a developer's setting), on exit when the query left the word other
// than the caller had it (a flag the caller had not raised yet, or the traps to turn back on).
class FpEnvGuard {
public:
    FpEnvGuard() : m_saved(_mm_getcsr()) {
        if ((m_saved & kAllMasked) != kAllMasked) _mm_setcsr(m_saved | kAllMasked);
    }
    ~FpEnvGuard() {
        if (_mm_getcsr() != m_saved) _mm_setcsr(m_saved);
    }
    FpEnvGuard(const FpEnvGuard&) = delete;
    FpEnvGuard& operator=(const FpEnvGuard&) = delete;

private:
    // The masks of the six exceptions in the control word: set, the exception raises its flag
    // instead of trapping.
    static constexpr unsigned kAllMasked = 0x3f << 7;

    unsigned m_saved;
};

}  // namespace qm::vessa

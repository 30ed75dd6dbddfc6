/*
 * Sets how the calling thread treats denormals and floating-point traps, and collects the
 * exception flags it has raised into a tracker. The control and flag registers belong to a thread,
 * so a call affects or reads only the thread that makes it. One table gives check its rules and
 * toString its names and their order.
 */
#include "core/engine/floating_point.h"

#include <xmmintrin.h>

#include <cfenv>

#include "corelib/dev_switches.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

namespace {

// MXCSR: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned kFlushDenormalBits = (1u << 15) | (1u << 6);

struct FpFlag {
    int raised;  // the C library's flag
    uint32 value;
    const char* name;
    bool tracked;  // taken in by check
    bool counted;
};

// In the order of the text.
constexpr FpFlag kFlags[] = {
    {FE_INEXACT, FpErrorTracker::kInexact, "[FE_INEXACT]", false, false},
    {FE_UNDERFLOW, FpErrorTracker::kUnderflow, "[FE_UNDERFLOW]", false, false},
    {FE_OVERFLOW, FpErrorTracker::kOverflow, "[FE_OVERFLOW]", true, true},
    {FE_DIVBYZERO, FpErrorTracker::kDivideByZero, "[FE_DIVBYZERO]", true, true},
    {FE_INVALID, FpErrorTracker::kInvalid, "[FE_INVALID]", true, false},
};

}  // namespace

void setFlushDenormals(bool on) {
    const unsigned control = _mm_getcsr();
    _mm_setcsr(on ? control | kFlushDenormalBits : control & ~kFlushDenormalBits);
}

// Raised flags are cleared before the traps are unmasked, because x87 would fault on a pending one
// at its next floating-point instruction.
void enableFpTraps() {
    if (!isDevModeA()) return;
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_OVERFLOW);
}

// Testing leaves the hardware flags raised, so until clear runs a later call counts them again.
// Overflow together with division by zero adds two to the count; an invalid operation is recorded
// in flags but adds nothing.
bool FpErrorTracker::check() {
    const uint32 before = errorCount;
    for (const FpFlag& flag : kFlags) {
        if (!flag.tracked || !std::fetestexcept(flag.raised)) continue;
        flags |= flag.value;
        if (flag.counted) ++errorCount;
    }
    if (errorCount > before)
        logDevInfo("FP errors increased to %d on thread %d", int(errorCount), int(threadNumber));
    return errorCount < kMaxErrors;
}

// Keeps errorCount, so the limit in check spans clears.
void FpErrorTracker::clear() {
    std::feclearexcept(FE_ALL_EXCEPT);
    flags = 0;
}

String FpErrorTracker::toString() const {
    String names;
    for (const FpFlag& flag : kFlags)
        if (flags & flag.value) names << flag.name;
    if (names.isEmpty()) return names;
    return String::format("thread %llu reports floating point error(s): %s",
                          static_cast<unsigned long long>(threadNumber), names.buf());
}

}  // namespace qm::vessa

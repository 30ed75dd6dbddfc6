#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

// Floating-point modes and errors of the calling thread (each thread has its own).
namespace qm::vessa {

// Flush-to-zero and denormals-are-zero of the SSE unit: on, denormal results and inputs count as
// zero, which keeps render loops from slowing down on tiny values.
void setFlushDenormals(bool on);

// Developer switch A only: division by zero and overflow trap (SIGFPE) from now on, so a
// debugger stops where they happen. Does nothing otherwise.
void enableFpTraps();

// The floating-point errors of one render worker. Flags use fixed values, independent of the
// C library's: 1 inexact, 2 underflow, 4 overflow, 8 divide-by-zero, 16 invalid.
struct FpErrorTracker {
    static constexpr uint32 kInexact = 1;
    static constexpr uint32 kUnderflow = 2;
    static constexpr uint32 kOverflow = 4;
    static constexpr uint32 kDivideByZero = 8;
    static constexpr uint32 kInvalid = 16;
    // From this many counted errors on, the worker stops.
    static constexpr uint32 kMaxErrors = 7;

    uint32 flags = 0;
    uint32 errorCount = 0;
    uint32 threadNumber = 0;

    // Takes in the thread's raised overflow (counted), divide-by-zero (counted) and invalid
    // (flag only). False once kMaxErrors errors were counted.
    bool check();
    // Lowers the thread's raised flags and the tracker's; the count stays.
    void clear();
    // "thread N reports floating point error(s): [FE_...]..." for the set flags; empty for none.
    String toString() const;
};

}  // namespace qm::vessa

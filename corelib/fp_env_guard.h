#pragma once

namespace qm {

// Runs code the library does not control (ray queries, the image library) with the caller's
// floating-point state set aside: traps off while it lasts, and the caller's traps and exception
// flags back when the scope ends, also by an exception. Flags raised inside are discarded, so
// none reaches the engine's floating-point error tracking.
//
// Only the SSE unit's state is kept: the ray-tracing kernel, the surfaces' callbacks and the
// image library's float work compute in SSE and AVX registers and never touch the x87 unit,
// whose state therefore passes through unchanged.
// The rounding mode and the denormal modes are the caller's throughout.
//
// Reading or loading the control word holds back the floating-point work around it, which costs
// a query a few percent of its time. So the word is loaded only when it must change (on entry
// when the caller has traps on, a developer's setting; on exit when the query left it other than
// the caller had it), and guards nest: under a guard the thread already holds, one costs nothing.
// A worker that traces many rays in a row takes one guard around them, and the guards of the
// queries inside are free.
class FpEnvGuard {
public:
    FpEnvGuard();
    ~FpEnvGuard();
    FpEnvGuard(const FpEnvGuard&) = delete;
    FpEnvGuard& operator=(const FpEnvGuard&) = delete;

private:
    unsigned m_saved = 0;
    bool m_outermost;
};

}  // namespace qm

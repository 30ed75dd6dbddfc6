#pragma once

#include <cfenv>

namespace qm::vessa {

// Runs a ray query with the caller's floating-point state set aside: exception flags cleared and
// traps off while it lasts, and the caller's traps and flags back when the scope ends, also by an
// exception. Flags the kernel raises inside are discarded.
class FpEnvGuard {
public:
    FpEnvGuard() { feholdexcept(&m_saved); }
    ~FpEnvGuard() { fesetenv(&m_saved); }
    FpEnvGuard(const FpEnvGuard&) = delete;
    FpEnvGuard& operator=(const FpEnvGuard&) = delete;

private:
    fenv_t m_saved;
};

}  // namespace qm::vessa

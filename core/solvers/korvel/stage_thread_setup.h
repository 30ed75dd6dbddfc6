#pragma once

#include <cfenv>

#include "core/solvers/korvel/korvel_thread.h"

namespace qm::vessa::korvel::cpu {

// A render thread's floating-point modes for the length of its job: the developer switch's traps
// on division by zero and overflow, flush-to-zero and denormals-are-zero. The thread's previous
// environment and control word come back when the scope ends, so that a pool thread that goes
// on to other work neither traps nor flushes.
class StageFpEnvironment {
public:
    StageFpEnvironment();
    ~StageFpEnvironment();
    StageFpEnvironment(const StageFpEnvironment&) = delete;
    StageFpEnvironment& operator=(const StageFpEnvironment&) = delete;

private:
    std::fenv_t m_saved;
    unsigned m_control;
};

// The rest of a render thread's start: the thread's own profiling table, made on first use,
// recorded in the thread, and the lowest priority (a refused change is a developer-log line).
void prepareStageThread(Thread& thread);

}  // namespace qm::vessa::korvel::cpu

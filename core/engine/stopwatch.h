#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The performance counter: a monotonic clock in ticks of kPerformanceCounterFrequency per second.
// Its values also tell solvers of several hosts apart.
inline constexpr int64 kPerformanceCounterFrequency = 1000000000;
int64 readPerformanceCounter();

// Elapsed time between starts and stops. Both ticks 0: never started; start alone: running;
// both: stopped. A resume skips the time spent stopped.
class Stopwatch {
public:
    explicit Stopwatch(bool startNow = false);

    // 0 when never started; otherwise the running time so far, at least 1e-9 s.
    float seconds() const;
    void reset();
    void restart();
    void stop();
    // Goes on from the time shown at the stop; starts a stopwatch that never ran.
    void resume();

    bool running() const { return m_start != 0 && m_stop == 0; }

private:
    int64 m_start = 0;
    int64 m_stop = 0;
};

}  // namespace qm::vessa

#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The performance counter: a monotonic clock in ticks of kPerformanceCounterFrequency per second.
// Its values also tell solvers of several hosts apart.
inline constexpr int64 kPerformanceCounterFrequency = 1000000000;
int64 readPerformanceCounter();

// Elapsed time between starts and stops. Both ticks 0: never started; start alone: running;
// both: stopped. A resume skips the time spent stopped. It reads the performance counter unless
// given another clock of the same ticks (tests advance one of their own).
class Stopwatch {
public:
    using Clock = int64 (*)();

    explicit Stopwatch(bool startNow = false, Clock clock = readPerformanceCounter);

    // 0 when never started; otherwise the running time so far, at least 1e-9 s.
    float seconds() const;
    void reset();
    void restart();
    void stop();
    // Goes on from the time shown at the stop; starts a stopwatch that never ran.
    void resume();

    bool running() const { return m_start != 0 && m_stop == 0; }

    // The time shown, in ticks: 0 when never started, the running time so far, or the time
    // between the start and the stop.
    int64 elapsedTicks() const;
    // Lengthens the time shown by `ticks` (nothing for none or fewer), running or stopped; one
    // that never ran shows them as if stopped now (per-thread timers merged into one).
    void addElapsed(int64 ticks);

private:
    Clock m_clock;
    int64 m_start = 0;
    int64 m_stop = 0;
};

}  // namespace qm::vessa

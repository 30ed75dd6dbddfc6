/*
 * Keeps elapsed time as two tick values in which 0 means unset, so the methods pick their case by
 * which of the two are set.
 */
#include "core/engine/stopwatch.h"

#include <time.h>

#include <algorithm>

namespace qm::vessa {

int64 readPerformanceCounter() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64(now.tv_sec) * kPerformanceCounterFrequency + now.tv_nsec;
}

Stopwatch::Stopwatch(bool startNow, Clock clock) : m_clock(clock) {
    if (startNow) m_start = m_clock();
}

float Stopwatch::seconds() const {
    if (m_start == 0) return 0.0f;
    constexpr double kSecondsPerTick = 1.0 / double(kPerformanceCounterFrequency);
    return std::max(float(double(elapsedTicks()) * kSecondsPerTick), 1e-9f);
}

int64 Stopwatch::elapsedTicks() const {
    if (m_start == 0) return 0;
    return (m_stop != 0 ? m_stop : m_clock()) - m_start;
}

void Stopwatch::addElapsed(int64 ticks) {
    if (ticks <= 0) return;
    if (m_start == 0) {
        m_stop = m_clock();
        // The start is placed back from the stop, so the difference is exactly the added ticks.
        m_start = m_stop - ticks;
    } else if (m_stop == 0) {
        m_start -= ticks;
    } else {
        m_stop += ticks;
    }
}

void Stopwatch::reset() {
    m_start = m_stop = 0;
}

void Stopwatch::restart() {
    m_start = m_clock();
    m_stop = 0;
}

void Stopwatch::stop() {
    if (running()) m_stop = m_clock();
}

void Stopwatch::resume() {
    if (running()) return;
    // Moves the start past the stopped span: start 100, stop 130 and resume at 200 give 170, so 30
    // ticks still show.
    m_start = m_clock() + m_start - m_stop;
    m_stop = 0;
}

}  // namespace qm::vessa

#include "core/engine/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using qm::vessa::Stopwatch;
using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

TEST(Stopwatch, NeverStartedShowsZero) {
    Stopwatch idle;
    EXPECT_EQ(idle.seconds(), 0.0f);
    idle.stop();
    EXPECT_EQ(idle.seconds(), 0.0f);
    Stopwatch started(true);
    started.reset();
    EXPECT_EQ(started.seconds(), 0.0f);
}

TEST(Stopwatch, StoppedAtOnceShowsAtLeastOneNanosecond) {
    Stopwatch watch(true);
    watch.stop();
    EXPECT_GE(watch.seconds(), 1e-9f);
    EXPECT_LT(watch.seconds(), 0.1f);
    const float shown = watch.seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(watch.seconds(), shown);  // stopped: the time stands
}

// Run, stop, wait, resume, run: the time shown is the two running spans only. Each span is
// bounded from outside by the steady clock, so a slow machine cannot make this fail.
TEST(Stopwatch, ResumeSkipsTheTimeSpentStopped) {
    constexpr auto kRun = std::chrono::milliseconds(40);
    constexpr auto kPause = std::chrono::milliseconds(150);
    Stopwatch watch;
    const Clock::time_point a = Clock::now();
    watch.restart();
    std::this_thread::sleep_for(kRun);
    watch.stop();
    const Clock::time_point b = Clock::now();
    std::this_thread::sleep_for(kPause);
    const Clock::time_point c = Clock::now();
    watch.resume();
    std::this_thread::sleep_for(kRun);
    watch.stop();
    const Clock::time_point d = Clock::now();
    const double shown = watch.seconds();
    EXPECT_GE(shown, 2 * std::chrono::duration<double>(kRun).count() * 0.999);
    EXPECT_LE(shown, (secondsBetween(a, b) + secondsBetween(c, d)) * 1.001);
}

TEST(Stopwatch, ResumeOfARunningOrNewStopwatch) {
    Stopwatch watch;
    watch.resume();  // never started: starts now
    EXPECT_TRUE(watch.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch.resume();  // running: no change
    EXPECT_GE(watch.seconds(), 0.019f);
}

}  // namespace

namespace {

qm::int64 g_ticks = 1000;
qm::int64 testClock() {
    return g_ticks;
}

// Added ticks lengthen what each state shows, on a clock the test moves by hand.
TEST(Stopwatch, AddedTicksLengthenTheTimeShown) {
    constexpr qm::int64 kSecond = qm::vessa::kPerformanceCounterFrequency;
    Stopwatch never(false, testClock);
    never.addElapsed(0);
    EXPECT_EQ(never.elapsedTicks(), 0);  // nothing added: still never started
    never.addElapsed(2 * kSecond);
    EXPECT_FALSE(never.running());
    EXPECT_EQ(never.elapsedTicks(), 2 * kSecond);

    Stopwatch running(true, testClock);
    g_ticks += kSecond;
    running.addElapsed(3 * kSecond);
    EXPECT_TRUE(running.running());
    EXPECT_EQ(running.elapsedTicks(), 4 * kSecond);
    EXPECT_FLOAT_EQ(running.seconds(), 4.0f);

    running.stop();
    g_ticks += kSecond;
    running.addElapsed(kSecond);
    running.addElapsed(-5 * kSecond);  // refused
    EXPECT_EQ(running.elapsedTicks(), 5 * kSecond);
}

}  // namespace

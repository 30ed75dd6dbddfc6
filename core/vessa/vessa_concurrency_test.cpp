// Start, stop, abort, restart and subscription from many host threads at once, with solvers that
// end, fail or render until stopped; run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/testing/vessa_test_support.h"

namespace qm::vessa::testing {
namespace {

// Ends the test program when the test has not finished in time: a hang fails the run instead of
// blocking it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "Watchdog: the test hangs.\n");
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

// Keeps the process on two processors while it lives, so that eight threads contend.
class TwoProcessors {
public:
    TwoProcessors() {
        m_saved = sched_getaffinity(0, sizeof(m_previous), &m_previous) == 0;
        cpu_set_t two;
        CPU_ZERO(&two);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
            if (m_saved && CPU_ISSET(cpu, &m_previous)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        if (kept > 0) sched_setaffinity(0, sizeof(two), &two);
    }
    ~TwoProcessors() {
        if (m_saved) sched_setaffinity(0, sizeof(m_previous), &m_previous);
    }

private:
    cpu_set_t m_previous;
    bool m_saved = false;
};

using VessaConcurrency = VessaFixture;

TEST_F(VessaConcurrency, ARandomMixOfControlCallsNeitherRacesNorHangs) {
    const Watchdog watchdog(std::chrono::seconds(240));
    const vessa_sdk::Node waiting = addExtraPass("beautyPass");
    const vessa_sdk::Node failing = addExtraPass("beautyPass");
    behaviours[waiting.name().buf()] = Behaviour::WaitsForStop;
    behaviours[failing.name().buf()] = Behaviour::Fails;
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    logOf([&] { ASSERT_TRUE(core->syncSolvers()); });
    core->subscribe(&observer);
    partition.script = {0.1f, 0.4f, 0.8f, 1.0f};

    const TwoProcessors twoProcessors;
    RecordingObserver churn;
    const std::string logged = logOf([&] {
        std::vector<std::thread> hosts;
        for (int host = 0; host < 8; ++host)
            hosts.emplace_back([&, host] {
                std::mt19937 random(uint32(host) + 1);
                for (int step = 0; step < 30; ++step) {
                    switch (random() % 8) {
                        case 0:
                            core->start({UpdateFlag::Materials}, 1);
                            break;
                        case 1:
                            core->start({UpdateFlag::Geometry}, 2);
                            break;
                        case 2:
                            core->stopAll(true, false);
                            break;
                        case 3:
                            core->stopAll(false, false);
                            break;
                        case 4:
                            core->stopAll(random() % 2 == 0, true);
                            break;
                        case 5:
                            core->restartPassSolver(random() % 2 ? waiting.name() : failing.name(),
                                                    3);
                            break;
                        case 6:
                            if (random() % 2)
                                core->subscribe(&churn);
                            else
                                core->unsubscribe(&churn);
                            break;
                        default:
                            partition.cancelled = true;
                            break;
                    }
                }
            });
        for (std::thread& host : hosts) host.join();
        core->stopAll(true, false);
    });
    EXPECT_TRUE(core->isDone());
    // Every solver that started ends, once; a solver marks itself ended before it tells its
    // observers, so the last end may arrive just after the sequence.
    const auto startsAndEnds = [&] {
        std::pair<uint64, uint64> counts{0, 0};
        for (const std::string& event : observer.seen()) {
            counts.first += event.rfind("start ", 0) == 0;
            counts.second += event.rfind("end ", 0) == 0;
        }
        return counts;
    };
    EXPECT_TRUE(waitFor([&] {
        const auto [starts, ends] = startsAndEnds();
        return starts == ends;
    }));
    const auto [starts, ends] = startsAndEnds();
    EXPECT_GT(starts, 0u);
    EXPECT_EQ(starts, ends);
    core->unsubscribe(&observer);
    core->unsubscribe(&churn);
}

}  // namespace
}  // namespace qm::vessa::testing

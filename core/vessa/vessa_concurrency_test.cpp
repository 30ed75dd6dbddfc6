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

#include "core/testing/thread_activity_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "core/testing/watchdog_test_support.h"

namespace qm::vessa::testing {
namespace {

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

// A host's refresh or write right after a start must not act on a solver that the sequence is
// about to run: it goes to the solver's loop, and a solver the sequence skips carries both out
// when it is let go.
TEST_F(VessaConcurrency, TheSolversOfASequenceAreRunningOnceItsStartReturns) {
    const Watchdog watchdog(std::chrono::seconds(60));
    const vessa_sdk::Node later = addExtraPass("beautyPass");
    behaviours[beauty.name().buf()] = Behaviour::Idles;
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    logOf([&] { ASSERT_TRUE(core->syncSolvers()); });
    // The later pass renders once alone, to its end.
    ASSERT_TRUE(core->restartPassSolver(later.name(), 0));
    ASSERT_TRUE(waitForEnd());
    SequenceSolver* waiting = solverOf(later);
    ASSERT_TRUE(waiting->ended);
    // The first solver idles: the later one waits its turn.
    ASSERT_TRUE(core->start({UpdateFlag::Materials}, 0));
    EXPECT_FALSE(waiting->ended);
    const uint64 generated = waiting->vsiDouble().recorded("generate").size();
    waiting->refreshImage();
    waiting->requestImageWrite(later, "/tmp/later.png", 8, "sRGB");
    EXPECT_EQ(waiting->vsiDouble().recorded("generate").size(), generated);
    EXPECT_TRUE(waiting->vsiDouble().recorded("write").empty());
    // Stopped once the first solver renders: the later one is skipped.
    EXPECT_TRUE(waitFor([&] { return log.read(log.runs).size() == 2; }));
    core->stopAll(true, false);
    EXPECT_TRUE(waiting->ended);
    EXPECT_EQ(waiting->vsiDouble().recorded("write"),
              std::vector<std::string>{"write /tmp/later.png 8 sRGB"});
    EXPECT_EQ(waiting->vsiDouble().recorded("generate").size(), generated + 1);
    EXPECT_EQ(log.read(log.runs),
              (std::vector<std::string>{later.name().buf(), beauty.name().buf()}));
}

// While its solver renders, the sequencer thread sleeps until the solver ends or a request comes.
TEST_F(VessaConcurrency, TheSequencerSleepsWhileItsSolverRenders) {
    const Watchdog watchdog(std::chrono::seconds(60));
    if (!threadActivityKnown()) GTEST_SKIP() << "no scheduler statistics";
    behaviours[beauty.name().buf()] = Behaviour::Idles;
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    logOf([&] { ASSERT_TRUE(core->syncSolvers()); });
    ASSERT_TRUE(core->start({UpdateFlag::Materials}, 0));
    SequenceSolver* idle = solverOf(beauty);
    ASSERT_TRUE(waitFor([&] { return idle->runThread.load() != 0; }));
    const ThreadActivity sequencer = threadDuring(idle->runThread, kWatchedInterval);
    EXPECT_TRUE(asleep(sequencer))
        << sequencer.switchIns << " wakes, " << sequencer.runNanoseconds << " ns";
    // A request still wakes it.
    core->stopAll(true, false);
    EXPECT_TRUE(core->isDone());
}

}  // namespace
}  // namespace qm::vessa::testing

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

}  // namespace
}  // namespace qm::vessa::testing

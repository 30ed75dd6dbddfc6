// The render priority in a program of its own: it turns on the process-wide high-priority switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "core/testing/vessa_test_support.h"
#include "core/vessa/process_priority.h"
#include "corelib/os/processors.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

// Records the nice value of the sequencer thread (which starts each solver) and of a solver's own
// thread (which publishes its images).
struct NiceObserver : RecordingObserver {
    std::atomic<int> sequencerNice{1000};
    std::atomic<int> solverNice{1000};
    void onStart(String) override { sequencerNice = currentThreadNice(); }
    void onImage(String, vessa_sdk::Image) override { solverNice = currentThreadNice(); }
};

struct PriorityCase {
    const char* level;
    bool interactive;
    int change;
};

struct RenderPriority : VessaFixture, ::testing::WithParamInterface<PriorityCase> {};

TEST_P(RenderPriority, IsSetOnTheRenderThreadsOnly) {
    const PriorityCase& c = GetParam();
    os::enableHighPriority();
    const int host = currentThreadNice();
    settings.input("priority") = c.level;
    if (c.interactive) core->enableInteractive();
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    ASSERT_TRUE(core->syncSolvers());
    NiceObserver nice;
    core->subscribe(&nice);
    const std::string logged = logOf([&] {
        core->start({UpdateFlag::Materials}, 0);
        ASSERT_TRUE(waitFor([&] { return nice.solverNice != 1000; }));
        core->stopAll(true, false);
    });
    // Raising needs privilege; without it the threads keep the host's value.
    const int expected = c.change < 0 && geteuid() != 0 ? host : host + c.change;
    EXPECT_EQ(nice.sequencerNice, expected);
    EXPECT_EQ(nice.solverNice, expected);
    EXPECT_EQ(currentThreadNice(), host);
    core->unsubscribe(&nice);
    os::disableHighPriority();
}

INSTANTIATE_TEST_SUITE_P(Vessa, RenderPriority,
                         ::testing::Values(PriorityCase{"high", false, -5},
                                           PriorityCase{"normal", false, 0},
                                           PriorityCase{"LOW", false, 5},
                                           PriorityCase{"high", true, 5}));

using RenderPriorityOff = VessaFixture;

TEST_F(RenderPriorityOff, LeavesThePriorityAloneUnlessTheHostEnabledIt) {
    ASSERT_FALSE(os::useHighPriority());
    const int host = currentThreadNice();
    settings.input("priority") = "high";
    ASSERT_TRUE(core->context()->setSdkScene(scene));
    ASSERT_TRUE(core->syncSolvers());
    NiceObserver nice;
    core->subscribe(&nice);
    core->start({UpdateFlag::Materials}, 0);
    ASSERT_TRUE(waitFor([&] { return nice.solverNice != 1000; }));
    core->stopAll(true, false);
    EXPECT_EQ(nice.sequencerNice, host);
    core->unsubscribe(&nice);
}

}  // namespace
}  // namespace qm::vessa::testing

// What the engine's threads do while they wait: an idle render, a host's event group while a
// merge reads the host's edits and the refresh thread during a long refresh all sleep until woken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/engine/waitable_flag.h"
#include "core/testing/interactive_test_support.h"
#include "core/testing/thread_activity_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/export.h"
#include "sdk/testing/bound_types_test_support.h"

namespace {

// A probe whose Init, run off the test's main thread while armed, holds that thread until
// released: the merge making the twin of a newly referenced probe in the render copy, as it reads
// the host's edits.
std::atomic<bool> g_holdProbeInit{false};
std::thread::id g_mainThread;
qm::vessa::WaitableFlag g_probeInitHeld, g_probeInitReleased;

}  // namespace

QM_C_API bool mergeProbeInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    if (std::this_thread::get_id() != g_mainThread && g_holdProbeInit.exchange(false)) {
        g_probeInitHeld = true;
        g_probeInitReleased.waitFor(true);
    }
    return true;
}

QM_C_API bool mergeProbeFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}

namespace qm::vessa_sdk {
namespace {

using vessa::WaitableFlag;
using vessa::testing::asleep;
using vessa::testing::kWatchedInterval;
using vessa::testing::SequenceSolver;
using vessa::testing::ThreadActivity;
using vessa::testing::Watchdog;

std::string describe(const ThreadActivity& activity) {
    return std::to_string(activity.switchIns) + " wakes, " +
           std::to_string(activity.runNanoseconds) + " ns";
}

// An interactive render whose solver renders nothing until it is stopped.
struct EngineWaitsConcurrency : testing::InteractiveFixture {
    Node sensor;
    // Opened by the test to let a held update or image generation go on.
    WaitableFlag released;

    void SetUp() override {
        InteractiveFixture::SetUp();
        if (!vessa::testing::threadActivityKnown()) GTEST_SKIP() << "no scheduler statistics";
        behaviours[beauty.name().buf()] = vessa::testing::Behaviour::Idles;
        sensor = scene.createNode("bloomSensor", "Sensor1");
        camera.input("sensor") = sensor;
    }
    void TearDown() override {
        released = true;
        InteractiveFixture::TearDown();
    }
    SequenceSolver* solver() { return static_cast<SequenceSolver*>(body().core().beautySolver()); }
    // Starts the render and waits until its solver has begun.
    void startIdleRender() {
        startInteractive();
        ASSERT_TRUE(waitFor([&] { return solver() && solver()->runThread.load() != 0; }));
    }
};

TEST_F(EngineWaitsConcurrency, AnIdleRenderLeavesEveryThreadAsleep) {
    const Watchdog watchdog(std::chrono::seconds(60));
    startIdleRender();
    EXPECT_TRUE(engine.rendering());
    const ThreadActivity others = vessa::testing::otherThreadsDuring(kWatchedInterval);
    EXPECT_TRUE(asleep(others)) << describe(others);
    EXPECT_TRUE(engine.stop(true, false));
}

TEST_F(EngineWaitsConcurrency, AnEventGroupWaitsAsleepWhileTheMergeReadsTheEdits) {
    const Watchdog watchdog(std::chrono::seconds(60));
    testing::defineBoundTypes(scene, R"({"mergeProbe": {"inputs": {"v": {"type": "real"}}}})");
    g_mainThread = std::this_thread::get_id();
    g_probeInitHeld = false;
    g_probeInitReleased = false;
    startIdleRender();
    const Node probe = scene.createNode("mergeProbe", "Probe");
    g_holdProbeInit = true;
    // The render copy has no twin of the probe yet: the merge makes one as it reads the edit.
    camera.input("sensor") = probe;
    g_probeInitHeld.waitFor(true);
    std::atomic<pid_t> host{0};
    WaitableFlag opened;
    std::thread group([&] {
        host = pid_t(::gettid());
        body().onBeginEventGroup();
        opened = true;
    });
    EXPECT_TRUE(waitFor([&] { return host.load() != 0; }));
    const ThreadActivity waiting = vessa::testing::threadDuring(host, kWatchedInterval);
    EXPECT_TRUE(asleep(waiting)) << describe(waiting);
    EXPECT_FALSE(opened);
    g_probeInitReleased = true;
    group.join();
    EXPECT_TRUE(opened);
    body().onEndEventGroup();
}

TEST_F(EngineWaitsConcurrency, TheRefreshThreadWaitsAsleepForALongRefresh) {
    const Watchdog watchdog(std::chrono::seconds(60));
    startIdleRender();
    // An ended solver refreshes its image on the refresh thread itself.
    ASSERT_TRUE(engine.stop(true, false));
    WaitableFlag generating;
    solver()->vsiDouble().whileGenerating = [&] {
        generating = true;
        released.waitFor(true);
    };
    sensor.input("iso") = 400.0;
    generating.waitFor(true);
    const ThreadActivity others = vessa::testing::otherThreadsDuring(kWatchedInterval);
    EXPECT_TRUE(asleep(others)) << describe(others);
    released = true;
    EXPECT_TRUE(waitFor([&] { return !solver()->vsiDouble().recorded("generate").empty(); }));
}

}  // namespace
}  // namespace qm::vessa_sdk

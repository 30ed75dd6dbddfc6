// The render-scene lock against the host scene's locks: a host thread whose node Init (run under
// the scene's definition and node locks) edits a mirrored input, while another host thread starts
// the render, which copies the scene. Run under ThreadSanitizer, which reports the two taken in
// both orders even when the threads happen not to meet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/testing/interactive_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/export.h"
#include "sdk/testing/bound_types_test_support.h"

namespace {

// The host input that a probe's Init edits, set only on the thread that creates probes in the
// host's scene: the probes of the render copy, made by the copy, leave it alone.
thread_local qm::vessa_sdk::Input t_editedByInit;
std::atomic<qm::int64> g_inits{0};

}  // namespace

QM_C_API bool lockProbeInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    if (t_editedByInit) t_editedByInit = 100.0 + double(g_inits.fetch_add(1) % 50);
    return true;
}

QM_C_API bool lockProbeFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}

namespace qm::vessa_sdk {
namespace {

constexpr int kRounds = 8;

using RenderCopyLockConcurrency = testing::InteractiveFixture;

// Creates `count` probes in `scene`; each Init edits `edited`.
void createProbes(Scene scene, Input edited, int count) {
    t_editedByInit = edited;
    for (int k = 0; k < count; ++k) scene.createNode("lockProbe", String(), String());
    t_editedByInit = Input();
}

TEST_F(RenderCopyLockConcurrency, RestartsCopyTheSceneWhileInitsEditMirroredInputs) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    testing::defineBoundTypes(scene, R"({"lockProbe": {"inputs": {"v": {"type": "real"}}}})");
    // A sensor's "iso" is mirrored into the render copy from inside the notification.
    Node sensor = scene.createNode("bloomSensor", "Sensor1");
    camera.input("sensor") = sensor;
    const Input iso = sensor.input("iso");
    g_inits = 0;
    startInteractive();
    // Each path once on its own, so that both orders are taken whatever the timing below.
    std::thread([&] { createProbes(scene, iso, 1); }).join();
    ASSERT_EQ(g_inits.load(), 1);
    EXPECT_EQ(copy().findNode("Sensor1").input("iso").asReal(false), 100.0);
    ASSERT_TRUE(engine.start());

    std::thread host([&] { createProbes(scene, iso, kRounds); });
    for (int round = 0; round < kRounds; ++round) EXPECT_TRUE(engine.start());
    host.join();
    EXPECT_EQ(g_inits.load(), 1 + kRounds);
    EXPECT_EQ(scene.nodeNames(String("lockProbe")).size(), uint64(1 + kRounds));
    ASSERT_TRUE(engine.stop(true, false));
}

}  // namespace
}  // namespace qm::vessa_sdk

// Host threads editing a large scene while the engine renders interactively and merges: run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/interactive_test_support.h"
#include "core/testing/watchdog_test_support.h"

namespace qm::vessa_sdk {
namespace {

constexpr int kThreads = 4;
constexpr int kMeshes = 10000;
constexpr int kBatch = 50;

struct InteractiveEditsConcurrency : testing::InteractiveFixture {
    std::vector<Node> meshes;
    Node sensor, spareSensor;

    void SetUp() override {
        InteractiveFixture::SetUp();
        for (int k = 0; k < kMeshes; ++k)
            meshes.push_back(scene.createNode("mesh", ("Mesh" + std::to_string(k)).c_str()));
        sensor = scene.createNode("sensor", "Sensor");
        camera.input("sensor") = sensor;
        spareSensor = scene.createNode("sensor", "Spare");
    }
    // One thread's edits: its slice of the meshes in batches, each batch one group announced to
    // the engine, as the host's scene does; the first thread also edits the camera (recorded)
    // and the sensors (refreshed and mirrored).
    void edit(int thread) {
        const int begin = thread * kMeshes / kThreads, end = (thread + 1) * kMeshes / kThreads;
        for (int first = begin, round = 1; first < end; first += kBatch, ++round) {
            body().onBeginEventGroup();
            for (int k = first; k < std::min(end, first + kBatch); ++k)
                meshes[k].input("subdivision").input("level") = int64(round);
            if (thread == 0) {
                camera.input("zoom") = 1.0 + round;
                sensor.input("iso") = 100.0 + round;
                spareSensor.input("iso") = 200.0 + round;
            }
            body().onEndEventGroup();
        }
    }
};

TEST_F(InteractiveEditsConcurrency, HostThreadsEditWhileMergesRestartTheRender) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(240));
    startInteractive();
    std::vector<std::thread> hosts;
    for (int thread = 0; thread < kThreads; ++thread)
        hosts.emplace_back([this, thread] { edit(thread); });
    for (std::thread& host : hosts) host.join();
    ASSERT_TRUE(testing::eventually(
        [&] { return body().waitingChanges() == 0 && body().pendingChanges() == 0; }));
    EXPECT_GT(updates(), 0u);
    // The last merge has ended once the engine can be stopped and nothing waits.
    ASSERT_TRUE(engine.stop(true, false));
    Scene copied = copy();
    int differing = 0;
    for (const Node& mesh : meshes) {
        const Node twin = copied.findNode(mesh.id());
        if (!twin || twin.input("subdivision").input("level").asInt(false) !=
                         mesh.input("subdivision").input("level").asInt(false))
            ++differing;
    }
    EXPECT_EQ(differing, 0);
    for (const Node& node : {camera, sensor, spareSensor}) {
        const Node twin = copied.findNode(node.id());
        const char* name = node == camera ? "zoom" : "iso";
        EXPECT_EQ(twin.input(name).asReal(false), node.input(name).asReal(false))
            << node.id().buf();
    }
}

}  // namespace
}  // namespace qm::vessa_sdk

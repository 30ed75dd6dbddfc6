// The engine's answers to the host's edits during an interactive render.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/testing/interactive_test_support.h"

namespace qm::vessa_sdk {
namespace {

// Connects a bloom sensor to the camera before the render starts. decideInputChange compares a
// sensor with the one the scene's camera uses, so an unconnected Sensor1 would have its iso edit
// mirrored instead of refreshed.
struct ChangeObserver : testing::InteractiveFixture {
    Node sensor;

    void SetUp() override {
        InteractiveFixture::SetUp();
        sensor = scene.createNode("bloomSensor", "Sensor1");
        camera.input("sensor") = sensor;
    }
    Input copyOf(const String& node, const char* input) {
        return copy().findNode(node).input(input);
    }
};

TEST_F(ChangeObserver, MirroredRefreshedAndRecordedEdits) {
    startInteractive();
    holdBack();
    // A mirrored edit is written to the copy on the editing thread, under m_renderSceneLock, so
    // the new value can be read at once and neither counter moves.
    settings.input("threads") = 3;
    EXPECT_EQ(copyOf(settings.id(), "threads").asInt(false), 3);
    EXPECT_EQ(body().waitingChanges(), 0u);
    EXPECT_EQ(body().refreshRequests(), 0);

    sensor.input("iso") = 400.0;
    EXPECT_EQ(copyOf("Sensor1", "iso").asReal(false), 400.0);
    EXPECT_EQ(body().refreshRequests(), 1);
    EXPECT_EQ(body().waitingChanges(), 0u);

    // No main solver renders here: a bloom member only refreshes.
    sensor.input("bloom").input("strength") = 0.5;
    EXPECT_EQ(body().refreshRequests(), 2);

    // The first zoom edit appends a record and makes the pending count 1. The second finds that
    // record in coalesced and only raises the count to 2, so one record stands for both.
    camera.input("zoom") = 2.0;
    camera.input("zoom") = 3.0;
    EXPECT_EQ(body().waitingChanges(), 1u);
    EXPECT_EQ(body().pendingChanges(), 2);
    // A record waits for the merge: the copy still has the old value.
    EXPECT_EQ(copyOf("Cam1", "zoom").asReal(false), 1.0);
    release();
    waitForUpdate(1);
    EXPECT_TRUE(waitFor([&] { return body().pendingChanges() == 0; }));
    // The copy ends at 3.0 although the record dates from the 2.0 edit: a record holds the input,
    // not a value.
    EXPECT_EQ(copyOf("Cam1", "zoom").asReal(false), 3.0);
}

TEST_F(ChangeObserver, IgnoredInputsLeaveNoTrace) {
    // Both inputs are created before the render: onInputAdded records a new input while tracking
    // is live, and the waiting count below would not stay 0.
    Input underscore = scene.createNode("mesh", "Mesh1").createInput("_x", AttrType_Real);
    Input member = sensor.createInput("preview", AttrType_Object).createInput("size", AttrType_Int);
    startInteractive();
    holdBack();
    underscore = 1.0;
    member = 3;
    EXPECT_EQ(body().pendingChanges(), 0);
    EXPECT_EQ(body().waitingChanges(), 0u);
    release();
}

TEST_F(ChangeObserver, OnlyTheFilteredNodesAreFollowed) {
    startInteractive();
    holdBack();
    NodeVector followed;
    followed.push_back(sensor);
    body().setFilter(followed);
    camera.input("zoom") = 2.0;
    EXPECT_EQ(body().pendingChanges(), 0);
    EXPECT_EQ(copyOf("Cam1", "zoom").asReal(false), 1.0);
    sensor.input("iso") = 400.0;
    EXPECT_EQ(body().refreshRequests(), 1);
    // An empty list follows every node again.
    body().setFilter(NodeVector());
    camera.input("zoom") = 3.0;
    EXPECT_EQ(body().waitingChanges(), 1u);
    release();
}

TEST_F(ChangeObserver, NodeAdditionsRecordOnlyEnvironmentsAndWatchInputPaths) {
    ASSERT_TRUE(engine.loadScene(scene));
    Node early = scene.createNode("inputImagePath", "Early");
    // Watched even while nothing renders.
    EXPECT_EQ(body().fileWatcher().watchedCount(), 1u);
    startInteractive();
    holdBack();
    scene.createNode("mesh");
    EXPECT_EQ(body().waitingChanges(), 0u);
    scene.createNode("imageDome", "Dome");
    EXPECT_EQ(body().waitingChanges(), 1u);
    scene.removeNode(early);
    release();
}

TEST_F(ChangeObserver, AnIdleEngineDropsRecordsButMirrorsAndRefreshes) {
    engine.enableInteractiveMode();
    ASSERT_TRUE(engine.loadScene(scene));
    // Leaves solvers and a render copy behind: without a solver onInputChanged would return at
    // once and mirror nothing.
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.stop(true, false));
    holdBack();
    // Zoom is sorted as Record, and recordInputChange returns before counting because the engine
    // neither runs nor reads the copy.
    camera.input("zoom") = 2.0;
    EXPECT_EQ(body().pendingChanges(), 0);
    EXPECT_EQ(body().waitingChanges(), 0u);
    settings.input("threads") = 5;
    EXPECT_EQ(copyOf(settings.id(), "threads").asInt(false), 5);
    sensor.input("iso") = 200.0;
    EXPECT_EQ(body().refreshRequests(), 1);
    release();
}

TEST_F(ChangeObserver, ASharedRenderCopyIsNeitherMirroredNorRefreshed) {
    ASSERT_TRUE(scene.parseDefs(R"({"__cli__shared__scene__": {}})"));
    startInteractive();
    ASSERT_TRUE(copy() == scene);
    holdBack();
    // mirror returns as soon as the copy turns out to be the edited node's own scene, ahead of the
    // refresh count. recordInputChange makes no such test, so the zoom edit below still waits for
    // the merge.
    sensor.input("iso") = 800.0;
    settings.input("threads") = 2;
    EXPECT_EQ(body().refreshRequests(), 0);
    camera.input("zoom") = 2.0;
    EXPECT_EQ(body().waitingChanges(), 1u);
    release();
    waitForUpdate(1);
}

TEST_F(ChangeObserver, RefreshesWaitForAPendingMergeAndAreTakenTogether) {
    startInteractive();
    ASSERT_TRUE(engine.pause(true, false));
    // The record waits for the resume; the refreshes wait for the record.
    camera.input("zoom") = 2.0;
    sensor.input("iso") = 300.0;
    sensor.input("iso") = 310.0;
    // Each iso edit wakes the refresh thread; the sleep gives it time to take the two requests too
    // early, which the next count would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(body().refreshRequests(), 2);
    ASSERT_TRUE(engine.resume());
    EXPECT_TRUE(waitFor([&] { return body().refreshRequests() == 0; }));
    EXPECT_EQ(copyOf("Sensor1", "iso").asReal(false), 310.0);
}

}  // namespace
}  // namespace qm::vessa_sdk

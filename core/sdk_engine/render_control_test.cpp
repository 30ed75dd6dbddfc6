#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/engine.h"

namespace qm::vessa_sdk {
namespace {

using testing::HostRecorder;
using testing::implOf;
using vessa::testing::Behaviour;

// An engine over the fixture's scene, with the core's doubles (render world, partition, solvers
// that end after three samples or render until stopped).
struct RenderControl : vessa::testing::VessaFixture {
    Engine engine;
    HostRecorder host;

    void SetUp() override {
        VessaFixture::SetUp();
        // The core makes its render world when it is made: after the doubles' makers.
        engine = Engine();
        engine.subscribe(&host);
    }
    void TearDown() override {
        engine.unsubscribeAll();
        engine = Engine();
        VessaFixture::TearDown();
    }
    std::string beautyName() const { return beauty.name().buf(); }
    bool seen(const std::string& call) const {
        const auto calls = host.seen();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    int64 indexOf(const std::string& call) const {
        const auto calls = host.seen();
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    }
};

TEST_F(RenderControl, ALoadedSceneStartsRendersAndEnds) {
    ASSERT_TRUE(engine.loadScene(scene));
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(engine.running());
    const std::string stopped = "stopped " + beautyName();
    ASSERT_TRUE(waitFor([&] { return seen(stopped); }));
    const std::vector<std::string> calls = host.seen();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"sceneUnloaded", "sceneLoaded", "starting"}));
    EXPECT_LT(indexOf("started " + beautyName()), indexOf("progress " + beautyName()));
    EXPECT_LT(indexOf("progress " + beautyName()), indexOf(stopped));
    EXPECT_TRUE(engine.scene() == scene);
}

TEST_F(RenderControl, LoadingTheCurrentSceneDoesNothing) {
    ASSERT_TRUE(engine.loadScene(scene));
    const uint64 before = host.seen().size();
    EXPECT_TRUE(engine.loadScene(engine.scene()));
    EXPECT_EQ(host.seen().size(), before);
}

TEST_F(RenderControl, AnUnreadableFileLeavesANewSceneWithDefinitions) {
    const std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(engine.loadScene("/nonexistent/scene.vsa")); });
    EXPECT_EQ(host.seen(), std::vector<std::string>{"sceneUnloaded"});
    EXPECT_GT(engine.scene().defCount(), 0u);
    EXPECT_FALSE(engine.scene() == scene);
}

TEST_F(RenderControl, InteractiveStartsHearTheInitialStop) {
    engine.enableInteractiveMode();
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(engine.start());
    const std::vector<std::string> calls = host.seen();
    const int64 starting = indexOf("starting");
    ASSERT_GT(starting, 0);
    EXPECT_EQ(calls[starting - 1], "stopped ");
    EXPECT_TRUE(engine.stop(true, false));
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(host.seen().back(), "stopped ");
}

TEST_F(RenderControl, PauseAndResume) {
    EXPECT_FALSE(engine.resume());
    EXPECT_FALSE(engine.paused());
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(engine.pause(true, false));
    EXPECT_TRUE(engine.paused() && engine.running() && engine.stopped());
    const std::string log = qm::testing::consoleOutputOf([&] { EXPECT_TRUE(engine.resume()); });
    EXPECT_FALSE(engine.paused());
    EXPECT_FALSE(engine.resume());
}

TEST_F(RenderControl, ReRenderRefusesAPassItCannotFind) {
    struct Case {
        const char* pass;
        bool started;
        const char* message;
    };
    for (const Case& c : {
             Case{"beauty", false, "Cannot re-render: engine is not enabled."},
             Case{"nowhere", true, "Cannot re-render: pass 'nowhere' not found."},
             // Made after the start: the render copy does not hold it.
             Case{"late", true, "Cannot re-render: (internal) pass 'late' not found."},
         }) {
        ASSERT_TRUE(engine.loadScene(scene));
        behaviours[beautyName()] = Behaviour::WaitsForStop;
        if (c.started) {
            ASSERT_TRUE(engine.start());
        }
        if (std::string(c.pass) == "late") scene.createNode("beautyPass", "late");
        const std::string pass = std::string(c.pass) == "beauty" ? beautyName() : c.pass;
        bool done = true;
        const std::string log =
            qm::testing::consoleOutputOf([&] { done = engine.reRender(String(pass.c_str())); });
        EXPECT_FALSE(done) << c.message;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(engine.stop(true, false));
    }
}

TEST_F(RenderControl, ReRenderCopiesThePassInputsBeforeItRestartsThePass) {
    const Node hostPath = scene.createNode("outputImagePath", "out");
    // A pass the render copy holds but no solver renders: its restart fails.
    Node spare = scene.createNode("beautyPass", "spare");
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(waitFor([&] { return seen("started " + beautyName()); }));
    Scene copy = implOf(engine).core().context()->sdkScene();
    ASSERT_FALSE(copy == scene);

    beauty.input("timeLimit") = 7.5;
    beauty.input("overridePath") = hostPath;
    spare.input("timeLimit") = 3.0;
    ASSERT_TRUE(engine.reRender(beauty.name()));
    const Node copiedBeauty = copy.findNode(beauty.name());
    EXPECT_EQ(copiedBeauty.input("timeLimit").asReal(false, nullptr), 7.5);
    // The render copy's own node, never the host's.
    const Node copiedPath = copiedBeauty.input("overridePath").asNode(false, nullptr);
    EXPECT_TRUE(copiedPath == copy.findNode("out"));
    EXPECT_FALSE(copiedPath == hostPath);
    EXPECT_TRUE(waitFor([&] {
        const std::vector<std::string> runs = log.read(log.runs);
        return std::count(runs.begin(), runs.end(), beautyName()) == 2;
    }));

    bool restarted = true;
    const std::string text =
        qm::testing::consoleOutputOf([&] { restarted = engine.reRender("spare"); });
    EXPECT_FALSE(restarted);
    EXPECT_NE(text.find("Failed to re-render pass 'spare'."), std::string::npos) << text;
    EXPECT_EQ(copy.findNode("spare").input("timeLimit").asReal(false, nullptr), 3.0);
    EXPECT_TRUE(engine.stop(true, false));
}

TEST_F(RenderControl, WriteImageHandsItsArgumentsToTheBeautySolver) {
    ASSERT_TRUE(engine.loadScene(scene));
    bool written = true;
    const std::string log = qm::testing::consoleOutputOf(
        [&] { written = engine.writeImage(beauty.name(), "/tmp/shot.png", 16, "auto"); });
    EXPECT_FALSE(written) << "no solver before a start";
    EXPECT_NE(log.find("Cannot write image"), std::string::npos) << log;

    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(waitFor([&] { return seen("stopped " + beautyName()); }));
    EXPECT_TRUE(engine.writeImage(beauty.name(), "/tmp/shot.png", 16, "auto"));
    const vessa::SolverOld* solver = implOf(engine).core().findSolver(beauty.name());
    ASSERT_NE(solver, nullptr);
    const auto writes = static_cast<const vessa::testing::VsiDouble&>(*solver->vsi).recorded();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "write /tmp/shot.png 16 auto"), writes.end())
        << ::testing::PrintToString(writes);
}

TEST_F(RenderControl, StopInsideProgressOnlyAsks) {
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    std::atomic<bool> asked{false};
    host.hook = [&](const std::string& call) {
        if (call.rfind("progress", 0) == 0 && !asked.exchange(true)) engine.stop(true, false);
    };
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(waitFor([&] { return seen("stopped " + beautyName()); }));
    EXPECT_TRUE(waitForEnd() || waitFor([&] { return engine.stopped(); }));
}

TEST_F(RenderControl, StartInsideARenderNotificationIsRefused) {
    ASSERT_TRUE(engine.loadScene(scene));
    std::atomic<int> refused{-1};
    const std::string stopped = "stopped " + beautyName();
    host.hook = [&](const std::string& call) {
        if (call == stopped) refused = engine.start() ? 0 : 1;
    };
    std::string log;
    log = qm::testing::consoleOutputOf([&] {
        ASSERT_TRUE(engine.start());
        ASSERT_TRUE(waitFor([&] { return refused.load() >= 0; }));
    });
    EXPECT_EQ(refused.load(), 1);
    EXPECT_NE(log.find("Cannot start from inside an engine notification; call it from another "
                       "thread."),
              std::string::npos)
        << log;
}

TEST_F(RenderControl, ItsEndUnsubscribesOnlyItself) {
    testing::AddedNodes counter;
    Scene other;
    scene.subscribe(&counter);
    {
        Engine local;
        ASSERT_TRUE(local.loadScene(scene));
        EXPECT_TRUE(local.subscribeTo(other));
        EXPECT_FALSE(local.subscribeTo(other));
    }
    scene.createNode("camera", "another");
    EXPECT_EQ(counter.added, 1);
    EXPECT_TRUE(scene.unsubscribe(&counter));
}

}  // namespace
}  // namespace qm::vessa_sdk

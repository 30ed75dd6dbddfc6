/*
 * Drives the public engine through loading, starting, pausing, re-rendering and stopping, and
 * checks what a recording host hears and what the console log says. The fixture swaps in the
 * core's doubles, and `behaviours`, keyed by pass name and set before the start, decides whether a
 * render ends by itself or runs until stopped. Notifications of a render come on its own threads,
 * so tests poll with waitFor for what a render does later. Tests that call the engine from inside
 * a notification do so through `host.hook`, also set before the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "core/testing/watchdog_test_support.h"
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
        // The host leaves first, so that replacing the engine tells the recorder nothing more.
        engine.unsubscribeAll();
        // The engine goes before the base class takes down the scene and doubles it works on.
        engine = Engine();
        VessaFixture::TearDown();
    }
    std::string beautyName() const { return beauty.name().buf(); }
    // Searches a copy of the record, since a render thread may add to it meanwhile.
    bool seen(const std::string& call) const {
        const auto calls = host.seen();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The first occurrence counts. A call not recorded gives the record's length, so in a record
    // of four it answers 4, past the last valid index.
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
    // Only these three have a fixed place. Even a first load tells of an unload, since the engine
    // unloads whatever it holds before it adopts a scene. Without interactive mode the stop that
    // opens start() is silent, so "starting" comes directly after "sceneLoaded".
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"sceneUnloaded", "sceneLoaded", "starting"}));
    EXPECT_LT(indexOf("started " + beautyName()), indexOf("progress " + beautyName()));
    EXPECT_LT(indexOf("progress " + beautyName()), indexOf(stopped));
    EXPECT_TRUE(engine.scene() == scene);
}

TEST_F(RenderControl, LoadingTheCurrentSceneDoesNothing) {
    ASSERT_TRUE(engine.loadScene(scene));
    const uint64 before = host.seen().size();
    // The engine compares the scene with its own before it unloads, so not even "sceneUnloaded" is
    // heard.
    EXPECT_TRUE(engine.loadScene(engine.scene()));
    EXPECT_EQ(host.seen().size(), before);
}

TEST_F(RenderControl, AnUnreadableFileLeavesANewSceneWithDefinitionsAndSaysWhy) {
    const std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(engine.loadScene("/nonexistent/scene.vsa")); });
    const std::vector<std::string> calls = host.seen();
    // The unload comes before the read and is told even though the read fails; "sceneLoaded" is
    // not told at all.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "sceneUnloaded");
    // The reader's own reason, as the log has it.
    EXPECT_EQ(calls[1].rfind("error  ", 0), 0u) << calls[1];
    EXPECT_NE(calls[1].find("/nonexistent/scene.vsa"), std::string::npos) << calls[1];
    // Dropping the seven characters of "error  " leaves the bare reason. The second space is there
    // because the error names no pass.
    EXPECT_NE(log.find(calls[1].substr(7)), std::string::npos) << log;
    // The new scene was adopted and given its definitions before the read failed, and the engine
    // keeps it instead of going back to the old one.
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
    // start() first stops whatever runs, and in interactive mode each such stop is told with an
    // empty pass name, which leaves the trailing space.
    EXPECT_EQ(calls[starting - 1], "stopped ");
    EXPECT_TRUE(engine.stop(true, false));
    EXPECT_FALSE(engine.running());
    // The engine tells of its own stop after the waiting stop has returned, so this comes after
    // anything the render itself told.
    EXPECT_EQ(host.seen().back(), "stopped ");
}

TEST_F(RenderControl, PauseAndResume) {
    // Nothing was paused, so resume finds the flag clear and returns before it asks for a merge.
    EXPECT_FALSE(engine.resume());
    EXPECT_FALSE(engine.paused());
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(engine.pause(true, false));
    // A pause stops the core's render but leaves the running flag set, which is how the engine can
    // be running and stopped at once.
    EXPECT_TRUE(engine.paused() && engine.running() && engine.stopped());
    const std::string log = qm::testing::consoleOutputOf([&] { EXPECT_TRUE(engine.resume()); });
    EXPECT_FALSE(engine.paused());
    // The first resume cleared the paused flag, so a second has nothing to do.
    EXPECT_FALSE(engine.resume());
}

TEST_F(RenderControl, ReRenderRefusesAPassItCannotFind) {
    struct Case {
        const char* pass;
        bool started;
        const char* message;
    };
    // The rows follow the order of reRender's checks: the running flag, then the host's scene,
    // then the render copy. Each row passes the checks before its own.
    for (const Case& c : {
             Case{"beauty", false, "Cannot re-render: engine is not enabled."},
             Case{"nowhere", true, "Cannot re-render: pass 'nowhere' not found."},
             // Made after the start: the render copy does not hold it.
             Case{"late", true, "Cannot re-render: (internal) pass 'late' not found."},
         }) {
        // From the second row on the scene is already the engine's, so this returns true without
        // unloading.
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
        // Stopping succeeds even when nothing runs, as in the first row, and clears the running
        // flag for the next one.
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
    // Taken after the start, which makes a new render copy. A re-render keeps that copy, so this
    // handle shows what it writes.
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
        // One run from the start and one from the re-render. The second begins on another thread,
        // hence the polling.
        return std::count(runs.begin(), runs.end(), beautyName()) == 2;
    }));

    bool restarted = true;
    const std::string text =
        qm::testing::consoleOutputOf([&] { restarted = engine.reRender("spare"); });
    EXPECT_FALSE(restarted);
    EXPECT_NE(text.find("Failed to re-render pass 'spare'."), std::string::npos) << text;
    // The inputs are copied before the restart is tried, so the new value arrives although the
    // restart fails.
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
    // The image is asked for after the render has ended: its solver is still there to write it.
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
        // The hook runs on the render's own thread, where a waiting stop would wait for itself.
        // The engine turns it into a request and takes no lock there. The exchange lets only the
        // first progress call ask.
        if (call.rfind("progress", 0) == 0 && !asked.exchange(true)) engine.stop(true, false);
    };
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(waitFor([&] { return seen("stopped " + beautyName()); }));
    EXPECT_TRUE(waitForEnd() || waitFor([&] { return engine.stopped(); }));
}

TEST_F(RenderControl, StartInsideARenderNotificationIsRefused) {
    ASSERT_TRUE(engine.loadScene(scene));
    // -1 until the hook has run, then 1 for a refused start and 0 for an accepted one.
    std::atomic<int> refused{-1};
    const std::string stopped = "stopped " + beautyName();
    host.hook = [&](const std::string& call) {
        // The refusal is itself told to the host, so the hook is entered again from within
        // start(). The exact comparison lets that "error" call pass without another start.
        if (call == stopped) refused = engine.start() ? 0 : 1;
    };
    std::string log;
    log = qm::testing::consoleOutputOf([&] {
        ASSERT_TRUE(engine.start());
        // start() logs and tells its refusal before it returns, so once `refused` is set the log
        // and the record both hold the reason.
        ASSERT_TRUE(waitFor([&] { return refused.load() >= 0; }));
    });
    const std::string why =
        "Cannot start from inside an engine notification; call it from another thread.";
    EXPECT_EQ(refused.load(), 1);
    EXPECT_NE(log.find(why), std::string::npos) << log;
    EXPECT_TRUE(seen("error  " + why));
}

using RenderControlConcurrency = RenderControl;

// A host that asks for the scene from its progress callback while another thread stops the
// render: the stop holds the start/stop lock until the render ends, which it cannot while the
// callback waits for that lock.
TEST_F(RenderControlConcurrency, TheSceneAskedForInsideProgressNeverHoldsUpAStop) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    ASSERT_TRUE(engine.loadScene(scene));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    std::atomic<bool> once{false}, launched{false};
    std::atomic<int64> answers{0};
    std::thread stopper;
    host.hook = [&](const std::string& call) {
        if (call.rfind("progress", 0) != 0 || once.exchange(true)) return;
        stopper = std::thread([&] { engine.stop(true, false); });
        // Set after the thread is assigned, so that the test's thread joins `stopper` only once it
        // holds the thread.
        launched = true;
        // The stop clears `running` first, then takes the lock: asked again and again meanwhile.
        while (engine.running()) answers += engine.scene() == scene;
        // Each right answer adds 1, so this loop alone brings 10000. The loop before it adds an
        // unknown number, which is why the check below is a lower bound.
        for (int i = 0; i < 10000; ++i) answers += engine.scene() == scene;
    };
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(waitFor([&] { return launched.load(); }));
    stopper.join();
    EXPECT_TRUE(engine.stopped());
    EXPECT_GE(answers.load(), 10000);
}

// Inside one engine's render notification another engine is driven as from any host thread: its
// start is not refused and its waiting stop waits for its own render.
TEST_F(RenderControlConcurrency, AnotherEnginesNotificationIsAHostThreadToThisEngine) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    behaviours[beautyName()] = Behaviour::WaitsForStop;
    Engine other;
    ASSERT_TRUE(other.loadScene(scene));
    ASSERT_TRUE(engine.loadScene(scene));
    std::atomic<bool> once{false};
    std::atomic<int> started{-1}, stoppedAfterStop{-1};
    host.hook = [&](const std::string& call) {
        if (call.rfind("progress", 0) != 0 || once.exchange(true)) return;
        // Whether a thread is an engine's own is asked of each engine separately: this one belongs
        // to `engine`, so `other` goes on to take its lock and start.
        started = other.start() ? 1 : 0;
        other.stop(true, false);
        // Read once, without polling: it is 1 only if the stop above really waited for the render
        // to end.
        stoppedAfterStop = other.stopped() ? 1 : 0;
    };
    std::string log;
    log = qm::testing::consoleOutputOf([&] {
        ASSERT_TRUE(engine.start());
        ASSERT_TRUE(waitFor([&] { return stoppedAfterStop.load() >= 0; }));
    });
    EXPECT_EQ(started.load(), 1) << log;
    EXPECT_EQ(stoppedAfterStop.load(), 1);
    // Waits for the render to end before the locals that the hook refers to go out of scope.
    EXPECT_TRUE(engine.stop(true, false));
}

TEST_F(RenderControl, ItsEndUnsubscribesOnlyItself) {
    testing::AddedNodes counter;
    Scene other;
    scene.subscribe(&counter);
    {
        // The inner scope ends this engine while both scenes and the counter live on.
        Engine local;
        ASSERT_TRUE(local.loadScene(scene));
        EXPECT_TRUE(local.subscribeTo(other));
        // The scene refuses a subscriber it already has, and the engine then does not list the
        // scene a second time.
        EXPECT_FALSE(local.subscribeTo(other));
    }
    // Calls whoever is still subscribed to the scene, after the local engine has gone.
    scene.createNode("camera", "another");
    EXPECT_EQ(counter.added, 1);
    // True only if the counter was still subscribed. It must leave here, because the fixture's
    // scene outlives it.
    EXPECT_TRUE(scene.unsubscribe(&counter));
}

}  // namespace
}  // namespace qm::vessa_sdk

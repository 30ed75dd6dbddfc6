/*
 * Checks the host's `Engine` handle from outside, without a render ever running: lifetime and
 * thread counts, mode switches, mesh helpers, the change filter, observers and a refused start.
 * Where a case needs a notification of the core, it calls the implementation behind the handle
 * through `implOf`, so the call runs on the test's own thread and its effects can be checked as
 * soon as it returns. Images are the exception: they pass through the buffers to the delivery
 * thread, so those checks poll with `eventually` or sort calls by thread. A `HostRecorder` stands
 * in for the host and turns each call into a line of text to compare.
 */
#include "core/sdk_engine/sdk_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/solver/solver_makers.h"
#include "core/testing/engine_test_support.h"
#include "corelib/test_support.h"
#include "corelib/version.h"
#include "sdk/api/engine.h"
#include "sdk/testing/hierarchy_test_support.h"
#include "sdk/testing/mesh_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::eventually;
using testing::HostRecorder;
using testing::implOf;
using testing::taskCount;
using testing::TestPicture;

TEST(SdkEngine, ANewEngineIsIdleWithAnEmptySceneAndFourThreads) {
    // ThreadSanitizer starts a thread of its own with the program's first thread: one kept
    // running over the counts starts it first, and leaves no joined thread for the system to
    // reap while they are taken.
    std::promise<void> countsTaken;
    // Blocks on the future until the promise is set, so this thread is part of both `before` and
    // the later counts and cancels out.
    std::thread running([taken = countsTaken.get_future()] { taken.wait(); });
    const int before = taskCount();
    // Instances are compared with this starting count, not with zero, so the check holds whatever
    // else the process keeps alive.
    const int64 engines = Engine::instanceCount();
    {
        Engine engine;
        EXPECT_EQ(Engine::instanceCount(), engines + 1);
        // The four are the merge, delivery, refresh and watch threads, which exist from
        // construction on and not only from the first start.
        EXPECT_EQ(taskCount(), before + 4);
        Scene scene = engine.scene();
        ASSERT_FALSE(scene.isNull());
        EXPECT_TRUE(scene.nodes().empty());
        EXPECT_EQ(scene.defCount(), 0u);
        EXPECT_TRUE(engine.stopped());
        for (bool state :
             {engine.rendering(), engine.stopping(), engine.aborting(), engine.failed(),
              engine.running(), engine.paused(), engine.interactiveModeEnabled(),
              engine.displayTransformEnabled(), engine.fileWatcherEnabled()})
            EXPECT_FALSE(state);
    }
    EXPECT_EQ(Engine::instanceCount(), engines);
    // The system counts a joined thread until it has reaped it, a moment after the join.
    EXPECT_TRUE(eventually([&] { return taskCount() == before; })) << taskCount();
    // Must come before the join: the thread waits for this value, and joining first would never
    // return.
    countsTaken.set_value();
    running.join();
}

TEST(SdkEngine, HandlesShareOneEngineThatEndsWithTheLast) {
    const int64 engines = Engine::instanceCount();
    // Starts with an engine of its own, which the assignment below releases. That is why the count
    // ends at `engines + 1` and not at `engines + 2`.
    Engine copy;
    {
        Engine first;
        copy = first;
        first.enableFileWatcher();
        first.enableInteractiveMode();
        first.enableDisplayTransform();
    }
    EXPECT_EQ(Engine::instanceCount(), engines + 1);
    // The modes were set through `first`, which is gone by now; reading them through `copy` shows
    // that both handles refer to the same state.
    EXPECT_TRUE(copy.fileWatcherEnabled() && copy.interactiveModeEnabled() &&
                copy.displayTransformEnabled());
    copy.disableFileWatcher();
    copy.disableInteractiveMode();
    copy.disableDisplayTransform();
    EXPECT_FALSE(copy.fileWatcherEnabled() || copy.interactiveModeEnabled() ||
                 copy.displayTransformEnabled());
    // Assigns from a temporary handle to the same engine: the references go up and come down
    // again, and must neither end the engine nor make a second one.
    copy = Engine(copy);
    EXPECT_EQ(Engine::instanceCount(), engines + 1);
}

TEST(SdkEngine, StaticsNameThisBuild) {
    // The version is spelled out here, so this line has to change together with the build's
    // version; the date is compared with the function that supplies it.
    EXPECT_STREQ(Engine::version().buf(), "26.4.0.0");
    EXPECT_EQ(Engine::buildDate(), vessaBuildDate());
}

TEST(SdkEngine, OneMeshIsOptimizedAndCheckedAsAListOfOne) {
    testing::SceneGraph graph;
    const auto mesh = [&](const char* name) {
        // Five points for two triangles, where point 4 repeats the position of point 0 (0, 0, 0).
        // Both meshes get identical input, so their buffers can be compared after one is optimized
        // alone and the other in a list.
        testing::MeshNode made{graph.node("mesh", name)};
        made.triangles({{0, 1, 2}, {4, 2, 3}});
        made.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0});
        return made;
    };
    const testing::MeshNode alone = mesh("alone"), listed = mesh("listed");
    EXPECT_TRUE(Engine::optimizeMesh(Node(alone.node)));
    EXPECT_TRUE(Engine::optimizeMeshes(NodeVector{Node(listed.node)}));
    EXPECT_TRUE(alone.optimized());
    EXPECT_EQ(alone.allBuffers(), listed.allBuffers());

    // A mesh without points fails its check, alone or in a list, with the same report.
    const Node bad(graph.node("mesh", "bad"));
    qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(Engine::optimizeMesh(bad));
        // One failing mesh makes the answer for the whole list false, even beside one that passes.
        EXPECT_FALSE(Engine::optimizeMeshes(NodeVector{Node(alone.node), bad}));
    });
    const String report = Engine::checkMesh(bad);
    EXPECT_FALSE(report.isEmpty());
    EXPECT_TRUE(Engine::checkMesh(Node(alone.node)).isEmpty());
    // Only the meshes that fail are reported.
    const StringVector reports = Engine::checkMeshes(NodeVector{Node(alone.node), bad});
    // Stops the case here on a wrong size, since the next line reads the first element.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_STREQ(reports[0].buf(), report.buf());
}

TEST(SdkEngine, TheFilterFollowsItsOwnCopyOfTheNodesAndEmptyFollowsAll) {
    Engine engine;
    Scene scene;
    ASSERT_FALSE(scene.defineNode("thing").isNull());
    const Node a = scene.createNode("thing", "a", ""), b = scene.createNode("thing", "b", "");
    EXPECT_TRUE(implOf(engine).tracked(a) && implOf(engine).tracked(b));
    NodeVector only{a};
    engine.setFilter(only);
    // The host's later change of its vector is not the engine's filter.
    only.push_back(b);
    EXPECT_TRUE(implOf(engine).tracked(a));
    EXPECT_FALSE(implOf(engine).tracked(b));
    engine.setFilter(NodeVector());
    EXPECT_TRUE(implOf(engine).tracked(b));
}

TEST(SdkEngine, ADuplicateSubscriptionIsRefusedAndCalledOnce) {
    Engine engine;
    HostRecorder host;
    EXPECT_TRUE(engine.subscribe(&host));
    EXPECT_FALSE(engine.subscribe(&host));
    implOf(engine).onStart("beauty");
    // One line for one notification: the refused second subscription added no second call.
    EXPECT_EQ(host.seen(), std::vector<std::string>{"started beauty"});
    EXPECT_TRUE(engine.unsubscribe(&host));
    EXPECT_FALSE(engine.unsubscribe(&host));
    // Answers false because the list is already empty; the call two lines down, with one observer
    // subscribed, answers true.
    EXPECT_FALSE(engine.unsubscribeAll());
    engine.subscribe(&host);
    EXPECT_TRUE(engine.unsubscribeAll());
    implOf(engine).onStart("beauty");
    // Still the single call from before, so the second `onStart` reached nobody.
    EXPECT_EQ(host.seen().size(), 1u);
}

// An observer unsubscribed inside a notification is not called again, not even later in that
// notification (the host may destroy it as soon as unsubscribe returns); one subscribed there is
// called from the next notification on.
TEST(SdkEngine, InsideANotificationARemovalAppliesAtOnceAndASubscriptionNextTime) {
    Engine engine;
    HostRecorder first, second, third;
    engine.subscribe(&first);
    engine.subscribe(&second);
    // Runs in both notifications. `first` was subscribed first, so during "a" it removes `second`
    // before that one's turn comes. During "b" the same two calls find nothing to remove and a
    // duplicate to refuse, which changes nothing.
    first.hook = [&](const std::string&) {
        engine.unsubscribe(&second);
        engine.subscribe(&third);
    };
    implOf(engine).onStart("a");
    implOf(engine).onStart("b");
    EXPECT_EQ(first.seen(), (std::vector<std::string>{"started a", "started b"}));
    EXPECT_EQ(second.seen(), std::vector<std::string>{});
    EXPECT_EQ(third.seen(), std::vector<std::string>{"started b"});
}

TEST(SdkEngine, TheCoreNotificationsAreForwardedSlotBySlot) {
    struct Row {
        const char* slot;
        std::function<void(vessa::VessaObserver&)> notify;
        std::vector<std::string> host;
    };
    const TestPicture picture(1, 1, 7);
    // Each row gives a slot, a call of it and what the host must hear on the calling thread. An
    // empty list means that nothing arrives there: `onReserved` and `onAbortRequest` are not
    // passed on, and the image comes by another thread.
    const std::vector<Row> rows = {
        {"onStart", [](auto& o) { o.onStart("p"); }, {"started p"}},
        {"onStatus", [](auto& o) { o.onStatus("p", "busy"); }, {"status p busy"}},
        {"onError", [](auto& o) { o.onError("p", "bad"); }, {"error p bad"}},
        {"onProgress", [](auto& o) { o.onProgress("p", Progress()); }, {"progress p"}},
        {"onImage", [&](auto& o) { o.onImage("p", picture.image); }, {}},
        {"onReserved", [](auto& o) { o.onReserved("p"); }, {}},
        {"onStopRequest", [](auto& o) { o.onStopRequest("p"); }, {"stopping p"}},
        {"onAbortRequest", [](auto& o) { o.onAbortRequest("p"); }, {}},
        {"onEnd", [](auto& o) { o.onEnd("p"); }, {"stopped p"}},
        {"doEvents", [](auto& o) { o.doEvents(); }, {"doEvents"}},
    };
    // What reaches the host on the notifying thread itself: an image goes to the delivery
    // thread, which may hand it over at any moment.
    const std::thread::id notifying = std::this_thread::get_id();
    // A new engine and recorder for each row keep the calls of one slot out of the next row's
    // result.
    for (const Row& row : rows) {
        Engine engine;
        HostRecorder host;
        // Touched only by the notifying thread, as the hook checks the thread id first, so it
        // needs no lock. Comparing `host.seen()` instead would depend on whether the image had
        // been delivered yet.
        std::vector<std::string> here;
        host.hook = [&](const std::string& call) {
            if (std::this_thread::get_id() == notifying) here.push_back(call);
        };
        engine.subscribe(&host);
        row.notify(implOf(engine));
        EXPECT_EQ(here, row.host) << row.slot;
        // `host` is destroyed before `engine`, being declared after it, while the delivery thread
        // may still be calling it. The unsubscribe waits for such a call to end.
        engine.unsubscribe(&host);
    }
}

TEST(SdkEngine, ImagesReachTheHostOnTheDeliveryThread) {
    Engine engine;
    HostRecorder host;
    std::thread::id deliveredOn;
    host.hook = [&](const std::string&) {
        std::lock_guard lock(host.mutex);
        deliveredOn = std::this_thread::get_id();
    };
    engine.subscribe(&host);
    const TestPicture invalid(0, 0, 1), picture(8, 4, 42, {math::Vec2i(4, 4), math::Vec2i(2, 0)});
    // Sent first and for the same pass, yet the host must hear of the 8x4 picture alone: the 0x0
    // image produces no call.
    implOf(engine).onImage("beauty", invalid.image);
    implOf(engine).onImage("beauty", picture.image);
    EXPECT_TRUE(eventually([&] { return !host.seen().empty(); }));
    // Once this returns no delivery is under way and none can begin, so the list compared next is
    // final.
    engine.unsubscribe(&host);
    EXPECT_EQ(host.seen(), std::vector<std::string>{"image beauty 8x4 r42 at 2,0"});
    std::lock_guard lock(host.mutex);
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

// Every start without a maker of the main solver is refused, tells the observers and the log
// why, the second as the first, and is refused before the scene is copied for the render (the
// copy of the load stays).
TEST(SdkEngine, EveryStartWithoutASolverMakerIsRefusedWithItsReasonsBeforeTheSceneIsCopied) {
    // Leaves the solver kind without a maker until the end of the scope, which is what makes each
    // start below fail.
    const qm::vessa::ScopedSolverMaker none(qm::vessa::SolverKind::Korvel, nullptr);
    Scene scene;
    qm::testing::consoleOutputOf([&] { ASSERT_TRUE(scene.loadDefs(String())); });
    Node settings = scene.settings(true);
    settings.input("camera") = scene.createNode("camera", "Cam1");
    settings.input("beautyPass") = scene.createNode("beautyPass");
    Engine engine;
    ASSERT_TRUE(engine.loadScene(scene));
    // Taken after the load and before any start, as the reference for the check at the end of the
    // loop.
    const Scene copied = implOf(engine).renderCopy();
    ASSERT_FALSE(copied.isNull());
    HostRecorder host;
    // Subscribed only after the load, so the recorded calls are those of the starts.
    engine.subscribe(&host);
    const std::string missing = "Cannot create solver 'korvel': not available in this build.";
    // The second round shows that a failed start leaves nothing behind that would let the next one
    // skip the check or drop its reasons.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        {
            std::lock_guard lock(host.mutex);
            host.calls.clear();
        }
        bool started = true;
        const std::string log = qm::testing::consoleOutputOf([&] { started = engine.start(); });
        EXPECT_FALSE(started);
        EXPECT_FALSE(engine.running());
        // The pass name is empty for the whole engine, hence the two spaces after "error" and the
        // one trailing "stopped". The specific reason comes before the general one, and the
        // closing "stopped " tells the host that nothing renders.
        EXPECT_EQ(host.seen(),
                  (std::vector<std::string>{"starting", "error  " + missing,
                                            "error  Failed to create solvers.", "stopped "}))
            << attempt;
        EXPECT_NE(log.find(missing), std::string::npos) << attempt << ": " << log;
        EXPECT_NE(log.find("Failed to create solvers."), std::string::npos)
            << attempt << ": " << log;
        EXPECT_TRUE(implOf(engine).renderCopy() == copied) << attempt;
    }
    engine.unsubscribe(&host);
}

TEST(SdkEngine, TheHostsSceneObserverOutlivesTheEngine) {
    // Declared before the scene and the engine, so it is destroyed after both and no notification
    // can reach a dead observer.
    testing::AddedNodes added;
    Scene scene;
    {
        Engine engine;
        // This handle keeps the scene alive once the engine that made it has ended.
        scene = engine.scene();
        ASSERT_TRUE(scene.subscribe(&added));
    }
    ASSERT_FALSE(scene.defineNode("thing").isNull());
    scene.createNode("thing", "one", "");
    // The engine's end takes away its own subscription but not the host's, so the node created
    // afterwards is still counted.
    EXPECT_EQ(added.added, 1);
    EXPECT_TRUE(scene.unsubscribe(&added));
}

}  // namespace
}  // namespace qm::vessa_sdk

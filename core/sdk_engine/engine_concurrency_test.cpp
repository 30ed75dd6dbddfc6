// The engine's threads against host threads: ends on the engine's own threads and inside
// notifications, observers that leave while others notify, a flood of images while engines come
// and go, and an idle engine that sleeps; run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/observer_system.h"
#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/engine.h"
#include "sdk/svg/third_party_notices.h"

namespace qm::vessa_sdk {
namespace {

using testing::eventually;
using testing::HostRecorder;
using testing::implOf;
using testing::TestPicture;
using vessa::testing::TwoProcessors;
using vessa::testing::Watchdog;

TEST(EngineConcurrency, TheLastHandleDroppedInOnImageEndsTheEngineElsewhere) {
    const Watchdog watchdog(std::chrono::seconds(120));
    const int64 engines = Engine::instanceCount();
    auto engine = std::make_unique<Engine>();
    std::atomic<bool> dropped{false};
    HostRecorder host;
    host.hook = [&](const std::string&) {
        if (!dropped.exchange(true)) engine.reset();
    };
    engine->subscribe(&host);
    const TestPicture picture(2, 2, 1);
    implOf(*engine).onImage("beauty", picture.image);
    EXPECT_TRUE(eventually([&] { return Engine::instanceCount() == engines; }));
    EXPECT_EQ(host.seen().size(), 1u);
}

// Another reporter's notification is a host thread to the engine: its end runs there at once.
TEST(EngineConcurrency, TheLastHandleDroppedInsideAnotherReportersNotificationEndsTheEngine) {
    const Watchdog watchdog(std::chrono::seconds(120));
    const int64 engines = Engine::instanceCount();
    // A render thread's notification, as a solver of another core sends it.
    struct Dropper : vessa::VessaObserver {
        std::unique_ptr<Engine> engine;
        void onStart(String) override {}
        void onStatus(String, String) override {}
        void onError(String, String) override {}
        void onProgress(String, Progress) override {}
        void onImage(String, Image) override {}
        void onStopRequest(String) override {}
        void onAbortRequest(String) override {}
        void onEnd(String) override { engine.reset(); }
        void doEvents() override {}
    } dropper;
    dropper.engine = std::make_unique<Engine>();
    vessa::ObserverSystem list;
    list.subscribe(&dropper);
    std::thread render([&] { list.notify([](vessa::VessaObserver* o) { o->onEnd("beauty"); }); });
    render.join();
    EXPECT_EQ(Engine::instanceCount(), engines);
}

TEST(EngineConcurrency, TheLicenceTextIsUnpackedOnceForAllThreads) {
    const Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<bool> go{false};
    std::vector<const char*> texts(8, nullptr);
    std::vector<std::thread> threads;
    for (uint64 i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            texts[i] = Engine::thirdPartyLicenseInfo().buf();
        });
    go = true;
    for (std::thread& thread : threads) thread.join();
    const String text = Engine::thirdPartyLicenseInfo();
    // One text, shared: every call hands out the same characters.
    for (const char* seen : texts) EXPECT_EQ(seen, text.buf());
    const ds::Vector<unsigned char>& notices = impl::thirdPartyNotices();
    EXPECT_EQ(std::string(text.buf()),
              std::string(reinterpret_cast<const char*>(notices.data()), notices.size()));
    EXPECT_GT(text.len(), 0u);
}

// Unsubscribing and the engine's end each return only once a call of the observer that is under
// way on another thread (here one that relays the core's notifications itself) has ended, and
// the end calls nobody once it has begun.
TEST(EngineConcurrency, UnsubscribeAndTheEndReturnOnlyOnceACallUnderWayHasEnded) {
    const Watchdog watchdog(std::chrono::seconds(120));
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<Engine>&, EngineObserver&)> leave;
    };
    const Case cases[] = {
        {"unsubscribe", [](std::unique_ptr<Engine>& engine,
                           EngineObserver& host) { EXPECT_TRUE(engine->unsubscribe(&host)); }},
        {"the end", [](std::unique_ptr<Engine>& engine, EngineObserver&) { engine.reset(); }},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<Engine>();
        std::atomic<bool> inside{false}, left{false};
        HostRecorder host;
        host.hook = [&](const std::string&) {
            inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            left = true;
        };
        engine->subscribe(&host);
        impl::Engine& body = implOf(*engine);
        std::thread solver([&] { body.onStatus("beauty", "busy"); });
        ASSERT_TRUE(eventually([&] { return inside.load(); })) << c.what;
        c.leave(engine, host);
        EXPECT_TRUE(left.load()) << c.what;
        solver.join();
        EXPECT_EQ(host.seen(), std::vector<std::string>{"status beauty busy"}) << c.what;
    }
}

// A scene one host thread renders: a camera and a beauty pass. Made on the test's own thread,
// which alone may capture the log.
Scene renderableScene() {
    Scene scene;
    qm::testing::consoleOutputOf([&] { EXPECT_TRUE(scene.loadDefs(String())); });
    Node settings = scene.settings(true);
    settings.input("camera") = scene.createNode("camera", "cam");
    settings.input("beautyPass") = scene.createNode("beautyPass", "beauty");
    return scene;
}

// Each engine call that notifies its observers, and the notification in which the host drops
// its only handle: the engine lives until the call returns (a call under way holds it), then
// ends at once on the host's thread.
TEST(EngineConcurrency, TheLastHandleDroppedInsideANotificationEndsOnceTheCallReturns) {
    const Watchdog watchdog(std::chrono::seconds(120));
    Scene scene = renderableScene();
    const qm::testing::TempFolder folder;
    const String file((folder / "scene.vsa").c_str());
    ASSERT_TRUE(scene.write(file));
    const auto nothing = [](Engine&) {};
    const auto loaded = [&](Engine& engine) { EXPECT_TRUE(engine.loadScene(scene)); };
    const auto loadObject = [&](Engine& engine) { engine.loadScene(scene); };
    const auto loadFile = [&](Engine& engine) { engine.loadScene(file); };
    const auto start = [](Engine& engine) { engine.start(); };
    struct Case {
        const char* call;
        // The start of the notification in which the handle goes.
        const char* heard;
        std::function<void(Engine&)> before, run;
    };
    const std::vector<Case> cases = {
        {"loadScene(Scene)", "sceneUnloaded", nothing, loadObject},
        {"loadScene(Scene)", "sceneLoaded", nothing, loadObject},
        {"loadScene(path)", "sceneUnloaded", nothing, loadFile},
        {"loadScene(path)", "sceneLoaded", nothing, loadFile},
        // This build makes no solver: every start is refused.
        {"start", "starting", loaded, start},
        {"start", "error", loaded, start},
        {"start", "stopped", loaded, start},
        {"interactive stop", "stopped", [](Engine& engine) { engine.enableInteractiveMode(); },
         [](Engine& engine) { engine.stop(true, false); }},
    };
    for (const Case& c : cases) {
        const int64 engines = Engine::instanceCount();
        auto engine = std::make_unique<Engine>();
        HostRecorder host;
        engine->subscribe(&host);
        qm::testing::consoleOutputOf([&] { c.before(*engine); });
        std::atomic<bool> dropped{false};
        int64 livingAfterTheDrop = -1;
        host.hook = [&](const std::string& call) {
            if (call.rfind(c.heard, 0) != 0 || dropped.exchange(true)) return;
            engine.reset();
            livingAfterTheDrop = Engine::instanceCount() - engines;
        };
        // The call runs on the handle the host drops meanwhile.
        Engine& handle = *engine;
        qm::testing::consoleOutputOf([&] { c.run(handle); });
        EXPECT_TRUE(dropped.load()) << c.call << ", " << c.heard;
        EXPECT_EQ(livingAfterTheDrop, 1) << c.call << ", " << c.heard;
        EXPECT_EQ(Engine::instanceCount(), engines) << c.call << ", " << c.heard;
    }
}

// An observer counts as destroyed once `unsubscribe` has returned; any call that begins after
// that, or is still running then, would touch a destroyed observer. Four threads notify all the
// while.
TEST(EngineConcurrency, NoObserverCallBeginsOrRunsOnceUnsubscribeHasReturned) {
    const Watchdog watchdog(std::chrono::seconds(120));
    struct Observer : EngineObserver {
        std::atomic<bool> destroyed{false};
        std::atomic<int64> calls{0}, late{0};
        void onStatus(String, String) override {
            ++calls;
            // A call that begins, or is still running, once the observer is destroyed.
            if (destroyed.load()) ++late;
            std::this_thread::yield();
            if (destroyed.load()) ++late;
        }
    };
    Engine engine;
    std::atomic<bool> notifying{true};
    std::vector<std::thread> solvers;
    for (int t = 0; t < 4; ++t)
        solvers.emplace_back([&] {
            while (notifying.load()) implOf(engine).onStatus("beauty", "busy");
        });
    // Kept, not freed, so that a late call counts instead of touching freed memory.
    std::vector<std::unique_ptr<Observer>> left;
    for (int round = 0; round < 1000; ++round) {
        auto observer = std::make_unique<Observer>();
        engine.subscribe(observer.get());
        while (observer->calls.load() == 0) std::this_thread::yield();
        EXPECT_TRUE(engine.unsubscribe(observer.get()));
        observer->destroyed = true;
        left.push_back(std::move(observer));
    }
    notifying = false;
    for (std::thread& solver : solvers) solver.join();
    int64 late = 0;
    for (const auto& observer : left) late += observer->late.load();
    EXPECT_EQ(late, 0);
}

// The last two handles released at once, one inside an image delivery (on the engine's delivery
// thread), one on a host thread: whichever release ends the engine, its end never runs on the
// delivery thread, which it would wait for.
TEST(EngineConcurrency, TheLastTwoHandlesReleasedAtOnceNeverEndTheEngineOnItsOwnThread) {
    const Watchdog watchdog(std::chrono::seconds(240));
    const int64 engines = Engine::instanceCount();
    const TestPicture picture(2, 2, 1);
    for (int round = 0; round < 1000; ++round) {
        auto delivered = std::make_unique<Engine>();
        auto kept = std::make_unique<Engine>(*delivered);
        std::atomic<bool> armed{true}, ready{false}, go{false};
        HostRecorder host;
        host.hook = [&](const std::string&) {
            if (!armed.exchange(false)) return;
            ready = true;
            while (!go.load()) std::this_thread::yield();
            delivered.reset();
        };
        kept->subscribe(&host);
        implOf(*kept).onImage("beauty", picture.image);
        while (!ready.load()) std::this_thread::yield();
        go = true;
        kept.reset();
        ASSERT_TRUE(eventually([&] { return Engine::instanceCount() == engines; })) << round;
    }
}

TEST(EngineConcurrency, HostThreadsChurnEnginesWhileImagesFlood) {
    const Watchdog watchdog(std::chrono::seconds(240));
    const TwoProcessors twoProcessors;
    const int64 engines = Engine::instanceCount();
    // Renders in a world that holds nothing, by solvers that end after three samples.
    vessa::testing::SolverLog solverLog;
    const vessa::ScopedRenderWorldMaker world(
        [](vessa::RenderScene&) { return std::make_unique<vessa::testing::WorldDouble>(); });
    const vessa::ScopedSolverMaker korvel(vessa::SolverKind::Korvel, [&](bool, Node, Node pass) {
        return std::make_unique<vessa::testing::SequenceSolver>(
            pass, vessa::testing::Behaviour::Ends, solverLog);
    });
    std::vector<Scene> scenes;
    for (int h = 0; h < 4; ++h) scenes.push_back(renderableScene());
    std::vector<std::thread> hosts;
    std::atomic<int64> delivered{0}, started{0};
    for (int h = 0; h < 4; ++h)
        hosts.emplace_back([&, h] {
            const Scene scene = scenes[h];
            for (int round = 0; round < 6; ++round) {
                Engine engine;
                HostRecorder host;
                host.hook = [&](const std::string&) { ++delivered; };
                engine.subscribe(&host);
                EXPECT_TRUE(engine.loadScene(scene));
                std::atomic<bool> feeding{true};
                // A solver sending an image every millisecond, as two passes.
                std::thread solver([&] {
                    const TestPicture picture(16, 8, uint8(h));
                    for (int i = 0; feeding.load(); ++i) {
                        implOf(engine).onImage(i % 2 ? "beauty" : "albedo", picture.image);
                        implOf(engine).onProgress("beauty", Progress());
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                for (int i = 0; i < 20; ++i) {
                    (i % 2 ? engine.enableInteractiveMode() : engine.disableInteractiveMode());
                    (i % 3 ? engine.enableFileWatcher() : engine.disableFileWatcher());
                    if (i % 4 == 0) engine.unsubscribe(&host);
                    if (i % 4 == 2) engine.subscribe(&host);
                    switch (i % 5) {
                        case 0:
                            started += engine.start();
                            break;
                        case 1:
                            engine.pause(i % 2, false);
                            break;
                        case 2:
                            engine.resume();
                            break;
                        case 3:
                            engine.stop(i % 3 == 0, i % 2 == 0);
                            break;
                        default:
                            break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                feeding = false;
                solver.join();
                engine.unsubscribeAll();
            }
        });
    for (std::thread& host : hosts) host.join();
    EXPECT_EQ(Engine::instanceCount(), engines);
    EXPECT_GT(delivered.load(), 0);
    EXPECT_GT(started.load(), 0);
    EXPECT_FALSE(solverLog.read(solverLog.runs).empty());
}

// The processor time, in nanoseconds, that the given threads of the process ran so far (the
// scheduler's own count, finer than the clock ticks of "stat").
int64 runTimeOf(const std::set<std::string>& tasks) {
    int64 nanoseconds = 0;
    for (const std::string& task : tasks) {
        std::ifstream schedstat("/proc/self/task/" + task + "/schedstat");
        int64 ran = 0;
        if (schedstat >> ran) nanoseconds += ran;
    }
    return nanoseconds;
}

std::set<std::string> tasks() {
    std::set<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

TEST(EngineConcurrency, AnIdleEngineSleeps) {
    const Watchdog watchdog(std::chrono::seconds(60));
    const std::set<std::string> before = tasks();
    Engine engine;
    std::set<std::string> own;
    for (const std::string& task : tasks())
        if (!before.count(task)) own.insert(task);
    ASSERT_EQ(own.size(), 4u);
    // The threads' own start (priority, first task) is not idling: a loaded or instrumented
    // process may still be running it when the engine's constructor returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64 start = runTimeOf(own);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Under 1 % of a core over 2 s: 20 ms.
    EXPECT_LT(runTimeOf(own) - start, 20'000'000);
}

}  // namespace
}  // namespace qm::vessa_sdk

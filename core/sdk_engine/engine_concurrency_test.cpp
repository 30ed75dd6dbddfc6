// The engine's threads against host threads: ends on the engine's own threads, a flood of images
// while engines come and go, and an idle engine that sleeps; run under ThreadSanitizer.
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

TEST(EngineConcurrency, TheLastHandleDroppedInsideARenderNotificationEndsTheEngineElsewhere) {
    const Watchdog watchdog(std::chrono::seconds(120));
    const int64 engines = Engine::instanceCount();
    // A render thread's notification, as a solver sends it.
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
    EXPECT_TRUE(eventually([&] { return Engine::instanceCount() == engines; }));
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

TEST(EngineConcurrency, UnsubscribeReturnsOnlyOnceTheObserverIsNoLongerCalled) {
    const Watchdog watchdog(std::chrono::seconds(120));
    Engine engine;
    std::atomic<bool> inside{false}, left{false};
    HostRecorder host;
    host.hook = [&](const std::string&) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = true;
    };
    engine.subscribe(&host);
    std::thread solver([&] { implOf(engine).onStart("beauty"); });
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    EXPECT_TRUE(engine.unsubscribe(&host));
    EXPECT_TRUE(left.load());
    solver.join();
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

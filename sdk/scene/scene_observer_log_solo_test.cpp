// Hosts log from their scene observers, and two scenes may change on two threads at once. The
// host's subscription and its one flush of the start-up messages are per process, so this test
// has a program of its own.
#include <gtest/gtest.h>

#include <barrier>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corelib/log.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_observer.h"

namespace qm::vessa_sdk {
namespace {

std::mutex receivedMutex;
std::vector<std::string> received;

void record(void*, LogType, const char* text) {
    const std::lock_guard lock(receivedMutex);
    received.emplace_back(text);
}

// Logs every node added to its scene, naming the scene.
class LoggingObserver : public SceneObserver {
public:
    explicit LoggingObserver(int scene) : m_scene(scene) {}
    void onNodeAdded(Node node) override {
        logInfo("scene %d added %s", m_scene, node.name().buf());
    }

private:
    int m_scene;
};

TEST(SceneObserverLogConcurrency, ObserversOfTwoScenesLogOnTwoThreads) {
    constexpr int kScenes = 2, kNodes = 100;
    int host = 0;
    subscribeLog(&host, record);
    flushStartupMessages();
    std::barrier start(kScenes);
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < kScenes; ++index)
            threads.emplace_back([&, index] {
                Scene scene;
                scene.loadDefs("load-core-nodes-only");
                LoggingObserver observer(index);
                scene.subscribe(&observer);
                start.arrive_and_wait();
                for (int i = 0; i < kNodes; ++i)
                    scene.createNode("mesh", ("m" + std::to_string(i)).c_str());
                scene.unsubscribe(&observer);
            });
    }
    unsubscribeLog(&host);

    std::multiset<std::string> logged;
    const std::lock_guard lock(receivedMutex);
    for (const std::string& text : received)
        if (text.starts_with("scene ")) logged.insert(text);
    std::multiset<std::string> expected;
    for (int index = 0; index < kScenes; ++index)
        for (int i = 0; i < kNodes; ++i)
            expected.insert("scene " + std::to_string(index) + " added m" + std::to_string(i));
    EXPECT_EQ(logged, expected);
}

}  // namespace
}  // namespace qm::vessa_sdk

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/scene_observer.h"
#include "sdk/testing/scene_test_support.h"

// Observers are told with no scene lock held but the observers' own: a handler may wait for
// another thread that looks things up in the scene, and handlers on one thread may look things
// up while another thread edits.
namespace {

using qm::String;
using qm::StringVector;
using qm::vessa_sdk::Input;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::SceneObserver;
using qm::vessa_sdk::testing::SceneFixture;
namespace impl = qm::vessa_sdk::impl;

// Asks a scene everything that takes one of its locks: the name table, the node list, the
// well-known chain, the definitions and the undo state.
void lookUpEverything(impl::Scene& scene) {
    scene.findNode("mesh");
    scene.camera();
    scene.nodeNames(StringVector());
    scene.findDef("mesh");
    scene.inUndoGroup();
}

// At each notification has another thread look everything up and waits for it. A lookup still
// waiting after the bound is left to finish once the operation has let its locks go.
class WaitingObserver : public SceneObserver {
public:
    explicit WaitingObserver(impl::Scene& scene) : m_scene(scene) {}
    ~WaitingObserver() override {
        for (std::future<void>& lookup : m_stuck) lookup.wait();
    }

    void onNodeAdded(Node) override { check("added"); }
    void onNodeRemoved(Node) override { check("removed"); }
    void onInputChanged(Input) override { check("changed"); }
    void onInputConnected(Input) override { check("connected"); }
    void onBeginEventGroup() override { check("begin"); }
    void onEndEventGroup() override { check("end"); }
    void onBeginUndoGroup() override { check("beginUndo"); }
    void onEndUndoGroup() override { check("endUndo"); }

    // The notifications whose lookup did not come back.
    std::vector<std::string> stuck;
    int answered = 0;

private:
    void check(const char* notification) {
        // One stuck lookup shows the fault; the rest of the operation need not wait for more.
        if (!stuck.empty()) return;
        std::future<void> lookup =
            std::async(std::launch::async, [this] { lookUpEverything(m_scene); });
        if (lookup.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
            ++answered;
            return;
        }
        stuck.emplace_back(notification);
        m_stuck.push_back(std::move(lookup));
    }

    impl::Scene& m_scene;
    std::vector<std::future<void>> m_stuck;
};

struct SceneLockOrderConcurrency : SceneFixture {
    SceneLockOrderConcurrency() { scene.enableUndo(); }
};

TEST_F(SceneLockOrderConcurrency, HandlersMayWaitForLookupsOfAnotherThread) {
    const std::vector<std::pair<const char*, std::function<void(impl::Scene&)>>> operations = {
        {"create", [](impl::Scene& s) { s.createNode("mesh", "", ""); }},
        {"create under a repaired name", [](impl::Scene& s) { s.createNode("mesh", "a b", ""); }},
        {"set a value",
         [](impl::Scene& s) {
             static_cast<impl::Node*>(s.findNode("mesh"))->setDisplayName("shown");
         }},
        {"remove", [](impl::Scene& s) { s.removeNode("mesh"); }},
        {"undo the removal", [](impl::Scene& s) { s.undo(1); }},
        {"clone with dependencies", [](impl::Scene& s) { s.cloneNode("mesh", true, true); }},
        {"clone a list",
         [](impl::Scene& s) {
             if (auto* copies = s.cloneNodes({"mesh", "a_b"}, false, false)) copies->decRef();
         }},
        {"remove a type", [](impl::Scene& s) { s.removeNodes(String("mesh")); }},
        {"restore by name", [](impl::Scene& s) { s.restoreNode("mesh"); }},
        {"remove a list",
         [](impl::Scene& s) {
             s.removeNodes(StringVector{"mesh", "a_b"});
         }},
        {"import", [](impl::Scene& s) { s.import("mesh imported;\n", nullptr, false); }},
        {"clear", [](impl::Scene& s) { s.clearNodes(false, StringVector()); }},
    };
    for (const auto& [what, operation] : operations) {
        SCOPED_TRACE(what);
        WaitingObserver observer(scene);
        scene.subscribe(&observer);
        operation(scene);
        scene.unsubscribe(&observer);
        EXPECT_GT(observer.answered, 0);
        EXPECT_TRUE(observer.stuck.empty()) << "first stuck at " << observer.stuck.front();
    }
}

// Looks the well-known chain and the names up from inside every handler, on whichever thread
// notifies.
class LookingObserver : public SceneObserver {
public:
    explicit LookingObserver(impl::Scene& scene) : m_scene(scene) {}
    void onNodeAdded(Node) override { lookUpEverything(m_scene); }
    void onNodeRemoved(Node) override { lookUpEverything(m_scene); }
    void onInputChanged(Input) override { lookUpEverything(m_scene); }
    void onEndUndoGroup() override { lookUpEverything(m_scene); }

private:
    impl::Scene& m_scene;
};

// One thread creates and removes nodes while another changes a value and looks things up: the
// two take the scene's locks in one order, so neither waits for the other for good.
TEST_F(SceneLockOrderConcurrency, EditsOnOneThreadAndHandlersOnAnother) {
    // Undo groups are the scene's, not a thread's: two threads' edits would share steps.
    scene.disableUndo();
    LookingObserver observer(scene);
    scene.subscribe(&observer);
    impl::Node* held = create("mesh", "held");
    constexpr int kRounds = 300;
    std::atomic<bool> editing{true};
    std::thread editor([&] {
        for (int i = 0; i < kRounds; ++i) {
            scene.createNode("mesh", "", "");
            scene.removeNode("mesh");
        }
        editing = false;
    });
    int changes = 0;
    while (editing || changes < 10) {
        held->setDisplayName(String("shown") + String(qm::uint64(changes++)));
        lookUpEverything(scene);
    }
    editor.join();
    scene.unsubscribe(&observer);
    EXPECT_EQ(scene.findNode("held"), held);
    EXPECT_EQ(qm::testing::texts(scene.nodeNames(String("mesh"))),
              std::vector<std::string>{"held"});
}

}  // namespace

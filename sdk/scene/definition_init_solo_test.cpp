// Binding a library's definitions runs their Init, the library's own code: here that code has
// another thread look definitions up and create a node, and waits for it. A program of its own,
// since it exports its functions for the built-in library to bind by name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "corelib/export.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/testing/bound_types_test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

namespace interfaces = qm::vessa_sdk::interfaces;
namespace impl = qm::vessa_sdk::impl;

// The nodes whose Init ran, in order, and the scene the probe asks from its second thread.
std::mutex g_initLock;
std::vector<const interfaces::INode*> g_initialised;
std::atomic<impl::Scene*> g_probedScene{nullptr};
std::atomic<bool> g_answered{false};
// A lookup that did not come back in time; it finishes once the binding lets its lock go.
std::future<bool> g_stuck;

void noteInit(const interfaces::INode* node) {
    const std::lock_guard lock(g_initLock);
    g_initialised.push_back(node);
}

// On another thread: a definition lookup and a creation, both of which take the definition lock.
bool lookUpAndCreate(impl::Scene* scene) {
    return scene->findDef(qm::String("initFirst")) != nullptr &&
           scene->createNode("initFirst", "made", qm::String()) != nullptr;
}

}  // namespace

QM_C_API bool initFirstInit(const interfaces::INode* node, void**) {
    noteInit(node);
    return true;
}

QM_C_API bool initFirstFree(const interfaces::INode*, void**) {
    return true;
}

QM_C_API bool initProbeInit(const interfaces::INode* node, void**) {
    noteInit(node);
    if (impl::Scene* scene = g_probedScene.exchange(nullptr)) {
        std::future<bool> lookup = std::async(std::launch::async, lookUpAndCreate, scene);
        if (lookup.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            g_answered = lookup.get();
        else
            g_stuck = std::move(lookup);
    }
    return true;
}

QM_C_API bool initProbeFree(const interfaces::INode*, void**) {
    return true;
}

QM_C_API bool initLastInit(const interfaces::INode* node, void**) {
    noteInit(node);
    return true;
}

QM_C_API bool initLastFree(const interfaces::INode*, void**) {
    return true;
}

namespace qm::vessa_sdk::testing {
namespace {

constexpr const char* kTypes = R"({
    "initFirst": {"inputs": {"a": {"type": "real"}}},
    "initPlain": {"inputs": {"b": {"type": "real"}}},
    "initProbe": {"inputs": {"c": {"type": "real"}}},
    "initLast": {"inputs": {"d": {"type": "real"}}}
})";

struct DefinitionInitConcurrency : SceneFixture {
    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        const std::lock_guard lock(g_initLock);
        g_initialised.clear();
        g_answered = false;
    }
    void TearDown() override {
        g_probedScene = nullptr;
        if (g_stuck.valid()) g_stuck.wait();
        g_stuck = std::future<bool>();
    }

    // The test's definitions that have an Init, in the scene's order.
    std::vector<const interfaces::INode*> definitionsWithInit() {
        std::vector<const interfaces::INode*> found;
        for (uint64 k = 0; k < scene.defCount(); ++k) {
            const interfaces::INode* definition = scene.findDef(k);
            if (definition->type().startsWith("init") && definition->nodeInitFn())
                found.push_back(definition);
        }
        return found;
    }
};

TEST_F(DefinitionInitConcurrency, InitMayWaitForLookupsAndCreationsOfAnotherThread) {
    g_probedScene = &scene;
    defineBoundTypes(Scene(&scene), kTypes);
    EXPECT_FALSE(g_stuck.valid()) << "the other thread's lookup waited for the binding";
    EXPECT_TRUE(g_answered);
    EXPECT_NE(scene.findNode("made"), nullptr);
}

TEST_F(DefinitionInitConcurrency, EveryBoundDefinitionIsInitialisedOnceInTheScenesOrder) {
    defineBoundTypes(Scene(&scene), kTypes);
    const std::vector<const interfaces::INode*> expected = definitionsWithInit();
    ASSERT_EQ(expected.size(), 3u);
    {
        const std::lock_guard lock(g_initLock);
        EXPECT_EQ(g_initialised, expected);
    }
    // Bound definitions are left alone by a later binding, so none is initialised twice.
    auto* builtIn = static_cast<impl::LibInfo*>(scene.findDef(uint64(0))->libInfo());
    scene.bindUnboundDefs(builtIn);
    const std::lock_guard lock(g_initLock);
    EXPECT_EQ(g_initialised, expected);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

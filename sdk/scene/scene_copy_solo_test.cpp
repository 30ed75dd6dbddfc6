// A whole-scene copy runs the Init of every node it copies: the node library's own code, which
// may look into the scene being copied or wait for another thread that does. A program of its
// own, since it exports its functions for the built-in library to bind by name.
#include <gtest/gtest.h>

#include <atomic>

#include "corelib/export.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/testing/bound_types_test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

namespace interfaces = qm::vessa_sdk::interfaces;
namespace impl = qm::vessa_sdk::impl;

std::atomic<int> g_copyProbeInits{0};
// The scene the next Init probes from another thread while it is copied.
std::atomic<impl::Scene*> g_copiedScene{nullptr};
qm::vessa_sdk::testing::BoundedProbe g_copiedSceneProbe;

bool lookUpAndCreate(impl::Scene* scene) {
    return scene->findNode(qm::String("probe")) != nullptr &&
           scene->findDef(qm::String("copyProbe")) != nullptr &&
           scene->createNode("copyProbe", "madeDuringCopy", qm::String()) != nullptr;
}

}  // namespace

QM_C_API bool copyProbeInit(const interfaces::INode*, void**) {
    ++g_copyProbeInits;
    if (impl::Scene* scene = g_copiedScene.exchange(nullptr))
        g_copiedSceneProbe.run([scene] { return lookUpAndCreate(scene); });
    return true;
}

QM_C_API bool copyProbeFree(const interfaces::INode*, void**) {
    return true;
}

namespace qm::vessa_sdk::testing {
namespace {

struct SceneCopyConcurrency : SceneFixture {
    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        defineBoundTypes(Scene(&scene), R"({"copyProbe": {"inputs": {"v": {"type": "real"}}}})");
        ASSERT_NE(create("copyProbe", "probe"), nullptr);
    }
    void TearDown() override {
        g_copiedScene = nullptr;
        g_copiedSceneProbe.finish();
    }
};

TEST_F(SceneCopyConcurrency, InitMayWaitForLookupsAndCreationsInTheCopiedScene) {
    const int before = g_copyProbeInits;
    g_copiedScene = &scene;
    RefersTo<interfaces::IScene> copy{scene.clone()};
    ASSERT_NE(copy.impl(), nullptr);
    EXPECT_FALSE(g_copiedSceneProbe.stuck()) << "the other thread's lookup waited for the copy";
    EXPECT_TRUE(g_copiedSceneProbe.answered());
    // The definition's copy and the node's each ran Init; the node made meanwhile went into the
    // source, not the copy.
    EXPECT_GE(g_copyProbeInits - before, 2);
    EXPECT_NE(copy->findNode("probe"), nullptr);
    EXPECT_EQ(copy->findNode("madeDuringCopy"), nullptr);
    EXPECT_NE(scene.findNode("madeDuringCopy"), nullptr);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

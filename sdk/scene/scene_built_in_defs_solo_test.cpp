// The built-in definitions are parsed on the first use in the process, which only a program of
// its own sees: here eight threads make their first scenes at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace {

namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;
using Scene = qm::RefersTo<interfaces::IScene>;

TEST(BuiltInDefs, FirstUseFromEightThreadsGivesEachSceneItsOwnDefinitions) {
    constexpr int kThreads = 8;
    std::vector<Scene> scenes(kThreads);
    std::vector<bool> loaded(kThreads, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            scenes[t] = Scene(impl_createScene());
            loaded[t] = scenes[t]->loadDefs("load-core-nodes-only");
        });
    for (std::thread& thread : threads) thread.join();
    // The parsed set is no scene of a host's: it takes no id and is not counted.
    EXPECT_EQ(impl_sceneInstanceCount(), kThreads);

    const qm::uint64 count = scenes[0]->defCount();
    EXPECT_GT(count, 50u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(loaded[t]) << t;
        EXPECT_GE(scenes[t]->id(), 1);
        EXPECT_LE(scenes[t]->id(), kThreads);
        ASSERT_EQ(scenes[t]->defCount(), count);
        interfaces::INode* camera = scenes[t]->findDef("camera");
        ASSERT_NE(camera, nullptr);
        // Each scene's definitions are its own, bound to its own library object.
        EXPECT_EQ(camera->scene(false), scenes[t].impl());
        EXPECT_EQ(camera->libInfo(), scenes[t]->libInfo("vessa_nodes.vnf"));
        if (t > 0) {
            EXPECT_NE(camera, scenes[0]->findDef("camera"));
        }
    }
}

// A scene's definition can be changed without touching another scene's.
TEST(BuiltInDefs, ChangingOneScenesDefinitionLeavesTheOthersAlone) {
    Scene first(impl_createScene()), second(impl_createScene());
    ASSERT_TRUE(first->loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(second->loadDefs("load-core-nodes-only"));
    auto* mine = static_cast<impl::Node*>(first->findDef("camera"));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->createInput("extra", qm::vessa_sdk::AttrType_Real), nullptr);
    EXPECT_NE(mine->findInput("extra"), nullptr);
    EXPECT_EQ(second->findDef("camera")->findInput("extra"), nullptr);
    EXPECT_EQ(second->defCount(), first->defCount());
}

// Choices that an enum-values function lists are there in every scene.
TEST(BuiltInDefs, EnumFunctionChoicesReachEveryScene) {
    for (int round = 0; round < 2; ++round) {
        Scene scene(impl_createScene());
        ASSERT_TRUE(scene->loadDefs("load-core-nodes-only"));
        interfaces::INode* texture = scene->findDef("fileTexture");
        ASSERT_NE(texture, nullptr);
        auto* colorSpace = static_cast<impl::Input*>(texture->findInput("colorSpace"));
        ASSERT_NE(colorSpace, nullptr);
        ASSERT_NE(colorSpace->attrInfo(), nullptr);
        EXPECT_GT(colorSpace->attrInfo()->enumItemCount(), 1u) << round;
    }
}

}  // namespace

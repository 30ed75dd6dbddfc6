#include "core/sdk_engine/tracked_state.h"

#include <gtest/gtest.h>

#include "core/testing/interactive_test_support.h"

namespace qm::vessa_sdk {
namespace {

// The scene's world holds a mesh under an xform.
struct TrackedStateTest : testing::InteractiveFixture {
    Node xform, mesh;

    void SetUp() override {
        InteractiveFixture::SetUp();
        mesh = scene.createNode("mesh", "Mesh");
        xform = scene.createNode("xform", "Xform");
        xform.input("children").appendElement() = mesh;
        scene.world(true).input("children").appendElement() = xform;
    }
};

TEST_F(TrackedStateTest, WithoutScatterNodesOnlyThePathsAreKept) {
    const impl::TrackedState state = impl::buildTrackedState(scene);
    EXPECT_EQ(state.allPaths.size(), scene.paths(String(), false).size());
    EXPECT_GE(state.allPaths.size(), 1u);
    EXPECT_TRUE(state.scatterDependencies.empty());
    EXPECT_TRUE(state.surfacePathNodes.empty());
}

TEST_F(TrackedStateTest, TheFirstRecordAfterAResetAndChildrenEditsRebuild) {
    startInteractive();
    EXPECT_FALSE(body().trackedState()->built());
    camera.input("zoom") = 2.0;
    const auto first = body().trackedState();
    EXPECT_TRUE(first->built());
    // Another input of an xform leaves the state as it is.
    xform.input("steps").appendElement();
    xform.input("steps").input(uint64(0)).input("xform") = math::Mat4();
    EXPECT_EQ(body().trackedState(), first);
    // A new child does not.
    xform.input("children").appendElement() = scene.createNode("mesh", "Other");
    EXPECT_NE(body().trackedState(), first);
    // Another render starts from nothing again.
    ASSERT_TRUE(engine.start());
    EXPECT_FALSE(body().trackedState()->built());
}

}  // namespace
}  // namespace qm::vessa_sdk

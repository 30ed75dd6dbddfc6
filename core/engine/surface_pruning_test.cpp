/*
 * Checks what pruneSurfaces and removeSurfaces take out and what they leave. The fixture puts a
 * mesh in surface slot 2 and a sphere in slot 3, and each test decides through place which of them
 * has user instances. Sizes include two reserved surfaces and ten reserved instances, so both
 * shapes placed once give 4 and 12.
 */
#include <gtest/gtest.h>

#include "core/camera/grass.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

// Neither shape has an instance after SetUp, so a prune at that point would remove both.
struct SurfacePruning : testing::GeometrySceneFixture {
    vessa_sdk::Node meshNode, ballNode;
    Surface* mesh = nullptr;
    Surface* ball = nullptr;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        meshNode = under(world, "mesh", "shape");
        ballNode = under(world, "sphere", "ball");
        mesh = surfaceOf(meshNode);
        ball = surfaceOf(ballNode);
    }
    // Files the instance in instanceMap by hand under the given key, so a test can check that
    // removal drops the key as well.
    Instance* place(Surface* surface, uint64 key) {
        Instance* instance =
            scene->createInstance(vessa_sdk::Path(), key, surface, math::Mat4d::scale(1, 1, 1),
                                  scene->materials[0], {}, false, false);
        scene->instanceMap.set(key, instance);
        return instance;
    }
    static vessa_sdk::Input input(vessa_sdk::Node node, const char* name,
                                  vessa_sdk::AttrType type) {
        return node.hasInput(name) ? node[name] : node.createInput(name, type);
    }
};

// Two instances share the invalid mesh, yet the result is 1 because surfaces are counted, not
// instances. The sphere moves from slot 3 to 2 and its instance from 12 to 10.
TEST_F(SurfacePruning, AnInvalidSurfaceGoesWithEveryInstanceAndTheRestMoveUp) {
    place(mesh, 1);
    place(mesh, 2);
    Instance* kept = place(ball, 3);
    mesh->valid = false;
    bool changed = false;
    EXPECT_EQ(scene->pruneSurfaces(&changed), 1u);
    EXPECT_TRUE(changed);
    ASSERT_EQ(scene->surfaces.size(), 3u);
    EXPECT_EQ(scene->surfaces[2], ball);
    EXPECT_EQ(ball->index, 2);
    ASSERT_EQ(scene->instances.size(), 11u);
    EXPECT_EQ(scene->instances[10], kept);
    EXPECT_EQ(kept->index, 10u);
    EXPECT_TRUE(scene->meshes.empty());
    EXPECT_EQ(scene->surfaceMap.find(meshNode), nullptr);
    EXPECT_EQ(scene->instanceMap.find(1), nullptr);
    EXPECT_EQ(scene->instanceMap.find(2), nullptr);
    EXPECT_EQ(scene->instanceMap.find(3)->value, kept);
}

// The mesh is shown only from reserved slot 2, which the prune does not look at, so it counts as
// unused. The flag stays false because no user instance lost its surface.
TEST_F(SurfacePruning, OnlyUserInstancesCountAsUsers) {
    scene->placeFixedInstance(2, vessa_sdk::Path(), 0, mesh, math::Mat4d::scale(1, 1, 1),
                              scene->materials[0], {}, 0);
    place(ball, 3);
    bool changed = false;
    EXPECT_EQ(scene->pruneSurfaces(&changed), 1u);
    EXPECT_FALSE(changed);
    EXPECT_EQ(scene->surfaces.size(), 3u);
    EXPECT_EQ(scene->surfaceMap.find(meshNode), nullptr);
    // The reserved instance stays, even though its surface went.
    EXPECT_NE(scene->instances[2], nullptr);
    // The instance still points to the deleted mesh, so the test frees it by hand and empties the
    // slot.
    delete scene->instances[2];
    scene->instances[2] = nullptr;
}

TEST_F(SurfacePruning, PlacedValidSurfacesStay) {
    place(mesh, 1);
    place(ball, 2);
    // Both starting values are tried because the flag must be neither raised nor cleared here.
    for (bool before : {false, true}) {
        bool changed = before;
        EXPECT_EQ(scene->pruneSurfaces(&changed), 0u);
        EXPECT_EQ(changed, before);
        EXPECT_EQ(scene->surfaces.size(), 4u);
        EXPECT_EQ(scene->instances.size(), 12u);
    }
    // A list naming no user surface changes nothing.
    EXPECT_EQ(scene->removeSurfaces({nullptr, scene->surfaces[0]}), 0u);
    EXPECT_EQ(scene->instances.size(), 12u);
}

// Grass entries are looked over only when something is really removed. The prune finds every
// surface in use and stops early, so the entry survives it. The grass surface itself stays to the
// end, which leaves two reserved surfaces, the mesh and the lawn.
TEST_F(SurfacePruning, AProxyMeshLosesItsGrassEntryInAnyRemoval) {
    const vessa_sdk::Node grass = sdk.createNode("grass", "lawn");
    meshNode["grass"].setNode(grass);
    input(meshNode, "renderAs", vessa_sdk::AttrType_String).setString("box");
    Surface* lawn = scene->createGrass();
    scene->grassSurfaceMap.set(meshNode, lawn);
    place(mesh, 1);
    place(lawn, 2);
    place(ball, 3);
    bool changed = false;
    EXPECT_EQ(scene->pruneSurfaces(&changed), 0u);
    EXPECT_NE(scene->grassSurfaceMap.find(meshNode), nullptr);

    // Removing the sphere alone drops the entry of the mesh that shows a box.
    EXPECT_EQ(scene->removeSurfaces({ball, ball}), 1u);
    EXPECT_EQ(scene->grassSurfaceMap.find(meshNode), nullptr);
    EXPECT_EQ(scene->surfaces.size(), 4u);
}

}  // namespace
}  // namespace qm::vessa

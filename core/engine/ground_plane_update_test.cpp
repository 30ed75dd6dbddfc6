#include <gtest/gtest.h>

#include "core/shapes/ground_surface.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

constexpr const char* kGroundTypes = R"({
    "texturedGround": {
        "bases": ["groundPlane"],
        "inputs": {
            "elevation": {"type": "real", "value": 0},
            "uvTransform": {"type": "object", "inputs": {
                "repeat": {"type": "vec2", "value": 1},
                "offset": {"type": "vec2", "value": 0},
                "rotation": {"type": "real", "value": 0}}},
            "material": {"type": "node"}
        }
    }
})";

// The settings' ground plane, of a type that carries the inputs the update reads.
struct GroundPlaneUpdate : testing::GeometrySceneFixture {
    vessa_sdk::Node settings, ground;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        ASSERT_TRUE(sdk.parseDefs(kGroundTypes));
        settings = sdk.settings(true);
        ground = sdk.createNode("texturedGround", "Ground");
        settings.input("groundPlane") = ground;
    }
    GroundSurface* groundSurface() { return dynamic_cast<GroundSurface*>(scene->surfaces[0]); }
};

TEST_F(GroundPlaneUpdate, StoresElevationAndUvTransform) {
    setMatrix(world, math::Mat4d::scale(1, 1, 0.01));
    ground.input("elevation") = 1.0;
    ground.input("uvTransform").input("repeat") = math::Vec2d(2, 3);
    ground.input("uvTransform").input("offset") = math::Vec2d(0.25, -0.5);
    ground.input("uvTransform").input("rotation") = 30.0;
    ASSERT_TRUE(scene->updateGroundPlane());

    GroundSurface* surface = groundSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->index, 0);
    // Scaled by the scene's z scale in double precision, just below the plane.
    EXPECT_EQ(surface->height, float(0.01 - 0.000001));
    EXPECT_EQ(surface->repeat.x, 2.0f);
    EXPECT_EQ(surface->repeat.y, 3.0f);
    EXPECT_EQ(surface->offset.x, 0.25f);
    EXPECT_EQ(surface->offset.y, -0.5f);
    EXPECT_EQ(surface->rotationSine, 0.5f);
    EXPECT_EQ(surface->rotationCosine, 0.8660253882408142f);

    // The angle is made a float before its sine and cosine are taken in single precision
    // (numpy's float32 sine and cosine); the double sine rounds to 0.8348478674888611.
    ground.input("uvTransform").input("rotation") = 123.4;
    ASSERT_TRUE(scene->updateGroundPlane());
    EXPECT_EQ(surface->rotationSine, 0.8348478078842163f);
    EXPECT_EQ(surface->rotationCosine, -0.5504807829856873f);

    Instance* instance = scene->instances[0];
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->surface, surface);
    EXPECT_EQ(instance->key, 0u);
    EXPECT_EQ(instance->index, 0u);
    EXPECT_EQ(instance->transform.m[0], 1.0);
    EXPECT_EQ(instance->transform.m[10], 1.0);
    EXPECT_EQ(instance->transform.m[15], 1.0);
    EXPECT_EQ(instance->transform.m[12], 0.0);
}

// The ground's material when it is a material with a render material, else the built-in Lambert.
TEST_F(GroundPlaneUpdate, MaterialFallsBackToTheBuiltInLambert) {
    const vessa_sdk::Node metal = sdk.createNode("conductor", "Metal");
    const vessa_sdk::Node notMaterial = sdk.createNode("xform", "NotMaterial");
    const vessa_sdk::Node unmade = sdk.createNode("dielectric", "Unmade");
    Material* const made = scene->createMaterial(metal);
    ASSERT_NE(made, nullptr);
    const struct {
        const char* what;
        vessa_sdk::Node node;
        Material* expected;
    } rows[] = {
        {"none", vessa_sdk::Node(), scene->defaultLambert.get()},
        {"a material", metal, made},
        {"not a material", notMaterial, scene->defaultLambert.get()},
        {"no render material", unmade, scene->defaultLambert.get()},
    };
    for (const auto& row : rows) {
        ground.input("material") = row.node;
        ASSERT_TRUE(scene->updateGroundPlane());
        EXPECT_EQ(scene->groundMaterialNode(),
                  row.node == notMaterial ? vessa_sdk::Node() : row.node)
            << row.what;
        ASSERT_NE(scene->instances[0], nullptr);
        EXPECT_EQ(scene->instances[0]->material, row.expected) << row.what;
    }
}

TEST_F(GroundPlaneUpdate, RemovedGroundEmptiesSlotZeroAndComesBackNew) {
    ASSERT_TRUE(scene->updateGroundPlane());
    ASSERT_NE(groundSurface(), nullptr);
    const uint64 surfaceCount = scene->surfaces.size(), instanceCount = scene->instances.size();
    // As a build would have handed them over.
    scene->spacePartition.groundSurface = groundSurface();
    scene->spacePartition.groundInstance = scene->instances[0];

    settings.input("groundPlane") = vessa_sdk::Node();
    EXPECT_FALSE(scene->groundPlaneNode());
    ASSERT_TRUE(scene->updateGroundPlane());
    EXPECT_EQ(scene->surfaces[0], nullptr);
    EXPECT_EQ(scene->instances[0], nullptr);
    // The space partition no longer points at the ground it had.
    EXPECT_EQ(scene->spacePartition.groundSurface, nullptr);
    EXPECT_EQ(scene->spacePartition.groundInstance, nullptr);
    EXPECT_EQ(scene->surfaces.size(), surfaceCount);
    EXPECT_EQ(scene->instances.size(), instanceCount);
    // Again without a ground: nothing left to delete.
    ASSERT_TRUE(scene->updateGroundPlane());

    settings.input("groundPlane") = ground;
    ASSERT_TRUE(scene->updateGroundPlane());
    GroundSurface* surface = groundSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->index, 0);
    EXPECT_TRUE(surface->dirty);
    ASSERT_NE(scene->instances[0], nullptr);
    EXPECT_EQ(scene->instances[0]->surface, surface);
}

// Cleared lists have no slot 0 until they are reserved again; the update reserves them.
TEST_F(GroundPlaneUpdate, AfterAClearTheSlotsAreReservedAgain) {
    scene->clear(true);
    ASSERT_TRUE(scene->updateGroundPlane());
    EXPECT_NE(groundSurface(), nullptr);
    EXPECT_NE(scene->instances[0], nullptr);
    EXPECT_EQ(scene->materials.size(), Scene::kReservedMaterials);
}

// A ground plane whose definition lacks the inputs is the plain ground at zero, read quietly
// and without ad hoc inputs added to the node.
TEST_F(GroundPlaneUpdate, MissingInputsKeepTheirDefaults) {
    const vessa_sdk::Node plain = sdk.createNode("groundPlane", "Plain");
    settings.input("groundPlane") = plain;
    const uint64 inputCount = plain.inputCount();
    bool result = false;
    const std::string log = logOf([&] { result = scene->updateGroundPlane(); });
    EXPECT_TRUE(result);
    EXPECT_EQ(log, "");
    EXPECT_EQ(plain.inputCount(), inputCount);
    GroundSurface* surface = groundSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->height, float(-0.000001));
    EXPECT_EQ(surface->repeat.x, 1.0f);
    EXPECT_EQ(surface->repeat.y, 1.0f);
    EXPECT_EQ(surface->offset.x, 0.0f);
    EXPECT_EQ(surface->rotationSine, 0.0f);
    EXPECT_EQ(surface->rotationCosine, 1.0f);
    EXPECT_EQ(scene->instances[0]->material, scene->defaultLambert.get());
}

}  // namespace
}  // namespace qm::vessa

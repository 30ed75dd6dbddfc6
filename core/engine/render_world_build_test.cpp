#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/materials/ms_blocks.h"
#include "core/materials/ms_table_builder.h"
#include "core/testing/render_world_test_support.h"
#include "core/testing/space_partition_test_support.h"

namespace qm::vessa {
namespace {

struct RenderWorldBuild : testing::RenderWorldFixture {};

ds::Vector<unsigned char> g_damagedDielectric;
const ds::Vector<unsigned char>& damagedDielectric() {
    return g_damagedDielectric;
}

// Over the library's own builder: one that fails, and the library's builder handed a damaged
// dielectric block.
TEST_F(RenderWorldBuild, WithoutBsdfTablesNothingElseRuns) {
    g_damagedDielectric = msDielectricBlob();
    g_damagedDielectric[400] ^= 0x5a;
    const BsdfTableBuilder damaged = msTableBuilder(&msConductorBlob, &damagedDielectric);
    struct Case {
        const char* name;
        const char* ball;
        BsdfTableBuilder builder;
        const char* error;
    };
    const Case cases[] = {
        {"failing builder", "b0", [] { return false; }, ""},
        {"damaged block", "b1", damaged, "raw block 0 of the dielectric block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tableBuilds = 0;
        tables.reset();  // first: registrations end in the reverse order of their start
        tables = std::make_unique<ScopedBsdfTableBuilder>([this, builder = c.builder] {
            ++tableBuilds;
            return builder();
        });
        Instance* ball = place("sphere", c.ball, plain("grey"));
        ball->index = 99;
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool changed = false;
            bool ok = true;
            const std::string log =
                logOf([&] { ok = build(UpdateFlags({UpdateFlag::Geometry}), &changed); });
            EXPECT_FALSE(ok);
            EXPECT_NE(log.find("Failed to initialize internal BSDF data."), std::string::npos);
            if (attempt == 0) EXPECT_NE(log.find(c.error), std::string::npos) << log;
            EXPECT_FALSE(changed);
        }
        // The failed answer is kept: the tables are not tried again.
        EXPECT_EQ(tableBuilds, 1);
        EXPECT_EQ(ball->index, 99u);
        EXPECT_EQ(scene->lights.radius, 0);
    }
}

TEST_F(RenderWorldBuild, TheTablesAreBuiltOnceForManyBuilds) {
    place("sphere", "ball", plain("grey"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(build());
    EXPECT_EQ(tableBuilds, 1);
}

TEST_F(RenderWorldBuild, AnInvalidSurfaceChangesTheStructureWithoutFailing) {
    Instance* broken = place("sphere", "broken", plain("grey"));
    Instance* kept = place("sphere", "kept", plain("grey2"));
    broken->surface->valid = false;
    bool changed = false;
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Materials}), &changed));
    EXPECT_TRUE(changed);
    ASSERT_EQ(scene->instances.size(), 11u);
    EXPECT_EQ(scene->instances[10], kept);
    EXPECT_EQ(kept->index, 10u);
    // The out flag is only ever raised.
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Materials}), &changed));
    EXPECT_TRUE(changed);
}

TEST_F(RenderWorldBuild, EnvironmentSlotsLoseTheirSunsAndGroups) {
    EXPECT_TRUE(build());
    Instance* staleSun = scene->instances[0];
    for (Environment* environment : scene->environmentState.environments) {
        ASSERT_NE(environment, nullptr);
        environment->liveLightGroup = 3;
        testing::asEnvironment(environment).sun = staleSun;
    }
    EXPECT_TRUE(build());
    for (Environment* environment : scene->environmentState.environments) {
        EXPECT_EQ(testing::asEnvironment(environment).sun, nullptr);
        EXPECT_EQ(environment->liveLightGroup, -1);
    }
}

TEST_F(RenderWorldBuild, AnEmptySceneBuilds) {
    bool changed = false;
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Geometry}), &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(scene->lights.sampledLights.size(), 0u);
    EXPECT_EQ(scene->clipPlaneRecords.records.size(), 0u);
    EXPECT_DOUBLE_EQ(scene->lights.radius, double(std::sqrt(3.f)) * 1.001);
}

// Lights that are no geometry (point, spot and IES lights) are placed by the scene update like
// surfaces are, so that the light tables can take them.
TEST_F(RenderWorldBuild, APointLightIsPlaced) {
    activeCamera(under(world, "xform", "cameraXform"), "camera");
    const vessa_sdk::Node bulb = under(under(world, "xform", "lamp"), "pointLight", "bulb");
    ASSERT_FALSE(bulb.isTypeOf("geometry"));
    ASSERT_TRUE(scene->setSdkScene(sdk));
    ASSERT_TRUE(scene->prepare(1, false));
    bool changed = false;
    ASSERT_TRUE(scene->buildRenderWorld(UpdateFlags({UpdateFlag::Geometry}), &changed));
    ASSERT_EQ(scene->pointSurfaces.size(), 1u);
    const Surface* point = scene->pointSurfaces[0];
    EXPECT_EQ(std::count_if(scene->instances.begin(), scene->instances.end(),
                            [&](const Instance* i) { return i && i->surface == point; }),
              1);
}

// The whole road of a render start: the preparation translates the scene, the build readies it
// and the space partition over it answers a ray from the camera.
TEST_F(RenderWorldBuild, APreparedSceneIsHitFromTheCamera) {
    activeCamera(under(world, "xform", "cameraXform"), "camera");
    // The camera stands inside the ball, so its view ray meets the ball whatever its direction.
    const vessa_sdk::Node ball = under(under(world, "xform", "ball"), "sphere", "ballShape");
    ball["radius"] = 50.0;
    ASSERT_TRUE(scene->setSdkScene(sdk));
    ASSERT_TRUE(scene->prepare(1, false));
    bool changed = false;
    ASSERT_TRUE(scene->buildRenderWorld(UpdateFlags({UpdateFlag::Geometry}), &changed));
    ASSERT_NE(scene->currentCamera, nullptr);
    if (!scene->spacePartition.scene) scene->spacePartition.create(scene->embreeDevice);
    scene->spacePartition.build(*scene);
    ASSERT_TRUE(testing::waitForBuild(scene->spacePartition));
    ASSERT_TRUE(scene->spacePartition.flags & SpacePartition::kCommitted);

    const float3 from = scene->currentCamera->position();
    const float3 direction = scene->currentCamera->direction();
    RayHit hit;
    hit.t = 1e30;
    scene->spacePartition.intersect(
        hit, Ray{double3(from.x, from.y, from.z), double3(direction.x, direction.y, direction.z)},
        0, false);
    ASSERT_LT(hit.t, 1e30);
    // Where the unit view ray leaves the ball of radius 50 about the origin.
    const double b = float3::dot(from, direction) / float3::dot(direction, direction);
    const double c = (float3::dot(from, from) - 2500) / float3::dot(direction, direction);
    EXPECT_NEAR(hit.t, -b + std::sqrt(b * b - c), 1e-2);
    ASSERT_LT(hit.instanceId, scene->instances.size());
    // The engine scene renders a copy of the document: the ball is its node of the same name.
    EXPECT_EQ(scene->instances[hit.instanceId]->surface->node,
              scene->sdkScene.findNode("ballShape"));
}

}  // namespace
}  // namespace qm::vessa

/*
 * Builds small scenes through the render-world fixture and checks what a build leaves behind: the
 * two light tables, the clip plane records, the measured boxes and radius, the placement of
 * directional lights and the list of distant disks. A typical test places instances, runs build()
 * or buildLog(), then reads the scene and the instances' lightRecord pointers. Those pointers lead
 * into tables that the next build replaces, so a record has to be read before building again. The
 * last test fills a LightSet directly, without a build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/shapes/disk_surface.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/render_world_test_support.h"

namespace qm::vessa {
namespace {

using testing::EmitterDouble;

// A camera that stands where a test puts it.
struct CameraDouble : Camera {
    bool update(vessa_sdk::Path, bool, bool) override { return true; }
    double3 sensorPoint(float2) const override { return {}; }
    double generateRay(double3&, double3&, float*, const float*, float2, double2,
                       uint32) const override {
        return 0;
    }
    float generateRayFloat(float3&, float3&, float*, const float*, float2, float2,
                           uint32) const override {
        return 0;
    }
    void vignetting(float*, const double3&, uint32) const override {}
    double lensPdf() const override { return 1; }
    double importance(const double3&) const override { return 0; }
    float effectiveFocalLength() const override { return 1; }
    bool projectToFilm(double&, float2&, const double3&, const double3&) const override {
        return false;
    }
    using Camera::setFrame;
};

struct LightTables : testing::RenderWorldFixture {
    static math::Aabbf box(float x0, float y0, float z0, float x1, float y1, float z1) {
        return {{x0, y0, z0}, {x1, y1, z1}};
    }
    static void expectBox(const math::Aabbf& got, const math::Aabbf& want) {
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
    }
    // The half diagonal the build measures, in its own float arithmetic.
    static double halfDiagonal(const math::Aabbf& b) {
        // Widening to double comes last: the same sum done in double could differ by more than the
        // few units in the last place that EXPECT_DOUBLE_EQ allows.
        return double(0.5f * math::Vec3f::length(b.max - b.min));
    }
};

TEST_F(LightTables, AWholeSceneFilesItsLightsAndMeasuresTheWorld) {
    EmitterDouble* panel = emitter("panel");
    EmitterDouble* boxLight = emitter("boxLight");
    EmitterDouble* hidden = emitter("hidden", 0x40);
    EmitterDouble* sunLight = emitter("sunLight");
    sunLight->sun = true;
    sunLight->size = 0.01;

    const vessa_sdk::Node quadXform = under(world, "xform", "quad");
    const vessa_sdk::Node quadLeaf = under(quadXform, "areaLight", "quadShape");
    quadLeaf["sizeX"] = 2.0;
    quadLeaf["sizeY"] = 2.0;
    Instance* quad = placeLeaf(quadLeaf, panel, translated(0, 0, 5));
    Instance* ball = place("sphere", "ball", plain("grey"), translated(3, 0, 0));
    Instance* cube = placeCube("cube", plain("grey2"), translated(-3, 0, 0));
    Instance* bevel = place("box", "bevel", boxLight, translated(0, 4, 0));
    // At y = -9 the glow lies well outside the expected world box, which ends at y = -1, so the
    // check fails if an emitter, even an unsampled one, is counted as geometry.
    Instance* glow = placeCube("glow", hidden, translated(0, -9, 0));
    // Elements 3, 7 and 11 hold the translation. The shift of -1 comes back as the record's point
    // (0, 0, -1), and the scale of 2 along z as the length of its normal (0, 0, 2).
    math::Mat4d clipTransform = scaled(1, 1, 2);
    clipTransform.m[11] = -1;
    Instance* clip = place("clipPlane", "cut", plain("grey3"), clipTransform);
    Instance* sun = place("directionalLight", "sun", sunLight, translated(7, 7, 7));
    ASSERT_TRUE(quad && ball && cube && bevel && glow && clip && sun);

    // The refused box makes the build report failure, yet the checks below still hold: a refusal
    // is logged and does not keep the tables and measures from being completed.
    bool ok = true;
    const std::string log = buildLog(&ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Emitter 'boxLight' not supported on 'bevelShape'."), std::string::npos)
        << log;

    // Tables: the quad, the refused box (still an emitter) and the sun are sampled.
    const LightSet& lights = scene->lights;
    ASSERT_EQ(lights.sampledLights.size(), 3u);
    ASSERT_EQ(lights.otherEmitters.size(), 1u);
    const Instance* sampled[] = {quad, bevel, sun};
    // Sampled lights keep the order of their instances, and the instances between them leave no
    // gap: quad 0, bevel 1, sun 2. An instance points at the record in the table itself, not at a
    // copy.
    for (int32 k = 0; k < 3; ++k) {
        const LightRecord& record = lights.sampledLights[uint64(k)];
        EXPECT_EQ(record.instance, sampled[k]);
        EXPECT_EQ(record.lightIndex, k);
        EXPECT_EQ(sampled[k]->lightRecord, &record);
        EXPECT_EQ(record.directional, k == 2 ? 1u : 0u);
        EXPECT_EQ(record.sceneRadius, float(lights.radius));
    }
    EXPECT_EQ(lights.sampledLights[2].directionalIndex, 0);
    EXPECT_EQ(lights.otherEmitters[0].instance, glow);
    EXPECT_EQ(lights.otherEmitters[0].lightIndex, -1);
    EXPECT_EQ(lights.otherEmitters[0].sceneRadius, 0.f);
    EXPECT_GT(quad->lightRecord->totalArea, 0.f);
    EXPECT_EQ(ball->lightRecord, nullptr);

    // One clip record: the plane's point and its unnormalised normal.
    ASSERT_EQ(scene->clipPlaneRecords.records.size(), 1u);
    const ClipPlaneRecord& plane = scene->clipPlaneRecords.records[0];
    EXPECT_EQ(plane.point, float3(0, 0, -1));
    EXPECT_EQ(plane.normal, float3(0, 0, 2));

    // The world without lights is the ball and the cube.
    expectBox(lights.geometryBounds, box(-4, -1, -1, 4, 1, 1));
    EXPECT_EQ(lights.center, math::Vec3d(0, 0, 0));
    EXPECT_DOUBLE_EQ(lights.inverseRadius, 1 / lights.radius);
    // The sun is sampled yet missing from the list measured below: its disk is moved some 424264
    // units away and would swamp a box that took it in.
    EXPECT_TRUE(sun->surface->excluded);

    // numpy measures the same boxes: the ball, the cube and the sampled quad and box.
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "measures.bin");
    const std::pair<const Instance*, bool> measured[] = {
        {ball, false}, {cube, false}, {quad, true}, {bevel, true}};
    // The script gets a flat run of numbers in a fixed order: the count 4, seven numbers per
    // instance (min, max, light flag), then light box, geometry box, centre and radius, 1 + 28 + 6
    // + 6 + 3 + 1 = 45 in all.
    out.put(float(std::size(measured)));
    for (const auto& [instance, isLight] : measured) {
        const math::Aabbf b = instance->bounds();
        out.put(b.min).put(b.max).put(isLight ? 1.f : 0.f);
    }
    out.put(lights.lightBounds.min).put(lights.lightBounds.max);
    out.put(lights.geometryBounds.min).put(lights.geometryBounds.max);
    out.put(math::Vec3f(lights.center.x, lights.center.y, lights.center.z));
    out.put(float(lights.radius));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_ENGINE_TESTDATA, "world_measures.py", folder / "measures.bin"),
        0);

    // The sun sits at D behind its own z axis; the scene's transform stays in the base copy.
    const double distance = halfDiagonal(lights.geometryBounds) * 100000;
    // The world box measures 8 by 2 by 2, so its half diagonal is sqrt(72) / 2, about 4.243, and
    // the distance about 424264. The placement at (7, 7, 7) is replaced, not added to, hence 0 in
    // x and y.
    EXPECT_DOUBLE_EQ(sun->transform.m[3], 0);
    EXPECT_DOUBLE_EQ(sun->transform.m[7], 0);
    EXPECT_DOUBLE_EQ(sun->transform.m[11], -distance);
    EXPECT_EQ(sun->baseTransform.m[3], 7);
    EXPECT_EQ(sun->baseTransform.m[11], 7);
    EXPECT_FLOAT_EQ(static_cast<DiskSurface*>(sun->surface)->radius,
                    float(std::tan(0.005) * distance));
}

TEST_F(LightTables, OnlyASampledLightLeavesTheUnitWorld) {
    Instance* lamp = place("sphere", "lamp", emitter("glow"), translated(5, 0, 0));
    ASSERT_TRUE(build());
    // With no plain geometry the world falls back to the box from -1 to 1, whose half diagonal is
    // sqrt(3); the radius is that times 1.001, about 1.7338.
    expectBox(scene->lights.geometryBounds, box(-1, -1, -1, 1, 1, 1));
    EXPECT_DOUBLE_EQ(scene->lights.radius, double(std::sqrt(3.f)) * 1.001);
    // The fallback is not joined in here: the light box is the lamp's own, around x = 5, and does
    // not reach back to the origin.
    expectBox(scene->lights.lightBounds, lamp->bounds());
}

TEST_F(LightTables, AFlatWorldKeepsAThicknessOnEveryAxis) {
    place("plane", "floor", plain("grey"));
    ASSERT_TRUE(build());
    for (const math::Aabbf& b : {scene->lights.geometryBounds, scene->lights.lightBounds}) {
        // The plane has no extent in z, so the build has to widen that axis in both boxes. The x
        // extent stays exactly 1: an axis that has a size keeps it.
        EXPECT_GE(b.max.z - b.min.z, 1e-16f);
        EXPECT_EQ(b.max.x - b.min.x, 1.f);
    }
}

TEST_F(LightTables, DirectionalDistanceIsTheLargerOfWorldAndCamera) {
    struct Case {
        double worldScale;  // of a unit sphere, whose box has the diagonal 2 sqrt(3)
        float cameraDistance;
        double size;
        double distance;
    };
    // Scaling the unit sphere by 5 / sqrt(3) gives a half diagonal of 5, which beats the camera's
    // 1: 5 * 100000 = 500000. In the second case sqrt(3) loses to the camera's 10, giving 1000000.
    const double tenDiagonal = 5 / std::sqrt(3.0);
    const Case cases[] = {
        {tenDiagonal, 1, 0, 500000},
        {1, 10, 0.02, 1000000},
    };
    CameraDouble camera;
    scene->currentCamera = &camera;
    Instance* ball = place("sphere", "ball", plain("grey"));
    EmitterDouble* light = emitter("glow");
    Instance* directional = place("directionalLight", "dir", light, translated(1, 2, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Both cases reuse one scene, so the second build has to work out the distance afresh, not
        // from where the first one left the light.
        ball->setTransform(scaled(c.worldScale, c.worldScale, c.worldScale), true);
        camera.setFrame({0, 0, c.cameraDistance}, {0, 0, 0}, {0, 1, 0}, false);
        light->size = c.size;
        ASSERT_TRUE(build());
        EXPECT_NEAR(-directional->transform.m[11], c.distance, c.distance * 1e-6);
        const float radius = static_cast<DiskSurface*>(directional->surface)->radius;
        EXPECT_NEAR(radius, std::tan(c.size / 2) * c.distance, 1e-6 * c.distance);
        if (c.size == 0) {
            // A point: the disk has no extent.
            EXPECT_EQ(directional->surface->bounds.min, directional->surface->bounds.max);
        }
    }
    // The camera is a local that dies before the fixture's scene does, so the pointer is taken
    // back here.
    scene->currentCamera = nullptr;
}

TEST_F(LightTables, EnvironmentAndUnsampledEmittersGoToTheOtherTable) {
    struct Case {
        uint32 instanceFlags;
        uint16 lightFlags;
        bool sampled;
        bool placed;  // given a scene radius and areas
    };
    const Case cases[] = {
        {0, 0, true, true},
        {0x200, 0, false, false},
        {0, 0x40, false, false},
        {0, 0x100, false, true},
    };
    Instance* previous = nullptr;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Earlier lamps stay in the scene. Clearing this bit of their instance flags takes them
        // out of the tables, so the counts concern the present lamp alone. The 0x100 in the case
        // table belongs to another field, the emitter's flags.
        if (previous) previous->flags &= ~0x100u;
        const std::string object = "lamp" + std::to_string(n++);
        Instance* lamp = place("sphere", object.c_str(), emitter(object.c_str(), c.lightFlags));
        previous = lamp;
        lamp->flags |= c.instanceFlags;
        ASSERT_TRUE(build());
        EXPECT_EQ(scene->lights.sampledLights.size(), c.sampled ? 1u : 0u);
        EXPECT_EQ(scene->lights.otherEmitters.size(), c.sampled ? 0u : 1u);
        ASSERT_NE(lamp->lightRecord, nullptr);
        // Being sampled and being measured are separate: the last case lands in the other table
        // but still has a scene radius and areas, while the second and third have neither.
        EXPECT_EQ(lamp->lightRecord->sceneRadius != 0, c.placed);
        EXPECT_EQ(lamp->lightRecord->totalArea != 0, c.placed);
        // Only sampled emitters widen the light box beyond the world's.
        expectBox(scene->lights.lightBounds, c.sampled ? lamp->bounds() : box(-1, -1, -1, 1, 1, 1));
    }
}

TEST_F(LightTables, RecordsOfAnEarlierBuildAreForgotten) {
    EmitterDouble* light = emitter("glow");
    Instance* lamp = place("sphere", "lamp", light);
    ASSERT_TRUE(build());
    ASSERT_NE(lamp->lightRecord, nullptr);
    lamp->material = plain("grey");
    ASSERT_TRUE(build());
    // The old table is gone with its records.
    EXPECT_EQ(lamp->lightRecord, nullptr);
    EXPECT_EQ(scene->lights.sampledLights.size(), 0u);
}

TEST_F(LightTables, ClipRecordsFollowInstanceOrderAndGoWithTheirPlanes) {
    Instance* first = place("clipPlane", "a", plain("g1"), translated(1, 0, 0));
    Instance* second = place("clipPlane", "b", plain("g2"), translated(2, 0, 0));
    ASSERT_TRUE(build());
    ASSERT_EQ(scene->clipPlaneRecords.records.size(), 2u);
    EXPECT_EQ(scene->clipPlaneRecords.records[0].point.x, 1.f);
    EXPECT_EQ(scene->clipPlaneRecords.records[1].point.x, 2.f);
    // Without a surface neither instance yields a record any more. The array is then released,
    // hence the null data pointer, and not merely shortened.
    for (Instance* plane : {first, second}) plane->surface = nullptr;
    ASSERT_TRUE(build());
    EXPECT_EQ(scene->clipPlaneRecords.records.size(), 0u);
    EXPECT_EQ(scene->clipPlaneRecords.records.data(), nullptr);
}

// The directional lights' disks are the environment's distant disks, in instance order, whether
// light sampling draws them or not; no other emitter, flat disk light or not, is one.
TEST_F(LightTables, DirectionalLightsAreListedAsDistantDisks) {
    Instance* far = place("directionalLight", "far", emitter("farLight"));
    place("disk", "panel", emitter("panel"));
    Instance* dark = place("directionalLight", "dark", emitter("darkLight", 0x100));
    // Directional but without an emitter, this one is left out; the panel is left out for the
    // opposite reason, as it emits but from an ordinary disk. So two of the four are listed.
    place("directionalLight", "greyLight", plain("grey"));
    ASSERT_TRUE(far && dark);
    ASSERT_TRUE(build());
    const std::vector<DistantDisk>& disks = scene->environmentState.distantDisks;
    ASSERT_EQ(disks.size(), 2u);
    const Instance* listed[] = {far, dark};
    for (uint64 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(disks[i].instance, listed[i]);
        EXPECT_EQ(disks[i].surface, dynamic_cast<const DiskSurface*>(listed[i]->surface));
        EXPECT_EQ(disks[i].emitter, listed[i]->material);
    }
    EXPECT_EQ(far->lightRecord->lightIndex, 0) << "sampled";
    EXPECT_EQ(dark->lightRecord->lightIndex, -1) << "not sampled";

    // Another build lists them once more, not twice; a cleared scene lists none.
    ASSERT_TRUE(build());
    EXPECT_EQ(scene->environmentState.distantDisks.size(), 2u);
    scene->clear(true);
    EXPECT_TRUE(scene->environmentState.distantDisks.empty());
}

// The illumination slot's image dome is the environment light, the record light sampling draws
// it by; the other slots' domes, and a colour dome, are none.
TEST_F(LightTables, TheIlluminationSlotsImageDomeIsTheEnvironmentLight) {
    place("sphere", "glow", emitter("glow"));
    sdk.settings(true).input("environment") = sdk.createNode("imageDome", "dome");
    ASSERT_TRUE(build());
    const Instance* image = scene->environmentState.environmentSets[1].iblInstance;
    ASSERT_NE(image, nullptr);
    const LightRecord* light = scene->lights.environmentLight;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light, image->lightRecord);
    EXPECT_EQ(light->instance, image);
    // An index of -1 turned unsigned would run far past the table, so the sign is asserted before
    // indexing. The index has to lead back to the very record that environmentLight points at.
    ASSERT_GE(light->lightIndex, 0);
    EXPECT_EQ(&scene->lights.sampledLights[uint64(light->lightIndex)], light);
    for (int slot : {0, 2, 3}) {
        const Instance* other = scene->environmentState.environmentSets[slot].iblInstance;
        ASSERT_NE(other, nullptr) << slot;
        EXPECT_NE(other->lightRecord, light) << slot;
    }

    sdk.settings(true).input("environment") = sdk.createNode("colorDome", "plain");
    ASSERT_TRUE(build());
    EXPECT_EQ(scene->lights.environmentLight, nullptr);
    EXPECT_EQ(scene->lights.sampledLights.size(), 1u) << "the glow alone";
}

// The world is measured over shares of the instance list at once: the union must be the one a
// single pass takes, whatever share finishes first.
struct LightTablesConcurrency : LightTables {};

TEST_F(LightTablesConcurrency, ManyInstancesMeasureAsOnePass) {
    // Unit spheres about centres spread over a box of known corners; more of them than workers,
    // so that every share holds some.
    float3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The remainders reach their extremes within 250 steps: centres span (0, -22, -2) to (36, 0,
    // 10), so the expected box is (-1, -23, -3) to (37, 1, 11). The coordinates are multiples of
    // 0.5, which float holds exactly, so they can be compared without a tolerance.
    for (int i = 0; i < 250; ++i) {
        const float3 centre(float(i % 37), -float(i % 23), float(i % 11) - 0.5f * float(i % 5));
        low =
            float3(std::min(low.x, centre.x), std::min(low.y, centre.y), std::min(low.z, centre.z));
        high = float3(std::max(high.x, centre.x), std::max(high.y, centre.y),
                      std::max(high.z, centre.z));
        const std::string name = "ball" + std::to_string(i);
        place("sphere", name.c_str(), plain(name.c_str()),
              translated(centre.x, centre.y, centre.z));
    }
    // The emitter counts for the light box only. In x and z it stays inside the spheres' box, so y
    // alone grows, up to 100 + 1 = 101.
    place("sphere", "glow", emitter("glow"), translated(0, 100, 0));
    ASSERT_TRUE(build());
    expectBox(scene->lights.geometryBounds,
              box(low.x - 1, low.y - 1, low.z - 1, high.x + 1, high.y + 1, high.z + 1));
    expectBox(scene->lights.lightBounds,
              box(low.x - 1, low.y - 1, low.z - 1, high.x + 1, 101, high.z + 1));
}

TEST_F(LightTables, TheSetAllocatesBothTablesWithTheirCounts) {
    LightSet set;
    set.allocate(3, 0);
    EXPECT_EQ(set.sampledLights.size(), 3u);
    EXPECT_EQ(set.otherEmitters.size(), 0u);
    EXPECT_EQ(set.sampledLights[2].group, -1);
    // Allocating again replaces both tables and adds nothing to them: the three records from
    // before are gone.
    set.allocate(0, 2);
    EXPECT_EQ(set.sampledLights.size(), 0u);
    EXPECT_EQ(set.otherEmitters.size(), 2u);
}

}  // namespace
}  // namespace qm::vessa

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/camera/grass.h"
#include "core/engine/path_instances.h"
#include "core/shapes/mesh.h"
#include "core/shapes/quad_surface.h"
#include "core/testing/geometry_scene_test_support.h"
#include "core/testing/held_scenes_test_support.h"
#include "core/testing/render_world_test_support.h"
#include "core/testing/space_partition_test_support.h"
#include "core/world/emitter.h"

namespace qm::vessa {
namespace {

using math::operator*;

math::Mat4d moved(double x) {
    return math::Mat4d::translation(x, 2 * x, -x);
}

// A mesh under an xform and under an instancer, with their instances placed by the real
// instance code, so that the refresh is checked against what a full update would place.
struct TransformRefresh : testing::PlacedInstancesFixture {
    vessa_sdk::Node holder, instancer, mesh;

    void SetUp() override {
        PlacedInstancesFixture::SetUp();
        holder = under(world, "xform", "holder");
        instancer = under(world, "instancer", "scatter");
        setMatrix(holder, math::Mat4d::translation(1, 0, 0));
        for (int k = 0; k < 5; ++k)
            elements.push_back(math::Mat4f::translation(0, 0, float(10 * (k + 1))));
        setInstances(instancer, elements);
        mesh = under(holder, "mesh", "shape");
        EXPECT_TRUE(mesh.parentTo(instancer));
        surfaceOf(mesh);
    }
    void place(const vessa_sdk::Path& path) { ASSERT_TRUE(add(path)); }
    Instance* element(uint64 k) const {
        return filed(combineKey(pathThrough(instancer, mesh).hash(), k));
    }
    Mesh& meshSurface() const { return *static_cast<Mesh*>(scene->surfaceMap.find(mesh)->value); }
};

TEST_F(TransformRefresh, MovedMeshesTakeTheirNewTransformAndMarkTheNodeBelowTheWorld) {
    place(pathThrough(holder, mesh));
    Instance* instance = filed(pathThrough(holder, mesh).hash());
    ASSERT_NE(instance, nullptr);
    setMatrix(holder, moved(3));
    holder.setDirty(false);
    EXPECT_TRUE(scene->refreshTransformsOnly());
    EXPECT_EQ(instance->transform, math::Mat4d::transpose(moved(3)));
    EXPECT_EQ(instance->baseTransform, instance->transform);
    EXPECT_TRUE(holder.dirty(false));
}

TEST_F(TransformRefresh, AProxyMeshPlacesItsFrameBeforeThePathInBothLoops) {
    meshSurface().settings.renderAs = "sphere";
    const math::Mat4d frame = math::Mat4d::scale(2, 3, 4);
    meshSurface().settings.boxFrame = frame;
    // Grass grown on the mesh is placed, and refreshed, with the mesh's frame.
    const vessa_sdk::Node grass = sdk.createNode("grass", "lawn");
    mesh["grass"].setNode(grass);
    Surface* lawn = scene->createGrass();
    lawn->node = mesh;
    scene->grassSurfaceMap.set(mesh, lawn);
    place(pathThrough(holder, mesh));
    place(pathThrough(instancer, mesh));
    setMatrix(holder, moved(5));
    // The step's matrix first: setting it re-makes the step without the test's extra input.
    setMatrix(instancer, math::Mat4d::translation(0, 1, 0));
    elements[1] = math::Mat4f::translation(7, 0, 0);
    setInstances(instancer, elements);
    ASSERT_TRUE(scene->refreshTransformsOnly());
    const uint64 key = pathThrough(holder, mesh).hash();
    EXPECT_EQ(filed(key)->transform, math::Mat4d::transpose(frame * moved(5)));
    Instance* blades = filed(combineKey(key, grass.hash()));
    ASSERT_NE(blades, nullptr);
    EXPECT_EQ(blades->transform, math::Mat4d::transpose(frame * moved(5)));
    EXPECT_EQ(element(1)->transform,
              math::Mat4d::transpose(frame * math::Mat4d::translation(7, 0, 0) *
                                     math::Mat4d::translation(0, 1, 0)));
}

TEST_F(TransformRefresh, ElementsPastTheInstancersMatricesKeepTheirTransform) {
    place(pathThrough(instancer, mesh));
    std::vector<math::Mat4d> before;
    for (uint64 k = 0; k < 5; ++k) before.push_back(element(k)->transform);
    std::vector<math::Mat4f> three = {math::Mat4f::translation(1, 0, 0),
                                      math::Mat4f::translation(2, 0, 0),
                                      math::Mat4f::translation(3, 0, 0)};
    setInstances(instancer, three);
    ASSERT_TRUE(scene->refreshTransformsOnly());
    for (uint64 k = 0; k < 3; ++k)
        EXPECT_EQ(element(k)->transform,
                  math::Mat4d::transpose(math::Mat4d::translation(double(k + 1), 0, 0)))
            << k;
    EXPECT_EQ(element(3)->transform, before[3]);
    EXPECT_EQ(element(4)->transform, before[4]);
}

TEST_F(TransformRefresh, ReservedSlotsAreLeftAlone) {
    const vessa_sdk::Path path = pathThrough(holder, mesh);
    Surface* surface = scene->surfaceMap.find(mesh)->value;
    Instance* reserved =
        scene->placeFixedInstance(3, path, 1, surface, math::Mat4d(), nullptr, {}, 0x17c);
    ASSERT_EQ(scene->instances.size(), Scene::kReservedInstances);
    const math::Mat4d before = reserved->transform;
    setMatrix(holder, moved(2));
    EXPECT_TRUE(scene->refreshTransformsOnly());
    EXPECT_EQ(reserved->transform, before);
}

// An emitter material as the light factory makes them, without any light behind it.
struct EmitterDouble : Emitter {
    void prepare() override {}
};

TEST_F(TransformRefresh, NonMeshInstancesReReadTheirPathAndADirectionalLightFails) {
    const vessa_sdk::Node lamp = under(holder, "pointLight", "lamp");
    surfaceOf(lamp);
    place(pathThrough(holder, lamp));
    Instance* light = filed(pathThrough(holder, lamp).hash());
    ASSERT_NE(light, nullptr);
    setMatrix(holder, moved(4));
    EXPECT_TRUE(scene->refreshTransformsOnly());
    EXPECT_EQ(light->transform, math::Mat4d::transpose(moved(4)));

    const vessa_sdk::Node sunlight = under(holder, "directionalLight", "sunlight");
    surfaceOf(sunlight);
    place(pathThrough(holder, sunlight));
    Instance* directional = filed(pathThrough(holder, sunlight).hash());
    ASSERT_NE(directional, nullptr);
    EmitterDouble emitter;
    directional->material = &emitter;
    const math::Mat4d placedWith = directional->transform;
    setMatrix(holder, moved(6));
    EXPECT_FALSE(scene->refreshTransformsOnly());
    EXPECT_EQ(directional->transform, placedWith);
    // The others are refreshed all the same.
    EXPECT_EQ(light->transform, math::Mat4d::transpose(moved(6)));
    // The update's transform-only road hands the failure on to the full road, which rebuilds
    // lights and geometry.
    UpdateFlags flags({UpdateFlag::Transforms});
    scene->update(&flags, false);
    EXPECT_TRUE(flags.has(UpdateFlag::Lights));
    EXPECT_TRUE(flags.has(UpdateFlag::Geometry));
}

// Many instances share one path (so one step cache) and one node below the world (so one dirty
// flag), and many elements share one instancer: the refresh must not race on any of them.
struct TransformRefreshConcurrency : TransformRefresh {};

TEST_F(TransformRefreshConcurrency, TenThousandInstancesSharingPathsAndNodes) {
    constexpr uint64 kMeshes = 50, kCopies = 100, kElements = 5000;
    std::vector<std::pair<vessa_sdk::Path, Surface*>> placed;
    for (uint64 m = 0; m < kMeshes; ++m) {
        const vessa_sdk::Node leaf = under(holder, "mesh", ("shape" + std::to_string(m)).c_str());
        Surface* surface = surfaceOf(leaf);
        ASSERT_NE(surface, nullptr);
        placed.emplace_back(pathThrough(holder, leaf), surface);
    }
    // Round robin, so that every worker's share reaches every path over and over.
    for (uint64 c = 0; c < kCopies; ++c)
        for (const auto& [path, surface] : placed)
            scene->createInstance(path, combineKey(path.hash(), c), surface, math::Mat4d(), nullptr,
                                  {}, false, false);
    elements.clear();
    for (uint64 k = 0; k < kElements; ++k)
        elements.push_back(math::Mat4f::translation(float(k), 0, 0));
    setInstances(instancer, elements);
    place(pathThrough(instancer, mesh));
    ASSERT_EQ(scene->instances.size(), Scene::kReservedInstances + kMeshes * kCopies + kElements);

    setMatrix(holder, moved(8));
    setMatrix(instancer, math::Mat4d::translation(0, 0, 1));
    setInstances(instancer, elements);
    ASSERT_TRUE(scene->refreshTransformsOnly());
    for (uint64 i = Scene::kReservedInstances; i < scene->instances.size(); ++i) {
        const Instance& instance = *scene->instances[i];
        const math::Mat4d expected =
            instance.elementIndex < 0
                ? moved(8)
                : math::Mat4d::translation(double(instance.elementIndex), 0, 0) *
                      math::Mat4d::translation(0, 0, 1);
        ASSERT_EQ(instance.transform, math::Mat4d::transpose(expected)) << i;
    }
    EXPECT_TRUE(holder.dirty(false));
}

// ---- The road's render world ----

// What the render-world build files from the instances, in a form two worlds can be compared in.
struct FiledWorld {
    math::Aabbf lightBounds, geometryBounds;
    math::Vec3d center;
    double radius = 0;
    struct Light {
        float3 centre, normal, quadCentre, quadAxisZ;
        float totalArea = 0, sceneRadius = 0;
        math::Mat4d transform;
    };
    std::vector<Light> lights;
    std::vector<ClipPlaneRecord> clipPlanes;

    explicit FiledWorld(const Scene& scene)
        : lightBounds(scene.lights.lightBounds),
          geometryBounds(scene.lights.geometryBounds),
          center(scene.lights.center),
          radius(scene.lights.radius) {
        for (const LightRecord& r : scene.lights.sampledLights)
            lights.push_back({r.centre, r.normal, r.quad.centre, r.quad.axisZ, r.totalArea,
                              r.sceneRadius, r.instance->transform});
        for (const ClipPlaneRecord& plane : scene.clipPlaneRecords.records)
            clipPlanes.push_back(plane);
    }
};

void expectSameWorld(const FiledWorld& got, const FiledWorld& built) {
    EXPECT_EQ(got.lightBounds.min, built.lightBounds.min);
    EXPECT_EQ(got.lightBounds.max, built.lightBounds.max);
    EXPECT_EQ(got.geometryBounds.min, built.geometryBounds.min);
    EXPECT_EQ(got.geometryBounds.max, built.geometryBounds.max);
    EXPECT_EQ(got.center, built.center);
    EXPECT_EQ(got.radius, built.radius);
    ASSERT_EQ(got.lights.size(), built.lights.size());
    for (uint64 k = 0; k < got.lights.size(); ++k) {
        SCOPED_TRACE(k);
        const FiledWorld::Light &a = got.lights[k], &b = built.lights[k];
        EXPECT_EQ(a.centre, b.centre);
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.quadCentre, b.quadCentre);
        EXPECT_EQ(a.quadAxisZ, b.quadAxisZ);
        EXPECT_EQ(a.totalArea, b.totalArea);
        EXPECT_EQ(a.sceneRadius, b.sceneRadius);
        EXPECT_EQ(a.transform, b.transform);
    }
    ASSERT_EQ(got.clipPlanes.size(), built.clipPlanes.size());
    for (uint64 c = 0; c < got.clipPlanes.size(); ++c) {
        EXPECT_EQ(got.clipPlanes[c].point, built.clipPlanes[c].point) << c;
        EXPECT_EQ(got.clipPlanes[c].normal, built.clipPlanes[c].normal) << c;
    }
}

// A world of real surfaces on the real ray-tracing kernel, edited as the merge edits it: the
// scene update, then the engine core's start, which builds the render world unless only
// transforms changed and then builds the space partition and waits for it.
struct TransformRoad : testing::RenderWorldFixture {
    void SetUp() override {
        RenderWorldFixture::SetUp();
        scene->embreeDevice = rtcNewDevice(nullptr);
        partition().create(scene->embreeDevice);
    }
    SpacePartition& partition() { return scene->spacePartition; }
    // The leaf under a new xform that places it with `rows` (the node model's layout), and its
    // instance where the path puts it.
    Instance* placeUnder(const vessa_sdk::Node& xform, const vessa_sdk::Node& leaf,
                         Material* material, const math::Mat4d& rows) {
        setMatrix(xform, rows);
        return placeLeaf(leaf, material, math::Mat4d::transpose(rows));
    }
    bool start(UpdateFlags flags) {
        if (!flags.isExactly({UpdateFlag::Transforms}) && !build(flags)) return false;
        partition().build(*scene);
        partition().clipPlanes = &scene->clipPlaneRecords;
        return testing::waitForBuild(partition()) &&
               (partition().flags & SpacePartition::kCommitted);
    }
    // The update with what the edit moved, then the start; `flags` comes back as the start saw
    // it.
    bool edit(UpdateFlags& flags, const Moves& moves) {
        bool updated = false;
        const std::string log = logOf([&] { updated = scene->update(&flags, false, moves); });
        EXPECT_TRUE(updated) << log;
        return updated && start(flags);
    }
    bool edit(UpdateFlags&& flags, const Moves& moves) { return edit(flags, moves); }
    // The distance to the first kept hit straight up from `origin`, and the instance hit; -1 and
    // no instance for a miss.
    std::pair<float, uint32> up(const float3& origin, const float3& direction = {0, 0, 1}) {
        RTCRayHit query;
        partition().intersectRay(query, origin, direction, 0, 1e30f);
        if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) return {-1.0f, ~0u};
        return {query.ray.tfar, query.hit.instID[0]};
    }
};

TEST_F(TransformRoad, MovedLightsAndClipPlanesTakeTheirRecordsWithThem) {
    const vessa_sdk::Node lightXform = under(world, "xform", "lamp");
    const vessa_sdk::Node panel = under(lightXform, "areaLight", "panel");
    panel["sizeX"] = 2.0;
    panel["sizeY"] = 2.0;
    Instance* light =
        placeUnder(lightXform, panel, emitter("glow"), math::Mat4d::translation(0, 0, 5));
    const vessa_sdk::Node clipXform = under(world, "xform", "cut");
    Instance* clip = placeUnder(clipXform, under(clipXform, "clipPlane", "cutShape"), plain("c"),
                                math::Mat4d::translation(0, 0, -5));
    Instance* cube = placeCube("cube", plain("grey"));
    ASSERT_TRUE(light && clip && cube);
    ASSERT_TRUE(start({UpdateFlag::Geometry}));
    ASSERT_NEAR(up({0, 0, -10}).first, 9, 1e-4);

    const struct {
        const char* what;
        vessa_sdk::Node xform;
        math::Mat4d rows;
        bool named;   // the edit names the moved node
        float3 lamp;  // where the light's centre is then
        float cubeT;  // the first kept hit on the cube from (0, 0, -10) upwards
    } rows[] = {
        {"light to x 10", lightXform, math::Mat4d::translation(10, 0, 5), true, {10, 0, 5}, 9},
        {"plane through the cube",
         clipXform,
         math::Mat4d::translation(0, 0, 0),
         true,
         {10, 0, 5},
         11},
        {"light back, nothing named",
         lightXform,
         math::Mat4d::translation(-4, 0, 5),
         false,
         {-4, 0, 5},
         11},
        {"plane away, nothing named",
         clipXform,
         math::Mat4d::translation(0, 0, -3),
         false,
         {-4, 0, 5},
         9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        setMatrix(row.xform, row.rows);
        ASSERT_TRUE(edit({UpdateFlag::Transforms},
                         row.named ? vessa_sdk::NodeVector{row.xform} : vessa_sdk::NodeVector()));
        ASSERT_NE(light->lightRecord, nullptr);
        EXPECT_EQ(light->lightRecord->quad.centre, row.lamp);
        EXPECT_NEAR(up({0, 0, -10}).first, row.cubeT, 1e-4);

        // A light sample from right in front of the light (which faces +z) lands on it, and
        // the shadow ray finds it there in the world.
        SurfaceHit facing;
        facing.point = facing.above = facing.below = row.lamp + float3(0, 0, 3);
        facing.geometricNormal = facing.shadingNormal = float3(0, 0, -1);
        LightSample sample;
        sample.light = light;
        sample.flags = LightSample::kFrontAllowed;
        ASSERT_TRUE(light->surface->sampleLight(sample, facing, 0, {0.3f, 0.6f}));
        EXPECT_NEAR(sample.target.x, row.lamp.x, 1.0f);
        EXPECT_NEAR(sample.target.z, row.lamp.z, 1e-5f);
        const auto [t, hit] = up(facing.point, sample.direction);
        EXPECT_EQ(hit, light->index);
        EXPECT_NEAR(t, sample.distance, 1e-4f);

        // The render-world build files nothing else.
        const FiledWorld road(*scene);
        ASSERT_TRUE(start({UpdateFlag::Geometry}));
        expectSameWorld(road, FiledWorld(*scene));
    }
}

TEST_F(TransformRoad, TheWorldsMeasuresFollowEveryMove) {
    const auto cubeAt = [&](const char* name, const math::Mat4d& rows) {
        Instance* cube = placeCube(name, plain(name), math::Mat4d::transpose(rows));
        setMatrix(cube->path.parent(0), rows);
        return cube->path.parent(0);
    };
    cubeAt("near", math::Mat4d::translation(0, 0, 0));
    const vessa_sdk::Node far = cubeAt("far", math::Mat4d::translation(10, 0, 0));
    const vessa_sdk::Node small =
        cubeAt("small", math::Mat4d::scale(0.25, 0.25, 0.25) * math::Mat4d::translation(5, 0, 0));
    ASSERT_TRUE(start({UpdateFlag::Geometry}));

    const struct {
        const char* what;
        vessa_sdk::Node xform;
        math::Mat4d rows;
        int radius;  // the sign of the radius's change
    } rows[] = {
        {"a small cube inside the world", small,
         math::Mat4d::scale(0.25, 0.25, 0.25) * math::Mat4d::translation(5, 0.3, 0), 0},
        {"the far cube inwards, off the face it held", far, math::Mat4d::translation(6, 0, 0), -1},
        {"the far cube along the faces it shares", far, math::Mat4d::translation(6, 0, 0.5), 1},
        {"the small cube out of the world", small,
         math::Mat4d::scale(0.25, 0.25, 0.25) * math::Mat4d::translation(40, 0, 0), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const double radius = scene->lights.radius;
        setMatrix(row.xform, row.rows);
        ASSERT_TRUE(edit({UpdateFlag::Transforms}, {row.xform}));
        EXPECT_EQ((scene->lights.radius > radius) - (scene->lights.radius < radius), row.radius);
        const FiledWorld road(*scene);
        ASSERT_TRUE(start({UpdateFlag::Geometry}));
        expectSameWorld(road, FiledWorld(*scene));
    }
}

TEST_F(TransformRoad, AMoveThatGrowsTheWorldPlacesDirectionalLightsAgain) {
    testing::EmitterDouble* sunLight = emitter("sunLight");
    sunLight->size = 0.01;
    Instance* sun = place("directionalLight", "sun", sunLight);
    const vessa_sdk::Node lightXform = under(world, "xform", "lamp");
    Instance* light = placeUnder(lightXform, under(lightXform, "areaLight", "panel"),
                                 emitter("glow"), math::Mat4d::translation(0, 0, 5));
    Instance* cube = placeCube("block", plain("grey"));
    const vessa_sdk::Node cubeXform = cube->path.parent(0);
    ASSERT_TRUE(sun && light && cube && placeCube("anchor", plain("grey2")));
    ASSERT_TRUE(start({UpdateFlag::Geometry}));
    const double radius = scene->lights.radius;
    const math::Mat4d sunPlacement = sun->transform;

    setMatrix(cubeXform, math::Mat4d::translation(30, 0, 0));
    ASSERT_TRUE(edit({UpdateFlag::Transforms}, {cubeXform}));
    EXPECT_GT(scene->lights.radius, radius);
    EXPECT_NE(sun->transform, sunPlacement);
    EXPECT_EQ(light->lightRecord->sceneRadius, float(scene->lights.radius));
    EXPECT_EQ(up({30, 0, -10}).second, cube->index);
    const FiledWorld road(*scene);
    ASSERT_TRUE(start({UpdateFlag::Geometry}));
    expectSameWorld(road, FiledWorld(*scene));
}

TEST_F(TransformRoad, ATransformWithALightEditRebuildsNoSurface) {
    const vessa_sdk::Node lightXform = under(world, "xform", "lamp");
    placeUnder(lightXform, under(lightXform, "areaLight", "panel"), emitter("glow"),
               math::Mat4d::translation(0, 0, 5));
    Instance* cube = placeCube("block", plain("grey"));
    const vessa_sdk::Node cubeXform = cube->path.parent(0);
    ASSERT_TRUE(cube);
    ASSERT_TRUE(start({UpdateFlag::Geometry}));

    const testing::HeldScenes held(*scene);
    ASSERT_EQ(held.count(), 2u);
    setMatrix(cubeXform, math::Mat4d::translation(0, 20, 0));
    ASSERT_TRUE(edit({UpdateFlag::Transforms, UpdateFlag::Lights}, {cubeXform}));
    EXPECT_TRUE(held.rebuilt().empty());
    // The cube went with its xform all the same.
    const auto [t, hit] = up({0.8f, 20, -10});
    EXPECT_NEAR(t, 9, 1e-4);
    EXPECT_EQ(hit, cube->index);
    EXPECT_EQ(up({0.8f, 0, -10}).first, -1.0f);
}

// A move raises the geometry flag too when its xform holds geometry. An edit that did nothing but
// move takes the transform road whatever the flag says; one that did more takes the geometry
// road, which finds the moved mesh unchanged: neither rebuilds a surface.
TEST_F(TransformRoad, AMoveAloneUnderTheGeometryFlagTakesTheTransformRoad) {
    // The geometry road makes the instances here, as it files them.
    activeCamera(under(world, "xform", "eye"), "camera");
    const vessa_sdk::Path path = world.firstPathTo(cubeLeaf("block"));
    const vessa_sdk::Node cubeXform = path.parent(0);
    setMatrix(world.firstPathTo(cubeLeaf("anchor")).parent(0), math::Mat4d::translation(10, 0, 0));
    ASSERT_TRUE(edit({UpdateFlag::Geometry}, {}));
    const auto* filed = scene->instanceMap.find(scene->pathInstanceKeys(path)[0]);
    ASSERT_NE(filed, nullptr);
    const Instance* cube = filed->value;
    const struct {
        const char* what;
        bool alone;
        UpdateFlags after;  // what the update left for the start
    } rows[] = {
        {"alone", true, {UpdateFlag::Transforms}},
        {"beside other changes", false, {UpdateFlag::Transforms, UpdateFlag::Geometry}},
    };
    float y = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const testing::HeldScenes held(*scene);
        ASSERT_EQ(held.rebuilt().size(), 0u);
        y += 20;
        setMatrix(cubeXform, math::Mat4d::translation(0, y, 0));
        UpdateFlags flags{UpdateFlag::Transforms, UpdateFlag::Geometry};
        ASSERT_TRUE(edit(flags, Moves({cubeXform}, row.alone)));
        EXPECT_EQ(flags, row.after);
        EXPECT_TRUE(held.rebuilt().empty());
        const auto [t, hit] = up({0.8f, y, -10});
        EXPECT_NEAR(t, 9, 1e-4);
        EXPECT_EQ(hit, cube->index);
        EXPECT_EQ(up({0.8f, y - 20, -10}).first, -1.0f);
    }
}

}  // namespace
}  // namespace qm::vessa

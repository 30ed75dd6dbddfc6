#include <gtest/gtest.h>

#include <vector>

#include "core/camera/grass.h"
#include "core/engine/path_instances.h"
#include "core/lights/emitter.h"
#include "core/shapes/mesh.h"
#include "core/testing/geometry_scene_test_support.h"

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

}  // namespace
}  // namespace qm::vessa

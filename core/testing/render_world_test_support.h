// An engine scene with real surfaces of geometry and light nodes, ready for the render-world
// build: emitter and environment doubles standing in for the lights subsystem, a registered BSDF
// table builder that counts its calls, a sensor updater standing in for the image pipeline, and
// instances placed along real paths.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/testing/camera_test_support.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/geometry_scene_test_support.h"
#include "core/world/bsdf_tables.h"

namespace qm::vessa::testing {

struct RenderWorldFixture : GeometrySceneFixture {
    std::vector<std::unique_ptr<Material>> owned;
    // What the cube meshes' inputs view.
    std::vector<std::unique_ptr<std::vector<float3>>> cubePoints;
    std::vector<math::Vec4u> cubePolygons = cubeFaces();
    int tableBuilds = 0;
    std::unique_ptr<ScopedBsdfTableBuilder> tables;
    std::vector<std::unique_ptr<ScopedEnvironmentMaker>> environments;
    std::unique_ptr<ScopedSensorUpdater> film;

    void SetUp() override {
        registerEnvironmentDoubles(environments);
        film = std::make_unique<ScopedSensorUpdater>(filmFromNodes());
        GeometrySceneFixture::SetUp();
        tables = std::make_unique<ScopedBsdfTableBuilder>([this] {
            ++tableBuilds;
            return true;
        });
    }
    void TearDown() override {
        GeometrySceneFixture::TearDown();
        tables.reset();
        environments.clear();
        film.reset();
    }

    // A camera under `parent` that the camera update accepts (a thin lens, a 36 x 24 sensor and
    // 640 x 480 pixels), made the scene's active camera.
    vessa_sdk::Node activeCamera(const vessa_sdk::Node& parent, const char* name) {
        const vessa_sdk::Node camera = under(parent, "camera", name);
        camera.input("lens") = sdk.createNode("thinLens", (String(name) + "Lens").buf());
        const vessa_sdk::Node sensor = sdk.createNode("sensor", (String(name) + "Sensor").buf());
        sensor.input("size") = math::Vec2d(36, 24);
        camera.input("sensor") = sensor;
        camera.input("resolution") = math::Vec2d(640, 480);
        sdk.settings(true).input("camera") = camera;
        return camera;
    }

    // An emitter read from a node of the given name, owned by the test.
    EmitterDouble* emitter(const char* name, uint16 lightFlags = 0) {
        auto made = std::make_unique<EmitterDouble>(MaterialClass::EmitterArea);
        made->node = node("emitter", name);
        made->lightFlags = lightFlags;
        EmitterDouble* raw = made.get();
        owned.push_back(std::move(made));
        return raw;
    }
    Material* plain(const char* name) {
        auto made = std::make_unique<MaterialDouble>(MaterialClass::Lambert);
        made->node = node("lambert", name);
        Material* raw = made.get();
        owned.push_back(std::move(made));
        return raw;
    }
    // The leaf under a new xform `object` with `transform`, its surface made and brought up to
    // date from the leaf's inputs, and one visible instance of it with `material`.
    Instance* place(const char* type, const char* object, Material* material,
                    const math::Mat4d& transform = math::Mat4d::scale(1, 1, 1)) {
        const vessa_sdk::Node xform = under(world, "xform", object);
        const vessa_sdk::Node leaf = under(xform, type, (String(object) + "Shape").buf());
        return placeLeaf(leaf, material, transform);
    }
    Instance* placeLeaf(const vessa_sdk::Node& leaf, Material* material,
                        const math::Mat4d& transform) {
        Surface* surface = update(leaf);
        EXPECT_NE(surface, nullptr) << leaf.type().buf();
        if (!surface) return nullptr;
        const vessa_sdk::Path path = world.firstPathTo(leaf);
        Instance* instance = scene->createInstance(path, path.hash(), surface, transform, material,
                                                   {}, material != nullptr, true);
        instance->flags |= 0x100;
        return instance;
    }
    // A cube of side 2 about the origin as a "mesh" leaf under a new xform `object`.
    vessa_sdk::Node cubeLeaf(const char* object) {
        const vessa_sdk::Node xform = under(world, "xform", object);
        const vessa_sdk::Node leaf = under(xform, "mesh", (String(object) + "Shape").buf());
        cubePoints.push_back(std::make_unique<std::vector<float3>>(cubeCorners()));
        MeshNodeScene::view(leaf["polygons"], cubePolygons, DataType::Vec4u);
        vessa_sdk::Input steps = leaf["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        MeshNodeScene::view(steps[uint64(0)]["points"], *cubePoints.back(), DataType::Pos3f);
        return leaf;
    }
    // That cube placed like `place` does.
    Instance* placeCube(const char* object, Material* material,
                        const math::Mat4d& transform = math::Mat4d::scale(1, 1, 1)) {
        return placeLeaf(cubeLeaf(object), material, transform);
    }
    static math::Mat4d translated(double x, double y, double z) {
        math::Mat4d m = math::Mat4d::scale(1, 1, 1);
        m.m[3] = x;
        m.m[7] = y;
        m.m[11] = z;
        return m;
    }
    static math::Mat4d scaled(double x, double y, double z) { return math::Mat4d::scale(x, y, z); }
    bool build(UpdateFlags flags = UpdateFlags({UpdateFlag::Geometry}),
               bool* structureChanged = nullptr) {
        bool changed = false;
        return scene->buildRenderWorld(flags, structureChanged ? structureChanged : &changed);
    }
    // What the build logged, and its result.
    std::string buildLog(bool* result = nullptr) {
        bool ok = false;
        std::string log = logOf([&] { ok = build(); });
        if (result) *result = ok;
        return log;
    }
};

}  // namespace qm::vessa::testing

// An engine scene with real surfaces of geometry and light nodes, ready for the render-world
// build: emitter doubles standing in for the lights subsystem's materials, a registered BSDF
// table builder that counts its calls, and instances placed along real paths.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/materials/bsdf_tables.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa::testing {

struct LightEmitterDouble : Emitter {
    bool sun = false;
    double size = 0;  // angular diameter in radians
    bool isSun() const override { return sun; }
    double directionalLightSize() const override { return size; }
    void prepare() override {}
};

struct RenderWorldFixture : GeometrySceneFixture {
    std::vector<std::unique_ptr<Material>> owned;
    // What the cube meshes' inputs view.
    std::vector<std::unique_ptr<std::vector<float3>>> cubePoints;
    std::vector<math::Vec4u> cubePolygons = cubeFaces();
    int tableBuilds = 0;
    std::unique_ptr<ScopedBsdfTableBuilder> tables;
    std::vector<std::unique_ptr<ScopedEnvironmentMaker>> environments;

    void SetUp() override {
        registerEnvironmentDoubles(environments);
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
    }

    // An emitter read from a node of the given name, owned by the test.
    LightEmitterDouble* emitter(const char* name, uint16 lightFlags = 0) {
        auto made = std::make_unique<LightEmitterDouble>();
        made->node = node("emitter", name);
        made->lightFlags = lightFlags;
        LightEmitterDouble* raw = made.get();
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
    // A cube of side 2 about the origin as a "mesh" leaf, placed like `place` does.
    Instance* placeCube(const char* object, Material* material,
                        const math::Mat4d& transform = math::Mat4d::scale(1, 1, 1)) {
        const vessa_sdk::Node xform = under(world, "xform", object);
        const vessa_sdk::Node leaf = under(xform, "mesh", (String(object) + "Shape").buf());
        cubePoints.push_back(std::make_unique<std::vector<float3>>(cubeCorners()));
        MeshNodeScene::view(leaf["polygons"], cubePolygons, DataType::Vec4u);
        vessa_sdk::Input steps = leaf["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        MeshNodeScene::view(steps[uint64(0)]["points"], *cubePoints.back(), DataType::Pos3f);
        return placeLeaf(leaf, material, transform);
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

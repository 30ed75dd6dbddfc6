// A host's scene rendered interactively by an engine with the engine's own render world and the
// doubles of the subsystems around it: a camera and two cubes, for tests of what the world makes
// of the host's edits and of the viewport's questions about it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/engine/scene_preparation.h"
#include "core/testing/engine_test_support.h"
#include "core/testing/engine_world_test_support.h"
#include "core/testing/mesh_node_test_support.h"
#include "sdk/api/engine.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa_sdk::testing {

using vessa::float3;
using vessa::testing::MeshNodeScene;

inline void setMatrix(Node xform, const math::Mat4d& rows) {
    Input steps = xform.input("steps");
    if (steps.inputCount() == 0) steps.appendElement();
    steps.input(uint64(0)).input("xform").setMat4(rows);
}

// The host's scene: a camera and two cubes of side 2 about their xforms' origins, "mover" at the
// origin and "still" ten units along x, rendered interactively by an engine with the engine's
// own render world.
struct EngineCubeScene : ::testing::Test {
    // The kernel builds on the building thread alone: its own workers are not instrumented, so
    // the thread checker would read their joins as races.
    vessa::ScopedDeviceConfig oneThread{"threads=1"};
    vessa::testing::EngineWorldDoubles doubles;
    Scene host;
    Node world, moverXform, mover, stillXform, still;
    // What the meshes' inputs view.
    std::vector<math::Vec4u> faces = vessa::testing::cubeFaces();
    std::vector<math::Vec4u> squareFace{{0, 1, 2, 3}};
    std::vector<std::unique_ptr<std::vector<float3>>> points;
    Engine engine;

    void SetUp() override {
        ASSERT_TRUE(host.loadDefs("load-core-nodes-only"));
        Node settings = host.settings(true);
        world = host.world(true);
        const Node cameraXform = under(world, "xform", "cameraXform");
        setMatrix(cameraXform, math::Mat4d::translation(0, 0, -20));
        const Node camera = under(cameraXform, "camera", "camera");
        camera.input("lens") = host.createNode("thinLens", "lens");
        const Node sensor = host.createNode("sensor", "sensor");
        sensor.input("size") = math::Vec2d(36, 24);
        camera.input("sensor") = sensor;
        camera.input("resolution") = math::Vec2d(64, 48);
        settings.input("camera") = camera;
        settings.input("beautyPass") = host.createNode("beautyPass", "beauty");
        moverXform = under(world, "xform", "moverXform");
        setMatrix(moverXform, math::Mat4d::translation(0, 0, 0));
        mover = cube(moverXform, "mover");
        stillXform = under(world, "xform", "stillXform");
        setMatrix(stillXform, math::Mat4d::translation(10, 0, 0));
        still = cube(stillXform, "still");
    }
    void TearDown() override {
        engine.stop(true, true);
        engine = Engine();
    }

    Node under(const Node& parent, const char* type, const char* name) {
        Node made = host.createNode(type, name);
        EXPECT_TRUE(made.parentTo(parent)) << type;
        return made;
    }
    // A mesh leaf: a cube of side 2 `scale` about `centre`.
    Node cube(const Node& parent, const char* name, float scale = 1, float3 centre = {}) {
        Node mesh = under(parent, "mesh", name);
        reshape(mesh, scale, centre);
        return mesh;
    }
    // The mesh views new points: those of a cube of side 2 `scale` about `centre`.
    void reshape(Node mesh, float scale, float3 centre = {}) {
        auto& corners = points.emplace_back(std::make_unique<std::vector<float3>>());
        for (const float3& p : vessa::testing::cubeCorners())
            corners->push_back(p * scale + centre);
        MeshNodeScene::view(mesh.input("polygons"), faces, DataType::Vec4u);
        Input steps = mesh.input("steps");
        if (steps.inputCount() == 0) steps.appendElement();
        MeshNodeScene::view(steps.input(uint64(0)).input("points"), *corners, DataType::Pos3f);
    }

    // The mesh views a square of side 2 `half` about its origin, facing +z.
    void square(Node mesh, float half) {
        auto& corners =
            points.emplace_back(std::make_unique<std::vector<float3>>(std::vector<float3>{
                {-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}));
        MeshNodeScene::view(mesh.input("polygons"), squareFace, DataType::Vec4u);
        Input steps = mesh.input("steps");
        if (steps.inputCount() == 0) steps.appendElement();
        MeshNodeScene::view(steps.input(uint64(0)).input("points"), *corners, DataType::Pos3f);
    }

    impl::Engine& body() { return implOf(engine); }
    bool startRendering() {
        engine.enableInteractiveMode();
        const uint64 starts = doubles.solverStarts();
        return engine.loadScene(host) && engine.start() && doubles.startedAfter(starts);
    }
    // Makes the changes as one edit, and waits for the render to start again after the merge.
    bool edit(const std::function<void()>& changes) {
        const uint64 starts = doubles.solverStarts();
        body().onBeginEventGroup();
        changes();
        body().onEndEventGroup();
        return doubles.startedAfter(starts);
    }
    vessa::Scene& rendered() { return doubles.scene(); }
    // The surface the render world made for the leaf of that name; null when none.
    const vessa::Surface* surfaceOf(const char* leaf) {
        const auto* entry = rendered().surfaceMap.find(rendered().sdkScene.findNode(leaf));
        return entry ? entry->value : nullptr;
    }
};

}  // namespace qm::vessa_sdk::testing

// An engine scene over an SDK scene with the built-in definitions and the geometry and light
// types the surface factory tells apart that they lack yet, for the tests of surfaces, instances
// and pruning.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/engine/path_instances.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/mesh_node_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {

constexpr const char* kGeometryTypes = R"({
    "instancer": {"bases": ["xform"]},
    "oddGeometry": {"bases": ["geometry"]},
    "oddMaterial": {"bases": ["material"]}
})";

// Registers a maker for every material class (through the engine-scene fixture) and gives the
// engine scene an SDK scene of its own with the geometry types.
struct GeometrySceneFixture : EngineSceneFixture {
    vessa_sdk::Scene sdk;
    vessa_sdk::Node world;

    void SetUp() override {
        EngineSceneFixture::SetUp();
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(sdk.parseDefs(kGeometryTypes));
        world = sdk.world(true);
        scene->sdkScene = sdk;
    }

    vessa_sdk::Node under(const vessa_sdk::Node& parent, const char* type, const char* name) {
        vessa_sdk::Node made = sdk.createNode(type, name);
        EXPECT_TRUE(made.parentTo(parent));
        return made;
    }
    static void setMatrix(const vessa_sdk::Node& xform, const math::Mat4d& matrix) {
        vessa_sdk::Input steps = xform["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        steps[uint64(0)]["xform"].setMat4(matrix);
    }
    // Hands the instancer `matrices` (kept alive by the caller) as its first step's instances.
    static void setInstances(const vessa_sdk::Node& instancer, std::vector<math::Mat4f>& matrices) {
        vessa_sdk::Input steps = instancer["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        vessa_sdk::Input step = steps[uint64(0)];
        vessa_sdk::Input instances =
            step.hasInput("instances") ? step["instances"]
                                       : step.createInput("instances", vessa_sdk::AttrType_Buffer);
        instances.setBuffer(BufRef{matrices.data(), DataType::Mat4f, matrices.size(), 0, 0, false});
    }
    // The surface the factory gives the node (with a fresh list of updated meshes).
    Surface* surfaceOf(const vessa_sdk::Node& node, bool* success = nullptr) {
        vessa_sdk::NodeVector updated;
        bool ok = true;
        Surface* surface = scene->surfaceFor(node, updated, ok);
        if (success) *success = ok;
        return surface;
    }
    // The factory and the geometry update for the first path to `leaf`.
    Surface* update(const vessa_sdk::Node& leaf, Material** material = nullptr) {
        vessa_sdk::NodeVector updated, invalid;
        bool ok = true;
        scene->surfaceFor(leaf, updated, ok);
        Material* made = nullptr;
        EXPECT_TRUE(scene->updateSurface(world.firstPathTo(leaf), invalid, updated, made, ok));
        if (material) *material = made;
        const auto* entry = scene->surfaceMap.find(leaf);
        return entry ? entry->value : nullptr;
    }
};

// A geometry scene whose instances are placed by the real instance code, with the keys it has
// seen and what it filed.
struct PlacedInstancesFixture : GeometrySceneFixture {
    std::vector<math::Mat4f> elements;  // an instancer's matrices, kept alive for its buffer
    UnseenKeys unseen;
    bool success = true;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        scene->fullRebuild = false;
    }
    // The path to `leaf` through `parent`, its direct parent.
    vessa_sdk::Path pathThrough(const vessa_sdk::Node& parent, const vessa_sdk::Node& leaf) const {
        for (const vessa_sdk::Path& path : world.pathsTo(leaf))
            if (path.parent(0) == parent) return path;
        return vessa_sdk::Path();
    }
    bool add(const vessa_sdk::Path& path, Material* material = nullptr, bool hasMaterial = false,
             const PartMaterialMap& parts = {}) {
        return scene->addPathInstances(path, unseen, material, parts, hasMaterial, success);
    }
    Instance* filed(uint64 key) const {
        const auto* entry = scene->instanceMap.find(key);
        return entry ? entry->value : nullptr;
    }
};

}  // namespace qm::vessa::testing

// A "mesh" node of a scene with the built-in definitions, placed under the world, for the tests
// of the mesh update: buffers and inputs set from plain lists, and the mesh updated from its path.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/shapes/mesh.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa::testing {

// A cube of side 2 about the origin: eight shared corners and six outward quads.
inline std::vector<float3> cubeCorners() {
    std::vector<float3> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    return p;
}
inline std::vector<math::Vec4u> cubeFaces() {
    return {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}

struct MeshNodeScene {
    vessa_sdk::Scene scene;
    vessa_sdk::Node world, node;
    // The buffers the node's inputs view.
    std::vector<float3> points, normals;
    std::vector<float2> uvs;
    std::vector<float4> tangents;
    std::vector<math::Vec4u> polygons;

    MeshNodeScene() {
        EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
        world = scene.world(true);
        node = scene.createNode("mesh", "shape");
        EXPECT_TRUE(node.parentTo(world));
    }
    ~MeshNodeScene() { scene.removeNode(node); }

    vessa_sdk::Input step() const {
        vessa_sdk::Input steps = node["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        return steps[uint64(0)];
    }
    template <class T>
    static void view(vessa_sdk::Input input, const std::vector<T>& values, DataType type) {
        input.setBuffer(BufRef{const_cast<T*>(values.data()), type, values.size(), 0, 0, false});
    }
    // Hands the node the current lists.
    void store() {
        view(node["polygons"], polygons, DataType::Vec4u);
        const vessa_sdk::Input s = step();
        view(s["points"], points, DataType::Pos3f);
        view(s["normals"], normals, DataType::Vec3f);
        view(s["uvs"], uvs, DataType::Vec2f);
        view(s["tangents"], tangents, DataType::Vec4f);
    }
    // An input the built-in type lacks, made on first use.
    vessa_sdk::Input extra(const char* name, vessa_sdk::AttrType type) {
        return node.hasInput(name) ? node.input(name) : node.createInput(name, type);
    }
    vessa_sdk::Input setting(const char* name, vessa_sdk::AttrType type) {
        vessa_sdk::Node settings = scene.settings(true);
        return settings.hasInput(name) ? settings.input(name) : settings.createInput(name, type);
    }
    vessa_sdk::Path path() const { return world.firstPathTo(node); }
    bool update(Mesh& mesh, bool interactive = false, const DisplacementFieldMaker& make = {}) {
        return mesh.createOrUpdate(path(), interactive, make);
    }
};

}  // namespace qm::vessa::testing

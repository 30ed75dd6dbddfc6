// An engine scene holding one mesh instance and the debug cylinder, for the tests of the debug
// markers. Each test program sets the drawing switches once, before the first test, since the
// engine reads them once per process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/shapes/cylinder_surface.h"
#include "core/testing/geometry_scene_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {

constexpr const char* kDebugMaterialNames[] = {"__r__mat__", "__g__mat__", "__b__mat__",
                                               "__y__mat__"};

// Sets the drawing switches; null unsets one.
inline void setDrawSwitches(const char* normals, const char* tangentFrames) {
    const auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    put("VESSA_DRAW_NORMALS", normals);
    put("VESSA_DRAW_TANGENT_FRAMES", tangentFrames);
}

struct DebugMarkerFixture : GeometrySceneFixture {
    static constexpr uint64 kMeshKey = 100;

    vessa_sdk::Node meshNode;
    std::vector<float3> points, normals;
    std::vector<float2> uvs;
    std::vector<float4> tangents;
    std::vector<math::Vec4u> polygons;
    // Column convention, translation in the last column.
    math::Mat4d placement = math::Mat4d::scale(1, 1, 1);
    Instance* meshInstance = nullptr;
    CylinderSurface* cylinder = nullptr;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        meshNode = under(world, "mesh", "shape");
        meshNode.createInput("flipNormals", vessa_sdk::AttrType_Bool);
        // The scene owns what sits in the debug cylinder's slot.
        cylinder = new CylinderSurface;
        cylinder->setSize(0.03f, 1);
        scene->surfaces[1] = cylinder;
    }

    // Two triangles of a square with a raised corner, as polygons repeating their third index.
    void twoTriangles() {
        points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
        polygons = {{0, 1, 2, 2}, {0, 2, 3, 3}};
    }
    // Places the mesh with the current buffers, under key kMeshKey.
    void placeMesh() {
        MeshNodeScene::view(meshNode["polygons"], polygons, DataType::Vec4u);
        vessa_sdk::Input steps = meshNode["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        const vessa_sdk::Input step = steps[uint64(0)];
        MeshNodeScene::view(step["points"], points, DataType::Pos3f);
        MeshNodeScene::view(step["normals"], normals, DataType::Vec3f);
        MeshNodeScene::view(step["uvs"], uvs, DataType::Vec2f);
        MeshNodeScene::view(step["tangents"], tangents, DataType::Vec4f);
        Surface* mesh = update(meshNode);
        ASSERT_NE(mesh, nullptr);
        meshInstance = scene->createInstance(world.firstPathTo(meshNode), kMeshKey, mesh, placement,
                                             scene->materials[0], {}, false, false);
    }
    // The instances made after the mesh's.
    std::vector<Instance*> markers() const {
        std::vector<Instance*> made;
        for (uint64 i = meshInstance->index + 1; i < scene->instances.size(); ++i)
            made.push_back(scene->instances[i]);
        return made;
    }
    // The name of the node of each marker's material.
    std::vector<std::string> markerColours() const {
        std::vector<std::string> names;
        for (const Instance* marker : markers())
            names.push_back(marker->material->node.name().buf());
        return names;
    }
    bool anyDebugNode() {
        for (const char* name : kDebugMaterialNames)
            if (sdk.findNode(name)) return true;
        return false;
    }
    // The marker's transform applied to a local point of the cylinder.
    static double3 place(const Instance& marker, const double3& local) {
        const double* m = marker.transform.m;
        return double3(m[0] * local.x + m[1] * local.y + m[2] * local.z + m[3],
                       m[4] * local.x + m[5] * local.y + m[6] * local.z + m[7],
                       m[8] * local.x + m[9] * local.y + m[10] * local.z + m[11]);
    }
};

}  // namespace qm::vessa::testing

/*
 * Runs drawDebugMarkers with both drawing switches on and checks the markers it adds along a
 * mesh's vertex normals. A test adjusts the arrays prepared by SetUp, calls placeMesh to turn them
 * into a mesh instance, draws, then reads the added instances back through markers(). Counts, keys
 * and colours are compared in C++, while marker transforms are written to a binary file and judged
 * by a Python script. The remaining cases cover what happens when a normal, all normals or the
 * debug cylinder is absent, and when a debug name is already taken.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/shapes/mesh.h"
#include "core/testing/debug_marker_test_support.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using Strings = std::vector<std::string>;

// Both switches are on: normal mode wins.
struct NormalMarkers : testing::DebugMarkerFixture {
    // The switches are read once per process, so they are set before the suite's first test;
    // changing them in a later test would have no effect.
    static void SetUpTestSuite() { testing::setDrawSwitches("1", "1"); }

    void SetUp() override {
        DebugMarkerFixture::SetUp();
        // A turned, scaled and moved mesh; normals along the axes take the other helper axis.
        placement = math::Mat4d(0, -2, 0, 5, 2, 0, 0, -1, 0, 0, 2, 3, 0, 0, 0, 1);
        twoTriangles();
        const float r = 1 / std::sqrt(3.f);
        normals = {{0, 0, 1}, {1, 0, 0}, {r, r, r}, {-1, 0, 0}};
    }
    // Checks the markers from `first` on against the oracle, for the vertices each one stands on.
    void expectOracleAgrees(uint64 first, const std::vector<uint32>& vertices, bool flip) {
        const std::vector<Instance*> made = markers();
        // The exact total matters twice: it catches surplus markers, and it keeps made[first + i]
        // in range below. With `first` 6 and six vertices, twelve markers must exist.
        ASSERT_EQ(made.size(), first + vertices.size());
        TempFolder folder;
        BinaryWriter out(folder / "markers.bin");
        // The field order is a contract with the script: point count, points, mesh transform, flip
        // flag, marker count, then vertex index, normal and marker transform per marker. A change
        // here needs the same change there.
        out.put(uint32(points.size())).put(points.data(), points.size());
        out.put(meshInstance->transform).put(uint32(flip)).put(uint32(vertices.size()));
        for (uint64 i = 0; i < vertices.size(); ++i)
            out.put(vertices[i]).put(normals[vertices[i]]).put(made[first + i]->baseTransform);
        // The file must be complete on disk before the script opens it.
        ASSERT_TRUE(out.close());
        EXPECT_EQ(
            runOracle(VESSA_ENGINE_TESTDATA, "debug_marker_oracle.py", folder / "markers.bin"), 0);
    }
};

TEST_F(NormalMarkers, EachTriangleGetsOneMarkerPerVertexNormal) {
    placeMesh();
    scene->drawDebugMarkers();
    const std::vector<Instance*> made = markers();
    ASSERT_EQ(made.size(), 6u);
    EXPECT_EQ(markerColours(), (Strings{"__r__mat__", "__g__mat__", "__b__mat__", "__r__mat__",
                                        "__g__mat__", "__b__mat__"}));
    for (uint64 i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->key, kMeshKey + 1 + i);
        EXPECT_EQ(made[i]->surface, cylinder);
        EXPECT_EQ(made[i]->path, meshInstance->path);
        EXPECT_EQ(scene->instanceMap.find(made[i]->key)->value, made[i]);
    }
    // Vertices 0 and 2 belong to both triangles and get a marker from each, which makes six
    // markers for four vertices.
    expectOracleAgrees(0, {0, 1, 2, 0, 2, 3}, false);

    // The debug materials are new "lambert" nodes of the engine's scene with their colours.
    const double expected[][3] = {{0.6, 0, 0}, {0, 0.6, 0}, {0, 0, 0.6}, {0.6, 0.6, 0}};
    // The fourth, yellow material is expected too, although triangles use just the first three:
    // the debug materials are made as a set.
    for (int i = 0; i < 4; ++i) {
        const vessa_sdk::Node node = sdk.findNode(testing::kDebugMaterialNames[i]);
        ASSERT_TRUE(node) << testing::kDebugMaterialNames[i];
        EXPECT_EQ(node.type(), "lambert");
        const math::Rgba colour = node["reflectance"].asRgba(false);
        EXPECT_EQ(colour.r, expected[i][0]);
        EXPECT_EQ(colour.g, expected[i][1]);
        EXPECT_EQ(colour.b, expected[i][2]);
        EXPECT_EQ(colour.a, 1);
    }
}

TEST_F(NormalMarkers, FlippedNormalsTurnTheMarkersAround) {
    placeMesh();
    // The normals handed to the script stay as stored; the flag alone tells it to expect reversed
    // markers.
    meshNode["flipNormals"].setBool(true);
    scene->drawDebugMarkers();
    expectOracleAgrees(0, {0, 1, 2, 0, 2, 3}, true);
}

TEST_F(NormalMarkers, QuadsGetFourColoursAndMixedMeshesKeepKeysInOrder) {
    points.push_back({2, 0, 0});
    normals.push_back({0, 1, 0});
    // A repeated last index makes a triangle, so this is a quad and a triangle: 4 + 3 = 7 markers.
    // Colours restart at red for the second polygon, while keys run on from kMeshKey + 1 to
    // kMeshKey + 7.
    polygons = {{0, 1, 2, 3}, {1, 4, 2, 2}};
    placeMesh();
    scene->drawDebugMarkers();
    EXPECT_EQ(markerColours(), (Strings{"__r__mat__", "__g__mat__", "__b__mat__", "__y__mat__",
                                        "__r__mat__", "__g__mat__", "__b__mat__"}));
    const std::vector<Instance*> made = markers();
    for (uint64 i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->key, kMeshKey + 1 + i);
    expectOracleAgrees(0, {0, 1, 2, 3, 1, 4, 2}, false);
}

TEST_F(NormalMarkers, AnExistingNodeOfADebugNameIsUsedAsItIs) {
    const vessa_sdk::Node red = sdk.createNode("sphere", "__r__mat__");
    placeMesh();
    scene->drawDebugMarkers();
    ASSERT_EQ(markers().size(), 6u);
    EXPECT_EQ(markers()[0]->material->node, red);
    EXPECT_EQ(sdk.findNode("__r__mat__").type(), "sphere");
    EXPECT_EQ(sdk.findNode("__g__mat__").type(), "lambert");
}

TEST_F(NormalMarkers, EveryBuildAddsMarkersAgain) {
    placeMesh();
    scene->drawDebugMarkers();
    scene->drawDebugMarkers();
    expectOracleAgrees(6, {0, 1, 2, 0, 2, 3}, false);
    // Later builds find the debug nodes rather than making new ones.
    EXPECT_EQ(markers()[0]->material, markers()[6]->material);
}

TEST_F(NormalMarkers, WithoutVertexNormalsNothingIsDrawn) {
    // A mesh node always gets normals; a mesh left without them stands for one that has none.
    placeMesh();
    // This empties the surface's array and leaves the node's alone, so it has to come after
    // placeMesh.
    static_cast<Mesh*>(meshInstance->surface)->normals.release();
    scene->drawDebugMarkers();
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(anyDebugNode());
}

TEST_F(NormalMarkers, ALengthlessNormalIsSkippedWithoutShiftingLaterKeys) {
    normals[1] = {0, 0, 0};
    placeMesh();
    scene->drawDebugMarkers();
    const std::vector<Instance*> made = markers();
    // Vertex 1 occurs once in the six corners, so one marker is dropped. Its key, kMeshKey + 2,
    // stays unused and the next marker still gets kMeshKey + 3.
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0]->key, kMeshKey + 1);
    EXPECT_EQ(made[1]->key, kMeshKey + 3);
    for (const Instance* marker : made) EXPECT_TRUE(marker->finiteTransform());
}

TEST_F(NormalMarkers, WithoutTheDebugCylinderTheBuildSaysSo) {
    placeMesh();
    delete scene->surfaces[1];
    // The scene deletes surface slots 0 and 1 itself when it is cleared, so a pointer left here
    // would be deleted twice.
    scene->surfaces[1] = nullptr;
    const std::string log = logOf([&] { scene->drawDebugMarkers(); });
    EXPECT_NE(log.find("debug cylinder"), std::string::npos) << log;
    EXPECT_TRUE(markers().empty());
}

}  // namespace
}  // namespace qm::vessa

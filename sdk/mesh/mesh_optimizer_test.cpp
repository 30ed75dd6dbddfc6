/*
 * Checks the mesh optimizer on small hand-made meshes, on a cube and on a large random mesh. The
 * usual path is to fill a mesh's buffers through MeshNode, run the optimizer, then read the
 * buffers back and compare them with written-out values, with a copy taken before the run, or with
 * the answer of a Python script. The cases cover the triangle conversion, welding, trimming and
 * cleaning, the "optimized" flag, and the meshes whose buffers must stay as they are. The last
 * test goes through the exported functions instead of optimizeMeshes.
 */
#include "sdk/mesh/mesh_optimizer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/mesh_tools.h"
#include "sdk/testing/hierarchy_test_support.h"
#include "sdk/testing/mesh_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace {

using qm::DataType;
using qm::uint32;
using qm::math::Vec3u;
using qm::math::Vec4u;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;
using qm::vessa_sdk::testing::MeshNode;
using qm::vessa_sdk::testing::SceneGraph;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// GoogleTest builds a new fixture, and so a new graph, for each test, which is why many tests can
// name their mesh "m".
struct MeshOptimizerTest : ::testing::Test {
    SceneGraph graph;

    MeshNode mesh(const char* name) { return MeshNode{graph.node("mesh", name)}; }
    // Returns the verdict on the whole list: one mesh that fails its check makes it false, even if
    // the others were handled.
    static bool optimize(std::initializer_list<MeshNode> meshes) {
        NodeVector list;
        for (const MeshNode& m : meshes) list.push_back(Node(m.node));
        return impl::optimizeMeshes(list);
    }
    // Four points, of which the last repeats the first, over two triangles.
    MeshNode quadWithRepeatedCorner(const char* name) {
        MeshNode m = mesh(name);
        // A triangle is a quad with its last index repeated. Point 3 lies on point 0, so a weld
        // leaves three points and both triangles then start at the same vertex.
        m.polygons({{0, 1, 2, 2}, {3, 2, 1, 1}});
        m.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
        return m;
    }
};

TEST_F(MeshOptimizerTest, TrianglesBecomePolygonsAndAreWeldedInTheSameCall) {
    MeshNode m = mesh("m");
    m.triangles({{0, 1, 2}, {4, 2, 3}});
    // Ordered by x, then y, the distinct points are (0,0,0), (0,1,0), (1,0,0) and (1,1,0). Old
    // indices 1 and 2 therefore trade places, 3 stays and 4 becomes 0, which turns triangle (4, 2,
    // 3) into (0, 1, 3, 3).
    m.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0});
    EXPECT_TRUE(optimize({m}));
    EXPECT_EQ(m.input("triangles"), nullptr);
    // Point 4 repeats point 0; the vertices come in the order of their positions.
    EXPECT_EQ(m.polygonList(), (std::vector<Vec4u>{{0, 2, 1, 1}, {0, 1, 3, 3}}));
    EXPECT_EQ(m.floatList(0, "points").size(), 4u * 3);
    EXPECT_TRUE(m.optimized());
}

TEST_F(MeshOptimizerTest, PolygonsWinOverTriangles) {
    MeshNode m = mesh("m");
    m.polygons({{0, 1, 2, 2}});
    // Index 3 is past the three points, but with polygons present the triangle list is neither
    // converted nor removed, so it must come back byte for byte.
    m.triangles({{0, 1, 3}});
    m.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    const auto triangles = qm::vessa_sdk::testing::bufferBytes(m.input("triangles"));
    EXPECT_TRUE(optimize({m}));
    EXPECT_EQ(qm::vessa_sdk::testing::bufferBytes(m.input("triangles")), triangles);
    // No two points agree here, and the vertices keep their order; sorting them by position would
    // have swapped 1 and 2.
    EXPECT_EQ(m.polygonList(), (std::vector<Vec4u>{{0, 1, 2, 2}}));
}

TEST_F(MeshOptimizerTest, ASecondRunChangesNothing) {
    MeshNode m = quadWithRepeatedCorner("m");
    // The normals and UVs of points 0 and 3 agree as well; a difference in either would keep the
    // two vertices apart.
    m.floats(0, "normals", DataType::Vec3f, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    m.floats(0, "uvs", DataType::Vec2f, {0, 0, 1, 0, 0, 1, 0, 0});
    EXPECT_TRUE(optimize({m}));
    const auto first = m.allBuffers();
    EXPECT_EQ(m.polygonList(), (std::vector<Vec4u>{{0, 2, 1, 1}, {0, 1, 2, 2}}));
    // This run stops at the "optimized" flag, before any weld is tried.
    EXPECT_TRUE(optimize({m}));
    EXPECT_EQ(m.allBuffers(), first);
    // Cleared, the flag lets the optimizer in again, which finds nothing left to weld.
    m.node->inputByName("optimized")->setBool(false);
    EXPECT_TRUE(optimize({m}));
    EXPECT_EQ(m.allBuffers(), first);
}

TEST_F(MeshOptimizerTest, MotionStepsAreOnlyFlagged) {
    MeshNode m = quadWithRepeatedCorner("m");
    // Point 3 repeats point 0 in this step too. Even a repeat shared by both steps is left alone,
    // because the optimizer welds only a mesh with exactly one step, yet it sets the flag before
    // it counts them.
    m.floats(1, "points", DataType::Pos3f, {0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1});
    const auto before = m.allBuffers();
    EXPECT_TRUE(optimize({m}));
    EXPECT_TRUE(m.optimized());
    EXPECT_EQ(m.allBuffers(), before);
}

// A cube whose six quads have points of their own: each corner three times.
struct Cube {
    // Three floats per vertex in both lists, in step with each other; `quads` indexes the
    // vertices, not the floats.
    std::vector<float> points, normals;
    std::vector<Vec4u> quads;

    explicit Cube(bool faceNormals) {
        // The bits of a corner number are its x, y and z: corner 5 is binary 101, the point (1, 0,
        // 1). The rows follow the order of `faceNormal`, so the first row holds the four corners
        // with x = 0 and goes with the normal (-1, 0, 0).
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        const float faceNormal[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                        {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            // Counted before this face adds its points, so face 2 gets the vertices 8 to 11.
            const auto first = static_cast<uint32>(points.size() / 3);
            quads.push_back(Vec4u(first, first + 1, first + 2, first + 3));
            for (const int corner : faces[f]) {
                const float p[3] = {float(corner >> 2 & 1), float(corner >> 1 & 1),
                                    float(corner & 1)};
                points.insert(points.end(), p, p + 3);
                const float shared[3] = {0, 0, 1};
                const float* n = faceNormals ? faceNormal[f] : shared;
                normals.insert(normals.end(), n, n + 3);
            }
        }
    }
};

TEST_F(MeshOptimizerTest, CubeCornersWeldWhenTheirNormalsAgree) {
    for (const bool faceNormals : {true, false}) {
        SCOPED_TRACE(faceNormals ? "a normal per face" : "one normal");
        const Cube cube(faceNormals);
        MeshNode m = mesh(faceNormals ? "faces" : "shared");
        m.polygons(cube.quads);
        m.floats(0, "points", DataType::Pos3f, cube.points);
        m.floats(0, "normals", DataType::Vec3f, cube.normals);
        EXPECT_TRUE(optimize({m}));
        const std::vector<float> points = m.floatList(0, "points");
        // Three faces meet at a corner. With a normal per face its three vertices differ and all
        // 24 stay; with one shared normal they fall together and 8 are left.
        EXPECT_EQ(points.size(), (faceNormals ? 24u : 8u) * 3);
        EXPECT_EQ(m.floatList(0, "normals").size(), points.size());
        // Every polygon corner names the position it named before.
        const std::vector<Vec4u> quads = m.polygonList();
        // An assertion rather than an expectation, since the loop below indexes both lists by the
        // same `q`.
        ASSERT_EQ(quads.size(), cube.quads.size());
        for (size_t q = 0; q < quads.size(); ++q) {
            const uint32 before[4] = {cube.quads[q].x, cube.quads[q].y, cube.quads[q].z,
                                      cube.quads[q].w};
            const uint32 after[4] = {quads[q].x, quads[q].y, quads[q].z, quads[q].w};
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(points[after[k] * 3 + c], cube.points[before[k] * 3 + c]);
        }
    }
}

// The vertices of a mesh as rows of floats: position, normal, then the UVs and the tangents of
// every UV channel.
std::vector<float> vertexRows(const MeshNode& m, uint32 uvChannels) {
    const std::vector<float> points = m.floatList(0, "points");
    const std::vector<float> normals = m.floatList(0, "normals");
    const std::vector<float> uvs = m.floatList(0, "uvs");
    const std::vector<float> tangents = m.floatList(0, "tangents");
    std::vector<float> rows;
    // A row has 6 + 6 * uvChannels floats. The channels of a vertex lie side by side in the UV and
    // tangent lists, so with two channels vertex 3 has its UVs at floats 12 to 15. Each list must
    // cover every point, or the slices would run past its end.
    for (size_t v = 0; v < points.size() / 3; ++v) {
        rows.insert(rows.end(), &points[v * 3], &points[v * 3 + 3]);
        rows.insert(rows.end(), &normals[v * 3], &normals[v * 3 + 3]);
        rows.insert(rows.end(), &uvs[v * 2 * uvChannels], &uvs[(v + 1) * 2 * uvChannels]);
        rows.insert(rows.end(), &tangents[v * 4 * uvChannels], &tangents[(v + 1) * 4 * uvChannels]);
    }
    return rows;
}

std::vector<uint32> indexList(const std::vector<Vec4u>& polygons) {
    std::vector<uint32> indices;
    for (const Vec4u& p : polygons) indices.insert(indices.end(), {p.x, p.y, p.z, p.w});
    return indices;
}

// A random mesh of which 5 % of the vertices repeat an earlier one, and as many more only its
// position, welds to exactly the distinct vertices numpy finds.
TEST_F(MeshOptimizerTest, WeldMatchesNumpyUnique) {
    // The vertex count must be a multiple of 4, because the quads below take the shuffled indices
    // four at a time.
    constexpr uint32 kVertices = 4000, kUvChannels = 2;
    // The fixed seed repeats the same mesh on every run with the same standard library.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<float> points, normals, uvs, tangents;
    // Repeats are copied from the lists themselves, which must not move meanwhile.
    points.reserve(kVertices * 3);
    normals.reserve(kVertices * 3);
    uvs.reserve(kVertices * 2 * kUvChannels);
    tangents.reserve(kVertices * 4 * kUvChannels);
    // Appends `n` floats, copied from `copy` or, when that is null, newly drawn.
    const auto add = [&](std::vector<float>& list, size_t n, const float* copy) {
        for (size_t k = 0; k < n; ++k) list.push_back(copy ? copy[k] : unit(random));
    };
    for (uint32 v = 0; v < kVertices; ++v) {
        const int roll = percent(random);
        const uint32 earlier = v > 0 ? uint32(random() % v) : 0;
        // Rolls 0 to 4 repeat a whole vertex and rolls 5 to 9 only its position, which must not
        // weld. Vertex 0 has nothing to repeat, and `v > 0` above also keeps the remainder from
        // dividing by zero. The earlier vertex may itself be a repeat, so more than two can be
        // equal.
        const bool repeat = v > 0 && roll<5, samePlace = v> 0 && roll >= 5 && roll < 10;
        add(points, 3, repeat || samePlace ? &points[earlier * 3] : nullptr);
        add(normals, 3, repeat ? &normals[earlier * 3] : nullptr);
        add(uvs, 2 * kUvChannels, repeat ? &uvs[earlier * 2 * kUvChannels] : nullptr);
        add(tangents, 4 * kUvChannels, repeat ? &tangents[earlier * 4 * kUvChannels] : nullptr);
    }
    // Quads over a shuffle of all vertices, so each is used.
    std::vector<uint32> order(kVertices);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Vec4u> quads;
    for (uint32 q = 0; q < kVertices; q += 4)
        quads.push_back(Vec4u(order[q], order[q + 1], order[q + 2], order[q + 3]));

    MeshNode m = mesh("m");
    m.polygons(quads);
    m.floats(0, "points", DataType::Pos3f, points);
    m.floats(0, "normals", DataType::Vec3f, normals);
    // There are kUvChannels elements per vertex here, 8000 for 4000 points, and likewise for the
    // tangents.
    m.floats(0, "uvs", DataType::Vec2f, uvs);
    m.floats(0, "tangents", DataType::Vec4f, tangents);
    const std::vector<float> before = vertexRows(m, kUvChannels);
    EXPECT_TRUE(optimize({m}));
    // Makes sure that something was welded, so the script does not merely compare an untouched
    // mesh with itself.
    EXPECT_LT(m.floatList(0, "points").size(), points.size());

    qm::testing::TempFolder folder;
    using qm::vessa_sdk::testing::writeElements;
    writeElements(folder / "before.f32", before);
    writeElements(folder / "after.f32", vertexRows(m, kUvChannels));
    writeElements(folder / "before.u32", indexList(quads));
    writeElements(folder / "after.u32", indexList(m.polygonList()));
    // The float files are flat, so the row width, 18 floats for two channels, goes along as
    // decimal text.
    const std::string width = std::to_string(6 + 6 * kUvChannels);
    writeElements(folder / "width.txt", std::vector<char>(width.begin(), width.end()));
    EXPECT_EQ(qm::vessa_sdk::testing::pythonOracle("mesh/weld_oracle.py", folder.path()), "ok\n");
}

TEST_F(MeshOptimizerTest, UnusedPointsAreTrimmedAndCoordinatesCleaned) {
    MeshNode m = mesh("m");
    m.polygons({{0, 1, 3, 3}});
    // The largest index is 3, so four points stay. Coordinates are limited to 1e9 either way and
    // NaN becomes 0: -2e9 turns into -1e9 and 3e9 into 1e9.
    m.floats(0, "points", DataType::Pos3f, {-2e9f, 1, kNaN, 3e9f, 2, 3, 7, 7, 7, 4, 5, 6, 8, 8, 8});
    m.floats(0, "normals", DataType::Vec3f, {0, 0, 1, 0, 0, 1, 0, 0, 1, kNaN, 0, 1, 0, 0, 1});
    EXPECT_TRUE(optimize({m}));
    // Point 2 is not used: it keeps zero coordinates; point 4 lies past the last index.
    EXPECT_EQ(m.floatList(0, "points"),
              (std::vector<float>{-1e9f, 1, 0, 1e9f, 2, 3, 0, 0, 0, 4, 5, 6}));
    EXPECT_EQ(m.floatList(0, "normals"), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(MeshOptimizerTest, AFailedCheckFailsTheRunWhileTheOthersAreHandled) {
    MeshNode good = quadWithRepeatedCorner("good");
    MeshNode bad = mesh("bad");
    // Index 5 is past the three points, which makes the mesh check fail.
    bad.polygons({{0, 1, 2, 5}});
    bad.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    MeshNode also = quadWithRepeatedCorner("also");
    const auto badBefore = bad.allBuffers();
    EXPECT_FALSE(optimize({good, bad, also}));
    // The flag is set only after the check has passed, so a failed mesh stays unmarked.
    EXPECT_FALSE(bad.optimized());
    EXPECT_EQ(bad.allBuffers(), badBefore);
    for (const MeshNode& m : {good, also}) {
        EXPECT_TRUE(m.optimized());
        EXPECT_EQ(m.floatList(0, "points").size(), 3u * 3);
    }
    // With no nodes there is nothing that could fail, so the result is true.
    EXPECT_TRUE(optimize({}));
}

// Meshes drawn as something else skip the mesh check; broken buffers are left as they are.
TEST_F(MeshOptimizerTest, UncheckedMeshesWithBrokenBuffersAreLeftUnwelded) {
    // Each edit breaks a mesh that would otherwise lose its repeated corner, so unchanged buffers
    // show that the weld was refused and not that it had nothing to do.
    const std::vector<std::pair<const char*, std::function<void(MeshNode&)>>> cases = {
        {"an index past the points",
         [](MeshNode& m) {
             m.polygons({{0, 1, 2, 7}, {3, 2, 1, 1}});
         }},
        {"empty polygons", [](MeshNode& m) { m.polygons({}); }},
        {"the largest index",
         [](MeshNode& m) {
             // Adding one to this index in 32 bits gives 0, so a vertex count formed that way
             // would look like an empty mesh.
             m.polygons({{0, 1, 2, 0xFFFFFFFFu}});
         }},
        {"too few normals",
         [](MeshNode& m) {
             // Two normals for four vertices.
             m.floats(0, "normals", DataType::Vec3f, {0, 0, 1, 0, 0, 1});
         }},
        {"points of another kind",
         [](MeshNode& m) {
             // The old input goes first, so that its name can return with another type.
             m.step(0)->removeInput("points");
             m.step(0)->createInput("points", AttrType_String)->setString("none");
         }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        MeshNode m = quadWithRepeatedCorner(name);
        m.node->createInput("renderAs", AttrType_String)->setString("proxy");
        edit(m);
        const auto before = m.allBuffers();
        EXPECT_TRUE(optimize({m}));
        // Marked all the same: the flag is set before the weld, and the weld's outcome does not
        // change the result.
        EXPECT_TRUE(m.optimized());
        EXPECT_EQ(m.allBuffers(), before);
    }
}

TEST_F(MeshOptimizerTest, ExportsSkipNullNodes) {
    MeshNode m = quadWithRepeatedCorner("m");
    // A null entry becomes a null handle, which counts as no mesh and so passes.
    qm::vessa_sdk::interfaces::INode* nodes[] = {nullptr, m.node, nullptr};
    EXPECT_TRUE(EngineOptimizeMeshes(nodes, 3));
    EXPECT_TRUE(m.optimized());
    // With a null list the count of 5 is ignored and no entry is read.
    EXPECT_TRUE(EngineOptimizeMeshes(nullptr, 5));
    EXPECT_TRUE(EngineOptimizeMesh(nullptr));
    MeshNode bad = mesh("bad");
    // This mesh was given neither polygons nor points, so its check fails and the single-node
    // export reports it.
    EXPECT_FALSE(EngineOptimizeMesh(bad.node));
    // Hosts and importers find both by their plain names.
    for (const char* name : {"EngineOptimizeMesh", "EngineOptimizeMeshes"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

}  // namespace

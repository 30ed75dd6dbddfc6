// Smoothing, displacement and subdivision of meshes whose results are known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "core/shapes/mesh_subdivision.h"
#include "core/testing/mesh_node_test_support.h"
#include "core/testing/mesh_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/test_support.h"
#include "nodes/testing/mesh_test_support.h"

namespace qm::vessa {
namespace {

using testing::fill;

void load(Mesh& mesh, const std::vector<float3>& points, const std::vector<math::Vec4u>& quads) {
    ASSERT_TRUE(mesh.points.create(points.size()));
    std::copy(points.begin(), points.end(), mesh.points.data());
    ASSERT_TRUE(mesh.quads.create(quads.size()));
    std::copy(quads.begin(), quads.end(), mesh.quads.data());
}

// The cube with separate corners per face: four points of its own for each of the six quads.
void separateCube(Mesh& mesh) {
    const std::vector<float3> corners = testing::cubeCorners();
    std::vector<float3> points;
    std::vector<math::Vec4u> quads;
    for (const math::Vec4u& f : testing::cubeFaces()) {
        const uint32 first = uint32(points.size());
        for (uint32 i : {f.x, f.y, f.z, f.w}) points.push_back(corners[i]);
        quads.emplace_back(first, first + 1, first + 2, first + 3);
    }
    load(mesh, points, quads);
}

void sharedCube(Mesh& mesh) {
    load(mesh, testing::cubeCorners(), testing::cubeFaces());
}

constexpr float kSmoothAngle = 0.6981317f + 1e-4f;

// ---- Smoothing ----

TEST(MeshSmoothing, ACubeKeepsOneNormalPerFaceAtEveryCorner) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared corners" : "corners per face");
        Mesh mesh;
        shared ? sharedCube(mesh) : separateCube(mesh);
        ASSERT_TRUE(mesh.updateSmoothNormals(kSmoothAngle));
        // Eight shared corners gain two vertices each; separate ones need none.
        EXPECT_EQ(mesh.points.size(), 24u);
        Vector<float3> faceNormals;
        ASSERT_TRUE(mesh.computePerFaceNormals(faceNormals));
        std::set<uint32> used;
        for (uint64 j = 0; j < mesh.quads.size(); ++j) {
            const math::Vec4u& q = mesh.quads[j];
            for (uint32 v : {q.x, q.y, q.z, q.w}) {
                ASSERT_LT(v, mesh.points.size());
                EXPECT_EQ(mesh.normals[v], faceNormals[j]);
                used.insert(v);
            }
        }
        EXPECT_EQ(used.size(), 24u);
    }
}

TEST(MeshSmoothing, ASmoothSphereMakesNoVerticesAndFollowsTheAnalyticNormals) {
    const vessa_sdk::testing::MeshBuffers sphere = vessa_sdk::testing::uvSphere(48, 24);
    Mesh mesh;
    load(mesh, sphere.points, sphere.polygons);
    ASSERT_TRUE(mesh.updateSmoothNormals(kSmoothAngle));
    EXPECT_EQ(mesh.points.size(), sphere.points.size());
    // Neighbouring faces differ by the 7.5 degree step; their weighted mean lies within it.
    const float bound = std::cos(7.5f * 3.14159265f / 180);
    for (uint64 v = 0; v < mesh.points.size(); ++v)
        EXPECT_GT(float3::dot(mesh.normals[v], mesh.points[v]), bound) << v;
}

TEST(MeshSmoothing, ASplitTriangleCornerKeepsItsFourthIndexEqualToTheThird) {
    // A tent of two triangles meeting at 90 degrees along the edge 0-1.
    Mesh mesh;
    fill(mesh.points, {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0), float3(0, 0, 1)});
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 2), math::Vec4u(1, 0, 3, 3)});
    ASSERT_TRUE(mesh.updateSmoothNormals(kSmoothAngle));
    EXPECT_EQ(mesh.points.size(), 6u);
    for (const math::Vec4u& q : mesh.quads) EXPECT_EQ(q.w, q.z);
    // The 0-1 edge is hard: the second face's copies take its normal.
    EXPECT_EQ(mesh.normals[mesh.quads[1].x], float3(0, 1, 0));
    EXPECT_EQ(mesh.normals[mesh.quads[0].y], float3(0, 0, 1));
}

// ---- Displacement ----

// A constant offset, counting its evaluations.
struct ConstantField : DisplacementField {
    float3 offset;
    int evaluations = 0;
    explicit ConstantField(const float3& o) : offset(o) {}
    float3 at(const float2*, const float3&, const Frame&) override {
        ++evaluations;
        return offset;
    }
};

TEST(MeshDisplacement, EveryVertexMovesOnceItsPositionMovesAndSeamsStayTogether) {
    const vessa_sdk::testing::MeshBuffers sphere = vessa_sdk::testing::uvSphere(16, 8);
    Mesh mesh;
    load(mesh, sphere.points, sphere.polygons);
    mesh.settings.displace = true;
    ConstantField field(float3(0.25f, -0.5f, 2));
    bool normalsUpdated = true;
    ASSERT_TRUE(mesh.displace(field, normalsUpdated));
    EXPECT_FALSE(normalsUpdated);  // the mesh had no normals to rebuild
    // The seam column repeats the first: one evaluation per distinct position.
    EXPECT_EQ(field.evaluations, int(sphere.points.size()) - 7);
    for (uint64 v = 0; v < mesh.points.size(); ++v)
        EXPECT_EQ(mesh.points[v], sphere.points[v] + field.offset) << v;
}

TEST(MeshDisplacement, WithNormalsTheNormalsAreRebuiltAfterMoving) {
    Mesh mesh;
    sharedCube(mesh);
    ASSERT_TRUE(mesh.normals.create(8));
    std::fill_n(mesh.normals.data(), 8, float3(0, 0, 1));
    mesh.settings.displace = true;
    mesh.settings.smoothAngle = kSmoothAngle;
    ConstantField field(float3(0, 0, 0));
    bool normalsUpdated = false;
    ASSERT_TRUE(mesh.displace(field, normalsUpdated));
    EXPECT_TRUE(normalsUpdated);
    EXPECT_EQ(mesh.points.size(), 24u);
}

// ---- Subdivision ----

struct MeshSubdivision : ::testing::Test, testing::MeshNodeScene {
    MeshSubdivision() {
        points = testing::cubeCorners();
        polygons = testing::cubeFaces();
        store();
    }
    Mesh mesh;
};

using Position = std::tuple<float, float, float>;

TEST_F(MeshSubdivision, ACubeAtLevelOneHasTheCatmullClarkPoints) {
    node["subdivision"]["level"].setInt(1);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.quads.size(), 24u);
    // Face points are the faces' centres; an edge point is the mean of the edge's ends and its
    // two face points, (0, 3/4, 3/4); a corner moves to (Q + 2R + (n - 3)S)/n = 5/9 with n = 3,
    // Q = 1/3, R = 2/3, S = 1 along each axis.
    std::vector<float3> expected;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.f, 1.f}) {
            float3 face(0, 0, 0);
            (axis == 0 ? face.x : axis == 1 ? face.y : face.z) = sign;
            expected.push_back(face);
            for (float a : {-0.75f, 0.75f})
                for (float b : {-0.75f, 0.75f})
                    if (sign > 0)
                        expected.push_back(axis == 0   ? float3(0, a, b)
                                           : axis == 1 ? float3(a, 0, b)
                                                       : float3(a, b, 0));
        }
    for (const float3& corner : testing::cubeCorners()) expected.push_back(corner * (5.0f / 9));
    // Smoothing afterwards splits vertices at hard edges; their positions are the refined ones.
    std::set<Position> positions;
    for (const math::Vec4u& q : mesh.quads)
        for (uint32 v : {q.x, q.y, q.z, q.w})
            positions.emplace(mesh.points[v].x, mesh.points[v].y, mesh.points[v].z);
    ASSERT_EQ(positions.size(), expected.size());
    for (const Position& each : positions) {
        const float3 p(std::get<0>(each), std::get<1>(each), std::get<2>(each));
        const bool known = std::any_of(expected.begin(), expected.end(), [&](const float3& e) {
            return std::fabs(p.x - e.x) < 1e-6f && std::fabs(p.y - e.y) < 1e-6f &&
                   std::fabs(p.z - e.z) < 1e-6f;
        });
        EXPECT_TRUE(known) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(MeshSubdivision, ACubeAtLevelTwoMatchesTheReferenceRules) {
    node["subdivision"]["level"].setInt(2);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.quads.size(), 96u);
    std::set<Position> positions;
    for (const float3& p : mesh.points) positions.emplace(p.x, p.y, p.z);
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "cube.bin");
    for (const Position& p : positions)
        out.put(std::get<0>(p)).put(std::get<1>(p)).put(std::get<2>(p));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_SHAPES_TESTDATA, "subdivision_oracle.py",
                                     "cube 2 " + (folder / "cube.bin")),
              0);
}

TEST_F(MeshSubdivision, LoopSubdividesAsCatmullClark) {
    node["subdivision"]["level"].setInt(1);
    ASSERT_TRUE(update(mesh));
    std::vector<float3> catmark(mesh.points.data(), mesh.points.data() + mesh.points.size());
    node["subdivision"]["scheme"].setString("loop");
    Mesh loop;
    ASSERT_TRUE(update(loop));
    ASSERT_EQ(loop.points.size(), catmark.size());
    EXPECT_TRUE(std::equal(catmark.begin(), catmark.end(), loop.points.data()));
}

TEST_F(MeshSubdivision, AUvSeamSplitsVerticesOfOnePosition) {
    // Two quads side by side whose shared edge has other UVs on either side.
    points = {float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0),
              float3(1, 0, 0), float3(2, 0, 0), float3(2, 1, 0), float3(1, 1, 0)};
    polygons = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    uvs = {float2(0, 0), float2(1, 0), float2(1, 1), float2(0, 1),
           float2(5, 0), float2(6, 0), float2(6, 1), float2(5, 1)};
    store();
    node["subdivision"]["level"].setInt(1);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.quads.size(), 8u);
    ASSERT_EQ(mesh.uvs.size(), mesh.points.size());
    // The welded edge holds three refined vertices, each split in two.
    std::set<Position> positions;
    for (const float3& p : mesh.points) positions.emplace(p.x, p.y, p.z);
    EXPECT_EQ(mesh.points.size(), positions.size() + 3);
    for (uint64 v = 0; v < mesh.points.size(); ++v) {
        const float u = mesh.uvs[v].x;
        EXPECT_TRUE(u <= 1 || u >= 5) << v;  // no UV blends across the seam
    }
}

TEST_F(MeshSubdivision, ATriangleMakesThreeQuadsAndTangentsRideAlong) {
    points = {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0)};
    polygons = {{0, 1, 2, 2}};
    uvs = {float2(0, 0), float2(1, 0), float2(0, 1)};
    tangents = {float4(1, 0, 0, 1), float4(1, 0, 0, 1), float4(1, 0, 0, 1)};
    store();
    node["subdivision"]["level"].setInt(1);
    node["subdivision"]["scheme"].setString("bilinear");
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.settings.appliedLevel, 1u);
    EXPECT_EQ(mesh.quads.size(), 3u);
    ASSERT_EQ(mesh.tangents.size(), mesh.points.size());
    ASSERT_EQ(mesh.uvs.size(), mesh.points.size());
    for (uint64 v = 0; v < mesh.points.size(); ++v) {
        EXPECT_EQ(mesh.tangents[v], float4(1, 0, 0, 1)) << v;
        // Bilinear refinement of a flat triangle keeps each UV at its position.
        EXPECT_NEAR(mesh.uvs[v].x, mesh.points[v].x, 1e-6) << v;
        EXPECT_NEAR(mesh.uvs[v].y, mesh.points[v].y, 1e-6) << v;
    }
}

TEST_F(MeshSubdivision, BoundaryAndUvOptionsReachTheRefinement) {
    // One flat unit quad whose UVs are its positions, refined once: where its corner at the
    // origin goes and which UV it keeps say which rules applied.
    points = {float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0)};
    polygons = {{0, 1, 2, 3}};
    uvs = {float2(0, 0), float2(1, 0), float2(1, 1), float2(0, 1)};
    store();
    struct Case {
        const char* boundary;
        const char* uvRule;
        float corner;  // x and y of the corner's refined position
        float uv;      // u and v at that corner
    };
    // A sharp corner stays; a smooth one moves to 3/4 of itself and 1/8 of each neighbour. UVs
    // linear at corners keep the corner's own; UVs smoothed everywhere move as a smooth corner.
    for (const Case& c :
         {Case{"edgesAndCorners", "all", 0.f, 0.f}, Case{"edgesOnly", "all", 0.125f, 0.f},
          Case{"edgesOnly", "cornersOnly", 0.125f, 0.f},
          Case{"edgesOnly", "none", 0.125f, 0.125f}}) {
        SCOPED_TRACE(std::string(c.boundary) + " " + c.uvRule);
        node["subdivision"]["level"].setInt(1);
        node["subdivision"]["vtxBoundaryInterp"].setString(c.boundary);
        node["subdivision"]["fvarLinearInterp"].setString(c.uvRule);
        Mesh refined;
        ASSERT_TRUE(update(refined));
        ASSERT_EQ(refined.quads.size(), 4u);
        const float3* corner = std::min_element(
            refined.points.data(), refined.points.data() + refined.points.size(),
            [](const float3& a, const float3& b) { return a.x + a.y < b.x + b.y; });
        EXPECT_NEAR(corner->x, c.corner, 1e-6);
        EXPECT_NEAR(corner->y, c.corner, 1e-6);
        const float2& uv = refined.uvs[uint64(corner - refined.points.data())];
        EXPECT_NEAR(uv.x, c.uv, 1e-6);
        EXPECT_NEAR(uv.y, c.uv, 1e-6);
    }
}

TEST_F(MeshSubdivision, AnUnknownOptionIsLoggedAndKeepsItsDefault) {
    node["subdivision"]["level"].setInt(1);
    ASSERT_TRUE(update(mesh));
    node["subdivision"]["vtxBoundaryInterp"].setString("sideways");
    Mesh other;
    const std::string log = qm::testing::consoleOutputOf([&] { ASSERT_TRUE(update(other)); });
    EXPECT_NE(log.find("Unknown SubD vtxBoundaryInterp value: sideways."), std::string::npos)
        << log;
    ASSERT_EQ(other.points.size(), mesh.points.size());
    EXPECT_TRUE(std::equal(mesh.points.data(), mesh.points.data() + mesh.points.size(),
                           other.points.data()));
}

// Meshes of several scenes are refined at once, one of them loading the module in this
// process: every thread gets what one thread alone gets.
TEST(MeshSubdivisionConcurrency, MeshesRefinedAtOnceShareTheModule) {
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<testing::MeshNodeScene>> scenes;
    for (int i = 0; i < kThreads; ++i) {
        auto& scene = *scenes.emplace_back(std::make_unique<testing::MeshNodeScene>());
        scene.points = testing::cubeCorners();
        scene.polygons = testing::cubeFaces();
        scene.store();
        scene.node["subdivision"]["level"].setInt(2);
    }
    std::vector<Mesh> meshes(kThreads);
    std::vector<char> updated(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { updated[i] = scenes[i]->update(meshes[i]); });
    for (std::thread& thread : threads) thread.join();
    Mesh alone;
    ASSERT_TRUE(scenes[0]->update(alone));
    ASSERT_EQ(alone.settings.appliedLevel, 2u);
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(updated[i]);
        EXPECT_EQ(meshes[i].settings.appliedLevel, 2u);
        ASSERT_EQ(meshes[i].points.size(), alone.points.size());
        EXPECT_TRUE(std::equal(alone.points.data(), alone.points.data() + alone.points.size(),
                               meshes[i].points.data()));
    }
}

TEST(MeshSubdivisionBudget, LevelsAreCutToTheMemoryBudgetAndToFifteen) {
    // 1000 quads over 1000 points: 28,000 bytes, four times as much per level after the 2.9.
    uint64 level = 0;
    const std::string log =
        qm::testing::consoleOutputOf([&] { level = budgetedSubdivisionLevel(3, 28000, 1, "m"); });
    EXPECT_EQ(level, 1u);
    EXPECT_NE(log.find("Mesh 'm': limiting subdiv level to 1 due to max. memory 1MB."),
              std::string::npos)
        << log;
    EXPECT_EQ(budgetedSubdivisionLevel(1, 28000, 1, "m"), 1u);
    EXPECT_EQ(budgetedSubdivisionLevel(2, 28000, 2, "m"), 2u);
    EXPECT_EQ(budgetedSubdivisionLevel(16, 1, 1u << 30, "m"), 15u);
    EXPECT_EQ(budgetedSubdivisionLevel(3, uint64(1) << 40, 1, "m"), 0u);
}

TEST_F(MeshSubdivision, ABudgetThatAllowsNoLevelLeavesTheMeshUnrefined) {
    node["subdivision"]["level"].setInt(3);
    node["subdivision"].createInput("maxMemory", vessa_sdk::AttrType_UInt).setUInt(0);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.settings.appliedLevel, 0u);
    EXPECT_EQ(mesh.quads.size(), 6u);
    EXPECT_TRUE(mesh.valid);
}

}  // namespace
}  // namespace qm::vessa

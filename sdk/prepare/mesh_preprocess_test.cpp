#include "sdk/prepare/mesh_preprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/prepare/mesh_tangents.h"
#include "sdk/testing/hierarchy_test_support.h"
#include "sdk/testing/mesh_test_support.h"

namespace {

using qm::DataType;
using qm::uint32;
using qm::uint64;
using qm::math::Vec2f;
using qm::math::Vec3f;
using qm::math::Vec4f;
using qm::math::Vec4u;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;
using qm::vessa_sdk::testing::MeshNode;
using qm::vessa_sdk::testing::SceneGraph;
namespace sdk = qm::vessa_sdk;
namespace impl = qm::vessa_sdk::impl;

constexpr double kPi = std::numbers::pi;

// A grid of cols × rows quads over (u, v) in [0, 1]², its points placed by `surface`; with
// `normal`, per-point normals too. Columns 0 and cols are separate points, as a seam is.
struct Grid {
    std::vector<Vec4u> polygons;
    std::vector<float> points, normals, uvs;
};

Grid grid(uint32 cols, uint32 rows, const std::function<Vec3f(double, double)>& surface,
          const std::function<Vec3f(double, double)>& normal = nullptr) {
    Grid g;
    for (uint32 j = 0; j <= rows; ++j)
        for (uint32 i = 0; i <= cols; ++i) {
            const double u = double(i) / cols, v = double(j) / rows;
            const Vec3f p = surface(u, v);
            g.points.insert(g.points.end(), {p.x, p.y, p.z});
            if (normal) {
                const Vec3f n = normal(u, v);
                g.normals.insert(g.normals.end(), {n.x, n.y, n.z});
            }
            g.uvs.insert(g.uvs.end(), {float(u), float(v)});
        }
    for (uint32 j = 0; j < rows; ++j)
        for (uint32 i = 0; i < cols; ++i) {
            const uint32 a = j * (cols + 1) + i;
            g.polygons.push_back({a, a + 1, a + cols + 2, a + cols + 1});
        }
    return g;
}

Vec3f plane(double u, double v) {
    return Vec3f(float(u), float(v), 0);
}
Vec3f up(double, double) {
    return Vec3f(0, 0, 1);
}

struct MeshPreprocessTest : ::testing::Test {
    SceneGraph graph;

    MeshNode mesh(const Grid& g, const char* name = "m") {
        MeshNode m{graph.node("mesh", name)};
        m.polygons(g.polygons);
        m.floats(0, "points", DataType::Pos3f, g.points);
        if (!g.normals.empty()) m.floats(0, "normals", DataType::Vec3f, g.normals);
        m.floats(0, "uvs", DataType::Vec2f, g.uvs);
        return m;
    }
    // A unit quad in two motion steps whose points 4 and 5 belong to no polygon; each step gets
    // `uvs` and, when given, `normals`.
    MeshNode movingQuadWithTrailingPoints(const std::vector<float>& uvs,
                                          const std::vector<float>& normals = {}) {
        MeshNode m{graph.node("mesh", "moving")};
        m.polygons({{0, 1, 2, 3}});
        for (uint64 s = 0; s < 2; ++s) {
            const float z = float(s);
            m.floats(s, "points", DataType::Pos3f,
                     {0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z, 5, 5, z, 6, 6, z});
            if (!normals.empty()) m.floats(s, "normals", DataType::Vec3f, normals);
            m.floats(s, "uvs", DataType::Vec2f, uvs);
        }
        return m;
    }
    static std::vector<Vec4f> tangents(const MeshNode& m, uint64 step = 0) {
        return MeshNode::elements<Vec4f>(m.member(step, "tangents"));
    }
    static std::vector<Vec3f> points(const MeshNode& m) {
        return MeshNode::elements<Vec3f>(m.member(0, "points"));
    }
};

void expectNear(const Vec4f& got, const Vec4f& want, const std::string& where) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << where;
    EXPECT_NEAR(got.y, want.y, 1e-5) << where;
    EXPECT_NEAR(got.z, want.z, 1e-5) << where;
    EXPECT_EQ(got.w, want.w) << where;
}

TEST_F(MeshPreprocessTest, APlaneWithUAlongXGetsPlusXEverywhereFromGeneratorAndFallback) {
    const Grid g = grid(3, 2, plane, up);
    MeshNode m = mesh(g);
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    const std::vector<Vec4f> generated = tangents(m);
    ASSERT_EQ(generated.size(), points(m).size());
    for (uint64 v = 0; v < generated.size(); ++v)
        expectNear(generated[v], Vec4f(1, 0, 0, 1), "generator, vertex " + std::to_string(v));

    std::vector<Vec4f> fallback(g.points.size() / 3);
    sdk::fallbackMeshTangents(sdk::MeshTangentJob{
        g.polygons.data(), g.polygons.size(), reinterpret_cast<const Vec3f*>(g.points.data()),
        fallback.size(), reinterpret_cast<const Vec3f*>(g.normals.data()), fallback.size(),
        reinterpret_cast<const Vec2f*>(g.uvs.data()), fallback.data(), 1, 0});
    for (uint64 v = 0; v < fallback.size(); ++v)
        expectNear(fallback[v], Vec4f(1, 0, 0, 1), "fallback, vertex " + std::to_string(v));
}

// Normals that cover every polygon but stop short of the trailing points no polygon uses (a
// moving mesh keeps them): the fallback (no UV area here) must not read past them.
TEST_F(MeshPreprocessTest, TheFallbackStopsAtTheNormalsBeforeUnusedTrailingPoints) {
    MeshNode m = movingQuadWithTrailingPoints(std::vector<float>(12, 0.5f),
                                              {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    for (uint64 s = 0; s < 2; ++s) {
        const std::vector<Vec4f> t = tangents(m, s);
        ASSERT_EQ(t.size(), 6u) << "step " << s;
        for (uint64 v = 4; v < 6; ++v)
            expectNear(t[v], Vec4f(1, 0, 0, 1), "unused point " + std::to_string(v));
    }
}

// u running against x mirrors the frame: the tangent points along -x and the sign turns -1.
// Without normals the sign can only come from the face normal.
TEST_F(MeshPreprocessTest, AMirroredQuadGetsSignMinusOneWithOrWithoutNormals) {
    const auto mirrored = [](double u, double v) { return Vec3f(float(1 - u), float(v), 0); };
    for (const bool withNormals : {true, false}) {
        Grid g = grid(1, 1, mirrored, withNormals ? up : nullptr);
        // Counter-clockwise seen from +z, so the face normal is +z as well.
        g.polygons = {{1, 0, 2, 3}};
        MeshNode m = mesh(g);
        ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
        for (const Vec4f& t : tangents(m))
            expectNear(t, Vec4f(-1, 0, 0, -1), withNormals ? "normals" : "face normals");
    }
}

// dP/du of the analytic surface is (-y, x, 0) / |(x, y)| around the z axis. A vertex sums the
// chords beside it, each off by at most half a segment's angle.
TEST_F(MeshPreprocessTest, ACylinderAndASphereGetTheirAnalyticDirectionOfU) {
    constexpr uint32 kSegments = 24;
    const auto cylinder = [](double u, double v) {
        return Vec3f(float(std::cos(2 * kPi * u)), float(std::sin(2 * kPi * u)), float(v));
    };
    const auto cylinderNormal = [](double u, double) {
        return Vec3f(float(std::cos(2 * kPi * u)), float(std::sin(2 * kPi * u)), 0);
    };
    const auto sphere = [](double u, double v) {
        const double phi = 2 * kPi * u, theta = kPi * v;
        return Vec3f(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                     float(std::cos(theta)));
    };
    const double bound = std::cos(kPi / kSegments) - 1e-5;
    for (const bool isSphere : {false, true}) {
        MeshNode m = isSphere ? mesh(grid(kSegments, 12, sphere, sphere), "sphere")
                              : mesh(grid(kSegments, 2, cylinder, cylinderNormal), "cylinder");
        ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
        const std::vector<Vec3f> p = points(m);
        const std::vector<Vec4f> t = tangents(m);
        ASSERT_EQ(t.size(), p.size());
        for (uint64 v = 0; v < p.size(); ++v) {
            const double radius = std::hypot(p[v].x, p[v].y);
            if (radius < 0.2) continue;  // the poles have no direction of u
            const double along = (-p[v].y * t[v].x + p[v].x * t[v].y) / radius;
            EXPECT_GE(along, bound) << (isSphere ? "sphere" : "cylinder") << " vertex " << v;
            // v runs up the cylinder but down the sphere (from the pole at +z).
            EXPECT_EQ(t[v].w, isSphere ? -1.0f : 1.0f);
        }
    }
}

TEST_F(MeshPreprocessTest, TwoChannelsInterleaveTheirTangentsPerVertex) {
    Grid g = grid(2, 2, plane, up);
    // Channel 1 runs u along y.
    std::vector<float> uvs;
    for (uint64 k = 0; k < g.uvs.size(); k += 2)
        uvs.insert(uvs.end(), {g.uvs[k], g.uvs[k + 1], g.uvs[k + 1], g.uvs[k]});
    g.uvs = uvs;
    MeshNode m = mesh(g);
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    const std::vector<Vec4f> t = tangents(m);
    const uint64 vertices = points(m).size();
    ASSERT_EQ(t.size(), 2 * vertices);
    for (uint64 v = 0; v < vertices; ++v) {
        expectNear(t[2 * v], Vec4f(1, 0, 0, 1), "channel 0, vertex " + std::to_string(v));
        // (u, v) = (y, x) is a mirrored frame.
        expectNear(t[2 * v + 1], Vec4f(0, 1, 0, -1), "channel 1, vertex " + std::to_string(v));
    }
}

TEST_F(MeshPreprocessTest, AChannelWithoutUvAreaWarnsOnceAndGetsTheDefaultFrame) {
    Grid g = grid(2, 1, plane, up);
    for (float& uv : g.uvs) uv = 0.5f;
    MeshNode m = mesh(g, "flat");
    bool done = false;
    const std::string log =
        consoleOutputOf([&] { done = sdk::preprocessMesh(Node(m.node), false); });
    EXPECT_TRUE(done);
    const std::string warning = "MikkTSpace failed for UV channel 0 on mesh 'flat'.";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
    for (const Vec4f& t : tangents(m)) expectNear(t, Vec4f(1, 0, 0, 1), "flat channel");
}

TEST_F(MeshPreprocessTest, TangentsOfTheRightSizeAreKeptUnlessForced) {
    MeshNode m = mesh(grid(1, 1, plane, up));
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    const std::vector<float> marked(tangents(m).size() * 4, 7.0f);
    m.floats(0, "tangents", DataType::Vec4f, marked);
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    EXPECT_EQ(tangents(m)[0].x, 7.0f) << "kept";
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), true));
    expectNear(tangents(m)[0], Vec4f(1, 0, 0, 1), "forced");
}

// Points beyond the polygons' largest index still count: UVs and tangents hold one element per
// point and channel, which is how the mesh surface reads them.
TEST_F(MeshPreprocessTest, TrailingUnusedPointsKeepTheLayoutOfTheUvs) {
    // Two channels per point: (x, y) and (y, x).
    MeshNode m = movingQuadWithTrailingPoints(
        {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(sdk::preprocessMesh(Node(m.node), false));
    for (uint64 s = 0; s < 2; ++s) {
        const std::vector<Vec4f> t = tangents(m, s);
        ASSERT_EQ(t.size(), 12u) << "step " << s;
        for (uint64 v = 0; v < 4; ++v) {
            expectNear(t[2 * v], Vec4f(1, 0, 0, 1), "channel 0 of vertex " + std::to_string(v));
            expectNear(t[2 * v + 1], Vec4f(0, 1, 0, -1),
                       "channel 1 of vertex " + std::to_string(v));
        }
    }
}

TEST_F(MeshPreprocessTest, StepsWithoutWholeChannelsEndWithoutTangents) {
    struct Case {
        const char* name;
        std::vector<float> uvs;
        bool warns;
    };
    for (const Case& c : {Case{"no UVs", {}, false},
                          Case{"five UVs for four points", {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, true}}) {
        const Grid g = grid(1, 1, plane, up);
        MeshNode m = mesh(g);
        m.floats(0, "uvs", DataType::Vec2f, c.uvs);
        m.floats(0, "tangents", DataType::Vec4f, std::vector<float>(16, 1.0f));
        // A second step keeps the optimizer from trimming the first one's buffers.
        m.floats(1, "points", DataType::Pos3f, g.points);
        bool done = false;
        const std::string log =
            consoleOutputOf([&] { done = sdk::preprocessMesh(Node(m.node), false); });
        EXPECT_TRUE(done) << c.name;
        EXPECT_TRUE(tangents(m).empty()) << c.name;
        EXPECT_EQ(log.find("no whole number of UV channels") != std::string::npos, c.warns)
            << c.name << ": " << log;
    }
}

TEST_F(MeshPreprocessTest, NodesThatAreNoUsableMeshesFail) {
    {
        impl::Node* light = graph.node("light", "lamp");
        std::string log;
        log = consoleOutputOf([&] { EXPECT_FALSE(sdk::preprocessMesh(Node(light), false)); });
        EXPECT_NE(log.find("Node 'lamp': cannot preprocess light as mesh."), std::string::npos)
            << log;
    }
    MeshNode broken{graph.node("mesh", "broken")};
    broken.polygons({{0, 1, 2, 2}});
    broken.floats(0, "points", DataType::Pos3f, {0, 0, 0});
    const std::string log =
        consoleOutputOf([&] { EXPECT_FALSE(sdk::preprocessMesh(Node(broken.node), false)); });
    EXPECT_NE(log.find("Mesh 'broken': step 0 has too few points"), std::string::npos) << log;
}

// Several meshes at once are the concurrency suite's; here the list's own rules.
TEST_F(MeshPreprocessTest, AListSkipsOtherNodesAndFailsWithAMesh) {
    EXPECT_TRUE(sdk::preprocessMeshes(NodeVector{}, qm::vessa::UpdateFlags{}));
    MeshNode a = mesh(grid(1, 1, plane, up), "a");
    impl::Node* other = graph.node("xform", "x");
    EXPECT_TRUE(sdk::preprocessMeshes(NodeVector{Node(a.node), Node(other), Node(a.node)},
                                      qm::vessa::UpdateFlags{}));
    EXPECT_EQ(tangents(a).size(), points(a).size());

    MeshNode broken{graph.node("mesh", "broken")};
    broken.polygons({{0, 1, 2, 2}});
    consoleOutputOf([&] {
        EXPECT_FALSE(
            sdk::preprocessMeshes(NodeVector{Node(broken.node)}, qm::vessa::UpdateFlags{}));
    });
}

}  // namespace

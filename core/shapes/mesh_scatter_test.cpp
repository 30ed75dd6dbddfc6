// Points placed over meshes by area: counts, caps, determinism, frames and UVs, and the choice of
// polygons against scipy's chi-squared test.
#include "core/shapes/mesh_scatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/shapes/mesh.h"
#include "core/testing/mesh_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/strand_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using testing::fill;
using testing::InputsNode;

// The three outputs of one scattering.
struct Scattered {
    Vector<float3> positions;
    Vector<Frame> frames;
    // Sixteen entries per point: channel c of point i is at 16 * i + c.
    Vector<float2> uvs;
    // The returned UV channel count, not the number of points.
    uint32 result = 0;
};

// A square of side `side` in z = 0 made of two triangles, each vertex's channel-0 UV its own
// (x, y) (read back without the V flip), and a grass node with "density" and "maxBlades".
struct ScatterFixture : ::testing::Test {
    // The unit square at density 100 and scale 1 wants exactly 100 points. The maximum of 1e9 lies
    // far above that, so it limits nothing until a test lowers it.
    ScatterFixture() {
        setSquare(1);
        mesh.settings.flipV = true;
        grassNode = testing::makeInputsNode(grass);
        grass->set("density", 100);
        grass->set("maxBlades", 1e9);
    }
    void setSquare(float side) {
        fill(mesh.points,
             {float3(0, 0, 0), float3(side, 0, 0), float3(side, side, 0), float3(0, side, 0)});
        // A repeated last index makes a polygon a triangle. The two halves share the diagonal from
        // corner 0 to corner 2, each with half the square's area.
        fill(mesh.quads, {math::Vec4u(0, 1, 2, 2), math::Vec4u(0, 2, 3, 3)});
        fill(mesh.uvs, {float2(0, 0), float2(side, 0), float2(side, side), float2(0, side)});
    }
    Scattered scatterElements() {
        Scattered out;
        out.result = mesh.scatterElements(out.positions, out.frames, out.uvs,
                                          grassNode.input("density"), grassNode.input("maxBlades"));
        return out;
    }
    Scattered scatterInstances() {
        Scattered out;
        out.result =
            mesh.scatterInstances(out.positions, out.frames, out.uvs, grassNode.input("density"),
                                  grassNode.input("maxBlades"));
        return out;
    }

    Mesh mesh;
    InputsNode* grass = nullptr;
    vessa_sdk::Node grassNode;
};

TEST_F(ScatterFixture, UnitSquareAtDensity100GivesThe100SamePointsEveryCall) {
    const Scattered first = scatterElements();
    EXPECT_EQ(first.result, 1u);  // one UV channel
    ASSERT_EQ(first.positions.size(), 100u);
    ASSERT_EQ(first.frames.size(), 100u);
    // 100 points with 16 UV entries each.
    ASSERT_EQ(first.uvs.size(), 1600u);
    for (uint64 i = 0; i < 100; ++i) {
        const float3& p = first.positions[i];
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z == 0) << i;
        // The frame stands on the face normal; channel 0 is the point itself, the rest (0, 0).
        EXPECT_EQ(first.frames[i].normal, float3(0, 0, 1));
        EXPECT_NEAR(first.uvs[16 * i].x, p.x, 1e-6f);
        EXPECT_NEAR(first.uvs[16 * i].y, p.y, 1e-6f);
        // The mesh has one channel, so entries 1 to 15 must be written as zeros rather than left
        // as they were; the first and the last of them are checked.
        EXPECT_EQ(first.uvs[16 * i + 1], float2(0, 0));
        EXPECT_EQ(first.uvs[16 * i + 15], float2(0, 0));
    }
    const Scattered second = scatterElements();
    ASSERT_EQ(second.positions.size(), 100u);
    // Compared as bytes, since the points must repeat exactly and not just within a tolerance.
    EXPECT_EQ(std::memcmp(first.positions.data(), second.positions.data(), 100 * sizeof(float3)),
              0);
    EXPECT_EQ(std::memcmp(first.frames.data(), second.frames.data(), 100 * sizeof(Frame)), 0);
    EXPECT_EQ(std::memcmp(first.uvs.data(), second.uvs.data(), 1600 * sizeof(float2)), 0);
}

TEST_F(ScatterFixture, CountFollowsDensityScaleMaximumAndArea) {
    struct Case {
        const char* name;
        double density, maximum, scale, side;
        uint64 count;
        const char* message;
    };
    // The wanted count is density x area x scale squared: 100 x 1 x 4 = 400 for scale 2, and 1 x
    // 0.25 for side 0.5, which truncates to 0. Side 0.003 at density 1e9 would want about 9000
    // points, so its 0 comes from the area limit alone. Scale 1e-7 squares to 1e-14, under the
    // 1e-12 limit.
    const Case cases[] = {
        {"scene scale 2", 100, 1e9, 2, 1, 400, nullptr},
        {"maximum 0", 100, 0, 1, 1, 0, nullptr},
        {"maximum below the count", 100, 37, 1, 1, 37, "Restricting grass to max blades: 37"},
        {"density 0", 0, 1e9, 1, 1, 0, nullptr},
        {"scale too small", 100, 1e9, 1e-7, 1, 0, nullptr},
        {"area below 1e-5", 1e9, 1e9, 1, 0.003f, 0, nullptr},
        {"count below one", 1, 1e9, 1, 0.5f, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Mesh and node carry over from case to case, so each case sets all four inputs, even
        // those it leaves at the usual value.
        setSquare(float(c.side));
        grass->set("density", c.density);
        grass->set("maxBlades", c.maximum);
        grass->setScale(c.scale, c.scale, c.scale);
        Scattered out;
        const std::string log = qm::testing::consoleOutputOf([&] { out = scatterElements(); });
        EXPECT_EQ(out.positions.size(), c.count) << c.name;
        EXPECT_EQ(out.frames.size(), c.count) << c.name;
        EXPECT_EQ(out.uvs.size(), 16 * c.count) << c.name;
        // A scattering that places nothing returns 0 although the mesh still has its UV channel.
        EXPECT_EQ(out.result, c.count ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << log;
        }
    }
}

// Too many points cap with their warnings, and a count that would not fit 32 bits caps as well
// instead of wrapping; a product that is not finite places nothing.
TEST(ScatterCount, CapsAndOverflow) {
    struct Case {
        const char* name;
        double wanted;
        uint64 maximum;
        const ScatterLimits& limits;
        uint32 count;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A maximum of ~0ull stays out of the way of all but the largest count. 1e30 exceeds even
    // that: it first drops to 2^64 as a double, without a message for instances, and then to the
    // cap of 1000000. 99.99 gives 99, as the count is truncated and not rounded.
    const Case cases[] = {
        {"3e7 blades", 3e7, ~0ull, kElementScatterLimits, 20000000,
         "Restricting grass to 20 million blades, if you need more, you may duplicate your "
         "geometry."},
        {"2e6 instances", 2e6, ~0ull, kInstanceScatterLimits, 1000000,
         "Restricting scatter to 1000000 instances, if you need more, you may duplicate your "
         "geometry."},
        {"1e4 m2 at 1e6 blades", 1e4 * 1e6, ~0ull, kElementScatterLimits, 20000000, nullptr},
        {"beyond 2^64", 1e30, ~0ull, kInstanceScatterLimits, 1000000, nullptr},
        {"the maximum first", 1e10, 5, kElementScatterLimits, 5,
         "Restricting grass to max blades: 5"},
        {"instances keep quiet about the maximum", 50, 5, kInstanceScatterLimits, 5, nullptr},
        {"truncated", 99.99, ~0ull, kElementScatterLimits, 99, nullptr},
        {"infinite", inf, ~0ull, kElementScatterLimits, 0, nullptr},
        {"not a number", std::nan(""), ~0ull, kElementScatterLimits, 0, nullptr},
        {"negative", -5, ~0ull, kInstanceScatterLimits, 0, nullptr},
    };
    for (const Case& c : cases) {
        uint32 count = 0;
        const std::string log = qm::testing::consoleOutputOf(
            [&] { count = scatterCount(c.wanted, c.maximum, c.limits); });
        EXPECT_EQ(count, c.count) << c.name;
        // A null message means the log is not checked for that case, not that it must be empty.
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << log;
        }
    }
    // Instances say nothing when the maximum limits them.
    const std::string quiet =
        qm::testing::consoleOutputOf([] { scatterCount(50, 5, kInstanceScatterLimits); });
    // The table cannot show that a message is absent, so the silence is checked here. With the
    // element limits the same call would log "Restricting grass to max blades: 5".
    EXPECT_EQ(quiet.find("max blades"), std::string::npos);
}

// The whole path for a large terrain at a high density: capped by the maximum, no wrapped count.
TEST_F(ScatterFixture, LargeTerrainAtHighDensityCaps) {
    // 100 x 100 at density 1e6 wants 1e10 points, more than 32 bits can count. The low maximum
    // also keeps the outputs small.
    setSquare(100);
    grass->set("density", 1e6);
    grass->set("maxBlades", 1000);
    EXPECT_EQ(scatterElements().positions.size(), 1000u);
}

TEST_F(ScatterFixture, InstancesCapAtOneMillion) {
    // Wants 2e6 points on the unit square. The fixture's maximum of 1e9 is higher, so the cap for
    // instances is what halves the count.
    grass->set("density", 2e6);
    Scattered out;
    const std::string log = qm::testing::consoleOutputOf([&] { out = scatterInstances(); });
    EXPECT_EQ(out.positions.size(), 1000000u);
    EXPECT_EQ(out.uvs.size(), 16000000u);
    EXPECT_NE(log.find("Restricting scatter to 1000000 instances"), std::string::npos);
}

TEST_F(ScatterFixture, NormalsComeFromVerticesFacesAndFlips) {
    // Unit length and 45 degrees away from the face normal (0, 0, 1), so the result shows which of
    // the two normals was used. All four corners share it, so interpolation gives the same vector
    // at every point.
    const float3 tilted = float3(0, 1, 1) * (1 / std::sqrt(2.0f));
    fill(mesh.normals, {tilted, tilted, tilted, tilted});
    struct Case {
        const char* name;
        bool flat, flip;
        float3 normal;
    };
    // The flip is paired with both sources of the normal, because it must act after the choice
    // between them.
    const Case cases[] = {
        {"vertex normals", false, false, tilted},
        {"flat", true, false, float3(0, 0, 1)},
        {"flipped vertex normals", false, true, float3::negate(tilted)},
        {"flipped flat", true, true, float3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        mesh.settings.flat = c.flat;
        mesh.settings.flipNormals = c.flip;
        const Scattered out = scatterElements();
        ASSERT_EQ(out.frames.size(), 100u) << c.name;
        for (const Frame& frame : out.frames) {
            EXPECT_NEAR(frame.normal.x, c.normal.x, 1e-6f) << c.name;
            EXPECT_NEAR(frame.normal.y, c.normal.y, 1e-6f) << c.name;
            EXPECT_NEAR(frame.normal.z, c.normal.z, 1e-6f) << c.name;
            // Beyond the normal, the frame has to be usable as axes: the tangent perpendicular to
            // the normal, and the bitangent of unit length.
            EXPECT_NEAR(float3::dot(frame.tangent, frame.normal), 0, 1e-6f) << c.name;
            EXPECT_NEAR(float3::length(frame.bitangent), 1, 1e-6f) << c.name;
        }
    }
}

// A triangle grid has no polygons to place on: nothing, with an error, and no read past them.
TEST_F(ScatterFixture, TriangleGridPlacesNothing) {
    // The quads of the fixture stay in place, so it is the presence of triangles that stops the
    // scattering, not a lack of polygons.
    fill(mesh.triangles, {math::Vec3u(0, 1, 2)});
    Scattered out;
    const std::string log = qm::testing::consoleOutputOf([&] { out = scatterElements(); });
    EXPECT_EQ(out.result, 0u);
    EXPECT_TRUE(out.positions.empty() && out.frames.empty() && out.uvs.empty());
    EXPECT_NE(log.find("triangle grid"), std::string::npos);
}

// Polygons of different areas side by side along x, each in its own x range: over 10^6 points
// the polygon counts follow the area shares.
TEST_F(ScatterFixture, PolygonsAreChosenByArea) {
    // Along x the polygons cover 0 to 1, 1 to 4, 4 to 6 and 6 to 6.5. The third is a triangle with
    // legs 2 and 1, so its area is 1 although it is 2 wide.
    fill(mesh.points, {float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0),
                       float3(4, 0, 0), float3(4, 1, 0), float3(6, 0, 0), float3(6.5f, 0, 0),
                       float3(6.5f, 1, 0), float3(6, 1, 0)});
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 3), math::Vec4u(1, 4, 5, 2), math::Vec4u(4, 6, 5, 5),
                      math::Vec4u(6, 7, 8, 9)});
    // The fixture's four UVs do not fit these ten points.
    mesh.uvs.release();
    const double areas[] = {1, 3, 1, 0.5};
    // The areas add up to 5.5, so this aims at a million points. The density is read as an
    // integer: 181818 x 5.5 gives 999999, which is why the count below has a lower bound instead
    // of an exact value.
    grass->set("density", 1e6 / 5.5);
    const Scattered out = scatterElements();
    ASSERT_GE(out.positions.size(), 999990u);
    EXPECT_EQ(out.result, 0u);  // no UV channels
    double counts[4] = {};
    // The ranges meet only at their edges, so x alone tells the polygon: x = 5 fails the first two
    // tests and counts for the triangle, index 2.
    for (const float3& p : out.positions) counts[p.x < 1 ? 0 : p.x < 4 ? 1 : p.x < 6 ? 2 : 3] += 1;

    qm::testing::TempFolder folder;
    const std::string path = folder.path() + "/chi2.bin";
    qm::testing::BinaryWriter writer(path);
    // The number of classes goes first, then the observed counts, then the areas as their expected
    // shares. The script has to read them in this order.
    writer.put(4.0).put(counts, 4).put(areas, 4);
    // Closed before the script runs, so that it finds the complete file; a failed write ends the
    // test here.
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_SHAPES_TESTDATA, "scatter_oracle.py", "chi2 " + path),
              0);
}

}  // namespace
}  // namespace qm::vessa

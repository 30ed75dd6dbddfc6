/*
 * Tests the scattering of copies over meshes, first its small helpers alone (Euler rotations,
 * rotation extraction, orientation words, worker count) and then whole updates. The fixture builds
 * a square mesh and a scatter node, run() sends the visible geometry paths through
 * Scene::updateSdkScatterNodes, and the matrices are read back from the node's first step.
 * Expected counts follow from area times density, and expected variation from replaying the same
 * random streams, so a change in how many draws a point takes shows up here.
 */
#include "core/engine/scatter_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/testing/geometry_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa {
namespace {

using math::Mat3f;
using math::Mat4f;

// Writes angles, order and resulting matrix for each combination to a binary file, which a script
// then compares with its own products.
TEST(EulerRotation, EveryOrderMatchesTheNumpyProduct) {
    qm::testing::TempFolder folder;
    const std::string file = folder / "euler.bin";
    qm::testing::BinaryWriter out(file);
    // The last two texts match no order exactly, "XYZ" because of its letter case, so they must
    // behave as "xyz". Each text has three characters because the record below writes exactly
    // three.
    const char* orders[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx", "XYZ", "zz_"};
    const float angles[][3] = {{0.3f, -1.1f, 2.5f}, {1.5707964f, 0, 0}, {-0.7f, 0.2f, -3.0f}};
    for (const char* order : orders)
        for (const auto& a : angles) {
            const Mat3f r = eulerRotation(a[0], a[1], a[2], order);
            // The script reads the fields in this sequence, so a change of order or length has to
            // be made on both sides.
            out.put(a, 3).put(order, 3).put(r.m, 9);
        }
    // The file has to be closed before the script opens it, or it could read incomplete data.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_ENGINE_TESTDATA, "euler_oracle.py", file), 0);
    // No text at all is "xyz" too.
    const Mat3f none = eulerRotation(0.3f, -1.1f, 2.5f, nullptr);
    const Mat3f xyz = eulerRotation(0.3f, -1.1f, 2.5f, "xyz");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(none.m[i], xyz.m[i]);
}

TEST(ScatterRotation, RowsLoseTheirScaleAndTinyScalesGiveTheIdentity) {
    // The rows have lengths 2, 2 and 3. Row 1 contains zeros, so its entries do not multiply to a
    // negative number: it is divided by +2 and stays (-1, 0, 0). The translation plays no part.
    const Mat4f turned(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 3, 0, 5, 6, 7, 1);
    const Mat3f r = rotationOf(turned);
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(r.m[i], expected[i]) << i;
    // A row whose entries multiply to a negative number counts as mirrored.
    const Mat3f mirrored = rotationOf(Mat4f(1, 1, 1, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    // The fourth entry decides the sign, 1 * 1 * 1 * -1 < 0, but does not count in the length,
    // which is sqrt(3).
    EXPECT_FLOAT_EQ(mirrored.m[0], -1 / std::sqrt(3.f));
    // One scale below 1e-5 is enough to replace the whole rotation, not just the row concerned.
    const Mat3f flat = rotationOf(Mat4f::scale(1, 1e-6f, 1) * Mat4f::translation(1, 2, 3));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(flat.m[i], i % 4 == 0 ? 1.f : 0.f) << i;
}

TEST(ScatterOrientationText, VerticalWordsInAnyCaseOtherwiseAlongTheNormal) {
    // The last case has one letter too many: whole words are compared, not beginnings.
    const struct {
        const char* text;
        ScatterOrientation expected;
    } cases[] = {{"verticalWorld", ScatterOrientation::VerticalWorld},
                 {"VERTICALWORLD", ScatterOrientation::VerticalWorld},
                 {"verticallocal", ScatterOrientation::VerticalLocal},
                 {"normal", ScatterOrientation::Normal},
                 {"", ScatterOrientation::Normal},
                 {"verticalWorlds", ScatterOrientation::Normal}};
    for (const auto& c : cases) EXPECT_EQ(scatterOrientation(c.text), c.expected) << c.text;
}

TEST(ScatterPool, OneScatterNodeGetsOneWorker) {
    ThreadRegionPoolT<> pool;
    pool.start(scatterWorkerCount(1));
    EXPECT_EQ(pool.workerCount(), 1u);
    pool.start(scatterWorkerCount(3));
    // The number of processors depends on the machine, so only a lower bound can be checked.
    EXPECT_GE(pool.workerCount(), 1u);
    EXPECT_EQ(scatterWorkerCount(3), 0u);  // one per processor
}

// Declares the inputs that the scatter code looks up by name. The default orientation
// "verticalLocal" leaves the copies' axes independent of the surface frame, which lets most tests
// predict matrices without knowing the mesh's tangents.
constexpr const char* kScatterType = R"({
    "scatter": {"bases": ["instancer"], "inputs": {
        "surfaces": {"type": "node[]"},
        "density": {"type": "uint", "value": 100},
        "maxInstances": {"type": "uint", "value": 1000000},
        "densityMultiplier": {"type": "real", "value": 1},
        "scale": {"type": "vec3"},
        "scaleMultiplier": {"type": "vec3"},
        "scaleVariation": {"type": "vec3"},
        "angle": {"type": "vec3"},
        "angleMultiplier": {"type": "vec3"},
        "angleVariation": {"type": "vec3"},
        "orientation": {"type": "string", "value": "verticalLocal"}}}
})";

// A square mesh of side `side` in z = 0 under a tilting xform, and a scatter node over it that
// places copies of a disk.
struct ScatterScene : testing::GeometrySceneFixture {
    vessa_sdk::Node tilt, mesh, scatter;
    std::vector<float3> points;
    std::vector<math::Vec4u> polygons{{0, 1, 2, 3}};

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        // The type must be defined before the scatter node below can be created from it.
        ASSERT_TRUE(sdk.parseDefs(kScatterType));
        scene->reserveFixedSlots();
        tilt = under(world, "xform", "tilt");
        mesh = under(tilt, "mesh", "ground");
        setSide(1);
        scatter = under(world, "scatter", "scatter");
        for (const char* unit : {"scale", "scaleMultiplier", "angleMultiplier"})
            scatter[unit].setVec3(math::Vec3(1, 1, 1));
        // 0.5 is the neutral angle: (0.5 - 0.5) * pi = 0. An angle of 0 would turn each copy by
        // about -pi / 2 around that axis.
        scatter["angle"].setVec3(math::Vec3(0.5, 0.5, 0.5));
        // A scatter node is found only as part of a visible path, so it needs some geometry below
        // it.
        under(scatter, "disk", "copy");
        scatter["surfaces"].appendElement().setNode(mesh);
    }
    // Gives the square an area of side * side. Call it before the first run(): the scatter update
    // brings a mesh up to date only while surfaceMap has no entry for it.
    void setSide(float side) {
        points = {float3(0, 0, 0), float3(side, 0, 0), float3(side, side, 0), float3(0, side, 0)};
        mesh["polygons"].setBuffer(BufRef{polygons.data(), DataType::Vec4u, 1, 0, 0, false});
        vessa_sdk::Input steps = mesh["steps"];
        // Reuses the first step if there is one, so a second call replaces the points instead of
        // adding a step.
        vessa_sdk::Input step = steps.inputCount() ? steps[uint64(0)] : steps.appendElement();
        step["points"].setBuffer(BufRef{points.data(), DataType::Pos3f, 4, 0, 0, false});
    }
    // One complete update with fresh result lists. The scene itself persists, so a second run
    // finds the mesh already in surfaceMap.
    void run() {
        vessa_sdk::NodeVector updated, invalid;
        bool success = true;
        UnseenKeys unseen;
        EXPECT_TRUE(scene->updateSdkScatterNodes(sdk.paths("geometry", true), unseen, updated,
                                                 invalid, success));
    }
    static BufRef instancesOf(const vessa_sdk::Node& node) {
        return node["steps"][uint64(0)]["instances"].asBuffer(false);
    }
    // The type check fails for the Null buffer of a node without processed targets. A typed buffer
    // may still have a null pointer when no point was kept, which gives an empty list.
    static std::vector<Mat4f> matricesOf(const vessa_sdk::Node& node) {
        const BufRef buffer = instancesOf(node);
        EXPECT_EQ(buffer.type, DataType::Mat4f);
        const auto* first = static_cast<const Mat4f*>(buffer.ptr);
        return first ? std::vector<Mat4f>(first, first + buffer.count) : std::vector<Mat4f>();
    }
    // The stream's first n draws.
    static std::vector<float> draws(const PcgStream& stream, uint64 n) {
        // Starts the stream afresh as scatterPath does for each path, so value i belongs to point
        // i of a single path, even if earlier points were dropped.
        PcgRng rng = stream.start();
        std::vector<float> values(n);
        for (float& v : values) v = rng.uniformFloat();
        return values;
    }
    static float rowLength(const Mat4f& m, int row) {
        const float* r = m.m + 4 * row;
        return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    }
};

TEST_F(ScatterScene, TwoRunsGiveTheSameMatricesAndUnitScalesVaryByTheFloor) {
    scatter["densityMultiplier"].setReal(2);  // used as 1
    run();
    const std::vector<Mat4f> first = matricesOf(scatter);
    // A dropped point is represented by the identity and filtered out, so these nearly unturned
    // copies of unit size are told apart from dropped ones mainly by their positions.
    ASSERT_EQ(first.size(), 100u);  // density 100 over one square unit, every point kept
    run();
    const std::vector<Mat4f> second = matricesOf(scatter);
    ASSERT_EQ(second.size(), first.size());
    for (uint64 i = 0; i < first.size(); ++i)
        for (int j = 0; j < 16; ++j) ASSERT_EQ(first[i].m[j], second[i].m[j]) << i << " " << j;

    // Zero variation counts as 1e-4: each axis is 1 + 1e-4 (r.x - 0.5) long, the angle near 0.
    const std::vector<float> rx = draws(kScatterScaleStream, first.size());
    // One draw serves all three axes: r.x = 0.75 gives 1 - 0.00005 + 0.000075 = 1.000025. The
    // tolerance is far below the full spread of 1e-4, so a wrong draw would be noticed.
    for (uint64 i = 0; i < first.size(); ++i)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(rowLength(first[i], row), 1 + 1e-4f * (rx[i] - 0.5f), 2e-6f) << i;
    // The angle variation is raised to 1e-4 as well, which turns a copy by at most 0.00005 * pi,
    // about 1.6e-4 radians.
    EXPECT_NEAR(first[0].m[0], 1, 1e-3f);
    EXPECT_NEAR(first[0].m[15], 1, 0);
}

TEST_F(ScatterScene, DensityMultiplierZeroKeepsAboutOnePointInTenThousand) {
    setSide(100);
    // 100 * 100 square units times 100. scatterPath accepts exactly this many points and returns
    // nothing for more.
    scatter["density"].setUInt(100);  // one million points, the cap
    scatter["densityMultiplier"].setReal(0);
    run();
    const uint64 n = 1000000;
    const std::vector<float> ry = draws(kScatterDensityStream, n);
    uint64 expected = 0;
    // The multiplier 0 is raised to 1e-4, and the strict comparison mirrors the density test in
    // scatterPoint.
    for (float r : ry) expected += r < 1e-4f;
    const uint64 kept = matricesOf(scatter).size();
    EXPECT_EQ(kept, expected);
    // Binomial(10^6, 10^-4): mean 100, standard deviation about 10.
    EXPECT_GE(kept, 50u);
    // The exact count above uses the same stream as the code, so this range independently checks
    // that the draws are spread as they should be.
    EXPECT_LE(kept, 150u);
}

TEST_F(ScatterScene, AngleOneTurnsAQuarterAboutX) {
    // (1 - 0.5) * 1 * pi is a quarter turn about x, while 0.5 leaves y and z unturned.
    scatter["angle"].setVec3(math::Vec3(1, 0.5, 0.5));
    run();
    const std::vector<Mat4f> matrices = matricesOf(scatter);
    ASSERT_FALSE(matrices.empty());
    const Mat3f quarter = eulerRotation(1.5707964f, 0, 0, "xyz");
    for (const Mat4f& m : matrices)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ASSERT_NEAR(m.m[4 * row + column], quarter.m[3 * row + column], 1e-3f);
}

TEST_F(ScatterScene, VerticalWorldInAnyCaseIgnoresTheSurfaceTilt) {
    // The mesh is turned a quarter about x: copies along its normal lie on their side.
    const math::Mat3 turn = math::Mat3::fromEuler(1.5707963267948966, 0, 0, "xyz");
    const auto& t = turn.m;
    setMatrix(tilt, math::Mat4d(t[0], t[1], t[2], 0, t[3], t[4], t[5], 0, t[6], t[7], t[8], 0, 0, 0,
                                0, 1));
    scatter["orientation"].setString("normal");
    run();
    std::vector<Mat4f> matrices = matricesOf(scatter);
    ASSERT_FALSE(matrices.empty());
    // Entry 10 is the world z part of the copy's own z axis. That axis follows the normal, which
    // the tilt has laid along y, so it must vanish whichever way the tilt goes.
    EXPECT_NEAR(std::fabs(matrices[0].m[10]), 0, 1e-3f);

    scatter["orientation"].setString("VERTICALWORLD");
    run();
    matrices = matricesOf(scatter);
    ASSERT_FALSE(matrices.empty());
    // The base is the inverse of the path's rotation, so multiplying by the path's transform
    // cancels the tilt and leaves the upright axes.
    for (const Mat4f& m : matrices)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ASSERT_NEAR(m.m[4 * row + column], row == column ? 1 : 0, 1e-3f);
}

TEST_F(ScatterScene, ANodeWithoutMeshTargetsGetsAnEmptyNullBuffer) {
    const vessa_sdk::Node other = under(world, "scatter", "other");
    other["scale"].setVec3(math::Vec3(1, 1, 1));
    under(other, "disk", "otherCopy");
    // The element makes this node count as listed, but a disk is no mesh target, so nothing is
    // processed and its buffer is emptied. This happens only because `scatter` has a mesh target;
    // otherwise the update would return before writing anything.
    other["surfaces"].appendElement().setNode(under(world, "disk", "notAMesh"));
    // A node without any "surfaces" element keeps what it held.
    const vessa_sdk::Node untouched = under(world, "scatter", "untouched");
    under(untouched, "disk", "untouchedCopy");
    std::vector<Mat4f> kept{Mat4f::translation(1, 2, 3)};
    setInstances(untouched, kept);
    run();
    EXPECT_EQ(matricesOf(scatter).size(), 100u);
    const BufRef empty = instancesOf(other);
    EXPECT_EQ(empty.type, DataType::Null);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(matricesOf(untouched).size(), 1u);

    // With no mesh target anywhere, nothing is rewritten.
    scatter["surfaces"][uint64(0)].setNode(vessa_sdk::Node());
    run();
    EXPECT_EQ(matricesOf(scatter).size(), 100u);
}

TEST_F(ScatterScene, ANodeHoldsAtMostOneMillionMatrices) {
    // Two paths to the mesh, each placing 600 000 points.
    ASSERT_TRUE(mesh.parentTo(under(world, "xform", "second")));
    ASSERT_EQ(sdk.pathsTo(mesh, false).size(), 2u);
    setSide(100);
    scatter["density"].setUInt(60);
    std::string log = logOf([&] { run(); });
    // The first path adds 600 000 matrices and leaves room for 400 000, so the second batch is cut
    // and not dropped.
    EXPECT_EQ(matricesOf(scatter).size(), kMaxScatterMatrices);
    // The second "scatter" in the message is the node's name.
    EXPECT_NE(log.find("Scatter scatter: restricting to 1000000 instances."), std::string::npos)
        << log;
}

// Several scatter nodes over one mesh run on several workers at once; each gets what it gets
// alone.
using ScatterConcurrency = ScatterScene;

TEST_F(ScatterConcurrency, NodesSharingAMeshMatchTheirSingleRuns) {
    // The reference run has a single job and therefore a single worker.
    run();
    const std::vector<Mat4f> alone = matricesOf(scatter);
    std::vector<vessa_sdk::Node> others;
    for (const char* name : {"second", "third", "fourth"}) {
        vessa_sdk::Node node = under(world, "scatter", name);
        // These values must equal those in SetUp, or the matrices could not be compared.
        for (const char* unit : {"scale", "scaleMultiplier", "angleMultiplier"})
            node[unit].setVec3(math::Vec3(1, 1, 1));
        node["angle"].setVec3(math::Vec3(0.5, 0.5, 0.5));
        under(node, "disk", (std::string(name) + "Copy").c_str());
        node["surfaces"].appendElement().setNode(mesh);
        others.push_back(node);
    }
    run();
    for (const vessa_sdk::Node& node : others) {
        const std::vector<Mat4f> together = matricesOf(node);
        ASSERT_EQ(together.size(), alone.size());
        // Exact equality is expected: each job fills its own list and restarts the streams for
        // each path, so it does not matter which worker takes which node or when.
        for (uint64 i = 0; i < alone.size(); ++i)
            for (int j = 0; j < 16; ++j) ASSERT_EQ(together[i].m[j], alone[i].m[j]);
    }
}

}  // namespace
}  // namespace qm::vessa

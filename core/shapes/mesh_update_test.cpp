// The mesh update from its node: change flags, what an update redoes, buffers that can't be read
// safely, and the render-as proxies fitted to the points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/shapes/bevel_box_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/mesh_node_test_support.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa {
namespace {

using testing::MeshNodeScene;

// ---- Change flags ----

struct FlagCase {
    const char* change;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*apply)(MeshSettings&);
    MeshChanges expected;  // buffersMoved, geometry, renderAs, subdivision, displacement, normals
};

// Each row makes one change to default settings and compares them with untouched defaults. The
// flags run downstream: new geometry also marks subdivision, displacement and normals, a new
// subdivision level marks displacement and normals, and a new displacement marks normals alone.
// Flipping U marks nothing.
TEST(MeshSettingsCompare, EachInputSetsItsFlagAndThoseThatDependOnIt) {
    // Static, so a lambda without captures can still take its address. Only the address counts, as
    // one that differs from the default pointer; the value is never read.
    static int buffer = 0;
    const FlagCase cases[] = {
        {"nothing", [](MeshSettings&) {}, {false, false, false, false, false, false}},
        {"buffer moved",
         [](MeshSettings& s) { s.pointsView.ptr = &buffer; },
         {true, true, false, true, true, true}},
        {"buffer hash",
         [](MeshSettings& s) { s.bufferHash = 7; },
         {false, true, false, true, true, true}},
        {"render-as",
         [](MeshSettings& s) { s.renderAs = "sphere"; },
         {false, true, true, true, true, true}},
        {"subdivision level",
         [](MeshSettings& s) { s.subdivisionLevel = 2; },
         {false, false, false, true, true, true}},
        {"displacement hash",
         [](MeshSettings& s) { s.displacementHash = 3; },
         {false, false, false, false, true, true}},
        {"flip normals",
         [](MeshSettings& s) { s.flipNormals = true; },
         {false, true, false, true, true, true}},
        {"flip U only",
         [](MeshSettings& s) { s.flipU = true; },
         {false, false, false, false, false, false}},
        {"smoothing angle",
         [](MeshSettings& s) { s.smoothAngle = 0.5f; },
         {false, false, false, false, false, true}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.change);
        // Both start out equal for each row, so the flags that come up are due to this row's
        // change alone.
        MeshSettings previous, current;
        c.apply(current);
        // Called on the newer settings with the older ones as argument; the result lands in the
        // newer object's `changed`.
        current.compare(previous);
        const MeshChanges& got = current.changed;
        EXPECT_EQ(got.buffersMoved, c.expected.buffersMoved);
        EXPECT_EQ(got.geometry, c.expected.geometry);
        EXPECT_EQ(got.renderAs, c.expected.renderAs);
        EXPECT_EQ(got.subdivision, c.expected.subdivision);
        EXPECT_EQ(got.displacement, c.expected.displacement);
        EXPECT_EQ(got.normals, c.expected.normals);
    }
}

// A switch without a change redoes nothing, and neither does a change without its switch.
TEST(MeshSettingsCompare, RedoNeedsTheSwitchAndAChange) {
    MeshSettings s;
    s.subdivide = true;
    s.subdivisionLevel = 1;
    EXPECT_FALSE(s.redoSubdivision());
    // A displacement change alone is enough to redo the subdivision: `changed.subdivision` is
    // never set in this test.
    s.changed.displacement = true;
    EXPECT_TRUE(s.redoSubdivision());
    EXPECT_FALSE(s.redoDisplacement());
    s.displace = true;
    EXPECT_TRUE(s.redoDisplacement());
}

// ---- Updates from the node ----

struct MeshUpdate : ::testing::Test, MeshNodeScene {
    // Every test starts from a stored cube of eight points and six quads. A test that edits these
    // arrays has to call store() again before update() can see the edit.
    MeshUpdate() {
        points = testing::cubeCorners();
        polygons = testing::cubeFaces();
        store();
    }
    // Kept between the updates of one test, so a second update is compared with the first.
    // GoogleTest builds a new fixture, and with it a new mesh, for each test.
    Mesh mesh;
};

TEST_F(MeshUpdate, ACubeBecomesAValidMeshWithSmoothedHardEdges) {
    ASSERT_TRUE(update(mesh));
    EXPECT_TRUE(mesh.valid);
    EXPECT_EQ(mesh.quads.size(), 6u);
    // No normals given: smoothed at 40 degrees, so every corner splits into three.
    EXPECT_EQ(mesh.points.size(), 24u);
    // Normals run parallel to the split points: 6 faces with 4 corners each make 24, not the 8
    // stored positions.
    EXPECT_EQ(mesh.normals.size(), 24u);
    EXPECT_EQ(mesh.bounds.min, float3(-1, -1, -1));
    EXPECT_EQ(mesh.bounds.max, float3(1, 1, 1));
}

// The mesh is filled by a good update first, so the checks for empty arrays prove that a refusal
// drops the earlier result instead of leaving it in place.
TEST_F(MeshUpdate, AnIndexPastThePointsMakesTheMeshInvalidAndEmpty) {
    ASSERT_TRUE(update(mesh));
    // The cube's points are numbered 0 to 7, so 8 is the first index out of range.
    polygons[3].y = 8;
    store();
    EXPECT_FALSE(update(mesh));
    EXPECT_FALSE(mesh.valid);
    EXPECT_TRUE(mesh.quads.empty());
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_EQ(mesh.primitiveCount(), 0u);
    // Mended buffers are taken again.
    polygons[3].y = 6;
    // The failed update must not count as the last known state, or this one could pass for
    // unchanged and leave the mesh empty.
    store();
    EXPECT_TRUE(update(mesh));
    EXPECT_EQ(mesh.quads.size(), 6u);
}

// Buffers are measured against the cube's eight points. Normals must cover each point, so 3 are
// refused. UVs count in whole channels: 9 make one channel with one value to spare, which is
// accepted. Tangents must cover as many channels as the UVs do.
TEST_F(MeshUpdate, BuffersThatDontCoverThePointsAreRefused) {
    struct Case {
        const char* what;
        void (*apply)(MeshNodeScene&);
        bool accepted;
    } cases[] = {
        {"three normals", [](MeshNodeScene& m) { m.normals.assign(3, float3(0, 0, 1)); }, false},
        {"one UV channel and a spare", [](MeshNodeScene& m) { m.uvs.assign(9, float2()); }, true},
        // More than the 16 channels a query can hand on: the node check refuses them.
        {"seventeen UV channels", [](MeshNodeScene& m) { m.uvs.assign(8 * 17, float2()); }, false},
        {"two UV channels, one channel of tangents",
         [](MeshNodeScene& m) {
             // 16 UVs over 8 points are two channels, while the 8 tangents below cover just one of
             // them.
             m.uvs.assign(16, float2());
             m.tangents.assign(8, float4(1, 0, 0, 1));
         },
         false},
        {"two UV channels with their tangents",
         [](MeshNodeScene& m) {
             m.uvs.assign(16, float2());
             m.tangents.assign(16, float4(1, 0, 0, 1));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arrays belong to the fixture and outlive a case; without clearing, the three normals
        // of the first case would get the later ones refused too.
        normals.clear();
        uvs.clear();
        tangents.clear();
        c.apply(*this);
        store();
        // A new mesh for each case, so that neither the result nor the settings of the case before
        // can affect this one.
        Mesh fresh;
        EXPECT_EQ(update(fresh), c.accepted);
        EXPECT_EQ(fresh.valid, c.accepted);
    }
}

// A default path leads to no mesh node. The update reports this by returning false and leaves the
// mesh invalid.
TEST_F(MeshUpdate, ALeafThatIsNoMeshIsRefused) {
    EXPECT_FALSE(mesh.createOrUpdate(vessa_sdk::Path(), false, {}));
    EXPECT_FALSE(mesh.valid);
}

// The address of the point array shows whether the points were rebuilt, which equal counts alone
// could not tell.
TEST_F(MeshUpdate, AnUnchangedSubdividedMeshIsNotRefinedAgain) {
    node["subdivision"]["level"].setInt(1);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.settings.appliedLevel, 1u);
    // One level splits each quad into four: 6 x 4 = 24.
    EXPECT_EQ(mesh.quads.size(), 24u);
    const float3* refined = mesh.points.data();
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.points.data(), refined);
    EXPECT_EQ(mesh.settings.appliedLevel, 1u);
    // Flipping U only changes the next query, never the refinement.
    extra("flipU", vessa_sdk::AttrType_Bool).setBool(true);
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.points.data(), refined);
    EXPECT_TRUE(mesh.settings.flipU);
    // A new level refines again.
    node["subdivision"]["level"].setInt(2);
    ASSERT_TRUE(update(mesh));
    // Level 2 is counted from the stored cube, 6 x 4 x 4 = 96. Refining the 24 quads already there
    // by two more levels would give 384.
    EXPECT_EQ(mesh.quads.size(), 96u);
}

// The override's level replaces the mesh's own, and the update records the node it used in
// `__resolvedSubdivision__`. Taking the override away must clear that record as well as the
// refinement.
TEST_F(MeshUpdate, AnOverrideNodeSubdividesInPlaceOfTheMeshsOwnSettings) {
    // No built-in type describes the override yet: a node of that type made directly.
    auto* overrideNode = new vessa_sdk::impl::Node(
        static_cast<vessa_sdk::impl::Scene*>(scene.impl()), "subdivision", "finer");
    // The handle is made before the creation reference is dropped, so the node lives on through
    // `finer`. In the reverse order nothing would hold it.
    const vessa_sdk::Node finer(overrideNode);
    overrideNode->decRef();
    // `finer` is const, so the input is created through a temporary copy of the handle; both refer
    // to the same node.
    vessa_sdk::Node(finer).createInput("level", vessa_sdk::AttrType_Int).setInt(1);
    ASSERT_TRUE(node["subdivision"]["override"].setNode(finer));
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(node["__resolvedSubdivision__"].asNode(false), finer);
    EXPECT_EQ(mesh.settings.appliedLevel, 1u);
    EXPECT_EQ(mesh.quads.size(), 24u);
    // Without the override the mesh's own level (none) holds again.
    ASSERT_TRUE(node["subdivision"]["override"].setNode(vessa_sdk::Node()));
    ASSERT_TRUE(update(mesh));
    EXPECT_FALSE(node["__resolvedSubdivision__"].asNode(false));
    EXPECT_EQ(mesh.quads.size(), 6u);
}

// An interactive level of -1 means none of its own: the setting's 3 is taken instead and cut to
// the cap of 2. The non-interactive query, with no level set on the mesh, gives the setting's 1.
TEST_F(MeshUpdate, InteractiveLevelsFallBackToTheSettingsAndTheirCap) {
    setting("iprSubdivLevel", vessa_sdk::AttrType_Int).setInt(3);
    setting("maxSubdivLevel", vessa_sdk::AttrType_UInt).setUInt(2);
    setting("subdivLevel", vessa_sdk::AttrType_UInt).setUInt(1);
    node["subdivision"]["iprLevel"].setInt(-1);
    // A handle to the input, not a snapshot: the levels set further down are seen through it.
    const vessa_sdk::Input subdivision = node["subdivision"];
    EXPECT_EQ(Mesh::subdivisionLevel(subdivision, true), 2u);
    EXPECT_EQ(Mesh::subdivisionLevel(subdivision, false), 1u);
    node["subdivision"]["iprLevel"].setInt(1);
    // A level of the mesh's own that isn't negative wins over the setting: 1, not 3.
    EXPECT_EQ(Mesh::subdivisionLevel(subdivision, true), 1u);
    // Four bits carry the level further down: 16 would refine nothing, so it is 15.
    setting("maxSubdivLevel", vessa_sdk::AttrType_UInt).setUInt(100);
    // The cap had to go up to 100 first, since the earlier cap of 2 would hide the limit of 15.
    node["subdivision"]["level"].setInt(16);
    EXPECT_EQ(Mesh::subdivisionLevel(subdivision, false), 15u);
}

// A constant offset that counts how often it is evaluated.
struct CountingField : DisplacementField {
    // Points to a counter in the test, because the mesh update receives the field itself through a
    // unique_ptr and the count has to outlast it.
    int* evaluations;
    explicit CountingField(int* count) : evaluations(count) {}
    // Ignores position and frame, so every point moves by the same vector: the cube's top goes
    // from z = 1 to z = 2, while x and y stay.
    float3 at(const float2*, const float3&, const Frame&) override {
        ++*evaluations;
        return float3(0, 0, 1);
    }
};

TEST_F(MeshUpdate, ConnectedDisplacementRunsOncePerPositionUntilTheSettingsDisableIt) {
    EXPECT_FALSE(Mesh::displacementEnabled(node["displacement"]));  // nothing connected
    vessa_sdk::Node source = scene.createNode("mesh", "source");
    ASSERT_TRUE(node["displacement"].connect(source.createOutput("out", vessa_sdk::AttrType_Vec3)));
    EXPECT_TRUE(Mesh::displacementEnabled(node["displacement"]));
    int evaluations = 0;
    // Captures the counter by reference, so all fields made in this test add to the same total,
    // and an unwanted second run would show up in it.
    const DisplacementFieldMaker make = [&](const vessa_sdk::Path&, const vessa_sdk::Input& input,
                                            const math::Aabbf&) {
        EXPECT_TRUE(input.connected());
        return std::make_unique<CountingField>(&evaluations);
    };
    ASSERT_TRUE(update(mesh, false, make));
    EXPECT_TRUE(mesh.settings.displace);
    EXPECT_EQ(evaluations, 8);  // the cube's eight corners, whatever smoothing splits later
    EXPECT_EQ(mesh.bounds.max, float3(1, 1, 2));
    ASSERT_TRUE(update(mesh, false, make));
    EXPECT_EQ(evaluations, 8);  // nothing changed, nothing redone
    EXPECT_EQ(mesh.bounds.max, float3(1, 1, 2));
    // Settings that disable displacement do so for every mesh, whatever the case of the word.
    setting("displacement", vessa_sdk::AttrType_String).setString("Disabled");
    ASSERT_TRUE(update(mesh, false, make));
    EXPECT_FALSE(mesh.settings.displace);
    EXPECT_EQ(evaluations, 8);
    // The top is back at z = 1, so the update returned to the undisplaced points although the
    // count did not move.
    EXPECT_EQ(mesh.bounds.max, float3(1, 1, 1));
    scene.removeNode(source);
}

// The mesh's own angle counts only in the \"recompute\" mode. Before that its 10 degrees are
// ignored and 40 degrees hold, 0.6981317 in radians. Both carry a margin of 1e-4.
TEST_F(MeshUpdate, SmoothingAngleFollowsTheNormalsMode) {
    extra("smoothAngle", vessa_sdk::AttrType_Real).setReal(10);
    ASSERT_TRUE(update(mesh));
    EXPECT_FLOAT_EQ(mesh.settings.smoothAngle, 0.6981317f + 1e-4f);
    extra("normals", vessa_sdk::AttrType_String).setString("recompute");
    ASSERT_TRUE(update(mesh));
    EXPECT_FLOAT_EQ(mesh.settings.smoothAngle, float(10 * std::numbers::pi / 180) + 1e-4f);
    extra("smoothAngle", vessa_sdk::AttrType_Real).setReal(0);
    ASSERT_TRUE(update(mesh));
    // An angle of zero selects flat shading and is stored as exactly 0, without the margin.
    EXPECT_TRUE(mesh.settings.flat);
    EXPECT_EQ(mesh.settings.smoothAngle, 0.0f);
}

// ---- Render-as proxies ----

TEST_F(MeshUpdate, ASphereProxyTakesTheMeanOfTheFittedHalfSizesAndGoesAgain) {
    vessa_sdk::Input renderAs = extra("renderAs", vessa_sdk::AttrType_String);
    renderAs.setString("sphere");
    ASSERT_TRUE(update(mesh));
    // The cast gives null for any other kind of surface, and the assertion below stops the test
    // before it is used.
    auto* sphere = dynamic_cast<SphereSurface*>(mesh.proxy.get());
    ASSERT_NE(sphere, nullptr);
    const double3& size = mesh.settings.boxSize;
    // Only x and y enter the mean. For the cube both half sizes are about 1, so the radius is (1 +
    // 1) / 2 = 1.
    EXPECT_NEAR(sphere->radius, (size.x + size.y) / 2, 1e-6);
    EXPECT_NEAR(sphere->radius, 1, 1e-4);
    EXPECT_FALSE(mesh.isPlanar);
    EXPECT_EQ(mesh.bounds.max, sphere->bounds.max);
    renderAs.setString("mesh");
    // Don't read `sphere` after this update: the mesh lets go of its proxy here.
    ASSERT_TRUE(update(mesh));
    EXPECT_EQ(mesh.proxy, nullptr);
    EXPECT_EQ(mesh.quads.size(), 6u);
}

TEST_F(MeshUpdate, APlaneProxyFitsARotatedRectangleExactly) {
    // A 4 x 2 rectangle turned 30 degrees about z, lifted to z = 3.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // Turns a point about z by the angle behind c and s, then sets its height to 3.
    const auto at = [&](float x, float y) { return float3(c * x - s * y, s * x + c * y, 3); };
    points = {at(-2, -1), at(2, -1), at(2, 1), at(-2, 1)};
    polygons = {{0, 1, 2, 3}};
    store();
    extra("renderAs", vessa_sdk::AttrType_String).setString("plane");
    ASSERT_TRUE(update(mesh));
    auto* quad = dynamic_cast<QuadSurface*>(mesh.proxy.get());
    ASSERT_NE(quad, nullptr);
    // The first triangle's square corner is its second point: its edge to the third point, the
    // short side, is the frame's tangent.
    EXPECT_NEAR(quad->width, 2, 1e-5);
    // Width is measured along the tangent, so the rectangle's long side becomes the height.
    EXPECT_NEAR(quad->height, 4, 1e-5);
    const math::Mat4d& f = mesh.settings.boxFrame;
    // The short side runs along y before the turn, so the turned tangent is (-s, c), about (-0.5,
    // 0.866). The tangent starts at m[0], the normal at m[8] and the centre at m[12].
    EXPECT_NEAR(f.m[0], -s, 1e-6);
    EXPECT_NEAR(f.m[1], c, 1e-6);
    EXPECT_NEAR(f.m[10], 1, 1e-6);  // normal
    EXPECT_NEAR(f.m[12], 0, 1e-6);  // centre
    EXPECT_NEAR(f.m[14], 3, 1e-6);
    EXPECT_TRUE(mesh.isPlanar);
    EXPECT_TRUE(quad->isPlanar);
    EXPECT_TRUE(quad->allowsScaledEmitter);
}

// The mesh is a fan of 64 triangles around point 0, with the rim in points 1 to 64.
TEST_F(MeshUpdate, ADiskProxyOfACircularMeshHasTheCirclesRadius) {
    const int sides = 64;
    points = {float3(0, 0, 0)};
    polygons.clear();
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        points.emplace_back(float(std::cos(a)), float(std::sin(a)), 0.0f);
        // Wraps at the end of the rim: for i = 63 it gives 1 + 64 % 64 = 1, the first rim point,
        // which closes the circle.
        const uint32 next = uint32(1 + (i + 1) % sides);
        // A triangle is stored as a quad whose last index is repeated.
        polygons.emplace_back(0u, uint32(1 + i), next, next);
    }
    store();
    extra("renderAs", vessa_sdk::AttrType_String).setString("disk");
    ASSERT_TRUE(update(mesh));
    auto* disk = dynamic_cast<DiskSurface*>(mesh.proxy.get());
    ASSERT_NE(disk, nullptr);
    EXPECT_NEAR(disk->Disk::radius, 1, 1e-6);
    EXPECT_TRUE(mesh.isPlanar);
    EXPECT_TRUE(disk->isPlanar);
    // The rim runs counterclockwise seen from +z, so the fitted normal points up, not down.
    EXPECT_NEAR(mesh.settings.boxFrame.m[10], 1, 1e-6);
}

TEST_F(MeshUpdate, ABoxProxyIsABevelBoxOfTwiceTheHalfSizes) {
    extra("renderAs", vessa_sdk::AttrType_String).setString("box");
    ASSERT_TRUE(update(mesh));
    auto* box = dynamic_cast<BevelBoxSurface*>(mesh.proxy.get());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->refusesEmitter);
    EXPECT_FALSE(mesh.isPlanar);
    const math::Aabbf b = box->Surface::bounds;
    // The fitted sizes are half sizes, while the bounds span the full width: a half size of 1
    // gives 2.
    EXPECT_NEAR(b.max.x - b.min.x, 2 * mesh.settings.boxSize.x, 1e-4);
    EXPECT_NEAR(b.max.x - b.min.x, 2, 1e-4);
}

}  // namespace
}  // namespace qm::vessa

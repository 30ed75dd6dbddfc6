// The smoothNormals node through the node model: definitions loaded as a host loads them, the
// Modify entry point bound by name, and meshes whose normals are worked out by hand or known in
// closed form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/geometry/smooth_normals_modify.h"
#include "nodes/testing/mesh_test_support.h"
#include "nodes/testing/position_map_normals_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/enum_item.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

// The modes that write normals. "flat" is absent because it empties them and leaves the flags as
// they were, so it has a test of its own.
constexpr const char* kWeightedModes[] = {"average", "angleWeighted", "areaWeighted",
                                          "angleAndAreaWeighted"};

// Only failure messages use this; to_string prints six decimals, so differences below that do not
// show.
std::string text(const math::Vec3f& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// Compares bytes rather than float values: 0.0 and -0.0 count as different, and a NaN equals a NaN
// with the same bits. The size check comes first, so memcmp never reads past the shorter vector.
bool bitwiseEqual(const std::vector<math::Vec3f>& a, const std::vector<math::Vec3f>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// A scene with the built-in definitions, one mesh and one smoothNormals node.
struct SmoothNormals : ::testing::Test {
    // One scene serves the whole suite, while each test makes and removes its own two nodes in it.
    static void SetUpTestSuite() { s_scene = new Scene(); }
    static void TearDownTestSuite() {
        delete s_scene;
        s_scene = nullptr;
    }
    // Runs before each test, so the definitions are loaded again into the same scene, and that has
    // to succeed each time. A failed assertion here makes the test framework skip the test body,
    // but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(s_scene->loadDefs("load-core-nodes-only"));
        meshHandle = s_scene->createNode("mesh");
        modifierHandle = s_scene->createNode("smoothNormals");
        ASSERT_TRUE(meshHandle && modifierHandle);
        mesh = static_cast<impl::Node*>(meshHandle.impl());
        modifier = static_cast<impl::Node*>(modifierHandle.impl());
    }
    // The scene outlives the test, so both nodes must go, or they would pile up in it from test to
    // test.
    void TearDown() override {
        s_scene->removeNode(meshHandle);
        s_scene->removeNode(modifierHandle);
    }

    // The assertion returns from this helper only. After a failure the test goes on with the mode
    // it had before.
    void setMode(const char* mode) { ASSERT_TRUE(modifier->inputByName("mode")->set(mode)); }
    // One step of these points under these polygons.
    void setMesh(const std::vector<math::Vec3f>& points, const std::vector<math::Vec4u>& polygons) {
        // Sets step 0 only. Normals already on the step keep their old count, so a test that needs
        // them to match the new points sets them after this call.
        setPoints(mesh, 0, points);
        setPolygons(mesh, polygons);
    }
    // Goes through the node handle, so the entry point is reached by way of the node's definition.
    // RefusalsChangeNothing calls smoothNormalsModify directly instead, because it has to pass
    // null nodes.
    bool modify(interfaces::ModifyFlags* flags = nullptr) {
        return modifierHandle.nodeModify(flags, meshHandle);
    }

    inline static Scene* s_scene = nullptr;
    Node meshHandle, modifierHandle;
    impl::Node* mesh = nullptr;
    impl::Node* modifier = nullptr;
};

// ---- Definitions ----

TEST_F(SmoothNormals, DefinitionsGiveTheModifierAndTheMeshList) {
    auto* base = static_cast<impl::Node*>(s_scene->findDef("modifier").impl());
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isAbstract());
    int64 priority = 0;
    ASSERT_TRUE(base->inputByName("priority")->asInt(priority, false, nullptr));
    EXPECT_EQ(priority, -1);

    EXPECT_TRUE(modifier->isInternal());
    EXPECT_EQ(std::string(modifier->bases().join(" ").buf()), "node modifier");
    String text;
    // `modifies` names the mesh input that this node rewrites;
    // MeshStashesTheNormalsItsModifierNames depends on it.
    ASSERT_TRUE(modifier->inputByName("modifies")->asString(text, false, nullptr));
    EXPECT_EQ(text, "normals");
    // Tests that never call setMode run in this default mode.
    ASSERT_TRUE(modifier->inputByName("mode")->asString(text, false, nullptr));
    EXPECT_EQ(text, "angleAndAreaWeighted");
    auto* info = static_cast<impl::AttrInfo*>(modifier->inputByName("mode")->attrInfo());
    std::vector<std::string> values, labels;
    // The values are the very strings that the entry point compares: "flat" in modify and the
    // other four in normalWeightsOf. Renaming one in the definitions alone would make the node
    // refuse that mode.
    for (uint64 i = 0; i < info->enumItemCount(); ++i) {
        values.emplace_back(info->enumItem(i)->strValue().buf());
        labels.emplace_back(info->enumItem(i)->label("en").buf());
    }
    EXPECT_THAT(values, ElementsAre("flat", "average", "angleWeighted", "areaWeighted",
                                    "angleAndAreaWeighted"));
    EXPECT_THAT(labels, ElementsAre("Flat", "Average", "Weighted (angle)", "Weighted (area)",
                                    "Weighted (angle + area)"));

    impl::Input* modifiers = mesh->inputByName("modifiers");
    ASSERT_NE(modifiers, nullptr);
    EXPECT_TRUE(modifiers->isArray(AttrType_Node));
    // The list names the abstract base, not smoothNormals itself. The node is accepted because
    // `modifier` is among its bases; a mesh has no such base and is turned away.
    EXPECT_THAT(qm::testing::texts(modifiers->accepted()), ElementsAre("modifier"));
    EXPECT_TRUE(modifiers->accepts(modifier));
    EXPECT_FALSE(modifiers->accepts(mesh));
}

// ---- Normals ----

// Polygons (0, 1, 2) large, in z = 0, area 2, and (0, 3, 4) small, in x = 0, area 0.5; both
// have a right angle at point 0. Polygons (5, 6, 7) are one degenerate triangle at one place.
const std::vector<math::Vec3f> kTwoFaces = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0},
                                            {0, 0, 1}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
// A triangle is written as a quad whose last index is repeated. Points 5, 6 and 7 are separate
// points at one position, so each of them sums all three corners of the degenerate face.
const std::vector<math::Vec4u> kTwoFacePolygons = {{0, 1, 2, 2}, {0, 3, 4, 4}, {5, 6, 7, 7}};
// A unit quad at height 2 (no extent in z) and a point that no face uses.
const std::vector<math::Vec3f> kFlatQuad = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}, {7, 7, 7}};
// The corners run counterclockwise seen from +z, so the face normal is (0, 0, 1) whichever
// diagonal splits the quad.
const std::vector<math::Vec4u> kFlatQuadPolygons = {{0, 1, 2, 3}};

// The node model stashes the inputs a mesh's modifiers name before they run; the normals are
// then written in place, and the stash keeps what they were.
TEST_F(SmoothNormals, MeshStashesTheNormalsItsModifierNames) {
    setMesh(kFlatQuad, kFlatQuadPolygons);
    // One normal per point, so normalsToWrite keeps this buffer and the pass writes over it. That
    // is the case in which a stash sharing the same storage would lose the old values.
    const std::vector<math::Vec3f> before(kFlatQuad.size(), {9, 9, 9});
    setNormals(mesh, 0, before);
    ASSERT_TRUE(mesh->inputByName("modifiers")->appendElement()->setNode(modifier));
    // Has to come after the modifier is in the list, which tells the mesh what to stash, and
    // before modify(), which overwrites the values to be kept.
    mesh->collectModifiedInputs();
    ASSERT_TRUE(modify());
    EXPECT_EQ(normalsOf(mesh, 0)[0].z, 1.0f);
    impl::Input* stash = meshStep(mesh, 0)->findExisting("normals_stash", AttrType_Buffer,
                                                         AttrType_Null, DataType::Null);
    ASSERT_NE(stash, nullptr);
    BufRef kept;
    ASSERT_TRUE(stash->asBuffer(kept, false, nullptr));
    ASSERT_EQ(kept.count, before.size());
    EXPECT_EQ(std::memcmp(kept.ptr, before.data(), before.size() * sizeof before[0]), 0);
}

TEST_F(SmoothNormals, SmallMeshesGetTheNormalsWorkedOutByHand) {
    // The unweighted sum at point 0 is (0, 0, 1) + (1, 0, 0) = (1, 0, 1), of length sqrt(2), so x
    // and z both become 1 / sqrt(2) = sqrt(0.5).
    const float half = std::sqrt(0.5f);
    // (0.5, 0, 2) and (0.5 pi/2, 0, 2 pi/2) point the same way: (1, 0, 4) / sqrt(17).
    const float leanX = 1.0f / std::sqrt(17.0f), leanZ = 4.0f / std::sqrt(17.0f);
    // Each case checks a single vertex. For the degenerate face, triangleValues falls back to the
    // normal (0, 0, 1) with area and angles of 0. Under "average" the three corners sum to (0, 0,
    // 3), which scales to (0, 0, 1); any weight makes the sum zero, and unitNormal leaves that
    // unscaled.
    const struct {
        const char* what;
        const char* mode;
        const std::vector<math::Vec3f>& points;
        const std::vector<math::Vec4u>& polygons;
        uint32 vertex;
        math::Vec3f expected;
    } cases[] = {
        {"average: plain mean of the two faces",
         "average",
         kTwoFaces,
         kTwoFacePolygons,
         0,
         {half, 0, half}},
        {"equal angles weigh alike",
         "angleWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         0,
         {half, 0, half}},
        {"area: the large face leads",
         "areaWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         0,
         {leanX, 0, leanZ}},
        {"angle and area",
         "angleAndAreaWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         0,
         {leanX, 0, leanZ}},
        {"a point of one face takes its normal",
         "areaWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         4,
         {1, 0, 0}},
        {"degenerate face counts under average",
         "average",
         kTwoFaces,
         kTwoFacePolygons,
         5,
         {0, 0, 1}},
        {"degenerate face has no angle",
         "angleWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         6,
         {0, 0, 0}},
        {"degenerate face has no area", "areaWeighted", kTwoFaces, kTwoFacePolygons, 7, {0, 0, 0}},
        {"degenerate face, both",
         "angleAndAreaWeighted",
         kTwoFaces,
         kTwoFacePolygons,
         5,
         {0, 0, 0}},
        {"flat in z", "angleAndAreaWeighted", kFlatQuad, kFlatQuadPolygons, 2, {0, 0, 1}},
        {"flat in z, other corner", "average", kFlatQuad, kFlatQuadPolygons, 3, {0, 0, 1}},
        {"a point in no face gets zero", "average", kFlatQuad, kFlatQuadPolygons, 4, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setMode(c.mode);
        setMesh(c.points, c.polygons);
        // Normals of the right count but wrong values: each is written over.
        setNormals(mesh, 0, std::vector<math::Vec3f>(c.points.size(), {9, 9, 9}));
        ASSERT_TRUE(modify());
        const std::vector<math::Vec3f> normals = normalsOf(mesh, 0);
        ASSERT_EQ(normals.size(), c.points.size());
        const math::Vec3f& n = normals[c.vertex];
        // The tolerance allows for rounding: areas, angles and the final normal are stored as
        // floats, and the expected values are rounded floats too.
        EXPECT_NEAR(n.x, c.expected.x, 1e-6f) << text(n);
        EXPECT_NEAR(n.y, c.expected.y, 1e-6f) << text(n);
        EXPECT_NEAR(n.z, c.expected.z, 1e-6f) << text(n);
    }
}

// Every normal of a UV sphere lies within the tessellation's error of the radius through it,
// and the points of the seam, which share their positions, share their normals exactly.
TEST_F(SmoothNormals, SphereNormalsFollowTheRadiusAndAgreeAcrossTheSeam) {
    const uint32 segments = 64, rings = 32;
    const MeshBuffers sphere = uvSphere(segments, rings);
    setMesh(sphere.points, sphere.polygons);
    for (const char* mode : kWeightedModes) {
        SCOPED_TRACE(mode);
        setMode(mode);
        ASSERT_TRUE(modify());
        const std::vector<math::Vec3f> normals = normalsOf(mesh, 0);
        ASSERT_EQ(normals.size(), sphere.points.size());
        float worst = 0.0f;
        for (size_t v = 0; v < normals.size(); ++v) {
            const math::Vec3f& n = normals[v];
            const math::Vec3f& p = sphere.points[v];
            // The sphere has radius 1 about the origin, so a point's position is also its exact
            // normal, and the distance between the two is the error.
            worst = std::max(worst, std::hypot(n.x - p.x, n.y - p.y, n.z - p.z));
        }
        EXPECT_LT(worst, 0.02f);
        // Vertex 0 is a pole, and each ring between the poles holds segments + 1 = 65 points, the
        // last at the position of the first. Ring 1 thus compares points 1 and 65, ring 2 points
        // 66 and 130.
        for (uint32 r = 1; r < rings; ++r) {
            const uint32 first = 1 + (r - 1) * (segments + 1);
            // Exact equality is a fair demand: both points walk the same bucket in the same corner
            // order, so they perform the same additions in the same sequence.
            EXPECT_EQ(std::memcmp(&normals[first], &normals[first + segments], sizeof normals[0]),
                      0)
                << "ring " << r;
        }
        // The same sums as a standard map of exact positions, bit for bit.
        std::vector<math::Vec3f> expected(sphere.points.size());
        // Floating-point sums depend on the order of their terms, so filing corners in another
        // order within a bucket could break this comparison even with correct weights. The
        // dereference relies on kWeightedModes holding only names that normalWeightsOf knows.
        positionMapNormals(sphere.triangles, sphere.points, *nodes::normalWeightsOf(mode),
                           expected);
        EXPECT_TRUE(bitwiseEqual(normals, expected));
    }
}

// Current meshes keep their faces in `polygons`; older ones in `triangles`. Both give the same
// normals, and polygons win when a mesh has both.
TEST_F(SmoothNormals, PolygonsAndOlderTrianglesGiveTheSameNormals) {
    const MeshBuffers sphere = uvSphere(64, 32);
    setPoints(mesh, 0, sphere.points);
    setPolygons(mesh, sphere.polygons);
    ASSERT_TRUE(modify());
    const std::vector<math::Vec3f> fromPolygons = normalsOf(mesh, 0);

    // Polygons win over triangles, so they must be emptied for the triangles to be read at all.
    setPolygons(mesh, {});
    setTriangles(mesh, sphere.triangles);
    // Clears the first run's result; otherwise a second run that wrote nothing would still pass
    // the comparison.
    setNormals(mesh, 0, {});
    ASSERT_TRUE(modify());
    EXPECT_TRUE(bitwiseEqual(normalsOf(mesh, 0), fromPolygons));

    // Polygons of a flat quad beside the sphere's triangles: the quad is used.
    setPoints(mesh, 0, kFlatQuad);
    // The normals still have the sphere's count here, so this run also has normalsToWrite replace
    // a buffer of the wrong size.
    setPolygons(mesh, kFlatQuadPolygons);
    ASSERT_TRUE(modify());
    EXPECT_EQ(normalsOf(mesh, 0)[0].z, 1.0f);
}

TEST_F(SmoothNormals, StepsOfAnotherPointCountAreLeftAlone) {
    setMode("average");
    setMesh(kFlatQuad, kFlatQuadPolygons);
    // Step 1 has fewer points; step 2 is step 0 raised, and gets its normals too.
    setPoints(mesh, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // The count matches step 1's own points, so only the comparison with step 0's point count
    // keeps these values from being overwritten.
    setNormals(mesh, 1, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
    std::vector<math::Vec3f> raised = kFlatQuad;
    // Moving every point by the same amount leaves the edges, and so the normals, unchanged: z
    // goes from 2 to 3 and the normal stays (0, 0, 1).
    for (math::Vec3f& p : raised) p.z += 1.0f;
    setPoints(mesh, 2, raised);
    ASSERT_TRUE(modify());
    EXPECT_EQ(normalsOf(mesh, 0)[1].z, 1.0f);
    const std::vector<math::Vec3f> untouched = normalsOf(mesh, 1);
    ASSERT_EQ(untouched.size(), 3u);
    EXPECT_EQ(untouched[2].x, 5.0f);
    // Step 2 comes after the skipped step and was given no normals, so this shows both that the
    // loop carries on and that a buffer of the right count is made.
    ASSERT_EQ(normalsOf(mesh, 2).size(), kFlatQuad.size());
    EXPECT_EQ(normalsOf(mesh, 2)[1].z, 1.0f);
}

// An index past the points (from a damaged file) skips its face; the others are still used.
TEST_F(SmoothNormals, FacesNamingMissingPointsAreSkipped) {
    setMode("angleAndAreaWeighted");
    // With five points, 40 is simply too large. 4000000000 also exceeds the signed 32-bit range,
    // so a signed comparison would see it as negative and let it through.
    setMesh(kFlatQuad, {{0, 1, 2, 3}, {0, 1, 40, 40}, {4, 4, 4000000000u, 2}});
    ASSERT_TRUE(modify());
    const std::vector<math::Vec3f> normals = normalsOf(mesh, 0);
    ASSERT_EQ(normals.size(), kFlatQuad.size());
    EXPECT_EQ(normals[0].z, 1.0f);
    // No other polygon names point 4, so its sum stays zero.
    EXPECT_EQ(normals[4].z, 0.0f);
}

// ---- Modes, flags and refusals ----

TEST_F(SmoothNormals, FlatEmptiesTheNormalsOfEveryStepAndSetsNoFlag) {
    setMode("flat");
    setMesh(kFlatQuad, kFlatQuadPolygons);
    setNormals(mesh, 0, std::vector<math::Vec3f>(kFlatQuad.size(), {0, 0, 1}));
    setPoints(mesh, 1, kFlatQuad);
    setNormals(mesh, 1, std::vector<math::Vec3f>(kFlatQuad.size(), {0, 0, 1}));
    interfaces::ModifyFlags flags;
    ASSERT_TRUE(modify(&flags));
    EXPECT_EQ(flags.bits, 0u);
    for (uint64 s : {0, 1}) {
        BufRef buffer;
        ASSERT_TRUE(stepMember(mesh, s, "normals")->asBuffer(buffer, false, nullptr));
        // Emptied does not mean removed: the input stays and holds a buffer of type Vec3f with a
        // null pointer and no elements.
        EXPECT_EQ(buffer.ptr, nullptr) << s;
        EXPECT_EQ(buffer.count, 0u) << s;
        EXPECT_EQ(buffer.type, DataType::Vec3f) << s;
    }
}

TEST_F(SmoothNormals, WeightedModesSetTheNormalsBitWhenGivenFlags) {
    setMesh(kFlatQuad, kFlatQuadPolygons);
    for (const char* mode : kWeightedModes) {
        setMode(mode);
        interfaces::ModifyFlags flags;
        // A bit that the node does not own, to show that the normals bit is added and not
        // assigned: 0x40 | 0x1000 = 0x1040.
        flags.bits = 0x40;
        EXPECT_TRUE(modify(&flags)) << mode;
        EXPECT_EQ(flags.bits, 0x1040u) << mode;
        EXPECT_TRUE(modify(nullptr)) << mode;
    }
}

TEST_F(SmoothNormals, RefusalsChangeNothing) {
    setMesh(kFlatQuad, kFlatQuadPolygons);
    // Holds the right count, so a pass that ran despite the refusal would write into this very
    // buffer and the comparison would catch it.
    const std::vector<math::Vec3f> before(kFlatQuad.size(), {3, 3, 3});
    // Made outside the fixture, so TearDown does not know it and the test removes it itself at the
    // end.
    const Node xformHandle = s_scene->createNode("xform");
    const interfaces::INode* xform = xformHandle.impl();
    const struct {
        const char* what;
        const char* mode;
        const interfaces::INode* modifier;
        const interfaces::INode* target;
        std::vector<math::Vec4u> polygons;
    } cases[] = {
        {"unknown mode", "smooth", modifier, mesh, kFlatQuadPolygons},
        {"no modifier", "average", nullptr, mesh, kFlatQuadPolygons},
        {"no target", "average", modifier, nullptr, kFlatQuadPolygons},
        {"target not a mesh", "average", modifier, xform, kFlatQuadPolygons},
        {"no faces", "average", modifier, mesh, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // setMode also asserts that the input takes the unknown name "smooth". The enum does not
        // stop it, so refusing it is left to the entry point.
        setMode(c.mode);
        setPolygons(mesh, c.polygons);
        setNormals(mesh, 0, before);
        interfaces::ModifyFlags flags;
        // Each of these refusals returns before the first write to a step, which is why both the
        // flags and the normals must come out as they went in.
        EXPECT_FALSE(smoothNormalsModify(c.modifier, &flags, c.target));
        EXPECT_EQ(flags.bits, 0u);
        EXPECT_TRUE(bitwiseEqual(normalsOf(mesh, 0), before));
    }
    s_scene->removeNode(xformHandle);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

/*
 * Runs the steps that ready a scene for rendering on small scenes built in code, then checks the
 * graph, the flags and the console text they leave. The fixture gives each test its own scene with
 * the core definitions loaded, and most tests either prepare the whole scene or call one step
 * directly. Node types made up for the tests get their behaviour from C entry points at global
 * scope, named after the type plus Init, Prep, Eval, Free or Modify. Those entry points report
 * back through per-node records or a global call count, which the tests compare with the number of
 * rounds run.
 */
#include "sdk/prepare/scene_prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corelib/export.h"
#include "corelib/test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/prepare/mesh_preprocess.h"
#include "sdk/scene/scene.h"
#include "sdk/testing/bound_types_test_support.h"
#include "sdk/testing/mesh_test_support.h"

// Node types of the test whose Prep always fails, one of them a reference; their entry points
// are found in the program's own module, as the built-in library's are.
#define FAILING_PREP_ENTRY_POINTS(type)                                              \
    QM_C_API bool type##Init(const qm::vessa_sdk::interfaces::INode*, void** slot) { \
        static int record = 0;                                                       \
        *slot = &record;                                                             \
        return true;                                                                 \
    }                                                                                \
    QM_C_API bool type##Prep(const qm::vessa_sdk::interfaces::INode*, void*) {       \
        return false;                                                                \
    }                                                                                \
    QM_C_API bool type##Free(const qm::vessa_sdk::interfaces::INode*, void** slot) { \
        *slot = nullptr;                                                             \
        return true;                                                                 \
    }
// The argument must spell the node type exactly as the definitions in the test do, since it
// becomes the prefix of the entry points: prepFails gives prepFailsInit, prepFailsPrep and
// prepFailsFree.
FAILING_PREP_ENTRY_POINTS(prepFails)
FAILING_PREP_ENTRY_POINTS(failingReference)
#undef FAILING_PREP_ENTRY_POINTS

// A smart node of the test: names in "outNode" whatever its record says and counts its Preps.
struct LoopSmartRecord {
    // Never reset, so it counts over the node's whole life: after round 2 a node prepared once per
    // round holds 2.
    std::atomic<int> preps{0};
    std::string outName;
};
// The slot owns the record from here until loopSmartFree deletes it.
QM_C_API bool loopSmartInit(const qm::vessa_sdk::interfaces::INode*, void** slot) {
    *slot = new LoopSmartRecord;
    return true;
}
QM_C_API bool loopSmartPrep(const qm::vessa_sdk::interfaces::INode*, void* data) {
    ++static_cast<LoopSmartRecord*>(data)->preps;
    return true;
}
// Fails without writing when there is no record or no place for the result. Otherwise the answer
// is whatever outName holds at that moment, so a test can set it after the node was created.
QM_C_API bool loopSmartEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    const auto* record = static_cast<const LoopSmartRecord*>(ctx ? ctx->data() : nullptr);
    if (!record || !out) return false;
    *static_cast<qm::String*>(out) = record->outName.c_str();
    return true;
}
// Clearing the slot after the delete means a second call would delete null, which does nothing.
QM_C_API bool loopSmartFree(const qm::vessa_sdk::interfaces::INode*, void** slot) {
    delete static_cast<LoopSmartRecord*>(*slot);
    *slot = nullptr;
    return true;
}

// A modifier of the test that counts its calls per modifier and target; meshes are modified in
// parallel.
std::mutex modifyCallsMutex;
// Keyed by the addresses of the modifier and its target. Entries outlive the scene that made them
// and are never cleared, so counts add up over all runs in the process.
std::map<std::pair<const void*, const void*>, int> modifyCalls;
QM_C_API bool countingModifierModify(const qm::vessa_sdk::interfaces::INode* modifier,
                                     qm::vessa_sdk::interfaces::ModifyFlags*,
                                     const qm::vessa_sdk::interfaces::INode* target) {
    std::lock_guard hold(modifyCallsMutex);
    // A pair not seen before starts at zero, so its first call leaves 1.
    ++modifyCalls[{modifier, target}];
    return true;
}

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using vessa::UpdateFlag;
using vessa::UpdateFlags;

struct ScenePrepareTest : ::testing::Test {
    Scene scene;

    // A fatal failure here makes the test framework skip the test body, so no test runs on a scene
    // without definitions.
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }

    // Prepares with the scene's render state present, so that the preparation has work to do.
    bool prepare(UpdateFlags& flags, std::string* log = nullptr) {
        // Creates the state when it is absent. A test that needs a scene without one has to call
        // prepareForRender directly.
        scene.state(true);
        bool done = false;
        const std::string output =
            consoleOutputOf([&] { done = prepareForRender(scene, flags, PathVector()); });
        if (log) *log = output;
        return done;
    }
    // Makes `node` part of the render state.
    void addToState(const Node& node, const char* slot) {
        scene.state(true).createInput(slot, AttrType_Node).setNode(node);
    }
    uint64 count(const char* type) { return scene.nodes(type).size(); }
};

// With neither a render state nor paths, preparation succeeds but does nothing: even the pbr node,
// which would otherwise get a default texform, stays as it was.
TEST_F(ScenePrepareTest, ASceneWithoutStateOrPathsIsLeftAsItIs) {
    scene.createNode("pbr", "mat");
    UpdateFlags flags;
    EXPECT_TRUE(prepareForRender(scene, flags, PathVector()));
    EXPECT_FALSE(scene.findNode("defaultUVs"));
    EXPECT_FALSE(scene.findNode("impactInfo"));
    EXPECT_EQ(count("texform"), 0u);
    EXPECT_FALSE(flags.has(UpdateFlag::Materials));
}

// Only the node with a free uvCoord gets a texform. In the second round that input is already
// connected to the node made in the first, so nothing more is added.
TEST_F(ScenePrepareTest, APbrNodeGetsOneDefaultTexformOverRepeatedPreparations) {
    Node free = scene.createNode("pbr", "free");
    Node bound = scene.createNode("pbr", "bound");
    Node own = scene.createNode("texform", "own");
    ASSERT_TRUE(bound.input("uvCoord").connect(own.output("outUV")));
    for (int round = 0; round < 2; ++round) {
        // Fresh flags for each round, so that Materials seen in round two was set by that round
        // and not left over from the first.
        UpdateFlags flags;
        prepare(flags);
        EXPECT_TRUE(flags.has(UpdateFlag::Materials));
        // One is "own", the other the default made for "free"; "bound" adds none.
        EXPECT_EQ(count("texform"), 2u) << "round " << round;
        Node made = scene.findNode("free__deftexform__");
        ASSERT_TRUE(made);
        EXPECT_EQ(free.input("uvCoord").output().node(), made);
        EXPECT_EQ(bound.input("uvCoord").output().node(), own);
    }
    EXPECT_TRUE(scene.findNode("defaultUVs"));
    EXPECT_TRUE(scene.findNode("impactInfo"));
}

TEST_F(ScenePrepareTest, ASmartNodeWithoutOutputIsReportedOnceAndPreparationGoesOn) {
    // The type has no entry points of its own here, so nothing can fill its output.
    ASSERT_TRUE(scene.parseDefs(R"({"hollowSmart": {"bases": ["smart"]}})"));
    scene.createNode("hollowSmart", "hollow");
    UpdateFlags flags;
    std::string log;
    EXPECT_TRUE(prepare(flags, &log));
    const std::string error = "Smart node 'hollow' failed to produce an output node.";
    EXPECT_NE(log.find(error), std::string::npos) << log;
    // The first and last occurrence coincide only when there is exactly one. The check before it
    // is needed too, because two failed searches would also compare equal.
    EXPECT_EQ(log.find(error), log.rfind(error)) << log;
}

TEST_F(ScenePrepareTest, SmartNodesBringTheirGraphs) {
    scene.createNode("principled", "shiny");
    UpdateFlags flags;
    NodeVector results;
    consoleOutputOf([&] { executeSmartNodes(scene, flags, results); });
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().name(), scene.findNode("shiny").output("outNode").asString());
}

// Covers each way an input can be treated: free and of the right type is connected, already
// connected is kept, of another type is left free, and a missing one is not created.
TEST_F(ScenePrepareTest, ContextInputsAreConnectedOnlyWhereFreeAndOfTheirType) {
    Node freeTexform = scene.createNode("texform", "freeTexform");
    Node boundTexform = scene.createNode("texform", "boundTexform");
    Node source = scene.createNode("texform", "source");
    ASSERT_TRUE(boundTexform.input("uvCoord").connect(source.output("outUV")));
    Node framed = scene.createNode("checker", "framed");
    framed.createInput("tangentFrame", AttrType_Mat3);
    Node wrongType = scene.createNode("checker", "wrongType");
    // Same name as on "framed" but a 4x4 matrix: the name alone must not be enough for a
    // connection.
    wrongType.createInput("tangentFrame", AttrType_Mat4);
    Node without = scene.createNode("checker", "without");

    connectContextInputs(scene, {freeTexform, boundTexform, framed, wrongType, without});
    const Node defaultUVs = scene.findNode("defaultUVs");
    const Node impactInfo = scene.findNode("impactInfo");
    ASSERT_TRUE(defaultUVs && defaultUVs.isTypeOf("defaultUVs"));
    ASSERT_TRUE(impactInfo && impactInfo.isTypeOf("impactInfo"));
    EXPECT_EQ(freeTexform.input("uvCoord").output().node(), defaultUVs);
    EXPECT_EQ(freeTexform.input("uvCoord").output().name(), "uv0");
    EXPECT_EQ(boundTexform.input("uvCoord").output().node(), source);
    EXPECT_EQ(framed.input("tangentFrame").output().node(), impactInfo);
    EXPECT_FALSE(wrongType.input("tangentFrame").connected());
    EXPECT_FALSE(without.hasInput("tangentFrame"));
    // A second run finds the nodes it made.
    connectContextInputs(scene, {freeTexform});
    EXPECT_EQ(count("defaultUVs"), 1u);
    EXPECT_EQ(count("impactInfo"), 1u);
}

// The list is split at commas and each part compared as it stands. "normals, points" yields "
// points" with a leading space and "Points" differs in case, so neither counts, while the empty
// parts of ",,uvs," do no harm.
TEST_F(ScenePrepareTest, ModifiesGeometryComparesThePartsExactly) {
    struct Row {
        const char* modifies;
        bool geometry;
    };
    for (const Row& row :
         {Row{"normals,points", true}, Row{"normals, points", false}, Row{"Points", false},
          Row{"uvs", true}, Row{",,uvs,", true}, Row{"normals", false}, Row{"", false}}) {
        Node modifier = scene.createNode("modifier");
        modifier.input("modifies").setString(row.modifies);
        EXPECT_EQ(modifiesGeometry(modifier), row.geometry) << '"' << row.modifies << '"';
    }
    EXPECT_FALSE(modifiesGeometry(scene.createNode("xform")));
}

// A failing Prep of the render state stops the preparation, except a reference's, which the
// render world prepares itself.
TEST_F(ScenePrepareTest, AFailingPrepOfTheRenderStateStopsThePreparationUnlessAReference) {
    testing::defineBoundTypes(scene,
                              R"({"prepFails": {}, "failingReference": {"bases": ["reference"]}})");
    struct Row {
        const char* type;
        bool prepared;
    };
    for (const Row& row : {Row{"prepFails", false}, Row{"failingReference", true}}) {
        Node failing = scene.createNode(row.type, "failing");
        // Confirms that the entry points were found; without a Prep the failure under test could
        // not happen.
        ASSERT_TRUE(failing.hasNodePrep()) << row.type;
        addToState(failing, "extra");
        UpdateFlags flags;
        std::string log;
        EXPECT_EQ(prepare(flags, &log), row.prepared) << row.type << ": " << log;
        const std::string error =
            std::string("nodePrep() failed for ") + row.type + " node 'failing'.";
        // The message must appear exactly when the preparation failed: present for prepFails,
        // absent for failingReference.
        EXPECT_EQ(log.find(error) != std::string::npos, !row.prepared) << log;
        // Both rows use the name "failing", so the first node has to go before the second is made.
        scene.removeNode(failing);
    }
}

// One quad in the plane z = 0, its UVs along x and y.
testing::MeshNode quadMesh(Node node) {
    testing::MeshNode mesh{static_cast<impl::Node*>(const_cast<interfaces::INode*>(node.impl()))};
    mesh.polygons({{0, 1, 2, 3}});
    mesh.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    mesh.floats(0, "normals", DataType::Vec3f, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    mesh.floats(0, "uvs", DataType::Vec2f, {0, 0, 1, 0, 1, 1, 0, 1});
    return mesh;
}

TEST_F(ScenePrepareTest, ModifiersRunOncePerMeshAndGeometryChangesRedoTheTangents) {
    for (const bool geometry : {false, true}) {
        Node node = scene.createNode("mesh");
        testing::MeshNode mesh = quadMesh(node);
        ASSERT_TRUE(preprocessMesh(node, false));
        // Four vertices with four floats each. No unit tangent has a component of 7, so these
        // values survive only if the tangents were not computed again.
        const std::vector<float> marked(16, 7.0f);
        mesh.floats(0, "tangents", DataType::Vec4f, marked);
        Node smooth = scene.createNode("smoothNormals");
        smooth.input("modifies").setString(geometry ? "normals,points" : "normals");
        Input list = node.input("modifiers");
        // The same modifier is listed twice on purpose; the run must still succeed.
        for (int repeat = 0; repeat < 2; ++repeat) list.appendElement().setNode(smooth);
        // Building the mesh may have marked it, so the mark is cleared to show that a later one
        // comes from the modifiers.
        node.setDirty(false);

        UpdateFlags flags;
        EXPECT_TRUE(executeGeoModifiers({node}, flags));
        EXPECT_TRUE(flags.has(UpdateFlag::Geometry));
        EXPECT_TRUE(node.dirty());
        EXPECT_EQ(mesh.floatList(0, "tangents") == marked, !geometry)
            << (geometry ? "points changed: tangents made again" : "tangents kept");
    }
    // A mesh with no modifiers succeeds too, but must not report changed geometry.
    UpdateFlags untouched;
    EXPECT_TRUE(executeGeoModifiers({scene.createNode("mesh")}, untouched));
    EXPECT_FALSE(untouched.has(UpdateFlag::Geometry));
}

TEST_F(ScenePrepareTest, DirtyMeshesOnVisiblePathsGetTangents) {
    Node world = scene.world(true);
    Node xform = scene.createNode("xform", "place");
    ASSERT_TRUE(xform.parentTo(world));
    Node node = scene.createNode("mesh", "visible");
    ASSERT_TRUE(node.parentTo(xform));
    testing::MeshNode mesh = quadMesh(node);
    const PathVector paths = scene.paths("mesh");
    ASSERT_EQ(paths.size(), 1u);
    UpdateFlags flags;
    // No render state is created here: the paths alone give the preparation its work.
    EXPECT_TRUE(prepareForRender(scene, flags, paths));
    // For triangle 0-1-2 the edges are (1,0,0) and (1,1,0) with UV steps (1,0) and (1,1), so det
    // is 1, the tangent (1,0,0) and the bitangent (0,1,0). Normal × tangent is also (0,1,0), which
    // makes the sign +1.
    EXPECT_EQ(mesh.floatList(0, "tangents"),
              (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}));
}

// Smart nodes come from files: two may name each other as their output.
// Each is prepared once per preparation, and the preparation ends.
TEST_F(ScenePrepareTest, ACycleOfSmartNodesIsPreparedOncePerPreparation) {
    testing::defineBoundTypes(
        scene, R"({"loopSmart": {"bases": ["smart"], "inputs": {"from": {"type": "string"}}}})");
    Node first = scene.createNode("loopSmart", "first");
    Node second = scene.createNode("loopSmart", "second");
    // Reaches the record that loopSmartInit allocated, so a test can set the output name and read
    // the count.
    const auto record = [](const Node& node) {
        return static_cast<LoopSmartRecord*>(static_cast<const impl::Node*>(node.impl())->data());
    };
    ASSERT_TRUE(record(first) && record(second));
    record(first)->outName = "second";
    record(second)->outName = "first";
    // The scene refuses a loop of connections; one way is taken: the first reads the second.
    ASSERT_TRUE(first.input("from").connect(second.output("outNode")));
    for (int round = 1; round <= 2; ++round) {
        UpdateFlags flags;
        std::string log;
        EXPECT_TRUE(prepare(flags, &log)) << log;
        // Equal to the round, not merely at least: a node reached both by itself and through the
        // other's output would otherwise count twice.
        EXPECT_EQ(record(first)->preps.load(), round);
        EXPECT_EQ(record(second)->preps.load(), round);
    }
    NodeVector results;
    UpdateFlags flags;
    consoleOutputOf([&] { executeSmartNodes(scene, flags, results); });
    EXPECT_NE(std::find(results.begin(), results.end(), first), results.end());
    EXPECT_NE(std::find(results.begin(), results.end(), second), results.end());
}

// A modifier list comes from a file: it may name a modifier twice, and a modifier that is a mesh
// as well may try to list itself. A modifier runs once per mesh and run, and never on itself.
TEST_F(ScenePrepareTest, AModifierRunsOncePerMeshAndNeverOnItself) {
    // Being both mesh and modifier lets one node stand in either role, which a self-listing needs.
    testing::defineBoundTypes(scene, R"({"countingModifier": {"bases": ["mesh", "modifier"]}})");
    Node mesh = scene.createNode("mesh", "target");
    Node self = scene.createNode("countingModifier", "self");
    ASSERT_TRUE(self.hasNodeModify());
    for (int repeat = 0; repeat < 2; ++repeat)
        ASSERT_TRUE(mesh.input("modifiers").appendElement().setNode(self));
    // The list that names the modifier itself is refused as it is read; what is left, an empty
    // element, names no modifier.
    bool selfListed = true;
    consoleOutputOf([&] { selfListed = self.input("modifiers").appendElement().setNode(self); });
    EXPECT_FALSE(selfListed);
    // Takes the same lock as the modifier. Looking up a pair that was never called inserts it with
    // zero, which is what the self check expects.
    const auto calls = [](const Node& modifier, const Node& target) {
        std::lock_guard hold(modifyCallsMutex);
        return modifyCalls[{modifier.impl(), target.impl()}];
    };
    for (int round = 1; round <= 2; ++round) {
        UpdateFlags flags;
        // Passing "self" among the meshes gives it the chance to be modified by itself. "target"
        // lists it twice, yet its count goes 1, then 2, one per run.
        EXPECT_TRUE(executeGeoModifiers({mesh, self}, flags));
        EXPECT_EQ(calls(self, mesh), round);
        EXPECT_EQ(calls(self, self), 0);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk

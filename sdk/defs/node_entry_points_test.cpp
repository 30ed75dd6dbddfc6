/*
 * Drives Node's entry points against a plug-in built for the tests: how they are bound, what each
 * call does to the node's data record, how "texture3d" nodes are placed and projected, and which
 * inputs modifiers stash. Three fixtures build on each other: EntryPoints loads the library and
 * makes nodes, Texture3d adds a node that has run Init, and ProjectedEval one that has run Prep,
 * with a context to evaluate it in. Tests steer the plug-in through m_plugin and read back its
 * call counts and the UV sets its Eval saw. The order bind, Init, Prep, Eval matters, since each
 * step works on what the one before it stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa_sdk::impl {
namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;
using testing::LibInfoRef;
using testing::nodeLibraryPath;
using ::testing::Not;
using testing::RecordingScene;
using testing::TestPlugin;

// The test plug-in loaded with its node types bound, and nodes made of them in a recording
// scene; everything is released at the end of the test.
class EntryPoints : public ::testing::Test {
protected:
    // The library binds each type name first, the bases included, because Node::bindEntryPoints()
    // only asks the library's find functions and binds no types there itself.
    void SetUp() override {
        ASSERT_TRUE(m_lib->load(nodeLibraryPath())) << m_lib->status().buf();
        for (const char* type : {"tstValue", "tstHalf", "tstBase", "tstChild", "tstOther",
                                 "tstLeaky", "tstModifier", "tstTexture", "texture3d"}) {
            m_lib->bindNodeEntryPoints(type);
        }
    }
    // Runs before the members are destroyed, so each node can still call its Free in the loaded
    // module.
    void TearDown() override {
        for (Node* node : m_nodes) node->decRef();
    }

    // Makes a node without entry points. The list keeps the test's reference, which TearDown() or
    // release() drops.
    Node* makeNode(const char* type, StringVector bases = StringVector(), const char* name = "n") {
        auto* node = new Node(&m_scene, type, name);
        node->setBases(bases);
        m_nodes.push_back(node);
        return node;
    }
    Node* boundNode(const char* type, StringVector bases = StringVector()) {
        Node* node = makeNode(type, bases);
        node->bindEntryPoints(m_lib.lib);
        return node;
    }
    // Releases a node before the end of the test.
    void release(Node* node) {
        // Taken off the list first, or TearDown() would drop the reference a second time. The node
        // must be on the list: erasing the end position is undefined.
        m_nodes.erase(std::find(m_nodes.begin(), m_nodes.end(), node));
        node->decRef();
    }

    // Members are destroyed in reverse order, so the plug-in's state outlives the library and the
    // scene.
    TestPlugin m_plugin;
    LibInfoRef m_lib;
    RecordingScene m_scene;
    std::vector<Node*> m_nodes;
};

// A node type with its bases and what binding must give: the return value, the source of each
// entry point and the warning, if one is due.
struct BindingCase {
    const char* type;
    std::vector<const char*> bases;
    bool bound;
    // Init, Prep, Eval, Modify, Changed, Free: the type whose export is bound, or null.
    const char* from[6];
    const char* warning;
};

TEST_F(EntryPoints, BindingSearchesTheOwnTypeThenTheBasesLastFirst) {
    // For tstChild the search runs tstChild, tstBase, tstHalf. The own type gives Changed, tstBase
    // gives Init and Free and with them Prep; its missing Eval stays null, as Prep and Eval are
    // taken only from the type that gave the pair. The lone Init of tstHalf is not looked at any
    // more, hence no warning. For tstOther the pair comes from tstValue, the last base, while
    // Changed is searched for separately and found in tstBase.
    const BindingCase cases[] = {
        {"tstValue",
         {},
         true,
         {"tstValue", "tstValue", "tstValue", nullptr, nullptr, "tstValue"},
         nullptr},
        {"tstHalf", {}, false, {}, "Found tstHalfInit but not tstHalfFree for node type tstHalf"},
        {"tstChild",
         {"tstHalf", "tstBase"},
         true,
         {"tstBase", "tstBase", nullptr, nullptr, "tstChild", "tstBase"},
         nullptr},
        {"tstOther",
         {"tstBase", "tstValue"},
         true,
         {"tstValue", "tstValue", "tstValue", nullptr, "tstBase", "tstValue"},
         nullptr},
        {"tstModifier",
         {},
         true,
         {nullptr, nullptr, nullptr, "tstModifier", nullptr, nullptr},
         nullptr},
    };
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(c.type);
        StringVector bases;
        for (const char* base : c.bases) bases.push_back(base);
        Node* node = makeNode(c.type, bases);
        bool bound = false;
        const std::string log = consoleOutputOf([&] { bound = node->bindEntryPoints(m_lib.lib); });
        EXPECT_EQ(bound, c.bound);
        // The library is recorded even when no entry point was found, as for tstHalf.
        EXPECT_EQ(node->libInfo(), m_lib.lib);
        // Gives the expected address by asking the library for the named type's export. An empty
        // list of sources, as for tstHalf, leaves all slots null. The functions differ in
        // signature, so they are compared as void pointers.
        const auto find = [&](int slot) -> void* {
            if (!c.from[slot]) return nullptr;
            const String type = c.from[slot];
            switch (slot) {
                case 0:
                    return reinterpret_cast<void*>(m_lib->findNodeInit(type));
                case 1:
                    return reinterpret_cast<void*>(m_lib->findNodePrep(type));
                case 2:
                    return reinterpret_cast<void*>(m_lib->findNodeEval(type));
                case 3:
                    return reinterpret_cast<void*>(m_lib->findNodeModify(type));
                case 4:
                    return reinterpret_cast<void*>(m_lib->findNodeChanged(type));
                default:
                    return reinterpret_cast<void*>(m_lib->findNodeFree(type));
            }
        };
        EXPECT_EQ(reinterpret_cast<void*>(node->nodeInitFn()), find(0));
        EXPECT_EQ(reinterpret_cast<void*>(node->nodePrepFn()), find(1));
        EXPECT_EQ(reinterpret_cast<void*>(node->nodeEvalFn()), find(2));
        EXPECT_EQ(reinterpret_cast<void*>(node->nodeModifyFn()), find(3));
        EXPECT_EQ(reinterpret_cast<void*>(node->nodeChangedFn()), find(4));
        // Free is compared only by its presence, since the node is asked here whether it has one,
        // not which.
        EXPECT_EQ(node->hasNodeFree(), find(5) != nullptr);
        if (c.warning) {
            EXPECT_THAT(log, HasSubstr(c.warning));
            EXPECT_THAT(log, HasSubstr(m_lib->libPath().buf()));
        } else {
            // Both warnings of the binding start with this word.
            EXPECT_THAT(log, Not(HasSubstr("Found")));
        }
    }
}

TEST_F(EntryPoints, InitAndFreeLookAfterTheDataRecord) {
    // Set ahead of nodeInit(), as the plug-in's Init puts this value into the record it makes.
    m_plugin->nextValue = 2.5;
    Node* node = boundNode("tstValue");
    EXPECT_EQ(node->data(), nullptr);
    ASSERT_TRUE(node->nodeInit());
    ASSERT_NE(node->data(), nullptr);
    EXPECT_EQ(*static_cast<double*>(node->data()), 2.5);
    EXPECT_TRUE(node->nodePrep());
    EXPECT_EQ(m_plugin->prepCalls, 1);
    EXPECT_TRUE(node->nodeFree());
    // Free gets the address of the data pointer, not just its value, and so can clear it.
    EXPECT_EQ(node->data(), nullptr);
    // tstValue has no Modify, so the call returns false before the null arguments reach anyone.
    EXPECT_FALSE(node->nodeModify(nullptr, nullptr));
    // Destruction calls Free again, which finds nothing left.
    release(node);
    EXPECT_EQ(m_plugin->freeCalls, 2);
}

TEST_F(EntryPoints, DestroyingANodeFreesItsRecord) {
    Node* node = boundNode("tstValue");
    ASSERT_TRUE(node->nodeInit());
    // The release happens inside the capture, because a leak message would be written during the
    // node's destruction. nodeFree() was not called, so the one Free counted below is the
    // destructor's.
    const std::string log = consoleOutputOf([&] { release(node); });
    EXPECT_EQ(m_plugin->freeCalls, 1);
    EXPECT_THAT(log, Not(HasSubstr("MEMORY LEAK")));
}

TEST_F(EntryPoints, DataLeftAfterFreeIsReportedOnce) {
    Node* node = boundNode("tstLeaky");
    ASSERT_TRUE(node->nodeInit());
    const std::string log = consoleOutputOf([&] { release(node); });
    const std::string line = "MEMORY LEAK: user data not freed for node 'n'.";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching on from one character past the first hit finds any repetition of the line.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST_F(EntryPoints, ChangedRunsOnceAndNotForChangesItMakes) {
    Node* node = boundNode("tstChild", StringVector{"tstBase"});
    interfaces::IInput* x = node->createInput("x", AttrType_Real);
    ASSERT_TRUE(x->setReal(1.0));
    // The input ends at 3.0 although 1.0 was set, so Changed itself writes to it. A count of 1
    // shows that this inner write did not call Changed again, which would otherwise recurse.
    EXPECT_EQ(m_plugin->changedCalls, 1);
    EXPECT_EQ(m_plugin->lastChanged, 2);
    double value = 0.0;
    x->asReal(value, false, nullptr);
    EXPECT_EQ(value, 3.0);
    // A later change outside Changed runs it again.
    ASSERT_TRUE(x->setReal(10.0));
    EXPECT_EQ(m_plugin->changedCalls, 2);
}

TEST_F(EntryPoints, CloneRunsInitForTheCopy) {
    m_plugin->nextValue = 4.0;
    Node* node = boundNode("tstValue");
    ASSERT_TRUE(node->nodeInit());
    Node* copy = node->cloneInto(&m_scene, "copy");
    ASSERT_NE(copy, nullptr);
    // The copy joins the list so that TearDown() releases it too.
    m_nodes.push_back(copy);
    EXPECT_EQ(m_plugin->initCalls, 2);
    ASSERT_NE(copy->data(), nullptr);
    // Each node needs a record of its own, since each one's Free releases what its data pointer
    // holds. The entry points and the library are the same for both.
    EXPECT_NE(copy->data(), node->data());
    EXPECT_EQ(copy->nodeEvalFn(), node->nodeEvalFn());
    EXPECT_EQ(copy->libInfo(), m_lib.lib);
}

TEST_F(EntryPoints, ModifiersStashTheInputsTheyName) {
    // The type itself is not bound to anything; being a "modifier" through its base is what makes
    // collectModifiedInputs() read its "modifies" text.
    Node* modifier = makeNode("tstBend", StringVector{"modifier"}, "bend");
    // Splits into "a", "", "b" and " c". The empty part is skipped and the blank in the last one
    // kept.
    modifier->createInput("modifies", AttrType_String)->set("a,,b, c");
    Node* target = makeNode("tstMesh", StringVector(), "mesh");
    for (const char* name : {"a", "b", "c"}) target->createInput(name, AttrType_Real);
    interfaces::IInput* modifiers = target->createArray("modifiers", AttrType_Node);
    ASSERT_TRUE(modifiers->appendElement()->setNode(modifier));
    target->collectModifiedInputs();
    EXPECT_TRUE(target->hasInput("a_stash", AttrType_Real));
    EXPECT_TRUE(target->hasInput("b_stash", AttrType_Real));
    // " c" keeps its blank and names no input.
    EXPECT_FALSE(target->hasInput("c_stash", AttrType_Null));
}

// The node model binds its placement part with the node library's binding step, so it logs that
// step's messages and stops at the first binding that fails; Prep then names the input it lacks
// and fails before the type's own Prep, leaving the image outputs unread.
TEST_F(EntryPoints, Texture3dWithoutItsInputsFailsItsPrep) {
    struct Case {
        // The input left out, or null when all are there and "xform" has the wrong type instead.
        const char* missing;
        AttrType xformType;
        std::vector<const char*> initMessages;
        const char* prepMessage;
    };
    // The cases follow the binding order. With "space" missing, "projection" is already bound, so
    // Prep gets past it and names "space".
    const std::vector<Case> cases = {
        {"projection",
         AttrType_Mat4,
         {"Input 'projection' not found on node 'n'.", "nodeInit() failed for projection"},
         "Cannot prep 'projection' due to null input."},
        {"space",
         AttrType_Mat4,
         {"Input 'space' not found on node 'n'.", "nodeInit() failed for space"},
         "Cannot prep 'space' due to null input."},
        {nullptr,
         AttrType_String,
         {"Wrong type for 'n.xform': String.", "nodeInit() failed for xform"},
         "Cannot prep 'xform' due to null input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "xform");
        Node* node = boundNode("tstTexture", StringVector{"texture3d"});
        for (const char* name : {"projection", "space"})
            if (!c.missing || std::strcmp(name, c.missing) != 0)
                node->createInput(name, AttrType_String);
        node->createInput("xform", c.xformType);
        node->createOutput("outRes", AttrType_Vec2);
        // Gives "outRes" a value that would show: the zero resolution checked at the end then
        // proves that Prep returned before reading it.
        m_plugin->resolution = math::Vec2(64.0, 32.0);
        // The plug-in's counters run on across the cases, so each case starts them again.
        m_plugin->initCalls = 0;
        bool initialised = false;
        // Init reports success because the outcome of the placement's binding is only logged;
        // nodeInit() returns what the type's own Init returns. The failure surfaces in Prep.
        const std::string initLog = consoleOutputOf([&] { initialised = node->nodeInit(); });
        EXPECT_TRUE(initialised) << "the type's own Init still runs";
        EXPECT_EQ(m_plugin->initCalls, 1);
        for (const char* message : c.initMessages) EXPECT_THAT(initLog, HasSubstr(message));
        m_plugin->prepCalls = 0;
        bool prepared = true;
        const std::string prepLog = consoleOutputOf([&] { prepared = node->nodePrep(); });
        EXPECT_FALSE(prepared);
        EXPECT_THAT(prepLog, HasSubstr(c.prepMessage));
        // The placement's inputs are refreshed before the type's Prep is called, and a failure
        // there ends nodePrep().
        EXPECT_EQ(m_plugin->prepCalls, 0);
        EXPECT_EQ(node->texture3d().resolution, math::Vec2(0.0, 0.0));
        EXPECT_EQ(node->texture3d().aspect, 1.0);
    }
}

// Only a "texture3d" node binds a placement: another type with inputs of the same names reads
// the empty one before and after Prep.
TEST_F(EntryPoints, OtherTypesKeepTheEmptyPlacement) {
    Node* node = boundNode("tstValue");
    node->createInput("projection", AttrType_String)->set("Planar");
    node->createInput("space", AttrType_String)->set("WORLD");
    node->createInput("xform", AttrType_Mat4);
    ASSERT_TRUE(node->nodeInit());
    ASSERT_TRUE(node->nodePrep());
    // Without a placement record texture3d() answers with a shared default one: no inputs, code 0
    // and aspect 1.
    EXPECT_EQ(node->texture3d().projection.input, nullptr);
    EXPECT_EQ(node->texture3d().projectionCode, 0);
    EXPECT_EQ(node->texture3d().aspect, 1.0);
}

// A textured node after Init and before Prep. Each test changes what it needs and then runs Prep
// itself.
class Texture3d : public EntryPoints {
protected:
    void SetUp() override {
        // The base comes first, as boundNode() needs the loaded library.
        EntryPoints::SetUp();
        m_node = boundNode("tstTexture", StringVector{"texture3d"});
        // The inputs have to exist before nodeInit(), which is where the placement looks them up
        // by name.
        m_node->createInput("projection", AttrType_String)->set("Planar");
        m_node->createInput("space", AttrType_String)->set("WORLD");
        m_node->createInput("xform", AttrType_Mat4);
        m_node->createOutput("outRes", AttrType_Vec2);
        m_node->createOutput("outAspect", AttrType_Real);
        ASSERT_TRUE(m_node->nodeInit());
        m_plugin->resolution = math::Vec2(640.0, 480.0);
        m_plugin->aspect = 1.5;
    }
    Node* m_node = nullptr;
};

TEST_F(Texture3d, PrepSetsTheCodesResolutionAndAspect) {
    ASSERT_TRUE(m_node->nodePrep());
    // Prep turns the texts into codes. Their spelling differs on purpose: one is capitalised, the
    // other all capitals.
    EXPECT_EQ(m_node->texture3d().projectionCode, 2);
    EXPECT_EQ(m_node->texture3d().spaceCode, 2);
    EXPECT_TRUE(m_node->texture3d().projection.constant);
    EXPECT_EQ(m_node->texture3d().resolution, math::Vec2(640.0, 480.0));
    EXPECT_EQ(m_node->texture3d().aspect, 1.5);
}

TEST_F(Texture3d, FailingImageOutputsGiveTheDefaults) {
    // The first Prep stores 640 by 480 and 1.5, so the second has to overwrite real values. An
    // output that fails does not fail Prep; it gives (0, 0) and 1.
    ASSERT_TRUE(m_node->nodePrep());
    m_plugin->imageFails = true;
    ASSERT_TRUE(m_node->nodePrep());
    EXPECT_EQ(m_node->texture3d().resolution, math::Vec2(0.0, 0.0));
    EXPECT_EQ(m_node->texture3d().aspect, 1.0);
}

TEST_F(Texture3d, FailingPrepStopsBeforeTheImageOutputs) {
    // A negative value makes the plug-in's Prep fail. The codes are set by then, as the inputs are
    // refreshed before it, while the image outputs are read after it and keep their defaults.
    m_plugin->nextValue = -1.0;
    EXPECT_FALSE(m_node->nodePrep());
    EXPECT_EQ(m_node->texture3d().projectionCode, 2);
    EXPECT_EQ(m_node->texture3d().resolution, math::Vec2(0.0, 0.0));
}

// A planar projection in world space with the identity transform: the local position (0.2, 0.3,
// 0) reads (0.7, 0.2) in every UV set the context has, for the length of the Eval only.
class ProjectedEval : public Texture3d {
protected:
    void SetUp() override {
        Texture3d::SetUp();
        m_node->findInput("xform")->setMat4(
            math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        // The transform was set after Init, and Eval works with what Prep last read from the
        // inputs.
        ASSERT_TRUE(m_node->nodePrep());
        m_ctx.setLocalPosition(math::Pos3(0.2, 0.3, 0.0));
        // Gives each scratch set its own mark, (i, -1), so that a test can tell a set that was
        // written from one left alone.
        for (int i = 0; i < EvalCtx::kScratchUVCount; ++i)
            m_ctx.scratchUVs()[i] = math::Vec2f(float(i), -1.0f);
    }
    // Eval's result, with the sets it saw.
    bool eval() {
        // Cleared so that the count a test reads comes from this call.
        m_plugin->seenUVCount = 0;
        double out = 0.0;
        return m_node->nodeEval(&m_ctx, &out);
    }
    const math::Vec2f kProjected{0.7f, 0.2f};
    // Four sets, so a test may announce up to 4 with setNumUVs(). They differ from the projected
    // pair, which makes a mix-up visible.
    math::Vec2f m_hit[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    EvalCtx m_ctx;
};

TEST_F(ProjectedEval, TheHitsSetsReadTheProjectedPairAndComeBack) {
    m_ctx.setUVs(m_hit);
    // Three sets are announced, so scratch sets 0 to 2 are filled and set 3 keeps its mark (3,
    // -1).
    m_ctx.setNumUVs(3);
    ASSERT_TRUE(eval());
    // Eval reads the scratch sets, of which the first three hold the pair.
    EXPECT_EQ(m_plugin->seenUVCount, 16);
    EXPECT_EQ(m_plugin->seenSets[0], kProjected);
    EXPECT_EQ(m_plugin->seenSets[2], kProjected);
    EXPECT_EQ(m_plugin->seenSets[3], math::Vec2f(3.0f, -1.0f));
    // The context points at the caller's sets again, and their values are unchanged, since the
    // pair was written to the scratch sets alone.
    EXPECT_EQ(m_ctx.uvs(), m_hit);
    EXPECT_EQ(m_ctx.numUVs(), 3);
    EXPECT_EQ(m_hit[0], math::Vec2f(0.1f, 0.2f));
    EXPECT_EQ(m_hit[2], math::Vec2f(0.5f, 0.6f));
}

TEST_F(ProjectedEval, ScratchSetsInUseAreAllWrittenAndRestored) {
    // The caller already reads the scratch sets here, so the projection overwrites the very values
    // in use. They are copied aside before and written back after, which is why each mark must
    // reappear.
    m_ctx.useScratchUVs();
    ASSERT_TRUE(eval());
    for (int i = 0; i < EvalCtx::kScratchUVCount; ++i)
        EXPECT_EQ(m_plugin->seenSets[i], kProjected) << "set " << i;
    EXPECT_EQ(m_ctx.uvs(), m_ctx.scratchUVs());
    for (int i = 0; i < EvalCtx::kScratchUVCount; ++i)
        EXPECT_EQ(m_ctx.scratchUVs()[i], math::Vec2f(float(i), -1.0f)) << "set " << i;
}

// A texture evaluated while an enclosing node has stashed the hit's sets leaves that stash in
// place, so the enclosing node gets its sets back.
TEST_F(ProjectedEval, AnEnclosingStashSurvives) {
    m_ctx.setUVs(m_hit);
    m_ctx.setNumUVs(4);
    // The context has room for one stash. If the projected evaluation used it too, the hit's
    // pointer would be replaced and the later unstash would bring back something else.
    m_ctx.stashUVs();
    ASSERT_TRUE(eval());
    EXPECT_EQ(m_plugin->seenSets[0], kProjected);
    m_ctx.unstashUVs();
    EXPECT_EQ(m_ctx.uvs(), m_hit);
}

TEST_F(ProjectedEval, SurfaceProjectionAndContextsWithoutSetsAreLeftAlone) {
    m_ctx.setUVs(m_hit);
    m_ctx.setNumUVs(4);
    m_node->findInput("projection")->set("surface");
    // The new text takes effect only through another Prep. "surface" gives code 0, for which
    // nodeEval() calls the type's Eval directly with the caller's own sets.
    ASSERT_TRUE(m_node->nodePrep());
    ASSERT_TRUE(eval());
    EXPECT_EQ(m_plugin->seenUVs, m_hit);
    EXPECT_EQ(m_plugin->seenSets[1], m_hit[1]);
}

// A context without sets (a host's evaluation) still hands the texture its pair in set 0, not
// whatever the scratch sets held; the pointer comes back null.
TEST_F(ProjectedEval, AContextWithoutSetsGetsThePairInSetZero) {
    // No sets were given, so the count of 0 is raised to 1: set 0 gets the pair and set 1 keeps
    // its mark (1, -1).
    ASSERT_TRUE(eval());
    EXPECT_EQ(m_plugin->seenSets[0], kProjected);
    EXPECT_EQ(m_plugin->seenSets[1], math::Vec2f(1.0f, -1.0f));
    EXPECT_EQ(m_ctx.uvs(), nullptr);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

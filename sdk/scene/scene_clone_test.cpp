#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/scene/scene.h"
#include "sdk/testing/scene_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::texts;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// A scene with the built-in node types; `parse` applies scene text to it.
struct CoreScene {
    Scene scene;
    impl::Scene& impl = *static_cast<impl::Scene*>(scene.impl());

    CoreScene() { EXPECT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    void parse(const char* text) { ASSERT_TRUE(impl::parseVsa(&impl, text)); }
    Node node(const char* name) { return scene.findNode(name); }
};

// A transform referring to an uber material fed by a file texture.
constexpr const char* kMaterialNetwork = R"(
    fileTexture tex;
    uber mat:
      .base.color |= tex.outColor;
    xform obj:
      .material = mat;
)";

TEST(CloneNode, WithDependenciesFromAnotherSceneWiresTheCopiesToEachOtherInOneStep) {
    CoreScene a, b;
    a.parse(kMaterialNetwork);
    b.parse("fileTexture tex;");  // the copy of tex must not reuse this one
    b.scene.enableUndo();
    std::vector<std::string> journal;
    JournalSceneObserver observer(journal);
    b.scene.subscribe(&observer);

    const Node copy = b.scene.cloneNode(a.node("obj"), true, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy.name().buf()), "obj");
    EXPECT_EQ(copy.scene().impl(), b.scene.impl());
    const Node materialCopy = copy.input("material").asNode(false);
    EXPECT_EQ(materialCopy.impl(), b.node("mat").impl());
    const Node texCopy = materialCopy.input("base").input("color").output().node();
    EXPECT_EQ(texCopy.impl(), b.node("tex0").impl());
    // The source network is untouched.
    EXPECT_EQ(a.node("obj").input("material").asNode(false).impl(), a.node("mat").impl());
    EXPECT_EQ(a.node("mat").input("base").input("color").output().node().impl(),
              a.node("tex").impl());

    // Observers hear of the copies once all exist, dependencies first, inside one group.
    std::vector<std::string> added;
    for (const std::string& line : journal)
        if (line.rfind("added ", 0) == 0) added.push_back(line);
    EXPECT_THAT(added, ElementsAre("added tex0", "added mat", "added obj"));
    const auto firstAdded = std::find(journal.begin(), journal.end(), added.front());
    for (auto line = firstAdded; line != journal.end(); ++line)
        EXPECT_THAT(*line, Not(::testing::StartsWith("connected"))) << "wired after being told";
    EXPECT_EQ(journal.front(), "begin");
    EXPECT_EQ(journal.back(), "end");

    EXPECT_THAT(texts(b.scene.undoList()), ElementsAre("Remove cloned obj."));
    EXPECT_THAT(texts(b.scene.nodeNames(String())), ElementsAre("tex", "tex0", "mat", "obj"));
    ASSERT_TRUE(b.scene.undo(1));
    EXPECT_THAT(texts(b.scene.nodeNames(String())), ElementsAre("tex"));
    b.scene.unsubscribe(&observer);
}

TEST(CloneNode, WithoutDependenciesTheCopyStillFeedsFromTheSourcesUpstream) {
    CoreScene a;
    a.parse(kMaterialNetwork);
    const Node copy = a.scene.cloneNode(a.node("obj"), false, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy.name().buf()), "obj0");
    EXPECT_EQ(copy.input("material").asNode(false).impl(), a.node("mat").impl());
    const Node material = a.scene.cloneNode(a.node("mat"), false, false);
    EXPECT_EQ(material.input("base").input("color").output().node().impl(), a.node("tex").impl());
    EXPECT_EQ(a.scene.nodeCount(), 5u);
    // A later name made from the same base does not repeat the copy's.
    EXPECT_EQ(std::string(a.scene.createNode("uber", "mat").name().buf()), "mat1");
}

TEST(CloneNode, NumberedDisplayNamesFollowTheNamesakesOfTheType) {
    struct Case {
        const char* name;
        std::vector<const char*> shown;  // display names of the "uber" nodes in creation order
        int cloned;                      // which of them is cloned
        bool number;
        const char* expected;
    };
    const Case cases[] = {
        {"PastTheHighest", {"Key", "Key0"}, 0, true, "Key1"},
        {"FlagOffKeepsTheName", {"Key", "Key0"}, 0, false, "Key"},
        {"AnUnnumberedNameResetsTheCandidate", {"Key5", "Key"}, 1, true, "Key0"},
        {"TheSourceIsANamesake", {"Lone"}, 0, true, "Lone0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreScene s;
        std::vector<Node> nodes;
        for (const char* shown : c.shown) nodes.push_back(s.scene.createNode("uber", "", shown));
        // A namesake of another type does not count.
        s.scene.createNode("principled", "", "Key7");
        const Node copy = s.scene.cloneNode(nodes[c.cloned], false, c.number);
        ASSERT_TRUE(copy);
        EXPECT_EQ(std::string(copy.displayName().buf()), c.expected);
    }
}

TEST(CloneNode, APathNodeWithoutADisplayNameOfItsOwnIsNeverRenumbered) {
    CoreScene s;
    s.parse(R"(
        fileTexture wood:
          .dir = "/textures"; .file = "wood"; .ext = ".png";
        fileTexture wood1:
          .dir = "/textures"; .file = "wood"; .ext = ".png";
    )");
    const Node copy = s.node("wood").clone(true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy.displayName().buf()), "wood.png");
    EXPECT_EQ(std::string(copy.input("name").asString(false).buf()), "");
}

TEST(CloneNode, CloneNodesIsOneUndoStepAndOneEventGroup) {
    CoreScene s;
    s.parse(kMaterialNetwork);
    s.scene.enableUndo();
    std::vector<std::string> journal;
    JournalSceneObserver observer(journal);
    s.scene.subscribe(&observer);

    const NodeVector copies = s.scene.cloneNodes({"tex", "mat", "obj"}, true, false);
    s.scene.unsubscribe(&observer);
    // Dependencies cloned as earlier names of this call are found as their copies.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_THAT(texts(s.scene.undoList()), ElementsAre("Remove 3 cloned nodes."));
    EXPECT_THAT(texts(s.scene.redoList()), ElementsAre());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end"), 1);

    EXPECT_FALSE(s.scene.cloneNodes({}, true, true).size());
    EXPECT_FALSE(s.scene.cloneNode(String("ghost"), true, true));
    EXPECT_FALSE(s.scene.cloneNode(Node(), true, true));
}

TEST(CloneNode, RefreshNameSeqsRecordsEveryNameOnceAndAgainTheSame) {
    CoreScene s;
    s.parse("uber box; uber box1; uber box7;");
    for (int pass = 0; pass < 2; ++pass) {
        s.impl.refreshNameSeqs();
        for (const uint64 number : {~uint64(0), uint64(1), uint64(7)})
            EXPECT_TRUE(s.impl.nameSeqTaken("box", number)) << number;
        for (const uint64 number : {uint64(0), uint64(2), uint64(8)})
            EXPECT_FALSE(s.impl.nameSeqTaken("box", number)) << number;
    }
    EXPECT_EQ(std::string(s.scene.createNode("uber", "box").name().buf()), "box0");
}

// Names read in an order that switches base, with leading zeros and with numbers of 19 and 20
// digits: each takes the number its digits make under the base before them; a number too large
// for 64 bits is narrowed by the general number rules (with their warning).
TEST(CloneNode, RefreshNameSeqsSplitsEveryNameAsCreationDoes) {
    CoreScene s;
    s.parse(
        "uber box; uber box1; uber plate3; uber box007; uber plate; uber box2; uber box10; "
        "uber n1234567890123456789; uber n12345678901234567890; uber m99999999999999999999;");
    s.impl.refreshNameSeqs();
    constexpr uint64 kNone = ~uint64(0);
    const std::pair<const char*, uint64> taken[] = {{"box", kNone},
                                                    {"box", 1},
                                                    {"box", 2},
                                                    {"box", 7},
                                                    {"box", 10},
                                                    {"plate", kNone},
                                                    {"plate", 3},
                                                    {"n", 1234567890123456789ull},
                                                    {"n", 12345678901234567890ull},
                                                    {"m", 7766279631452241919ull}};
    for (const auto& [base, number] : taken)
        EXPECT_TRUE(s.impl.nameSeqTaken(base, number)) << base << " " << number;
    const std::pair<const char*, uint64> free[] = {{"box", 0},   {"box", 3}, {"box", 8},
                                                   {"plate", 0}, {"n", 0},   {"m", kNone}};
    for (const auto& [base, number] : free)
        EXPECT_FALSE(s.impl.nameSeqTaken(base, number)) << base << " " << number;
    EXPECT_EQ(std::string(s.scene.createNode("uber", "box1").name().buf()), "box3");
    EXPECT_EQ(std::string(s.scene.createNode("uber", "plate").name().buf()), "plate0");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

namespace qm::vessa_sdk::testing {
namespace {

// n0 feeds n1 ... feeds the last: a chain of 100,000 nodes linked from its far end. Cloning the
// last with its dependencies copies every node and wires the copies to each other (the walks
// keep their own stacks; the time is shown by the scene benchmarks).
TEST(CloneNode, WithDependenciesCopiesAChainOf100000Nodes) {
    constexpr int kLength = 100000;
    Scene scene;
    auto* type = static_cast<impl::Node*>(scene.impl()->defineNode("link"));
    type->createInput("in", AttrType_Real);
    type->createOutput("out", AttrType_Real);
    std::vector<Node> nodes;
    for (int i = 0; i < kLength; ++i) nodes.push_back(scene.createNode("link"));
    for (int i = kLength - 1; i > 0; --i)
        ASSERT_TRUE(nodes[i].input("in").connect(nodes[i - 1].output("out")));
    const Node copy = scene.cloneNode(nodes.back(), true, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(scene.nodeCount(), uint64(2 * kLength));
    const Node copiedHead = copy.dependencies(true).front();
    EXPECT_EQ(copy.dependencies(false).size(), uint64(kLength - 1));
    EXPECT_EQ(copiedHead.type(), "link");
    EXPECT_NE(copiedHead.impl(), nodes.front().impl());
    EXPECT_FALSE(copiedHead.input("in").connected());
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

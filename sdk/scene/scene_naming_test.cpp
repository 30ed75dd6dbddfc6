/*
 * Checks how a scene picks node names and registers node types: free names, numbered clashes,
 * repaired illegal names and refused definitions. The table-driven cases each build a scene of
 * their own, while the others work on the fixture's scene through its create helper. Log text
 * counts as behaviour here, so calls run inside consoleOutputOf and pass their results out through
 * captured variables. Tests of refused calls also look at what the scene lists afterwards, since a
 * refusal must leave nothing behind. The last test has two threads create nodes in one scene and
 * must join both before it reads the names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corelib/dev_switches.h"
#include "corelib/test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::SceneFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace impl = qm::vessa_sdk::impl;

using Naming = SceneFixture;

struct NamingCase {
    const char* label;
    // An empty string asks for no name in particular, so the scene picks one from the type. These
    // nodes have the same type as the node under test.
    std::vector<const char*> existing;  // created first, as asked
    const char* type;
    const char* asked;
    const char* expected;
};

// Each case starts from an empty scene.
class NamingRule : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingRule, GivesTheFirstFreeSequenceNumber) {
    const NamingCase& c = GetParam();
    qm::RefersTo<qm::vessa_sdk::interfaces::IScene> scene(impl_createScene());
    // The names the scene settles on can differ from those listed: {"", ""} with type mesh leaves
    // mesh and mesh0 behind, which is why the third one is expected to be mesh1.
    for (const char* name : c.existing) scene->createNode(c.type, name, "");
    qm::vessa_sdk::interfaces::INode* node = scene->createNode(c.type, c.asked, "");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name().buf(), c.expected);
    // The name must also lead back to the same node, so a correct string on an unregistered node
    // would still fail.
    EXPECT_EQ(scene->findNode(c.expected), node);
}

// A clash counts up from the number asked for, not from the highest in use. In
// CountingFromBelowSkipsTheTakenRun the scene holds mesh, mesh0, mesh1 and mesh7; asking for mesh0
// passes 0 and 1 and stops at mesh2, not mesh8. Leading zeros don't make a new name: part05 reads
// as number 5 of part, which is taken, so part6 follows.
INSTANTIATE_TEST_SUITE_P(
    Scene, NamingRule,
    ::testing::Values(
        NamingCase{"FirstOfAType", {}, "mesh", "", "mesh"},
        NamingCase{"SecondOfAType", {""}, "mesh", "", "mesh0"},
        NamingCase{"ThirdOfAType", {"", ""}, "mesh", "", "mesh1"},
        NamingCase{"ClashCountsUp", {"part5"}, "mesh", "part5", "part6"},
        NamingCase{"ClashSkipsTaken", {"part5", "part6"}, "mesh", "part5", "part7"},
        NamingCase{"LeadingZerosShareTheNumber", {"part5"}, "mesh", "part05", "part6"},
        NamingCase{"FreeNumberIsKept", {"part5"}, "mesh", "part9", "part9"},
        NamingCase{"NumberedBaseIsSeparate", {"mesh0"}, "mesh", "", "mesh"},
        NamingCase{"BareNameAfterNumbers", {"mesh0", "mesh"}, "mesh", "", "mesh1"},
        NamingCase{
            "CountingFromBelowSkipsTheTakenRun", {"", "", "", "mesh7"}, "mesh", "mesh0", "mesh2"},
        NamingCase{
            "IllegalNameAskedAgainIsRepairedAgain", {"my part"}, "mesh", "my part", "my_part0"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Naming, AnIllegalNameIsRepairedLoggedAndShownAsAsked) {
    impl::Node* node = nullptr;
    const std::string log = consoleOutputOf([&] { node = create("mesh", "my node"); });
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->name().isSimpleCID());
    EXPECT_THAT(log,
                HasSubstr(std::string("Cannot create node with illegal name 'my node', using '") +
                          node->name().buf() + "' instead."));
    EXPECT_STREQ(node->displayName().buf(), "my node");

    // The repaired name is already taken by the first node, so the second needs another one. A
    // display name that is given wins over the illegal name that was asked for.
    impl::Node* named = create("mesh", "my node", "Shown");
    EXPECT_STREQ(named->displayName().buf(), "Shown");
    EXPECT_NE(named->name(), node->name());
}

// Value words are matched without regard to case but repaired with their spelling kept, by adding
// an underscore: "True" becomes "True_", not "true_".
TEST_F(Naming, TheTextFormsValueWordsAreNoNamesInAnyCase) {
    for (const char* word : {"null", "True", "FALSE", "nan", "NaN"}) {
        impl::Node* node = nullptr;
        const std::string log = consoleOutputOf([&] { node = create("mesh", word); });
        ASSERT_NE(node, nullptr) << word;
        EXPECT_TRUE(impl::Scene::isLegalNodeName(node->name())) << word;
        EXPECT_STREQ(node->name().buf(), (std::string(word) + "_").c_str());
        EXPECT_THAT(log, HasSubstr(std::string("Cannot create node with illegal name '") + word));
    }
    // Near misses by length, by one character, or by a digit or underscore in a letter's place.
    for (const char* name :
         {"nullable", "nul", "nulls", "na", "nann", "tru_", "fals3", "n_ll", "NaN0"})
        EXPECT_TRUE(impl::Scene::isLegalNodeName(name)) << name;
}

TEST_F(Naming, WithoutDeveloperModeClashesAreNotLogged) {
    // The expectation holds only with developer mode off, and that is set by the environment, so
    // the test skips itself instead of failing there.
    if (qm::vessa::isDevMode()) GTEST_SKIP() << "VESSA_DEV is 1 in this environment";
    create("mesh");
    EXPECT_THAT(consoleOutputOf([&] { create("mesh"); }), Not(HasSubstr("auto-named")));
}

TEST_F(Naming, DefineNodeRefusesCaseTwinsAndIllegalTypes) {
    ASSERT_NE(scene.defineNode("camera"), nullptr);
    // Types that differ only in case clash, so "Camera" is refused once "camera" is defined.
    std::string log = consoleOutputOf([&] { EXPECT_EQ(scene.defineNode("Camera"), nullptr); });
    EXPECT_THAT(log, HasSubstr("Cannot redefine existing node type 'Camera'."));
    for (const char* illegal : {"3d", "", "a b"}) {
        log = consoleOutputOf([&] { EXPECT_EQ(scene.defineNode(illegal), nullptr); });
        EXPECT_THAT(log, HasSubstr("Cannot define node with illegal (not valid C identifier) "
                                   "type name: '" +
                                   std::string(illegal) + "'."));
    }
    // None of the refused definitions may leave an entry in the type list.
    EXPECT_EQ(qm::testing::texts(scene.nodeTypes()), std::vector<std::string>{"camera"});
}

TEST_F(Naming, ADefinitionIsANamedBaseNodeOutsideTheScene) {
    auto* def = static_cast<impl::Node*>(scene.defineNode("lamp"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(scene.findDef("lamp"), def);
    // Lookup is exact about case, unlike the clash check on defining: "Lamp" finds nothing
    // although "lamp" exists.
    EXPECT_EQ(scene.findDef("Lamp"), nullptr);
    EXPECT_TRUE(def->isTypeOf("node"));
    EXPECT_TRUE(def->hasInput("name", qm::vessa_sdk::AttrType_String));
    // A definition is kept apart from the scene's nodes, so it neither counts as one nor can be
    // found by name among them.
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_EQ(scene.findNode("lamp"), nullptr);
}

TEST_F(Naming, CreatingAnUndefinedTypeDefinesItWithOnlyAName) {
    impl::Node* node = nullptr;
    // The empty log is part of the check: defining a type on the fly gives no warning.
    EXPECT_EQ(consoleOutputOf([&] { node = create("gadget", "g"); }), "");
    ASSERT_NE(node, nullptr);
    // Fatal, because the next line reads the input at index 0.
    ASSERT_EQ(node->inputCount(), 1u);
    EXPECT_STREQ(node->inputByIndex(0)->name().buf(), "name");
    EXPECT_NE(scene.findDef("gadget"), nullptr);
    EXPECT_EQ(node->scene(false), &scene);
    EXPECT_EQ(scene.nodeCount(), 1u);
}

TEST_F(Naming, AFailedCreationChangesNothing) {
    create("camera", "cam");
    std::vector<std::string> journal;
    qm::vessa_sdk::testing::JournalSceneObserver observer(journal);
    // The observer joins after the first node is made, so any journal entry would come from the
    // failed creations below: a case twin of camera and two illegal type names.
    scene.subscribe(&observer);
    for (const char* type : {"Camera", "3d", ""})
        consoleOutputOf([&] { EXPECT_EQ(create(type, "x"), nullptr); });
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scene.nodeCount(), 1u);
    EXPECT_EQ(scene.findNode("x"), nullptr);
    EXPECT_EQ(qm::testing::texts(scene.nodeTypes()), std::vector<std::string>{"camera"});
    // The first node was named cam, so the plain name camera is still free. A failed attempt that
    // had used up a name would show here as a numbered one.
    EXPECT_EQ(create("camera")->name(), String("camera"));
}

// Run under the sanitizers, this also shows that the naming tables are guarded.
using NamingConcurrency = SceneFixture;

TEST_F(NamingConcurrency, TwoThreadsCreatingOneTypeGetDistinctNames) {
    constexpr int kPerThread = 10000;
    auto work = [&] {
        // Neither thread asks for a name, so both draw from the same sequence for mesh and compete
        // for each next number.
        for (int i = 0; i < kPerThread; ++i) scene.createNode("mesh", "", "");
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    const qm::StringVector names = scene.nodeNames("mesh");
    const std::vector<std::string> listed = qm::testing::texts(names);
    const std::set<std::string> distinct(listed.begin(), listed.end());
    // The two sizes catch different failures: a lost node makes the list shorter than 20000, while
    // a name given out twice shrinks only the set.
    EXPECT_EQ(names.size(), 2u * kPerThread);
    EXPECT_EQ(distinct.size(), 2u * kPerThread);
    EXPECT_EQ(scene.nodeCount(), 2u * kPerThread);
}

}  // namespace

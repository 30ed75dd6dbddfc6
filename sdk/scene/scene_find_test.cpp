#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "corelib/string_impl.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/output.h"
#include "sdk/scene/clone_scope.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/testing/vsx_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::namesOf;
using qm::vessa_sdk::testing::SceneFixture;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

struct Find : SceneFixture {
    // `to` takes the output "out" of `from` into its input "in".
    void connect(impl::Node* from, impl::Node* to) {
        auto* input = static_cast<impl::Input*>(to->createInput("in", AttrType_Real));
        auto* output = from->createOutput("out", AttrType_Real);
        ASSERT_TRUE(input->connect(output));
    }
};

TEST_F(Find, FindNodeIsExactAndSkipsDefinitions) {
    impl::Node* light = create("light", "Key");
    EXPECT_EQ(scene.findNode("Key"), light);
    EXPECT_EQ(scene.findNode("key"), nullptr);
    EXPECT_EQ(scene.findNode(""), nullptr);
    EXPECT_EQ(scene.findNode("light"), nullptr);  // the definition's own name
}

// The readers' lookup by bytes answers as the lookup by a String of them does, outside a clone
// and inside one whose renames record maps a taken name to the node given another.
TEST_F(Find, ByteLookupAnswersAsTheStringLookup) {
    create("light", "Key");
    create("t", "taken");
    create("t", "a_name_longer_than_thirty_two_bytes_each");
    using namespace std::string_view_literals;
    const std::string_view asked[] = {
        "Key"sv, "key"sv, "KEY"sv, "Ke"sv, "Keys"sv, ""sv, "light"sv, "taken"sv, "Key\0x"sv,
        "\0Key"sv, "missing"sv, "a_name_longer_than_thirty_two_bytes_each"sv,
        // Only the first three bytes of a longer buffer, which has no NUL after them.
        "Keyboard"sv.substr(0, 3)};
    auto agree = [&](const char* when) {
        for (const std::string_view bytes : asked)
            EXPECT_EQ(scene.findNodeByBytes(bytes),
                      scene.findNode(qm::impl::fromBytes(bytes.data(), bytes.size())))
                << when << ": '" << bytes << "'";
    };
    agree("outside a clone");
    EXPECT_EQ(scene.findNodeByBytes("Keyboard"sv.substr(0, 3)), scene.findNode("Key"));
    EXPECT_EQ(scene.findNodeByBytes("Key\0x"sv), scene.findNode("Key"));

    impl::CloneScope scope(&scene, "redo", "undo");
    impl::Node* given = create("t", "taken");
    ASSERT_NE(given->name(), "taken");
    agree("inside a clone");
    EXPECT_EQ(scene.findNodeByBytes("taken"), given);
}

TEST_F(Find, FindNodesKeepsTheGivenOrderAndRepeats) {
    create("t", "a");
    create("t", "b");
    EXPECT_THAT(namesOf(scene.findNodes(StringVector{"b", "missing", "a", "b"}, false, true)),
                ElementsAre("b", "a", "b"));
}

TEST_F(Find, FindNodesInDependencyOrderWithAndWithoutDependencies) {
    impl::Node* a = create("t", "a");
    impl::Node* b = create("t", "b");
    impl::Node* c = create("t", "c");
    connect(a, b);  // b depends on a
    connect(b, c);
    EXPECT_THAT(namesOf(scene.findNodes(StringVector{"c", "b"}, true, false)),
                ElementsAre("b", "c"));
    EXPECT_THAT(namesOf(scene.findNodes(StringVector{"c"}, true, true)),
                ElementsAre("a", "b", "c"));
}

TEST_F(Find, FindNodesOverACycleLogsOnceAndKeepsTheGivenOrder) {
    impl::Node* a = create("t", "a");
    impl::Node* b = create("t", "b");
    // Node values assigned as plain values close a cycle that setters would refuse.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        impl::Value value(AttrType_Node);
        ASSERT_TRUE(value.setNode(to));
        ASSERT_TRUE(
            static_cast<impl::Input*>(from->createInput("ref", AttrType_Node))->assignValue(value));
    }
    std::vector<std::string> names;
    const std::string log = consoleOutputOf([&] {
        names = namesOf(scene.findNodes(StringVector{"b", "a"}, true, false));
    });
    EXPECT_THAT(names, ElementsAre("b", "a"));
    const std::string cycle = "Dependency cycle detected, failure to link nodes may occur.";
    ASSERT_THAT(log, HasSubstr(cycle));
    EXPECT_EQ(log.find(cycle), log.rfind(cycle));
    // Nodes that refer to each other keep each other alive: the test opens the cycle again.
    ASSERT_TRUE(static_cast<impl::Input*>(a->findInput("ref"))->setNode(nullptr));
}

TEST_F(Find, NodeTypesAreTheDefinedTypesAsASet) {
    EXPECT_THAT(qm::testing::texts(scene.nodeTypes()), IsEmpty());
    scene.defineNode("camera");
    create("mesh");
    create("Light_2");
    create("mesh");
    EXPECT_THAT(qm::testing::texts(scene.nodeTypes()),
                UnorderedElementsAre("camera", "mesh", "Light_2"));
}

TEST_F(Find, NodeNamesAndNodesFilterByTypeInCreationOrder) {
    create("mesh", "m1");
    create("light", "l1");
    create("mesh", "m2");
    EXPECT_THAT(qm::testing::texts(scene.nodeNames("")), ElementsAre("m1", "l1", "m2"));
    EXPECT_THAT(qm::testing::texts(scene.nodeNames(StringVector())), ElementsAre("m1", "l1", "m2"));
    EXPECT_THAT(qm::testing::texts(scene.nodeNames("mesh")), ElementsAre("m1", "m2"));
    EXPECT_THAT(qm::testing::texts(scene.nodeNames(StringVector{"light", "mesh"})),
                ElementsAre("m1", "l1", "m2"));
    EXPECT_THAT(namesOf(scene.nodes("light", false)), ElementsAre("l1"));
    EXPECT_THAT(namesOf(scene.nodes("", false)), ElementsAre("m1", "l1", "m2"));
    EXPECT_THAT(namesOf(scene.nodes("node", false)), ElementsAre("m1", "l1", "m2"));
    EXPECT_THAT(namesOf(scene.nodes("camera", true)), IsEmpty());
}

TEST_F(Find, NodesOfALibraryAreSortedByDisplayNameIgnoringCase) {
    auto* library = new impl::LibInfo();  // one reference each, the test's
    auto* other = new impl::LibInfo();
    static_cast<impl::Node*>(scene.defineNode("lamp"))->bindEntryPoints(library);
    static_cast<impl::Node*>(scene.defineNode("box"))->bindEntryPoints(library);
    create("lamp", "l", "beta");
    create("box", "b", "Alpha");
    create("lamp", "c", "gamma");
    create("plain", "p", "aardvark");
    create("box", "twin1", "Same");
    create("box", "twin2", "same");
    const std::vector<std::string> names = namesOf(scene.nodes(library));
    EXPECT_THAT(names, AnyOf(ElementsAre("b", "l", "c", "twin1", "twin2"),
                             ElementsAre("b", "l", "c", "twin2", "twin1")));
    EXPECT_THAT(namesOf(scene.nodes(other)), IsEmpty());
    EXPECT_THAT(namesOf(scene.nodes(static_cast<interfaces::ILibInfo*>(nullptr))), IsEmpty());
    other->decRef();
    library->decRef();
}

TEST_F(Find, ParseInputPathFindsTheMemberOfAnElement) {
    impl::Node* a = create("holder", "a");
    auto* list = static_cast<impl::Input*>(a->createArray("b", AttrType_Object));
    for (int i = 0; i < 3; ++i) list->appendElement();
    auto* c = static_cast<impl::Input*>(
        static_cast<impl::Input*>(list->input(qm::uint64(2)))->input("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(scene.parseInputPath("a.b[2].c"), c);
    EXPECT_EQ(scene.parseInputPath("a.name"), a->inputByName("name"));
    EXPECT_EQ(scene.parseInputPath(""), nullptr);
    EXPECT_EQ(scene.parseInputPath("nobody.b[2].c"), nullptr);
}

// Run under the thread checker: lookups on another thread while a read repairs a name midway.
// Before the repair no rename is recorded, and lookups skip the record; after it they resolve
// through it. Either way a lookup finds nothing or the node under the name it was given.
using FindConcurrency = SceneFixture;

TEST_F(FindConcurrency, LookupsBesideAReadThatRepairsANameFindTheRepairedNodeOrNothing) {
    constexpr int kPerSide = 3000;
    qm::vessa_sdk::testing::VsxBytes bytes;
    bytes.header();
    for (int i = 0; i < 2 * kPerSide; ++i) {
        if (i == kPerSide) bytes.create("camera", "my cam");
        bytes.create("mesh", "m" + std::to_string(i));
    }
    qm::testing::TempFolder folder;
    const std::string file = folder / "names.vsx";
    qm::testing::writeBytes(file, bytes.bytes());

    const std::string late = "m" + std::to_string(2 * kPerSide - 1);
    std::atomic<bool> read{false};
    std::vector<std::pair<std::string, std::string>> wrong;
    consoleOutputOf([&] {
        std::thread reader([&] {
            EXPECT_NE(scene.read(file.c_str(), false, nullptr), nullptr);
            read = true;
        });
        while (!read) {
            for (const std::string& asked : {std::string("my cam"), late}) {
                interfaces::INode* found = scene.findNode(asked.c_str());
                if (!found) continue;
                const std::string name = found->name().buf();
                if (name != (asked == late ? late : "my_cam")) wrong.emplace_back(asked, name);
            }
        }
        reader.join();
    });
    EXPECT_THAT(wrong, IsEmpty());
    // Once read, the file's names no longer stand in for the repaired ones.
    EXPECT_EQ(scene.findNode("my cam"), nullptr);
    ASSERT_NE(scene.findNode("my_cam"), nullptr);
    EXPECT_NE(scene.findNode(late.c_str()), nullptr);
}

// The naming version moves with every change that may make a name find another node, or none,
// and stays through edits and lookups that cannot.
TEST_F(Find, NamingVersionMovesWhenANameMayFindAnotherNode) {
    impl::Node* kept = create("t", "kept");
    create("t", "going");
    const struct {
        const char* change;
        std::function<void()> make;
        bool moves;
    } cases[] = {
        {"a node added", [&] { create("t", "added"); }, true},
        {"a node removed", [&] { scene.removeNode(String("going")); }, true},
        {"a node copied", [&] { scene.cloneNode(kept, false, false); }, true},
        {"the renames emptied", [&] { impl::CloneScope scope(&scene, "redo", "undo"); }, true},
        {"a value set", [&] { kept->createInput("x", AttrType_Real); }, false},
        {"a lookup", [&] { scene.findNode("kept"); }, false},
        {"a lookup of a missing name", [&] { scene.findNode("missing"); }, false},
    };
    for (const auto& c : cases) {
        const qm::uint64 before = scene.namingVersion();
        c.make();
        EXPECT_EQ(scene.namingVersion() != before, c.moves) << c.change;
    }
}

}  // namespace

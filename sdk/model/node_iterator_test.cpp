/*
 * Checks the order, filtering and lifetime of node iterators on small graphs of real nodes.
 * NodeGraph makes the nodes, links them through Node inputs or connections and releases them at
 * the end; Chain and Definitions build a fixed graph on top of it. The ordering cases get an
 * iterator from a NodeIterator factory or from a node's dependencies and hand it to namesOf, which
 * uses up its one reference and returns plain names to compare. The cycle cases also capture the
 * console, since a cycle is reported as a log line.
 */
#include "sdk/model/node_iterator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::interfaces::INode;
using qm::vessa_sdk::interfaces::INodeIterator;
using qm::vessa_sdk::testing::RecordingScene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// Must match the text dependencyOrder logs letter for letter, as the cycle test counts it in the
// captured output.
const char* const kCycleText = "Dependency cycle detected, failure to link nodes may occur.";

// Walks the iterator the way its callers do, then releases it.
std::vector<std::string> namesOf(INodeIterator* iterator) {
    std::vector<std::string> names;
    for (INode* node = iterator->first(); node; node = iterator->next())
        names.emplace_back(node->name().buf());
    // Gives up the caller's one reference, so an iterator passed in must not be used afterwards.
    iterator->decRef();
    return names;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after a match, not past its end, so overlapping matches
    // count: "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct NodeGraph : ::testing::Test {
    RecordingScene scene;
    std::vector<impl::Node*> nodes;
    // Node values hold counted references, so nodes that refer to each other (or themselves)
    // let go of their inputs first.
    ~NodeGraph() override {
        for (impl::Node* node : nodes) node->clearInputs();
        for (impl::Node* node : nodes) node->decRef();
    }
    impl::Node* make(const char* name, StringVector bases = {}) {
        auto* node = new impl::Node(&scene, "T", name);
        node->setBases(bases);
        // Keeps the reference the node was created with; the destructor gives it back, so a test
        // must not release the node itself.
        nodes.push_back(node);
        return node;
    }
    // `from` gets a Node input holding `to`.
    static void refer(impl::Node* from, const char* input, impl::Node* to) {
        impl::Value value(AttrType_Node);
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // goes on.
        ASSERT_TRUE(value.setNode(to));
        auto* held = static_cast<impl::Input*>(from->createInput(input, AttrType_Node));
        ASSERT_TRUE(held->assignValue(value));
    }
    // An input of `to` connected to an output of `from`.
    static void feed(impl::Node* from, impl::Node* to) {
        auto* out = from->createOutput("out", AttrType_Real);
        // Named after its source, so inputs fed by different nodes do not share a name.
        auto* in = static_cast<impl::Input*>(to->createInput(from->name(), AttrType_Real));
        ASSERT_TRUE(in->connect(out));
    }
};

// a's input is connected to b's output, and b's Node input holds c.
struct Chain : NodeGraph {
    // Runs after the NodeGraph part is built, so make can already use the scene and the node list.
    impl::Node* a = make("a");
    impl::Node* b = make("b");
    impl::Node* c = make("c");
    void SetUp() override {
        feed(b, a);
        refer(b, "ref", c);
    }
};

TEST_F(Chain, DependencyOrderPutsWhatANodeNeedsFirst) {
    EXPECT_THAT(namesOf(impl::NodeIterator::overList({a}, true, true)), ElementsAre("c", "b", "a"));
    EXPECT_THAT(namesOf(impl::NodeIterator::overList({a}, true, false)), ElementsAre("a"));
    // a depends on c only through b, which takes part in the sort and is then dropped because it
    // was not passed in.
    EXPECT_THAT(namesOf(impl::NodeIterator::overList({a, c}, true, false)), ElementsAre("c", "a"));
    // Without ordering no graph is walked, so the request for dependencies adds nothing.
    EXPECT_THAT(namesOf(impl::NodeIterator::overList({a, c}, false, true)), ElementsAre("a", "c"));
}

TEST_F(Chain, DependenciesListUpstreamNodesButNeverTheNodeItself) {
    EXPECT_THAT(namesOf(a->dependencies(false, false)), ElementsAre("b", "c"));
    EXPECT_THAT(namesOf(a->dependencies(true, false)), ElementsAre("c", "b"));
    EXPECT_THAT(namesOf(c->dependencies(false, false)), IsEmpty());
    // Downstream also follows b's output to a.
    EXPECT_THAT(namesOf(b->dependencies(false, false)), ElementsAre("c"));
    EXPECT_THAT(namesOf(b->dependencies(false, true)), ElementsAre("c", "a"));
}

TEST_F(Chain, CollectionFollowsElementsAndMembers) {
    impl::Node* d = make("d");
    // d refers to b only through an array element, so b and c are missed unless the walk descends
    // into elements.
    auto* list = static_cast<impl::Input*>(d->createArray("list", AttrType_Node));
    impl::Value holdsB(AttrType_Node);
    ASSERT_TRUE(holdsB.setNode(b));
    auto* element = static_cast<impl::Input*>(list->appendElement());
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->assignValue(holdsB));
    EXPECT_THAT(namesOf(d->dependencies(false, false)), ElementsAre("b", "c"));
    EXPECT_THAT(namesOf(impl::NodeIterator::overList({d}, true, true)), ElementsAre("c", "b", "d"));
}

TEST_F(NodeGraph, ATwoNodeCycleIsLoggedOnceAndKeepsTheGivenOrder) {
    impl::Node* a = make("a");
    impl::Node* b = make("b");
    // The search goes from b to a and meets b still on its path, so the partial order is dropped
    // and the given list {b, a} comes back.
    refer(a, "ref", b);
    refer(b, "ref", a);
    std::vector<std::string> names;
    const std::string log = consoleOutputOf([&] {
        names = namesOf(impl::NodeIterator::overList({b, a}, true, true));
    });
    EXPECT_THAT(names, ElementsAre("b", "a"));
    EXPECT_EQ(occurrences(log, kCycleText), 1);
}

TEST_F(NodeGraph, ASelfReferenceIsNoCycle) {
    impl::Node* a = make("a");
    impl::Node* b = make("b");
    // The graph drops an edge from an entry to itself, so a has no dependency and ties with b in
    // graph order.
    refer(a, "self", a);
    std::vector<std::string> names;
    const std::string log = consoleOutputOf([&] {
        names = namesOf(impl::NodeIterator::overList({a, b}, true, true));
    });
    EXPECT_THAT(names, ElementsAre("a", "b"));
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(NodeGraph, SceneNodesByType) {
    impl::Node* mesh = make("mesh", {"geometry"});
    impl::Node* light = make("light", {"light"});
    impl::Node* shape = make("shape", {"geometry"});
    refer(mesh, "ref", shape);
    const impl::NodeList all{mesh, light, shape};
    EXPECT_THAT(namesOf(impl::NodeIterator::ofTypes(all, {"geometry"}, false)),
                ElementsAre("mesh", "shape"));
    // Only the geometry nodes start the walk; mesh refers to shape, so shape moves ahead of it.
    EXPECT_THAT(namesOf(impl::NodeIterator::ofTypes(all, {"geometry"}, true)),
                ElementsAre("shape", "mesh"));
    EXPECT_THAT(namesOf(impl::NodeIterator::ofTypes(all, {}, false)),
                ElementsAre("mesh", "light", "shape"));
}

// Definitions of the category table and of none.
struct Definitions : NodeGraph {
    impl::NodeList definitions{make("zeta", {"widget"}),
                               make("lens", {"lens"}),
                               make("alpha", {"gadget"}),
                               make("cam", {"camera"}),
                               make("both", {"material", "geometry"}),
                               make("mat", {"material"})};
    std::vector<std::string> category(const char* name, bool ordered = false) {
        return namesOf(impl::NodeIterator::byCategory(definitions, name, ordered));
    }
};

TEST_F(Definitions, EachDefinitionSitsInItsFirstCategory) {
    EXPECT_THAT(category("camera"), ElementsAre("cam", "lens"));
    // "both" matches geometry and material, and geometry stands earlier in the table, so material
    // does not list it.
    EXPECT_THAT(category("geometry"), ElementsAre("both"));
    EXPECT_THAT(category("material"), ElementsAre("mat"));
    EXPECT_THAT(category("misc."), ElementsAre("alpha", "zeta"));
    // A name outside the table gets index -1, the same as a definition that matches no category,
    // so "nonsense" lists what "misc." does.
    EXPECT_THAT(category("nonsense"), ElementsAre("alpha", "zeta"));
}

TEST_F(Definitions, AKnownCategoryWithoutDefinitionsIsEmpty) {
    EXPECT_THAT(category("light"), IsEmpty());
    EXPECT_THAT(category("pass"), IsEmpty());
}

TEST_F(Definitions, AnEmptyCategoryListsEveryDefinition) {
    EXPECT_THAT(category(""), ElementsAre("zeta", "lens", "alpha", "cam", "both", "mat"));
    // These definitions refer to nothing, so sorting by dependency leaves them in the given order.
    EXPECT_THAT(category("", true), ElementsAre("zeta", "lens", "alpha", "cam", "both", "mat"));
}

TEST_F(NodeGraph, WalkingWrapsAroundAndTheIteratorKeepsItsNodes) {
    impl::Node* a = make("a");
    impl::Node* b = make("b");
    impl::NodeIterator* iterator = impl::NodeIterator::overList({a, b}, false, false);
    EXPECT_EQ(iterator->refCount(), 1);
    // One reference is the fixture's, the other the iterator's.
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(iterator->count(), 2u);
    EXPECT_TRUE(iterator->contains(b));
    EXPECT_FALSE(iterator->contains(nullptr));
    EXPECT_FALSE(iterator->contains(make("c")));

    EXPECT_EQ(iterator->next(), a);  // without first: from the start
    EXPECT_EQ(iterator->next(), b);
    // Running off the end sets the position back to -1, so the following call starts again at a.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->next(), a);
    EXPECT_EQ(iterator->first(), a);
    iterator->decRef();
    EXPECT_EQ(a->refCount(), 1);

    impl::NodeIterator* empty = impl::NodeIterator::overList({}, true, true);
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_EQ(empty->first(), nullptr);
    // Position 0 is already past the end of an empty list, so this returns null without reading an
    // element.
    EXPECT_EQ(empty->next(), nullptr);
    empty->decRef();
}

}  // namespace

// References set together, as a file read sets them, are accepted and refused exactly as the
// same references set one by one through the checked setter: same results, same messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/reference_batch.h"
#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::SceneGraph;
using ::testing::HasSubstr;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

using Links = std::vector<std::pair<int, int>>;  // {owner, target}: the owner holds the target
using References = std::vector<std::pair<impl::Input*, impl::Node*>>;

impl::Input* newElement(impl::Node* owner) {
    return static_cast<impl::Input*>(SceneGraph::children(owner)->appendElement());
}

// Sets `references` in order, one by one or together (checked as one batch first); what each
// setter returned, and the log. `meanwhile` runs between the batch's check and the first setter.
std::pair<std::vector<bool>, std::string> setAll(const References& references, bool together,
                                                 const std::function<void()>& meanwhile = {}) {
    std::vector<bool> set;
    const std::string log = consoleOutputOf([&] {
        impl::ReferenceBatch batch;
        if (together) {
            for (auto [input, target] : references) batch.add(input, target);
            batch.check();
        }
        if (meanwhile) meanwhile();
        for (auto [input, target] : references) {
            if (together) batch.setting(input, target);
            set.push_back(input->setNode(target));
        }
    });
    return {set, log};
}

struct Shape {
    const char* name;
    int nodes;
    Links held;   // references the nodes hold before the batch
    Links fed;    // {a, b}: a's "in" is connected to b's "out" before the batch
    Links raw;    // references assigned unchecked before the batch (may loop)
    Links batch;  // the references set together, in order
};

const Shape kShapes[] = {
    {"ChainForwards", 5, {}, {}, {}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"ChainFromTheFarEnd", 5, {}, {}, {}, {{3, 4}, {2, 3}, {1, 2}, {0, 1}}},
    {"Diamond", 4, {}, {}, {}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
    {"TwoNodeLoop", 2, {}, {}, {}, {{0, 1}, {1, 0}}},
    {"ThreeNodeLoop", 3, {}, {}, {}, {{0, 1}, {1, 2}, {2, 0}}},
    {"LoopClosedFirst", 3, {}, {}, {}, {{2, 0}, {0, 1}, {1, 2}}},
    {"SelfReference", 2, {}, {}, {}, {{0, 1}, {1, 1}}},
    {"LoopThroughAHeldReference", 3, {{2, 0}}, {}, {}, {{0, 1}, {1, 2}}},
    {"LoopThroughAConnection", 3, {}, {{0, 2}}, {}, {{2, 1}, {1, 0}}},
    {"TwoLoopsAndAFreeLink", 6, {}, {}, {}, {{0, 1}, {1, 0}, {2, 3}, {3, 4}, {4, 2}, {5, 0}}},
    {"ALoopElsewhereAlready", 5, {}, {}, {{3, 4}, {4, 3}}, {{0, 1}, {1, 2}, {2, 3}}},
};

// A shape prints as its name (its padding bytes say nothing).
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class ReferenceBatchShapes : public ::testing::TestWithParam<Shape> {
protected:
    // The nodes of the shape with its links made, then its batch set.
    static std::pair<std::vector<bool>, std::string> run(const Shape& shape, bool together) {
        SceneGraph graph;
        std::vector<impl::Node*> nodes;
        for (int i = 0; i < shape.nodes; ++i) {
            impl::Node* node = graph.xform(("x" + std::to_string(i)).c_str());
            node->createInput("in", AttrType_Real);
            node->createOutput("out", AttrType_Real);
            nodes.push_back(node);
        }
        for (auto [owner, target] : shape.held) SceneGraph::add(nodes[owner], nodes[target]);
        for (auto [owner, target] : shape.raw) SceneGraph::addRaw(nodes[owner], nodes[target]);
        for (auto [fed, feeding] : shape.fed)
            EXPECT_TRUE(
                nodes[fed]->inputByName("in")->connect(nodes[feeding]->outputByName("out")));
        References references;
        for (auto [owner, target] : shape.batch)
            references.emplace_back(newElement(nodes[owner]), nodes[target]);
        return setAll(references, together);
    }
};

TEST_P(ReferenceBatchShapes, AcceptsAndRefusesAsOneByOne) {
    EXPECT_EQ(run(GetParam(), true), run(GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReferenceBatchShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-by-one results themselves: a loop is refused at the reference that closes it.
TEST(ReferenceBatch, RefusesTheReferenceThatClosesALoop) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    const auto [set, log] = setAll({{newElement(a), b}, {newElement(b), a}}, true);
    EXPECT_EQ(set, (std::vector<bool>{true, false}));
    EXPECT_THAT(log,
                HasSubstr("Cannot assign 'a' to 'b.children[0]', as it would create a cycle."));
}

// A link made between the check and a reference of the batch may close a loop the check never
// saw: the batch stops answering, and the reference is searched and refused.
TEST(ReferenceBatch, ALinkMadeMeanwhileEndsItsAnswers) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    b->createInput("in", AttrType_Real);
    a->createOutput("out", AttrType_Real);
    const auto [set, log] = setAll({{newElement(a), b}}, true, [&] {
        ASSERT_TRUE(b->inputByName("in")->connect(a->outputByName("out")));
    });
    EXPECT_EQ(set, std::vector<bool>{false});
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

// A batch that found a loop leaves marks on nodes it never walked; a later batch over the same
// nodes still finds its own loop.
TEST(ReferenceBatch, ALaterBatchOverTheSameNodesFindsItsOwnLoop) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    impl::Node* c = graph.xform("c");
    {
        impl::ReferenceBatch looping;
        looping.add(newElement(c), a);
        looping.add(newElement(a), b);
        looping.add(newElement(b), a);
        looping.check();
    }
    const auto [set, log] =
        setAll({{newElement(b), c}, {newElement(c), a}, {newElement(a), b}}, true);
    EXPECT_EQ(set, (std::vector<bool>{true, true, false}));
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

// A reference other than the one announced is searched: the batch vouches only for its own.
TEST(ReferenceBatch, AnswersOnlyForTheReferenceAnnounced) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    impl::Node* c = graph.xform("c");
    SceneGraph::add(b, a);
    impl::Input* element = newElement(a);
    impl::ReferenceBatch batch;
    batch.add(element, c);
    batch.check();
    batch.setting(element, c);
    consoleOutputOf([&] { EXPECT_FALSE(element->setNode(b)); });
}

}  // namespace

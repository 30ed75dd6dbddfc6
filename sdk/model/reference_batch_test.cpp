// References set together, as a file read sets them, are accepted and refused exactly as the
// same references set one by one through the checked setter: same results, same messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class ReferenceBatchShapes : public ::testing::TestWithParam<Shape> {
protected:
    // The nodes of the shape with its links made; `batched` sets the batch together.
    static std::pair<std::vector<bool>, std::string> run(const Shape& shape, bool batched) {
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
        std::vector<impl::Input*> inputs;
        for (auto [owner, target] : shape.batch)
            inputs.push_back(
                static_cast<impl::Input*>(SceneGraph::children(nodes[owner])->appendElement()));
        std::vector<bool> set;
        const std::string log = consoleOutputOf([&] {
            impl::ReferenceBatch batch;
            if (batched) {
                for (size_t i = 0; i < inputs.size(); ++i)
                    batch.add(inputs[i], nodes[shape.batch[i].second]);
                batch.check();
            }
            for (size_t i = 0; i < inputs.size(); ++i) {
                impl::Node* target = nodes[shape.batch[i].second];
                if (batched) batch.setting(inputs[i], target);
                set.push_back(inputs[i]->setNode(target));
            }
        });
        return {set, log};
    }
};

TEST_P(ReferenceBatchShapes, AcceptsAndRefusesAsOneByOne) {
    const auto [alone, aloneLog] = run(GetParam(), false);
    const auto [together, togetherLog] = run(GetParam(), true);
    EXPECT_EQ(together, alone);
    EXPECT_EQ(togetherLog, aloneLog);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReferenceBatchShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-by-one results themselves: a loop is refused at the reference that closes it.
TEST(ReferenceBatch, RefusesTheReferenceThatClosesALoop) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    auto* first = static_cast<impl::Input*>(SceneGraph::children(a)->appendElement());
    auto* second = static_cast<impl::Input*>(SceneGraph::children(b)->appendElement());
    impl::ReferenceBatch batch;
    batch.add(first, b);
    batch.add(second, a);
    batch.check();
    const std::string log = consoleOutputOf([&] {
        batch.setting(first, b);
        EXPECT_TRUE(first->setNode(b));
        batch.setting(second, a);
        EXPECT_FALSE(second->setNode(a));
    });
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
    auto* element = static_cast<impl::Input*>(SceneGraph::children(a)->appendElement());
    impl::ReferenceBatch batch;
    batch.add(element, b);
    batch.check();
    ASSERT_TRUE(b->inputByName("in")->connect(a->outputByName("out")));
    const std::string log = consoleOutputOf([&] {
        batch.setting(element, b);
        EXPECT_FALSE(element->setNode(b));
    });
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

// A batch that found a loop leaves marks on owners it never walked; a later batch over the same
// nodes still finds its own loop.
TEST(ReferenceBatch, ALaterBatchOverTheSameNodesFindsItsOwnLoop) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    impl::Node* c = graph.xform("c");
    const auto element = [](impl::Node* owner) {
        return static_cast<impl::Input*>(SceneGraph::children(owner)->appendElement());
    };
    {
        impl::ReferenceBatch looping;
        looping.add(element(c), a);
        looping.add(element(a), b);
        looping.add(element(b), a);
        looping.check();
    }
    impl::Input* fromB = element(b);
    impl::Input* fromC = element(c);
    impl::Input* fromA = element(a);
    impl::ReferenceBatch batch;
    batch.add(fromB, c);
    batch.add(fromC, a);
    batch.add(fromA, b);
    batch.check();
    const std::string log = consoleOutputOf([&] {
        batch.setting(fromB, c);
        EXPECT_TRUE(fromB->setNode(c));
        batch.setting(fromC, a);
        EXPECT_TRUE(fromC->setNode(a));
        batch.setting(fromA, b);
        EXPECT_FALSE(fromA->setNode(b));
    });
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

// A reference other than the one announced is searched: the batch vouches only for its own.
TEST(ReferenceBatch, AnswersOnlyForTheReferenceAnnounced) {
    SceneGraph graph;
    impl::Node* a = graph.xform("a");
    impl::Node* b = graph.xform("b");
    impl::Node* c = graph.xform("c");
    SceneGraph::add(b, a);
    auto* element = static_cast<impl::Input*>(SceneGraph::children(a)->appendElement());
    impl::ReferenceBatch batch;
    batch.add(element, c);
    batch.check();
    batch.setting(element, c);
    consoleOutputOf([&] { EXPECT_FALSE(element->setNode(b)); });
}

}  // namespace

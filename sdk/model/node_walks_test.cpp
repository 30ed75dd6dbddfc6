// The walks over nodes, inputs and the transform hierarchy keep their own stacks: on chains of
// 100,000 nodes built from the far end, each finishes (recursive walks overflowed the thread's
// stack at a fraction of that length). How long they take is shown by the scene benchmarks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::uint64;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::RecordingScene;
using qm::vessa_sdk::testing::SceneGraph;
using ::testing::HasSubstr;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;

constexpr int kLength = 100000;

uint64 countOf(interfaces::INodeIterator* nodes) {
    const uint64 count = nodes->count();
    nodes->decRef();
    return count;
}

// n0 feeds n1 feeds n2 ...: each node's "in" is connected to the previous node's "out". The
// links are made from the far end.
class ConnectedChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scene = new RecordingScene();
        for (int i = 0; i < kLength; ++i)
            s_nodes.push_back(make(("n" + std::to_string(i)).c_str()));
        for (int i = kLength - 1; i > 0; --i) ASSERT_TRUE(in(i)->connect(out(i - 1)));
    }
    static void TearDownTestSuite() {
        for (impl::Node* node : s_nodes) node->decRef();
        s_nodes.clear();
        delete s_scene;
    }
    static impl::Node* make(const char* name) {
        auto* node = new impl::Node(s_scene, "T", name);
        node->createInput("in", AttrType_Real);
        node->createOutput("out", AttrType_Real);
        return node;
    }
    static impl::Input* in(int i) { return s_nodes[i]->inputByName("in"); }
    static impl::Output* out(int i) { return s_nodes[i]->outputByName("out"); }

    static RecordingScene* s_scene;
    static std::vector<impl::Node*> s_nodes;
};
RecordingScene* ConnectedChain::s_scene = nullptr;
std::vector<impl::Node*> ConnectedChain::s_nodes;

TEST_F(ConnectedChain, DependenciesReachTheFarEnd) {
    impl::Node* tail = s_nodes.back();
    EXPECT_EQ(countOf(tail->dependencies(false, false)), uint64(kLength - 1));
    interfaces::INodeIterator* ordered = tail->dependencies(true, false);
    EXPECT_EQ(ordered->first(), s_nodes.front());
    ordered->decRef();
    EXPECT_EQ(countOf(s_nodes.front()->dependencies(false, true)), uint64(kLength - 1));
}

TEST_F(ConnectedChain, HashFollowsTheChainToItsFarEnd) {
    impl::Node* tail = s_nodes.back();
    const uint64 before = tail->hash(StringVector());
    ASSERT_TRUE(in(0)->setReal(1.5));
    const uint64 after = tail->hash(StringVector());
    ASSERT_TRUE(in(0)->setReal(0.0));
    EXPECT_NE(before, after);
    EXPECT_EQ(tail->hash(StringVector()), before);
}

TEST_F(ConnectedChain, ConnectsAtTheEndAndRefusesTheLoop) {
    impl::Node* extra = make("extra");
    EXPECT_TRUE(extra->inputByName("in")->connect(out(kLength - 1)));
    extra->inputByName("in")->disconnect();
    extra->decRef();
    const std::string log = consoleOutputOf([] { EXPECT_FALSE(in(0)->connect(out(kLength - 1))); });
    EXPECT_THAT(log, HasSubstr("Cannot connect 'n0.in' to 'n" + std::to_string(kLength - 1) +
                               ".out', it would create a cycle."));
}

// x0 holds x1 holds x2 ...: each level added to its parent from the deepest one up.
TEST(DeepHierarchy, ChildrenAndHashReachTheDeepestLevel) {
    SceneGraph graph;
    std::vector<impl::Node*> levels;
    for (int i = 0; i < kLength; ++i)
        levels.push_back(graph.xform(("x" + std::to_string(i)).c_str()));
    for (int i = kLength - 1; i > 0; --i) SceneGraph::add(levels[i - 1], levels[i]);
    EXPECT_EQ(countOf(levels.front()->children(-1)), uint64(kLength - 1));
    EXPECT_EQ(countOf(levels.front()->children(0)), uint64(1));
    // Under exclusions, a node value folds in the hash of the node it holds.
    const StringVector excluded{"unused"};
    const uint64 before = levels.front()->hash(excluded);
    levels.back()->createInput("tag", AttrType_Int)->setInt(7);
    EXPECT_NE(levels.front()->hash(excluded), before);
    // Adding the root below the deepest level would close a loop.
    const std::string log = consoleOutputOf([&] {
        EXPECT_FALSE(SceneGraph::children(levels.back())->appendElement()->setNode(levels[0]));
    });
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

}  // namespace

// The cycle test against plain reachability on small graphs of node values and connections,
// where either side of the search may run dry first: `dependsOn(a, b)` holds exactly when b is
// reached from a through what a holds or is fed by.
TEST(CycleTest, AnswersAsReachabilityDoes) {
    constexpr int kNodes = 9;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SceneGraph graph;
        std::vector<impl::Node*> nodes;
        for (int i = 0; i < kNodes; ++i) {
            impl::Node* made = graph.xform(("x" + std::to_string(i)).c_str());
            made->createInput("in", AttrType_Real);
            made->createOutput("out", AttrType_Real);
            nodes.push_back(made);
        }
        // reach[i][j]: j is reached from i. Links only from lower to higher numbers keep the
        // graphs free of cycles, so every link is accepted.
        bool reach[kNodes][kNodes] = {};
        unsigned state = seed;
        const auto next = [&state] { return state = state * 1103515245u + 12345u; };
        for (int i = 0; i < kNodes; ++i)
            for (int j = i + 1; j < kNodes; ++j) {
                const unsigned pick = (next() >> 16) % 8;
                impl::Input* in = nodes[i]->inputByName("in");
                if (pick == 0) {
                    SceneGraph::add(nodes[i], nodes[j]);
                    reach[i][j] = true;
                } else if (pick == 1 && !in->connected()) {
                    ASSERT_TRUE(in->connect(nodes[j]->outputByName("out")));
                    reach[i][j] = true;
                }
            }
        for (int k = 0; k < kNodes; ++k)
            for (int i = 0; i < kNodes; ++i)
                for (int j = 0; j < kNodes; ++j)
                    reach[i][j] = reach[i][j] || (reach[i][k] && reach[k][j]);
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                EXPECT_EQ(impl::Node::dependsOn(nodes[i], nodes[j]), i != j && reach[i][j])
                    << "seed " << seed << ": x" << i << " on x" << j;
    }
}

// Either side of the cycle test may hold more nodes at once than it keeps room for on its own
// stack: a root holding many children (upstream), and a leaf held by many parents (downstream).
// Only one child leads on to the leaf, and it is not the last one listed, so the search passes
// nodes kept both in the room and beyond it.
TEST(CycleTest, WideSidesAnswerAsReachabilityDoes) {
    constexpr int kWide = 100;
    SceneGraph graph;
    impl::Node* root = graph.xform("root");
    impl::Node* leaf = graph.xform("leaf");
    impl::Node* through = nullptr;
    for (int i = 0; i < kWide; ++i) {
        impl::Node* child = graph.xform(("c" + std::to_string(i)).c_str());
        SceneGraph::add(root, child);
        if (i == kWide / 3) through = child;
    }
    for (int i = 0; i < kWide; ++i) {
        impl::Node* parent = graph.xform(("p" + std::to_string(i)).c_str());
        SceneGraph::add(parent, leaf);
    }
    SceneGraph::add(through, leaf);
    const struct {
        impl::Node* node;
        impl::Node* dependency;
        bool reached;
    } cases[] = {{root, leaf, true},
                 {leaf, root, false},
                 {through, leaf, true},
                 {root, through, true},
                 {leaf, through, false}};
    for (const auto& c : cases)
        EXPECT_EQ(impl::Node::dependsOn(c.node, c.dependency), c.reached)
            << c.node->name().buf() << " on " << c.dependency->name().buf();
    const std::string log = consoleOutputOf(
        [&] { EXPECT_FALSE(SceneGraph::children(leaf)->appendElement()->setNode(root)); });
    EXPECT_THAT(log, HasSubstr("as it would create a cycle"));
}

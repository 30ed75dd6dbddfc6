/*
 * Checks the path handle twice: once without an object, where each method must give its neutral
 * answer, and once over a double whose answers all differ from those neutral values. The second
 * pass catches a method that falls back to its default although an object is there.
 */
#include "sdk/api/path_handle.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/testing/handle_test_support.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::describe;
using testing::NodeDouble;
using testing::NodeIteratorDouble;
using testing::ResultRow;

// Two answers are not empty, zero or false: an orphan counts as visible, and its transform is the
// identity. The arguments 2.0 and 3 must leave no trace in it.
TEST(PathHandle, AnOrphanAnswersNeutrallyExceptVisibleAndTransform) {
    const Path orphan;
    const ResultRow rows[] = {
        {"path", describe(orphan.path()), "\"\""},
        {"hash", describe(orphan.hash()), "0"},
        {"dirty", describe(orphan.dirty()), "false"},
        {"nodes", describe(orphan.nodes().size()), "0"},
        {"count", describe(orphan.count()), "0"},
        {"contains", describe(orphan.contains(Node())), "false"},
        {"root", describe(orphan.root()), "orphan"},
        {"leaf", describe(orphan.leaf()), "orphan"},
        {"parent", describe(orphan.parent(1)), "orphan"},
        {"transform", describe(orphan.transform(2.0, 3)), "identity"},
        {"visible", describe(orphan.visible()), "true"},
        {"material", describe(orphan.material()), "orphan"},
        {"subdivision", describe(orphan.subdivision()), "orphan"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// A path of three nodes whose every operation answers something other than the neutral value,
// so a handle that reads the wrong operation or drops an argument shows.
class ThreeNodePath : public testing::PathDouble {
public:
    // Holds bare pointers and needs three of them, since the methods below index the list without
    // checking its size. The caller keeps the nodes alive.
    explicit ThreeNodePath(std::vector<interfaces::INode*> nodes) : m_nodes(std::move(nodes)) {}

    String path() const override { return "world|group|mesh"; }
    uint64 hash() const override { return 77; }
    bool dirty() const override { return true; }
    interfaces::INodeIterator* nodes() const override {
        auto* list = new Counted<NodeIteratorDouble>(nullptr, m_nodes);
        list->incRef();  // a new list arrives with the caller's reference
        return list;
    }
    uint64 count() const override { return m_nodes.size(); }
    // True for the middle node only, so the test can tell whether the handle passes on the node it
    // was given.
    bool contains(interfaces::INode* node) const override { return node == m_nodes[1]; }
    interfaces::INode* root() const override { return m_nodes.front(); }
    interfaces::INode* leaf() const override { return m_nodes.back(); }
    // Counts upwards from the leaf's parent: level 0 is the middle node, level 1 the root, and
    // from 2 on there is none. The test on level also keeps the unsigned 1 - level from wrapping
    // round.
    interfaces::INode* parent(uint64 level) const override {
        return level < 2 ? m_nodes[1 - level] : nullptr;
    }
    // Stores both arguments in the matrix, in separate elements, so that a dropped or swapped
    // argument shows in the result.
    math::Mat4 transform(double time, uint64 instance) const override {
        math::Mat4 m = typedDefault<math::Mat4>();
        m.m[12] = time;
        m.m[13] = double(instance);
        return m;
    }
    bool visible() const override { return false; }
    interfaces::INode* material() const override { return m_nodes[1]; }
    interfaces::INode* subdivision() const override { return m_nodes[0]; }

private:
    std::vector<interfaces::INode*> m_nodes;
};

// The three handles own the nodes and are declared before the path, so they are destroyed after
// it.
TEST(PathHandle, ForwardsEveryMethodToItsOperation) {
    Node world(new Counted<NodeDouble>()), group(new Counted<NodeDouble>()),
        mesh(new Counted<NodeDouble>());
    auto* object = new Counted<ThreeNodePath>(
        nullptr, std::vector<interfaces::INode*>{world.impl(), group.impl(), mesh.impl()});
    const Path path(object);

    const NodeVector nodes = path.nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_TRUE(nodes[0] == world && nodes[1] == group && nodes[2] == mesh);
    EXPECT_TRUE(path.root() == nodes.front());
    EXPECT_TRUE(path.leaf() == nodes.back());
    EXPECT_TRUE(path.parent(0) == group);
    EXPECT_TRUE(path.parent(1) == world);
    // A null pointer from the object becomes an orphan handle.
    EXPECT_TRUE(path.parent(2).isNull());
    EXPECT_TRUE(path.material() == group);
    EXPECT_TRUE(path.subdivision() == world);
    EXPECT_TRUE(path.contains(group));
    EXPECT_FALSE(path.contains(mesh));
    const math::Mat4 m = path.transform(0.5, 4);
    EXPECT_EQ(m.m[12], 0.5);
    EXPECT_EQ(m.m[13], 4.0);

    const ResultRow rows[] = {
        {"path", describe(path.path()), "\"world|group|mesh\""},
        {"hash", describe(path.hash()), "77"},
        {"dirty", describe(path.dirty()), "true"},
        {"count", describe(path.count()), "3"},
        {"visible", describe(path.visible()), "false"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

}  // namespace
}  // namespace qm::vessa_sdk

/*
 * Checks that converting a returned list yields equal handles in the same order and leaves no
 * reference behind. The doubles count their references and report their destruction through a
 * counter, so ownership can be followed exactly: before the conversion, while the vector lives and
 * after it is gone.
 */
#include "sdk/model/handle_conversions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::NodeDouble;
using testing::NodeIteratorDouble;
using testing::PathDouble;
using testing::PathIteratorDouble;

// A list as an operation returns it: with one reference that belongs to the caller.
template <class List, class Item>
Counted<List>* returnedList(std::atomic<int>* destroyed, std::vector<Item*> items) {
    auto* list = new Counted<List>(destroyed, std::move(items));
    list->incRef();
    return list;
}

TEST(HandleConversions, NullListsGiveEmptyVectors) {
    EXPECT_TRUE(impl::toNodeVector(nullptr).empty());
    EXPECT_TRUE(impl::toPathVector(nullptr).empty());
}

TEST(HandleConversions, NodeListsBecomeHandlesInOrderAndTheListIsDestroyed) {
    // Zero covers a list that exists but is empty, which must be destroyed just like a full one.
    for (int count : {0, 3}) {
        SCOPED_TRACE(count);
        std::vector<Node> nodes;
        std::vector<interfaces::INode*> items;
        for (int i = 0; i < count; ++i) {
            auto* node = new Counted<NodeDouble>();
            // This handle keeps the node alive throughout the test; `items` holds bare pointers.
            nodes.emplace_back(node);
            items.push_back(node);
        }
        std::atomic<int> listDestroyed{0};
        auto* list = returnedList<NodeIteratorDouble>(&listDestroyed, items);
        // Two references: the handle in `nodes` and the one held by the list.
        for (const Node& node : nodes)
            EXPECT_EQ(static_cast<const Counted<NodeDouble>*>(node.impl())->refCount(), 2);
        {
            const NodeVector converted = impl::toNodeVector(list);
            // The list is already gone while the converted vector is still in use, so the handles
            // must hold references of their own.
            EXPECT_EQ(listDestroyed, 1);
            ASSERT_EQ(converted.size(), uint64(count));
            for (int i = 0; i < count; ++i) EXPECT_TRUE(converted[i] == nodes[i]) << i;
        }
        // Back to the handle in `nodes` alone, now that the list and the vector are both gone.
        for (const Node& node : nodes)
            EXPECT_EQ(static_cast<const Counted<NodeDouble>*>(node.impl())->refCount(), 1);
    }
}

TEST(HandleConversions, PathListsBecomeHandlesInOrderAndTheListIsDestroyed) {
    std::vector<Path> paths;
    std::vector<interfaces::IPath*> items;
    for (int i = 0; i < 3; ++i) {
        auto* path = new Counted<PathDouble>();
        paths.emplace_back(path);
        items.push_back(path);
    }
    std::atomic<int> listDestroyed{0};
    {
        const PathVector converted =
            impl::toPathVector(returnedList<PathIteratorDouble>(&listDestroyed, items));
        // Nobody else refers to the list, so the conversion drops its last reference.
        EXPECT_EQ(listDestroyed, 1);
        ASSERT_EQ(converted.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(converted[i] == paths[i]) << i;
    }
    for (const Path& path : paths)
        EXPECT_EQ(static_cast<const Counted<PathDouble>*>(path.impl())->refCount(), 1);
}

TEST(HandleConversions, AnAdoptedPathLivesExactlyAsLongAsItsHandles) {
    std::atomic<int> destroyed{0};
    auto* made = new Counted<PathDouble>(&destroyed);
    made->incRef();  // the reference a new path brings
    {
        const Path path = impl::adopt<Path>(made);
        // One and not two: the handle added its own reference and the one that came with the path
        // was dropped.
        EXPECT_EQ(made->refCount(), 1);
        const Path copy = path;
        EXPECT_EQ(made->refCount(), 2);
    }
    // Both handles ended with the block, and the path was destroyed once.
    EXPECT_EQ(destroyed, 1);
    // Null passes through as a null handle, with no reference to drop.
    EXPECT_TRUE(impl::adopt<Path>(static_cast<interfaces::IPath*>(nullptr)).isNull());
}

}  // namespace
}  // namespace qm::vessa_sdk

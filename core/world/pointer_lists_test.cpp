/*
 * Runs removeAll over a table of small pointer lists and checks the surviving items, their order
 * and the size of the block left behind.
 */
#include "core/world/pointer_lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::vessa {
namespace {

TEST(PointerLists, RemoveAllTable) {
    int a = 0, b = 0, c = 0, d = 0;
    struct Case {
        const char* name;
        std::vector<int*> list, dropped, kept;
    };
    // The first case lists its dropped pointers in reverse, so their order must not matter.
    const Case cases[] = {
        {"middle ones go, order kept", {&a, &b, &c, &d}, {&c, &b}, {&a, &d}},
        {"nothing listed: untouched", {&a, &b}, {&c}, {&a, &b}},
        {"repeats all go", {&a, &b, &a}, {&a}, {&b}},
        {"everything goes", {&a, &b}, {&b, &a}, {}},
    };
    for (const Case& t : cases) {
        Vector<int*> list, dropped;
        for (int* item : t.list) *list.push_back() = item;
        for (int* item : t.dropped) *dropped.push_back() = item;
        // Read after the appends, because growth may have reserved more slots than there are
        // items.
        const uint64 capacityBefore = list.capacity();
        ASSERT_TRUE(removeAll(list, dropped)) << t.name;
        EXPECT_EQ(std::vector<int*>(list.begin(), list.end()), t.kept) << t.name;
        // A list that lost items holds exactly the rest; one that lost none keeps its block.
        EXPECT_EQ(list.capacity(), t.kept.size() == t.list.size() ? capacityBefore : t.kept.size())
            << t.name;
        // Every case starts with items, so only a list emptied by the call may have no block.
        EXPECT_EQ(list.data() == nullptr, t.kept.empty()) << t.name;
    }
}

}  // namespace
}  // namespace qm::vessa

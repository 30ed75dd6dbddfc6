#include "sdk/model/input_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qm::String;
using qm::uint64;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

std::string nameOf(impl::Input* input) {
    return input->name().buf();
}

// A detached Object `levels` deep: each level holds a Real leaf, an empty Array and the next
// level, so the walk goes well past the levels it keeps on the thread's stack.
struct DeepTree {
    explicit DeepTree(int levels)
        : root(new impl::Input(nullptr, nullptr, "root", AttrType_Object, AttrType_Null)) {
        impl::Input* level = root;
        for (int i = 0; i < levels; ++i) {
            level->createInput(String::format("leaf%d", i), AttrType_Real);
            level->createArray(String::format("list%d", i), AttrType_Real);
            level = static_cast<impl::Input*>(
                level->createInput(String::format("level%d", i), AttrType_Object));
        }
    }
    ~DeepTree() { root->decRef(); }

    // The order a plain recursion visits in: "+name" on entering, "-name" on leaving.
    std::vector<std::string> recursiveOrder(const std::function<bool(impl::Input*)>& descend) {
        std::vector<std::string> order;
        std::function<void(impl::Input*)> visit = [&](impl::Input* input) {
            order.push_back("+" + nameOf(input));
            if (descend(input))
                for (uint64 i = 0; i < input->inputCount(); ++i)
                    visit(static_cast<impl::Input*>(input->input(i)));
            order.push_back("-" + nameOf(input));
        };
        visit(root);
        return order;
    }

    impl::Input* root;  // holds the one reference it was born with
};

TEST(InputWalk, VisitsDeepTreesInTheOrderOfARecursion) {
    DeepTree tree(20);
    const auto skipped = [](impl::Input* input) { return nameOf(input) == "level12"; };
    std::vector<std::string> order;
    const bool finished = impl::walkInputTree(
        tree.root,
        [&](impl::Input* input) {
            order.push_back("+" + nameOf(input));
            return skipped(input) ? impl::InputWalk::Skip : impl::InputWalk::Descend;
        },
        [&](impl::Input* input) { order.push_back("-" + nameOf(input)); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(order, tree.recursiveOrder([&](impl::Input* input) { return !skipped(input); }));
}

TEST(InputWalk, AStopDeepDownEndsTheWholeWalk) {
    DeepTree tree(20);
    std::vector<std::string> entered;
    const bool finished = impl::walkInputTree(tree.root, [&](impl::Input* input) {
        entered.push_back(nameOf(input));
        return nameOf(input) == "leaf15" ? impl::InputWalk::Stop : impl::InputWalk::Descend;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(entered.back(), "leaf15");
    // Root, then three inputs per level down to level 14, then level 15's leaf.
    EXPECT_EQ(entered.size(), 1u + 15u * 3u + 1u);
}

}  // namespace

// The first calls of the embedded definitions' accessor, made at once from several threads, in a
// process of their own so that no other test has inflated the text before.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nodes/core_defs.h"

namespace qm::vessa_sdk::impl {
namespace {

TEST(CoreDefsBlobConcurrency, FirstCallsShareOneInflatedText) {
    constexpr int kThreads = 8;
    std::vector<const ds::Vector<unsigned char>*> seen(kThreads, nullptr);
    std::vector<const unsigned char*> data(kThreads, nullptr);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                seen[i] = &coreDefsBlob();
                data[i] = seen[i]->data();
            });
    }
    const ds::Vector<unsigned char>& text = coreDefsBlob();
    ASSERT_FALSE(text.empty());
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], &text) << i;
        EXPECT_EQ(data[i], text.data()) << i << ": the text was inflated more than once";
    }
    EXPECT_EQ(text[text.size() - 1], '\n');
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

// In a program of its own, so that the process's copy of the digit tables is first made here, by
// many threads at once, as renders of several engines starting together would.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/sampling/digit_tables.h"

namespace qm::vessa {
namespace {

TEST(DigitTablesConcurrency, ThreadsOfTwoSeedsEachGetTheirSeedsTable) {
    constexpr int kThreads = 4, kCopies = 3;
    const uint64 seeds[2] = {kDigitPermutationSeed, kDigitPermutationSeed + 1};
    std::vector<std::unique_ptr<DigitTables>> expected;
    for (const uint64 seed : seeds) {
        expected.push_back(std::make_unique<DigitTables>());
        buildDigitPermutations(*expected.back(), seed);
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto copy = std::make_unique<DigitTables>();
            for (int k = 0; k < kCopies; ++k) {
                const int which = (t + k) % 2;
                copyDigitPermutations(*copy, seeds[which]);
                mismatches[t] += copy->entries != expected[which]->entries;
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace qm::vessa

/*
 * Runs staticLoop on counts of 0, 1, 7 and 1000 while atomic counters, shared by the workers,
 * record the visits to each index and the number of shares.
 */
#include "core/engine/static_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qm::vessa {
namespace {

TEST(StaticLoop, EveryIndexRunsOnceInContiguousShares) {
    for (uint64 count : {uint64(0), uint64(1), uint64(7), uint64(1000)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        std::atomic<uint64> shares{0};
        staticLoop(count, [&](uint64 begin, uint64 end) {
            EXPECT_LT(begin, end);
            ++shares;
            for (uint64 i = begin; i < end; ++i) ++runs[i];
        });
        for (uint64 i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
        // Shares are not empty, so they cannot outnumber the indices; a count of 0 allows none.
        EXPECT_LE(shares.load(), count);
    }
}

}  // namespace
}  // namespace qm::vessa

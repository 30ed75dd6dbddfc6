// The grid's first callers race: one inflates it, the others wait and read the same cells.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nodes/solar/time_zones.h"

namespace qm::vessa_sdk::nodes {
namespace {

TEST(TimeZoneGridConcurrency, EightFirstCallersShareOneGrid) {
    constexpr int kThreads = 8;
    std::vector<const ds::Vector<unsigned char>*> grids(kThreads);
    std::vector<double> offsets(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            offsets[t] = utcOffsetAt(27.7, 85.3);
            grids[t] = &timeZoneMap();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(grids[t], grids[0]);
        EXPECT_EQ(offsets[t], 5.75);
    }
    EXPECT_EQ(grids[0]->size(), 14'841'000u);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

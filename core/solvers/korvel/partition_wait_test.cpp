#include "core/solvers/korvel/partition_wait.h"

#include <gtest/gtest.h>

#include "core/engine/space_partition.h"

namespace qm::vessa::korvel::cpu {
namespace {

// A partition that reports a build for its first `busyPolls` questions, as a slow build would.
struct SlowPartition final : SpacePartition {
    bool isBuilding() const override { return polls++ < busyPolls; }
    mutable int polls = 0;
    int busyPolls = 0;
};

TEST(PartitionWait, HoldsTheRenderUntilTheBuildEnds) {
    SlowPartition partition;
    partition.busyPolls = 5;
    EXPECT_TRUE(waitForPartition(partition, nullptr, std::chrono::microseconds(1)));
    EXPECT_EQ(partition.polls, 6);
    // An idle partition is not waited for.
    EXPECT_TRUE(waitForPartition(partition, nullptr));
    EXPECT_EQ(partition.polls, 7);
}

TEST(PartitionWait, AnAbortEndsTheWait) {
    SlowPartition partition;
    partition.busyPolls = 1 << 30;
    std::atomic<bool> abort{true};
    EXPECT_FALSE(waitForPartition(partition, &abort, std::chrono::microseconds(1)));
    EXPECT_EQ(partition.polls, 1);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

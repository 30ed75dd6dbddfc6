#include "sdk/scene/sequence_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace qm::vessa_sdk::impl {
namespace {

// Random inserts and erases checked against the standard set: low numbers that widen the array
// step by step, numbers just past what it covers (kept apart, then moved in as it grows), and far
// numbers that must never widen it.
TEST(SequenceSet, FollowsTheStandardSetAcrossLowAndFarNumbers) {
    SequenceSet set;
    std::set<uint64> expected;
    std::mt19937_64 random(7);
    const uint64 ranges[] = {64, 5000, 70000, uint64(1) << 40};
    for (int step = 0; step < 60000; ++step) {
        uint64 number = random() % ranges[random() % std::size(ranges)];
        if (step % 97 == 0) number = ~uint64(0);
        if (random() % 3) {
            set.insert(number);
            expected.insert(number);
        } else {
            set.erase(number);
            expected.erase(number);
        }
        uint64 probe = random() % ranges[random() % std::size(ranges)];
        if (step % 89 == 0) probe = ~uint64(0);
        ASSERT_EQ(set.contains(probe), expected.count(probe) == 1) << step << " " << probe;
    }
    for (uint64 number = 0; number < 70000; ++number)
        ASSERT_EQ(set.contains(number), expected.count(number) == 1) << number;
    for (uint64 number : expected) EXPECT_TRUE(set.contains(number)) << number;
}

TEST(SequenceSet, ANumberKeptApartMovesInWhenTheArrayReachesIt) {
    SequenceSet set;
    const uint64 far = 20000;
    set.insert(far);
    for (uint64 number = 0; number < far; ++number) set.insert(number);
    for (uint64 number = 0; number <= far; ++number) ASSERT_TRUE(set.contains(number)) << number;
    set.erase(far);
    EXPECT_FALSE(set.contains(far));
    EXPECT_TRUE(set.contains(far - 1));
    EXPECT_FALSE(set.contains(far + 1));
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

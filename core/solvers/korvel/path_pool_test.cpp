#include "core/solvers/korvel/path_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qm::vessa::korvel::cpu {
namespace {

std::vector<uint16> entries(const StageQueue& queue) {
    std::vector<uint16> out;
    for (uint32 i = 0; i < queue.size(); ++i) out.push_back(queue.at(i));
    return out;
}

class PathPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pool.create()); }
    PathPool pool;
};

TEST_F(PathPoolTest, BatchesCommitWithPushesBehindThem) {
    StageQueue q = pool.queue(3);
    for (uint16 s : {7, 8, 9}) q.push(s);
    // A batch of two; the stage pushes one of them back into the same queue meanwhile.
    EXPECT_EQ(q.at(0), 7);
    EXPECT_EQ(q.at(1), 8);
    q.push(7);
    q.commit(2);
    EXPECT_EQ(entries(q), (std::vector<uint16>{9, 7}));
    // A batch that takes everything, with nothing pushed, leaves the queue at head 0.
    q.commit(2);
    EXPECT_EQ(q.size(), 0u);
    q.push(42);
    EXPECT_EQ(pool.queue(3).at(0), 42);
    // Another queue is untouched.
    EXPECT_EQ(pool.queue(2).size(), 0u);
}

TEST_F(PathPoolTest, RingsWrapAtTheirLength) {
    StageQueue q = pool.queue(9);
    for (uint32 i = 0; i < PathPool::kSlots; ++i) q.push(uint16(i));
    q.commit(500);
    for (uint16 s = 0; s < 20; ++s) q.push(uint16(1000 + s));
    ASSERT_EQ(q.size(), 32u);
    EXPECT_EQ(q.at(0), 500);
    EXPECT_EQ(q.at(11), 511);
    EXPECT_EQ(q.at(12), 1000);
    EXPECT_EQ(q.at(31), 1019);
}

TEST_F(PathPoolTest, FreeSlotsAreToppedUpToAWarpFromTheFreshCounter) {
    StageQueue free = pool.queue(0);
    pool.topUpFreeSlots();
    EXPECT_EQ(entries(free),
              (std::vector<uint16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Thirteen go into flight; three are left, so thirteen fresh ones follow them.
    free.commit(13);
    pool.topUpFreeSlots();
    ASSERT_EQ(free.size(), 16u);
    EXPECT_EQ(free.at(0), 13);
    EXPECT_EQ(free.at(3), 16);
    EXPECT_EQ(free.at(15), 28);
    EXPECT_EQ(pool.freshSlots(), 29u);
    // A full warp is left alone.
    pool.topUpFreeSlots();
    EXPECT_EQ(pool.freshSlots(), 29u);
    // Once every slot was handed out there is nothing fresh to add.
    for (uint32 i = 0; i < 40; ++i) {
        free.commit(free.size());
        pool.topUpFreeSlots();
    }
    EXPECT_EQ(pool.freshSlots(), PathPool::kSlots);
    EXPECT_EQ(free.size(), 0u);
    pool.clearQueues();
    pool.topUpFreeSlots();
    EXPECT_EQ(free.at(0), 0);
}

// The seeded states from a few lines of Python: increment 2k + 1, state (increment +
// 2987345293) x 6364136223846793005 + increment modulo 2^64.
TEST_F(PathPoolTest, ResetSeedsEachSlotFromItsNumberAndLeavesTheOutsideMedium) {
    HaltonTables tables;
    PathRecord* records = pool.records();
    records[1].media.count = 4;
    records[1].media.current = 3;
    records[1].random.rng.uniformUInt();
    korvelResetPathSlots(records, &tables);
    struct Case {
        uint32 slot;
        uint64 state, increment;
    };
    for (const Case& c : {Case{0, 0xe22d15f483d6abf7, 0x1}, Case{1, 0x92d0fe4f1d01aa53, 0x3},
                          Case{511, 0x7959e2cc40a8659b, 0x3ff}}) {
        const PathRecord& r = records[c.slot];
        EXPECT_EQ(r.random.rng.state, c.state) << c.slot;
        EXPECT_EQ(r.random.rng.inc, c.increment) << c.slot;
        EXPECT_EQ(r.random.tables, &tables);
        EXPECT_EQ(r.media.count, 1u);
        EXPECT_EQ(r.media.current, 0);
        EXPECT_EQ(r.media.entries[0].flags, 3);
        EXPECT_EQ(r.media.entries[0].instance, nullptr);
        EXPECT_EQ(r.media.entries[0].indices[7], 1.0f);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(records) % 32, 0u);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

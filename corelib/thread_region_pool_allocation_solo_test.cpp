// A run of the worker pool allocates nothing but the function object of its job: the workers,
// their wake and the stealing are all in place once the pool has started.
#include "corelib/testing/allocation_counter_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "corelib/thread_region_pool.h"

namespace {

using qm::uint32;
using qm::vessa::ThreadRegion;
using qm::vessa::ThreadRegionPoolT;

struct RunCase {
    const char* name;
    std::function<bool(ThreadRegionPoolT<ThreadRegion>&, std::atomic<uint32>&)> run;
};

TEST(PoolAllocation, ARunAllocatesOnlyAJobTooLargeToHoldInPlace) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // Jobs that capture one reference fit the function object itself.
    const RunCase cases[] = {
        {"a range",
         [](auto& pool, auto& items) {
             return pool.runRange(10007, [&items](ThreadRegion& worker) {
                 worker.forEachItem([&](uint32) { items.fetch_add(1); });
             });
         }},
        {"pixel runs",
         [](auto& pool, auto& items) {
             return pool.runRegion(3, 4, 101, 99, false, [&items](ThreadRegion& worker) {
                 worker.forEachPixel([&](uint32, uint32) { items.fetch_add(1); });
             });
         }},
        {"bands of rows",
         [](auto& pool, auto& items) {
             return pool.runRegion(3, 4, 101, 99, true, [&items](ThreadRegion& worker) {
                 worker.forEachPixel([&](uint32, uint32) { items.fetch_add(1); });
             });
         }},
        {"every worker, not waiting",
         [](auto& pool, auto& items) {
             const bool run = pool.runAll([&items](ThreadRegion&) { items.fetch_add(1); }, false);
             pool.wait();
             return run;
         }},
        {"a second round of the job",
         [](auto& pool, auto&) {
             pool.signalWorkers(false);
             pool.wait();
             return true;
         }},
    };
    ThreadRegionPoolT<ThreadRegion> pool;
    ASSERT_TRUE(pool.start(4));
    std::atomic<uint32> items{0};
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.run(pool, items));  // the first run of a kind may set up what it uses
        items = 0;
        bool run = false;
        EXPECT_EQ(qm::testing::allocationsOf([&] { run = c.run(pool, items); }), 0);
        EXPECT_TRUE(run);
        EXPECT_GT(items.load(), 0u);
    }
    // A job of more than a few pointers is moved to a block of its own: the one allocation.
    struct Large {
        std::atomic<uint32>* items;
        double padding[8];
    } large{&items, {}};
    EXPECT_EQ(qm::testing::allocationsOf(
                  [&] { pool.runAll([large](ThreadRegion&) { large.items->fetch_add(1); }); }),
              1);
}

}  // namespace

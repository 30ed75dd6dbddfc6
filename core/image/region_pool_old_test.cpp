// The older pool over pixels: every pixel is worked exactly once however the workers steal from
// each other, a stop ends the run early, and a thread that cannot start fails the run cleanly.
#include "core/image/region_pool_old.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/testing/watchdog_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Counts the visits of each pixel and the work each worker was handed by another.
class CountingPool final : public RegionPoolOld {
public:
    ~CountingPool() override { shutdown(); }

    void resize(math::Vec2u s) {
        size = s;
        visits = std::make_unique<std::atomic<uint32>[]>(uint64(s.x) * s.y);
        worked.store(0);
        stolen.store(0);
    }
    bool requestWork(uint32 index) override {
        const bool handed = RegionPoolOld::requestWork(index);
        if (handed) stolen.fetch_add(1);
        return handed;
    }
    // Whether the pool ended with every worker idle and waiting.
    bool allIdle() {
        if (idleCount() != workers.size()) return false;
        for (const ThreadImageOld& worker : workers)
            if (worker.runState.load() != ThreadOld::kWaiting) return false;
        return true;
    }

    math::Vec2u size{0, 0};
    std::unique_ptr<std::atomic<uint32>[]> visits;
    std::atomic<uint64> worked{0};
    std::atomic<uint64> stolen{0};
    // Rows above this are slow, so that the workers below run dry and steal.
    uint32 slowRows = 0;
    // Stops every worker once this many pixels were worked.
    uint64 stopAfter = ~uint64(0);

protected:
    void processPixel(uint32 x, uint32 y) override {
        visits[uint64(y) * size.x + x].fetch_add(1);
        worked.fetch_add(1);
        if (y < slowRows) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    bool stopping() const override { return worked.load() >= stopAfter; }
};

uint64 pixelsNotWorkedOnce(const CountingPool& pool) {
    uint64 wrong = 0;
    for (uint64 i = 0; i < uint64(pool.size.x) * pool.size.y; ++i)
        wrong += pool.visits[i].load() != 1;
    return wrong;
}

// Runs the pool over `size` on 8 workers: every pixel once, every worker idle at the end.
void expectEveryPixelOnce(CountingPool& pool, math::Vec2u size) {
    ASSERT_TRUE(pool.run(size, 8));
    EXPECT_EQ(pixelsNotWorkedOnce(pool), 0u);
    EXPECT_TRUE(pool.allIdle());
}

TEST(OldImageGenerationConcurrency, EveryPixelIsWorkedOnceAndThePoolEndsIdle) {
    testing::Watchdog watchdog(std::chrono::seconds(240));
    CountingPool pool;
    // Shapes where rows are fewer than workers, rectangles too narrow to share and ranges
    // split by columns as well as by rows.
    const math::Vec2u shapes[] = {{1, 1}, {3, 17}, {37, 5}, {100, 3}, {64, 64}, {100, 100}};
    for (int round = 0; round < 40; ++round)
        for (const math::Vec2u shape : shapes) {
            SCOPED_TRACE(::testing::Message() << round << ": " << shape.x << " x " << shape.y);
            pool.resize(shape);
            expectEveryPixelOnce(pool, shape);
            if (::testing::Test::HasFailure()) return;
        }
}

TEST(OldImageGenerationConcurrency, IdleWorkersStealFromASlowOne) {
    testing::Watchdog watchdog(std::chrono::seconds(240));
    CountingPool pool;
    // 10^4 pixels over 8 workers; the first worker's 13 rows take about 26 ms, the others' a
    // few microseconds, so the others run dry long before it ends and take its work.
    pool.resize({100, 100});
    pool.slowRows = 13;
    expectEveryPixelOnce(pool, {100, 100});
    EXPECT_GT(pool.stolen.load(), 0u);
}

TEST(OldImageGenerationConcurrency, AStopEndsEveryWorkerAtItsNextRow) {
    testing::Watchdog watchdog(std::chrono::seconds(240));
    CountingPool pool;
    pool.resize({200, 200});
    pool.slowRows = 200;
    pool.stopAfter = 50;
    ASSERT_TRUE(pool.run({200, 200}, 8));
    // Each of the 8 workers finishes at most the row it is in, and a stolen part of one.
    EXPECT_LT(pool.worked.load(), 50u + 8u * 2u * 200u);
    EXPECT_TRUE(pool.allIdle());
}

TEST(OldImageGenerationConcurrency, AThreadThatCannotStartFailsTheRunCleanly) {
    testing::Watchdog watchdog(std::chrono::seconds(240));
    CountingPool pool;
    for (const uint32 failing : {0u, 3u, 7u}) {
        SCOPED_TRACE(failing);
        pool.resize({16, 16});
        pool.failingStart = failing;
        const std::string log = qm::testing::consoleOutputOf([&] {
            EXPECT_FALSE(pool.run({16, 16}, 8));
        });
        EXPECT_NE(log.find("Cannot start the workers of an image"), std::string::npos) << log;
        EXPECT_EQ(pool.worked.load(), 0u);
        EXPECT_EQ(pool.workers.size(), 0u);
    }
    pool.failingStart = ~0u;
    pool.resize({16, 16});
    expectEveryPixelOnce(pool, {16, 16});
}

}  // namespace
}  // namespace qm::vessa

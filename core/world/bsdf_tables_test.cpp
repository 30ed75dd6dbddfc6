/*
 * Checks initBsdfData through scoped registrations: how often a builder runs, which answer is kept
 * and what the end of a nested registration does. The builders count their own runs, so an extra
 * build shows up as a wrong count even when the answer is right.
 */
#include "core/world/bsdf_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qm::vessa {
namespace {

TEST(BsdfTables, EachRegistrationBuildsOnceAndRestoresTheEarlierBuilder) {
    {
        const ScopedBsdfTableBuilder none{BsdfTableBuilder()};
        EXPECT_FALSE(initBsdfData());
    }
    int outerBuilds = 0;
    const ScopedBsdfTableBuilder outer([&] { return ++outerBuilds > 0; });
    EXPECT_TRUE(initBsdfData());
    EXPECT_TRUE(initBsdfData());
    EXPECT_EQ(outerBuilds, 1);
    {
        int failures = 0;
        const ScopedBsdfTableBuilder failing([&] {
            ++failures;
            return false;
        });
        EXPECT_FALSE(initBsdfData());
        EXPECT_FALSE(initBsdfData());
        // A false answer is stored like a true one, so the second call returned it without running
        // the builder again.
        EXPECT_EQ(failures, 1);
    }
    // The earlier builder is back and builds its tables again.
    EXPECT_TRUE(initBsdfData());
    EXPECT_EQ(outerBuilds, 2);
}

TEST(BsdfTablesConcurrency, ManyEnginesStartingAtOnceBuildTheTablesOnce) {
    std::atomic<int> builds{0};
    const ScopedBsdfTableBuilder tables([&] {
        ++builds;
        // Keeps the first build running long enough that the other threads are likely to call in
        // meanwhile and wait on the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    });
    std::atomic<int> answeredTrue{0};
    std::vector<std::thread> engines;
    for (int i = 0; i < 8; ++i)
        engines.emplace_back([&] { answeredTrue += initBsdfData() ? 1 : 0; });
    for (std::thread& engine : engines) engine.join();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(answeredTrue, 8);
}

}  // namespace
}  // namespace qm::vessa

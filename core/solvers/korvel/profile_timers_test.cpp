/*
 * Checks the order and initial state of a new timer table, then that a thread's own table can be
 * timed alone and merged into another. The positions tested are those that code indexing by stage
 * relies on.
 */
#include "core/solvers/korvel/profile_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace qm::vessa::korvel::cpu {
namespace {

TEST(ProfileTimers, TheTableHoldsEveryStageInOrder) {
    ProfileTimers table;
    ASSERT_TRUE(makeProfileTimers(table));
    ASSERT_EQ(table.size(), 38u);
    EXPECT_TRUE(table[0].name == "OnInitialize");
    EXPECT_TRUE(table[6].name == "DL");
    EXPECT_TRUE(table[kProfileIpr].name == "IPR");
    EXPECT_TRUE(table[20].name == "IPR1");
    EXPECT_TRUE(table[28].name == "IPR9");
    EXPECT_TRUE(table[29].name == "AUX1");
    EXPECT_TRUE(table[37].name == "AUX9");
    for (const ProfileTimer& timer : table) {
        EXPECT_EQ(timer.count, 0u);
        EXPECT_TRUE(timer.enabled);
        EXPECT_FALSE(timer.watch.running());
        EXPECT_EQ(timer.watch.seconds(), 0.0f);
    }
}

// Each thread's table is its own; merged, counts add and times lengthen.
TEST(ProfileTimers, ThreadTablesMergeIntoTheSolversTable) {
    ProfileTimers solver;
    ASSERT_TRUE(makeProfileTimers(solver));
    // A count already present shows that merging adds: 2 here and 5 from the thread make 7.
    solver[3].count = 2;
    ProfileTimers* mainTable = &threadProfileTimers();
    ProfileTimers* otherTable = nullptr;
    std::thread([&] {
        otherTable = &threadProfileTimers();
        ProfileTimers& own = threadProfileTimers();
        own[3].count = 5;
        own[3].watch.restart();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        own[3].watch.stop();
        // Merged inside the thread, because its table is gone once the thread has ended.
        EXPECT_TRUE(mergeProfileTimers(solver, own));
    }).join();
    // The addresses alone are compared; the other table no longer exists after the join.
    EXPECT_NE(mainTable, otherTable);
    EXPECT_EQ(mainTable->size(), 38u);
    EXPECT_EQ((*mainTable)[3].count, 0u);
    EXPECT_EQ(solver[3].count, 7u);
    EXPECT_GE(solver[3].watch.seconds(), 0.002f);
    EXPECT_EQ(solver[4].watch.seconds(), 0.0f);  // nothing added where the thread timed nothing

    // Tables of other lengths are not merged.
    ProfileTimers shorter;
    ASSERT_TRUE(shorter.create(2));
    // 38 entries against 2: the merge must refuse before it touches the first count, as the next
    // check shows.
    EXPECT_FALSE(mergeProfileTimers(solver, shorter));
    EXPECT_EQ(solver[3].count, 7u);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

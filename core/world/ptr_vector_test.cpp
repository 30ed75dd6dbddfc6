#include "core/world/ptr_vector.h"

#include <gtest/gtest.h>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

// The capacities of a million single appends match a Python model of the growth rule, through
// the doubling range and the 2 to 6 MiB steps beyond it.
TEST(PtrVector, GrowthMatchesModel) {
    const qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "growth.bin");
    PtrVector<int> list;
    uint64 capacity = 0;
    int item = 0;
    for (uint64 count = 1; count <= 1000000; ++count) {
        list.push_back(&item);
        if (list.capacity() == capacity) continue;
        capacity = list.capacity();
        out.put(count).put(capacity);
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(list.size(), 1000000u);
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_WORLD_TESTDATA, "ptr_vector_growth.py", folder / "growth.bin"),
        0);
}

TEST(PtrVector, RemoveAllKeepsOrderAndResetFrees) {
    int a = 0, b = 0, c = 0;
    PtrVector<int> list;
    for (int* item : {&a, &b, &a, &c, &a}) list.push_back(item);
    list.removeAll(&a);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[1], &c);
    EXPECT_FALSE(list.contains(&a));
    list.removeAll(nullptr);
    EXPECT_EQ(list.size(), 2u);
    list.reset();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_EQ(list.begin(), nullptr);
}

}  // namespace
}  // namespace qm::vessa

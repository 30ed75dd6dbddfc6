#include "sdk/model/input_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qm::uint64;
using qm::vessa_sdk::impl::Input;
using qm::vessa_sdk::impl::InputList;

// Stand-ins: the list never reads through its entries.
Input* fakeEntry(std::uintptr_t n) {
    return reinterpret_cast<Input*>(n * 16);
}

std::vector<Input*> listedEntries(const InputList& list) {
    std::vector<Input*> out;
    for (uint64 i = 0; i < list.size(); ++i) out.push_back(list.at(i));
    return out;
}

// A reader that took the entries before the list grew keeps reading them where they were (under
// the address checker, a freed block would fail here), while the list reads the grown block.
TEST(InputList, EntriesReadBeforeGrowthStayWhereTheyWere) {
    InputList list;
    list.push_back(fakeEntry(1));
    list.push_back(fakeEntry(2));
    Input* const* before = list.begin();
    for (std::uintptr_t n = 3; n <= 100; ++n) list.push_back(fakeEntry(n));
    EXPECT_NE(list.begin(), before);
    EXPECT_EQ(before[0], fakeEntry(1));
    EXPECT_EQ(before[1], fakeEntry(2));
    ASSERT_EQ(list.size(), 100u);
    for (uint64 i = 0; i < list.size(); ++i) EXPECT_EQ(list.at(i), fakeEntry(i + 1));
}

TEST(InputList, FindReplaceEraseAndReserveKeepTheOrder) {
    InputList list;
    list.reserve(3);
    Input* const* reserved = list.begin();
    for (std::uintptr_t n = 1; n <= 3; ++n) list.push_back(fakeEntry(n));
    EXPECT_EQ(list.begin(), reserved);

    EXPECT_EQ(list.find(fakeEntry(2)), 1);
    EXPECT_EQ(list.find(fakeEntry(9)), -1);
    list.replace(1, fakeEntry(7));
    EXPECT_EQ(listedEntries(list), (std::vector<Input*>{fakeEntry(1), fakeEntry(7), fakeEntry(3)}));

    EXPECT_FALSE(list.erase_at(3));
    EXPECT_TRUE(list.erase_at(0));
    EXPECT_EQ(listedEntries(list), (std::vector<Input*>{fakeEntry(7), fakeEntry(3)}));
    list.push_back(fakeEntry(4));
    EXPECT_EQ(listedEntries(list), (std::vector<Input*>{fakeEntry(7), fakeEntry(3), fakeEntry(4)}));

    InputList other;
    other.swap(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(listedEntries(other),
              (std::vector<Input*>{fakeEntry(7), fakeEntry(3), fakeEntry(4)}));
}

}  // namespace

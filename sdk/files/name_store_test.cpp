#include "sdk/files/name_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qm::vessa_sdk::impl {
namespace {

// Every name stays readable where it was given out while many more fill block after block,
// the empty one and ones longer than a block among them.
TEST(NameStore, NamesStayInPlaceAsBlocksFill) {
    NameStore store;
    std::vector<std::pair<const char*, std::string>> kept;
    const std::string longName(200000, 'n');
    for (int i = 0; i < 50000; ++i) {
        std::string name = "xform" + std::to_string(i);
        if (i % 10000 == 7) name = longName + name;
        if (i % 10000 == 8) name.clear();
        kept.emplace_back(store.keep(name), name);
    }
    for (const auto& [place, name] : kept) ASSERT_EQ(std::string(place), name);
}

TEST(NameStore, CopiesOnlyTheViewedBytes) {
    NameStore store;
    const std::string text = "mesh0.points";
    EXPECT_STREQ(store.keep(std::string_view(text).substr(0, 5)), "mesh0");
    // The readers keep "null" as a view with no pointer at all.
    EXPECT_STREQ(store.keep(std::string_view()), "");
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

/*
 * Checks the enum item handle in both of its states: with no object behind it, where fixed answers
 * are expected, and over a real impl::EnumItem, whose values must come through unchanged. Results
 * are compared as text rows, so one loop can cover several return types.
 */
#include "sdk/api/enum_item_handle.h"

#include <gtest/gtest.h>

#include "sdk/values/enum_item.h"
#include "sdk/testing/handle_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::describe;
using testing::ResultRow;

TEST(EnumItemHandle, AnOrphanReadsLikeAnItemOfNoList) {
    const EnumItem orphan;
    const ResultRow rows[] = {
        {"index", describe(orphan.index()), "-1"},
        {"isValid", describe(orphan.isValid()), "false"},
        {"intValue", describe(orphan.intValue()), "-1"},
        {"realValue", describe(orphan.realValue()), "-1"},
        {"strValue", describe(orphan.strValue()), "\"\""},
        {"label", describe(orphan.label("en")), "\"\""},
        {"help", describe(orphan.help("en")), "\"\""},
    };
    // The method name is streamed into the failure message, since the rows share this one
    // assertion.
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

TEST(EnumItemHandle, ForwardsToTheItem) {
    auto* made = new impl::EnumItem(2, 40, 0.25, "linear");
    const EnumItem item(made);
    // The handle holds its own reference by now, so the item outlives this release and goes away
    // with the handle.
    made->decRef();  // the creator's reference
    const ResultRow rows[] = {
        {"index", describe(item.index()), "2"},
        {"isValid", describe(item.isValid()), "true"},
        {"intValue", describe(item.intValue()), "40"},
        {"realValue", describe(item.realValue()), "0.25"},
        {"strValue", describe(item.strValue()), "\"linear\""},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
    // An item made outside a list reads like an orphan handle.
    auto* unlisted = new impl::EnumItem();
    const EnumItem fresh(unlisted);
    unlisted->decRef();
    // Comparing with a default handle ties the two sets of fallbacks together without repeating
    // the numbers.
    EXPECT_EQ(fresh.index(), EnumItem().index());
    EXPECT_EQ(fresh.intValue(), EnumItem().intValue());
    EXPECT_EQ(fresh.realValue(), EnumItem().realValue());
}

}  // namespace
}  // namespace qm::vessa_sdk

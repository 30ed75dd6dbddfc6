/*
 * Checks the reference count and the -1 defaults of a new item, and how labels and helps are
 * looked up by language. Items live on the heap and end with decRef, since the private destructor
 * rules out both delete and a local variable.
 */
#include "sdk/values/enum_item.h"

#include <gtest/gtest.h>

namespace {

using qm::String;
using qm::vessa_sdk::impl::EnumItem;

TEST(EnumItem, FreshItemBelongsToNoDescription) {
    auto* item = new EnumItem();
    EXPECT_EQ(item->refCount(), 1);  // owned by its creator
    EXPECT_EQ(item->index(), -1);
    EXPECT_FALSE(item->isValid());
    EXPECT_EQ(item->intValue(), -1);
    EXPECT_EQ(item->realValue(), -1.0);
    EXPECT_TRUE(item->strValue().isEmpty());
    EXPECT_TRUE(item->label("en").isEmpty());
    item->decRef();
}

TEST(EnumItem, EnglishLabelServesEveryLanguageSentenceCased) {
    auto* item = new EnumItem(0, 0, 0.0, "thresholdValue");
    EXPECT_TRUE(item->isValid());
    item->labels().set("en", "thresholdValue");
    item->helps().set("en", "keep aboveThis");
    for (const char* lang : {"en", "", "auto", "de"}) {
        EXPECT_EQ(item->label(lang), "Threshold Value") << lang;
        EXPECT_EQ(item->help(lang), "keep aboveThis") << lang;  // helps stay as stored
    }
    // With both languages stored, "de" now finds its own text instead of the English one.
    item->labels().set("de", "schwelle");
    EXPECT_EQ(item->label("de"), "Schwelle");
    item->decRef();
}

}  // namespace

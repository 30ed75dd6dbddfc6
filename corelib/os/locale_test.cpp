/*
 * Checks the fixed locale and the fallback order of localized texts.
 */
#include "corelib/os/locale.h"

#include <gtest/gtest.h>

namespace {

using qm::String;
using qm::ds::HashMap;
using qm::os::currentLocale;
using qm::os::localizedItem;

TEST(Locale, IsEnglish) {
    EXPECT_EQ(currentLocale(), "en");
}

TEST(Locale, LocalizedItemFallsBackToEnglish) {
    const HashMap<String, String> items{{"en", "Colour"}, {"de", "Farbe"}};
    EXPECT_EQ(localizedItem(items, "de"), "Farbe");
    EXPECT_EQ(localizedItem(items, "fr"), "Colour");
    // Case matters: "DE" misses the "de" entry and falls back to "en".
    EXPECT_EQ(localizedItem(items, "DE"), "Colour");
    // Another language's text is never substituted when English is missing.
    EXPECT_EQ(localizedItem(HashMap<String, String>{{"de", "Farbe"}}, "fr"), "");
    EXPECT_EQ(localizedItem(HashMap<String, String>(), "en"), "");
}

}  // namespace

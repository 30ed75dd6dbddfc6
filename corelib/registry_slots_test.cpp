/*
 * Checks that a registration lasts as long as its object, that slots of one row are independent,
 * and that the tag is part of a row's identity.
 */
#include "corelib/registry_slots.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Declared but never defined: a tag only has to be a distinct type.
struct FirstTag;
struct SecondTag;
using First = RegistrySlots<FirstTag, std::string, 2>;
using Second = RegistrySlots<SecondTag, std::string, 2>;

TEST(RegistrySlots, EachSlotHoldsItsRegistrationAndTagsKeepRowsApart) {
    EXPECT_EQ(First::instance().get(0), "");
    {
        const ScopedRegistration<std::string> outer = First::instance().registration(0, "outer");
        const ScopedRegistration<std::string> other = First::instance().registration(1, "other");
        {
            // Holds "outer" while "inner" is in the slot, and swaps it back at the end of this
            // block.
            const ScopedRegistration<std::string> inner =
                First::instance().registration(0, "inner");
            EXPECT_EQ(First::instance().get(0), "inner");
        }
        EXPECT_EQ(First::instance().get(0), "outer");
        EXPECT_EQ(First::instance().get(1), "other");
        // A row of the same type under another tag is another row.
        EXPECT_EQ(Second::instance().get(0), "");
        EXPECT_EQ(&First::instance(), &First::instance());
    }
    EXPECT_EQ(First::instance().get(0), "");
    EXPECT_EQ(First::instance().get(1), "");
}

}  // namespace
}  // namespace qm

#include "sdk/model/replaced_inputs.h"

#include <gtest/gtest.h>

#include "sdk/model/input.h"

namespace qm::vessa_sdk::impl {
namespace {

// Every kept copy stays alive while its holder does, and goes with it: none, the one held in
// place, and records full, half full and chained.
TEST(ReplacedInputs, KeepEveryCopyUntilTheHolderGoes) {
    for (int count = 0; count <= 6; ++count) {
        SCOPED_TRACE(count);
        const int64 before = impl_inputInstanceCount();
        {
            ReplacedInputs kept;
            for (int i = 0; i < count; ++i)
                kept.keep(new Input(nullptr, nullptr, "x", AttrType_Real, AttrType_Null));
            EXPECT_EQ(impl_inputInstanceCount(), before + count);
        }
        EXPECT_EQ(impl_inputInstanceCount(), before);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

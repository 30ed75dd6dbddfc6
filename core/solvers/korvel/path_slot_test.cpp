/*
 * Checks that a path slot block holds default-built records at an aligned address, can be rebuilt
 * and released, and is left empty when its allocation is refused.
 */
#include "core/solvers/korvel/path_slot.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/sampling/pcg_streams.h"
#include "core/solvers/korvel/refused_tables.h"

namespace qm::vessa::korvel::cpu {
namespace {

TEST(PathSlotBlock, HoldsFreshSlotsInOneAlignedBlock) {
    PathSlotBlock block;
    EXPECT_TRUE(block.empty());
    ASSERT_TRUE(block.create());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.slots()) % 32, 0u);
    for (uint32 i = 0; i < PathSlotBlock::kSlots; ++i) {
        const PathRecord& slot = block.slots()[i];
        ASSERT_EQ(slot.random.dimension, 0u);
        ASSERT_EQ(slot.random.sampleIndex, 0u);
        ASSERT_EQ(slot.random.tables, nullptr);
        ASSERT_EQ(slot.random.rng.state, kRandomManagerStream.state);
        // Not even the outside medium is on the stack yet; korvelResetPathSlots puts it there.
        ASSERT_EQ(slot.media.count, 0u);
        ASSERT_EQ(slot.media.entries[7].flags, 0);
        ASSERT_EQ(slot.media.pendingMaterial, nullptr);
        ASSERT_EQ(slot.lightMedia.count, 0u);
        ASSERT_EQ(slot.lightMedia.entries[0].instance, nullptr);
        for (const InterfaceRecord& record : slot.interfaces) {
            // Zeroed memory alone would give 0 here, so -1 shows that the constructors ran after
            // the block was cleared.
            ASSERT_EQ(record.id, -1);
            ASSERT_EQ(record.flags, 0u);
        }
        ASSERT_EQ(slot.evalCtx.cameraContext().camera, nullptr);
        ASSERT_EQ(slot.evalCtx.cameraContext().focalLength, 42.0f);
    }
    // Rebuilt: the old slots go first.
    ASSERT_TRUE(block.create());
    block.release();
    EXPECT_TRUE(block.empty());
}

TEST(PathSlotBlock, ARefusedBlockLeavesNone) {
    PathSlotBlock block;
    // Built first so that the refused call has old records to drop; starting empty would not test
    // that.
    ASSERT_TRUE(block.create());
    impl::refuseTable(impl::Table::PathSlots);
    // The result is kept so that the refusal is set back to None before anything is checked.
    const bool created = block.create();
    impl::refuseTable(impl::Table::None);
    EXPECT_FALSE(created);
    EXPECT_TRUE(block.empty());
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

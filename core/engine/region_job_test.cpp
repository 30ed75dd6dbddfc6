/*
 * Runs split() on the first of three job slots over a table of row ranges and claims, then checks
 * the result, the released claim and the rows and columns on both sides.
 */
#include "core/engine/region_job.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::int32;
using qm::uint32;
using qm::vessa::RegionJob;

struct JobSplitCase {
    const char* name;
    uint32 row, endRow;
    int32 claim;
    bool splits;
    // Left 0 and not read in the cases that do not split.
    uint32 keptEnd;  // when it splits; the claimed slot gets [keptEnd, endRow)
};

TEST(WorkSplit, RegionJobHandsTheLowerRowsToTheClaimedSlot) {
    const JobSplitCase cases[] = {
        {"no claim", 0, 10, RegionJob::kNoClaim, false, 0},
        {"ten rows", 0, 10, 2, true, 5},
        {"odd rows", 3, 8, 1, true, 5},
        {"two rows", 6, 8, 1, true, 7},
        {"one row left", 7, 8, 2, false, 0},
        {"claim beyond the slots", 0, 10, 9, false, 0},
        {"claim of its own slot", 0, 10, 0, false, 0},
    };
    for (const JobSplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh slots for each case, so no receiver shows rows that an earlier case handed over.
        std::vector<RegionJob> slots(3);
        RegionJob& job = slots[0];
        // The span views the vector's own storage, as `job` does, so the vector must not grow
        // after this.
        job.slots = slots;
        job.row = c.row;
        job.endRow = c.endRow;
        job.x0 = 4;
        job.x1 = 12;
        job.claim = c.claim;
        EXPECT_EQ(job.split(), c.splits);
        // Checked before the refused cases leave the loop, as a refusal must release the claim
        // too.
        EXPECT_EQ(job.claim, RegionJob::kNoClaim);
        EXPECT_EQ(job.row, c.row);
        if (!c.splits) {
            EXPECT_EQ(job.endRow, c.endRow);
            continue;
        }
        const RegionJob& receiver = slots[uint32(c.claim)];
        EXPECT_EQ(job.endRow, c.keptEnd);
        EXPECT_EQ(receiver.row, c.keptEnd);
        EXPECT_EQ(receiver.endRow, c.endRow);
        EXPECT_EQ(receiver.x0, 4u);
        EXPECT_EQ(receiver.x1, 12u);
    }
}

}  // namespace

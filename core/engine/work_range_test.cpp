/*
 * Runs two split operations over tables of cases, one sharing out a range of items or the
 * rectangle of a single item, the other sharing out rows between slots. Each case builds the state
 * before the split, calls it once, and compares both sides with literal values. Together the two
 * sides must cover exactly the work that was left, with no overlap, and a refused split must leave
 * the giver as it was.
 */
#include "core/engine/work_range.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/engine/region_job.h"

namespace {

using qm::int32;
using qm::uint32;
using qm::math::Vec2u;
using qm::vessa::RegionJob;
using qm::vessa::WorkRange;

// first, count, cursor, start, end (size follows from start and end).
struct Range {
    uint32 first, count;
    std::array<uint32, 2> cursor, start, end;
};

WorkRange make(const Range& r) {
    WorkRange range;
    range.first = r.first;
    range.count = r.count;
    range.cursor = Vec2u(r.cursor[0], r.cursor[1]);
    range.start = Vec2u(r.start[0], r.start[1]);
    range.end = Vec2u(r.end[0], r.end[1]);
    // Derived here so that no case can state a size that disagrees with its corners.
    range.size = Vec2u(r.end[0] - r.start[0], r.end[1] - r.start[1]);
    return range;
}

void expectRange(const WorkRange& got, const Range& want) {
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.cursor.x, want.cursor[0]);
    EXPECT_EQ(got.cursor.y, want.cursor[1]);
    EXPECT_EQ(got.start.x, want.start[0]);
    EXPECT_EQ(got.start.y, want.start[1]);
    EXPECT_EQ(got.end.x, want.end[0]);
    EXPECT_EQ(got.end.y, want.end[1]);
    // Worked out from the wanted corners, so a split that moves `start` or `end` but leaves `size`
    // stale fails here.
    EXPECT_EQ(got.size.x, want.end[0] - want.start[0]);
    EXPECT_EQ(got.size.y, want.end[1] - want.start[1]);
}

struct SplitCase {
    const char* name;
    Range before;
    bool splits;
    Range kept, handed;  // when it splits
};

TEST(WorkSplit, WorkRangeHandsHalfOfWhatIsLeft) {
    // With several items the giver keeps the larger half: five from 2 become 2 to 4 and 5 to 6,
    // and the receiver's cursor begins at `start`. A single item is cut by rows when more rows
    // than columns are left: rows 3 to 13 at width 4 part at 8. Otherwise it is cut at the middle
    // column, and the giver keeps the half its cursor is in.
    const SplitCase cases[] = {
        {"five items",
         {2, 5, {3, 4}, {0, 0}, {8, 8}},
         true,
         {2, 3, {3, 4}, {0, 0}, {8, 8}},
         {5, 2, {0, 0}, {0, 0}, {8, 8}}},
        {"two items",
         {0, 2, {1, 1}, {1, 1}, {9, 9}},
         true,
         {0, 1, {1, 1}, {1, 1}, {9, 9}},
         {1, 1, {1, 1}, {1, 1}, {9, 9}}},
        {"no items", {0, 0, {0, 0}, {0, 0}, {8, 8}}, false, {}, {}},
        {"narrower than 4", {0, 1, {0, 0}, {0, 0}, {3, 50}}, false, {}, {}},
        {"rows outnumber the width",
         {7, 1, {2, 3}, {0, 0}, {4, 13}},
         true,
         {7, 1, {2, 3}, {0, 0}, {4, 8}},
         {7, 1, {0, 8}, {0, 8}, {4, 13}}},
        {"cursor left of the middle",
         {0, 1, {1, 2}, {0, 0}, {8, 4}},
         true,
         {0, 1, {1, 2}, {0, 0}, {4, 4}},
         {0, 1, {4, 2}, {4, 0}, {8, 4}}},
        {"cursor at the middle",
         {0, 1, {4, 1}, {0, 0}, {8, 4}},
         true,
         {0, 1, {4, 1}, {4, 0}, {8, 4}},
         {0, 1, {0, 2}, {0, 2}, {4, 4}}},
        {"cursor right of the middle",
         {0, 1, {8, 2}, {2, 0}, {10, 4}},
         true,
         {0, 1, {8, 2}, {6, 0}, {10, 4}},
         {0, 1, {2, 3}, {2, 3}, {6, 4}}},
        {"right of the middle, one row left", {0, 1, {6, 3}, {0, 0}, {8, 4}}, false, {}, {}},
        {"left of the middle, one row left",
         {0, 1, {1, 3}, {0, 0}, {8, 4}},
         true,
         {0, 1, {1, 3}, {0, 0}, {4, 4}},
         {0, 1, {4, 3}, {4, 0}, {8, 4}}},
        {"finished", {0, 1, {0, 4}, {0, 0}, {8, 4}}, false, {}, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkRange range = make(c.before);
        WorkRange receiver;
        ASSERT_EQ(range.split(receiver), c.splits);
        // The receiver is not looked at after a refusal; only the giver has to be unchanged.
        if (!c.splits) {
            expectRange(range, c.before);
            continue;
        }
        expectRange(range, c.kept);
        expectRange(receiver, c.handed);
    }
}

struct JobSplitCase {
    const char* name;
    uint32 row, endRow;
    int32 claim;
    bool splits;
    uint32 keptEnd;  // when it splits; the claimed slot gets [keptEnd, endRow)
};

TEST(WorkSplit, RegionJobHandsTheLowerRowsToTheClaimedSlot) {
    // The cut is the midpoint rounded down, so rows 3 to 8 part at 5 and the giver keeps two of
    // the five.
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
        // Three slots make 1 and 2 the only claims that can succeed, since the job itself sits in
        // slot 0.
        std::vector<RegionJob> slots(3);
        RegionJob& job = slots[0];
        job.slots = slots;
        job.row = c.row;
        job.endRow = c.endRow;
        job.x0 = 4;
        job.x1 = 12;
        job.claim = c.claim;
        EXPECT_EQ(job.split(), c.splits);
        // The claim is used up even when the split is refused, so a bad one does not linger.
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
        // The columns are not divided: the receiver takes the giver's full span along with its
        // rows.
        EXPECT_EQ(receiver.x0, 4u);
        EXPECT_EQ(receiver.x1, 12u);
    }
}

}  // namespace

/*
 * Checks how a work range is divided and counted, using tables of plain numbers. Each row is
 * turned into a range, split, and compared field by field with the expected halves. A second table
 * ties the count to the split: a split must succeed exactly when the count is not 0, and the two
 * halves must add up to the count before it.
 */
#include "corelib/work_range.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qm::uint32;
using qm::uint64;
using qm::math::Vec2u;
using qm::vessa::WorkRange;

// first, count, cursor, start, end (size follows from start and end).
struct RangeFields {
    uint32 first, count;
    std::array<uint32, 2> cursor, start, end;
};

WorkRange makeRange(const RangeFields& r) {
    WorkRange range;
    range.first = r.first;
    range.count = r.count;
    range.cursor = Vec2u(r.cursor[0], r.cursor[1]);
    range.start = Vec2u(r.start[0], r.start[1]);
    range.end = Vec2u(r.end[0], r.end[1]);
    range.size = Vec2u(r.end[0] - r.start[0], r.end[1] - r.start[1]);
    return range;
}

// The expected size is worked out from the expected corners, so a split that moves a corner
// without updating the size fails here.
void expectRange(const WorkRange& got, const RangeFields& want) {
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.cursor.x, want.cursor[0]);
    EXPECT_EQ(got.cursor.y, want.cursor[1]);
    EXPECT_EQ(got.start.x, want.start[0]);
    EXPECT_EQ(got.start.y, want.start[1]);
    EXPECT_EQ(got.end.x, want.end[0]);
    EXPECT_EQ(got.end.y, want.end[1]);
    EXPECT_EQ(got.size.x, want.end[0] - want.start[0]);
    EXPECT_EQ(got.size.y, want.end[1] - want.start[1]);
}

// One split and its result; for a refused split the last two fields stay empty and are not read.
struct RangeSplitCase {
    const char* name;
    RangeFields before;
    bool splits;
    RangeFields kept, handed;  // when it splits
};

TEST(WorkSplit, WorkRangeHandsHalfOfWhatIsLeft) {
    // The rectangles cover each way to cut. With the cursor at (8, 2) in columns 2 to 10 and rows
    // 0 to 4, the middle is 6 and the cursor is past it, so the giver keeps columns 6 to 10 and
    // the receiver gets columns 2 to 6 of row 3 alone.
    const RangeSplitCase cases[] = {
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
    for (const RangeSplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkRange range = makeRange(c.before);
        WorkRange receiver;
        // A wrong answer ends the test here, since the halves compared below would then mean
        // nothing.
        ASSERT_EQ(range.split(receiver), c.splits);
        if (!c.splits) {
            // A refused split must leave the giver's range as it was.
            expectRange(range, c.before);
            continue;
        }
        expectRange(range, c.kept);
        expectRange(receiver, c.handed);
    }
}

// Whatever remaining counts, split must be able to share: a thief picks its victim by it.
TEST(WorkSplit, WorkRangeRemainingCountsWhatSplitCanShare) {
    // In the mid row case the cursor is at column 5 of 2 to 10 with two full rows after it: 8 * 2
    // + 5 = 21.
    const struct {
        const char* name;
        RangeFields range;
        uint64 remaining;
    } cases[] = {
        {"untouched rectangle", {0, 1, {2, 1}, {2, 1}, {10, 5}}, 32},
        {"mid row", {0, 1, {5, 2}, {2, 1}, {10, 5}}, 21},
        {"two passes", {0, 2, {5, 4}, {2, 1}, {10, 5}}, 37},
        {"no pass left", {0, 0, {2, 1}, {2, 1}, {10, 5}}, 0},
        {"finished", {0, 1, {2, 5}, {2, 1}, {10, 5}}, 0},
        {"narrower than 4", {0, 1, {0, 0}, {0, 0}, {3, 50}}, 0},
        {"last row, left of the middle", {0, 1, {1, 3}, {0, 0}, {8, 4}}, 7},
        {"last row, right of the middle", {0, 1, {6, 3}, {0, 0}, {8, 4}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkRange range = makeRange(c.range);
        EXPECT_EQ(range.remaining(), c.remaining);
        // Splitting changes the range it is called on, so it works on a copy.
        WorkRange copy = range, receiver;
        EXPECT_EQ(copy.split(receiver), c.remaining != 0);
        // The sum holds because these halves can still be shared themselves. Mid row, the 21
        // pixels become 9 kept and 12 handed, in halves 4 wide; a rectangle 6 wide would give
        // halves of 3, which count as 0.
        if (c.remaining != 0) EXPECT_EQ(copy.remaining() + receiver.remaining(), c.remaining);
    }
}

}  // namespace

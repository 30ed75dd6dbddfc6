/*
 * Checks how work is shared out among ThreadRegion records and how one record gives up part of its
 * share to another. The division tests ask a fresh record for each worker index, so a share can
 * depend only on the index, the worker count and the work itself. A table pins exact shares, and a
 * sweep over small counts checks that they join without gap or overlap. The split test sets up two
 * records of one job, calls splitWork and compares both sides.
 */
#include "corelib/thread_region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::uint32;
using qm::vessa::ThreadRegion;

// What one worker got: its share, or nothing.
struct Share {
    bool given = false;
    // Half-open item numbers. They stay 0 for a region shared by rows, where the band is given by
    // the rectangle alone.
    uint32 begin = 0, end = 0;
    // The cursor x, y is the first pixel of the share. The half-open rectangle is the whole region
    // for a pixel run, but only the worker's own band when sharing by rows.
    uint32 x = 0, y = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct DivisionCase {
    const char* name;
    bool region;                             // assignRegion, else assignRange
    uint32 originX, originY, width, height;  // assignRange: `width` items
    uint32 workers;
    bool rows;
    // One entry for each worker index tried. Its size drives the loop, so the case with 0 workers
    // can still ask one record and expect a refusal.
    std::vector<Share> shares;
};

// A share that is not given leaves the record as it was: all zero here.
constexpr Share kNothing{false, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(WorkDivision, RangesAndRegionsSharedAmongWorkers) {
    // Shares differ by at most one item and the larger ones come first: 10 over 4 gives 3, 3, 2,
    // 2. For the 3x2 region at (10, 20), worker 2 starts at item 4, which is pixel (10 + 4 % 3, 20
    // + 4 / 3) = (11, 21). Seven rows over 3 give bands of 3, 2 and 2 rows.
    const DivisionCase cases[] = {
        {"10 items over 4",
         false,
         0,
         0,
         10,
         0,
         4,
         false,
         {{true, 0, 3}, {true, 3, 6}, {true, 6, 8}, {true, 8, 10}}},
        {"2 items over 4",
         false,
         0,
         0,
         2,
         0,
         4,
         false,
         {{true, 0, 1}, {true, 1, 2}, kNothing, kNothing}},
        {"4 items over 4",
         false,
         0,
         0,
         4,
         0,
         4,
         false,
         {{true, 0, 1}, {true, 1, 2}, {true, 2, 3}, {true, 3, 4}}},
        {"no items", false, 0, 0, 0, 0, 2, false, {kNothing, kNothing}},
        {"no workers", false, 0, 0, 5, 0, 0, false, {kNothing}},
        {"3x2 pixels over 4",
         true,
         10,
         20,
         3,
         2,
         4,
         false,
         {{true, 0, 2, 10, 20, 10, 20, 13, 22},
          {true, 2, 4, 12, 20, 10, 20, 13, 22},
          {true, 4, 5, 11, 21, 10, 20, 13, 22},
          {true, 5, 6, 12, 21, 10, 20, 13, 22}}},
        {"empty region", true, 1, 1, 0, 5, 2, false, {kNothing, kNothing}},
        {"7 rows over 3",
         true,
         5,
         100,
         8,
         7,
         3,
         true,
         {{true, 0, 0, 5, 100, 5, 100, 13, 103},
          {true, 0, 0, 5, 103, 5, 103, 13, 105},
          {true, 0, 0, 5, 105, 5, 105, 13, 107}}},
        {"2 rows over 4",
         true,
         0,
         10,
         6,
         2,
         4,
         true,
         {{true, 0, 0, 0, 10, 0, 10, 6, 11},
          {true, 0, 0, 0, 11, 0, 11, 6, 12},
          kNothing,
          kNothing}},
    };
    for (const DivisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32 i = 0; i < c.shares.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "worker " << i);
            ThreadRegion worker;
            worker.index = i;
            const Share& want = c.shares[i];
            const bool given = c.region ? worker.assignRegion(c.originX, c.originY, c.width,
                                                              c.height, c.workers, c.rows)
                                        : worker.assignRange(c.width, c.workers);
            EXPECT_EQ(given, want.given);
            if (!given) continue;
            EXPECT_EQ(worker.begin, want.begin);
            EXPECT_EQ(worker.end, want.end);
            // A range has no rectangle, so its expected cursor and corners are placeholders and
            // are not compared.
            if (!c.region) continue;
            EXPECT_EQ(worker.byRows, c.rows);
            EXPECT_EQ(worker.x, want.x);
            EXPECT_EQ(worker.y, want.y);
            EXPECT_EQ(worker.x0, want.x0);
            EXPECT_EQ(worker.y0, want.y0);
            EXPECT_EQ(worker.x1, want.x1);
            EXPECT_EQ(worker.y1, want.y1);
        }
    }
}

// Every item lands with exactly one worker, in worker order, for many counts.
TEST(WorkDivision, SharesCoverEveryItemOnce) {
    for (uint32 workers = 1; workers <= 9; ++workers)
        for (uint32 items = 0; items <= 40; ++items) {
            // Where the next share must begin: the end of the last one given.
            uint32 next = 0;
            for (uint32 i = 0; i < workers; ++i) {
                ThreadRegion worker;
                worker.index = i;
                // A worker without a share leaves `next` alone. With 2 items over 4, workers 2 and
                // 3 are skipped and `next` stays 2.
                if (!worker.assignRange(items, workers)) continue;
                EXPECT_EQ(worker.begin, next) << items << " over " << workers;
                next = worker.end;
            }
            // The check on `begin` finds gaps and overlaps between shares; this one finds items
            // left over after the last share.
            EXPECT_EQ(next, items) << items << " over " << workers;
        }
}

// A record for splitWork: its items and the rectangle every worker of its job holds.
struct SplitRecord {
    uint32 begin = 0, end = 0;
    uint32 x = 0, y = 0;
};

struct SplitCase {
    const char* name;
    SplitRecord victim;
    // Too short a run is not split: with 8, a run of 17 is halved and a run of 3 is kept. Even
    // with 0, a single item stays with its owner.
    uint32 minChunk;
    bool byRows;
    uint32 x0, y0, x1, y1;  // all zero: a range job, whose cursors stay put
    SplitRecord thief;      // before the split: only its cursor counts
    bool split;
    SplitRecord victimAfter, thiefAfter;
};

TEST(SplitWork, HalvesTheRestAboveTheItemInProgress) {
    // The largest uint32. For the run from kLast - 5 to kLast, a midpoint taken as (begin + end) /
    // 2 would wrap to 2147483644, far below the run; the expected cut is 4294967293.
    constexpr uint32 kLast = 4294967295u;
    // The victim keeps the lower part with the item at `begin`, and the odd item too: 17 items
    // split into 9 and 8. In the pixel run, 27 items from 4 split at 18, so the thief's cursor is
    // (10 + 18 % 5, 20 + 18 / 5) = (13, 23), while the victim's does not move.
    const SplitCase cases[] = {
        {"3 left, minimum 8", {5, 8}, 8, false, 0, 0, 0, 0, {}, false, {5, 8}, {}},
        {"17 left, minimum 8", {0, 17}, 8, false, 0, 0, 0, 0, {}, true, {0, 9}, {9, 17}},
        {"2 left, minimum 0", {4, 6}, 0, false, 0, 0, 0, 0, {}, true, {4, 5}, {5, 6}},
        {"1 left, minimum 0", {4, 5}, 0, false, 0, 0, 0, 0, {}, false, {4, 5}, {}},
        {"a band of rows", {0, 100}, 0, true, 0, 0, 8, 100, {}, false, {0, 100}, {}},
        {"range cursors stay",
         {0, 10},
         2,
         false,
         0,
         0,
         0,
         0,
         {0, 0, 77, 88},
         true,
         {0, 5, 0, 0},
         {5, 10, 77, 88}},
        // Pixels of a 5-wide rectangle at (10, 20): item k is (10 + k % 5, 20 + k / 5).
        {"a pixel run",
         {4, 31, 14, 20},
         8,
         false,
         10,
         20,
         15,
         25,
         {},
         true,
         {4, 18, 14, 20},
         {18, 31, 13, 23}},
        // Where begin + end passes 32 bits.
        {"the last items of the index space",
         {kLast - 5, kLast},
         2,
         false,
         0,
         0,
         0,
         0,
         {},
         true,
         {kLast - 5, kLast - 2},
         {kLast - 2, kLast}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRegion victim, thief;
        for (ThreadRegion* record : {&victim, &thief}) {
            record->byRows = c.byRows;
            record->x0 = c.x0;
            record->y0 = c.y0;
            record->x1 = c.x1;
            record->y1 = c.y1;
        }
        victim.begin = c.victim.begin;
        victim.end = c.victim.end;
        victim.x = c.victim.x;
        victim.y = c.victim.y;
        // Set before the split so that a range job can show that it leaves the thief's cursor
        // alone, as with 77, 88.
        thief.x = c.thief.x;
        thief.y = c.thief.y;
        EXPECT_EQ(victim.splitWork(thief, c.minChunk), c.split);
        // Compared after a refusal too: the victim must then still hold its whole run.
        EXPECT_EQ(victim.begin, c.victimAfter.begin);
        EXPECT_EQ(victim.end, c.victimAfter.end);
        if (!c.split) continue;
        EXPECT_EQ(victim.x, c.victimAfter.x);
        EXPECT_EQ(victim.y, c.victimAfter.y);
        EXPECT_EQ(thief.begin, c.thiefAfter.begin);
        EXPECT_EQ(thief.end, c.thiefAfter.end);
        EXPECT_EQ(thief.x, c.thiefAfter.x);
        EXPECT_EQ(thief.y, c.thiefAfter.y);
    }
}

}  // namespace

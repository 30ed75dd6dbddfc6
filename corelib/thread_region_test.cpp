#include "corelib/thread_region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::uint32;
using qm::vessa::ThreadRegion;

// What one worker got: its share, or nothing.
struct Share {
    bool given = false;
    uint32 begin = 0, end = 0;
    uint32 x = 0, y = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct DivisionCase {
    const char* name;
    bool region;                             // assignRegion, else assignRange
    uint32 originX, originY, width, height;  // assignRange: `width` items
    uint32 workers;
    bool rows;
    std::vector<Share> shares;
};

// A share that is not given leaves the record as it was: all zero here.
constexpr Share kNothing{false, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(WorkDivision, RangesAndRegionsSharedAmongWorkers) {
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
            uint32 next = 0;
            for (uint32 i = 0; i < workers; ++i) {
                ThreadRegion worker;
                worker.index = i;
                if (!worker.assignRange(items, workers)) continue;
                EXPECT_EQ(worker.begin, next) << items << " over " << workers;
                next = worker.end;
            }
            EXPECT_EQ(next, items) << items << " over " << workers;
        }
}

}  // namespace

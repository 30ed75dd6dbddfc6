#pragma once

#include "corelib/thread.h"
#include "corelib/types.h"

namespace qm::vessa {

// A worker with a share of a job: a range of items, or a run of pixels of a rectangle (items in
// row-major order, item k at column x0 + k mod width, row y0 + k div width), or a band of whole
// rows of it.
class ThreadRegion : public Thread {
public:
    // This worker's share of `items` among `workers` (by its index): contiguous ranges in worker
    // order, the first items % workers of them one longer; with fewer items than workers, one
    // item each for the first. False when it gets nothing. Touches only begin and end.
    bool assignRange(uint32 items, uint32 workers);

    // This worker's share of the region at (originX, originY) of width × height pixels. Row mode:
    // a band of whole rows, shared as assignRange shares items, the item range cleared. Pixel
    // mode: a run of pixel indices in raster order within the whole region, the cursor on the
    // first. False when it gets nothing.
    bool assignRegion(uint32 originX, uint32 originY, uint32 width, uint32 height, uint32 workers,
                      bool rows);

    // Gives the thief the upper half of the items left, this record keeping the larger half of
    // an odd count; both cursors then stand on their first item. Refused for a band of rows and
    // for fewer than max(2, minChunk) items left. The caller holds this record's owner word.
    bool splitWork(Thread& thief, uint32 minChunk) override;

    // The body of a job over item ranges: work(item) for every item of the share, then, while
    // another worker has items to spare, for half of what it has left. Each item is handed out
    // under the owner word, so a thief never takes the item in progress and no item runs twice.
    template <class Work>
    void forEachItem(Work&& work) {
        do {
            lockOwnWork();
            while (begin < end) {
                const uint32 item = begin;
                unlockOwnWork();
                work(item);
                lockOwnWork();
                ++begin;
            }
            unlockOwnWork();
        } while (stealWork());
    }

    // The body of a job over a region: work(x, y) for every pixel of the share. A pixel run is
    // balanced as forEachItem balances items; a band of rows is worked alone.
    template <class Work>
    void forEachPixel(Work&& work) {
        if (byRows) {
            for (uint32 row = y0; row < y1; ++row)
                for (uint32 column = x0; column < x1; ++column) work(column, row);
            return;
        }
        do {
            lockOwnWork();
            while (begin < end) {
                const uint32 column = x;
                const uint32 row = y;
                unlockOwnWork();
                work(column, row);
                lockOwnWork();
                ++begin;
                if (++x == x1) {
                    x = x0;
                    ++y;
                }
            }
            unlockOwnWork();
        } while (stealWork());
    }

    uint32 begin = 0;  // items [begin, end)
    uint32 end = 0;
    uint32 x = 0;  // the cursor: the pixel that begin stands for
    uint32 y = 0;
    uint32 x0 = 0;  // the rectangle [x0, x1) × [y0, y1)
    uint32 y0 = 0;
    uint32 x1 = 0;
    uint32 y1 = 0;
    bool byRows = false;

private:
    // Puts the cursor on the pixel of begin; a record without a rectangle keeps its cursor.
    void placeCursor();
};

}  // namespace qm::vessa

#pragma once

#include "corelib/thread.h"
#include "corelib/types.h"

namespace qm::vessa {

// A worker with a share of a job: a range of items, or a rectangle of an image walked row by
// row from the cursor.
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

    uint32 begin = 0;  // items [begin, end)
    uint32 end = 0;
    uint32 x = 0;  // the cursor: the pixel that begin stands for
    uint32 y = 0;
    uint32 x0 = 0;  // the rectangle [x0, x1) × [y0, y1)
    uint32 y0 = 0;
    uint32 x1 = 0;
    uint32 y1 = 0;
    bool byRows = false;
};

}  // namespace qm::vessa

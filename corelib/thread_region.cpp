/*
 * Cuts a job into one contiguous share per worker and splits a busy worker's remainder for a
 * thief. Pixel runs are index ranges too, and each worker keeps the whole rectangle, so a steal
 * moves only indices and recomputes cursors. Row bands live in y0 and y1.
 */
#include "corelib/thread_region.h"

#include <algorithm>
#include <limits>

namespace qm::vessa {

bool ThreadRegion::assignRange(uint32 items, uint32 workers) {
    if (index >= workers || index >= items) return false;
    if (items < workers) {
        begin = index;
        end = index + 1;
        return true;
    }
    const uint32 share = items / workers;
    const uint32 longer = items % workers;
    if (index < longer) {
        begin = index * (share + 1);
        end = begin + share + 1;
    } else {
        // Counts back from the end: of 10 items over 4, worker 2 gets end 10 - 2 * 1 = 8 and begin
        // 6.
        end = items - share * (workers - index - 1);
        begin = end - share;
    }
    return true;
}

bool ThreadRegion::assignRegion(uint32 originX, uint32 originY, uint32 width, uint32 height,
                                uint32 workers, bool rows) {
    byRows = rows;
    if (rows) {
        if (!assignRange(height, workers)) return false;
        x0 = originX;
        x1 = originX + width;
        y0 = originY + begin;
        y1 = originY + end;
        begin = end = 0;
        x = x0;
        y = y0;
        return true;
    }
    const uint64 pixels = uint64(width) * height;
    if (pixels > std::numeric_limits<uint32>::max()) return false;
    if (!assignRange(uint32(pixels), workers)) return false;
    x0 = originX;
    y0 = originY;
    x1 = originX + width;
    y1 = originY + height;
    placeCursor();
    return true;
}

bool ThreadRegion::splitWork(Thread& thief, uint32 minChunk) {
    if (byRows || end - begin < std::max<uint32>(2, minChunk)) return false;
    auto& receiver = static_cast<ThreadRegion&>(thief);
    // Halved without a sum that could pass 32 bits.
    const uint32 middle = begin + (end - begin + 1) / 2;
    receiver.begin = middle;
    receiver.end = end;
    end = middle;
    placeCursor();
    receiver.placeCursor();
    return true;
}

void ThreadRegion::placeCursor() {
    const uint32 width = x1 - x0;
    // A record used only for item ranges has zero width, which cannot divide below.
    if (width == 0) return;
    x = x0 + begin % width;
    y = y0 + begin / width;
}

}  // namespace qm::vessa

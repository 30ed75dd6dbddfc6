#pragma once

#include <span>

#include "corelib/types.h"

namespace qm::vessa {

// An image job: the rows [row, endRow) of the columns [x0, x1), worked from `row` on. A worker
// without work claims a busy job by writing the index of its own job slot into `claim` (from
// -1, with the atomics of corelib/atomics.h); the busy worker then splits at its next row.
struct RegionJob {
    static constexpr int32 kNoClaim = -1;

    uint32 row = 0;
    uint32 endRow = 0;
    uint32 x0 = 0;
    uint32 x1 = 0;
    std::span<RegionJob> slots;  // the job slots of all workers
    int32 claim = kNoClaim;

    // Hands the lower half of the remaining rows, same columns, to the claimed job slot and ends
    // this job at the middle. False without a claim, or with fewer than two rows left; the
    // claim is released in every case.
    bool split();
};

}  // namespace qm::vessa

/*
 * Answers a claim on a running image job: the claimed slot is filled first and the claim cleared
 * last, so a cleared claim means the receiver's rows are already written.
 */
#include "core/engine/region_job.h"

#include "corelib/atomics.h"

namespace qm::vessa {

bool RegionJob::split() {
    const int32 claimed = atomicLoad(&claim);
    if (claimed == kNoClaim) return false;
    const bool splits =
        endRow - row >= 2 && uint32(claimed) < slots.size() && &slots[uint32(claimed)] != this;
    if (splits) {
        RegionJob& receiver = slots[uint32(claimed)];
        // Rows [3, 8) give 3 + 5 / 2 = 5: two rows stay here, three go.
        const uint32 middle = row + (endRow - row) / 2;
        receiver.row = middle;
        receiver.endRow = endRow;
        receiver.x0 = x0;
        receiver.x1 = x1;
        endRow = middle;
    }
    atomicExchange(&claim, kNoClaim);
    return splits;
}

}  // namespace qm::vessa

// Whether a memory checker follows every heap block of the process: AddressSanitizer, or
// valgrind's memcheck. A block kept aside for reuse would hide a use after its release from the
// checker, so the pools and caches of small blocks then take each block from the heap.
#pragma once

namespace qm {

bool aCheckerFollowsEveryBlock();

}  // namespace qm

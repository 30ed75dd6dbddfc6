#include "core/solvers/korvel/adaptive_tiles.h"

#include <cstdint>

namespace qm::vessa {

bool AdaptiveTiles::allocate(uint64 n) {
    records.release();
    // n + 1 must not wrap to nothing.
    if (n == UINT64_MAX) return false;
    return records.create(n + 1);
}

}  // namespace qm::vessa

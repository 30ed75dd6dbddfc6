#pragma once

#include "corelib/types.h"

namespace qm::impl {

// The heap blocks behind text records. Most texts are short and live briefly (a host's literal
// made into a String for one call and let go), so a thread keeps the small blocks it frees, a
// few dozen of each size class, and hands them out again before it asks malloc. A block may be
// given back on another thread than the one that took it; a thread that ends frees what it kept.
// Under AddressSanitizer every block comes from malloc and goes back to free, so that a use after
// release is still caught; memcheck sees a kept block as unaddressable.

// A block of at least `bytes`, or null when memory ran out.
void* takeTextBlock(uint64 bytes);
// Gives back a block that takeTextBlock(bytes) returned, with the same `bytes`.
void giveTextBlock(void* block, uint64 bytes) noexcept;
// The blocks the calling thread keeps, for tests.
uint64 keptTextBlocks();

}  // namespace qm::impl

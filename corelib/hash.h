#pragma once

#include "corelib/export.h"
#include "corelib/types.h"

namespace qm {

// The table hash behind every String and hash map: the first half of the 128-bit SpookyHash V2
// with both seeds 424242. A length with all bits set means "up to the terminating NUL".
// A null pointer hashes to 0. Not a security measure.
QM_API uint64 hash(const char* data, uint64 length);

namespace impl {
// The full 128-bit SpookyHash V2; seeds in, halves out.
void spookyHash128(const void* message, uint64 length, uint64* hash1, uint64* hash2);
}  // namespace impl

}  // namespace qm

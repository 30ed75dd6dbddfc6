#pragma once

#include "corelib/types.h"

namespace qm {

// FNV-1a, 64-bit: the hash of the hash map's 8-byte keys. Each byte is XORed in, then the state
// is multiplied by the FNV prime; bytes go in memory order. Not a security measure.
inline uint64 fnv1a64(const void* data, uint64 length) {
    constexpr uint64 kOffsetBasis = 0xcbf29ce484222325ull;
    constexpr uint64 kPrime = 0x100000001b3ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64 h = kOffsetBasis;
    // Map keys are 8 bytes: unrolled, their hash is one straight chain of multiplications.
#pragma GCC unroll 8
    for (uint64 i = 0; i < length; ++i) {
        h ^= bytes[i];
        h *= kPrime;
    }
    return h;
}

}  // namespace qm

#pragma once

#include "corelib/types.h"

namespace qm {

// FNV-1a, 64-bit. Each byte is XORed into the state, which is then multiplied by the FNV prime.
// Not a security measure.
constexpr uint64 kFnv1a64Basis = 0xcbf29ce484222325ull;

// One byte of FNV-1a: for hashes that transform their bytes (such as folding case) on the way.
constexpr uint64 fnv1a64Step(uint64 state, unsigned char byte) {
    return (state ^ byte) * 0x100000001b3ull;
}

// The hash of the hash map's 8-byte keys; bytes go in memory order.
inline uint64 fnv1a64(const void* data, uint64 length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64 h = kFnv1a64Basis;
    // Map keys are 8 bytes: unrolled, their hash is one straight chain of multiplications.
#pragma GCC unroll 8
    for (uint64 i = 0; i < length; ++i) h = fnv1a64Step(h, bytes[i]);
    return h;
}

}  // namespace qm

#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The bits of a word in reverse order (bit 0 becomes the top bit): the base-2 radical inverse of
// an index read as a fraction. By hand, since GCC has no bit-reversal builtin: halves, then
// ever smaller groups, swap places.
constexpr uint32 reverseBits32(uint32 v) {
    v = (v >> 16) | (v << 16);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    return ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
}

constexpr uint64 reverseBits64(uint64 v) {
    return (uint64(reverseBits32(uint32(v))) << 32) | reverseBits32(uint32(v >> 32));
}

}  // namespace qm::vessa

#pragma once

#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// Splits a pixel index into its column and row without a hardware divide: the quotient by the
// image width is a multiply by a 33-bit magic number and a shift. Exact for every 32-bit index.
struct WidthDivisor {
    uint32 magic = 0;  // the low 32 bits of floor(2^(32 + s + a) / divisor) + 1
    uint32 divisor = 0;
    uint8 flags = 0;  // a | 2 s: s the bit width of divisor / 2, a set when it is no power of two

    // For widths 1 to 2^31 - 1; any other width leaves the fields as they were and gives false.
    bool set(uint32 width);

    uint32 quotient(uint32 n) const {
        const uint64 t = ((uint64(n) * magic) >> 32) + n;
        return uint32(t >> ((flags >> 1) + (flags & 1)));
    }
};

}  // namespace qm::vessa::korvel::cpu

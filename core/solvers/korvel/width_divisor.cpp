/*
 * Precomputes the multiplier and shift with one 64-bit divide, so that quotient() needs none.
 */
#include "core/solvers/korvel/width_divisor.h"

#include <bit>

namespace qm::vessa::korvel::cpu {

bool WidthDivisor::set(uint32 width) {
    if (width == 0 || width >= (1u << 31)) return false;
    const uint32 s = uint32(std::bit_width(width / 2));
    const uint32 a = std::has_single_bit(width) ? 0 : 1;
    flags = uint8(a | (s << 1));
    // The cast drops bit 32, which quotient() makes up for by adding n.
    magic = uint32((uint64(1) << (32 + s + a)) / width + 1);
    divisor = width;
    return true;
}

}  // namespace qm::vessa::korvel::cpu

#include "core/materials/sampler_table_generator.h"

#include "core/sampling/bit_reversal.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {

namespace {

// The second dimension of Sobol's sequence: direction numbers v1 = 1/2, v(k+1) = vk ^ (vk >> 1).
uint32 sobolSecond(uint32 index) {
    uint32 result = 0;
    for (uint32 v = 1u << 31; index; index >>= 1, v ^= v >> 1)
        if (index & 1) result ^= v;
    return result;
}

constexpr int kCellBits = 6;  // the top six bits of a coordinate pick its lattice cell
constexpr int kCellShift = 32 - kCellBits;
static_assert(kSamplerLatticeSide == 1 << kCellBits);

// Nested (Owen) scrambling of a cell index's six digits: each digit is flipped or not by a coin of
// the tree node its higher digits reach, so every dyadic interval maps onto one of its size.
struct DigitScramble {
    bool flips[(1 << kCellBits) - 1];

    explicit DigitScramble(PcgRng& rng) {
        for (bool& flip : flips) flip = rng.uniformUInt() & 1;
    }
    uint16_t operator()(uint32 cell) const {
        uint32 out = 0;
        for (int level = 0; level < kCellBits; ++level) {
            const int digit = kCellBits - 1 - level;
            const uint32 higher = cell >> (digit + 1);
            const uint32 node = (1u << level) - 1 + higher;
            out |= (((cell >> digit) & 1) ^ uint32(flips[node])) << digit;
        }
        return uint16_t(out);
    }
};

}  // namespace

std::array<LatticePoint, kSamplerTablePoints> samplerTable(int table) {
    PcgRng rng(0x5A3B1E5Du + uint64(table));
    const DigitScramble scrambleX(rng), scrambleY(rng);
    std::array<LatticePoint, kSamplerTablePoints> points;
    for (uint32 i = 0; i < kSamplerTablePoints; ++i) {
        points[i].x = scrambleX(reverseBits32(i) >> kCellShift);
        points[i].y = scrambleY(sobolSecond(i) >> kCellShift);
    }
    return points;
}

}  // namespace qm::vessa

#include "core/sampling/radical_inverse.h"

#include <array>
#include <bit>
#include <utility>

#include "core/sampling/bit_reversal.h"

namespace qm::vessa {

namespace {

// How one dimension reads the digit tables: entries of `blockSize` (p^k) values each hold k
// digits, `blocks` of them cover the digits that fit in 32 bits, and `scale` is
// (1 - 2^-23) / p^(k * blocks).
struct BaseLayout {
    uint32 base = 0;
    uint32 blockSize = 0;
    uint32 blocks = 0;
    uint32 offset = 0;
    double scale = 0;
};

constexpr std::array<BaseLayout, kRadicalInverseDimensions> kLayouts = [] {
    std::array<BaseLayout, kRadicalInverseDimensions> layouts{};
    uint32 base = 2, offset = 0;
    for (uint32 d = 1; d < kRadicalInverseDimensions; ++d) {
        do ++base;
        while (!isOddPrime(base));
        const int digits = digitsPerEntry(base);
        uint64 blockSize = 1;
        for (int i = 0; i < digits; ++i) blockSize *= base;
        uint32 blocks = 0;
        uint64 covered = 1;
        while (covered * blockSize <= (uint64(1) << 32)) {
            covered *= blockSize;
            ++blocks;
        }
        layouts[d] = {base, uint32(blockSize), blocks, offset, (1.0 - 0x1p-23) / double(covered)};
        offset += uint32(blockSize);
    }
    return layouts;
}();
static_assert(kLayouts[255].base == 1619 && kLayouts[255].offset == 191710);
static_assert(kLayouts[255].offset + 1619 == DigitTables::kEntries);

// The place value of block j of `blocks` (the first block is the most significant).
constexpr uint64 placeOfBlock(uint32 blockSize, uint32 blocks, uint32 j) {
    uint64 place = 1;
    for (uint32 i = j + 1; i < blocks; ++i) place *= blockSize;
    return place;
}

// One dimension with its layout as constants, so that every division by a power of p becomes a
// multiplication. Only the index's value modulo p^(k B) counts, which fits in 32 bits; each
// block is then taken from it directly rather than by repeated division, so the lookups do not
// wait on one another. The least significant block of the index picks the most significant
// entry. The base-2 dimension reads no table: the reversed index is the mantissa of a double in
// [1, 2).
template <uint32 D>
double inverseOfDimension(const uint16* entries, uint64 index) {
    if constexpr (D == 0) {
        const uint64 mantissa = reverseBits64(index) >> 12;
        return std::bit_cast<double>(0x3FF0000000000000ULL | mantissa) - 1.0;
    } else {
        constexpr BaseLayout kLayout = kLayouts[D];
        constexpr uint64 kPeriod = placeOfBlock(kLayout.blockSize, kLayout.blocks + 1, 0);
        const uint32 digits = uint32(index % kPeriod);
        const uint16* table = entries + kLayout.offset;
        uint64 sum = 0;
        [&]<uint32... J>(std::integer_sequence<uint32, J...>) {
            ((sum += uint64(table[digits / uint32(placeOfBlock(kLayout.blockSize, J + 1, 0)) %
                                  kLayout.blockSize]) *
                     placeOfBlock(kLayout.blockSize, kLayout.blocks, J)),
             ...);
        }
        (std::make_integer_sequence<uint32, kLayout.blocks>());
        return double(sum) * kLayout.scale;
    }
}

using InverseOfDimension = double (*)(const uint16*, uint64);

template <uint32... D>
constexpr std::array<InverseOfDimension, sizeof...(D)> inversesOf(
    std::integer_sequence<uint32, D...>) {
    return {&inverseOfDimension<D>...};
}

// One entry per dimension, each with its own constants.
constexpr auto kInverses =
    inversesOf(std::make_integer_sequence<uint32, kRadicalInverseDimensions>());

}  // namespace

double scrambledRadicalInverse(const DigitTables* tables, uint32 dimension, uint64 index) {
    if (dimension >= kRadicalInverseDimensions) return 0;
    return kInverses[dimension](dimension ? tables->entries.data() : nullptr, index);
}

}  // namespace qm::vessa

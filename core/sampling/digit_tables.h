#pragma once

#include <array>
#include <vector>

#include "corelib/types.h"

namespace qm::vessa {

// The digit permutations of the scrambled radical inverse of sample dimensions 1 to 255, one
// block per odd prime base from 3 to 1619 in increasing order. The small bases (3 to 19) combine
// several digits per entry so that the sampler reads many digits at once; from 23 on an entry
// is one digit. Base 2 needs no block: its dimension reverses bits.
struct DigitTables {
    static constexpr uint32 kEntries = 193329;
    std::array<uint16, kEntries> entries;
};

// The seed every render builds its tables from, so that all renders of all processes sample
// alike.
inline constexpr uint64 kDigitPermutationSeed = 0x9E3779B97F4A7C15ULL;

inline constexpr uint32 kLargestDigitBase = 1619;

constexpr bool isOddPrime(uint32 n) {
    if (n < 3 || n % 2 == 0) return false;
    for (uint32 d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

// Digits combined per entry for a base, and where the base's block starts; -1 and 0 for a base
// that has no block.
constexpr int digitsPerEntry(uint32 base) {
    if (!isOddPrime(base) || base > kLargestDigitBase) return -1;
    if (base == 3) return 5;
    if (base <= 7) return 3;
    if (base <= 19) return 2;
    return 1;
}
uint32 digitBlockOffset(uint32 base);

// Fills the whole table from a 64-bit Mersenne Twister seeded with `seed`: the digits of every
// base from 4 to 1619 are shuffled front to back in turn (composite bases too, so that each
// prime's shuffle sees the same generator state whatever is used); bases 1 to 3 keep the
// identity.
void buildDigitPermutations(DigitTables& table, uint64 seed);

// The table buildDigitPermutations builds for `seed`, copied from the one the process built last
// when that was of the same seed: every render builds its tables at its start, and the 1.3
// million draws take milliseconds of it. Safe to call from any thread.
void copyDigitPermutations(DigitTables& table, uint64 seed);

// Writes the table from the permutations indexed by base, 0 to 1619 (vector b holds the b digits
// of base b; only the odd primes are read): entry v of a block holds the permuted digits of v in
// reverse order.
void fillDigitTables(DigitTables& table, const std::vector<std::vector<uint16>>& permutations);

}  // namespace qm::vessa

#include "core/sampling/digit_tables.h"

#include <mutex>
#include <optional>
#include <random>

namespace qm::vessa {

namespace {

uint32 power(uint32 base, int exponent) {
    uint32 result = 1;
    for (int i = 0; i < exponent; ++i) result *= base;
    return result;
}

// floor((2^64 - 1) / n) for every choice count n of a shuffle, so that no draw divides.
constexpr std::array<uint64, kLargestDigitBase + 1> kQuotients = [] {
    std::array<uint64, kLargestDigitBase + 1> q{};
    for (uint32 n = 1; n <= kLargestDigitBase; ++n) q[n] = UINT64_MAX / n;
    return q;
}();

// A value in 0..m, without bias: outputs of the top partial run of m + 1 values are drawn again
// (the test accepts all outputs when the run is whole).
uint64 uniformUpTo(std::mt19937_64& generator, uint64 m) {
    const uint64 n = m + 1;
    const uint64 quotient = kQuotients[n];
    // floor(r / n) < floor(max / n) is r < floor(max / n) * n.
    const uint64 end = quotient * n;
    const bool whole = UINT64_MAX - end == n - 1;
    for (;;) {
        const uint64 r = generator();
        if (r < end || whole) {
            // r mod n: r * floor(max / n) / 2^64 falls short of floor(r / n) by at most 2.
            uint64 rest = r - uint64((unsigned __int128)r * quotient >> 64) * n;
            while (rest >= n) rest -= n;
            return rest;
        }
    }
}

}  // namespace

uint32 digitBlockOffset(uint32 base) {
    if (digitsPerEntry(base) < 0) return 0;
    uint32 offset = 0;
    for (uint32 b = 3; b < base; b += 2)
        if (digitsPerEntry(b) > 0) offset += power(b, digitsPerEntry(b));
    return offset;
}

void fillDigitTables(DigitTables& table, const std::vector<std::vector<uint16>>& permutations) {
    uint32 offset = 0;
    for (uint32 base = 3; base <= kLargestDigitBase; base += 2) {
        const int digits = digitsPerEntry(base);
        if (digits < 0) continue;
        const std::vector<uint16>& permutation = permutations[base];
        const uint32 count = power(base, digits);
        for (uint32 v = 0; v < count; ++v) {
            uint32 entry = 0;
            uint32 rest = v;
            // The least significant digit of v becomes the most significant of the entry.
            for (int k = 0; k < digits; ++k) {
                entry = entry * base + permutation[rest % base];
                rest /= base;
            }
            table.entries[offset + v] = uint16(entry);
        }
        offset += count;
    }
}

void buildDigitPermutations(DigitTables& table, uint64 seed) {
    std::mt19937_64 generator(seed);
    std::vector<std::vector<uint16>> permutations(kLargestDigitBase + 1);
    for (uint32 base = 1; base <= kLargestDigitBase; ++base) {
        // Only the odd primes reach the table; the other bases' shuffles only advance the
        // generator, and need no digits to move (which keeps the working set small).
        const bool kept = base <= 3 || digitsPerEntry(base) > 0;
        std::vector<uint16>& permutation = permutations[base];
        if (kept) {
            permutation.resize(base);
            for (uint32 i = 0; i < base; ++i) permutation[i] = uint16(i);
        }
        if (base <= 3) continue;
        // Front to back: position m swaps with a position drawn from 0..m.
        for (uint32 m = 1; m < base; ++m) {
            const uint64 j = uniformUpTo(generator, m);
            if (kept && j != m) std::swap(permutation[m], permutation[j]);
        }
    }
    fillDigitTables(table, permutations);
}

void copyDigitPermutations(DigitTables& table, uint64 seed) {
    static std::mutex guard;
    static std::optional<uint64> lastSeed;
    static DigitTables last;
    const std::lock_guard lock(guard);
    if (lastSeed != seed) {
        buildDigitPermutations(last, seed);
        lastSeed = seed;
    }
    table = last;
}

}  // namespace qm::vessa

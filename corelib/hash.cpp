/*
 * Computes a 128-bit hash of a byte range, of which hash() returns the first half. spookyHash128
 * picks the path by length: below 192 bytes shortHash works on four 64-bit variables, from there
 * on LongState carries twelve and takes 96-byte blocks. The two hash pointers bring the seeds in
 * and take the results out, so they must be set before the call.
 */
#include "corelib/hash.h"

#include <cstring>

namespace qm {
namespace {

// SpookyHash V2, written from the published algorithm. Words are read little-endian, which is
// the native order on every platform we build for.
constexpr uint64 kConst = 0xdeadbeefdeadbeefULL;
constexpr int kNumVars = 12;
constexpr uint64 kBlockSize = kNumVars * 8;     // 96
constexpr uint64 kShortLimit = 2 * kBlockSize;  // 192
constexpr uint64 kSeed = 424242;

// k must stay within 1..63: at 0 the right shift would be by 64, which is undefined.
inline uint64 rot64(uint64 x, int k) {
    return (x << k) | (x >> (64 - k));
}

// The copy allows any alignment of p, which reading through a uint64 pointer would not.
inline uint64 load64(const unsigned char* p) {
    uint64 v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32 load32(const unsigned char* p) {
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The running words of the long path. They have no initial values, so the caller fills h before
// the first mix.
struct LongState {
    uint64 h[kNumVars];

    void mix(const unsigned char* block) {
        uint64 d[kNumVars];
        for (int i = 0; i < kNumVars; ++i) d[i] = load64(block + 8 * i);
        // Each step: add a word, xor a neighbour, rotate, add the next.
        static constexpr int kRot[kNumVars] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
#pragma GCC unroll 12
        // Neighbours wrap modulo 12: step 0 changes h[2], h[11] and h[0], step 11 changes h[1],
        // h[10] and h[11]. Later steps use what earlier ones left, so the order is part of the
        // result.
        for (int i = 0; i < kNumVars; ++i) {
            h[i] += d[i];
            h[(i + 2) % kNumVars] ^= h[(i + 10) % kNumVars];
            h[(i + 11) % kNumVars] ^= h[i];
            h[i] = rot64(h[i], kRot[i]);
            h[(i + 11) % kNumVars] += h[(i + 1) % kNumVars];
        }
    }

    void endPartial() {
        // The amounts belong to h[i + 1], not h[i]: the first, 44, turns h[1].
        static constexpr int kRot[kNumVars] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
#pragma GCC unroll 12
        for (int i = 0; i < kNumVars; ++i) {
            h[(i + 11) % kNumVars] += h[(i + 1) % kNumVars];
            h[(i + 2) % kNumVars] ^= h[(i + 11) % kNumVars];
            h[(i + 1) % kNumVars] = rot64(h[(i + 1) % kNumVars], kRot[i]);
        }
    }

    // Unlike mix, this only adds the block's words; the three passes then spread them. block must
    // have all 96 bytes.
    void end(const unsigned char* block) {
        for (int i = 0; i < kNumVars; ++i) h[i] += load64(block + 8 * i);
        endPartial();
        endPartial();
        endPartial();
    }
};

// clang-format off: the mixing rounds read best one round per line.
inline void shortMix(uint64& h0, uint64& h1, uint64& h2, uint64& h3) {
    // Twelve steps of one shape: rotate a variable, add the next, xor the sum into the one after.
    // The turn goes h2, h3, h0, h1, three times over.
    h2 = rot64(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = rot64(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = rot64(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = rot64(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = rot64(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = rot64(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = rot64(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = rot64(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = rot64(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = rot64(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = rot64(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = rot64(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

// Stops after eleven steps, with h0 and h1 the last to change, because the caller keeps just those
// two.
inline void shortEnd(uint64& h0, uint64& h1, uint64& h2, uint64& h3) {
    h3 ^= h2;
    h2 = rot64(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = rot64(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = rot64(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = rot64(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = rot64(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = rot64(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = rot64(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = rot64(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = rot64(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = rot64(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = rot64(h0, 63);
    h1 += h0;
}

// clang-format on

void shortHash(const unsigned char* p, uint64 length, uint64* hash1, uint64* hash2) {
    uint64 remainder = length % 32;
    uint64 a = *hash1, b = *hash2, c = kConst, d = kConst;

    if (length > 15) {
        // A length of 60 runs this loop once, leaves 28, takes the 16-byte step below and ends
        // with a tail of 12.
        for (const unsigned char* end = p + (length / 32) * 32; p < end; p += 32) {
            c += load64(p);
            d += load64(p + 8);
            shortMix(a, b, c, d);
            a += load64(p + 16);
            b += load64(p + 24);
        }
        if (remainder >= 16) {
            c += load64(p);
            d += load64(p + 8);
            shortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes, and the length in the top byte of d.
    d += length << 56;
    // The cases fall through to gather the tail little-endian: bytes 0..7 go to c, 8..14 to d. The
    // highest shift, 48, stays below the top byte, and a length under 192 fits in that byte.
    switch (remainder) {
        case 15:
            d += uint64(p[14]) << 48;
            [[fallthrough]];
        case 14:
            d += uint64(p[13]) << 40;
            [[fallthrough]];
        case 13:
            d += uint64(p[12]) << 32;
            [[fallthrough]];
        case 12:
            d += load32(p + 8);
            c += load64(p);
            break;
        case 11:
            d += uint64(p[10]) << 16;
            [[fallthrough]];
        case 10:
            d += uint64(p[9]) << 8;
            [[fallthrough]];
        case 9:
            d += uint64(p[8]);
            [[fallthrough]];
        case 8:
            c += load64(p);
            break;
        case 7:
            c += uint64(p[6]) << 48;
            [[fallthrough]];
        case 6:
            c += uint64(p[5]) << 40;
            [[fallthrough]];
        case 5:
            c += uint64(p[4]) << 32;
            [[fallthrough]];
        case 4:
            c += load32(p);
            break;
        case 3:
            c += uint64(p[2]) << 16;
            [[fallthrough]];
        case 2:
            c += uint64(p[1]) << 8;
            [[fallthrough]];
        case 1:
            c += uint64(p[0]);
            break;
        case 0:
            c += kConst;
            d += kConst;
            break;
    }
    shortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

}  // namespace

namespace impl {

void spookyHash128(const void* message, uint64 length, uint64* hash1, uint64* hash2) {
    const auto* p = static_cast<const unsigned char*>(message);
    if (length < kShortLimit) {
        shortHash(p, length, hash1, hash2);
        return;
    }

    LongState s;
    for (int i = 0; i < kNumVars; i += 3) {
        s.h[i] = *hash1;
        s.h[i + 1] = *hash2;
        s.h[i + 2] = kConst;
    }
    // A length of 200 gives two whole blocks and leaves 8 bytes for the ending.
    const unsigned char* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize) s.mix(p);

    // Version 2 ending: the remainder in a zeroed block whose last byte holds its size.
    const uint64 remainder = length % kBlockSize;
    // The remainder is at most 95, so the last byte is free to hold it. A length of 192 still gets
    // this ending, with a block of zeros.
    unsigned char last[kBlockSize] = {};
    std::memcpy(last, end, remainder);
    last[kBlockSize - 1] = static_cast<unsigned char>(remainder);
    s.end(last);

    *hash1 = s.h[0];
    *hash2 = s.h[1];
}

}  // namespace impl

uint64 hash(const char* data, uint64 length) {
    // Null gives 0 whatever the length. For other data, a length of all ones means a
    // zero-terminated text, measured here.
    if (!data) return 0;
    if (length == ~uint64(0)) length = std::strlen(data);
    uint64 h1 = kSeed, h2 = kSeed;
    impl::spookyHash128(data, length, &h1, &h2);
    return h1;
}

}  // namespace qm

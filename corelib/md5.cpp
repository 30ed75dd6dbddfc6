#include "corelib/md5.h"

#include <bit>

namespace qm::impl {

namespace {

// floor(|sin(i + 1)| * 2^32), one per step.
constexpr uint32 kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotations: four per round, repeated over the round's sixteen steps.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32 loadLittleEndian(const uint8* p) {
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// The round functions F, G, H and I, each in a form with one operation fewer than the textbook's.
template <int Round>
uint32 mix(uint32 b, uint32 c, uint32 d) {
    if constexpr (Round == 0) return d ^ (b & (c ^ d));
    if constexpr (Round == 1) return c ^ (d & (b ^ c));
    if constexpr (Round == 2) return b ^ c ^ d;
    return c ^ (b | ~d);
}

// The message word that step i of a round reads.
constexpr int wordOf(int round, int i) {
    return round == 0   ? i
           : round == 1 ? (5 * i + 1) % 16
           : round == 2 ? (3 * i + 5) % 16
                        : (7 * i) % 16;
}

template <int Round>
inline void step(uint32& a, uint32 b, uint32 c, uint32 d, const uint32* x, int i) {
    a = b + std::rotl(a + mix<Round>(b, c, d) + x[wordOf(Round, i)] + kSineTable[i],
                      kShifts[Round][i % 4]);
}

// Sixteen steps; the four words take turns as the one that is updated. The loop has a constant
// count and the compiler unrolls it, so every index above is resolved at compile time.
template <int Round>
inline void round(uint32& a, uint32& b, uint32& c, uint32& d, const uint32* x) {
    for (int i = Round * 16; i < Round * 16 + 16; i += 4) {
        step<Round>(a, b, c, d, x, i);
        step<Round>(d, a, b, c, x, i + 1);
        step<Round>(c, d, a, b, x, i + 2);
        step<Round>(b, c, d, a, x, i + 3);
    }
}

}  // namespace

Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::compressBlocks(const uint8* blocks, size_t count) {
    uint32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (; count > 0; --count, blocks += kBlockSize) {
        uint32 x[16];
        for (int i = 0; i < 16; ++i) x[i] = loadLittleEndian(blocks + 4 * i);
        const uint32 a0 = a, b0 = b, c0 = c, d0 = d;
        round<0>(a, b, c, d, x);
        round<1>(a, b, c, d, x);
        round<2>(a, b, c, d, x);
        round<3>(a, b, c, d, x);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    m_state[0] = a;
    m_state[1] = b;
    m_state[2] = c;
    m_state[3] = d;
}

void Md5::finish(uint8 digest[kDigestSize]) {
    padMessage(false);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8>(m_state[i] >> (8 * k));
}

}  // namespace qm::impl

/*
 * Computes SHA-256 over whole 64-byte blocks, with the processor's SHA instructions when they were
 * asked for and exist, and otherwise in portable C++. The constructor makes that choice once per
 * object and loads the starting state. Both ways read and leave the eight state words in the same
 * order, so the rest of the class need not know which one ran. Finishing pads the message and
 * writes the state out as bytes.
 */
#include "corelib/sha256.h"

#include <bit>
#include <cstring>

#include "corelib/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qm::impl {

namespace {

// Entry t belongs to round t. The vector code loads four neighbours at a time, so the order
// matters to both ways.
constexpr uint32 kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32 kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Reads bytes 01 02 03 04 as 0x01020304. Each byte is widened to unsigned before its shift; as a
// promoted int, a byte of 0x80 or more would be shifted by 24 into the sign bit.
uint32 loadBigEndian(const uint8* p) {
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}

// Fills from the last byte back, since the lowest eight bits of the value are the ones at hand in
// each step.
void storeBigEndian(uint8* p, uint32 value) {
    for (int i = 3; i >= 0; --i, value >>= 8) p[i] = static_cast<uint8>(value);
}

// Mixes one block into the state. All sums are of unsigned 32-bit words and rely on wrapping
// modulo 2^32.
void compressPortable(uint32 state[8], const uint8* block) {
    uint32 w[64];
    for (int t = 0; t < 16; ++t) w[t] = loadBigEndian(block + 4 * t);
    // Each further word depends on the words 2, 7, 15 and 16 places back, so they can only be made
    // in rising order: w[16] comes from w[14], w[9], w[1] and w[0].
    for (int t = 16; t < 64; ++t) {
        const uint32 s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32 s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    uint32 a = state[0], b = state[1], c = state[2], d = state[3];
    uint32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32 sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const uint32 choose = (e & f) ^ (~e & g);
        const uint32 t1 = h + sum1 + choose + kRoundConstants[t] + w[t];
        const uint32 sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const uint32 majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32 t2 = sum0 + majority;
        // The shift runs from h down to a, so that each variable is copied before it is
        // overwritten; e and a take the new sums.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The rounds are added to the state from before the block, which chains the blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#if defined(__x86_64__)

// The SHA instructions keep the state as two halves, ABEF and CDGH, and do two rounds per
// instruction; each group of four rounds takes four schedule words. Only this function is built
// for those instructions: the rest of the library runs on any x86-64 processor.
__attribute__((target("sha,sse4.1"))) void compressWithExtensions(uint32 state[8],
                                                                  const uint8* blocks,
                                                                  size_t count) {
    // Reverses the bytes within each 32-bit lane, turning the message's big-endian words into
    // native ones.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // From the lowest lane up, the shuffles turn a b c d into b a d c and e f g h into h g f e.
    // Joining their halves gives f e b a and h g d c, the lane order the round instruction
    // expects.
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[0]), 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[4]), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // w[i % 4] holds schedule words 4i .. 4i + 3.
        __m128i w[4];
        // Sixteen groups of four rounds. The first four groups load the message; later ones
        // replace the oldest vector, as only the last 16 words are needed.
        for (int i = 0; i < 16; ++i) {
            if (i < 4) {
                w[i] =
                    _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(blocks + 16 * i)), byteSwap);
            } else {
                const __m128i& older = w[i % 4];         // words 4i - 16 ..
                const __m128i& old = w[(i + 1) % 4];     // words 4i - 12 ..
                const __m128i& recent = w[(i + 2) % 4];  // words 4i - 8 ..
                const __m128i& latest = w[(i + 3) % 4];  // words 4i - 4 ..
                // For i = 4 this makes words 16 to 19: msg1 combines words 0 to 4, the alignr
                // picks words 9 to 12, and msg2 adds the part from words 14 to 17, making 16 and
                // 17 itself. The oldest vector is read here before the next line overwrites it.
                const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(older, old),
                                                      _mm_alignr_epi8(latest, recent, 4));
                w[i % 4] = _mm_sha256msg2_epu32(partial, latest);
            }
            const __m128i words =
                _mm_add_epi32(w[i % 4], _mm_loadu_si128((const __m128i*)&kRoundConstants[4 * i]));
            // Two rounds turn the old ABEF into the new CDGH, so the variables trade roles after
            // the first call and are back in place after the second. The instruction uses the two
            // low words; 0x0E brings the upper two down.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(words, 0x0E));
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the lane order from above: a b e f and g h c d are recombined into a b c d and e f g
    // h.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i*)&state[0], _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i*)&state[4], _mm_alignr_epi8(dchg, feba, 8));
}

#endif

}  // namespace

bool sha256ExtensionsAvailable() {
#if defined(__x86_64__)
    // Both are needed, since the vector function is built for both instruction sets.
    return hw::hwSHA() && hw::hwSSE41();
#else
    return false;
#endif
}

Sha256::Sha256() : Sha256(Sha256Engine::Extensions) {}

// Asking for the extensions on a processor without them quietly selects the portable way.
Sha256::Sha256(Sha256Engine engine)
    : m_extensions(engine == Sha256Engine::Extensions && sha256ExtensionsAvailable()) {
    std::memcpy(m_state, kInitialHash, sizeof m_state);
}

void Sha256::compressBlocks(const uint8* blocks, size_t count) {
#if defined(__x86_64__)
    if (m_extensions) {
        compressWithExtensions(m_state, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += kBlockSize) compressPortable(m_state, blocks);
}

// Padding comes first because it still changes the state. Word i fills bytes 4i to 4i + 3, highest
// byte first, 32 bytes in all. The state is not reset here.
void Sha256::finish(uint8 digest[kDigestSize]) {
    padMessage(true);
    for (int i = 0; i < 8; ++i) storeBigEndian(digest + 4 * i, m_state[i]);
}

}  // namespace qm::impl

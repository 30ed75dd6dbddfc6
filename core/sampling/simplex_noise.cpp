#include "core/sampling/simplex_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qm::vessa {

namespace {

// The permutation of the improved-noise reference, doubled so that sums of a hash and a lattice
// offset below 512 index it without wrapping.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

struct DoubledPermutation {
    uint8_t p[512];
    constexpr DoubledPermutation() : p() {
        for (int i = 0; i < 512; ++i) p[i] = kPermutation[i & 255];
    }
};
constexpr DoubledPermutation kDoubled;

// The hash of the corner (i, j, k), each already reduced to 0..255 plus an offset of 0 or 1.
inline int hash(int i, int j, int k) {
    return kDoubled.p[i + kDoubled.p[j + kDoubled.p[k]]];
}

// The sixteen gradients of improved noise, picked by the low four bits of a corner's hash: the
// first axis is x below 8, else y; the second y below 4, x for 12 and 14, else z; bits 0 and 1
// negate them. Tabled, since a choice per corner is as good as random and would mispredict.
struct GradientTable {
    float g[16][3];
    constexpr GradientTable() : g() {
        for (int h = 0; h < 16; ++h) {
            const int first = h < 8 ? 0 : 1;
            const int second = h < 4 ? 1 : (h == 12 || h == 14 ? 0 : 2);
            g[h][first] += h & 1 ? -1.0f : 1.0f;
            g[h][second] += h & 2 ? -1.0f : 1.0f;
        }
    }
};
constexpr GradientTable kGradients;

// r^4 times the corner's gradient dotted with (u, v, w); nothing beyond the radius (max()
// instead of a branch, for the same reason).
inline float corner(int h, float u, float v, float w) {
    float r = std::max(0.6f - u * u - v * v - w * w, 0.0f);
    r *= r;
    const float* g = kGradients.g[h & 15];
    return r * r * (g[0] * u + g[1] * v + g[2] * w);
}

// floor() for |v| < 2^30, without a library call.
inline int floorToInt(float v) {
    const int truncated = int(v);
    return v < float(truncated) ? truncated - 1 : truncated;
}

}  // namespace

float simplexNoise3d(float x, float y, float z) {
    constexpr float kSkew = 0.33333334f;
    constexpr float kUnskew = 0.16666667f;
    constexpr float kLimit = 1073741824.0f;  // 2^30: lattice indices and their offsets fit an int
    const float s = (x + y + z) * kSkew;
    const float sx = x + s, sy = y + s, sz = z + s;
    if (!(std::fabs(sx) < kLimit && std::fabs(sy) < kLimit && std::fabs(sz) < kLimit)) return 0;
    const int i = floorToInt(sx), j = floorToInt(sy), k = floorToInt(sz);
    const float t = float(int64_t(i) + j + k) * kUnskew;
    const float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t);

    // The simplex of the cell that holds the point, by the order of its offsets: with
    // a = x0 >= y0, b = y0 >= z0, c = x0 >= z0 the second corner is offset by
    // (a(b|c), !a b, !b(!a|!c)) and the third by (a|bc, !a|b, !b|!a!c). Comparisons, not
    // branches: the order is as good as random from point to point.
    const int a = x0 >= y0, b = y0 >= z0, c = x0 >= z0;
    const int na = 1 - a, nb = 1 - b, nc = 1 - c;
    const int i1 = a & (b | c), j1 = na & b, k1 = nb & (na | nc);
    const int i2 = a | (b & c), j2 = na | b, k2 = nb | (na & nc);

    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const float n0 = corner(hash(ii, jj, kk), x0, y0, z0);
    const float n1 = corner(hash(ii + i1, jj + j1, kk + k1), x0 - float(i1) + kUnskew,
                            y0 - float(j1) + kUnskew, z0 - float(k1) + kUnskew);
    const float n2 = corner(hash(ii + i2, jj + j2, kk + k2), x0 - float(i2) + 2 * kUnskew,
                            y0 - float(j2) + 2 * kUnskew, z0 - float(k2) + 2 * kUnskew);
    const float n3 = corner(hash(ii + 1, jj + 1, kk + 1), x0 - 0.5f, y0 - 0.5f, z0 - 0.5f);
    return 32.0f * (n0 + n1 + n2 + n3);
}

}  // namespace qm::vessa

/*
 * Joins two independent digit reversals, base 2 for columns and base 3 for rows, into one sample
 * index by the Chinese remainder theorem. The mapping is set up once per resolution and then read
 * for each pixel.
 */
#include "core/solvers/korvel/halton_mapping.h"

namespace qm::vessa::korvel::cpu {

std::pair<int64, int64> extendedGcd(int64 a, int64 b) {
    if (b == 0) return {1, 0};
    const auto [x, y] = extendedGcd(b, a % b);
    // From b x + (a mod b) y = g, replacing a mod b by a - (a / b) b gives a y + b (x - (a / b) y)
    // = g.
    return {y, x - (a / b) * y};
}

void setHaltonMapping(HaltonTables& tables, uint32 width, uint32 height) {
    uint32 m2 = 0, m3 = 0;
    uint64 power2 = 1, power3 = 1;
    while (power2 < width) power2 *= 2, ++m2;
    while (power3 < height) power3 *= 3, ++m3;
    // 3^m3 reduced modulo 2^m2 keeps the pair's Bezout coefficients in 64 bits.
    const int64 q = int64(power3 / power2);
    const auto [x, y] = extendedGcd(int64(power2), int64(power3 % power2));
    int64 inverse3 = power2 == 1 ? 0 : y % int64(power2);
    int64 inverse2 = power3 == 1 ? 0 : (x - q * y) % int64(power3);
    // The remainder keeps the dividend's sign, so negative inverses are moved into range. For 4 x
    // 3 pixels the inverses are 3 and 1, the multipliers 9 and 4 and the stride 12.
    if (inverse3 < 0) inverse3 += int64(power2);
    if (inverse2 < 0) inverse2 += int64(power3);
    tables.m2 = m2;
    tables.m3 = m3;
    tables.scale2 = float(power2);
    tables.scale3 = float(power3);
    tables.stride = power2 * power3;
    tables.multiplier2 = power3 * uint64(inverse3);
    tables.multiplier3 = power2 * uint64(inverse2);
}

uint64 haltonPixelIndex(const HaltonTables& tables, uint32 x, uint32 y) {
    uint64 reversed2 = 0, reversed3 = 0;
    for (uint32 j = 0; j < tables.m2; ++j, x >>= 1) reversed2 = reversed2 << 1 | (x & 1);
    for (uint32 j = 0; j < tables.m3; ++j, y /= 3) reversed3 = reversed3 * 3 + y % 3;
    // Both products reach the square of the stride, past 64 bits for the largest images.
    const unsigned __int128 sum = (unsigned __int128)reversed2 * tables.multiplier2 +
                                  (unsigned __int128)reversed3 * tables.multiplier3;
    // In that 4 x 3 image, pixel (1, 2) reverses to 2 and 2, and (2 * 9 + 2 * 4) mod 12 = 2.
    return uint64(sum % tables.stride);
}

}  // namespace qm::vessa::korvel::cpu

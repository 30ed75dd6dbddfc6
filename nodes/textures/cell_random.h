#pragma once

#include <cmath>

#include "corelib/types.h"

// Reproducible random numbers per cell of an integer grid, shared by the cellular patterns
// (voronoi, flakes, scratches): a cell's coordinates hash to a 32-bit seed, and the seed starts
// a stream of 32-bit values. All integer arithmetic wraps at 32 bits, so that every run and every
// machine gives every cell the same numbers.
namespace qm::vessa_sdk::nodes::cells {

// The 3D seeds mix this in, so that a 3D cell and the 2D cell of the same first two coordinates
// draw different numbers.
constexpr uint32 kSalt3d = 83492791u;

// A sample coordinate split into its cell and the fraction inside it.
struct CellCoordinate {
    uint32 cell;
    float fraction;
};

// The cell of x and x's place in it. The cell is floor(x) modulo 2^32, so that the pattern
// repeats where the coordinate leaves the 32-bit range instead of converting out of range; a
// coordinate that is not finite is taken as 0.
inline CellCoordinate cellOf(float x) {
    if (!std::isfinite(x)) return {0u, 0.0f};
    const float floored = std::floor(x);
    const float fraction = x - floored;
    constexpr float kInt32Limit = 2147483648.0f;
    if (floored >= -kInt32Limit && floored < kInt32Limit) return {uint32(int32(floored)), fraction};
    // A float this large is an integer whose remainder by 2^32 fmod gives exactly.
    return {uint32(int64(std::fmod(double(floored), 4294967296.0))), fraction};
}

// The hash of a cell before the salt and the final 1 are added in.
inline uint32 cellHash(uint32 i, uint32 j) {
    return (j * 19349669u) ^ (i * 73856093u);
}
// The third coordinate is added to the second one's product, not multiplied.
inline uint32 cellHash(uint32 i, uint32 j, uint32 k) {
    return (j * 19349669u + k) ^ (i * 73856093u);
}

inline uint32 seedOf(uint32 hash, uint32 salt) {
    return (hash ^ salt) + 1u;
}
inline uint32 cellSeed(uint32 i, uint32 j) {
    return seedOf(cellHash(i, j), 0u);
}
inline uint32 cellSeed(uint32 i, uint32 j, uint32 k) {
    return seedOf(cellHash(i, j, k), kSalt3d);
}

// Thomas Wang's 32-bit integer hash.
inline uint32 wangHash(uint32 s) {
    s = (s ^ 61u) ^ (s >> 16);
    s *= 9u;
    s ^= s >> 4;
    s *= 0x27d4eb2du;
    s ^= s >> 15;
    return s;
}

// Marsaglia's 32-bit xorshift generator.
inline uint32 xorshift32(uint32 s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// A raw stream value as a fraction in [0, 1): the factor is the float just below 2^-32, so that
// the largest values, which round up to 2^32 as floats, stay below 1.
inline float fractionOf(uint32 r) {
    return float(r) * 0x1.fffffep-33f;
}

// The stream of a seed: the seed hashed twice, then xorshift steps; next() gives r1, r2, ...
class CellStream {
public:
    explicit CellStream(uint32 seed) : m_state(wangHash(wangHash(seed))) {}

    uint32 next() {
        m_state = xorshift32(m_state);
        return m_state;
    }
    float nextFraction() { return fractionOf(next()); }

private:
    uint32 m_state;
};

}  // namespace qm::vessa_sdk::nodes::cells

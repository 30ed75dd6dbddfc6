#pragma once

#include <span>

#include "corelib/math_types.h"
#include "corelib/types.h"

// The spatial hash that finds vertices sharing a position: positions are quantised within the
// box of all points, and the three quantised coordinates are mixed into a bucket number.
namespace qm::vessa_sdk::nodes {

// The bucket counts a position table may have: primes, each about twice the one before.
inline constexpr uint64 kPositionTableSizes[] = {
    2,        5,        11,        17,        37,        67,         131,       257,
    521,      1031,     2053,      4099,      8209,      16411,      32771,     65537,
    131101,   262147,   524309,    1048583,   2097169,   4194319,    8388617,   16777259,
    33554467, 67108879, 134217757, 268435459, 536870923, 1073741827, 2147483659};

// The first table size not below `points`; 0 when `points` is above the largest.
uint64 positionTableSize(uint64 points);

// Buckets of positions inside the box of a point set.
class PositionHash {
public:
    // The box of `points` (per axis the float minimum and maximum) and a table of `tableSize`
    // buckets, one of kPositionTableSizes.
    PositionHash(std::span<const math::Vec3f> points, uint64 tableSize);

    // Each coordinate, placed in the box and scaled to 2^32 in single precision, is truncated to
    // a 64-bit integer (out of range, or NaN from a flat axis, gives the most negative one); the
    // low 32 bits of the three are mixed with three large primes and reduced to the table.
    uint32 bucket(const math::Vec3f& position) const;

private:
    math::Vec3f m_min;
    math::Vec3f m_extent;
    uint32 m_tableSize;
};

}  // namespace qm::vessa_sdk::nodes

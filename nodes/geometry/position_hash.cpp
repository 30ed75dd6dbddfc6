/*
 * Maps positions to hash buckets relative to a box measured once by the constructor. Equal
 * positions share a bucket, but different ones may too, so a hit still needs comparing.
 */
#include "nodes/geometry/position_hash.h"

#include <algorithm>
#include <limits>

namespace qm::vessa_sdk::nodes {

namespace {

// The low 32 bits of the coordinate's place in its axis, quantised to 2^32 steps.
uint32 quantised(float value, float minimum, float extent) {
    const float scaled = (value - minimum) / extent * 4294967296.0f;
    // Converting a float outside the 64-bit range (or NaN) is undefined, so it is caught first.
    constexpr float kLimit = 9223372036854775808.0f;  // 2^63
    const int64 truncated = scaled >= -kLimit && scaled < kLimit
                                ? static_cast<int64>(scaled)
                                : std::numeric_limits<int64>::min();
    // Wraps modulo 2^32, so the top of an axis, scaled to 2^32, gives 0 just as the minimum does.
    return static_cast<uint32>(static_cast<uint64>(truncated));
}

}  // namespace

uint64 positionTableSize(uint64 points) {
    for (const uint64 size : kPositionTableSizes)
        if (size >= points) return size;
    return 0;
}

// The size must not be 0, which positionTableSize returns for too many points, since bucket
// divides by it.
PositionHash::PositionHash(std::span<const math::Vec3f> points, uint64 tableSize)
    : m_tableSize(static_cast<uint32>(tableSize)) {
    if (points.empty()) return;
    math::Vec3f high = points.front();
    m_min = high;
    for (const math::Vec3f& p : points) {
        m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    m_extent = {high.x - m_min.x, high.y - m_min.y, high.z - m_min.z};
}

uint32 PositionHash::bucket(const math::Vec3f& position) const {
    const uint32 x = quantised(position.x, m_min.x, m_extent.x);
    const uint32 y = quantised(position.y, m_min.y, m_extent.y);
    const uint32 z = quantised(position.z, m_min.z, m_extent.z);
    // Products wrap at 32 bits. In a box of extent (1, 2, 4) from the origin, (0.5, 0.25, 1)
    // quantises to 2^31, 2^29, 2^30 and mixes to 3758096384, bucket 4 of 5.
    const uint32 mixed = (x * 73856093u) ^ (y * 19349669u) ^ (z * 83492791u);
    return mixed % m_tableSize;
}

}  // namespace qm::vessa_sdk::nodes

// Both kinds of mapping of a lane operator, for the files that define operators and instantiate
// LaneTonemapping for them.
#pragma once

#include "core/image/tonemapping.h"

namespace qm::vessa {

template <class Operator>
float3 LaneTonemapping<Operator>::apply(const float3& xyz) const {
    const Colour3<float> c =
        static_cast<const Operator&>(*this).map(Colour3<float>{xyz.x, xyz.y, xyz.z});
    return float3(c.x, c.y, c.z);
}

template <class Operator>
void LaneTonemapping<Operator>::applyRow(float3* out, const float3* in, uint32 count) const {
    const Operator& op = static_cast<const Operator&>(*this);
    uint32 i = 0;
    // Two groups at a time: their arithmetic interleaves.
    for (; i + 2 * kColourLanes <= count; i += 2 * kColourLanes) {
        const Colour3<FloatLanes> first = op.map(loadLanes(in + i));
        const Colour3<FloatLanes> second = op.map(loadLanes(in + i + kColourLanes));
        storeLanes(out + i, first);
        storeLanes(out + i + kColourLanes, second);
    }
    for (; i + kColourLanes <= count; i += kColourLanes)
        storeLanes(out + i, op.map(loadLanes(in + i)));
    if (i < count) storeLanes(out + i, count - i, op.map(loadLanes(in + i, count - i)));
}

}  // namespace qm::vessa

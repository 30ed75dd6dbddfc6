#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// One clip plane as the world queries test it: a hit survives only on the side the normal
// points to.
struct ClipPlaneRecord {
    uint8 opaque = 0;
    float3 point;   // the clip instance's translation
    float3 normal;  // its transform's image of the local z axis, not normalised

    // Whether `p` lies strictly on the kept side (a NaN product does not).
    bool keeps(const float3& p) const { return float3::dot(p - point, normal) > 0; }
};

// The clip planes of the world, written by the render-world build.
struct ClipPlanes {
    Vector<ClipPlaneRecord> records;

    // Whether every plane keeps `p`.
    bool keep(const float3& p) const {
        for (const ClipPlaneRecord& plane : records)
            if (!plane.keeps(p)) return false;
        return true;
    }
};

}  // namespace qm::vessa

#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/types.h"

namespace qm::vessa {

class Instance;

// What the main solver's light stage knows of a ray that reached a light: the placed light, the
// world geometric normal there, the direction the ray travelled and the hit's surface
// parameters. The path stages fill it; radianceAtHit reads it.
struct LightHit {
    enum Flags : uint32 {
        kWantsUvs = 0x4,  // the emitter should look up the hit's texture coordinates
    };

    const Instance* instance = nullptr;
    float3 geometricNormal;
    float3 direction;
    float2 parameters;
    uint32 flags = 0;
};

}  // namespace qm::vessa

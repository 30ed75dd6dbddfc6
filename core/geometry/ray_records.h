#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"

namespace qm::vessa {

using float2 = math::Vec2f;
using float3 = math::Vec3f;
using float4 = math::Vec4f;
using double3 = math::Vec3d;

inline double3 wide(const float3& v) {
    return {v.x, v.y, v.z};
}
inline float3 narrow(const double3& v) {
    return {float(v.x), float(v.y), float(v.z)};
}

// A ray in double precision; the direction need not be unit length.
struct Ray {
    double3 origin;
    double3 direction;
};

// The answer of a world ray query. The caller sets t to the search limit and the primitive id
// to none before the query; a miss leaves both.
struct RayHit {
    double t = 0;
    float3 geometricNormal;  // in the surface's local space
    float u = 0, v = 0;      // the primitive's parameters (world x and y on the ground plane)
    uint32 primitiveId = ~uint32(0);
    uint32 instanceId = ~uint32(0);
};

// A point sampled uniformly by area on a placed surface.
struct SurfaceSample {
    double3 position;
    double pdf = 0;  // 1 / the placed surface's total area
    float2 sample;
    float3 normal;
    uint32 primitive = 0;
};

// The part of a quad light that its emission cone reaches, in the light's local plane.
struct Footprint {
    float2 centre;
    float2 halfSize;
    float distance = 0;
    bool valid = false;
};

}  // namespace qm::vessa

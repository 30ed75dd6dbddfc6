#pragma once

// The one door to the ray-tracing kernel: everything else includes this header, never the
// kernel's own. The library is built against the 3.13 series; this adapter gives the rest of the
// engine the later call shapes it is written for (intersect arguments carrying the query flags,
// filter invocation from user geometry), so moving to the next series changes this file alone.
#include <embree3/rtcore.h>

#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {

// How the rays of one query relate to each other.
enum class RayQueryFlags : uint32 { incoherent, coherent };

// The arguments of one intersect query. The feature mask of the later series has no counterpart
// here and is left out.
struct IntersectArguments {
    RayQueryFlags flags = RayQueryFlags::incoherent;
    // The instance the query starts in; none for a world query.
    uint32 contextInstanceId = RTC_INVALID_GEOMETRY_ID;

    // The intersect context the kernel takes for these arguments.
    RTCIntersectContext context() const {
        RTCIntersectContext result;
        rtcInitIntersectContext(&result);
        result.flags = flags == RayQueryFlags::coherent ? RTC_INTERSECT_CONTEXT_FLAG_COHERENT
                                                        : RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
        result.instID[0] = contextInstanceId;
        return result;
    }
};

// A query for the closest hit along the ray from the smallest normal distance (so that a hit at
// the origin itself is not found) to `far`, with no hit yet.
inline void startClosestHitQuery(RTCRayHit& query, const math::Vec3f& origin,
                                 const math::Vec3f& direction, float far) {
    RTCRay& ray = query.ray;
    ray.org_x = origin.x;
    ray.org_y = origin.y;
    ray.org_z = origin.z;
    ray.tnear = 1.1754943508222875e-38f;
    ray.dir_x = direction.x;
    ray.dir_y = direction.y;
    ray.dir_z = direction.z;
    ray.time = 1.0f;
    ray.tfar = far;
    ray.mask = 1;
    ray.id = 0;
    ray.flags = 0;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

// The closest hit of one ray in `scene`; `rayHit` keeps its far distance and ids on a miss.
inline void intersect1(RTCScene scene, RTCRayHit& rayHit,
                       const IntersectArguments& arguments = {}) {
    RTCIntersectContext context = arguments.context();
    rtcIntersect1(scene, &context, &rayHit);
}

// The closest hits of a packet of up to 16 rays in `scene`, the lanes `valid` switches on.
// The valid mask alone does not keep a lane out: without a native 16-wide kernel (a processor
// without AVX-512, or a device limited to a lesser instruction set) the packet goes through the
// kernel's stream path, which takes every lane whose near distance is at most its far one as
// active and calls user geometries with 8 or 4 lanes at a time. Every caller parks its inactive
// lanes (near above far), and no callback relies on seeing all 16 lanes at once.
inline void intersect16(const int* valid, RTCScene scene, RTCRayHit16& rayHits,
                        const IntersectArguments& arguments = {}) {
    RTCIntersectContext context = arguments.context();
    rtcIntersect16(valid, scene, &context, &rayHits);
}

// From a user geometry's intersect callback: offers a candidate hit to the geometry's filter,
// which clears the lane's valid flag when it rejects it.
inline void invokeIntersectFilter(const RTCIntersectFunctionNArguments* arguments,
                                  const RTCFilterFunctionNArguments* filterArguments) {
    rtcFilterIntersection(arguments, filterArguments);
}

// The instance a user geometry's callback was reached through.
inline uint32 instanceIdOf(const RTCIntersectFunctionNArguments* arguments) {
    return arguments->context->instID[0];
}

// For test programs: devices made after this call run the kernel's code for the instruction set
// `isa` ("sse4.2", "avx", "avx2" or "avx512"; null: the processor's best again), so that a result
// that depends on the kernel shows on any processor that offers that set, not only on one whose
// best it is. On a processor without it, no device can be made. Set before any device is made.
void chooseKernelInstructionSet(const char* isa);

}  // namespace qm::vessa

#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// A three-dimensional slice of a quaternion Julia set of q^3 + c, found by marching a distance
// estimate inside a fixed box. The constants never change.
struct Fractal {
    float3 boxMin{-2, -2, -2};
    float3 boxMax{2, 2, 2};
    float c[4] = {-0.117f, 0.263f, 0.727f, -0.227f};  // real part, then i, j, k
    uint32 iterations = 256;
    float maximumStep = 0.01f;
    uint32 marchingSteps = 4096;
    uint32 bailout = 32;

    // The distance estimate at p, at most the maximum step; the maximum step where the estimate
    // has no value (q through 0, a non-finite derivative).
    float distance(const float3& p) const;
    // True with the distance and unit normal when the ray meets the set; `evaluations` (when
    // given) counts the estimates the march took.
    bool march(float& t, float3& normal, const float3& origin, const float3& direction,
               uint32* evaluations = nullptr) const;
    // The entry distance of the slab test, or the largest float when the ray misses the box.
    float boxHit(const float3& origin, const float3& inverseDirection, float& entry,
                 float& exit) const;
};

class FractalSurface : public Surface, public Fractal {
public:
    // Refreshes the bounds unless `handle` is the node already held and it is not dirty; the
    // answer is whether the surface is usable.
    bool update(const vessa_sdk::Node& handle);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    // The set is never a light.
    double pdfArea(uint32 primitive, const Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);
};

}  // namespace qm::vessa

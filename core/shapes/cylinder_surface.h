#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// A capped cylinder about the local z axis, spanning z from -height/2 to height/2.
struct Cylinder {
    float radius = 0;
    float height = 0;

    // The local box of a cylinder of radius r and height ht (either may be negative).
    static math::Aabbf bounds(float r, float ht);
    // The capped-cylinder test in double; the normal is the side's or a cap's.
    static bool intersect(LocalHit& hit, const LaneRay& ray, float radius, float height);
};

class CylinderSurface : public Surface, public Cylinder {
public:
    // Stores a changed radius or height with its box and marks the surface for a rebuild.
    void setSize(float radius, float height);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);
};

}  // namespace qm::vessa

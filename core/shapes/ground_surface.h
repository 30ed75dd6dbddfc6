#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// The scene's infinite ground, the plane z = height, tested after every world query instead of
// being built into the ray-tracing scene.
class GroundSurface : public Surface {
public:
    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                    const Instance& instance) const override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;

    // The ground hit beyond tnear and closer than hit.t: writes t, the plane point's x and y as
    // (u, v) and primitive 0.
    bool intersect(RayHit& hit, const Ray& ray, double tnear) const;
    // The texture coordinates of a plane point.
    float2 uvAt(float x, float y) const;

    float height = 0;
    float2 repeat{1, 1};
    float2 offset;
    float rotationSine = 0;
    float rotationCosine = 1;
};

// A clip plane; only whether it is opaque matters to the renderer.
class ClipPlane : public Surface {
public:
    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const override {}
    bool facingAt(float3&, UvChannels, const RTCRayHit&, const Instance&, bool) const override {
        return true;
    }
    bool interactionAt(float3&, SurfaceHit&, Frame&, UvChannels, const RTCRayHit&,
                       const Instance&) const override {
        return true;
    }

    // Reads "opaque" from a new or dirty node; true when it was read.
    bool update(const vessa_sdk::Node& clipNode);

    bool opaque = false;
    bool changed = false;
};

}  // namespace qm::vessa

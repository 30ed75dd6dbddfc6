#pragma once

#include "core/world/intersector.h"

namespace qm::vessa {

// Thin strands: cubic Bézier curves with a radius at every control point, traced by the kernel as
// tubes or as flat ribbons that turn to face the ray. Grass fills one with a curve per blade.
class CurveSet : public Surface {
public:
    CurveSet();

    uint32 primitiveCount() const override { return uint32(curveStarts.size()); }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;
    float4& tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                      uint32 channel) const override;

    // The box of every control point grown by its radius; empty (max below min) without points.
    void updateBounds();

    Vector<uint32> curveStarts;    // each curve's first control point
    Vector<float4> controlPoints;  // x, y, z, radius; four per curve
    // One normal per control point. Kept for the data model; the round and flat curve kinds take
    // no normals, so it is never handed to the kernel.
    Vector<float3> curveNormals;
    Vector<float2> curveUvs;  // one per curve when every hit on a curve reports one UV
    bool flat = false;        // ribbons instead of tubes

private:
    // The world normal of a hit: the kernel's normal through the instance (also in `geometric`),
    // and for ribbons the direction back to the ray origin made perpendicular to it.
    float3 worldNormal(float3& geometric, const RTCRayHit& query, const Instance& instance) const;
    void hitUvs(UvChannels uvs, const RTCRayHit& query) const;
};

// The box of points (x, y, z) each grown by its radius w; empty (max below min) without points.
math::Aabbf boxOfBalls(const Vector<float4>& balls);

}  // namespace qm::vessa

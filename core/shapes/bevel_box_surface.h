#pragma once

#include "core/shapes/bevel_box.h"

namespace qm::vessa {

// The rounded box as a placed surface. It never carries an emitter, so its sampling slots keep
// the defaults.
class BevelBoxSurface : public Surface, public BevelBox {
public:
    BevelBoxSurface() { refusesEmitter = true; }

    // Stores changed box parameters with their bounds and marks the surface for a rebuild; a
    // non-finite size or radius leaves an empty box and a warning naming the surface.
    void setBox(float sx, float sy, float sz, float radius, bool relative, uint32 topMode);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                    const Instance& instance) const override;
    // An empty box builds no scene at all.
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);

private:
    float3 localNormal(uint32 region, const float3& geometric) const;

    float m_given[4] = {};  // the sizes and radius as given, before the table cleans them
    bool m_unset = true;    // nothing set yet
};

}  // namespace qm::vessa

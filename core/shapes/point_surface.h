/*
 * Presents a light without area as a Surface, so that it passes through the same sampling
 * interface as shapes with extent. The hit queries answer false and the scene build does nothing,
 * which leaves the work to the sampling and density methods.
 */
#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// The point of a point light: its position is the instance's translation; rays never hit it.
class PointSurface : public Surface {
public:
    PointSurface();

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    // Writes neither the normal nor the UVs, so the caller has nothing to read from them
    // afterwards.
    bool facingAt(float3&, UvChannels, const RTCRayHit&, const Instance&, bool) const override {
        return false;
    }
    bool interactionAt(float3&, SurfaceHit&, Frame&, UvChannels, const RTCRayHit&,
                       const Instance&) const override {
        return false;
    }
    // Has to stay equal to the pdf that samplePoint writes, or sampled and evaluated densities
    // would disagree.
    double pdfArea(uint32, const Instance&) const override { return 1.0; }
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    // The reference point is the sample's position on entry.
    bool samplePointFrom(SurfaceSample& sample, const Instance& instance,
                         const Footprint* footprint, float u1, const float2& u2) const override;
    // The same constant that samplePointFrom writes; a footprint does not change it.
    double pdfFrom(const Instance&, uint32, const Footprint*) const override { return 1.0; }
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample& sample) const override;
    // Leaves embreeScene as it is, since there is no geometry to trace.
    void buildEmbreeScene(RTCDevice) override {}
    bool isPoint() const override { return true; }
    // The UVs of the direction held in `localPoint`.
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;
    bool overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                            bool upper, bool anySide) const override;
    bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                 const Instance& instance, bool upper) const override;
};

}  // namespace qm::vessa

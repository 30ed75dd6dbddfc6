#pragma once

#include "core/shapes/analytic.h"
#include "core/world/light_record.h"

namespace qm::vessa {

// A w by h rectangle about the local origin in the plane z = 0, facing +z.
struct Plane {
    float width = 0;
    float height = 0;

    // The local point of a sample (s along x, t along y) and its parameters.
    void pointAt(const float2& sample, double3& local, float2& parameters) const;
};

// Solid-angle sampling of a placed quad light (Urena, Fajardo and King 2013), in single precision.
namespace QuadLight {

// Fills the frame from the four local corners through the instance's float matrices.
void set(QuadLightFrame& frame, const math::Mat4f& transform, const math::Mat4f& inverse,
         const float3 (&corners)[4]);
// The solid angle of the quad seen from `point`.
float solidAngle(const QuadLightFrame& frame, const float3& point);
// A point uniform in solid angle from `point`: the offset from it to the sample and 1 / the
// solid angle, or 0 when sampling fails.
float sample(const QuadLightFrame& frame, float3& offset, const float3& point, const float2& u2);
// Whether `point` is near enough for solid-angle sampling: 32 area > |point - centre|^2.
bool isNear(const QuadLightFrame& frame, float totalArea, const float3& point);

}  // namespace QuadLight

class QuadSurface : public Surface, public Plane {
public:
    // Stores a changed size with its box and marks the surface for a rebuild.
    void setSize(float width, float height);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                    const Instance& instance) const override;
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    bool samplePointFrom(SurfaceSample& sample, const Instance& instance,
                         const Footprint* footprint, float u1, const float2& u2) const override;
    double pdfFrom(const Instance& instance, uint32 primitive,
                   const Footprint* footprint) const override;
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample& sample) const override;
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;
    bool overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                            bool upper, bool anySide) const override;
    bool isInFront(const float3& point, const Instance& instance) const override;
    bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                 const Instance& instance, bool upper) const override;
    bool spreadFootprint(Footprint& footprint, const float3& point, float spreadCosine,
                         const Instance& instance) const override;
    void updateLightGeometry(Instance& instance) const override;

private:
    // A footprint small enough against the quad to sample it instead of the whole quad.
    bool usesFootprint(const Footprint* footprint) const;
};

}  // namespace qm::vessa

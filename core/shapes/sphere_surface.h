#pragma once

#include <cmath>

#include "core/shapes/analytic.h"
#include "core/shapes/hair_patch.h"

namespace qm::vessa {

// A sphere in its own local frame; four consecutive floats, as the callbacks read them.
struct Sphere {
    float3 centre;
    float radius = 0;

    // The nearer crossing beyond tnear (the far one from inside), below tfar.
    static bool intersect(LocalHit& hit, const LaneRay& ray, const float* sphere);
};

class SphereSurface : public Surface, public Sphere {
public:
    // Stores a changed radius (or a centre away from the origin) with its box and marks the
    // surface for a rebuild.
    void setRadius(float radius);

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
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample& sample) const override;
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;
    float4& tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                      uint32 channel) const override;
    bool overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                            bool upper, bool anySide) const override;
    bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                 const Instance& instance, bool upper) const override;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);
};

// Many spheres in one geometry; they block light but cannot be lights.
class Spheres : public Surface {
public:
    uint32 primitiveCount() const override { return uint32(spheres.size()); }
    void normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const override {}
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;

    // Fills the spheres and bounds with a patch of hairs from the hair inputs of `node`, seven
    // spheres per hair, and marks the surface dirty; no spheres when their list can't be had.
    // Inputs that read as they did for the patch there is leave it as it is.
    void buildHairPatch(const vessa_sdk::Node& node);

    Vector<float4> spheres;  // centre x, y, z and radius
    HairInputs madeFrom;     // what the spheres were last made from
};

// The surface factor of Thomsen's ellipsoid area, 4 pi ((a^p b^p + a^p c^p + b^p c^p) / 3)^(1/p).
double ellipsoidArea(double a, double b, double c);

// Parameters (u, v) of a unit direction on a sphere: u once around z, v from +z (0) to -z (1).
template <class T>
float2 sphereParameters(const math::VecT<3, T>& n) {
    return {float(std::atan2(-n.y, -n.x) * T(0.15915494309189535) + T(0.5)),
            float(T(0.5) - std::asin(n.z) * T(0.3183098861837907))};
}

// A uniform unit direction of a 2D sample.
double3 uniformDirection(const float2& sample);

}  // namespace qm::vessa

#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// A disk of a radius about the local origin in the plane z = 0, facing +z.
struct Disk {
    float radius = 0;

    // A double ray in the disk's frame against the disk: on a hit closer than hit.t and beyond
    // tnear, writes t, (u, v) and primitive 0.
    bool intersect(RayHit& hit, const Ray& ray, double tnear) const;
};

// Where a ray crosses the plane z = 0 strictly between tnear and tfar: the distance and the
// point's x and y.
bool crossPlane(double& t, double& x, double& y, const Ray& ray, double tnear, double tfar);

// What the disk and the regular polygon share: the hit side of a round flat shape and its light
// tests, all answered with the disk of its (circumscribed) radius.
class RoundFlatSurface : public Surface {
public:
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    bool overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                            bool upper, bool anySide) const override;
    bool isInFront(const float3& point, const Instance& instance) const override;
    bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                 const Instance& instance, bool upper) const override;
    void updateLightGeometry(Instance& instance) const override;
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample& sample) const override;

protected:
    // `radius` is the derived class's own field, read when asked.
    explicit RoundFlatSurface(const float& radius) : m_radius(radius) {}

    // The local point of a sample uniform by area: over the disk here.
    virtual float3 localSample(float u1, const float2& u2) const;
    // A uniform point of the placed shape, with the world normal `normal`.
    bool sampleShape(SurfaceSample& sample, const Instance& instance, float u1, const float2& u2,
                     const float3& normal) const;
    // pi (s r)^2 with s the mean scale; no area for a scale that is not positive.
    void storeDiskArea(Instance& instance) const;

private:
    const float& m_radius;
};

class DiskSurface : public Disk, public RoundFlatSurface {
public:
    // Disk comes first among the bases, so its radius exists when the shared part keeps it.
    DiskSurface() : RoundFlatSurface(Disk::radius) {}

    // Stores a changed radius with its box and marks the surface for a rebuild.
    void setRadius(float radius);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                    const Instance& instance) const override;
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);
};

// A regular polygon inscribed in a circle of a radius, its first vertex on +x; fewer than three
// sides make it a disk.
class PolygonalSurface : public RoundFlatSurface {
public:
    PolygonalSurface() : RoundFlatSurface(radius) {}

    // A new radius or side count marks the surface dirty.
    void setShape(float radius, uint32 sides);

    uint32 primitiveCount() const override { return 1; }
    void normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const override {}
    void positionAt(double3&, const RayHit&, const Ray&, const Instance&) const override {}
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;

    // The local position of vertex k.
    float3 vertex(uint32 k) const;
    // Whether a local point of the plane lies inside the polygon.
    bool contains(double x, double y) const;

    static void boundsCallback(const RTCBoundsFunctionArguments* arguments);
    static void intersectCallback(const RTCIntersectFunctionNArguments* arguments);

    float radius = 0;
    float angleStep = 0;
    uint32 sides = 0;

protected:
    // A point of a triangle of the fan about the centre picked by u1, or of the disk below three
    // sides.
    float3 localSample(float u1, const float2& u2) const override;
};

}  // namespace qm::vessa

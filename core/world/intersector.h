#pragma once

#include "core/geometry/embree.h"
#include "core/geometry/frame.h"
#include "core/geometry/ray_records.h"
#include "core/geometry/surface_hit.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Instance;
class Material;
struct EnvironmentHit;

// Texture coordinates of the 16 UV channels every surface answers for.
using UvChannels = float2[16];

// Everything a ray can hit or a light can be sampled on. It holds its geometry in its own local
// space and owns one ray-tracing scene of one geometry built from it; instances place it in the
// world, and their transforms turn its local answers into world ones.
//
// The virtual operations are called concurrently from every render thread and never change the
// surface, except the destructor, primitiveCount, buildEmbreeScene, prepareRender, the reserved
// entries and expandPartMaterials.
class Intersector {
public:
    explicit Intersector(vessa_sdk::Node node);
    Intersector(const Intersector&) = delete;
    Intersector& operator=(const Intersector&) = delete;
    virtual ~Intersector();

    // The number of primitives that part and area tables are indexed by.
    virtual uint32 primitiveCount() const = 0;
    // World unit normals at a hit, through the instance's inverse transform (rows).
    virtual void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                           const math::Mat4d& inverse) const = 0;
    // The world normal turned against the ray, and the UVs when asked; true on the front side.
    virtual bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                          const Instance& instance, bool wantUvs) const = 0;
    // The full shading point and the local position; true when front-facing.
    virtual bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                               const RTCRayHit& query, const Instance& instance) const = 0;
    // The exact world position of a hit: by default origin + t direction in double.
    virtual void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                            const Instance& instance) const;
    // The area density of sampling one primitive of the placed surface: by default 1 / its area
    // from the instance's light record, 1 when that area is (nearly) zero or unknown.
    virtual double pdfArea(uint32 primitive, const Instance& instance) const;
    // facingAt without UVs.
    virtual float3& facingNormal(float3& normal, const RTCRayHit& query,
                                 const Instance& instance) const;
    // A point uniform by area on the placed surface; the 1D sample serves the polygon alone.
    virtual bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                             const float2& u2) const;
    // Fills the instance's light record with the per-primitive world areas, total and inverse.
    virtual void computeAreas(Instance& instance) const;
    // A point sample seen from the reference point held in `sample`.
    virtual bool samplePointFrom(SurfaceSample& sample, const Instance& instance,
                                 const Footprint* footprint, float u1, const float2& u2) const;
    // The density matching samplePointFrom.
    virtual double pdfFrom(const Instance& instance, uint32 primitive,
                           const Footprint* footprint) const;
    // A next-event sample of the emitting surface from `shadingPoint`.
    virtual bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                             const float2& u2) const;
    // Sets the sample's density.
    virtual bool lightPdf(LightSample& sample) const;
    // (Re)creates and commits the surface's own ray-tracing scene.
    virtual void buildEmbreeScene(RTCDevice device);
    // A point light's point, which rays cannot hit.
    virtual bool isPoint() const;
    // Called for every user surface before each render.
    virtual void prepareRender();
    // The texture coordinates of a sampled point, written to all 16 channels.
    virtual void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                           uint32 primitive) const;
    // The world tangent of a UV channel with its handedness sign in w: none (all 0) here.
    virtual float4& tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                              uint32 channel) const;
    // Three slots kept free for later operations.
    virtual void* reservedPointerA() const;
    virtual void* reservedPointerB() const;
    virtual void reservedHook();
    // Whether part of the emitting surface lies above (upper) or below the point's tangent plane.
    virtual bool overlapsHemisphere(const float3& point, const float3& normal,
                                    const Instance& instance, bool upper, bool anySide) const;
    // Whether the point lies on the emitting side.
    virtual bool isInFront(const float3& point, const Instance& instance) const;
    // isInFront and overlapsHemisphere together, without the any-side shortcut.
    virtual bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                         const Instance& instance, bool upper) const;
    // The part of a flat light that its emission cone reaches; by default the whole light.
    virtual bool spreadFootprint(Footprint& footprint, const float3& point, float spreadCosine,
                                 const Instance& instance) const;
    // Stores the placed light's centre and unit normal in its light record.
    virtual void updateLightGeometry(Instance& instance) const;
    // Widens a per-part material table to the parts that subdivision produces.
    virtual void expandPartMaterials(Vector<Material*>& table, Material* fallback);
    // The map cell of a world direction (the environment's importance map).
    virtual void directionToCell(EnvironmentHit& cell, const double3& direction, int id) const;

    // Detaches the one geometry from the own scene and releases the scene.
    void releaseEmbreeScene();
    // The world tangent of the UV channel that the material's textures use.
    void tangentForChannel(float4& tangent, const RayHit& hit, const Instance& instance,
                           const Material& material) const;
    // That channel alone, 0 to 15.
    uint32 resolveUvChannel(const Instance& instance, const Material& material) const;

    vessa_sdk::Node node;  // the geometry node the surface was made for
    bool valid = true;     // cleared while a mesh update makes it unusable
    String name;
    int32 index = -1;  // position in the engine scene's list of all surfaces
    uint8 scaleSignState = 0;
    bool excluded = false;  // never built into the world, left out of the world bounds
    bool dirty = true;      // the own scene must be (re)built
    math::Aabbf bounds;     // local
    RTCScene embreeScene = nullptr;
    uint32 embreeGeometryId = RTC_INVALID_GEOMETRY_ID;
    bool allowsScaledEmitter = false;
    bool isEnvironmentMap = false;
    bool refusesEmitter = false;
    bool isPlanar = false;
};

// The base of every placed shape except the environment's importance map.
class Surface : public Intersector {
public:
    Surface() : Intersector(vessa_sdk::Node()) {}

    // The transform's first column (the local x axis) normalised, w = 1; (1, 0, 0, 1) when it
    // has (almost) no length.
    float4& tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                      uint32 channel) const override;

    // Tracks the sign of a per-instance value over all instances of the surface: 1 while every
    // value seen was positive, 2 once one was not (0 first, or a negative or NaN one later).
    void noteInstanceSign(float value);
};

}  // namespace qm::vessa

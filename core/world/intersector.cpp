/*
 * Supplies the answers a surface gives when it overrides nothing: sampling reports failure,
 * visibility questions are answered with true so that nothing is ruled out, and the hooks do
 * nothing. Several defaults forward to another virtual method, so overriding the inner one changes
 * the outer one too. The rest is shared machinery: releasing the surface's ray-tracing scene,
 * choosing a material's UV channel through the instance's parent node, and deriving a tangent from
 * the instance's transform.
 */
#include "core/world/intersector.h"

#include <cmath>

#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "core/world/material.h"
#include "sdk/prepare/uv_channels.h"

namespace qm::vessa {

Intersector::Intersector(vessa_sdk::Node geometryNode) : node(std::move(geometryNode)) {}

// Harmless after an earlier release, since the handles were reset then.
Intersector::~Intersector() {
    releaseEmbreeScene();
}

void Intersector::positionAt(double3& position, const RayHit& hit, const Ray& ray,
                             const Instance&) const {
    position = ray.origin + ray.direction * hit.t;
}

// A missing record and an index past the table both become area 0, so the one threshold below also
// covers them and the division cannot be by zero.
double Intersector::pdfArea(uint32 primitive, const Instance& instance) const {
    const LightRecord* record = instance.lightRecord;
    const float area =
        record && primitive < record->areas.size() ? record->areas.data()[primitive] : 0.0f;
    return area < 1e-24f ? 1.0 : 1.0 / area;
}

float3& Intersector::facingNormal(float3& normal, const RTCRayHit& query,
                                  const Instance& instance) const {
    // facingAt takes a UV array in any case; this one is scratch space, as no UVs are asked for.
    // The front-side result is dropped.
    float2 unused[16];
    facingAt(normal, unused, query, instance, false);
    return normal;
}

bool Intersector::samplePoint(SurfaceSample&, const Instance&, float, const float2&) const {
    return false;
}

void Intersector::computeAreas(Instance&) const {}

// Ignores the footprint, as pdfFrom does. A surface that overrides one of the two must override
// the other, or the density no longer matches the samples.
bool Intersector::samplePointFrom(SurfaceSample& sample, const Instance& instance, const Footprint*,
                                  float u1, const float2& u2) const {
    return samplePoint(sample, instance, u1, u2);
}

double Intersector::pdfFrom(const Instance& instance, uint32 primitive, const Footprint*) const {
    return pdfArea(primitive, instance);
}

bool Intersector::sampleLight(LightSample&, const SurfaceHit&, float, const float2&) const {
    return false;
}

bool Intersector::lightPdf(LightSample&) const {
    return false;
}

void Intersector::buildEmbreeScene(RTCDevice) {}

bool Intersector::isPoint() const {
    return false;
}

void Intersector::prepareRender() {}

void Intersector::sampleUvs(UvChannels, const float3&, const float2&, uint32) const {}

float4& Intersector::tangentAt(float4& tangent, const RayHit&, const math::Mat4d&, uint32) const {
    tangent = float4();
    return tangent;
}

void* Intersector::reservedPointerA() const {
    return nullptr;
}

void* Intersector::reservedPointerB() const {
    return nullptr;
}

void Intersector::reservedHook() {}

bool Intersector::overlapsHemisphere(const float3&, const float3&, const Instance&, bool,
                                     bool) const {
    return true;
}

bool Intersector::isInFront(const float3&, const Instance&) const {
    return true;
}

bool Intersector::overlapsHemisphereFront(const float3&, const float3&, const Instance&,
                                          bool) const {
    return true;
}

bool Intersector::spreadFootprint(Footprint&, const float3&, float, const Instance&) const {
    return true;
}

void Intersector::updateLightGeometry(Instance&) const {}

void Intersector::expandPartMaterials(Vector<Material*>&, Material*) {}

void Intersector::directionToCell(EnvironmentHit&, const double3&, int) const {}

void Intersector::releaseEmbreeScene() {
    // Detaching needs the scene alive, so it comes before the release. Resetting both handles
    // makes a repeated call do nothing.
    if (embreeGeometryId != RTC_INVALID_GEOMETRY_ID && embreeScene)
        rtcDetachGeometry(embreeScene, embreeGeometryId);
    embreeGeometryId = RTC_INVALID_GEOMETRY_ID;
    if (embreeScene) rtcReleaseScene(embreeScene);
    embreeScene = nullptr;
}

uint32 Intersector::resolveUvChannel(const Instance& instance, const Material& material) const {
    // Kept signed and wide so that the named-channel marker and negative values survive up to the
    // range check. That check comes last and so covers the looked-up channel too: 15 stays, 16 and
    // -1 become 0.
    int64 channel = material.uvChannel;
    // A channel chosen by name is the one the instance's transform binds that name to.
    if (channel == vessa_sdk::kNamedUvChannel)
        channel = vessa_sdk::namedUvChannel(material.uvSource, instance.parentXform());
    return channel < 0 || channel > 15 ? 0 : uint32(channel);
}

void Intersector::tangentForChannel(float4& tangent, const RayHit& hit, const Instance& instance,
                                    const Material& material) const {
    tangentAt(tangent, hit, instance.transform, resolveUvChannel(instance, material));
}

float4& Surface::tangentAt(float4& tangent, const RayHit&, const math::Mat4d& transform,
                           uint32) const {
    const double3 axis(transform.m[0], transform.m[4], transform.m[8]);
    const double squared = double3::dot(axis, axis);
    // Compares the squared length, so the limit is a length of 1e-8. A column (0, 2, 0) has 4 here
    // and gives (0, 1, 0); one of length 1e-9 takes the fixed axis instead of a division by almost
    // nothing.
    if (squared < 1e-16) {
        tangent = float4(1, 0, 0, 1);
        return tangent;
    }
    const double3 unit = axis * (1 / std::sqrt(squared));
    tangent = float4(float(unit.x), float(unit.y), float(unit.z), 1);
    return tangent;
}

// State 2 is final. Zero counts differently by position: as the first value it gives 2, after a
// positive one it leaves 1. The negated comparison is what lets a NaN through to state 2.
void Surface::noteInstanceSign(float value) {
    if (scaleSignState == 0)
        scaleSignState = value > 0 ? 1 : 2;
    else if (scaleSignState == 1 && !(value >= 0))
        scaleSignState = 2;
}

}  // namespace qm::vessa

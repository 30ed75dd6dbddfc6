// The mesh as an area light: uniform area sampling of the placed mesh, and for small triangle
// meshes solid-angle sampling of the triangles near the shading point.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/sampling/spherical_triangle.h"
#include "core/shapes/mesh.h"
#include "core/shapes/mesh_parts.h"
#include "core/shapes/mesh_transforms.h"
#include "core/world/instance.h"

namespace qm::vessa {

using namespace mesh_transforms;

namespace {

// The primitive a uniform sample in [0, 1) picks out of `count`; a sample outside (or NaN)
// still picks one of them.
uint32 pick(float u, uint32 count) {
    // With four primitives, 0.7 scales to 2.8 and picks 2, while 1 scales to 4 and is held at 3.
    // NaN fails the comparison and gives 0. `count` must be at least 1, since count - 1 would wrap
    // at zero.
    const float scaled = float(count) * u;
    return scaled >= 0 ? uint32(std::min(scaled, float(count - 1))) : 0;
}

// Without a record, or beyond its table, the area is 0. Callers reject areas below 1e-24, so a
// light whose areas were never computed yields no samples.
float areaOf(const Instance& instance, uint32 primitive) {
    const LightRecord* record = instance.lightRecord;
    return record && primitive < record->areas.size() ? record->areas[primitive] : 0.0f;
}

// The spherical triangle that `triangle` subtends from x.
SphericalTriangle seenFrom(const LightTriangle& triangle, const float3& x) {
    // Unit directions put the three corners on the sphere around x.
    const auto towards = [&](const float3& p) { return float3::normalized(p - x); };
    return SphericalTriangle::of(towards(triangle.vertex[0]), towards(triangle.vertex[1]),
                                 towards(triangle.vertex[2]));
}

// Triangles closer than this many times their area (squared distance) are sampled by solid
// angle, where the area density would vary strongly over the triangle.
constexpr float kNear = 32;

// An area of 0.5 gives a limit of 16, so the triangle is near within a distance of 4. sampleLight
// and lightPdf both decide by this test and must go on agreeing, or the density would be in
// another measure than the sample. An area of zero is never near.
bool isNear(const LightTriangle& triangle, float area, const float3& x) {
    const float3 d = triangle.centroid - x;
    return float3::dot(d, d) < kNear * area;
}

}  // namespace

// The limit also bounds the record's triangles and the candidate list in sampleLight.
// updateLightGeometry fills the triangles under this same condition, so nothing may read them when
// it is false.
bool Mesh::samplesSolidAngle() const {
    return !triangles.empty() && triangles.size() <= LightRecord::kLightTriangles;
}

bool Mesh::isCandidate(const LightTriangle& triangle, const float3& x, const float3& m,
                       uint32 flags) {
    // The signed distance from x to the triangle's plane along its normal: negative when x lies on
    // the side the normal points to.
    const float plane = float3::dot(triangle.centroid - x, triangle.normal);
    constexpr uint32 kBothSides = LightSample::kFrontAllowed | LightSample::kBackAllowed;
    if ((flags & kBothSides) == kBothSides) return plane < 0;
    if (!(plane >= 0)) return false;
    const bool front = flags & LightSample::kFrontAllowed;
    // One vertex strictly on the wanted side of the plane through x is enough, so a triangle
    // crossing that plane stays a candidate.
    for (const float3& vertex : triangle.vertex) {
        const float c = float3::dot(vertex - x, m);
        if (front ? c > 0 : c < 0) return true;
    }
    return false;
}

// A primitive is chosen with probability 1 / count and a point on it with density 1 / area, so two
// primitives of area 0.5 give 1 / (2 * 0.5) = 1. The density thus differs between primitives of
// different size.
double Mesh::pdfArea(uint32 primitive, const Instance& instance) const {
    if (proxy) return proxy->pdfArea(primitive, instance);
    const float area = areaOf(instance, primitive);
    return area >= 1e-24f ? 1.0 / (double(primitiveCount()) * area) : 0.0;
}

// Position and normal come out in the mesh's own space; callers bring them to the world.
void Mesh::samplePrimitive(float2& coordinates, float3& position, float3& normal,
                           const float2& sample, uint32 primitive) const {
    if (triangles.empty()) return samplePolygon(coordinates, position, normal, sample, primitive);
    const math::Vec3u& t = triangles[primitive];
    sampleTriangle(coordinates, position, normal, points[t.x], points[t.y], points[t.z], sample.x,
                   sample.y);
}

// u1 picks the primitive and u2 the point on it. For the mesh's own primitives, every failure
// comes before the first write, so false leaves `sample` as it was.
bool Mesh::samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                       const float2& u2) const {
    if (proxy) return proxy->samplePoint(sample, instance, u1, u2);
    const uint32 count = primitiveCount();
    if (count == 0) return false;
    const uint32 primitive = pick(u1, count);
    const float area = areaOf(instance, primitive);
    if (!(area >= 1e-24f)) return false;
    float3 position, normal;
    samplePrimitive(sample.sample, position, normal, u2, primitive);
    const double* m = instance.transform.m;
    // The transform is applied in double, row by row with the translation last, because a float
    // sum would lose digits for an instance far from the origin.
    sample.position = double3(m[0] * position.x + m[1] * position.y + m[2] * position.z + m[3],
                              m[4] * position.x + m[5] * position.y + m[6] * position.z + m[7],
                              m[8] * position.x + m[9] * position.y + m[10] * position.z + m[11]);
    sample.normal = float3::normalized(toWorldNormal(instance, normal));
    sample.pdf = 1.0 / (double(count) * area);
    sample.primitive = primitive;
    return true;
}

// Areas are measured on world-space corners, so they belong to the instance and must be computed
// again when its transform changes: a uniform scale of 2 makes them four times as large.
void Mesh::computeAreas(Instance& instance) const {
    if (proxy) return proxy->computeAreas(instance);
    LightRecord* record = instance.lightRecord;
    if (!record) return;
    record->totalArea = record->inverseArea = 0;
    const uint32 count = primitiveCount();
    // Without its table the light has no area and is never sampled.
    if (!record->areas.create(count)) return;
    const auto world = [&](uint32 index) { return toWorldPoint(instance, points[index]); };
    float total = 0;
    for (uint32 i = 0; i < count; ++i) {
        if (triangles.empty()) {
            const math::Vec4u& q = quads[i];
            record->areas[i] = polygonArea(world(q.x), world(q.y), world(q.z), world(q.w));
        } else {
            const math::Vec3u& t = triangles[i];
            const float3 w2 = world(t.z);
            // A triangle goes through the polygon formula as a quad whose last corner is repeated.
            record->areas[i] = polygonArea(world(t.x), world(t.y), w2, w2);
        }
        total += record->areas[i];
    }
    record->totalArea = total;
    // A vanishing total gives an inverse of 0 instead of a huge one, and an inverse that itself
    // vanishes, as for an infinite total, is stored as 0 too.
    const float inverse = total >= 1e-24f ? 1 / total : 0.0f;
    record->inverseArea = inverse >= 1e-24f ? inverse : 0.0f;
}

// Stores the world-space triangles that isCandidate, isNear and the solid-angle sampling read.
// Like the areas, they go stale when the points or the transform change.
void Mesh::updateLightGeometry(Instance& instance) const {
    if (proxy) return proxy->updateLightGeometry(instance);
    LightRecord* record = instance.lightRecord;
    if (!record || !samplesSolidAngle()) return;
    for (uint32 i = 0; i < triangles.size(); ++i) {
        const math::Vec3u& t = triangles[i];
        LightTriangle& light = record->triangles[i];
        const uint32 corner[3] = {t.x, t.y, t.z};
        for (int k = 0; k < 3; ++k) light.vertex[k] = toWorldPoint(instance, points[corner[k]]);
        light.normal = float3::normalized(
            toWorldNormal(instance, triangleNormal(points[t.x], points[t.y], points[t.z])));
        light.centroid = (light.vertex[0] + light.vertex[1] + light.vertex[2]) * 0.33333334f;
        // The plane is all p with dot(normal, p) equal to this offset; sampleLight intersects its
        // direction with it.
        light.planeOffset = float3::dot(light.normal, light.vertex[0]);
    }
}

bool Mesh::finishLightSample(LightSample& sample, const SurfaceHit& shadingPoint,
                             const float3& localPosition, const float3& localNormal,
                             const float2& coordinates, float pdf, uint32 primitive) const {
    // Marks the density as one per area, as opposed to per solid angle.
    sample.flags |= LightSample::kAreaDensity;
    const Instance& instance = *sample.light;
    return sample.connectPoint(shadingPoint, toWorldPoint(instance, localPosition),
                               float3::normalized(toWorldNormal(instance, localNormal)),
                               coordinates, pdf, primitive);
}

// `count` is the number of primitives the choice was made among, which may be fewer than the mesh
// has: one of 3 candidates with area 0.25 gets 1 / (3 * 0.25), about 1.33.
bool Mesh::sampleByArea(LightSample& sample, const SurfaceHit& shadingPoint, uint32 primitive,
                        uint32 count, const float2& u2) const {
    const float area = areaOf(*sample.light, primitive);
    if (!(area >= 1e-24f)) return false;
    float2 coordinates;
    float3 position, normal;
    samplePrimitive(coordinates, position, normal, u2, primitive);
    return finishLightSample(sample, shadingPoint, position, normal, coordinates,
                             1 / (float(count) * area), primitive);
}

// Polygon meshes and larger triangle meshes pick among all primitives by area. Small ones first
// drop the triangles that can't serve the shading point, pick among the rest, and then sample by
// solid angle if the pick is near or by area if it is far.
bool Mesh::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                       const float2& u2) const {
    if (proxy) return proxy->sampleLight(sample, shadingPoint, u1, u2);
    const uint32 count = primitiveCount();
    if (!sample.light || !sample.light->lightRecord || count == 0) return false;
    if (!samplesSolidAngle()) return sampleByArea(sample, shadingPoint, pick(u1, count), count, u2);

    const LightRecord& record = *sample.light->lightRecord;
    const float3& x = sample.viewpoint(shadingPoint);
    const float3& m = shadingPoint.sideNormal();
    // A fixed array on the stack keeps the sampling free of allocations; samplesSolidAngle has
    // already bounded `count` by its size.
    uint32 candidates[LightRecord::kLightTriangles];
    uint32 k = 0;
    for (uint32 j = 0; j < count; ++j)
        if (isCandidate(record.triangles[j], x, m, sample.flags)) candidates[k++] = j;
    if (k == 0) return false;
    // Of the candidates 1 and 4, u1 = 0.6 scales to 1.2 and picks the second, triangle 4. When all
    // are candidates the list maps each index to itself and isn't needed.
    const uint32 chosen = k == count ? pick(u1, count) : candidates[pick(u1, k)];
    const LightTriangle& triangle = record.triangles[chosen];
    if (!isNear(triangle, areaOf(*sample.light, chosen), x))
        return sampleByArea(sample, shadingPoint, chosen, k, u2);

    const SphericalTriangle spherical = seenFrom(triangle, x);
    // Written as a negation so that NaN is refused along with a vanishing solid angle, which the
    // density below divides by.
    if (!(spherical.solidAngle >= 1e-24f)) return false;
    float3 direction = spherical.sample(u2.x, u2.y);
    const float along = float3::dot(triangle.normal, direction);
    // The distance to the triangle's plane: with normal (0, 0, 1), offset 0, x at height 2 and a
    // direction straight down it is (0 - 2) / -1 = 2. A direction parallel to the plane would
    // divide by zero and gets a negative distance instead.
    const float distance =
        along != 0 ? (triangle.planeOffset - float3::dot(triangle.normal, x)) / along : -FLT_MAX;
    return sample.connectDirection(shadingPoint, direction, triangle.normal, u2, distance,
                                   1 / (float(k) * spherical.solidAngle), chosen);
}

// Computes the density for a sample whose light, primitive, target, light normal and flags are
// already set. For the mesh's own primitives, false leaves `pdf` untouched.
bool Mesh::lightPdf(LightSample& sample) const {
    if (proxy) return proxy->lightPdf(sample);
    const uint32 count = primitiveCount();
    const uint32 primitive = sample.primitive;
    if (!sample.light || !sample.light->lightRecord || primitive >= count) return false;
    const float area = areaOf(*sample.light, primitive);
    uint32 equals = count;
    if (samplesSolidAngle()) {
        const LightRecord& record = *sample.light->lightRecord;
        const float3& x = sample.target;
        // The sample's own primitive counts as 1 without being tested, so the divisor is never
        // zero; each other candidate adds one.
        equals = 1;
        for (uint32 j = 0; j < count; ++j)
            equals += j != primitive &&
                      isCandidate(record.triangles[j], x, sample.lightNormal, sample.flags);
        const LightTriangle& triangle = record.triangles[primitive];
        if (isNear(triangle, area, x)) {
            const float omega = seenFrom(triangle, x).solidAngle;
            if (!(omega >= 1e-24f)) return false;
            // The sample may carry the flag from earlier, so it is cleared here and set in the
            // area branch: it has to name the measure `pdf` is in.
            sample.flags &= ~uint32(LightSample::kAreaDensity);
            sample.pdf = 1 / (float(equals) * omega);
            return true;
        }
    }
    if (!(area >= 1e-24f)) return false;
    sample.flags |= LightSample::kAreaDensity;
    sample.pdf = 1 / (float(equals) * area);
    return true;
}

}  // namespace qm::vessa

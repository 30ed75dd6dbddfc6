/*
 * Answers ray-hit, sampling and area queries for a mesh and builds the kernel scene it is traced
 * through. A hit's primitive and (u, v) become three corner indices with weights in cornersAt; the
 * per-vertex data is blended with these in local space and then carried to the world by the
 * instance or a matrix. When a proxy is set, the hit queries go to it instead, and its scene is
 * moved into the mesh. The kernel reads the index and vertex arrays in place, so they must be
 * final before buildEmbreeScene and stay put while the scene lives.
 */
#include "core/shapes/mesh.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "core/shapes/mesh_parts.h"
#include "core/shapes/mesh_transforms.h"
#include "core/world/material.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/input_handle.h"
#include "sdk/mesh/parallel_blocks.h"
#include "sdk/model/buffer_views.h"

namespace qm::vessa {

using namespace mesh_transforms;

namespace {

// The weighted sum of one value of the three corners, `stride` values per point.
float3 blend3(const float3* values, const MeshCorners& c, uint64 stride = 1, uint64 channel = 0) {
    return values[c.index[0] * stride + channel] * c.weight[0] +
           values[c.index[1] * stride + channel] * c.weight[1] +
           values[c.index[2] * stride + channel] * c.weight[2];
}

std::array<uint32, 3> indicesOf(const math::Vec3u& t) {
    return {t.x, t.y, t.z};
}

std::array<uint32, 4> indicesOf(const math::Vec4u& q) {
    return {q.x, q.y, q.z, q.w};
}

float3 lower(const float3& a, const float3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

float3 upper(const float3& a, const float3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The box of the points that every index of `faces` names; empty (max below min) without faces.
// Minima and maxima are exact, so the blocks may be joined in any order.
template <class Face>
math::Aabbf boxOfCorners(const Vector<Face>& faces, const Vector<float3>& points) {
    // The inverted box is the neutral element of the reduction: the first point replaces both
    // ends, and joining it with another box changes nothing.
    const math::Aabbf empty({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    return tbb::parallel_reduce(
        tbb::blocked_range<uint64>(0, faces.size(), Geometry::kMeshBlock), empty,
        [&](const tbb::blocked_range<uint64>& range, math::Aabbf box) {
            for (uint64 j = range.begin(); j < range.end(); ++j) {
                for (const uint32 index : indicesOf(faces[j])) {
                    box.min = lower(box.min, points[index]);
                    box.max = upper(box.max, points[index]);
                }
            }
            return box;
        },
        [](math::Aabbf box, const math::Aabbf& other) {
            box.min = lower(box.min, other.min);
            box.max = upper(box.max, other.max);
            return box;
        });
}

float3 negated(const float3& v) {
    return float3::negate(v);
}

// The hit's local geometric normal as the kernel reports it, flipped when the mesh says so.
float3 localGeometricNormal(const RTCRayHit& query, bool flip) {
    const float3 n(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
    return flip ? negated(n) : n;
}

// The upper 3 x 3 of `m` (rows) transposed, applied in double and normalised.
float3 throughTransposed(const math::Mat4d& m, const float3& n) {
    // Given the world-to-local matrix, this is the inverse transpose, which keeps a normal
    // perpendicular to its surface under uneven scale. With x scaled by 2 the inverse holds 0.5
    // there, so (1, 1, 0) becomes (0.5, 1, 0) before normalising, still at right angles to the
    // surface direction (1, -1, 0), now (2, -1, 0).
    const double3 r(m.m[0] * n.x + m.m[4] * n.y + m.m[8] * n.z,
                    m.m[1] * n.x + m.m[5] * n.y + m.m[9] * n.z,
                    m.m[2] * n.x + m.m[6] * n.y + m.m[10] * n.z);
    const double3 unit = double3::normalized(r);
    return {float(unit.x), float(unit.y), float(unit.z)};
}

// The material of the hit part: the instance's part table, else its default.
const Material* partMaterial(const Instance& instance, uint32 part) {
    return part < instance.partMaterials.size() ? instance.partMaterials[part] : instance.material;
}

}  // namespace

Mesh::Mesh() {
    // The box starts inverted, which reads as empty until computeBounds has run.
    bounds = math::Aabbf({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
}

Mesh::~Mesh() = default;

uint32 Mesh::primitiveCount() const {
    if (proxy) return proxy->primitiveCount();
    return uint32(triangles.empty() ? quads.size() : triangles.size());
}

MeshCorners Mesh::cornersAt(uint32 primitive, float u, float v) const {
    if (!triangles.empty()) {
        const math::Vec3u& t = triangles[primitive];
        return {{t.x, t.y, t.z}, {1 - u - v, u, v}};
    }
    const math::Vec4u& q = quads[primitive];
    const float w = 1 - u - v;
    // A triangle polygon repeats its third index as its fourth, so (x, y, w) is the whole
    // triangle, even if rounding makes w slightly negative. A true quad splits along P1-P3. At u =
    // 0.75, v = 0.5, w is -0.25 and the second half applies, with weights 0.25 for P2, 0.25 for P3
    // and 0.5 for P1, which again sum to 1.
    if (q.w == q.z || w >= 0) return {{q.x, q.y, q.w}, {w, u, v}};
    // The kernel's second half of a quad: (P2, P3, P1).
    return {{q.z, q.w, q.y}, {u + v - 1, 1 - u, 1 - v}};
}

float3 Mesh::interpolateNormal(const MeshCorners& corners) const {
    return normals.empty() ? float3(0, 0, 1) : blend3(normals.data(), corners);
}

uint64 Mesh::uvChannelCount() const {
    // The channel count is not stored but follows from the array sizes: 24 UVs over 8 points make
    // 3 channels.
    return points.empty() ? 0 : uvs.size() / points.size();
}

void Mesh::interpolateUvs(UvChannels out, const MeshCorners& corners) const {
    const uint64 count = uvChannelCount();
    // The outputs have 16 channels; a buffer with more never writes past them.
    const uint64 used = std::min<uint64>(count, 16);
    // All 16 outputs are written; the corner loop does not run for a channel the mesh lacks, which
    // leaves its sum at (0, 0).
    for (uint64 channel = 0; channel < 16; ++channel) {
        float2 sum(0, 0);
        for (int k = 0; k < 3 && channel < used; ++k) {
            // The channels of one point lie side by side: with 3 channels, channel 1 of point 5 is
            // uvs[16].
            float2 uv = uvs[corners.index[k] * count + channel];
            if (settings.flipU) uv.x = 1 - uv.x;
            // Images are stored top row first, UVs bottom up: V is flipped unless asked not to.
            if (!settings.flipV) uv.y = 1 - uv.y;
            sum.x += uv.x * corners.weight[k];
            sum.y += uv.y * corners.weight[k];
        }
        out[channel] = sum;
    }
}

void Mesh::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                     const math::Mat4d& inverse) const {
    if (proxy) return proxy->normalsAt(shading, geometric, hit, inverse);
    geometric = throughTransposed(
        inverse, settings.flipNormals ? negated(hit.geometricNormal) : hit.geometricNormal);
    // Without usable vertex normals the shading normal is the geometric one, including any flip
    // already applied to it.
    if (settings.flat || normals.empty()) {
        shading = geometric;
        return;
    }
    shading =
        throughTransposed(inverse, interpolateNormal(cornersAt(hit.primitiveId, hit.u, hit.v)));
}

bool Mesh::facingAt(float3& normal, UvChannels uvChannels, const RTCRayHit& query,
                    const Instance& instance, bool wantUvs) const {
    if (proxy) return proxy->facingAt(normal, uvChannels, query, instance, wantUvs);
    normal =
        normalizeOrAxis(toWorldNormal(instance, localGeometricNormal(query, settings.flipNormals)));
    const float3 direction(query.ray.dir_x, query.ray.dir_y, query.ray.dir_z);
    // The hit is on the front when the ray runs against the normal; a ray exactly along the
    // surface (dot 0) counts as front too. The normal is then turned towards the ray, so the
    // returned flag is the only record of which side was hit.
    const bool front = float3::dot(normal, direction) <= 0;
    if (!front) normal = negated(normal);
    // When wantUvs is false, uvChannels is left as the caller passed it.
    if (wantUvs) interpolateUvs(uvChannels, cornersAt(query.hit.primID, query.hit.u, query.hit.v));
    return front;
}

float3& Mesh::facingNormal(float3& normal, const RTCRayHit& query, const Instance& instance) const {
    if (proxy) return proxy->facingNormal(normal, query, instance);
    // Neither the ray direction nor flipNormals turns this normal: it keeps the side given by the
    // vertex normals or the kernel.
    const float3 local =
        settings.flat || normals.empty()
            ? localGeometricNormal(query, false)
            : interpolateNormal(cornersAt(query.hit.primID, query.hit.u, query.hit.v));
    normal = normalizeOrAxis(toWorldNormal(instance, local));
    return normal;
}

bool Mesh::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                         UvChannels uvChannels, const RTCRayHit& query,
                         const Instance& instance) const {
    if (proxy) return proxy->interactionAt(localPosition, hit, frame, uvChannels, query, instance);
    const uint32 primitive = query.hit.primID;
    const MeshCorners corners = cornersAt(primitive, query.hit.u, query.hit.v);
    float3 g;
    // This call also fills uvChannels. From here on g is the geometric normal on the ray's side,
    // and everything below is aligned to it.
    const bool front = facingAt(g, uvChannels, query, instance, true);

    const float3 vertex[3] = {points[corners.index[0]], points[corners.index[1]],
                              points[corners.index[2]]};
    // The corners were copied into a local array, so the indices become 0, 1, 2 while the weights
    // stay those of the hit.
    const float3 p =
        blend3(vertex, {{0, 1, 2}, {corners.weight[0], corners.weight[1], corners.weight[2]}});
    localPosition = p;
    const float3 world = toWorldPoint(instance, p);
    // The offset that lifts new rays off the surface grows with the largest world coordinate and
    // the hit distance, because float rounding grows with them. A largest value of 100 gives about
    // 3.8e-4. The lower limit keeps the offset above zero at the origin.
    const float e = std::max(
        std::max({std::fabs(world.x), std::fabs(world.y), std::fabs(world.z), query.ray.tfar}) *
            3.814688e-6f,
        1e-12f);
    float3 shading = g;
    float3 above = world + g * e;
    float3 below = world - g * e;
    uint32 sideMode = SurfaceHit::kGeometricSides;
    if (normals.empty() || settings.flat) {
        // Both halves of a true quad shade with one normal.
        if (triangles.empty() && quads[primitive].w != quads[primitive].z) {
            shading = normalizeOrAxis(toWorldNormal(instance, quadNormal(quads[primitive])));
            // quadNormal depends only on the polygon's winding, so it may point away from the side
            // the ray came from.
            if (float3::dot(shading, g) < 0) shading = negated(shading);
        }
    } else {
        float3 n[3] = {normals[corners.index[0]], normals[corners.index[1]],
                       normals[corners.index[2]]};
        shading = normalizeOrAxis(toWorldNormal(
            instance,
            blend3(n, {{0, 1, 2}, {corners.weight[0], corners.weight[1], corners.weight[2]}})));
        // The corner normals must turn together with the blended one, since the terminator test
        // and the two origins below use them one by one.
        if (float3::dot(shading, g) < 0) {
            shading = negated(shading);
            for (float3& each : n) each = negated(each);
        }
        // Pull the ray origins off the flat triangle onto the smooth surface its normals
        // describe, so shadow rays do not self-shadow at the terminator.
        const float threshold = triangles.empty() ? 1.75e-5f : 0.0f;
        // Each test asks whether the next corner lies on or below the tangent plane of this one,
        // as on a surface that bulges towards the ray. If one fails, as in a hollow, the plain
        // offsets along g remain. The small positive limit for quads also leaves out flat ones:
        // normals perpendicular to the edges give 0, which passes for triangles but not for quads.
        if (settings.smoothTerminator && float3::dot(vertex[0] - vertex[1], n[0]) >= threshold &&
            float3::dot(vertex[1] - vertex[2], n[1]) >= threshold &&
            float3::dot(vertex[2] - vertex[0], n[2]) >= threshold) {
            float3 upper(0, 0, 0), lower(0, 0, 0);
            for (int k = 0; k < 3; ++k) {
                // d is the height of the hit above the tangent plane at corner k. The weights
                // rebuild p from the corners, so only the normal terms move it: d = -0.1 at weight
                // 0.5 shifts upper by 0.05 along n[k] and leaves lower alone, while a positive d
                // lowers only lower.
                const float d = float3::dot(p - vertex[k], n[k]);
                upper = upper + (vertex[k] - n[k] * std::min(d, 0.0f)) * corners.weight[k];
                lower = lower + (vertex[k] - n[k] * std::max(d, 0.0f)) * corners.weight[k];
            }
            // The small offset is still added after the move, since a corner term with d = 0 gives
            // no distance from the surface.
            above = toWorldPoint(instance, upper) + g * e;
            below = toWorldPoint(instance, lower) - g * e;
            sideMode = SurfaceHit::kShadingSides;
        }
    }

    // This default stays when the mesh has no tangents or the blended one has no usable length.
    float4 tangent(0, 0, 1, 1);
    if (!tangents.empty()) {
        // The UV channel is chosen by the material of the part that was hit, so parts of one mesh
        // can use different tangents; without a material the first channel serves.
        const Material* material = partMaterial(instance, primitive);
        const uint32 channel = material ? resolveUvChannel(instance, *material) : 0;
        float3 direction;
        float sign = 1;
        blendTangent(direction, sign, corners, channel);
        const float3 turned = toWorldDirection(instance, direction);
        const float length = float3::length(turned);
        // Opposing corner tangents can cancel out, and dividing by such a length would give no
        // direction. A NaN length fails this comparison too and keeps the default.
        if (length >= 1e-16f) {
            const float3 unit = turned * (1 / length);
            tangent = float4(unit.x, unit.y, unit.z, sign);
        }
    }
    hit = {world, above, below, g, shading, sideMode};
    // The frame stands on the shading normal, whereas the returned flag refers to the geometric
    // one.
    Frame::fromNormalTangentSign(frame, shading, tangent);
    return front;
}

void Mesh::blendTangent(float3& direction, float& sign, const MeshCorners& corners,
                        uint32 channel) const {
    // The divisor is at least 1, so a mesh without points does not divide by zero. As with UVs,
    // the channels of one point lie side by side.
    const uint64 count = tangents.size() / std::max<uint64>(points.size(), 1);
    // A channel the mesh has no tangents for reads the first.
    const uint64 c = channel < count ? channel : 0;
    direction = float3(0, 0, 0);
    sign = 1;
    for (int k = 0; k < 3; ++k) {
        const float4& t = tangents[corners.index[k] * count + c];
        direction = direction + float3(t.x, t.y, t.z) * corners.weight[k];
        // Three corners that agree keep their sign, as (-1)(-1)(-1) = -1; where they differ, an
        // odd number of -1 gives -1.
        sign *= t.w;
    }
}

void Mesh::positionAt(double3& position, const RayHit& hit, const Ray& ray,
                      const Instance& instance) const {
    if (proxy) return proxy->positionAt(position, hit, ray, instance);
    Surface::positionAt(position, hit, ray, instance);
}

float4& Mesh::tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                        uint32 channel) const {
    if (proxy) return proxy->tangentAt(tangent, hit, transform, channel);
    tangent = float4(0, 0, 1, 1);
    if (tangents.empty()) return tangent;
    float3 t;
    float sign;
    blendTangent(t, sign, cornersAt(hit.primitiveId, hit.u, hit.v), channel);
    // A tangent is a direction, so the rows of the matrix apply as they are and the translation in
    // m[3], m[7] and m[11] is left out. A normal needs the transposed inverse instead, as in
    // throughTransposed.
    const double* m = transform.m;
    const float3 turned(float(m[0] * t.x + m[1] * t.y + m[2] * t.z),
                        float(m[4] * t.x + m[5] * t.y + m[6] * t.z),
                        float(m[8] * t.x + m[9] * t.y + m[10] * t.z));
    const float length = float3::length(turned);
    // A tangent flattened to nothing returns the default (0, 0, 1, 1) set above.
    if (length < 1e-16f) return tangent;
    const float3 unit = turned * (1 / length);
    tangent = float4(unit.x, unit.y, unit.z, sign);
    return tangent;
}

void Mesh::sampleUvs(UvChannels out, const float3& localPoint, const float2& parameter,
                     uint32 primitive) const {
    if (proxy) return proxy->sampleUvs(out, localPoint, parameter, primitive);
    // The primitive and its parameter fix the point fully here; localPoint matters only to a
    // proxy.
    interpolateUvs(out, cornersAt(primitive, parameter.x, parameter.y));
}

void Mesh::prepareRender() {
    if (proxy) proxy->prepareRender();
}

bool Mesh::overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                              bool upper, bool anySide) const {
    // Without a proxy the mesh makes no test and answers true, so it is not ruled out on this
    // ground. The next three queries follow the same rule.
    return !proxy || proxy->overlapsHemisphere(point, normal, instance, upper, anySide);
}

bool Mesh::isInFront(const float3& point, const Instance& instance) const {
    return !proxy || proxy->isInFront(point, instance);
}

bool Mesh::overlapsHemisphereFront(const float3& point, const float3& normal,
                                   const Instance& instance, bool upper) const {
    return !proxy || proxy->overlapsHemisphereFront(point, normal, instance, upper);
}

bool Mesh::spreadFootprint(Footprint& footprint, const float3& point, float spreadCosine,
                           const Instance& instance) const {
    // On the path without a proxy the footprint is not changed, although the answer is true.
    return !proxy || proxy->spreadFootprint(footprint, point, spreadCosine, instance);
}

void Mesh::samplePolygon(float2& coordinates, float3& position, float3& normal,
                         const float2& sample, uint32 polygon) const {
    // This reads quads alone, so the index must name a polygon; a mesh held only in triangles has
    // none.
    const math::Vec4u& q = quads[polygon];
    const float3 &p0 = points[q.x], &p1 = points[q.y], &p2 = points[q.z], &p3 = points[q.w];
    const float s = sample.x, t = sample.y;
    // A polygon whose last two corners coincide is a triangle, sampled uniformly by area.
    if (q.w == q.z || p3 == p2)
        return sampleTriangle(coordinates, position, normal, p0, p1, p2, s, t);
    // The unit square folds along s + t = 1 onto the same two halves as in cornersAt. Both
    // formulas give p1 * s + p3 * t on the fold, so the position is continuous there, while the
    // normal is that of the chosen half.
    if (1 - s - t >= 0) {
        position = p0 * (1 - s - t) + p1 * s + p3 * t;
        normal = triangleNormal(p0, p1, p3);
    } else {
        position = p2 * (s + t - 1) + p3 * (1 - s) + p1 * (1 - t);
        normal = triangleNormal(p2, p3, p1);
    }
    // For a quad the sample is itself the (u, v) pair: passing it to cornersAt yields the same
    // corners and weights.
    coordinates = sample;
}

void Mesh::samplePointOnPolygon(float2& coordinates, float3& position, const float2& sample,
                                uint32 polygon) const {
    float3 unused;
    samplePolygon(coordinates, position, unused, sample, polygon);
}

float Mesh::computePolygonAreas(Vector<float>& areas) const {
    if (quads.empty() || !areas.create(quads.size())) return 0;
    float total = 0;
    for (uint64 i = 0; i < quads.size(); ++i) {
        const math::Vec4u& q = quads[i];
        areas[i] = polygonArea(points[q.x], points[q.y], points[q.z], points[q.w]);
        total += areas[i];
    }
    return total;
}

bool Mesh::computePerFaceNormals(Vector<float3>& faceNormals) const {
    if (!faceNormals.create(quads.size())) {
        logDevError("vFaceNormals.create(%llu) failed",
                    static_cast<unsigned long long>(quads.size()));
        return false;
    }
    // Each step writes only its own element, so the order in which blocks run does not affect the
    // result.
    Geometry::forEachInBlocks(quads.size(), Geometry::kMeshBlock, [&](uint64 i) {
        const float3 n = quadNormal(quads[i]);
        faceNormals[i] = n * (1 / std::sqrt(float3::dot(n, n)));
    });
    return true;
}

float3 Mesh::quadNormal(const math::Vec4u& q) const {
    const float3 &p0 = points[q.x], &p1 = points[q.y], &p2 = points[q.z], &p3 = points[q.w];
    // Each cross product is as long as twice the area of its half, so the larger half counts for
    // more. A unit square gives (0, 0, 1) twice, in sum (0, 0, 2). For a triangle polygon p3
    // equals p2, the second product is zero and the triangle's own normal remains.
    return float3::cross(p1 - p0, p2 - p0) + float3::cross(p2 - p0, p3 - p0);
}

void Mesh::computeBounds() {
    // A filled triangle array replaces the polygons for every query, the box included.
    bounds = triangles.empty() ? boxOfCorners(quads, points) : boxOfCorners(triangles, points);
}

void Mesh::buildEmbreeScene(RTCDevice device) {
    if (proxy) {
        proxy->buildEmbreeScene(device);
        releaseEmbreeScene();
        embreeScene = proxy->embreeScene;
        embreeGeometryId = proxy->embreeGeometryId;
        // The scene has moved to the mesh; clearing the proxy's handles leaves a single holder, so
        // it is not released through both.
        proxy->embreeScene = nullptr;
        proxy->embreeGeometryId = RTC_INVALID_GEOMETRY_ID;
        return;
    }
    // The old scene goes before the check for geometry, so a mesh that has become empty does not
    // keep being traced with its former shape.
    releaseEmbreeScene();
    // Without geometry the surface has no scene, and its instances stay out of the world.
    if (points.empty() || (triangles.empty() && quads.empty())) return;
    embreeScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(embreeScene, RTC_BUILD_QUALITY_HIGH);
    // Robust mode makes the kernel avoid shortcuts that cost accuracy, which helps against rays
    // slipping through the edges shared by neighbouring faces.
    rtcSetSceneFlags(embreeScene, RTC_SCENE_FLAG_ROBUST);
    const bool useTriangles = !triangles.empty();
    RTCGeometry geometry =
        rtcNewGeometry(device, useTriangles ? RTC_GEOMETRY_TYPE_TRIANGLE : RTC_GEOMETRY_TYPE_QUAD);
    // The kernel reads the mesh's own arrays; their spare room covers its reads past the end.
    if (useTriangles)
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                   triangles.data(), 0, sizeof(math::Vec3u), triangles.size());
    else
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4,
                                   quads.data(), 0, sizeof(math::Vec4u), quads.size());
    // Only pointers are handed over: resizing or releasing one of these arrays later leaves the
    // scene reading stale memory until it is built again.
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               points.data(), 0, sizeof(float3), points.size());
    rtcCommitGeometry(geometry);
    embreeGeometryId = rtcAttachGeometry(embreeScene, geometry);
    // Attaching gave the scene its own reference, so dropping this one leaves the geometry owned
    // by the scene alone. The scene commit must come last, as it builds the structure that rays
    // traverse.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(embreeScene);
}

void Mesh::expandPartMaterials(Vector<Material*>& table, Material* fallback) {
    if (proxy) return proxy->expandPartMaterials(table, fallback);
    // At level 0 the polygons are still the node's own and the table already fits them.
    if (settings.appliedLevel == 0) return;
    // The table is indexed by the node's own polygons, which subdivision has replaced here.
    const BufRef buffer =
        vessa_sdk::viewAs(node.input("polygons").asBuffer(false), DataType::Vec4u);
    // The buffer is read below as a plain array of Vec4u, which holds only if its elements are
    // packed without gaps. On failure the table keeps its entries.
    if (buffer.validationError() || buffer.effectiveStride() != sizeof(math::Vec4u)) {
        logError("Mesh %s: its polygons cannot be read to widen the part materials", name.buf());
        return;
    }
    Vector<math::Vec4u> polygons;
    polygons.wrap(static_cast<math::Vec4u*>(buffer.element(0)), buffer.count);
    expandPartTable(table, polygons, settings.appliedLevel);
}

}  // namespace qm::vessa

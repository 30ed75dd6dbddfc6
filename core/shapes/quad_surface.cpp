/*
 * Traces, places and samples a flat rectangular light. Light sampling has two modes chosen by
 * QuadLight::isNear: far points draw uniformly over the area, near points uniformly over the solid
 * angle, and sampleLight and lightPdf have to choose alike for their densities to match. A third
 * path serves footprints: spreadFootprint fills one, and samplePointFrom and pdfFrom use it when
 * it is small against the quad. The light paths read the QuadLightFrame in the instance's light
 * record, which updateLightGeometry has to refill after the size or the placement changes.
 */
#include "core/shapes/quad_surface.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/concentric_disk.h"
#include "core/world/instance.h"

namespace qm::vessa {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The rectangle seen from a point, in the frame's axes with the point at the origin and the
// rectangle at z0 <= 0 (axis z turned toward the point when it lay behind).
struct SphericalRectangle {
    float x0, x1, y0, y1, z0;
    float3 axisZ;
    float b0, b1, k, solidAngle;

    SphericalRectangle(const QuadLightFrame& frame, const float3& point) {
        const float3 d = frame.corners[0] - point;
        x0 = float3::dot(d, frame.axisX);
        x1 = x0 + frame.extentX;
        y0 = float3::dot(d, frame.axisY);
        y1 = y0 + frame.extentY;
        z0 = float3::dot(d, frame.axisZ);
        axisZ = frame.axisZ;
        // Turning z over lets the formulas below assume z0 <= 0. The x and y axes stay, so a
        // sample has to be rebuilt with this struct's axisZ and not with the frame's.
        if (z0 > 0) {
            z0 = -z0;
            axisZ = float3::negate(axisZ);
        }
        const float3 v00(x0, y0, z0), v01(x0, y1, z0), v10(x1, y0, z0), v11(x1, y1, z0);
        // Each normal belongs to the plane through the viewpoint and one edge: n0 to y0, n1 to x1,
        // n2 to y1, n3 to x0.
        const float3 n0 = float3::normalized(float3::cross(v00, v10));
        const float3 n1 = float3::normalized(float3::cross(v10, v11));
        const float3 n2 = float3::normalized(float3::cross(v11, v01));
        const float3 n3 = float3::normalized(float3::cross(v01, v00));
        const auto angle = [](const float3& a, const float3& b) {
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // return NaN; the clamp prevents that.
            return std::acos(std::clamp(-float3::dot(a, b), -1.0f, 1.0f));
        };
        const float g0 = angle(n0, n1), g1 = angle(n1, n2), g2 = angle(n2, n3), g3 = angle(n3, n0);
        b0 = n0.z;
        b1 = n2.z;
        k = kTwoPi - g2 - g3;
        // The four corner angles of a spherical rectangle exceed a full turn by its solid angle. A
        // cube's face seen from the cube's centre has four angles of 2 pi / 3, which leaves 2 pi /
        // 3, a sixth of the sphere.
        const float sum = g0 + g1 + g2 + g3 - kTwoPi;
        // A sum that is not finite becomes 0, which sample and lightPdf both treat as nothing to
        // sample. The max removes small negative sums from rounding.
        solidAngle = std::isfinite(sum) ? std::max(0.0f, sum) : 0.0f;
    }
};

}  // namespace

void Plane::pointAt(const float2& sample, double3& local, float2& parameters) const {
    // On a 2 by 1 quad the sample (0.75, 0.25) lands at (0.5, -0.25).
    local = {width * (sample.x - 0.5), height * (sample.y - 0.5), 0};
    parameters = sample;
}

void QuadLight::set(QuadLightFrame& frame, const math::Mat4f& transform, const math::Mat4f& inverse,
                    const float3 (&corners)[4]) {
    for (int k = 0; k < 4; ++k) frame.corners[k] = transformPoint(transform, corners[k]);
    // Relies on the corner order: corner 1 is corner 0 moved along x, and corner 2 is corner 0
    // moved along y.
    const float3 ex = frame.corners[1] - frame.corners[0], ey = frame.corners[2] - frame.corners[0];
    frame.centre = frame.corners[0] + (ex + ey) * 0.5f;
    frame.extentX = float3::length(ex);
    frame.extentY = float3::length(ey);
    frame.axisX = float3::normalized(ex);
    frame.axisY = float3::normalized(ey);
    frame.axisZ = float3::cross(frame.axisX, frame.axisY);
    if (float3::dot(frame.axisX, normalToWorld(inverse, ex)) < 0)
        frame.axisX = float3::negate(frame.axisX);
    if (float3::dot(frame.axisY, normalToWorld(inverse, ey)) < 0)
        frame.axisY = float3::negate(frame.axisY);
    // The third row of the inverse is the world normal of the local plane z = 0. Under a mirroring
    // transform the cross product points to the other side, and this comparison turns it back to
    // the facing side.
    const float3 plane = float3::normalized({inverse.m[8], inverse.m[9], inverse.m[10]});
    if (float3::dot(frame.axisZ, plane) < 0) frame.axisZ = float3::negate(frame.axisZ);
}

float QuadLight::solidAngle(const QuadLightFrame& frame, const float3& point) {
    return SphericalRectangle(frame, point).solidAngle;
}

float QuadLight::sample(const QuadLightFrame& frame, float3& offset, const float3& point,
                        const float2& u2) {
    const SphericalRectangle r(frame, point);
    if (!(r.solidAngle >= 1e-24f)) return 0;
    // The angle runs from k at u2.x = 0 to g0 + g1 at u2.x = 1, so equal steps of u2.x cut off
    // equal solid angles along x.
    const float au = u2.x * r.solidAngle + r.k;
    const float fu = (std::cos(au) * r.b0 - r.b1) / std::sin(au);
    const float cu =
        std::clamp((fu > 0 ? 1.0f : -1.0f) / std::sqrt(fu * fu + r.b0 * r.b0), -1.0f, 1.0f);
    const float rest = 1 - cu * cu;
    if (!(rest > 0)) return 0;
    // The clamp keeps rounding from placing the sample beyond the edges at x0 and x1.
    const float xu = std::clamp(-(cu * r.z0) / std::sqrt(rest), r.x0, r.x1);
    const float d2 = xu * xu + r.z0 * r.z0, d = std::sqrt(d2);
    // At a fixed x, solid angle is uniform in the sine of the elevation and not in y. With d = 3,
    // y0 = -4 and y1 = 4 the sines are -0.8 and 0.8; u2.y = 1 gives hv = 0.8 and then yv = 3 * 0.8
    // / 0.6 = 4.
    const float h0 = r.y0 / std::sqrt(d2 + r.y0 * r.y0), h1 = r.y1 / std::sqrt(d2 + r.y1 * r.y1);
    const float hv = h0 + u2.y * (h1 - h0);
    // A sine that rounds to 1 would divide by zero, so the sample goes to the edge y1.
    const float yv = hv * hv >= 1 ? r.y1 : d * hv / std::sqrt(1 - hv * hv);
    offset = frame.axisX * xu + frame.axisY * yv + r.axisZ * r.z0;
    return 1 / r.solidAngle;
}

bool QuadLight::isNear(const QuadLightFrame& frame, float totalArea, const float3& point) {
    const float3 d = point - frame.centre;
    // An area of 2 switches at a distance of 8; at exactly 8 the point already counts as far.
    return 32 * totalArea > float3::dot(d, d);
}

void QuadSurface::setSize(float newWidth, float newHeight) {
    // An unchanged size keeps the built scene. NaN never equals itself, so setting a NaN size
    // stores it and marks the surface again on each call.
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    bounds = flatBounds(width / 2, height / 2);
    dirty = true;
}

void QuadSurface::normalsAt(float3& shading, float3& geometric, const RayHit&,
                            const math::Mat4d& inverse) const {
    shading = geometric = narrow(planeNormalOf(inverse));
}

// The pair (u, 1 - v) has to be the one that interactionAt passes, so that both give a hit the
// same UVs.
bool QuadSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                           const Instance& instance, bool wantUvs) const {
    // The front flag is the same that interactionAt reports for the hit.
    return flatFacing(normal, uvs, query, instance, wantUvs, {query.hit.u, 1 - query.hit.v});
}

bool QuadSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                UvChannels uvs, const RTCRayHit& query,
                                const Instance& instance) const {
    const float u = query.hit.u, v = query.hit.v;
    localPosition = float3((u - 0.5f) * width, (v - 0.5f) * height, 0);
    return flatInteraction(hit, frame, uvs, query, instance, localPosition, {u, 1 - v});
}

// Rebuilds the point from u and v in double precision and does not use the ray, so the error of
// the ray's distance does not enter.
void QuadSurface::positionAt(double3& position, const RayHit& hit, const Ray&,
                             const Instance& instance) const {
    double3 local;
    float2 unused;
    pointAt({hit.u, hit.v}, local, unused);
    position = transformPoint(instance.transform, local);
}

bool QuadSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float,
                              const float2& u2) const {
    const LightRecord* record = instance.lightRecord;
    // The area is divided by below. The negated comparison also turns away a NaN area.
    if (!record || !(record->totalArea >= kTinyArea)) return false;
    double3 local;
    pointAt(u2, local, sample.sample);
    sample.position = transformPoint(instance.transform, local);
    sample.normal = narrow(planeNormalOf(instance.inverse));
    sample.pdf = 1.0 / record->totalArea;
    sample.primitive = 0;
    return true;
}

void QuadSurface::computeAreas(Instance& instance) const {
    // The first two columns of the matrix are the world images of local x and y. The cross product
    // of the scaled edges stays right under shear; a 2 by 1 quad stretched by 3 along x has the
    // area 6.
    const double* m = instance.transform.m;
    const double3 ex = double3(m[0], m[4], m[8]) * double(width);
    const double3 ey = double3(m[1], m[5], m[9]) * double(height);
    storeArea(instance, float(double3::length(double3::cross(ex, ey))));
}

bool QuadSurface::usesFootprint(const Footprint* footprint) const {
    // Sizes are compared in local units. On a 2 by 1 quad half sizes of 0.3 give 2.4 < 3 and the
    // footprint is used; 0.4 gives 3.2 and the whole quad is sampled.
    return footprint && footprint->valid &&
           4 * (footprint->halfSize.x + footprint->halfSize.y) < width + height;
}

bool QuadSurface::samplePointFrom(SurfaceSample& sample, const Instance& instance,
                                  const Footprint* footprint, float u1, const float2& u2) const {
    if (!usesFootprint(footprint)) return samplePoint(sample, instance, u1, u2);
    const float2 d = concentricSampleDiskFloat(u2);
    const float x = footprint->centre.x + footprint->halfSize.x * d.x;
    const float y = footprint->centre.y + footprint->halfSize.y * d.y;
    // A draw beyond the quad fails and is not drawn again. The density therefore stays that of the
    // whole footprint, as pdfFrom reports it.
    if (x < -width / 2 || x > width / 2 || y < -height / 2 || y > height / 2) return false;
    // The distance field holds the footprint's world radius, as spreadFootprint stores it, so this
    // is the area of a disc.
    const double footprintArea = M_PI * double(footprint->distance) * footprint->distance;
    if (footprintArea < kTinyArea) return false;
    sample.sample = float2(x, y);
    sample.position = transformPoint(instance.transform, {x, y, 0});
    sample.normal = narrow(planeNormalOf(instance.inverse));
    sample.pdf = 1 / footprintArea;
    sample.primitive = 0;
    return true;
}

double QuadSurface::pdfFrom(const Instance& instance, uint32 primitive,
                            const Footprint* footprint) const {
    if (!usesFootprint(footprint)) return pdfArea(primitive, instance);
    // One over the disc area of samplePointFrom: a radius of 2 has the area 12.57 and the density
    // 0.0796. The two have to change together.
    return 0.3183098861837907 / (double(footprint->distance) * footprint->distance);
}

bool QuadSurface::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float,
                              const float2& u2) const {
    const LightRecord* record = sampledArea(sample);
    if (!record) return false;
    const Instance& instance = *sample.light;
    const QuadLightFrame& frame = record->quad;
    const float3& viewpoint = sample.viewpoint(shadingPoint);
    // Far away the solid angle per unit area hardly varies over the quad, so uniform area sampling
    // is enough.
    if (!QuadLight::isNear(frame, record->totalArea, viewpoint)) {
        double3 local;
        float2 parameters;
        pointAt(u2, local, parameters);
        return connectAreaSample(sample, shadingPoint,
                                 transformPoint(instance.transformF, narrow(local)), frame.axisZ,
                                 parameters);
    }
    // Near the quad the area density varies strongly over it: sample its solid angle.
    float3 offset;
    const float pdf = QuadLight::sample(frame, offset, viewpoint, u2);
    if (!(pdf >= 1e-24f)) return false;
    const float3 position = viewpoint + offset;
    // The solid-angle sample comes as a world position, so its parameters are found by going back
    // to local space: local x = 0.5 on a width of 2 gives 0.75.
    const float3 local = transformPoint(instance.inverseF, position);
    // The pdf is now per solid angle. The flag has to be cleared before connectPoint, since the
    // sample may still carry it from an earlier area sample.
    sample.flags &= ~uint32(LightSample::kAreaDensity);
    return sample.connectPoint(shadingPoint, position, frame.axisZ,
                               {(local.x + width / 2) / width, (local.y + height / 2) / height},
                               pdf, 0);
}

bool QuadSurface::lightPdf(LightSample& sample) const {
    const LightRecord* record = sampledArea(sample);
    if (!record) return false;
    // The same test as in sampleLight, made here from the sample's target.
    if (!QuadLight::isNear(record->quad, record->totalArea, sample.target))
        return areaLightPdf(sample);
    const float solidAngle = QuadLight::solidAngle(record->quad, sample.target);
    if (!(solidAngle >= 1e-24f)) return false;
    sample.flags &= ~uint32(LightSample::kAreaDensity);
    sample.pdf = 1 / solidAngle;
    return true;
}

void QuadSurface::buildEmbreeScene(RTCDevice device) {
    releaseEmbreeScene();
    // Comes after the release, so a size that is not finite also drops the scene of an earlier
    // size.
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    embreeScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(embreeScene, RTC_BUILD_QUALITY_HIGH);
    rtcSetSceneFlags(embreeScene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, 4));
    auto* index = static_cast<uint32*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, 16, 1));
    const float x = width / 2, y = height / 2;
    const float corners[12] = {-x, -y, 0, x, -y, 0, -x, y, 0, x, y, 0};
    std::copy(corners, corners + 12, vertices);
    // This order makes the kernel's u run along x and v along y.
    const uint32 order[4] = {0, 1, 3, 2};
    std::copy(order, order + 4, index);
    rtcCommitGeometry(geometry);
    embreeGeometryId = rtcAttachGeometry(embreeScene, geometry);
    // The scene holds its own reference after the attach, so this gives up the local one without
    // destroying the geometry.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(embreeScene);
}

void QuadSurface::sampleUvs(UvChannels uvs, const float3&, const float2& parameter, uint32) const {
    // Flips v as the hit methods do: the sample (0, 0) at the corner of least x and y gets the UV
    // (0, 1).
    fillUvs(uvs, {parameter.x, 1 - parameter.y});
}

bool QuadSurface::overlapsHemisphere(const float3& point, const float3& normal,
                                     const Instance& instance, bool upper, bool anySide) const {
    const LightRecord* record = instance.lightRecord;
    // The corners tested below come from the light record, so without one there is no overlap. A
    // point behind the quad's plane gets none either, even with anySide set.
    if (!record || !(localZ(instance.inverse, wide(point)) >= 0)) return false;
    if (upper && anySide) return true;
    // Height over a plane is linear across the flat quad, so its extremes lie at corners and
    // testing the four is enough. A corner at height 0 counts for neither half.
    return std::any_of(record->quad.corners, record->quad.corners + 4, [&](const float3& c) {
        const float along = float3::dot(c - point, normal);
        return upper ? along > 0 : !(along >= 0);
    });
}

bool QuadSurface::isInFront(const float3& point, const Instance& instance) const {
    return inFrontOfPlane(point, instance);
}

bool QuadSurface::overlapsHemisphereFront(const float3& point, const float3& normal,
                                          const Instance& instance, bool upper) const {
    return overlapsHemisphere(point, normal, instance, upper, false);
}

bool QuadSurface::spreadFootprint(Footprint& footprint, const float3& point, float spreadCosine,
                                  const Instance& instance) const {
    const double3 p = wide(point);
    const double z = localZ(instance.inverse, p) * instance.axisScale.z;
    const double c = spreadCosine;
    // Sine over cosine times the distance to the plane: a cosine of 0.8 at distance 4 gives 0.6 *
    // 4 / 0.8 = 3. The cosine has to be above 0 and at most 1.
    const double reach = std::sqrt(1 - c * c) * z / c;
    // The world radius is divided by each axis scale to get local half sizes, so a circle in the
    // world may be an ellipse here: 3 over a scale of 2 is 1.5.
    const double hx = reach / instance.axisScale.x, hy = reach / instance.axisScale.y;
    const double3 local = transformPoint(instance.inverse, p);
    const double w = width / 2.0, h = height / 2.0;
    // Tests the footprint's bounding box against the quad. On a miss the footprint is left
    // unwritten, its valid flag included.
    if (local.x + hx < -w || local.x - hx > w || local.y + hy < -h || local.y - hy > h)
        return false;
    footprint.centre = float2(float(local.x), float(local.y));
    footprint.halfSize = float2(float(hx), float(hy));
    footprint.distance = float(reach);
    footprint.valid = true;
    return true;
}

void QuadSurface::updateLightGeometry(Instance& instance) const {
    if (!instance.lightRecord) return;
    const float x = width / 2, y = height / 2;
    // The order has to be the one QuadLight::set reads its edges from.
    const float3 corners[4] = {{-x, -y, 0}, {x, -y, 0}, {-x, y, 0}, {x, y, 0}};
    QuadLight::set(instance.lightRecord->quad, instance.transformF, instance.inverseF, corners);
}

}  // namespace qm::vessa

// Light queries of the quad, disk, polygon and point lights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/shapes/disk_surface.h"
#include "core/shapes/point_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shape_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using testing::PlacedShape;
using testing::placement;

// Checks light sampling against solid angles worked out independently, from closed forms, a
// triangle fan or an outside oracle. PlacedShape joins a shape and a transform into an instance
// with its light record; sampleLight then fills a LightSample from a shading point, and lightPdf,
// asked from that same point, must return the identical density. The mean of inverse densities
// over a million samples ties both calls to the reference angle. Later tests go below that
// interface to the quad's own solid-angle code, its near and far switch, its footprint sampling
// and the hemisphere tests, and end with the point light, which has no area.
constexpr uint32 kBothSides = LightSample::kFrontAllowed | LightSample::kBackAllowed;

// Solid angle of a w by h rectangle seen from height z above its centre. For w = 2, h = 1, z = 1
// the ratio is 2 / sqrt(8 * 5) = 0.316 and the result about 1.287. As z goes to 0 the ratio goes
// to 1 and the result to 2 pi, a full hemisphere. z enters squared, so its sign has no effect.
double onAxisSolidAngle(double w, double h, double z) {
    return 4 * std::asin(w * h / std::sqrt((w * w + 4 * z * z) * (h * h + 4 * z * z)));
}

// The solid angle of a convex world polygon seen from p: its fan of triangles, each by Van
// Oosterom and Strackee's closed form.
double polygonSolidAngle(const std::vector<double3>& corners, const double3& p) {
    double sum = 0;
    // The fan starts at the first corner, so the list must not be empty. One or two corners form
    // no triangle and give 0.
    const double3 a = corners[0] - p;
    // Writing the bound as k + 1 < size avoids subtracting from an unsigned size. n corners give n
    // - 2 triangles: two for a quad, three for a pentagon.
    for (size_t k = 1; k + 1 < corners.size(); ++k) {
        const double3 b = corners[k] - p, c = corners[k + 1] - p;
        const double la = double3::length(a), lb = double3::length(b), lc = double3::length(c);
        // The absolute value makes the winding of the corners irrelevant, so a view from behind
        // adds up the same way. It also means that overlapping triangles would add rather than
        // cancel, hence the need for a convex outline with its corners in order.
        const double triple = std::fabs(double3::dot(a, double3::cross(b, c)));
        // atan2 rather than a plain quotient: for a triangle that covers more than pi steradians
        // the second argument is negative, and atan2 still returns the right half angle between pi
        // / 2 and pi.
        sum += 2 * std::atan2(triple, la * lb * lc + double3::dot(a, b) * lc +
                                          double3::dot(a, c) * lb + double3::dot(b, c) * la);
    }
    return sum;
}

// The placed corners of a regular polygon of `sides` and circumscribed radius r.
std::vector<double3> placedPolygon(const Instance& instance, double r, uint32 sides) {
    std::vector<double3> corners;
    for (uint32 k = 0; k < sides; ++k) {
        // Corner 0 lies on the local x axis, and the outline has to match the one the polygon
        // light uses, or the reference would belong to a rotated shape.
        const double angle = 2 * M_PI * k / sides;
        // Corners are placed one by one, so uneven scales are carried exactly. For a triangle of
        // radius 1 under a scale of 2 in x and a shift of 0.3, corner 0 moves from (1, 0) to (2.3,
        // 0).
        corners.push_back(transformPoint(instance.transform,
                                         double3(r * std::cos(angle), r * std::sin(angle), 0)));
    }
    return corners;
}

// A shading point at x without offsets, facing `normal`.
SurfaceHit shadingPoint(const float3& x, const float3& normal) {
    SurfaceHit hit;
    // With the three points equal, the side a ray leaves from does not move its origin, so a
    // reference solid angle computed at x holds for the samples too.
    hit.point = hit.above = hit.below = x;
    hit.geometricNormal = hit.shadingNormal = normal;
    return hit;
}

// Next-event samples of a placed light from `hit`: the mean of 1 / the solid-angle density,
// failed samples counting 0, which is the light's solid angle when the density is right. Each
// sample's density must be what the density query answers from the same point.
double meanInverseSolidAngleDensity(const Intersector& light, const Instance& instance,
                                    const SurfaceHit& hit) {
    // The fixed seed repeats the same draws on each run, so a result near the tolerance does not
    // come and go.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(0, 1);
    const int count = 1000000;
    double sum = 0;
    int disagreements = 0;
    for (int k = 0; k < count; ++k) {
        LightSample sample;
        sample.light = &instance;
        sample.flags = kBothSides;
        // Drawn in its own statement because the order in which function arguments are evaluated
        // is unspecified, while the braced pair below is evaluated from left to right.
        const float u1 = unit(random);
        if (!light.sampleLight(sample, hit, u1, {unit(random), unit(random)})) continue;
        // Read now because sampling sets this flag according to the density it chose, and both the
        // weight and the later comparison depend on it.
        const bool byArea = sample.flags & LightSample::kAreaDensity;
        // An area density is turned into solid angle by the geometric term, the light's cosine
        // over squared distance. For the quad of area 2 seen on its axis from 9 away, the pdf is
        // 0.5 and the term about 1 / 81, so the weight is near 2 / 81 = 0.0247, close to the true
        // 0.0245.
        sum += byArea ? sample.geometricTerm / sample.pdf : 1 / sample.pdf;
        LightSample query;
        query.light = &instance;
        query.flags = kBothSides;
        // In a density query the target is the point the light is seen from, whereas sampleLight
        // leaves the sampled point on the light in the same field. A fresh LightSample keeps the
        // two uses apart.
        query.target = sample.viewpoint(hit);
        query.lightNormal = hit.sideNormal();
        query.primitive = sample.primitive;
        // lightPdf comes first in the chain because it writes the pdf and flags compared after it.
        // The densities must match exactly, not nearly. Mismatches are counted so that a fault
        // yields one message instead of up to a million.
        disagreements += !light.lightPdf(query) || query.pdf != sample.pdf ||
                         bool(query.flags & LightSample::kAreaDensity) != byArea;
    }
    EXPECT_EQ(disagreements, 0);
    // Divides by the number of attempts, not of successes; otherwise a light that is partly missed
    // would look larger than it is.
    return sum / count;
}

TEST(LightSampling, MeanInverseDensityIsTheSolidAngle) {
    QuadSurface quad;
    quad.setSize(2, 1);
    DiskSurface disk;
    disk.setRadius(1);
    SphereSurface sphere;
    sphere.setRadius(1);
    PolygonalSurface triangle, pentagon, twoSided;
    triangle.setShape(1, 3);
    pentagon.setShape(1.5f, 5);
    // Two sides do not bound a polygon; such a shape is handled as a disk, and its case below
    // expects the disk's closed form.
    twoSided.setShape(1, 2);
    const PlacedShape quadAt(quad, placement(1, 1, 1, 0, 0, 0));
    // A rotation about x with cosine 0.8 and sine 0.6, followed by a shift to (0.5, 0, 1). It
    // keeps lengths, so this exercises a frame that is not aligned with the world axes without
    // changing the quad's size.
    const PlacedShape tiltedQuad(
        quad, math::Mat4d(1, 0, 0, 0.5, 0, 0.8, -0.6, 0, 0, 0.6, 0.8, 1, 0, 0, 0, 1));
    const PlacedShape diskAt(disk, placement(1, 1, 1, 0, 0, 0));
    const PlacedShape sphereAt(sphere, placement(1, 1, 1, 0, 0, 0));
    const PlacedShape triangleAt(triangle, placement(2, 1, 1, 0.3, 0, 0));
    const PlacedShape pentagonAt(pentagon, placement(1, 1, 1, 0, 0, 0));
    const PlacedShape twoSidedAt(twoSided, placement(1, 1, 1, 0, 0, 0));
    // The corners go round the outline in order, as the triangle fan needs. Half extents of 1 and
    // 0.5 match the size of 2 by 1 set above.
    const auto quadCorners = [](const Instance& instance) {
        return std::vector<double3>{transformPoint(instance.transform, double3(-1, -0.5, 0)),
                                    transformPoint(instance.transform, double3(1, -0.5, 0)),
                                    transformPoint(instance.transform, double3(1, 0.5, 0)),
                                    transformPoint(instance.transform, double3(-1, 0.5, 0))};
    };
    // A disk is its polygon of many sides to far below the tolerance.
    const auto diskAngle = [&](const double3& p) {
        // 4096 sides leave out about 4e-7 of the disk's area, against a tolerance of 1e-2.
        return polygonSolidAngle(placedPolygon(diskAt.instance, 1, 4096), p);
    };
    // Light and instance are held by reference, so the shapes and their placements must be
    // declared before the table and outlive it.
    struct Case {
        const char* name;
        const Intersector& light;
        const Instance& instance;
        float3 point;
        double solidAngle;
    };
    // The quad's area is 2, so its switch lies at sqrt(32 * 2) = 8: on the axis, z = 1 takes the
    // solid-angle branch and z = 9 the area branch. For the sphere of radius 1 the squared
    // distance is 1 + 9 = 10, so the squared sine of its cone is 1 / 10 and its solid angle about
    // 0.322.
    const Case cases[] = {
        {"quad on axis, near", quad, quadAt.instance, {0, 0, 1}, onAxisSolidAngle(2, 1, 1)},
        {"quad on axis, far", quad, quadAt.instance, {0, 0, 9}, onAxisSolidAngle(2, 1, 9)},
        {"quad off axis, near",
         quad,
         quadAt.instance,
         {0.7f, -0.4f, 0.8f},
         polygonSolidAngle(quadCorners(quadAt.instance), {0.7, -0.4, 0.8})},
        {"quad off axis, far",
         quad,
         quadAt.instance,
         {3, 2, 8},
         polygonSolidAngle(quadCorners(quadAt.instance), {3, 2, 8})},
        {"tilted quad, near",
         quad,
         tiltedQuad.instance,
         {1, 1, 2.5f},
         polygonSolidAngle(quadCorners(tiltedQuad.instance), {1, 1, 2.5})},
        {"disk on axis", disk, diskAt.instance, {0, 0, 2}, 2 * M_PI * (1 - 2 / std::sqrt(5.0))},
        {"disk off axis", disk, diskAt.instance, {1.5f, 0.5f, 0.7f}, diskAngle({1.5, 0.5, 0.7})},
        {"sphere", sphere, sphereAt.instance, {0, 1, 3}, 2 * M_PI * (1 - std::sqrt(1 - 1 / 10.0))},
        {"triangle",
         triangle,
         triangleAt.instance,
         {0.5f, 0.2f, 1},
         polygonSolidAngle(placedPolygon(triangleAt.instance, 1, 3), {0.5, 0.2, 1})},
        {"pentagon",
         pentagon,
         pentagonAt.instance,
         {-1, 0.5f, 2},
         polygonSolidAngle(placedPolygon(pentagonAt.instance, 1.5, 5), {-1, 0.5, 2})},
        {"two-sided polygon as a disk",
         twoSided,
         twoSidedAt.instance,
         {0, 0, 2},
         2 * M_PI * (1 - 2 / std::sqrt(5.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceHit hit = shadingPoint(c.point, {0, 0, -1});
        // Comparing the ratio with 1 makes the tolerance relative, so a distant quad of 0.02
        // steradians is held to the same one percent as a near one.
        EXPECT_NEAR(meanInverseSolidAngleDensity(c.light, c.instance, hit) / c.solidAngle, 1, 0.01);
    }
}

TEST(LightSampling, QuadSwitchesToSolidAngleWithinThirtyTwoAreas) {
    QuadSurface quad;
    quad.setSize(1, 2);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    const float d = std::sqrt(32 * placed.record.totalArea);  // 8
    // The two distances are 7.992 and 8.008, just inside and just outside the switch.
    for (const auto& [z, byArea] : {std::pair{d * 0.999f, false}, std::pair{d * 1.001f, true}}) {
        SCOPED_TRACE(z);
        const SurfaceHit hit = shadingPoint({0, 0, z}, {0, 0, -1});
        LightSample sample;
        sample.light = &placed.instance;
        sample.flags = kBothSides;
        ASSERT_TRUE(quad.sampleLight(sample, hit, 0, {0.25f, 0.75f}));
        EXPECT_EQ(bool(sample.flags & LightSample::kAreaDensity), byArea);
        EXPECT_EQ(sample.lightNormal, float3(0, 0, 1));
        // Both branches report where on the quad the sample fell.
        EXPECT_NEAR(sample.uv.x, 0.25f, byArea ? 0 : 0.05f);
        // The same light changes its unit of density here: about 32 per steradian just inside the
        // switch, 1 / 2 per unit of area just outside. Reading the pdf without the area flag would
        // therefore be wrong by a large factor.
        const float expected = byArea ? placed.record.inverseArea
                                      : 1 / QuadLight::solidAngle(placed.record.quad, hit.point);
        EXPECT_FLOAT_EQ(sample.pdf, expected);
        // Naming the light and the viewpoint must be enough for the quad's density; normal,
        // primitive and flags keep their defaults.
        LightSample query;
        query.light = &placed.instance;
        query.target = hit.point;
        ASSERT_TRUE(quad.lightPdf(query));
        EXPECT_EQ(query.pdf, sample.pdf);
    }
}

TEST(LightSampling, LightsWithoutAreaOrRecordGiveNoSample) {
    QuadSurface quad;  // 0 by 0
    DiskSurface disk;
    disk.setRadius(1);
    const PlacedShape emptyQuad(quad, placement(1, 1, 1, 0, 0, 0));
    // Built by hand instead of through PlacedShape, so that no light record is attached to it.
    Instance unrecorded(0, vessa_sdk::Path(), 0, &disk, placement(1, 1, 1, 0, 0, 0), nullptr,
                        PartMaterialMap(), 0);
    const SurfaceHit hit = shadingPoint({0, 0, 1}, {0, 0, -1});
    // Three ways to have nothing to sample: an area of 0, an instance without a record, and no
    // instance at all.
    const std::pair<const Intersector*, const Instance*> lights[] = {
        {&quad, &emptyQuad.instance}, {&disk, &unrecorded}, {&disk, nullptr}};
    for (const auto& [light, instance] : lights) {
        LightSample sample;
        sample.light = instance;
        sample.flags = kBothSides;
        EXPECT_FALSE(light->sampleLight(sample, hit, 0.5f, {0.5f, 0.5f}));
        // sampleLight and lightPdf have to refuse together. If one of them answered, a caller
        // weighing the two against each other would use a density for samples that cannot occur.
        sample.target = hit.point;
        EXPECT_FALSE(light->lightPdf(sample));
    }
}

// A directional light's disk stands for a light at infinity: its shadow rays reach past the disk
// without end, where an ordinary disk light's stop at the sampled point.
TEST(LightSampling, ADirectionalDiskSendsShadowRaysWithoutEnd) {
    DiskSurface disk;
    disk.setRadius(1);
    // Not const, because the loop edits the record after placement; the test relies on the
    // instance reading that record and not an earlier copy.
    PlacedShape at(disk, placement(1, 1, 1, 0, 0, 0));
    const SurfaceHit hit = shadingPoint({0, 0, 1}, {0, 0, -1});
    for (const uint32 directional : {0u, 1u}) {
        SCOPED_TRACE(directional);
        at.record.directional = directional;
        LightSample sample;
        sample.light = &at.instance;
        sample.flags = kBothSides;
        ASSERT_TRUE(disk.sampleLight(sample, hit, 0.5f, {0.5f, 0.5f}));
        EXPECT_EQ((sample.flags & LightSample::kUnbounded) != 0, directional == 1);
        RTCRayHit ray;
        sample.toRay(ray, hit);
        // toRay has to carry the flag over into the ray. Stopping at the sampled distance would
        // miss whatever blocks the light beyond the disk.
        EXPECT_EQ(ray.ray.tfar, directional ? LightSample::kUnboundedFar : sample.distance);
    }
}

TEST(QuadLight, OnAxisSolidAngleIsTheClosedForm) {
    QuadSurface quad;
    quad.setSize(2, 1);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    for (float z : {0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(z);
        // The expected values run from about 4.2 steradians at z = 0.25 down to about 0.21 at z =
        // 3, so the fixed tolerance is tried on both large and small angles.
        const float expected = float(onAxisSolidAngle(2, 1, z));
        EXPECT_NEAR(QuadLight::solidAngle(placed.record.quad, {0, 0, z}), expected, 1e-5f);
        // From behind the quad the same solid angle is seen.
        EXPECT_NEAR(QuadLight::solidAngle(placed.record.quad, {0, 0, -z}), expected, 1e-5f);
    }
}

TEST(QuadLight, OffAxisSolidAngleMatchesQuadrature) {
    QuadSurface quad;
    quad.setSize(2, 1.5f);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    TempFolder folder;
    BinaryWriter out(folder / "solid.bin");
    const float3 points[] = {{0.3f, -0.2f, 1}, {2, 1, 0.5f}, {-1.5f, 0.4f, 2}, {0.1f, 3, -1}};
    // Six doubles per point, in the order width, height, x, y, z, computed solid angle. The oracle
    // reads the same layout, so a change here needs one there; the casts keep the fields equally
    // wide.
    for (const float3& p : points)
        out.put(2.0)
            .put(1.5)
            .put(double(p.x))
            .put(double(p.y))
            .put(double(p.z))
            .put(double(QuadLight::solidAngle(placed.record.quad, p)));
    // The file must be complete on disk before the oracle opens it, and a failed write ends the
    // test instead of judging a partial file.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        runOracle(VESSA_SHAPES_TESTDATA, "shape_oracle.py", "solidangle " + (folder / "solid.bin")),
        0);
}

// Solid-angle samples land on the quad, and weighting each by d^2 / (cos A) averages to 1 / S
// exactly when they are uniform in solid angle.
TEST(QuadLight, SamplesAreUniformInSolidAngle) {
    QuadSurface quad;
    quad.setSize(2, 1);
    // Scaling y by 2 makes the quad 2 by 2 in the world, of area 4, in the plane z = 1. Of the
    // points below, the first lies in front of it and the other two behind.
    const PlacedShape placed(quad, placement(1, 2, 1, 0.5, 0, 1));
    const QuadLightFrame& frame = placed.record.quad;
    const float area = placed.record.totalArea;
    for (const float3& p : {float3(0.9f, 0.3f, 1.8f), float3(-1, 1, 0.2f), float3(0.2f, 0, -1)}) {
        SCOPED_TRACE(p.z);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> unit(0, 1);
        double weights = 0;
        float inverseSolidAngle = 0;
        const int count = 1000000;
        for (int k = 0; k < count; ++k) {
            float3 offset;
            // The offset leads from p to the sample, and the return value is the density, 1 / S.
            inverseSolidAngle = QuadLight::sample(frame, offset, p, {unit(random), unit(random)});
            ASSERT_GT(inverseSolidAngle, 0);
            // The bounds are checked in local space, where the half extents stay 1 and 0.5
            // whatever the placement.
            const double3 local = transformPoint(placed.instance.inverse, wide(p + offset));
            ASSERT_NEAR(local.z, 0, 1e-4);
            ASSERT_LE(std::fabs(local.x), 1 + 1e-4);
            ASSERT_LE(std::fabs(local.y), 0.5 + 1e-4);
            const double d2 = float3::dot(offset, offset);
            const double cosine = std::fabs(float3::dot(offset, frame.axisZ)) / std::sqrt(d2);
            // The weight turns the solid-angle density back into area: an element of solid angle
            // is cos / d^2 times one of area, so the mean is 1 / S times the integral of 1 / A
            // over the quad, which is 1 / S.
            weights += d2 / (cosine * area);
        }
        // The density left over from the last draw stands for the whole loop, because it depends
        // on the frame and p and not on the random numbers.
        EXPECT_NEAR(weights / count / inverseSolidAngle, 1, 0.01);
        EXPECT_NEAR(1 / inverseSolidAngle, QuadLight::solidAngle(frame, p), 1e-6f);
    }
}

TEST(QuadLight, NearFarSwitchAtThirtyTwoAreas) {
    QuadSurface quad;
    quad.setSize(1, 2);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    const float d = std::sqrt(32 * placed.record.totalArea);  // 8
    EXPECT_TRUE(QuadLight::isNear(placed.record.quad, placed.record.totalArea, {0, 0, d * 0.999f}));
    // At exactly 8 the squared distance equals 32 areas and the point counts as far, so the limit
    // itself belongs to the area branch.
    EXPECT_FALSE(QuadLight::isNear(placed.record.quad, placed.record.totalArea, {0, 0, d}));
}

TEST(QuadLight, FrameOfAPlacedQuad) {
    QuadSurface quad;
    quad.setSize(2, 4);
    const PlacedShape placed(quad, placement(3, 1, -1, 1, 2, 3));
    const QuadLightFrame& f = placed.record.quad;
    EXPECT_EQ(f.centre, float3(1, 2, 3));
    // Extents are full side lengths after scaling, 2 * 3 and 4 * 1, while the axes below stay unit
    // vectors; the scale must not be applied twice.
    EXPECT_EQ(f.extentX, 6);
    EXPECT_EQ(f.extentY, 4);
    EXPECT_EQ(f.axisX, float3(1, 0, 0));
    EXPECT_EQ(f.axisY, float3(0, 1, 0));
    // The mirrored z axis turns the plane normal, and the frame's z axis with it.
    EXPECT_EQ(f.axisZ, placed.instance.planeNormal);
    EXPECT_EQ(f.axisZ.z, -1);
}

TEST(QuadLight, FootprintTable) {
    QuadSurface quad;
    quad.setSize(4, 4);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    // A cone with a half angle of 45 degrees has a radius equal to its height above the plane,
    // which makes the footprints below easy to follow.
    const float cos45 = std::sqrt(0.5f);
    Footprint footprint;
    // Far to the side the cone of 45 degrees does not reach the quad.
    EXPECT_FALSE(quad.spreadFootprint(footprint, {10, 0, 1}, cos45, placed.instance));
    EXPECT_FALSE(footprint.valid);

    // At height 0.25 above (0.5, 0.5) the footprint is a radius of 0.25: small against the quad.
    ASSERT_TRUE(quad.spreadFootprint(footprint, {0.5f, 0.5f, 0.25f}, cos45, placed.instance));
    EXPECT_NEAR(footprint.distance, 0.25f, 1e-6f);
    EXPECT_NEAR(footprint.halfSize.x, 0.25f, 1e-6f);
    EXPECT_EQ(footprint.centre, float2(0.5f, 0.5f));
    EXPECT_NEAR(quad.pdfFrom(placed.instance, 0, &footprint), 1 / (M_PI * 0.0625), 1e-4);
    SurfaceSample sample;
    // The first number, 0.75, lies halfway from the square's centre to its edge and so maps to
    // half the radius: x = 0.5 + 0.25 * 0.5 = 0.625.
    ASSERT_TRUE(quad.samplePointFrom(sample, placed.instance, &footprint, 0, {0.75f, 0.5f}));
    EXPECT_NEAR(sample.position.x, 0.5 + 0.25 * 0.5, 1e-6);
    EXPECT_NEAR(sample.pdf, 1 / (M_PI * 0.0625), 1e-4);

    // Near the edge a footprint sample can fall outside the quad and fails.
    ASSERT_TRUE(quad.spreadFootprint(footprint, {1.9f, 0, 0.25f}, cos45, placed.instance));
    // The first number, 1, maps to the footprint's rim, x = 1.9 + 0.25 = 2.15, past the quad's
    // edge at 2. Such a draw is lost and not clamped, so the density needs no correction near the
    // edge.
    EXPECT_FALSE(quad.samplePointFrom(sample, placed.instance, &footprint, 0, {1, 0.5f}));

    // A footprint as wide as a quarter of w + h falls back to the whole quad.
    ASSERT_TRUE(quad.spreadFootprint(footprint, {0, 0, 1}, cos45, placed.instance));
    // Half sizes of 1 give 4 * (1 + 1) = 8, which just reaches w + h = 8. The first footprint gave
    // 4 * (0.25 + 0.25) = 2 and stayed in use.
    EXPECT_GE(4 * (footprint.halfSize.x + footprint.halfSize.y), 8);
    EXPECT_DOUBLE_EQ(quad.pdfFrom(placed.instance, 0, &footprint), 1.0 / 16);
    // pdfFrom and samplePointFrom must fall back under the same condition, or the density would
    // describe other samples than those drawn. Here (1, 1) maps to a corner of the whole quad.
    ASSERT_TRUE(quad.samplePointFrom(sample, placed.instance, &footprint, 0, {1, 1}));
    EXPECT_DOUBLE_EQ(sample.pdf, 1.0 / 16);
    EXPECT_NEAR(sample.position.x, 2, 1e-6);
}

TEST(QuadLight, PointOnThePlaneIsInFrontOnlyForTheHemisphereTest) {
    QuadSurface quad;
    quad.setSize(2, 2);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    const float3 onPlane(3, 0, 0), up(0, 0, 1), left(-1, 0, 0);
    EXPECT_FALSE(quad.isInFront(onPlane, placed.instance));
    // The first flag limits the test to the hemisphere around the normal: the quad lies towards
    // -x, so left sees it and right does not, until the flag is cleared.
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, left, placed.instance, true, false));
    EXPECT_FALSE(quad.overlapsHemisphere(onPlane, float3(1, 0, 0), placed.instance, true, false));
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, float3(1, 0, 0), placed.instance, false, false));
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, up, placed.instance, true, true));
    // The normal points straight at the quad, so the rejection comes from the second flag, which
    // also asks for the point to be in front. A point on the plane passes that test above,
    // although isInFront refuses it.
    EXPECT_FALSE(quad.overlapsHemisphere({0, 0, -1}, up, placed.instance, true, true));
    EXPECT_TRUE(quad.overlapsHemisphereFront(onPlane, left, placed.instance, true));
}

TEST(FlatLights, DiskAndPolygonAnswerTheDiskTest) {
    DiskSurface disk;
    disk.setRadius(1);
    PolygonalSurface polygon;
    polygon.setShape(1, 6);
    // The list's type is spelled out because pointers to two different classes give no common type
    // to deduce.
    for (Intersector* light : std::initializer_list<Intersector*>{&disk, &polygon}) {
        // The light lies at z = 2 and faces +z, so z = 3 is in front of it and z = 1 behind.
        const PlacedShape placed(*light, placement(1, 1, 1, 0, 0, 2));
        EXPECT_EQ(placed.record.centre, float3(0, 0, 2));
        EXPECT_EQ(placed.record.normal, float3(0, 0, 1));
        // A floor point below the light sees it only from behind: the light is in front of it
        // when it faces up.
        const float3 floorPoint(0, 0, 3), up(0, 0, 1);
        EXPECT_TRUE(light->isInFront(floorPoint, placed.instance));
        EXPECT_TRUE(
            light->overlapsHemisphere(floorPoint, float3(0, 0, -1), placed.instance, true, false));
        EXPECT_EQ(
            light->overlapsHemisphere(floorPoint, float3(0, 0, -1), placed.instance, true, false),
            light->overlapsHemisphereFront(floorPoint, float3(0, 0, -1), placed.instance, true));
        EXPECT_FALSE(light->overlapsHemisphere({0, 0, 1}, up, placed.instance, true, true));
        EXPECT_FALSE(light->isInFront({0, 0, 1}, placed.instance));
    }
}

TEST(PointLight, SamplesUvsAndHemispheres) {
    PointSurface point;
    EXPECT_TRUE(point.excluded);
    EXPECT_TRUE(point.isPoint());
    const PlacedShape placed(point, placement(1, 1, 1, 1, 2, 3));
    EXPECT_EQ(placed.record.totalArea, 0);
    EXPECT_EQ(placed.record.areas.size(), 0u);

    SurfaceSample sample;
    // The position is both input and output: it holds the viewpoint before the call and the
    // light's position after it. The normal then points from the light to the viewpoint, here
    // straight up.
    sample.position = double3(1, 2, 8);
    ASSERT_TRUE(point.samplePointFrom(sample, placed.instance, nullptr, 0, {0.3f, 0.3f}));
    EXPECT_EQ(sample.position, double3(1, 2, 3));
    EXPECT_EQ(sample.normal, float3(0, 0, 1));
    EXPECT_EQ(sample.pdf, 1.0);
    sample.position = double3(1, 2, 3);
    EXPECT_FALSE(point.samplePointFrom(sample, placed.instance, nullptr, 0, {0.3f, 0.3f}));

    ASSERT_TRUE(point.samplePoint(sample, placed.instance, 0, {0.3f, 0.8f}));
    EXPECT_NEAR(float3::length(sample.normal), 1, 1e-6f);
    // Without a viewpoint a direction over the whole sphere is drawn, its height linear in the
    // second number: 1 - 2 * 0.8 = -0.6.
    EXPECT_NEAR(sample.normal.z, 1 - 2 * 0.8f, 1e-6f);

    float2 uvs[16];
    point.sampleUvs(uvs, {1, 0, 0}, {}, 0);
    EXPECT_EQ(uvs[0], float2(1, 0.5f));
    point.sampleUvs(uvs, {0, 1, 0}, {}, 0);
    EXPECT_EQ(uvs[15], float2(1, 1));

    LightSample light;
    // No light is set here: a point light's density is 1 wherever it stands, and it is marked as
    // an area density so that the geometric term still supplies the falloff.
    EXPECT_TRUE(point.lightPdf(light));
    EXPECT_EQ(light.pdf, 1);
    EXPECT_TRUE(light.flags & LightSample::kAreaDensity);

    // Next-event samples lead from the shading point to the light; from the light's own position
    // (a distance below 1e-24) there is no direction and no sample.
    light.light = &placed.instance;
    // Resetting the flags clears the area flag left by lightPdf, so the check after sampling shows
    // that sampleLight sets it itself.
    light.flags = kBothSides;
    ASSERT_TRUE(point.sampleLight(light, shadingPoint({1, 2, 8}, {0, 0, -1}), 0, {0.3f, 0.3f}));
    EXPECT_EQ(light.target, float3(1, 2, 3));
    EXPECT_EQ(light.lightNormal, float3(0, 0, 1));
    EXPECT_EQ(light.direction, float3(0, 0, -1));
    EXPECT_EQ(light.pdf, 1);
    EXPECT_FLOAT_EQ(light.geometricTerm, 1 / 25.0f);
    EXPECT_TRUE(light.flags & LightSample::kAreaDensity);
    // With the light at the origin z is the distance itself; added to a coordinate such as 3, a
    // value of 1e-20 would be lost in rounding.
    const PlacedShape atOrigin(point, placement(1, 1, 1, 0, 0, 0));
    light.light = &atOrigin.instance;
    for (const auto& [z, samples] :
         {std::pair{0.0f, false}, std::pair{1e-25f, false}, std::pair{1e-20f, true}}) {
        EXPECT_EQ(point.sampleLight(light, shadingPoint({0, 0, z}, {0, 0, -1}), 0, {0.5f, 0.5f}),
                  samples)
            << z;
    }

    // Unlike the quad, the point light answers false once the first flag is cleared, whereas its
    // front variant answers true even then.
    EXPECT_TRUE(point.overlapsHemisphere({0, 0, 0}, {0, 0, 1}, placed.instance, true, false));
    EXPECT_FALSE(point.overlapsHemisphere({0, 0, 0}, {0, 0, 1}, placed.instance, false, false));
    EXPECT_TRUE(point.overlapsHemisphereFront({0, 0, 5}, {0, 0, 1}, placed.instance, false));
}

}  // namespace
}  // namespace qm::vessa

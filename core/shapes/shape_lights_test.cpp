// Light queries of the quad, disk, polygon and point lights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

double onAxisSolidAngle(double w, double h, double z) {
    return 4 * std::asin(w * h / std::sqrt((w * w + 4 * z * z) * (h * h + 4 * z * z)));
}

TEST(QuadLight, OnAxisSolidAngleIsTheClosedForm) {
    QuadSurface quad;
    quad.setSize(2, 1);
    const PlacedShape placed(quad, placement(1, 1, 1, 0, 0, 0));
    for (float z : {0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(z);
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
    for (const float3& p : points)
        out.put(2.0)
            .put(1.5)
            .put(double(p.x))
            .put(double(p.y))
            .put(double(p.z))
            .put(double(QuadLight::solidAngle(placed.record.quad, p)));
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
            inverseSolidAngle = QuadLight::sample(frame, offset, p, {unit(random), unit(random)});
            ASSERT_GT(inverseSolidAngle, 0);
            const double3 local = transformPoint(placed.instance.inverse, wide(p + offset));
            ASSERT_NEAR(local.z, 0, 1e-4);
            ASSERT_LE(std::fabs(local.x), 1 + 1e-4);
            ASSERT_LE(std::fabs(local.y), 0.5 + 1e-4);
            const double d2 = float3::dot(offset, offset);
            const double cosine = std::fabs(float3::dot(offset, frame.axisZ)) / std::sqrt(d2);
            weights += d2 / (cosine * area);
        }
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
    EXPECT_FALSE(QuadLight::isNear(placed.record.quad, placed.record.totalArea, {0, 0, d}));
}

TEST(QuadLight, FrameOfAPlacedQuad) {
    QuadSurface quad;
    quad.setSize(2, 4);
    const PlacedShape placed(quad, placement(3, 1, -1, 1, 2, 3));
    const QuadLightFrame& f = placed.record.quad;
    EXPECT_EQ(f.centre, float3(1, 2, 3));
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
    ASSERT_TRUE(quad.samplePointFrom(sample, placed.instance, &footprint, 0, {0.75f, 0.5f}));
    EXPECT_NEAR(sample.position.x, 0.5 + 0.25 * 0.5, 1e-6);
    EXPECT_NEAR(sample.pdf, 1 / (M_PI * 0.0625), 1e-4);

    // Near the edge a footprint sample can fall outside the quad and fails.
    ASSERT_TRUE(quad.spreadFootprint(footprint, {1.9f, 0, 0.25f}, cos45, placed.instance));
    EXPECT_FALSE(quad.samplePointFrom(sample, placed.instance, &footprint, 0, {1, 0.5f}));

    // A footprint as wide as a quarter of w + h falls back to the whole quad.
    ASSERT_TRUE(quad.spreadFootprint(footprint, {0, 0, 1}, cos45, placed.instance));
    EXPECT_GE(4 * (footprint.halfSize.x + footprint.halfSize.y), 8);
    EXPECT_DOUBLE_EQ(quad.pdfFrom(placed.instance, 0, &footprint), 1.0 / 16);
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
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, left, placed.instance, true, false));
    EXPECT_FALSE(quad.overlapsHemisphere(onPlane, float3(1, 0, 0), placed.instance, true, false));
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, float3(1, 0, 0), placed.instance, false, false));
    EXPECT_TRUE(quad.overlapsHemisphere(onPlane, up, placed.instance, true, true));
    EXPECT_FALSE(quad.overlapsHemisphere({0, 0, -1}, up, placed.instance, true, true));
    EXPECT_TRUE(quad.overlapsHemisphereFront(onPlane, left, placed.instance, true));
}

TEST(FlatLights, DiskAndPolygonAnswerTheDiskTest) {
    DiskSurface disk;
    disk.setRadius(1);
    PolygonalSurface polygon;
    polygon.setShape(1, 6);
    for (Intersector* light : std::initializer_list<Intersector*>{&disk, &polygon}) {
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
    sample.position = double3(1, 2, 8);
    ASSERT_TRUE(point.samplePointFrom(sample, placed.instance, nullptr, 0, {0.3f, 0.3f}));
    EXPECT_EQ(sample.position, double3(1, 2, 3));
    EXPECT_EQ(sample.normal, float3(0, 0, 1));
    EXPECT_EQ(sample.pdf, 1.0);
    sample.position = double3(1, 2, 3);
    EXPECT_FALSE(point.samplePointFrom(sample, placed.instance, nullptr, 0, {0.3f, 0.3f}));

    ASSERT_TRUE(point.samplePoint(sample, placed.instance, 0, {0.3f, 0.8f}));
    EXPECT_NEAR(float3::length(sample.normal), 1, 1e-6f);
    EXPECT_NEAR(sample.normal.z, 1 - 2 * 0.8f, 1e-6f);

    float2 uvs[16];
    point.sampleUvs(uvs, {1, 0, 0}, {}, 0);
    EXPECT_EQ(uvs[0], float2(1, 0.5f));
    point.sampleUvs(uvs, {0, 1, 0}, {}, 0);
    EXPECT_EQ(uvs[15], float2(1, 1));

    LightSample light;
    EXPECT_TRUE(point.lightPdf(light));
    EXPECT_EQ(light.pdf, 1);
    EXPECT_TRUE(light.flags & LightSample::kAreaDensity);

    EXPECT_TRUE(point.overlapsHemisphere({0, 0, 0}, {0, 0, 1}, placed.instance, true, false));
    EXPECT_FALSE(point.overlapsHemisphere({0, 0, 0}, {0, 0, 1}, placed.instance, false, false));
    EXPECT_TRUE(point.overlapsHemisphereFront({0, 0, 5}, {0, 0, 1}, placed.instance, false));
}

}  // namespace
}  // namespace qm::vessa

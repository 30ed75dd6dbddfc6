// The marched quaternion Julia set: the box test, the capped estimate, and hits checked by
// iterating the map in numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/shapes/fractal.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shape_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using testing::missed;
using testing::placement;
using testing::ShapeWorld;

TEST(Fractal, RaysMissingTheBoxNeverEstimate) {
    const Fractal fractal;
    const struct {
        float3 origin, direction;
    } rays[] = {{{3, 0, 0}, {0, 1, 0}},
                {{0, 5, 0}, {0, 1, 0}},
                {{-5, 2.5f, 0}, {1, 0, 0}},
                {{2.01f, 0, 0}, {0, 0, 1}}};
    for (const auto& ray : rays) {
        uint32 evaluations = 0;
        float t;
        float3 normal;
        EXPECT_FALSE(fractal.march(t, normal, ray.origin, ray.direction, &evaluations));
        EXPECT_EQ(evaluations, 0u);
    }
}

TEST(Fractal, MarchInsideTheBoxStartsAtOneThousandth) {
    const Fractal fractal;
    // The box is left 0.0105 ahead: from 0.001 one full step leaves it, from 0 it would take two.
    uint32 evaluations = 0;
    float t;
    float3 normal;
    EXPECT_FALSE(fractal.march(t, normal, {1.9895f, 1.9f, 1.9f}, {1, 0, 0}, &evaluations));
    EXPECT_EQ(evaluations, 1u);
    EXPECT_NEAR(t, 0.011f, 1e-6f);
}

TEST(Fractal, EstimateIsCappedAndNeverNaN) {
    const Fractal fractal;
    EXPECT_EQ(fractal.distance({1.9f, 1.9f, 1.9f}), 0.01f);
    EXPECT_EQ(fractal.distance({-2, 0, 0}), 0.01f);
    // q = 0 at the origin keeps the derivative at 0; a NaN point has no estimate at all.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(fractal.distance({0, 0, 0}), 0.01f);
    EXPECT_EQ(fractal.distance({nan, 0, 0}), 0.01f);
    float t;
    float3 normal;
    uint32 evaluations = 0;
    EXPECT_FALSE(fractal.march(t, normal, {nan, 0, 0}, {0, 0, 1}, &evaluations));
    EXPECT_FALSE(fractal.march(t, normal, {0, 0, -3}, {0, nan, 1}, &evaluations));
    EXPECT_EQ(evaluations, 0u);
}

// A fan of rays from outside: every hit lies in the box with a unit normal, where the estimate
// recomputed in double is below the tolerance.
TEST(Fractal, HitsLieOnTheSet) {
    const Fractal fractal;
    TempFolder folder;
    BinaryWriter out(folder / "fractal.bin");
    int hits = 0;
    constexpr int kFan = 24;
    for (int i = 0; i < kFan; ++i)
        for (int j = 0; j < kFan; ++j) {
            const float3 origin(0, 0, -4);
            const float3 direction = float3::normalized(
                {(i + 0.5f) / kFan * 0.8f - 0.4f, (j + 0.5f) / kFan * 0.8f - 0.4f, 1});
            float t;
            float3 normal;
            uint32 evaluations = 0;
            const bool hit = fractal.march(t, normal, origin, direction, &evaluations);
            EXPECT_LE(evaluations, fractal.marchingSteps + 4);
            if (!hit) continue;
            ++hits;
            EXPECT_NEAR(float3::dot(normal, normal), 1, 1e-5f);
            const float3 p = origin + direction * t;
            const float record[3] = {p.x, p.y, p.z};
            out.put(record, 3);
        }
    ASSERT_TRUE(out.close());
    EXPECT_GT(hits, 10);
    EXPECT_EQ(
        runOracle(VESSA_SHAPES_TESTDATA, "box_oracle.py", "fractal " + (folder / "fractal.bin")),
        0);
}

TEST(Fractal, PlacedSurfaceHitsAndRefusesSampling) {
    ShapeWorld world;
    FractalSurface surface;
    EXPECT_TRUE(surface.update(vessa_sdk::Node()));
    EXPECT_EQ(surface.Surface::bounds.min.x, -2);
    EXPECT_EQ(surface.Surface::bounds.max.z, 2);
    const Instance& instance = world.place(surface, placement(2, 2, 2, 0, 0, 10));
    const RTCRayHit q = world.trace({0, 0, -5}, {0, 0, 1});
    ASSERT_FALSE(missed(q));
    EXPECT_GT(q.ray.tfar, 7);
    EXPECT_LT(q.ray.tfar, 15);
    float3 local;
    SurfaceHit hit;
    Frame frame;
    float2 uvs[16];
    std::fill(uvs, uvs + 16, float2(7, 7));
    surface.interactionAt(local, hit, frame, uvs, q, instance);
    for (const float2& uv : uvs) {
        EXPECT_EQ(uv.x, 0);
        EXPECT_EQ(uv.y, 0);
    }
    EXPECT_NEAR(float3::dot(hit.geometricNormal, hit.geometricNormal), 1, 1e-5f);
    EXPECT_LE(float3::dot(hit.geometricNormal, {0, 0, 1}), 0);
    EXPECT_NEAR(float3::dot(frame.normal, frame.tangent), 0, 1e-5f);
    // The ray's near end is respected strictly: starting past the hit finds a later one or none.
    const RTCRayHit later = world.trace({0, 0, -5}, {0, 0, 1}, q.ray.tfar + 0.01f);
    EXPECT_TRUE(missed(later) || later.ray.tfar > q.ray.tfar);

    SurfaceSample sample;
    EXPECT_FALSE(surface.samplePoint(sample, instance, 0.5f, {0.5f, 0.5f}));
    EXPECT_FALSE(surface.samplePointFrom(sample, instance, nullptr, 0.5f, {0.5f, 0.5f}));
    LightSample light;
    EXPECT_FALSE(surface.sampleLight(light, hit, 0.5f, {0.5f, 0.5f}));
    EXPECT_EQ(surface.pdfArea(0, instance), 0);
}

}  // namespace
}  // namespace qm::vessa

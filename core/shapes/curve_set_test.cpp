// Curve sets traced through the kernel: tubes at their closed-form distances, ribbons that face
// the ray from either side, per-curve UVs and the bounds.
#include "core/shapes/curve_set.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "core/testing/mesh_test_support.h"
#include "core/testing/shape_test_support.h"

namespace qm::vessa {
namespace {

using testing::fill;
using testing::missed;
using testing::placement;
using testing::ShapeWorld;

// Straight curves parallel to z from z = 0 to z = 1 of one radius, one per given (x, y).
void straightCurves(CurveSet& curves, std::initializer_list<float2> feet, float radius) {
    ASSERT_TRUE(curves.curveStarts.create(feet.size()));
    ASSERT_TRUE(curves.controlPoints.create(4 * feet.size()));
    uint32 k = 0;
    for (const float2& foot : feet) {
        curves.curveStarts[k] = 4 * k;
        for (uint32 j = 0; j < 4; ++j)
            curves.controlPoints[4 * k + j] = float4(foot.x, foot.y, j / 3.0f, radius);
        ++k;
    }
    curves.updateBounds();
}

// Rays across a vertical tube of radius 0.1, at heights and offsets from its axis: the first hit
// lies on the cylinder, at t = 5 - sqrt(r^2 - offset^2), facing the ray with the radial normal.
TEST(CurveSet, TubeIsHitAtItsClosedFormDistance) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    straightCurves(curves, {float2(0, 0)}, 0.1f);
    const Instance& instance = world.place(curves, placement(1, 1, 1, 0, 0, 0));
    for (const float2 at : {float2(0, 0.5f), float2(0.05f, 0.3f), float2(-0.08f, 0.7f)}) {
        RTCRayHit q = world.trace(float3(5, at.x, at.y), float3(-1, 0, 0));
        ASSERT_FALSE(missed(q)) << at.x;
        const float depth = std::sqrt(0.01f - at.x * at.x);
        EXPECT_NEAR(q.ray.tfar, 5 - depth, 2e-4f) << at.x;
        float3 normal;
        UvChannels uvs;
        EXPECT_TRUE(curves.facingAt(normal, uvs, q, instance, true));
        EXPECT_NEAR(normal.x, depth / 0.1f, 2e-3f);
        EXPECT_NEAR(normal.y, at.x / 0.1f, 2e-3f);
        EXPECT_NEAR(normal.z, 0, 2e-3f);
        // Without per-curve UVs a tube reports the kernel's (u, v) on every channel.
        EXPECT_EQ(uvs[0], float2(q.hit.u, q.hit.v));
        EXPECT_EQ(uvs[15], uvs[0]);
    }
    EXPECT_TRUE(missed(world.trace(float3(5, 0.2f, 0.5f), float3(-1, 0, 0))));
    EXPECT_TRUE(missed(world.trace(float3(5, 0, 1.2f), float3(-1, 0, 0))));
}

// A ribbon shows its front to every ray, with the normal turned towards the ray's origin.
TEST(CurveSet, FlatCurveFacesTheRayFromEitherSide) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    curves.flat = true;
    straightCurves(curves, {float2(0, 0)}, 0.1f);
    const Instance& instance = world.place(curves, placement(1, 1, 1, 0, 0, 0));
    for (const float3 direction :
         {float3(-1, 0, 0), float3(1, 0, 0), float3(0, 1, 0), float3(-0.6f, -0.8f, 0)}) {
        RTCRayHit q = world.trace(float3::negate(direction) * 5 + float3(0, 0, 0.5f), direction);
        ASSERT_FALSE(missed(q));
        float3 normal;
        UvChannels uvs;
        EXPECT_TRUE(curves.facingAt(normal, uvs, q, instance, false));
        EXPECT_NEAR(float3::dot(normal, direction), -1, 1e-3f);

        float3 local;
        SurfaceHit hit;
        Frame frame;
        EXPECT_TRUE(curves.interactionAt(local, hit, frame, uvs, q, instance));
        EXPECT_NEAR(float3::dot(frame.normal, direction), -1, 1e-3f);
        EXPECT_NEAR(float3::dot(frame.tangent, frame.normal), 0, 1e-5f);
        EXPECT_GT(float3::dot(hit.above - hit.point, float3::negate(direction)), 0);
        EXPECT_EQ(uvs[3], float2(q.hit.v * 0.5f - 0.5f, 1 - q.hit.u));
    }
}

// From inside a tube the ray meets its far wall: the back side, the normal turned to the ray.
TEST(CurveSet, TubeHitFromInsideIsTheBack) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    straightCurves(curves, {float2(0, 0)}, 0.5f);
    const Instance& instance = world.place(curves, placement(1, 1, 1, 0, 0, 0));
    RTCRayHit q = world.trace(float3(0, 0, 0.5f), float3(1, 0, 0));
    ASSERT_FALSE(missed(q));
    EXPECT_NEAR(q.ray.tfar, 0.5f, 2e-3f);
    float3 normal;
    UvChannels uvs;
    EXPECT_FALSE(curves.facingAt(normal, uvs, q, instance, false));
    EXPECT_NEAR(normal.x, -1, 1e-3f);

    float3 local;
    SurfaceHit hit;
    Frame frame;
    EXPECT_FALSE(curves.interactionAt(local, hit, frame, uvs, q, instance));
    EXPECT_NEAR(frame.normal.x, -1, 1e-3f);
    EXPECT_NEAR(local.x, 0.5f, 2e-3f);
}

TEST(CurveSet, PerCurveUvsAreReportedOnEveryChannel) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    straightCurves(curves, {float2(0, 0), float2(0, 2)}, 0.1f);
    fill(curves.curveUvs, {float2(0.25f, 0.5f), float2(0.75f, 0.125f)});
    const Instance& instance = world.place(curves, placement(1, 1, 1, 0, 0, 0));
    for (uint32 k = 0; k < 2; ++k) {
        RTCRayHit q = world.trace(float3(5, 2.0f * k, 0.4f), float3(-1, 0, 0));
        ASSERT_FALSE(missed(q));
        ASSERT_EQ(q.hit.primID, k);
        float3 local;
        SurfaceHit hit;
        Frame frame;
        UvChannels uvs;
        curves.interactionAt(local, hit, frame, uvs, q, instance);
        for (const float2& uv : uvs) EXPECT_EQ(uv, curves.curveUvs[k]);
    }
}

TEST(CurveSet, EmptySetBuildsAndIsNeverHit) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    curves.updateBounds();
    EXPECT_EQ(curves.bounds.min.x, FLT_MAX);
    EXPECT_EQ(curves.bounds.max.z, -FLT_MAX);
    world.place(curves, placement(1, 1, 1, 0, 0, 0));
    EXPECT_TRUE(missed(world.trace(float3(5, 0, 0), float3(-1, 0, 0))));
}

TEST(CurveSet, BoundsGrowByEachPointsRadius) {
    CurveSet curves;
    fill(curves.controlPoints,
         {float4(0, 0, 0, 0.5f), float4(1, 2, 3, 0.25f), float4(-1, 0, 1, 0), float4(0, -2, 0, 1)});
    curves.updateBounds();
    EXPECT_EQ(curves.bounds.min, float3(-1, -3, -1));
    EXPECT_EQ(curves.bounds.max, float3(1.25f, 2.25f, 3.25f));
}

TEST(CurveSet, SampledUvsAndTangent) {
    CurveSet curves;
    UvChannels uvs;
    curves.sampleUvs(uvs, float3(0, 0, 0), float2(0.3f, 0.6f), 0);
    for (const float2& uv : uvs) EXPECT_EQ(uv, float2(0.3f, 0.6f));
    float4 tangent;
    EXPECT_EQ(curves.tangentAt(tangent, RayHit(), math::Mat4d::scale(2, 3, 4), 0),
              float4(1, 0, 0, 1));
}

// Render threads trace and shade the same curves at once; every thread sees what one thread
// alone sees.
TEST(CurveSetConcurrency, ThreadsShareTheCurves) {
    ShapeWorld world("threads=1");
    CurveSet curves;
    curves.flat = true;
    straightCurves(curves, {float2(0, 0), float2(0, 0.5f), float2(0.5f, 0), float2(0.5f, 0.5f)},
                   0.05f);
    const Instance& instance = world.place(curves, placement(1, 1, 1, 0, 0, 0));
    constexpr int kRays = 400;
    const auto shadeAll = [&](std::vector<float>& out) {
        for (int i = 0; i < kRays; ++i) {
            const float y = -0.1f + 0.7f * i / kRays;
            RTCRayHit q = world.trace(float3(5, y, 0.5f), float3(-1, 0, 0.01f));
            float3 local;
            SurfaceHit hit;
            Frame frame;
            UvChannels uvs;
            const bool found = !missed(q);
            if (found) curves.interactionAt(local, hit, frame, uvs, q, instance);
            out.push_back(found ? frame.normal.x + hit.point.y + uvs[0].x : -1);
        }
    };
    std::vector<float> alone;
    shadeAll(alone);
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { shadeAll(result); });
    for (std::thread& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
}  // namespace qm::vessa

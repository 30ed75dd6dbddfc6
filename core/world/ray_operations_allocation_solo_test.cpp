// The operations that run per ray and per light sample on every render thread allocate nothing.
// This program counts every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "core/geometry/frame.h"
#include "core/geometry/surface_hit.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

TEST(RayOperationsAllocation, NoneAllocates) {
    // Without the hook the count would stay at zero and the test would pass whatever the
    // operations did.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    testing::BoxSurface surface;
    surface.bounds = math::Aabbf({-1, -1, -1}, {1, 1, 1});
    testing::PlainMaterial material;
    Instance instance(10, vessa_sdk::Path(), 0, &surface, math::Mat4d::scale(2, 2, 2), &material,
                      {}, 0);
    // The record and its areas are set up before the counted section, since creating the block
    // allocates.
    LightRecord record;
    ASSERT_TRUE(record.areas.create(1));
    record.areas.data()[0] = 2;
    instance.lightRecord = &record;

    SurfaceHit hit;
    // The normal is +z, so `above` lies 0.001 on its side of the origin and `below` as far on the
    // other.
    hit.above = float3(0, 0, 1e-3f);
    hit.below = float3(0, 0, -1e-3f);
    hit.geometricNormal = hit.shadingNormal = float3(0, 0, 1);
    // Volatile, so the store in each pass has to happen and the compiler cannot drop the results
    // that feed it.
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        // The samples, query and frame are built inside the loop, so their constructors count too,
        // as does an allocation made only in the first pass.
        for (int i = 0; i < 100; ++i) {
            LightSample sample;
            sample.flags = LightSample::kFrontAllowed | LightSample::kBackAllowed;
            sample.connectPoint(hit, float3(0, 0, 2), float3(0, 0, -1), float2(), 1, 0);
            float3 direction(0, 0, -1);
            sample.connectDirection(hit, direction, float3(0, 0, 1), float2(), 2, 1, 0);
            SurfaceHit::facing(sample, hit, float3(0, 0, 1), float3(0, 0, -1), float2(), 3, 1, 0);
            RTCRayHit query;
            sample.toRay(query, hit);
            PointTarget{float3(1, 2, 3)}.rayFrom(query, hit.point, hit.geometricNormal, 1e-4f);
            Frame frame;
            Frame::fromNormal(frame, float3(0, 1, 0));
            Frame::fromNormalTangentSign(frame, float3(0, 1, 0), float4(1, 0, 0, -1));
            double3 world;
            // Each pair fits a cosine and a sine: 0.25 + 0.75 is 1 to rounding, and so is 1 + 0.
            frame.toWorld(world, 0.5, 0.8660254, 1, 0);
            float4 tangent;
            surface.tangentForChannel(tangent, RayHit(), instance, material);
            sink = instance.bounds().max.x + float(surface.pdfArea(0, instance)) + tangent.x +
                   float(world.x);
        }
    });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace qm::vessa

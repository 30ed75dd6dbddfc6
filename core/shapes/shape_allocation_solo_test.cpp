// The per-hit and per-sample operations of the analytic shapes allocate nothing. This program
// counts every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "core/testing/shape_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

TEST(ShapeOperationsAllocation, NoneAllocates) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // Worker threads that start while counting would be counted too: build on this thread.
    testing::ShapeWorld world("threads=1");
    const testing::ShapeRow row(world);
    RTCRayHit queries[testing::ShapeRow::kCount];
    for (int k = 0; k < testing::ShapeRow::kCount; ++k) {
        queries[k] = world.trace({-8.0f + 4 * k, 0.1f, 5}, {0, 0, -1});
        ASSERT_FALSE(testing::missed(queries[k]));
    }
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 100; ++i)
            for (int k = 0; k < testing::ShapeRow::kCount; ++k) {
                const Intersector& surface = *row.surfaces[k];
                const Instance& instance = *row.instances[k];
                float3 local, normal;
                SurfaceHit hit;
                Frame frame;
                float2 uvs[16];
                surface.interactionAt(local, hit, frame, uvs, queries[k], instance);
                surface.facingAt(normal, uvs, queries[k], instance, true);
                SurfaceSample sample;
                surface.samplePoint(sample, instance, 0.3f, {0.2f, 0.7f});
                surface.overlapsHemisphere({0, 0, 3}, {0, 0, -1}, instance, true, false);
                // Next-event samples from near and far (the quad's two branches) and their
                // densities.
                for (const float z : {1.0f, 9.0f}) {
                    SurfaceHit from;
                    from.point = from.above = from.below = float3(-8.0f + 4 * k, 0.1f, z);
                    from.geometricNormal = from.shadingNormal = float3(0, 0, -1);
                    LightSample light;
                    light.light = &instance;
                    light.flags = LightSample::kFrontAllowed | LightSample::kBackAllowed;
                    surface.sampleLight(light, from, 0.3f, {0.2f, 0.7f});
                    light.target = from.point;
                    surface.lightPdf(light);
                    sink = light.pdf;
                }
                const RTCRayHit again = world.trace({-8.0f + 4 * k, 0.1f, 5}, {0, 0, -1});
                sink = hit.point.x + normal.z + float(sample.position.x) + again.ray.tfar;
            }
    });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace qm::vessa

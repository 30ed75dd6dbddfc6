// The per-hit and per-sample operations of the analytic shapes allocate nothing. This program
// counts every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;
using testing::placement;

TEST(ShapeOperationsAllocation, NoneAllocates) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    testing::ShapeWorld world;
    SphereSurface sphere;
    sphere.setRadius(1);
    CylinderSurface cylinder;
    cylinder.setSize(1, 2);
    DiskSurface disk;
    disk.setRadius(1);
    QuadSurface quad;
    quad.setSize(1, 1);
    const Intersector* surfaces[] = {&sphere, &cylinder, &disk, &quad};
    const Instance* instances[] = {&world.place(sphere, placement(1, 1, 1, -6, 0, 0)),
                                   &world.place(cylinder, placement(1, 1, 1, -2, 0, 0)),
                                   &world.place(disk, placement(1, 1, 1, 2, 0, 0)),
                                   &world.place(quad, placement(1, 1, 1, 6, 0, 0))};
    RTCRayHit queries[4];
    for (int k = 0; k < 4; ++k) {
        queries[k] = world.trace({-6.0f + 4 * k, 0.1f, 5}, {0, 0, -1});
        ASSERT_FALSE(testing::missed(queries[k]));
    }
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 100; ++i)
            for (int k = 0; k < 4; ++k) {
                float3 local, normal;
                SurfaceHit hit;
                Frame frame;
                float2 uvs[16];
                surfaces[k]->interactionAt(local, hit, frame, uvs, queries[k], *instances[k]);
                surfaces[k]->facingAt(normal, uvs, queries[k], *instances[k], true);
                SurfaceSample sample;
                surfaces[k]->samplePoint(sample, *instances[k], 0.3f, {0.2f, 0.7f});
                surfaces[k]->overlapsHemisphere({0, 0, 3}, {0, 0, -1}, *instances[k], true, false);
                const RTCRayHit again = world.trace({-6.0f + 4 * k, 0.1f, 5}, {0, 0, -1});
                sink = hit.point.x + normal.z + float(sample.position.x) + again.ray.tfar;
            }
    });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace qm::vessa

// The mesh's per-hit and per-sample operations allocate nothing. This program counts every
// allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "core/shapes/mesh.h"
#include "core/testing/mesh_test_support.h"
#include "core/testing/surface_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

// The setup builds a lit, displaced-looking mesh by hand, then repeats a hit, a light sample and
// its density a hundred times inside the counted block.
TEST(MeshAllocation, HitsAndLightSamplesAllocateNothing) {
    // If the counter isn't hooked, a count of zero proves nothing, so the test stops here.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    Mesh mesh;
    testing::fill(mesh.points,
                  {float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0.2f), float3(0, 1, 0)});
    testing::fill(mesh.normals,
                  {float3(0, 0, 1), float3(0, 0.1f, 1), float3(0.1f, 0, 1), float3(0, 0, 1)});
    testing::fill(mesh.uvs, {float2(0, 0), float2(1, 0), float2(1, 1), float2(0, 1)});
    testing::fill(mesh.tangents,
                  {float4(1, 0, 0, 1), float4(1, 0, 0, 1), float4(1, 0, 0, 1), float4(1, 0, 0, 1)});
    testing::fill(mesh.triangles, {math::Vec3u(0, 1, 2), math::Vec3u(0, 2, 3)});
    mesh.settings.smoothTerminator = true;
    testing::PlainMaterial material;
    Instance instance(0, vessa_sdk::Path(), 0, &mesh, math::Mat4d::scale(2, 2, 2), &material, {},
                      0);
    LightRecord record;
    // updateLightGeometry and computeAreas both return without work when the instance has no
    // record, so it is attached first. computeAreas creates the area table, which therefore falls
    // outside the counted block.
    instance.lightRecord = &record;
    mesh.updateLightGeometry(instance);
    mesh.computeAreas(instance);
    // A hit made by hand: the kernel's worker threads would allocate beside the counted work.
    RTCRayHit query = testing::rayQuery(float3(0.3f, 0.6f, 5), float3(0, 0, -1));
    // From a height of 5 straight down, a distance of 5 ends at z = 0. Primitive 1 is the triangle
    // of corners 0, 2 and 3.
    query.ray.tfar = 5;
    query.hit.primID = 1;
    query.hit.u = 0.3f;
    query.hit.v = 0.4f;
    query.hit.Ng_z = -1;

    // Writes to a volatile can't be dropped, so the compiler has to keep the work whose results
    // end here.
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 100; ++i) {
            float3 local;
            SurfaceHit hit;
            Frame frame;
            UvChannels uvs;
            mesh.interactionAt(local, hit, frame, uvs, query, instance);
            LightSample sample;
            sample.light = &instance;
            sample.flags = LightSample::kFrontAllowed | LightSample::kBackAllowed;
            // These lines replace what interactionAt stored, so the light is sampled from a point
            // chosen here and not from the hit.
            hit.point = hit.above = hit.below = float3(0.5f, 0.5f, 0.5f);
            hit.geometricNormal = hit.shadingNormal = float3(0, 0, -1);
            // The first sample runs from 0 to 0.99, so the pick moves through the whole list of
            // candidates.
            mesh.sampleLight(sample, hit, i / 100.0f, float2(0.3f, 0.7f));
            mesh.lightPdf(sample);
            sink = sink + frame.tangent.x + sample.pdf;
        }
    });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace qm::vessa

// The scattering allocates its tables and outputs once per call, never per point: a hundred
// points and a hundred thousand cost the same number of allocations. This program counts every
// allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "core/shapes/mesh.h"
#include "core/testing/mesh_test_support.h"
#include "core/testing/strand_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

TEST(MeshScatterAllocation, AllocationsDoNotGrowWithThePointCount) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    // A quad with leaning vertex normals, so the points take the interpolated-normal path.
    Mesh mesh;
    ASSERT_TRUE(mesh.points.create(4) && mesh.normals.create(4) && mesh.uvs.create(4));
    for (uint32 k = 0; k < 4; ++k) {
        const float x = float(k == 1 || k == 2), y = float(k >= 2);
        mesh.points[k] = float3(x, y, 0.2f * x * y);
        mesh.normals[k] = float3(0.1f * x, 0.1f * y, 1);
        mesh.uvs[k] = float2(x, y);
    }
    testing::fill(mesh.quads, {math::Vec4u(0, 1, 2, 3)});
    testing::InputsNode* node = nullptr;
    const vessa_sdk::Node grass = testing::makeInputsNode(node);
    node->set("maxBlades", 1e9);
    const vessa_sdk::Input maximum = grass.input("maxBlades");

    const auto allocationsFor = [&](double perArea) {
        node->set("density", perArea);
        const vessa_sdk::Input input = grass.input("density");
        Vector<float3> positions;
        Vector<Frame> frames;
        Vector<float2> uvs;
        const long count = qm::testing::allocationsOf(
            [&] { mesh.scatterElements(positions, frames, uvs, input, maximum); });
        EXPECT_GT(positions.size(), perArea * 0.9);
        return count;
    };
    allocationsFor(100);  // first use of the log and its switches
    const long few = allocationsFor(100);
    const long many = allocationsFor(100000);
    EXPECT_EQ(few, many);
    EXPECT_LE(many, 8);
}

}  // namespace
}  // namespace qm::vessa

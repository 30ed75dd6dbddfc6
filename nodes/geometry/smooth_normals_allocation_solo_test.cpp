// A mesh of any size is smoothed with a handful of heap blocks: the buckets of the position table
// lie in one array rather than one small array each, and every motion step reuses the arrays of
// the step before. This program counts every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include <vector>

#include "corelib/testing/allocation_counter_test_support.h"
#include "nodes/testing/mesh_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::allocationsOf;

// The allocations of smoothing a sphere of two motion steps, whose normals are of the wrong
// count at first (so each step also gets a new normals buffer).
long allocationsOfSmoothing(uint32 segments, uint32 rings) {
    Scene scene;
    EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
    Node meshHandle = scene.createNode("mesh");
    Node modifier = scene.createNode("smoothNormals");
    auto* mesh = static_cast<impl::Node*>(meshHandle.impl());
    const MeshBuffers sphere = uvSphere(segments, rings);
    setPolygons(mesh, sphere.polygons);
    setPoints(mesh, 0, sphere.points);
    setPoints(mesh, 1, sphere.points);
    // A node copies the inputs it shares with the other nodes of its type on their first
    // hand-out: those copies are the node model's, made before the smoothing.
    for (auto* node : {mesh, static_cast<impl::Node*>(modifier.impl())})
        for (uint64 i = 0; i < node->inputCount(); ++i) node->inputByIndex(i);
    interfaces::ModifyFlags flags;
    bool modified = false;
    const long allocations =
        allocationsOf([&] { modified = modifier.nodeModify(&flags, meshHandle); });
    EXPECT_TRUE(modified);
    EXPECT_EQ(normalsOf(mesh, 1).size(), sphere.points.size());
    return allocations;
}

TEST(SmoothNormalsAllocation, AHandfulOfBlocksWhateverTheMeshSize) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    const long small = allocationsOfSmoothing(16, 8);      // 240 triangles
    const long large = allocationsOfSmoothing(1000, 251);  // 500,000 triangles
    EXPECT_EQ(large, small);
    // Five arrays of the smoothing and a normals buffer per step; the rest are the node model's
    // names, texts and change records.
    EXPECT_LE(large, 32);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

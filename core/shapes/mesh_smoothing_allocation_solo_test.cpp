// Smoothing that runs out of memory after it has pointed polygon corners at the vertices it is
// about to add must not leave those corners pointing past the points. Every allocation above
// 2 MiB fails in this program, so it runs alone.
#include <gtest/gtest.h>

#include "core/testing/mesh_node_test_support.h"
#include "corelib/testing/allocation_limit_test_support.h"

namespace qm::vessa {
namespace {

// 1000 separate cubes of shared corners, with 16 UV channels: smoothing splits two thirds of
// their corners, and the grown UV array (3 MB) is the first allocation past the limit.
struct ManyCubes : testing::MeshNodeScene {
    ManyCubes() {
        for (uint32 cube = 0; cube < 1000; ++cube) {
            const uint32 first = uint32(points.size());
            for (const float3& p : testing::cubeCorners())
                points.push_back(p + float3(3.0f * float(cube), 0, 0));
            for (const math::Vec4u& f : testing::cubeFaces())
                polygons.emplace_back(first + f.x, first + f.y, first + f.z, first + f.w);
        }
        uvs.assign(points.size() * 16, float2(0.5f, 0.5f));
        store();
    }
};

TEST(MeshSmoothingAllocation, AFailedGrowthLeavesEveryCornerOnAPoint) {
    ManyCubes scene;
    Mesh mesh;
    // The update smooths (the mesh has no normals), fails to grow, and falls back to its inputs.
    ASSERT_TRUE(scene.update(mesh));
    EXPECT_TRUE(mesh.valid);
    EXPECT_EQ(mesh.points.size(), 8000u);
    for (const math::Vec4u& q : mesh.quads)
        for (uint32 v : {q.x, q.y, q.z, q.w}) ASSERT_LT(v, mesh.points.size());
    EXPECT_EQ(mesh.uvs.size(), mesh.points.size() * 16);
}

TEST(MeshSmoothingAllocation, TheFailureItselfReportsFalse) {
    ManyCubes scene;
    Mesh mesh;
    ASSERT_TRUE(scene.update(mesh));
    EXPECT_FALSE(mesh.updateSmoothNormals(0.7f));
}

}  // namespace
}  // namespace qm::vessa

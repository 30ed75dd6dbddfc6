// The displacement field of a mesh's path: its "displacement" input evaluated at surface points,
// moving the mesh's distinct positions.
#include "core/camera/path_displacement.h"

#include <gtest/gtest.h>

#include "core/testing/mesh_node_test_support.h"

namespace qm::vessa {
namespace {

TEST(PathDisplacement, TheInputsValueMovesEveryPositionOfTheMesh) {
    testing::MeshNodeScene scene;
    scene.points = testing::cubeCorners();
    scene.polygons = testing::cubeFaces();
    scene.store();
    ASSERT_TRUE(scene.node["displacement"].setVec3(math::Vec3(0.5, -0.25, 2)));
    Mesh mesh;
    ASSERT_TRUE(scene.update(mesh));
    const std::vector<float3> before(mesh.points.data(), mesh.points.data() + mesh.points.size());
    std::unique_ptr<DisplacementField> field =
        makePathDisplacement(scene.path(), scene.node["displacement"], mesh.bounds);
    ASSERT_NE(field, nullptr);
    mesh.settings.displace = true;
    bool normalsUpdated = false;
    ASSERT_TRUE(mesh.displace(*field, normalsUpdated));
    ASSERT_GE(mesh.points.size(), before.size());
    for (uint64 v = 0; v < before.size(); ++v)
        EXPECT_EQ(mesh.points[v], before[v] + float3(0.5f, -0.25f, 2)) << v;
}

}  // namespace
}  // namespace qm::vessa

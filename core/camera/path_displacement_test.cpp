// The displacement field of a mesh's path: its "displacement" input evaluated at surface points,
// moving the mesh's distinct positions.
#include "core/camera/path_displacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

// The real field, counting its evaluations.
struct CountedField : DisplacementField {
    CountedField(std::unique_ptr<DisplacementField> evaluated, int* count)
        : field(std::move(evaluated)), evaluations(count) {}
    float3 at(const float2* uvs, const float3& position, const Frame& frame) override {
        ++*evaluations;
        return field->at(uvs, position, frame);
    }
    std::unique_ptr<DisplacementField> field;
    int* evaluations;
};

// A displacementMap over a constant texel, its frame from the point's impactInfo: the red 0.25
// times the height 2 moves each of the cube's corners once, by 0.5 along the normal the mesh
// gives that position (the normal of one of its faces, pointing outwards).
TEST(PathDisplacement, ADisplacementMapMovesEachPositionOnceAlongItsNormal) {
    testing::MeshNodeScene scene;
    scene.points = testing::cubeCorners();
    scene.polygons = testing::cubeFaces();
    scene.store();
    vessa_sdk::Node texel = scene.scene.createNode("vectorOp", "texel");
    vessa_sdk::Node impact = scene.scene.createNode("impactInfo", "impact");
    vessa_sdk::Node map = scene.scene.createNode("displacementMap", "map");
    texel["valueA"].setVec3(math::Vec3(0.25, 0.9, 0.9));
    map["height"].setReal(2.0);
    ASSERT_TRUE(map["map"].connect(texel.output("outVec3")));
    ASSERT_TRUE(map["tangentFrame"].connect(impact.output("tangentFrame")));
    ASSERT_TRUE(scene.node["displacement"].connect(map.output("outDisplacement")));
    for (vessa_sdk::Node each : {texel, impact, map}) ASSERT_TRUE(each.nodePrep());
    int evaluations = 0;
    const DisplacementFieldMaker make =
        [&](const vessa_sdk::Path& path, const vessa_sdk::Input& input, const math::Aabbf& bounds) {
            return std::make_unique<CountedField>(makePathDisplacement(path, input, bounds),
                                                  &evaluations);
        };
    Mesh mesh;
    ASSERT_TRUE(scene.update(mesh, false, make));
    EXPECT_EQ(evaluations, 8);
    ASSERT_GE(mesh.points.size(), 8u);
    for (uint64 v = 0; v < mesh.points.size(); ++v) {
        const float3& p = mesh.points[v];
        const float c[3] = {std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
        int moved = 0, kept = 0;
        for (float each : c) {
            moved += std::fabs(each - 1.5f) < 1e-6f;
            kept += std::fabs(each - 1.0f) < 1e-6f;
        }
        EXPECT_TRUE(moved == 1 && kept == 2) << v << ": " << p.x << " " << p.y << " " << p.z;
    }
    for (vessa_sdk::Node each : {texel, impact, map}) scene.scene.removeNode(each);
}

}  // namespace
}  // namespace qm::vessa

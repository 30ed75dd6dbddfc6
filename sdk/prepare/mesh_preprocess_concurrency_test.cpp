#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/prepare/mesh_preprocess.h"
#include "sdk/testing/mesh_test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

using qm::DataType;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;
using qm::vessa_sdk::testing::MeshNode;
using qm::vessa_sdk::testing::SceneFixture;

using MeshPreprocessConcurrency = SceneFixture;

// Meshes of a real scene on every worker of the pool, each listed twice: each gets its tangents
// once. One UV channel each, so that a mesh's own work stays on its worker.
TEST_F(MeshPreprocessConcurrency, EveryMeshOfAListGetsItsTangents) {
    constexpr int kMeshes = 48;
    NodeVector meshes;
    for (int i = 0; i < kMeshes; ++i) {
        const MeshNode m{create("mesh", ("mesh" + std::to_string(i)).c_str())};
        m.polygons({{0, 1, 2, 3}});
        const float z = float(i);
        m.floats(0, "points", DataType::Pos3f, {0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z});
        m.floats(0, "uvs", DataType::Vec2f, {0, 0, 1, 0, 1, 1, 0, 1});
        meshes.push_back(Node(m.node));
    }
    for (int i = 0; i < kMeshes; ++i) meshes.push_back(meshes[i]);
    EXPECT_TRUE(qm::vessa_sdk::preprocessMeshes(meshes, qm::vessa::UpdateFlags{}));
    for (int i = 0; i < kMeshes; ++i) {
        const MeshNode m{static_cast<qm::vessa_sdk::impl::Node*>(meshes[i].impl())};
        EXPECT_EQ(m.floatList(0, "tangents"),
                  (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}))
            << "mesh " << i;
    }
}

// A mesh that fails stops the list: the call reports it, whatever the others did.
TEST_F(MeshPreprocessConcurrency, AFailingMeshFailsTheList) {
    NodeVector meshes;
    for (int i = 0; i < 16; ++i) {
        const MeshNode m{create("mesh", ("mesh" + std::to_string(i)).c_str())};
        m.polygons({{0, 1, 2, 2}});
        // Every fourth mesh has too few points for its polygon.
        m.floats(0, "points", DataType::Pos3f,
                 i % 4 == 0 ? std::vector<float>{0, 0, 0} : std::vector<float>(9, float(i)));
        meshes.push_back(Node(m.node));
    }
    bool done = true;
    qm::testing::consoleOutputOf(
        [&] { done = qm::vessa_sdk::preprocessMeshes(meshes, qm::vessa::UpdateFlags{}); });
    EXPECT_FALSE(done);
}

}  // namespace

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sdk/mesh/mesh_optimizer.h"
#include "sdk/testing/mesh_test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

using qm::DataType;
using qm::math::Vec4u;
using qm::vessa_sdk::Input;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;
using qm::vessa_sdk::SceneObserver;
using qm::vessa_sdk::testing::MeshNode;
using qm::vessa_sdk::testing::SceneFixture;
namespace impl = qm::vessa_sdk::impl;

// Counts the changes of each input by path. The scene calls observers under its observer lock,
// so the workers' calls come one at a time.
class ChangeCounter : public SceneObserver {
public:
    void onInputChanged(Input input) override {
        ++changes[static_cast<const impl::Input*>(input.impl())->path().buf()];
    }
    std::map<std::string, int> changes;
};

using MeshOptimizerConcurrency = SceneFixture;

// 64 meshes of a real scene on all workers, with an observer subscribed: each mesh is handled
// once, by one worker, even when the list names it twice.
TEST_F(MeshOptimizerConcurrency, EachMeshIsHandledOnce) {
    constexpr int kMeshes = 64;
    NodeVector meshes;
    for (int i = 0; i < kMeshes; ++i) {
        const MeshNode m{create("mesh", ("mesh" + std::to_string(i)).c_str())};
        m.polygons({{0, 1, 2, 2}, {3, 2, 1, 1}});
        std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
        for (size_t z = 2; z < points.size(); z += 3) points[z] = float(i);
        m.floats(0, "points", DataType::Pos3f, points);
        meshes.push_back(Node(m.node));
    }
    // Listed twice, a mesh is still handled by one worker only.
    for (int i = 0; i < kMeshes; ++i) meshes.push_back(meshes[i]);
    ChangeCounter counter;
    ASSERT_TRUE(scene.subscribe(&counter));
    EXPECT_TRUE(impl::optimizeMeshes(meshes));
    EXPECT_TRUE(impl::optimizeMeshes(meshes));
    scene.unsubscribe(&counter);
    for (int i = 0; i < kMeshes; ++i) {
        const std::string name = "mesh" + std::to_string(i);
        SCOPED_TRACE(name);
        const MeshNode m{static_cast<impl::Node*>(meshes[i].impl())};
        EXPECT_TRUE(m.optimized());
        EXPECT_EQ(counter.changes[name + ".optimized"], 1);
        EXPECT_EQ(counter.changes[name + ".steps[0].points"], 1);
        EXPECT_EQ(m.floatList(0, "points").size(), 3u * 3);
        EXPECT_EQ(m.floatList(0, "points")[2], float(i));
    }
}

}  // namespace

#include <gtest/gtest.h>
#include <sched.h>
#include <tbb/global_control.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/prepare/mesh_preprocess.h"
#include "sdk/testing/mesh_test_support.h"
#include "sdk/testing/scene_test_support.h"

namespace {

using qm::DataType;
using qm::vessa::testing::processThreadCount;
using qm::vessa::testing::threadCountSettledAt;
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

// Notes, for every change the preprocessing makes to a mesh, the thread making it and how many
// threads the process has then: the pool's workers are alive while they work.
struct WorkerWatch : qm::vessa_sdk::NodeObserver {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int mostThreads = 0;

    void onInputChanged(const qm::vessa_sdk::Input&) override {
        const int count = processThreadCount();
        std::lock_guard hold(mutex);
        threads.insert(std::this_thread::get_id());
        mostThreads = std::max(mostThreads, count);
    }
};

// A list of one mesh starts one worker, and a longer list one per processor the process may run
// on; either way a mesh is changed by one thread only.
TEST_F(MeshPreprocessConcurrency, OneMeshGetsOneWorkerAndMoreMeshesOnePerProcessor) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    // The task scheduler makes its threads when it likes, and lets those of an earlier test's
    // loops go when it likes: they are waited for first, and, held to the calling thread, it
    // makes none while threads are counted.
    tbb::task_scheduler_handle scheduler{tbb::attach{}};
    ASSERT_TRUE(tbb::finalize(scheduler, std::nothrow)) << "the scheduler's threads are gone";
    const tbb::global_control serial(tbb::global_control::max_allowed_parallelism, 1);
    for (const int meshCount : {1, 2}) {
        NodeVector meshes;
        std::vector<std::unique_ptr<WorkerWatch>> watches;
        for (int i = 0; i < meshCount; ++i) {
            const MeshNode m{create("mesh", ("watched" + std::to_string(i)).c_str())};
            m.polygons({{0, 1, 2, 3}});
            m.floats(0, "points", DataType::Pos3f, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
            m.floats(0, "uvs", DataType::Vec2f, {0, 0, 1, 0, 1, 1, 0, 1});
            meshes.push_back(Node(m.node));
            watches.push_back(std::make_unique<WorkerWatch>());
            ASSERT_TRUE(meshes.back().subscribe(watches.back().get()));
        }
        const int before = processThreadCount();
        EXPECT_TRUE(qm::vessa_sdk::preprocessMeshes(meshes, qm::vessa::UpdateFlags{}));
        const int workers = meshCount == 1 ? 1 : processors;
        for (int i = 0; i < meshCount; ++i) {
            meshes[i].unsubscribe(watches[i].get());
            EXPECT_EQ(watches[i]->threads.size(), 1u) << meshCount << " meshes, mesh " << i;
            EXPECT_FALSE(watches[i]->threads.count(std::this_thread::get_id()))
                << "the pool's workers do the work";
            EXPECT_EQ(watches[i]->mostThreads, before + workers) << meshCount << " meshes";
        }
        EXPECT_EQ(threadCountSettledAt(before), before) << "the pool goes with the call";
    }
}

}  // namespace

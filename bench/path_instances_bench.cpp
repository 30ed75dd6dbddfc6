// The instances of one path through an instancer of 10^6 elements: the first pass creates them,
// an unchanged second pass refreshes them in place. The twin is a plain loop of Instance::assign
// over the same matrices, the least a refresh can cost; the second pass should stay within about
// twice that loop, which it can only do with hash lookups of the keys.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace path_instances_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

constexpr uint64 kElements = 1000000;

// A disk under an instancer of kElements translations, with its engine scene.
struct InstancerScene {
    std::vector<math::Mat4f> matrices;
    vessa_sdk::Scene sdk;
    vessa_sdk::Path path;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();

    explicit InstancerScene(uint64 elements = kElements) {
        sdk.loadDefs("load-core-nodes-only");
        sdk.parseDefs(R"({"instancer": {"bases": ["xform"]}})");
        vessa_sdk::Node world = sdk.world(true);
        vessa_sdk::Node instancer = sdk.createNode("instancer", "scatter");
        vessa_sdk::Node disk = sdk.createNode("disk", "disk");
        instancer.parentTo(world);
        disk.parentTo(instancer);
        for (uint64 k = 0; k < elements; ++k)
            matrices.push_back(math::Mat4f::translation(float(k), 0, 0));
        vessa_sdk::Input steps = instancer["steps"];
        vessa_sdk::Input step = steps.inputCount() ? steps[uint64(0)] : steps.appendElement();
        step.createInput("instances", vessa_sdk::AttrType_Buffer)
            .setBuffer(BufRef{matrices.data(), DataType::Mat4f, matrices.size(), 0, 0, false});
        path = world.firstPathTo(disk);
        scene->sdkScene = sdk;
        scene->fullRebuild = false;
        vessa_sdk::NodeVector updated;
        bool success = true;
        scene->surfaceFor(disk, updated, success);
    }
    void pass() {
        UnseenKeys unseen;
        bool success = true;
        scene->addPathInstances(path, unseen, nullptr, {}, false, success);
    }
};

void BM_InstancerFirstPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto built = std::make_unique<InstancerScene>();
        state.ResumeTiming();
        built->pass();
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64(state.iterations() * kElements));
}
BENCHMARK(BM_InstancerFirstPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InstancerUnchangedPass(benchmark::State& state) {
    InstancerScene built;
    built.pass();
    for (auto _ : state) built.pass();
    state.SetItemsProcessed(int64(state.iterations() * kElements));
}
BENCHMARK(BM_InstancerUnchangedPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The twin: assign every instance its transposed matrix, nothing looked up.
void BM_InstanceAssignLoop(benchmark::State& state) {
    InstancerScene built;
    built.pass();
    std::vector<math::Mat4d> placed;
    for (const math::Mat4f& matrix : built.matrices) {
        math::Mat4d wide;
        for (int i = 0; i < 16; ++i) wide.m[i] = matrix.m[i];
        placed.push_back(math::Mat4d::transpose(wide));
    }
    Scene& scene = *built.scene;
    Surface* surface = scene.surfaces[2];
    for (auto _ : state)
        for (uint64 k = 0; k < kElements; ++k)
            scene.instances[10 + k]->assign(surface, placed[k], nullptr, {}, 0x17c);
    state.SetItemsProcessed(int64(state.iterations() * kElements));
}
BENCHMARK(BM_InstanceAssignLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// A geometry update over kUpdateElements instancer instances and one plain disk, every path clean:
// once with the disk's path gone from the visible paths, so its instance is deleted and the rest
// move down one place, beside the same update with nothing removed. Deleting one instance should
// cost about one pass over the list, not a search per instance.
constexpr uint64 kUpdateElements = 100000;

// The instancer scene of kUpdateElements and one plain disk beside it, every instance made by a
// first geometry update.
struct UpdateScene : InstancerScene {
    vessa_sdk::PathVector all, withoutDisk;
    vessa_sdk::Path diskPath;
    Surface* diskSurface = nullptr;

    UpdateScene() : InstancerScene(kUpdateElements) {
        vessa_sdk::Node disk = sdk.createNode("disk", "single");
        disk.parentTo(sdk.world(false));
        scene->fullRebuild = true;
        scene->reserveFixedSlots();
        diskPath = sdk.world(false).firstPathTo(disk);
        all = sdk.paths("geometry", true);
        for (const vessa_sdk::Path& each : all)
            if (each.leaf() != disk) withoutDisk.push_back(each);
        UpdateFlags flags;
        scene->updateGeometry(&flags, all);
        diskSurface = scene->surfaceMap.find(disk)->value;
    }
    // Every path clean, the settings dirty: the update runs and processes no path.
    void update(const vessa_sdk::PathVector& paths) {
        for (vessa_sdk::Node node : sdk.nodes()) node.setDirty(false);
        sdk.settings(true).setDirty(true);
        UpdateFlags flags;
        scene->updateGeometry(&flags, paths);
    }
    void restoreDisk() {
        scene->createInstance(diskPath, diskPath.hash(), diskSurface, math::Mat4d::scale(1, 1, 1),
                              nullptr, {}, false, true);
    }
};

void BM_GeometryUpdateRemovingOnePath(benchmark::State& state) {
    UpdateScene built;
    for (auto _ : state) {
        built.update(built.withoutDisk);
        state.PauseTiming();
        built.restoreDisk();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64(state.iterations() * kUpdateElements));
}
BENCHMARK(BM_GeometryUpdateRemovingOnePath)->Unit(benchmark::kMillisecond);

void BM_GeometryUpdateRemovingNothing(benchmark::State& state) {
    UpdateScene built;
    for (auto _ : state) built.update(built.all);
    state.SetItemsProcessed(int64(state.iterations() * kUpdateElements));
}
BENCHMARK(BM_GeometryUpdateRemovingNothing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace path_instances_bench

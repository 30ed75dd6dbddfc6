// A geometry update over 10^5 instances (an instancer path) and one plain disk, every path clean:
// once with the disk's path gone from the visible paths, so its instance is deleted and the rest
// move down one place, beside the same update with nothing removed. Deleting one instance should
// cost about one pass over the list, not a search per instance.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace {

using namespace qm;
using namespace qm::vessa;

constexpr uint64 kElements = 100000;

struct UpdateScene {
    std::vector<math::Mat4f> matrices;
    vessa_sdk::Scene sdk;
    vessa_sdk::PathVector all, withoutDisk;
    vessa_sdk::Path diskPath;
    Surface* diskSurface = nullptr;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();

    UpdateScene() {
        sdk.loadDefs("load-core-nodes-only");
        sdk.parseDefs(R"({"instancer": {"bases": ["xform"]},
                          "disk": {"bases": ["geometry"], "inputs": {"radius": {"type": "real"}}}})");
        vessa_sdk::Node world = sdk.world(true);
        vessa_sdk::Node instancer = sdk.createNode("instancer", "many");
        vessa_sdk::Node copy = sdk.createNode("disk", "copy");
        vessa_sdk::Node disk = sdk.createNode("disk", "single");
        instancer.parentTo(world);
        copy.parentTo(instancer);
        disk.parentTo(world);
        for (uint64 k = 0; k < kElements; ++k)
            matrices.push_back(math::Mat4f::translation(float(k), 0, 0));
        vessa_sdk::Input steps = instancer["steps"];
        vessa_sdk::Input step = steps.inputCount() ? steps[uint64(0)] : steps.appendElement();
        step.createInput("instances", vessa_sdk::AttrType_Buffer)
            .setBuffer(BufRef{matrices.data(), DataType::Mat4f, matrices.size(), 0, 0, false});
        scene->sdkScene = sdk;
        scene->reserveFixedSlots();
        diskPath = world.firstPathTo(disk);
        all = sdk.paths("geometry", true);
        for (const vessa_sdk::Path& path : all)
            if (path.leaf() != disk) withoutDisk.push_back(path);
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
    state.SetItemsProcessed(int64(state.iterations() * kElements));
}
BENCHMARK(BM_GeometryUpdateRemovingOnePath)->Unit(benchmark::kMillisecond);

void BM_GeometryUpdateRemovingNothing(benchmark::State& state) {
    UpdateScene built;
    for (auto _ : state) built.update(built.all);
    state.SetItemsProcessed(int64(state.iterations() * kElements));
}
BENCHMARK(BM_GeometryUpdateRemovingNothing)->Unit(benchmark::kMillisecond);

}  // namespace

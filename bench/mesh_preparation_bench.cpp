// The mesh furnace's mesh of 10^6 flat triangles without normals (apps/mesh_furnace/mesh_furnace.h,
// built through the public SDK in this process) prepared as a render prepares it: the update
// from its node (the checks of its buffers, the smooth normals it lacks, its bounds), then its
// kernel scene. Each on every thread of the task pool beside the same work on one thread (the
// twin, `threads:1`); the figure to reach is at least 0.7 x the thread count x the one-thread
// rate. A fresh mesh every iteration, so nothing is kept from the one before.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <memory>

#include "apps/mesh_furnace/mesh_furnace.h"
#include "core/geometry/embree.h"
#include "core/shapes/mesh.h"
#include "sdk/api/engine.h"
#include "sdk/api/scene_handle.h"

namespace mesh_preparation_bench {
namespace {

using namespace qm;

struct Furnace {
    vessa_sdk::Engine engine;
    vessa_sdk::Path path;
    RTCDevice device = nullptr;

    Furnace() {
        if (!engine.loadScene(VESSA_FURNACE_SCENE) ||
            !mesh_furnace::replaceSphereByMesh(engine.scene()))
            return;
        vessa_sdk::Scene scene = engine.scene();
        const StringVector meshes = scene.nodeNames("mesh");
        if (meshes.size() != 1) return;
        path = scene.world(false).firstPathTo(scene.findNode(meshes[0]));
        device = rtcNewDevice(nullptr);
    }
};

Furnace& furnace() {
    static auto* made = new Furnace;
    return *made;
}

// Arguments: threads (0 for every thread of the pool); with the kernel scene or without.
void BM_MeshFurnacePreparation(benchmark::State& state) {
    Furnace& f = furnace();
    if (!f.path.leaf() || !f.device) {
        state.SkipWithError("cannot build the mesh furnace");
        return;
    }
    const int threads = state.range(0) > 0 ? int(state.range(0)) : tbb::info::default_concurrency();
    const bool kernelScene = state.range(1) != 0;
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    for (auto _ : state) {
        auto mesh = std::make_unique<vessa::Mesh>();
        if (!mesh->createOrUpdate(f.path, false, {}) || mesh->normals.empty()) {
            state.SkipWithError("the mesh was not prepared");
            return;
        }
        if (kernelScene) mesh->buildEmbreeScene(f.device);
        benchmark::DoNotOptimize(mesh->normals.data());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh_furnace::kTriangles));
}

BENCHMARK(BM_MeshFurnacePreparation)
    ->ArgNames({"threads", "kernel"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace mesh_preparation_bench

// Preparing the engine scene for a render of 10^4 meshes that share 100 point and polygon
// buffers, beside cloning the same scene document: the render copy every render starts from,
// and the least a preparation that touches every node costs.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/scene_preparation.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace engine_prepare_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

constexpr int kMeshes = 10000;
constexpr int kBuffers = 100;

// kMeshes cubes under the world, mesh i viewing buffer pair i % kBuffers.
struct SharedBufferScene {
    std::vector<std::vector<float3>> points;
    std::vector<math::Vec4u> faces{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    vessa_sdk::Scene sdk;

    SharedBufferScene() {
        sdk.loadDefs("load-core-nodes-only");
        for (int b = 0; b < kBuffers; ++b) {
            std::vector<float3>& corners = points.emplace_back();
            for (int i = 0; i < 8; ++i)
                corners.emplace_back(float(b) + (i & 1 ? 1.f : -1.f), i & 2 ? 1.f : -1.f,
                                     i & 4 ? 1.f : -1.f);
        }
        vessa_sdk::Node world = sdk.world(true);
        for (int m = 0; m < kMeshes; ++m) {
            vessa_sdk::Node mesh = sdk.createNode("mesh");
            mesh.parentTo(world);
            std::vector<float3>& corners = points[size_t(m % kBuffers)];
            mesh["polygons"].setBuffer(
                BufRef{faces.data(), DataType::Vec4u, faces.size(), 0, 0, false});
            vessa_sdk::Input steps = mesh["steps"];
            vessa_sdk::Input step = steps.inputCount() ? steps[uint64(0)] : steps.appendElement();
            step["points"].setBuffer(
                BufRef{corners.data(), DataType::Pos3f, corners.size(), 0, 0, false});
        }
    }
};

SharedBufferScene& sharedScene() {
    static SharedBufferScene* scene = new SharedBufferScene;
    return *scene;
}

void BM_PrepareSharedBufferMeshes(benchmark::State& state) {
    const ScopedDeviceConfig plainDevice(nullptr);
    Scene scene;
    scene.sdkScene = sharedScene().sdk;
    for (auto _ : state) {
        // Every pass rebuilds from meshes that changed, as after loading a scene.
        for (vessa_sdk::Node mesh : scene.sdkScene.nodes("mesh")) mesh.setDirty(true);
        benchmark::DoNotOptimize(scene.prepare(1, true));
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_PrepareSharedBufferMeshes)->Unit(benchmark::kMillisecond);

void BM_CloneSharedBufferMeshes(benchmark::State& state) {
    vessa_sdk::Scene& sdk = sharedScene().sdk;
    for (auto _ : state) {
        vessa_sdk::Scene copy = sdk.clone();
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_CloneSharedBufferMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine_prepare_bench

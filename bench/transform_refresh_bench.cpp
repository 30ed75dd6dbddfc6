// The transform-only road over 10^5 mesh instances, each on a path of its own, beside its twin:
// one thread handing every instance its already computed matrix with Instance::setTransform,
// which is all the refresh has to write. The road also reads each path's transform from the node
// model, so it pays for that read in parallel against the twin's bare stores.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace transform_refresh_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

constexpr uint64 kInstances = 100000;

// One mesh placed by kInstances xforms under the world, one instance per path.
struct MovedScene {
    vessa_sdk::Scene sdk;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();

    MovedScene() {
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node world = sdk.world(true);
        vessa_sdk::Node mesh = sdk.createNode("mesh", "shape");
        for (uint64 i = 0; i < kInstances; ++i) {
            vessa_sdk::Node xform = sdk.createNode("xform", ("x" + std::to_string(i)).c_str());
            xform.parentTo(world);
            mesh.parentTo(xform);
            vessa_sdk::Input steps = xform["steps"];
            if (steps.inputCount() == 0) steps.appendElement();
            steps[uint64(0)]["xform"].setMat4(math::Mat4d::translation(double(i), 1, 2));
        }
        scene->sdkScene = sdk;
        scene->fullRebuild = false;
        vessa_sdk::NodeVector updated;
        bool success = true;
        Surface* surface = scene->surfaceFor(mesh, updated, success);
        for (const vessa_sdk::Path& path : world.pathsTo(mesh))
            scene->createInstance(path, path.hash(), surface, math::Mat4d(), nullptr, {}, false,
                                  false);
    }
};

MovedScene& movedScene() {
    static MovedScene* built = new MovedScene;  // set up once for both benchmarks
    return *built;
}

void BM_TransformOnlyRefresh(benchmark::State& state) {
    Scene& scene = *movedScene().scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.refreshTransformsOnly());
    state.SetItemsProcessed(int64(state.iterations() * kInstances));
}
BENCHMARK(BM_TransformOnlyRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: the same matrices, already transposed, stored on one thread.
void BM_SetTransformLoop(benchmark::State& state) {
    Scene& scene = *movedScene().scene;
    std::vector<math::Mat4d> placed;
    for (uint64 i = Scene::kReservedInstances; i < scene.instances.size(); ++i)
        placed.push_back(math::Mat4d::transpose(scene.instances[i]->path.transform()));
    for (auto _ : state)
        for (uint64 i = 0; i < placed.size(); ++i)
            scene.instances[Scene::kReservedInstances + i]->setTransform(placed[i], true);
    state.SetItemsProcessed(int64(state.iterations() * kInstances));
}
BENCHMARK(BM_SetTransformLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace transform_refresh_bench

// The render-world build of 10^5 sphere instances, 10^3 of them emitters, beside its twin: the
// same walk over the instances doing only Instance::bounds, the least any world measure costs.
// The build adds the checks, the light filing and the directional pass, each one more walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <memory>

#include "core/engine/engine_scene.h"
#include "core/world/bsdf_tables.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace render_world_build_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

constexpr uint64 kInstances = 100000;
// kEmitters must divide kInstances for the count to be exact: the constructor gives the light to
// one instance in kInstances / kEmitters = 100. A kEmitters above kInstances would make that step
// 0 and the modulo undefined.
constexpr uint64 kEmitters = 1000;

struct PlainMaterial : Material {
    void prepare() override {}
};
struct PlainEmitter : Emitter {
    void prepare() override {}
};

// The instances are given the addresses of grey and light, so the object has to stay where it was
// built while its scene is in use.
struct InstanceScene {
    vessa_sdk::Scene sdk;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    PlainMaterial grey;
    PlainEmitter light;

    InstanceScene() {
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node ball = sdk.createNode("sphere", "ball");
        ball.parentTo(sdk.world(true));
        scene->sdkScene = sdk;
        vessa_sdk::NodeVector updated;
        bool success = true;
        Surface* surface = scene->surfaceFor(ball, updated, success);
        for (uint64 k = 0; k < kInstances; ++k) {
            math::Mat4d m = math::Mat4d::scale(1, 1, 1);
            // The spheres stand 3 apart in rows of 1000: k = 12345 gives the offsets 345 * 3 =
            // 1035 and 12 * 3 = 36, since k / 1000 is an integer division.
            m.m[3] = double(k % 1000) * 3;
            m.m[7] = double(k / 1000) * 3;
            // k = 0, 100, 200 and so on up to 99900 take the light. The cast gives both branches a
            // common type, which PlainEmitter* and PlainMaterial* lack.
            Material* material =
                k % (kInstances / kEmitters) == 0 ? static_cast<Material*>(&light) : &grey;
            Instance* instance = scene->createInstance(vessa_sdk::Path(), k + 1, surface, m,
                                                       material, {}, true, true);
            instance->flags |= 0x100;
        }
    }
};

void BM_RenderWorldBuild(benchmark::State& state) {
    // The builder returns true without making a table, so it adds no work of its own. Declared
    // before the scene, it also outlives it.
    const ScopedBsdfTableBuilder tables([] { return true; });
    InstanceScene built;
    for (auto _ : state) {
        bool changed = false;
        benchmark::DoNotOptimize(
            built.scene->buildRenderWorld(UpdateFlags({UpdateFlag::Materials}), &changed));
    }
    state.SetItemsProcessed(int64(state.iterations() * kInstances));
}
BENCHMARK(BM_RenderWorldBuild)->Unit(benchmark::kMillisecond);

void BM_InstanceBoundsWalk(benchmark::State& state) {
    InstanceScene built;
    for (auto _ : state) {
        // The box starts inside out, so the first instance's box replaces both corners and no
        // starting value can widen the result.
        math::Aabbf world{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
        for (const Instance* instance : built.scene->instances) {
            if (!instance) continue;
            const math::Aabbf box = instance->bounds();
            world.min =
                math::Vec3f(std::min(world.min.x, box.min.x), std::min(world.min.y, box.min.y),
                            std::min(world.min.z, box.min.z));
            world.max =
                math::Vec3f(std::max(world.max.x, box.max.x), std::max(world.max.y, box.max.y),
                            std::max(world.max.z, box.max.z));
        }
        benchmark::DoNotOptimize(world);
    }
    // Both benchmarks count instances as items, so their rates compare directly.
    state.SetItemsProcessed(int64(state.iterations() * kInstances));
}
BENCHMARK(BM_InstanceBoundsWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace render_world_build_bench

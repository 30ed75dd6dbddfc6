// What a path vertex pays a material: a Lambert's set-up, one sampled continuation and one light
// direction evaluated, beside a bare cosine-weighted hemisphere draw with its cos / pi for a
// second direction (the arithmetic any diffuse lobe pays; the target is within 3x); and the same
// three operations on a blend of three Lambert leaves, beside one Lambert (within 4x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/materials/material_composition.h"
#include "core/materials/material_lambert.h"
#include "core/testing/shading_hit_test_support.h"
#include "sdk/api/scene_handle.h"

namespace materials_bench {
namespace {

using namespace qm;
using namespace qm::vessa;

// Three Lambert leaves of different colours and an unordered blend of them at 30, 30 and 40 %.
struct Materials {
    vessa_sdk::Scene sdk;
    std::vector<std::unique_ptr<MaterialLambert>> leaves;
    MaterialComposition::MaterialMap map;
    std::unique_ptr<MaterialComposition> blend;

    Materials() {
        sdk.loadDefs("load-core-nodes-only");
        vessa_sdk::Node mix = sdk.createNode("blendMaterial", "mix");
        mix.input("mixing").setString("unordered");
        const double opacities[] = {30, 30, 40};
        for (int i = 0; i < 3; ++i) {
            vessa_sdk::Node leaf = sdk.createNode("lambert");
            leaf.input("reflectance").setRgba(math::Rgba(0.2 + 0.3 * i, 0.5, 0.8 - 0.3 * i, 1));
            vessa_sdk::Input element = mix.input("materials").appendElement();
            element.input("material").set(leaf);
            element.input("opacity").setReal(opacities[i]);
            leaves.push_back(std::make_unique<MaterialLambert>(leaf));
            leaves.back()->prepare();
            map.set(leaf, leaves.back().get());
        }
        blend = std::make_unique<MaterialComposition>(mix);
        blend->update(mix, &map);
        blend->prepare();
    }
};

const Materials& materials() {
    static const Materials* made = new Materials;
    return *made;
}

const float3 kView = float3::normalized(float3(0.3f, -0.2f, 1));
const float3 kLight = float3::normalized(float3(-0.4f, 0.5f, 0.7f));

void hitOf(benchmark::State& state, const Material& material) {
    vessa::testing::HitBench hit(material);
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        hit.setUp(kView, random);
        BsdfSample out;
        material.sample(out, random, hit.state());
        MaterialEvaluate list;
        material.evaluate(list, hit.state(), kLight, hit.geometricNormal);
        benchmark::DoNotOptimize(out.pdf);
        benchmark::DoNotOptimize(list.entries[0].pdf);
    }
    state.SetItemsProcessed(state.iterations());
}

void LambertSetupSampleEvaluate(benchmark::State& state) {
    hitOf(state, *materials().leaves[0]);
}
BENCHMARK(LambertSetupSampleEvaluate);

void BareCosineHemisphereDraw(benchmark::State& state) {
    StandardRandomManager random = vessa::testing::seededRandom(7);
    for (auto _ : state) {
        const math::Vec2f u = random.sample2DFloat();
        const float cosTheta = std::sqrt(1 - u.x), sinTheta = std::sqrt(u.x);
        const float phi = 6.2831855f * u.y;
        const float3 direction(std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta);
        benchmark::DoNotOptimize(direction);
        benchmark::DoNotOptimize(cosTheta * 0.31830987f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareCosineHemisphereDraw);

void BlendOfThreeLambertsSetupSampleEvaluate(benchmark::State& state) {
    hitOf(state, *materials().blend);
}
BENCHMARK(BlendOfThreeLambertsSetupSampleEvaluate);

}  // namespace
}  // namespace materials_bench

// The engine's sampling helpers beside their standard twins: both distributions' searches beside
// std::upper_bound on the same tables, simplex noise beside one improved-noise-sized hash walk
// (std::floor of three coordinates), and the digit-table build beside the bare generator draws
// it consumes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "core/sampling/cdf_tree8.h"
#include "core/sampling/digit_tables.h"
#include "core/sampling/distribution1d.h"
#include "core/sampling/simplex_noise.h"
#include "corelib/pcg_rng.h"

namespace sampling_bench {
namespace {

using qm::vessa::CdfTree8;
using qm::vessa::Distribution1d;

constexpr int kDraws = 4096;

// Random weights, a quarter of them 0.
template <class T>
qm::vessa::Vector<T> randomWeights(uint64_t count) {
    qm::vessa::Vector<T> weights;
    weights.create(count);
    qm::PcgRng rng(17);
    for (T& w : weights) w = rng.uniformUInt(4) == 0 ? T(0) : T(rng.uniformFloat());
    return weights;
}

// Runs `draw` on one of a fixed set of random u in [0, 1) per iteration.
template <class Draw>
void runDraws(benchmark::State& state, Draw draw) {
    std::vector<float> draws(kDraws);
    qm::PcgRng rng(23);
    for (float& u : draws) u = rng.uniformFloat();
    size_t k = 0;
    for (auto _ : state) draw(draws[k++ & (kDraws - 1)]);
}

template <class Table, class U>
void sampleOnce(const Table& table, U u) {
    uint32_t index;
    benchmark::DoNotOptimize(table.sample(index, u));
    benchmark::DoNotOptimize(index);
}

void BM_Distribution1dSample(benchmark::State& state) {
    Distribution1d d;
    d.build(randomWeights<float>(uint64_t(state.range(0))));
    runDraws(state, [&](float u) { sampleOnce(d, double(u)); });
}
BENCHMARK(BM_Distribution1dSample)->RangeMultiplier(8)->Range(1 << 10, 1 << 21);

// The standard twin: the same table searched by bisection.
void BM_Distribution1dUpperBound(benchmark::State& state) {
    Distribution1d d;
    d.build(randomWeights<float>(uint64_t(state.range(0))));
    runDraws(state, [&](float u) {
        const float t = float(double(d.sampleLimit) * u);
        benchmark::DoNotOptimize(std::upper_bound(d.cdf.begin(), d.cdf.end(), t));
    });
}
BENCHMARK(BM_Distribution1dUpperBound)->RangeMultiplier(8)->Range(1 << 10, 1 << 21);

const CdfTree8& sharedTree() {
    static const CdfTree8* const tree = [] {
        auto* built = new CdfTree8();
        built->build(randomWeights<double>(CdfTree8::kBins));
        return built;
    }();
    return *tree;
}

void BM_CdfTree8Sample(benchmark::State& state) {
    const CdfTree8& tree = sharedTree();
    runDraws(state, [&](float u) { sampleOnce(tree, u); });
}
BENCHMARK(BM_CdfTree8Sample);

void BM_CdfTree8UpperBound(benchmark::State& state) {
    const CdfTree8& tree = sharedTree();
    runDraws(state, [&](float u) {
        benchmark::DoNotOptimize(
            std::upper_bound(tree.cdf.begin(), tree.cdf.end(), u * tree.total));
    });
}
BENCHMARK(BM_CdfTree8UpperBound);

// Target: under 40 ns a call.
void BM_SimplexNoise3d(benchmark::State& state) {
    qm::PcgRng rng(5);
    float x = rng.uniformFloat() * 100, y = rng.uniformFloat() * 100, z = rng.uniformFloat() * 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::vessa::simplexNoise3d(x, y, z));
        x += 0.37f;
        y += 0.11f;
        z -= 0.23f;
    }
}
BENCHMARK(BM_SimplexNoise3d);

void BM_FloorOfThreeCoordinates(benchmark::State& state) {
    float x = 1.5f, y = 2.5f, z = 3.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::floor(x) + std::floor(y) + std::floor(z));
        x += 0.37f;
        y += 0.11f;
        z -= 0.23f;
    }
}
BENCHMARK(BM_FloorOfThreeCoordinates);

// Target: under 20 ms a build.
void BM_BuildDigitPermutations(benchmark::State& state) {
    auto table = std::make_unique<qm::vessa::DigitTables>();
    for (auto _ : state) {
        qm::vessa::buildDigitPermutations(*table, qm::vessa::kDigitPermutationSeed);
        benchmark::DoNotOptimize(table->entries.data());
    }
    state.SetLabel("target 20 ms");
}
BENCHMARK(BM_BuildDigitPermutations)->Unit(benchmark::kMillisecond);

// The generator draws a build consumes (one per shuffled position of bases 4 to 1619).
void BM_Mt19937_64Draws(benchmark::State& state) {
    std::mt19937_64 generator(qm::vessa::kDigitPermutationSeed);
    constexpr uint64_t kPositions = 1619ull * 1620 / 2 - 6;
    for (auto _ : state)
        for (uint64_t i = 0; i < kPositions; ++i) benchmark::DoNotOptimize(generator());
}
BENCHMARK(BM_Mt19937_64Draws)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sampling_bench

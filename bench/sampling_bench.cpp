// The engine's sampling helpers beside their standard twins: both distributions' searches beside
// std::upper_bound on the same tables, simplex noise beside one improved-noise-sized hash walk
// (std::floor of three coordinates), the digit-table build beside the bare generator draws it
// consumes, a path's sample pairs beside pairs of bare PCG32 outputs, a colour's reflectance
// spectrum beside the plain multiply-adds of the basis, and the wavelength sets' build beside
// filling their block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/sampling/cdf_tree8.h"
#include "core/sampling/digit_tables.h"
#include "core/sampling/distribution1d.h"
#include "core/sampling/korvel_random_manager.h"
#include "core/sampling/simplex_noise.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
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

// Target: under 10 ns a call. A camera sample walks the dimensions in pairs from 0: over the first
// 16 (the small bases, whose indices take the most blocks), 64, or all 256 (whose 255
// specialised lookups no longer fit the instruction cache together).
void BM_KorvelSample2D(benchmark::State& state) {
    auto tables = std::make_unique<qm::vessa::HaltonTables>();
    qm::vessa::buildDigitPermutations(tables->digits, qm::vessa::kDigitPermutationSeed);
    qm::vessa::KorvelRandomManager<256> manager;
    manager.tables = tables.get();
    manager.sampleIndex = 1234567;
    for (auto _ : state) {
        if (manager.dimension >= uint32_t(state.range(0))) {
            manager.dimension = 0;
            manager.sampleIndex += 7919;
        }
        benchmark::DoNotOptimize(manager.sample2D());
    }
    state.SetLabel("target 10 ns");
}
BENCHMARK(BM_KorvelSample2D)->Arg(16)->Arg(64)->Arg(256);

// The twin: two bare generator outputs.
void BM_PcgUniformUIntPair(benchmark::State& state) {
    qm::PcgRng rng = qm::vessa::kRandomManagerStream.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rng.uniformUInt());
        benchmark::DoNotOptimize(rng.uniformUInt());
    }
}
BENCHMARK(BM_PcgUniformUIntPair);

// Target: within 1.2 times its twin.
void BM_RgbToReflectance256(benchmark::State& state) {
    float out[qm::vessa::kSpectralBins];
    qm::math::Vec3f rgb(0.8f, 0.4f, 0.2f);
    for (auto _ : state) {
        qm::vessa::rgbToReflectance256(out, rgb);
        benchmark::DoNotOptimize(out);
        rgb.x = 1.0f - rgb.x;
    }
    state.SetLabel("target 1.2x the plain loop");
}
BENCHMARK(BM_RgbToReflectance256);

// The twin: the basis' multiply-adds alone, without the guards and the clamp.
void BM_ThreeBy256MultiplyAdd(benchmark::State& state) {
    float out[qm::vessa::kSpectralBins];
    qm::math::Vec3f rgb(0.8f, 0.4f, 0.2f);
    const auto& basis = qm::vessa::reflectanceBasis;
    for (auto _ : state) {
        for (uint32_t k = 0; k < qm::vessa::kSpectralBins; ++k)
            out[k] = basis[0][k] * rgb.x + basis[1][k] * rgb.y + basis[2][k] * rgb.z;
        benchmark::DoNotOptimize(out);
        rgb.x = 1.0f - rgb.x;
    }
}
BENCHMARK(BM_ThreeBy256MultiplyAdd);

// Target: under 5 ms a build (of a reused block, as a solver's first render builds it).
void BM_WavelengthSetsBuild(benchmark::State& state) {
    const qm::vessa::SpectralTable table(qm::vessa::SpectralTable::kCie1964);
    qm::vessa::WavelengthSets sets;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sets.build(table.cmf, 0));
        benchmark::DoNotOptimize(sets.data());
    }
    state.SetLabel("target 5 ms");
}
BENCHMARK(BM_WavelengthSetsBuild)->Unit(benchmark::kMillisecond);

// The twin: filling the same 3.4 MB of records with one value.
void BM_WavelengthSetBlockFill(benchmark::State& state) {
    std::vector<qm::vessa::WavelengthSet> block(qm::vessa::WavelengthSets::kCount);
    qm::vessa::WavelengthSet value{};
    for (auto _ : state) {
        value.wavelength[0] += 1;
        std::fill(block.begin(), block.end(), value);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_WavelengthSetBlockFill)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sampling_bench

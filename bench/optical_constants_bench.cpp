// The largest built-in curve, brass's 611 refractive-index pairs, by name (up to 37 name
// comparisons, one allocation and one block copy) beside a memcpy of as many pairs into a fresh
// vector: the lookup should stay within 1.5x of the copy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "nodes/spectral/optical_constants.h"

namespace optical_constants_bench {
namespace {

using qm::vessa_sdk::nodes::Spectrum;

void BM_RefractiveIndexOfBrassByName(benchmark::State& state) {
    const qm::String name("brass");
    for (auto _ : state) {
        Spectrum curve = qm::vessa_sdk::nodes::complexIorNTable(name);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_RefractiveIndexOfBrassByName);

void BM_MemcpyOf611PairsIntoAFreshVector(benchmark::State& state) {
    const Spectrum source = qm::vessa_sdk::nodes::complexIorNTable(qm::String("brass"));
    for (auto _ : state) {
        Spectrum curve(source.size(), false, {});
        std::memcpy(curve.data(), source.data(), source.size() * sizeof(source.data()[0]));
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_MemcpyOf611PairsIntoAFreshVector);

}  // namespace
}  // namespace optical_constants_bench

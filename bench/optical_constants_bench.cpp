// The largest built-in curve, brass's 611 refractive-index pairs, by name (up to 37 name
// comparisons, one allocation and one block copy) beside a memcpy of as many pairs into a fresh
// vector: the lookup should stay within 1.5x of the copy. The same memcpy from the stored pairs
// themselves tells a slow name search from a slow copy out of the table's address: the library
// function's copy has been seen to depend on where the link put the table.
#include <benchmark/benchmark.h>

#include <cstring>

#include "nodes/spectral/optical_constants.h"
#include "nodes/spectral/optical_constants_table.h"

namespace optical_constants_bench {
namespace {

using qm::vessa_sdk::nodes::kRefractiveIndexCurves;
using qm::vessa_sdk::nodes::OpticalConstantCurve;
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

void BM_MemcpyOfTheStoredBrassPairsIntoAFreshVector(benchmark::State& state) {
    const OpticalConstantCurve& brass = kRefractiveIndexCurves[1];
    for (auto _ : state) {
        Spectrum curve(uint64_t(brass.count), false, {});
        std::memcpy(curve.data(), brass.pairs, uint64_t(brass.count) * sizeof(brass.pairs[0]));
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_MemcpyOfTheStoredBrassPairsIntoAFreshVector);

}  // namespace
}  // namespace optical_constants_bench

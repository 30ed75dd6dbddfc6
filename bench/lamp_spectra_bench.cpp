// A lamp preset lookup of the last name in the table (70 name comparisons and one copy) beside
// copying the same 101 pairs into a fresh vector: the lookup should stay within 3x of the copy.
#include <benchmark/benchmark.h>

#include "nodes/spectral/lamp_spectra.h"
#include "nodes/spectral/lamp_spectra_table.h"

namespace lamp_spectra_bench {
namespace {

using qm::vessa_sdk::nodes::kLampSpectrumCount;
using qm::vessa_sdk::nodes::kLampSpectrumNames;
using qm::vessa_sdk::nodes::Spectrum;

void BM_LampPresetLookupOfTheLastName(benchmark::State& state) {
    const qm::String name(kLampSpectrumNames[kLampSpectrumCount - 1].data());
    for (auto _ : state) {
        Spectrum curve = qm::vessa_sdk::nodes::lampSpdPreset(name);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_LampPresetLookupOfTheLastName);

void BM_CopyOf101PairsIntoAFreshVector(benchmark::State& state) {
    const Spectrum source = qm::vessa_sdk::nodes::lampSpdPreset(
        qm::String(kLampSpectrumNames[kLampSpectrumCount - 1].data()));
    for (auto _ : state) {
        Spectrum curve(source.begin(), source.end());
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_CopyOf101PairsIntoAFreshVector);

}  // namespace
}  // namespace lamp_spectra_bench

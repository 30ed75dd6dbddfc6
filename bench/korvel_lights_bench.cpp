// Light selection at one path vertex over tables of 1, 64 and 65 lights: one light is the
// floor, 64 the most that are each tested and stratified, 65 the first table drawn uniformly.
// The lights answer their tests and samples at once, so the figures are the selection's own.
#include <benchmark/benchmark.h>

#include "core/solvers/korvel/light_selection.h"
#include "core/testing/light_selection_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa::korvel_lights_bench {
namespace {

using korvel::cpu::LightSample;

void selectionPerVertex(benchmark::State& state) {
    testing::LightRig rig(uint32(state.range(0)));
    const korvel::cpu::LightTable table = rig.table();
    SurfaceHit point;
    point.geometricNormal = point.shadingNormal = {0, 0, 1};
    point.above = {0, 0, 1e-4f};
    LightSample samples[korvel::cpu::kLightSamples];
    PcgRng rng(7);
    for (auto _ : state) {
        const korvel::cpu::SelectionRandoms randoms{rng.uniformFloat(), rng.uniformFloat(),
                                                    {0.5f, 0.5f}};
        benchmark::DoNotOptimize(korvel::cpu::selectLights(
            table, samples, randoms, point, 0, korvel::cpu::kFrontSide, ~uint64(0), false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(selectionPerVertex)->Arg(1)->Arg(64)->Arg(65);

}  // namespace
}  // namespace qm::vessa::korvel_lights_bench

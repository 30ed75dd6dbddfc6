// The main solver's adapter handing a 1080p image to one observer that keeps a copy of it, as a
// host must (the pixels are the solver's only while the call lasts), beside a bare memcpy of
// the same two buffers: the delivery itself should add little to the copy. And the shipped scene
// rendered by the command-line host beside the same render through the engine: in a process of
// its own, which pays what every process pays once (the library, the ray tracer's and the image
// module's loading) as the host does, so that the two differ by the host's own work alone; and in
// the benchmark's process after one render, which shows the render without those one-time costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/spawn_support.h"
#include "bench/startup/engine_render.h"

#include "core/engine/vessa_observer.h"
#include "core/solver/solver_makers.h"
#include "core/solvers/korvel/korvel_cpu_dummy.h"
#include "sdk/api/scene_handle.h"

namespace render_bench {
namespace {

using qm::vessa::korvel::cpu::KorvelCpuDummy;

constexpr qm::uint32 kWidth = 1920, kHeight = 1080;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// Copies both buffers of every image it is handed.
struct CopyingObserver final : qm::vessa::VessaObserver {
    std::vector<qm::math::RgbaT<unsigned char>> rgba =
        std::vector<qm::math::RgbaT<unsigned char>>(kPixels);
    std::vector<qm::math::RgbT<float>> rgb = std::vector<qm::math::RgbT<float>>(kPixels);
    size_t images = 0;

    void onImage(qm::String, qm::vessa_sdk::Image image) override {
        const size_t n = size_t(image.width() * image.height());
        if (n > kPixels) return;
        std::memcpy(rgba.data(), image.rgba8(), n * sizeof(rgba[0]));
        std::memcpy(rgb.data(), image.rgbf(), n * sizeof(rgb[0]));
        ++images;
    }
    void onStart(qm::String) override {}
    void onStatus(qm::String, qm::String) override {}
    void onError(qm::String, qm::String) override {}
    void onProgress(qm::String, qm::vessa_sdk::Progress) override {}
    void onStopRequest(qm::String) override {}
    void onAbortRequest(qm::String) override {}
    void onEnd(qm::String) override {}
    void doEvents() override {}
};

void BM_AdapterNotify1080pToOneObserver(benchmark::State& state) {
    qm::vessa_sdk::Scene scene;
    scene.loadDefs(qm::String());
    std::unique_ptr<qm::vessa::SolverOld> adapter = qm::vessa::makeSolver(
        qm::vessa::SolverKind::Korvel, false, scene.settings(true), scene.createNode("beautyPass"));
    auto* korvel = dynamic_cast<KorvelCpuDummy*>(adapter.get());
    if (!korvel) return state.SkipWithError("no main solver in this build");
    qm::vessa::korvel::cpu::FrameSetup frame;
    frame.resolution = frame.regionSize = {kWidth, kHeight};
    frame.threadCount = 1;
    if (!korvel->solver->prepare(frame)) return state.SkipWithError("prepare");
    CopyingObserver observer;
    adapter->observers.subscribe(&observer);
    for (auto _ : state) {
        korvel->notify(qm::String());
        benchmark::DoNotOptimize(observer.rgb.data());
    }
    adapter->observers.unsubscribe(&observer);
    if (observer.images != size_t(state.iterations()))
        state.SkipWithError("the observer missed images");
}
BENCHMARK(BM_AdapterNotify1080pToOneObserver)->UseRealTime()->Unit(benchmark::kMillisecond);

// The twin: the same two buffers copied with nothing around the copy.
void BM_Memcpy1080pImageBuffers(benchmark::State& state) {
    const std::vector<qm::math::RgbaT<unsigned char>> rgbaIn(kPixels);
    const std::vector<qm::math::RgbT<float>> rgbIn(kPixels);
    CopyingObserver out;
    for (auto _ : state) {
        std::memcpy(out.rgba.data(), rgbaIn.data(), kPixels * sizeof(rgbaIn[0]));
        std::memcpy(out.rgb.data(), rgbIn.data(), kPixels * sizeof(rgbIn[0]));
        benchmark::DoNotOptimize(out.rgb.data());
    }
}
BENCHMARK(BM_Memcpy1080pImageBuffers)->UseRealTime()->Unit(benchmark::kMillisecond);

std::string outputBase() {
    return (std::filesystem::temp_directory_path() / "vessa_render_bench").string();
}

// The renders take their samples per pixel as their argument: 16 for the figure, the mean of
// three renders, and 1 for the benchmark smoke run, which leaves 16-sample renders out (on two
// processors they took two minutes of its time) and shows in one render that the road runs.
void figureRenders(benchmark::internal::Benchmark* bench) {
    bench->ArgName("spp")->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void smokeRender(benchmark::internal::Benchmark* bench) {
    bench->ArgName("spp")->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_ShippedSceneThroughTheHost(benchmark::State& state) {
    double cpu = 0;
    const std::vector<std::string> arguments{VESSA_SHIPPED_SCENE, "--spp",
                                             std::to_string(state.range(0)), "--out", outputBase()};
    for (auto _ : state)
        if (!bench_support::runProgram(VESSA_RENDER_PROGRAM, arguments, cpu))
            return state.SkipWithError("vessa_render failed");
    state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_ShippedSceneThroughTheHost)->Apply(figureRenders);
BENCHMARK(BM_ShippedSceneThroughTheHost)->Apply(smokeRender);

// The twin: the same load, targets, render and two files through the engine, in a process of its
// own.
void BM_ShippedSceneThroughTheEngineInItsOwnProcess(benchmark::State& state) {
    double cpu = 0;
    const std::vector<std::string> arguments{VESSA_SHIPPED_SCENE, std::to_string(state.range(0)),
                                             outputBase()};
    for (auto _ : state)
        if (!bench_support::runProgram(VESSA_ENGINE_RENDER_PROGRAM, arguments, cpu))
            return state.SkipWithError("the engine's render program failed");
    state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_ShippedSceneThroughTheEngineInItsOwnProcess)->Apply(figureRenders);
BENCHMARK(BM_ShippedSceneThroughTheEngineInItsOwnProcess)->Apply(smokeRender);

// The same through the engine of this process, once it has rendered: what the render costs
// without the loading a process does once.
void BM_ShippedSceneThroughTheEngineOfAWarmProcess(benchmark::State& state) {
    const std::string base = outputBase();
    const double samples = double(state.range(0));
    if (!bench_support::renderThroughEngine(VESSA_SHIPPED_SCENE, samples, base))
        return state.SkipWithError("render");
    for (auto _ : state)
        if (!bench_support::renderThroughEngine(VESSA_SHIPPED_SCENE, samples, base))
            return state.SkipWithError("render");
}
BENCHMARK(BM_ShippedSceneThroughTheEngineOfAWarmProcess)->Apply(figureRenders);
BENCHMARK(BM_ShippedSceneThroughTheEngineOfAWarmProcess)->Apply(smokeRender);

}  // namespace
}  // namespace render_bench

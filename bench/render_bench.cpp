// The main solver's adapter handing a 1080p image to one observer that keeps a copy of it, as a
// host must (the pixels are the solver's only while the call lasts), beside a bare memcpy of
// the same two buffers: the delivery itself should add little to the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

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

}  // namespace
}  // namespace render_bench

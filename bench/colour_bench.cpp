// The per-pixel sRGB decoding of a 1920 x 1080 RGB float image: the built-in processor's exact
// formula beside the processor that the image module makes from the configuration for the same
// pair. Each run starts from the same pixels (the copy is timed in
// all three alike).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sdk/colour/color_processors.h"
#include "sdk/colour/color_transfer.h"

namespace colour_bench {
namespace {

using qm::vessa_sdk::impl::Transfer;

constexpr int kWidth = 1920, kHeight = 1080, kChannels = 3;

struct Frame {
    std::vector<float> source = std::vector<float>(kWidth * kHeight * kChannels);
    std::vector<float> pixels = std::vector<float>(source.size());
    Frame() {
        for (size_t i = 0; i < source.size(); ++i) source[i] = float(i % 1024) / 1023;
    }
    float* fresh() {
        std::memcpy(pixels.data(), source.data(), source.size() * sizeof(float));
        return pixels.data();
    }
};

template <class Convert>
void runFrames(benchmark::State& state, Convert&& convert) {
    Frame frame;
    for (auto _ : state) {
        float* pixels = frame.fresh();
        convert(pixels);
        benchmark::DoNotOptimize(pixels[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

constexpr qm::int64 kPixelStride = kChannels * sizeof(float);

void BM_SrgbToLinearScalarFormula(benchmark::State& state) {
    runFrames(state, [](float* pixels) {
        qm::vessa_sdk::impl::applyTransfer(Transfer::SrgbToLinear, pixels, kWidth, kHeight,
                                           kChannels, sizeof(float), kPixelStride,
                                           kWidth * kPixelStride);
    });
}
BENCHMARK(BM_SrgbToLinearScalarFormula)->Unit(benchmark::kMillisecond);

void BM_SrgbToLinearConfigProcessor(benchmark::State& state) {
    const qm::vessa_sdk::impl::ImageIo* io = qm::vessa_sdk::impl::imageIo();
    const qm::vessa_sdk::impl::ColorProcessorHandle processor =
        io ? io->colorProcessor("sRGB", "linear", "", "") : nullptr;
    if (!processor) {
        state.SkipWithError("the configuration converts no sRGB");
        return;
    }
    runFrames(state, [&](float* pixels) {
        processor->apply(pixels, kWidth, kHeight, kChannels, sizeof(float), kPixelStride,
                         kWidth * kPixelStride);
    });
}
BENCHMARK(BM_SrgbToLinearConfigProcessor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace colour_bench

// Float-image operations beside their standard twins, in one run:
// - the 3 x 3 median of a 4K image (3840 x 2160) on one worker beside std::nth_element over each
//   pixel's 3 x 3 window of the same image (the texels inside it; an even count takes the mean
//   of its two middle values, as the median does);
// - the same median on one worker per processor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/image/image_float.h"

namespace image_float_bench {
namespace {

using qm::uint32;
using qm::vessa::ImageFloat;

constexpr uint32 kWidth = 3840, kHeight = 2160;

const ImageFloat& noise4k() {
    static const ImageFloat image = [] {
        ImageFloat noise;
        noise.create({kWidth, kHeight});
        std::mt19937 random(4096);
        std::uniform_real_distribution<float> value(0, 1);
        for (qm::uint64 i = 0; i < noise.elementCount(); ++i) noise.data[i] = value(random);
        return noise;
    }();
    return image;
}

void BM_ImageMedian4k(benchmark::State& state) {
    const uint32 workers = uint32(state.range(0));
    ImageFloat image;
    for (auto _ : state) {
        state.PauseTiming();
        image.assign(noise4k());
        state.ResumeTiming();
        if (!image.median(workers)) state.SkipWithError("median failed");
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_ImageMedian4k)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_NthElementMedian4k(benchmark::State& state) {
    const ImageFloat& source = noise4k();
    ImageFloat result(source);
    for (auto _ : state) {
        for (uint32 y = 0; y < kHeight; ++y)
            for (uint32 x = 0; x < kWidth; ++x) {
                float window[9];
                int count = 0;
                for (uint32 j = y ? y - 1 : 0; j <= std::min(y + 1, kHeight - 1); ++j)
                    for (uint32 i = x ? x - 1 : 0; i <= std::min(x + 1, kWidth - 1); ++i)
                        window[count++] = source.at(i, j);
                float* middle = window + count / 2;
                std::nth_element(window, middle, window + count);
                result.at(x, y) =
                    count % 2 ? *middle : (*std::max_element(window, middle) + *middle) * 0.5f;
            }
        benchmark::DoNotOptimize(result.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_NthElementMedian4k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace image_float_bench

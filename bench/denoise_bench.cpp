// The denoiser and film grain beside their twins, in one run:
// - denoising a 1080p render (1920 x 1080, albedo and normal guides, values up to 4 with "hdr",
//   quality 5) on one worker per processor (threads 0; and on one, threads 1), each call making its
//   device and pool as the image pipeline's do, beside a 3 x 3 box filter of the same image on a
//   pool of the same size made per call: the least a filter that reads each pixel's neighbours
//   costs;
// - grain-wise film grain of the defaults (mean radius 1/32 pixel, relative deviation 1/8) on a
//   512 x 512 render on one thread per processor, beside the pixel-wise road (mean radius 1/50
//   pixel, all grains below the 0.03 pixels that switch the renderer) on the same image.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/image/denoiser.h"
#include "core/image/film_grain.h"
#include "core/testing/denoise_test_support.h"
#include "corelib/thread_region.h"
#include "corelib/thread_region_pool.h"

namespace denoise_bench {
namespace {

using qm::uint32;
using qm::vessa::ImageFloat3;
using namespace qm::vessa::denoiser;

constexpr uint32 kWidth = 1920, kHeight = 1080;

const qm::vessa::testing::DenoiseScene& render1080p() {
    static const auto scene = qm::vessa::testing::denoiseScene({kWidth, kHeight}, 1080, 4);
    return scene;
}

void BM_Denoise1080pWithAux(benchmark::State& state) {
    const auto& scene = render1080p();
    ImageFloat3 output;
    output.resize({kWidth, kHeight});
    constexpr size_t kBytes = size_t(kWidth) * kHeight * 12;
    for (auto _ : state) {
        const DeviceRef device = newDevice(DeviceType::Cpu);
        device->setInt("numThreads", int(state.range(0)));
        device->commit();
        const FilterRef filter = device->newFilter("RT");
        filter->setImage("color", device->newSharedBuffer(scene.color.data, kBytes), Format::Float3,
                         kWidth, kHeight);
        filter->setImage("albedo", device->newSharedBuffer(scene.albedo.data, kBytes),
                         Format::Float3, kWidth, kHeight);
        filter->setImage("normal", device->newSharedBuffer(scene.normal.data, kBytes),
                         Format::Float3, kWidth, kHeight);
        filter->setImage("output", device->newSharedBuffer(output.data, kBytes), Format::Float3,
                         kWidth, kHeight);
        filter->setBool("hdr", true);
        filter->setBool("cleanAux", true);
        filter->setInt("quality", 5);
        filter->commit();
        filter->execute();
        if (device->getError() != Error::None) state.SkipWithError("the filter failed");
        benchmark::DoNotOptimize(output.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_Denoise1080pWithAux)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BoxFilter1080p(benchmark::State& state) {
    const ImageFloat3& image = render1080p().color;
    ImageFloat3 output;
    output.resize({kWidth, kHeight});
    for (auto _ : state) {
        qm::vessa::ThreadRegionPoolT<qm::vessa::ThreadRegion> pool;
        pool.start();
        pool.runRange(kHeight, [&](qm::vessa::ThreadRegion& worker) {
            worker.forEachItem([&](uint32 y) {
                const uint32 y0 = y ? y - 1 : 0, y1 = std::min(y + 1, kHeight - 1);
                for (uint32 x = 0; x < kWidth; ++x) {
                    const uint32 x0 = x ? x - 1 : 0, x1 = std::min(x + 1, kWidth - 1);
                    qm::math::Vec3f sum(0, 0, 0);
                    for (uint32 j = y0; j <= y1; ++j)
                        for (uint32 i = x0; i <= x1; ++i) sum = sum + image.at(i, j);
                    output.at(x, y) = sum * (1.0f / float((x1 - x0 + 1) * (y1 - y0 + 1)));
                }
            });
        });
        benchmark::DoNotOptimize(output.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_BoxFilter1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FilmGrain512(benchmark::State& state) {
    const bool grainWise = state.range(0) == 1;
    static const ImageFloat3 image = qm::vessa::testing::denoiseScene({512, 512}, 512).clean;
    const qm::vessa::GrainSettings settings = grainWise
                                                  ? qm::vessa::GrainSettings{0.03125f, 0.125f, 0}
                                                  : qm::vessa::GrainSettings{0.02f, 0.125f, 0};
    ImageFloat3 output;
    for (auto _ : state) {
        qm::vessa::FilmGrain grain;
        if (!grain.render(output, image, 0, 0, settings)) state.SkipWithError("grain failed");
        if (grain.pixelWise == grainWise) state.SkipWithError("the other renderer ran");
        benchmark::DoNotOptimize(output.data);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_FilmGrain512)
    ->ArgName("grainWise")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace denoise_bench

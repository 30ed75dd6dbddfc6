// The sample image's steps beside their plain twins, in one run, all on pools of 4 workers:
// - production generation of a 4K image (3840 x 2160) on the sub-pixel road without denoising
//   (tone mapping every sub-pixel through Reinhard's operator, then the 4 x 4 reduction) beside
//   one plain tone-mapping pass over the same sub-pixels (applyRow over each row);
// - error diffusion of a 4K linear image into the display bytes beside rounding each channel
//   to a byte in the same row bands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/image/tonemapping.h"
#include "core/image/vsi.h"
#include "core/sampling/colour_spaces.h"

namespace sample_image_bench {
namespace {

using qm::uint32;
using qm::uint8;
using qm::math::Rgba8;
using qm::vessa::float3;
using qm::vessa::ThreadRegion;
using qm::vessa::ThreadRegionPoolT;
using qm::vessa::Vector2d;

constexpr uint32 kWidth = 3840, kHeight = 2160, kWorkers = 4;

const Vector2d<float3>& image4k() {
    static const Vector2d<float3>* const image = [] {
        auto* pixels = new Vector2d<float3>;
        pixels->resize({kWidth, kHeight});
        std::mt19937 random(4096);
        std::uniform_real_distribution<float> value(0, 1);
        for (qm::uint64 i = 0; i < pixels->elementCount(); ++i)
            pixels->data[i] = {value(random), value(random), value(random)};
        return pixels;
    }();
    return *image;
}

struct Scene4k {
    qm::vessa::ImageFloat3 colour;
    qm::vessa::ImageFloat luminance;
    qm::vessa::Reinhard tm;
};

const Scene4k& scene4k() {
    static const Scene4k* const scene = [] {
        auto* s = new Scene4k;
        s->colour.resize({kWidth, kHeight});
        s->luminance.create({2 * kWidth, 2 * kHeight});
        std::mt19937 random(2160);
        std::uniform_real_distribution<float> value(0, 1);
        for (qm::uint64 i = 0; i < s->colour.elementCount(); ++i)
            s->colour.data[i] = qm::vessa::rgbToXyz({value(random), value(random), value(random)});
        for (qm::uint64 i = 0; i < s->luminance.elementCount(); ++i)
            s->luminance.data[i] = 2 * value(random);
        return s;
    }();
    return *scene;
}

void BM_ProductionSubPixel4k(benchmark::State& state) {
    const Scene4k& scene = scene4k();
    qm::vessa::vsi::Vsi vsi;
    vsi.startPool(kWorkers);
    if (!vsi.allocate({kWidth, kHeight}, "", nullptr, nullptr, nullptr))
        return state.SkipWithError("allocation failed");
    for (auto _ : state) {
        vsi.generateImageFromPRO_CPU(false, scene.tm, scene.colour, scene.luminance, {0, 0},
                                     {kWidth, kHeight}, 1.0f,
                                     qm::vessa::vsi::EnumTonemappingMode::Clamped, false);
        benchmark::DoNotOptimize(vsi.pixelColor.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_ProductionSubPixel4k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainTonemapSubPixels4k(benchmark::State& state) {
    const Scene4k& scene = scene4k();
    ThreadRegionPoolT<ThreadRegion> pool;
    pool.start(kWorkers);
    // The same sub-pixels as XYZ, mapped row by row.
    Vector2d<float3> subPixels, mapped;
    subPixels.resize({2 * kWidth, 2 * kHeight});
    mapped.resize(subPixels.size());
    for (uint32 y = 0; y < subPixels.height; ++y)
        for (uint32 x = 0; x < subPixels.width; ++x)
            subPixels.at(x, y) = scene.colour.at(x / 2, y / 2);
    for (auto _ : state) {
        pool.runRegion(0, 0, 1, subPixels.height, true, [&](ThreadRegion& worker) {
            for (uint32 y = worker.y0; y < worker.y1; ++y)
                scene.tm.applyRow(&mapped.at(0, y), &subPixels.at(0, y), subPixels.width);
        });
        benchmark::DoNotOptimize(mapped.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_PlainTonemapSubPixels4k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DitherJjn4k(benchmark::State& state) {
    qm::vessa::vsi::Vsi vsi;
    vsi.startPool(kWorkers);
    Vector2d<Rgba8> out;
    image4k();
    for (auto _ : state) {
        if (!vsi.fromImageRgbToRgba8(out, image4k())) state.SkipWithError("dithering failed");
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_DitherJjn4k)->UseRealTime()->Unit(benchmark::kMillisecond);

uint8 rounded(float v) {
    return uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void BM_RoundToBytes4k(benchmark::State& state) {
    ThreadRegionPoolT<ThreadRegion> pool;
    pool.start(kWorkers);
    const Vector2d<float3>& in = image4k();
    Vector2d<Rgba8> out;
    out.resize(in.size());
    for (auto _ : state) {
        pool.runRegion(0, 0, kWidth, kHeight, true, [&](ThreadRegion& worker) {
            worker.forEachPixel([&](uint32 x, uint32 y) {
                const float3 c = in.at(x, y);
                out.at(x, y) = {rounded(c.x), rounded(c.y), rounded(c.z), 255};
            });
        });
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_RoundToBytes4k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sample_image_bench

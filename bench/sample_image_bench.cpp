// The sample image's steps beside their plain twins, in one run, all on pools of 4 workers:
// - production generation of a 4K image (3840 x 2160) on the sub-pixel road without denoising
//   (tone mapping every sub-pixel through Reinhard's operator, then the 4 x 4 reduction) beside
//   one plain tone-mapping pass over the same sub-pixels (applyRow over each row);
// - the per-pass sample image's tiled generation of the same 4K accumulation (one sample per
//   pixel, without post-processing or denoising: tone mapping in tiles, the reduction and the
//   dithering into bytes) beside the production generation above;
// - error diffusion of a 4K linear image into the display bytes beside rounding each channel
//   to a byte in the same row bands;
// - writing a 4K output file through writeImages (a half-float EXR with zip compression, and an
//   8-bit PNG from sRGB-converted, dithered pixels), which converts, writes beside the target and
//   renames, beside the image module writing the finished pixels of the same file with the same
//   settings straight to its path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/geometry/sensor.h"
#include "core/image/output_file.h"
#include "core/image/tonemapping.h"
#include "core/image/vsi.h"
#include "core/image/vsi_old_image.h"
#include "core/sampling/colour_spaces.h"
#include "corelib/log.h"
#include "corelib/os/replaced_file.h"
#include "sdk/api/vessa.h"
#include "sdk/colour/color_processors.h"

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

// Its twin is BM_ProductionSubPixel4k, which leaves the dithering out (BM_DitherJjn4k has it).
void BM_OldTiledGeneration4k(benchmark::State& state) {
    const Scene4k& scene = scene4k();
    qm::vessa::VsiOldImage image;
    if (!image.allocate({kWidth, kHeight}, 50, nullptr))
        return state.SkipWithError("allocation failed");
    image.generationBands = kWorkers;
    for (uint32 y = 0; y < kHeight; ++y)
        for (uint32 x = 0; x < kWidth; ++x) {
            image.sums.colour.at(x, y) = scene.colour.at(x, y);
            image.sums.counts.at(x, y) = 1;
        }
    for (uint32 y = 0; y < 2 * kHeight; ++y)
        for (uint32 x = 0; x < 2 * kWidth; ++x)
            image.sums.luminance.at(x, y) = scene.luminance.at(x, y);
    qm::vessa::Reinhard tm = scene.tm;
    qm::vessa::Sensor sensor;
    sensor.activeTonemapper = &tm;
    for (auto _ : state) {
        if (!image.generateImages(false, "linear", sensor, 1.0f, false, false))
            state.SkipWithError("generation failed");
        benchmark::DoNotOptimize(image.rgba8Output.data);
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_OldTiledGeneration4k)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// Writes one 4K file per iteration through writeImages, or, as its twin, hands the finished
// pixels of that file (converted and, at 8 bits, dithered beforehand) to the image module with
// the same file type and attributes.
void writeFile4k(benchmark::State& state, const char* name, qm::uint64 depth, bool plain) {
    const qm::os::PrivateTempFolder folder;
    qm::vessa_sdk::Scene scene;
    if (!folder.ok() || !scene.loadDefs("load-core-nodes-only"))
        return state.SkipWithError("no folder or no node definitions");
    const qm::vessa_sdk::Node pass = scene.createNode("beautyPass");
    qm::vessa::vsi::Vsi vsi;
    vsi.startPool(kWorkers);
    const qm::String path = folder.path() + "/" + name;
    qm::vessa::OutputFilePath file;
    qm::vessa::splitOutputPath(path, file);
    const qm::String space = qm::vessa::extensionColorSpace(file.ext);
    // The twin's pixels: the image in the file's colour space, as bytes at 8 bits.
    Vector2d<float3> converted;
    converted.resize(image4k().size());
    Vector2d<qm::math::Rgbf> source, destination;
    source.wrap(reinterpret_cast<qm::math::Rgbf*>(image4k().data), image4k().size());
    destination.wrap(reinterpret_cast<qm::math::Rgbf*>(converted.data), converted.size());
    Vector2d<Rgba8> bytes;
    if (!qm::vessa_sdk::impl::linearToColorSpaceCopy(source, destination, space) ||
        !vsi.fromImageRgbToRgba8(bytes, converted))
        return state.SkipWithError("conversion failed");
    qm::vessa_sdk::impl::ImageFileRequest request;
    request.path = path.buf();
    request.fileType = qm::vessa::outputPixelType(depth);
    request.attributes = qm::vessa::outputAttributes(file, space);
    request.pixels = depth == 8
                         ? qm::vessa_sdk::impl::PixelView{bytes.data, int(kWidth), int(kHeight), 4,
                                                          qm::vessa_sdk::impl::PixelType::UInt8}
                         : qm::vessa_sdk::impl::PixelView{converted.data, int(kWidth), int(kHeight),
                                                          3, qm::vessa_sdk::impl::PixelType::Float};
    const qm::vessa_sdk::impl::ImageIo* io = qm::vessa_sdk::impl::imageIo();
    if (!io) return state.SkipWithError("no image module");
    // The summary line of every write stays out of the figures' output.
    static const bool quietLog = [] {
        static int context = 0;
        qm::subscribeLog(&context, [](void*, qm::LogType, const char*) {});
        qm::flushStartupMessages();
        return true;
    }();
    benchmark::DoNotOptimize(quietLog);
    for (auto _ : state) {
        bool written;
        if (plain) {
            qm::vessa_sdk::impl::ImageWriteFailure failure;
            written = io->writeImageFile(request, failure);
        } else {
            written = vsi.writeImages(pass, path, depth, space, &image4k());
        }
        if (!written) state.SkipWithError("the file was not written");
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}

void BM_WriteImagesExrHalfZip4k(benchmark::State& state) {
    writeFile4k(state, "shot.exr", 16, false);
}
BENCHMARK(BM_WriteImagesExrHalfZip4k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainWriteExrHalfZip4k(benchmark::State& state) {
    writeFile4k(state, "shot.exr", 16, true);
}
BENCHMARK(BM_PlainWriteExrHalfZip4k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteImagesPng8Bit4k(benchmark::State& state) {
    writeFile4k(state, "shot.png", 8, false);
}
BENCHMARK(BM_WriteImagesPng8Bit4k)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainWritePng8Bit4k(benchmark::State& state) {
    writeFile4k(state, "shot.png", 8, true);
}
BENCHMARK(BM_PlainWritePng8Bit4k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sample_image_bench

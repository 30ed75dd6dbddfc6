// The shared image loader beside its twins, in one run:
// - the first load of a 4K float EXR (3840 x 2160, RGB) through the loader, into a cache of its
//   own each time, beside the image module's plain read of the same file into packed floats;
// - a load that the cache answers (the file unchanged and its image held), beside the two system
//   calls that every load makes before it looks (the path resolved, the file's status asked);
// - the same cached loads on 1 and 8 threads, hits per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "corelib/os/posix_files.h"
#include "corelib/string.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/image_loader.h"
#include "sdk/colour/image_writers.h"

namespace image_load_bench {
namespace {

using qm::String;
using qm::vessa::ImageLoadStatus;
using qm::vessa::ImageTextureRef;
using qm::vessa::LoadedImageCache;
using qm::vessa_sdk::impl::ImageDescription;

constexpr qm::uint32 kWidth = 3840, kHeight = 2160;

// The 4K file, written once per run; empty when it cannot be written.
const std::string& exr4k() {
    static const qm::testing::TempFolder folder;
    static const std::string path = [] {
        std::vector<qm::math::Rgbf> pixels(size_t(kWidth) * kHeight);
        std::mt19937 random(4096);
        std::uniform_real_distribution<float> value(0, 4);
        for (qm::math::Rgbf& p : pixels) p = {value(random), value(random), value(random)};
        const std::string file = folder / "noise4k.exr";
        return qm::vessa::saveImageRgbFloat(String(file.c_str()), pixels.data(), {kWidth, kHeight},
                                            "")
                   ? file
                   : std::string();
    }();
    return path;
}

// A small file, held loaded in the process's cache for the whole run, so that every load of it
// is a hit.
const String& heldSmallFile() {
    static const qm::testing::TempFolder folder;
    static ImageTextureRef held;
    static const String path = [] {
        const std::vector<qm::math::Rgb8> pixels(64 * 64, qm::math::Rgb8{10, 120, 240});
        const std::string file = folder / "small.png";
        if (!qm::vessa::saveImageRgb8(String(file.c_str()), pixels.data(), {64, 64}))
            return String();
        ImageDescription description;
        ImageLoadStatus status;
        if (!qm::vessa::loadImageLinear(LoadedImageCache::shared(), held, description, status,
                                        String(file.c_str()), true))
            return String();
        return String(file.c_str());
    }();
    return path;
}

void BM_LoadImageLinearFirstLoad4k(benchmark::State& state) {
    const std::string& path = exr4k();
    if (path.empty()) return state.SkipWithError("the 4K file cannot be written");
    const String name(path.c_str());
    for (auto _ : state) {
        LoadedImageCache cache;
        ImageTextureRef image;
        ImageDescription description;
        ImageLoadStatus status;
        if (!qm::vessa::loadImageLinear(cache, image, description, status, name, true) ||
            status != ImageLoadStatus::Loaded)
            return state.SkipWithError("the 4K file does not load");
        benchmark::DoNotOptimize(image->floats());
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_LoadImageLinearFirstLoad4k)->UseRealTime()->Unit(benchmark::kMillisecond);

// The twin: the module's own read of the same file, no cache, no conversion.
void BM_ModuleReadImage4k(benchmark::State& state) {
    const std::string& path = exr4k();
    const qm::vessa_sdk::impl::ImageIo* io = qm::vessa_sdk::impl::imageIo();
    if (path.empty() || !io) return state.SkipWithError("the 4K file cannot be read");
    for (auto _ : state) {
        qm::vessa_sdk::impl::ImagePixels pixels;
        std::string error;
        if (!io->readImage(path.c_str(), qm::vessa_sdk::impl::PixelType::Float, pixels, error))
            return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(pixels.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * qm::int64(kWidth) * kHeight);
}
BENCHMARK(BM_ModuleReadImage4k)->UseRealTime()->Unit(benchmark::kMillisecond);

// Hits of the process's cache, on as many threads as the run asks.
void BM_LoadImageLinearCacheHit(benchmark::State& state) {
    const String& path = heldSmallFile();
    if (path.isEmpty()) return state.SkipWithError("the small file does not load");
    ImageTextureRef image;
    ImageDescription description;
    ImageLoadStatus status = ImageLoadStatus::NotAFile;
    for (auto _ : state) {
        qm::vessa::loadImageLinear(LoadedImageCache::shared(), image, description, status, path,
                                   true);
        benchmark::DoNotOptimize(image.get());
    }
    if (status != ImageLoadStatus::FromCache) state.SkipWithError("the load missed the cache");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadImageLinearCacheHit)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The twin of a hit: what the loader asks of the system before the cache is looked at.
void BM_ResolvePathAndStatus(benchmark::State& state) {
    const String& path = heldSmallFile();
    if (path.isEmpty()) return state.SkipWithError("the small file cannot be written");
    String resolved;
    qm::os::posix::FileStatus status;
    for (auto _ : state) {
        if (!qm::os::posix::resolvedPath(path, resolved) ||
            !qm::os::posix::queryStatus(resolved, status))
            return state.SkipWithError("the small file is gone");
        benchmark::DoNotOptimize(status.mtimeNanoseconds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolvePathAndStatus)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace image_load_bench

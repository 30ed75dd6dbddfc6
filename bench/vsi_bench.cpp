// Saving and loading a per-pass sample image (its sums, sub-pixel sums, hosts and count rows) of
// 1080 rows (1920 x 1080, the figure) or 108 (what the benchmark smoke run takes) beside zlib
// compressing (compress2, default level) and inflating (uncompress) the same buffers in memory:
// the file format's own cost is what lies above the peer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "core/image/vsi_old_image.h"
#include "corelib/file_system.h"
#include "corelib/os/replaced_file.h"

namespace vsi_bench {
namespace {

using qm::uint32;
using qm::vessa::half;
using qm::vessa::VsiOldImage;

// The sample count handed to save, and the lowest count a pixel of the test image holds.
constexpr uint32 kSamples = 64;

qm::math::Vec2u sizeOf(const benchmark::State& state) {
    // The argument is the height; the width follows at 16:9. Multiplying before dividing keeps the
    // whole-number result exact: 1080 gives 17280 / 9 = 1920, and 108 gives 192.
    const auto height = uint32(state.range(0));
    return {height * 16 / 9, height};
}

// A render's sums after kSamples samples per pixel, noisy as a render's are, one image per size.
VsiOldImage& imageOf(qm::math::Vec2u size) {
    // The height alone is the key, since sizeOf derives the width from it. Looking up a new height
    // inserts a null pointer, which marks an image still to be made; the reference lets the end of
    // the block fill that same entry. The images stay alive until the program ends.
    static auto* const images = new std::map<uint32, VsiOldImage*>;
    VsiOldImage*& image = (*images)[size.y];
    if (!image) {
        const uint32 width = size.x, height = size.y;
        auto* made = new VsiOldImage;
        made->allocate(size, 50, nullptr);
        // A fixed seed, so every run of the same build compresses the same noise.
        std::mt19937 random(1080);
        std::uniform_real_distribution<float> value(0, 1);
        for (uint32 y = 0; y < height; ++y)
            for (uint32 x = 0; x < width; ++x) {
                // One sample for each quarter of the pixel: the low bit of s moves it half a pixel
                // in x, the high bit in y, so s = 2 lands at (0, 0.5).
                for (uint32 s = 0; s < 4; ++s)
                    made->addSampleAtPixel({value(random), value(random), value(random)}, {x, y},
                                           {0.5f * float(s & 1), 0.5f * float(s >> 1)});
                // Set after the samples are added, so this count stands whatever they left there.
                // It runs from 64 to 68 and differs between neighbours: pixel (0, 0) gets 64 and
                // (1, 0) gets 66.
                made->sums.counts.at(x, y) = kSamples + (x * 7 + y) % 5;
            }
        // One loop fills both buffers by the albedo's element count, which relies on the normal
        // buffer having at least as many elements.
        for (qm::uint64 i = 0; i < made->sums.albedo.elementCount(); ++i) {
            made->sums.albedo.data[i] = {half(value(random)), half(value(random)), half(0.5f)};
            made->sums.normal.data[i] = {half(0.0f), half(value(random)), half(1.0f), half(0.0f)};
        }
        image = made;
    }
    return *image;
}

// The buffers a save writes, each as the bytes it compresses.
std::vector<std::pair<const void*, uLong>> buffersOf(const VsiOldImage& image) {
    std::vector<std::pair<const void*, uLong>> out;
    // Records where the buffer lies and its size in bytes, without a copy, so the image must
    // outlive the list and keep its buffers in place.
    const auto add = [&](const auto& buffer) {
        out.emplace_back(buffer.data, uLong(buffer.elementCount() * sizeof(*buffer.data)));
    };
    add(image.sums.colour);
    add(image.sums.luminance);
    add(image.sums.albedo);
    add(image.sums.normal);
    // The count rows go in 16 bits, a row a block.
    const uint32 width = image.sums.counts.width, height = image.sums.counts.height;
    // Static because the returned list points into it after the function has ended. A later call
    // overwrites or moves these rows, so a caller must be done with its list before buffersOf runs
    // again.
    static std::vector<qm::uint16> rows;
    rows.resize(qm::uint64(width) * height);
    for (qm::uint64 i = 0; i < rows.size(); ++i) rows[i] = qm::uint16(image.sums.counts.data[i]);
    // One entry a row, two bytes a pixel: at 1920 x 1080 that adds 1080 entries of 3840 bytes to
    // the four buffers above.
    for (uint32 y = 0; y < height; ++y)
        out.emplace_back(rows.data() + qm::uint64(y) * width, uLong(width * 2));
    return out;
}

// The height is part of the name, so the two sizes do not overwrite each other. The folder is made
// once for the process, which lets the load benchmark find the file the save benchmark wrote.
qm::String filePath(const benchmark::State& state) {
    static const qm::os::PrivateTempFolder* const folder = new qm::os::PrivateTempFolder;
    return folder->path() + "/bench-" + qm::String::format(qm::int64(state.range(0))) + ".vsi";
}

// Sizes the one output block that the zlib loops reuse for every buffer.
uLong largest(const std::vector<std::pair<const void*, uLong>>& buffers) {
    uLong most = 0;
    for (const auto& b : buffers) most = std::max(most, b.second);
    return most;
}

uint64_t bytesOf(const std::vector<std::pair<const void*, uLong>>& buffers) {
    uint64_t total = 0;
    for (const auto& b : buffers) total += b.second;
    return total;
}

void BM_VsiSave(benchmark::State& state) {
    VsiOldImage& image = imageOf(sizeOf(state));
    qm::String error;
    for (auto _ : state)
        if (!image.save(qm::vessa_sdk::Node(), filePath(state), 1, kSamples, error))
            return state.SkipWithError(error.buf());
    // Counts the uncompressed bytes, not the size of the file. All four benchmarks count this way,
    // so their rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations() * bytesOf(buffersOf(image))));
}
// Timed by the wall clock, so waiting for the disk counts as well, which processor time would
// leave out.
BENCHMARK(BM_VsiSave)->Arg(108)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibCompress(benchmark::State& state) {
    const auto buffers = buffersOf(imageOf(sizeOf(state)));
    // The bound for the largest buffer also covers every smaller one, so compress2 does not run
    // out of room.
    std::vector<Bytef> out(compressBound(largest(buffers)));
    for (auto _ : state)
        for (const auto& [data, size] : buffers) {
            // Goes in as the room in out and comes back as the compressed size, so it is set anew
            // for each buffer; otherwise the next call would take the last result for its room.
            uLongf length = uLongf(out.size());
            if (compress2(out.data(), &length, static_cast<const Bytef*>(data), size,
                          Z_DEFAULT_COMPRESSION) != Z_OK)
                return state.SkipWithError("compress2 failed");
            benchmark::DoNotOptimize(length);
        }
    state.SetBytesProcessed(int64_t(state.iterations() * bytesOf(buffers)));
}
BENCHMARK(BM_ZlibCompress)->Arg(108)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VsiLoad(benchmark::State& state) {
    VsiOldImage& source = imageOf(sizeOf(state));
    qm::String error;
    // The save benchmark, registered first, has usually written the file already.
    if (!qm::fs::exists(filePath(state)) &&
        !source.save(qm::vessa_sdk::Node(), filePath(state), 1, kSamples, error))
        return state.SkipWithError(error.buf());
    VsiOldImage loaded;
    // Allocated once before the loop, with the size and arguments the saved image was made with,
    // and loaded over in each iteration.
    loaded.allocate(sizeOf(state), 50, nullptr);
    for (auto _ : state)
        if (!loaded.load(qm::vessa_sdk::impl::VsiHeader(), filePath(state), 1, false, error))
            return state.SkipWithError(error.buf());
    state.SetBytesProcessed(int64_t(state.iterations() * bytesOf(buffersOf(source))));
}
BENCHMARK(BM_VsiLoad)->Arg(108)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibUncompress(benchmark::State& state) {
    const auto buffers = buffersOf(imageOf(sizeOf(state)));
    std::vector<std::vector<Bytef>> compressed;
    // Compressed ahead of the timed loop, so that only inflating is measured.
    for (const auto& [data, size] : buffers) {
        std::vector<Bytef> block(compressBound(size));
        uLongf length = uLongf(block.size());
        compress2(block.data(), &length, static_cast<const Bytef*>(data), size,
                  Z_DEFAULT_COMPRESSION);
        // Cut from the bound to the real compressed length, because the block's size is what
        // uncompress is given as the length of its input.
        block.resize(length);
        compressed.push_back(std::move(block));
    }
    std::vector<Bytef> out(largest(buffers));
    for (auto _ : state)
        for (size_t i = 0; i < buffers.size(); ++i) {
            // Again room in, length out: uncompress replaces it with the inflated size, so each
            // buffer starts from the full room.
            uLongf length = uLongf(out.size());
            if (uncompress(out.data(), &length, compressed[i].data(),
                           uLong(compressed[i].size())) != Z_OK)
                return state.SkipWithError("uncompress failed");
            benchmark::DoNotOptimize(length);
        }
    state.SetBytesProcessed(int64_t(state.iterations() * bytesOf(buffers)));
}
BENCHMARK(BM_ZlibUncompress)->Arg(108)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vsi_bench

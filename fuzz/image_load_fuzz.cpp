// Feeds arbitrary bytes to the shared image loader as the image file that a texture or an image
// dome names: the first byte picks the file's extension, the rest is the file. It is loaded
// without conversion, with it, and without it again (which must come from the cache). Any crash
// or sanitizer report is a bug; so is a status outside the loader's table, an image whose bytes
// do not match its size and layout, or a use left behind in the cache. The same file is then
// loaded as the height map of a grid surface, remapped and not: it must give finite heights of
// the image's size (any image the loader took included), or a reason and the map untouched.
// Last, the converted image lights an image dome: its importance map is built, and sampled
// directions, their densities and the dome's radiance must all be finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image/height_map.h"
#include "core/lights/ibl.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/instance.h"
#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/colour/image_loader.h"

namespace image_load_fuzz {

using qm::vessa::ImageLoadStatus;
using qm::vessa::ImageTextureRef;
using vessa_fuzz::check;

namespace {

// The readers the seeds reach first; any other reader may still take the bytes.
constexpr const char* kExtensions[] = {".png", ".exr", ".hdr", ".tga"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];
// Small enough that a file claiming huge sides is refused long before the run's memory limit.
constexpr uint64_t kMaxImageFloats = uint64_t(1) << 24;

bool knownStatus(ImageLoadStatus status) {
    switch (status) {
        case ImageLoadStatus::Loaded:
        case ImageLoadStatus::FromCache:
        case ImageLoadStatus::NotAFile:
        case ImageLoadStatus::ReadFailed:
        case ImageLoadStatus::UnsupportedChannels:
            return true;
    }
    return false;
}

// One load, checked against what it says it did.
bool loadChecked(qm::vessa::LoadedImageCache& cache, ImageTextureRef& image,
                 ImageLoadStatus& status, const qm::String& path, bool toLinear) {
    qm::vessa_sdk::impl::ImageDescription description;
    const bool loaded =
        qm::vessa::loadImageLinear(cache, image, description, status, path, toLinear);
    check(knownStatus(status));
    check(loaded == (status == ImageLoadStatus::Loaded || status == ImageLoadStatus::FromCache));
    check(loaded == bool(image));
    if (!loaded) {
        check(description.channels == 0);
        return false;
    }
    check(image->width() == uint32_t(description.width));
    check(image->height() == uint32_t(description.height));
    check(image->channels() == uint32_t(description.channels));
    const uint64_t floats = uint64_t(image->width()) * image->height() * image->channels();
    check(floats <= kMaxImageFloats);
    check(image->bytes.size() == floats * sizeof(float));
    // Every sample is read, so that one the reader left unwritten shows under the sanitizers.
    float sum = 0;
    for (uint64_t i = 0; i < floats; ++i) sum += image->floats()[i];
    volatile float kept = sum;
    (void)kept;
    return true;
}

// The file as a height map; `loaded` says whether the image loader took it, of `width` x
// `height` texels.
void loadHeightMap(const qm::String& path, bool remap, bool loaded, uint32_t width,
                   uint32_t height) {
    constexpr float kLow = -1, kHigh = 2;
    qm::vessa::HeightMap map;
    qm::String error;
    if (!map.load(path, kLow, kHigh, remap, error, kMaxImageFloats)) {
        check(!loaded || width == 0 || height == 0);
        check(!error.isEmpty());
        check(map.heights.isEmpty() && map.worldSize == qm::math::Vec2f(100, 100));
        return;
    }
    check(!map.heights.isEmpty() && !map.procedural);
    check(map.worldSize == qm::math::Vec2f(float(map.heights.width), float(map.heights.height)));
    check(!loaded || (map.heights.width == width && map.heights.height == height));
    for (uint64_t i = 0; i < map.heights.elementCount(); ++i) {
        const float h = map.heights.data[i];
        check(std::isfinite(h));
        check(!remap || (h >= kLow && h <= kHigh));
    }
}

// The image as the illumination slot's dome: map, samples and radiance.
void lightDome(const ImageTextureRef& image) {
    qm::vessa::Ibl dome;
    dome.emitter.image = image;
    dome.emitter.scale = 1;
    dome.emitter.luminousReference = 1;
    dome.map.create(dome.emitter, 1);
    dome.prepareFor(1, qm::math::Vec2u(16, 8));
    const qm::vessa::Instance placed(0, qm::vessa_sdk::Path(), 0, &dome.map,
                                     qm::math::Mat4d::scale(1, 1, 1), &dome.emitter,
                                     qm::vessa::PartMaterialMap(), 0);
    qm::vessa::WavelengthSet set{};
    for (int j = 0; j < 8; ++j) set.emitR[j] = set.emitG[j] = set.emitB[j] = 1;
    for (uint32_t i = 0; i < 16; ++i) {
        const float u = (float(i) + 0.5f) / 16;
        qm::vessa::SurfaceSample sample;
        qm::vessa::float3 direction(0, 0, 1);
        if (dome.map.sampled()) {
            check(dome.map.samplePoint(sample, placed, u, qm::vessa::float2(1 - u, u * u)));
            check(std::isfinite(sample.pdf) && sample.pdf > 0);
            check(sample.primitive < qm::vessa::IblSphericalMap::kCells);
            direction = qm::vessa::float3(float(sample.position.x), float(sample.position.y),
                                          float(sample.position.z));
        }
        const float density = dome.directionPdf(sample.primitive);
        check(density == -1 || (std::isfinite(density) && density > 0));
        float out[8];
        dome.radiance(out, set, direction);
        for (float v : out) check(std::isfinite(v) && v >= 0);
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path =
        vessa_fuzz::workFolder() + "/image" + kExtensions[data[0] % kExtensionCount];
    vessa_fuzz::writeInput(path, data + 1, size - 1);
    const qm::String name(path.c_str());

    // A cache of its own per input: the same path rewritten within the clock's step would
    // otherwise meet the image of an earlier input.
    qm::vessa::LoadedImageCache cache(7, kMaxImageFloats);
    {
        ImageTextureRef raw, converted, again;
        ImageLoadStatus status = ImageLoadStatus::NotAFile;
        const bool loaded = loadChecked(cache, raw, status, name, false);
        check(!loaded || status == ImageLoadStatus::Loaded);
        const ImageLoadStatus first = status;
        loadChecked(cache, converted, status, name, true);
        // The same bytes read again: the same verdict, a new image of its own.
        check(status == first);
        check(!loaded || converted.get() != raw.get());
        loadChecked(cache, again, status, name, false);
        if (loaded) {
            check(status == ImageLoadStatus::FromCache && again.get() == raw.get());
            check(raw->useCount.load() == 2);
        } else {
            check(status == first);
        }
        for (const bool remap : {false, true})
            loadHeightMap(name, remap, loaded, loaded ? raw->width() : 0,
                          loaded ? raw->height() : 0);
        if (loaded && raw->width() > 0 && raw->height() > 0) lightDome(converted);
    }
    check(cache.entryCount() == 0);
    return 0;
}

}  // namespace image_load_fuzz

VESSA_FUZZ_TARGET(image_load_fuzz, image_load_fuzz::initialize, image_load_fuzz::run);

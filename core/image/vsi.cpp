/*
 * Manages a sample image's buffers and turns its linear colour into 8-bit display pixels.
 * Sub-pixel colour is reduced into the pixel colour, which is converted to an output colour space
 * and then dithered into the display image; a pass may have its alpha written last. Reduction and
 * dithering split their rows into bands on one shared worker pool, and a band that can't get its
 * working rows makes the whole job answer false. Allocation has to come first, since it sizes the
 * buffers these steps check and builds the reduction kernel if it isn't at the default sharpness.
 */
#include "core/image/vsi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/image/dither_rgba8.h"
#include "core/image/downsample.h"
#include "core/image/downsample_kernel.h"
#include "core/image/image_sizes.h"
#include "corelib/log.h"
#include "sdk/api/node_handle.h"
#include "sdk/colour/color_processors.h"
#include "sdk/colour/color_transfer.h"

namespace qm::vessa::vsi {
namespace {

constexpr float kDefaultSharpness = 50;

bool keepsAlpha(const String& alphaMode) {
    return alphaMode.compareNoCase("embedded") == 0 || alphaMode.compareNoCase("separate") == 0;
}

template <class T>
void zero(Vector2d<T>& image) {
    // A buffer that was never allocated has null data and is skipped, so clear() works without
    // alpha sums or sample counts.
    if (image.data) std::fill_n(image.data, image.elementCount(), T{});
}

// The rows [first, end) of band `band` of `bands` over `rows` rows: the first rows % bands bands
// one row longer.
void bandRows(uint32 rows, uint32 bands, uint32 band, uint32& first, uint32& end) {
    // For 10 rows in 4 bands, base is 2 and extra is 2, giving [0, 3), [3, 6), [6, 8) and [8, 10):
    // no gap and no overlap.
    const uint32 base = rows / bands, extra = rows % bands;
    first = band * base + std::min(band, extra);
    end = first + base + (band < extra ? 1 : 0);
}

// A float3 image seen as the colour library's RGB pixels (the same three floats).
Vector2d<math::Rgbf> rgbView(const Vector2d<float3>& image) {
    static_assert(sizeof(float3) == sizeof(math::Rgbf));
    Vector2d<math::Rgbf> view;
    // The view shares the image's memory, so writing through it changes the image even though the
    // parameter is const, and it must not outlive that memory.
    view.wrap(reinterpret_cast<math::Rgbf*>(image.data), image.size());
    return view;
}

}  // namespace

Vsi::Vsi() = default;

Vsi::~Vsi() {
    release();
}

bool Vsi::allocate(math::Vec2u resolution, const String& alphaMode, void* gpu, void*, void*) {
    release();
    if (gpu) {
        logError("The GPU image road is not available in this build.");
        return false;
    }
    // Set after release(), which empties the mode, and before allocateBuffers(), which reads it to
    // decide on alpha sums.
    m_alphaMode = alphaMode;
    if (!allocateBuffers(resolution)) {
        logError("Sample image: the buffers of %u x %u pixels cannot be had.", resolution.x,
                 resolution.y);
        release();
        return false;
    }
    clear();
    // What the display is made from starts black, so that a display image asked for before
    // any generation shows no leftover memory.
    zero(pixelColor);
    zero(convertedColor);
    std::fill(displayImage.data, displayImage.data + displayImage.elementCount(),
              math::Rgba8(0, 0, 0, 255));
    // The sharpness starts at -1, so a first allocation builds the kernel. A later one also puts
    // back the default over whatever setSharpness() chose.
    if (m_kernelSharpness != kDefaultSharpness) {
        m_kernelSharpness = kDefaultSharpness;
        buildDownsampleKernel(m_kernel, kDefaultSharpness);
    }
    return true;
}

// Buffers resized before a failure stay allocated here; allocate() releases them. The side checks
// come first so that the 64-bit pixel product can't wrap. 32768 x 32768 is refused because its
// sub-pixel count, 2^32, is one more than 32 bits hold.
bool Vsi::allocateBuffers(math::Vec2u r) {
    // The sub-pixel sizes must themselves fit 32-bit sides and counts.
    if (uint64(r.x) * 2 > UINT32_MAX || uint64(r.y) * 2 > UINT32_MAX ||
        uint64(r.x) * r.y * 4 > UINT32_MAX)
        return false;
    const math::Vec2u r2(r.x * 2, r.y * 2);
    if (keepsAlpha(m_alphaMode) && !alphaSums.resize(r)) return false;
    return albedoSums.resize(r2) && normalSums.resize(r2) && subPixelColor.resize(r2) &&
           pixelColor.resize(r) && auxAlbedo.resize(r2) && auxNormal.resize(r2) &&
           convertedColor.resize(r) && displayImage.resize(r);
}

void Vsi::clear() {
    zero(alphaSums);
    zero(sampleCounts);
    zero(albedoSums);
    zero(normalSums);
}

void Vsi::release() {
    alphaSums.free();
    albedoSums.free();
    normalSums.free();
    subPixelColor.free();
    auxAlbedo.free();
    auxNormal.free();
    pixelColor.free();
    convertedColor.free();
    displayImage.free();
    m_alphaMode = String();
}

bool Vsi::startPool(uint32 workers) {
    // Set whatever start() answers, so readyPool() doesn't start the pool again after a partial
    // start.
    m_poolStarted = true;
    return m_pool.start(workers);
}

void Vsi::setSharpness(float s) {
    // A NaN would pass through the clamp and compare unequal to every sharpness, so the kernel
    // would be rebuilt from it.
    if (std::isnan(s)) return;
    const float sharpness = std::clamp(s, 0.0f, 100.0f);
    // Compared after clamping: 150 and then 120 both become 100, and the second call rebuilds
    // nothing.
    if (sharpness == m_kernelSharpness) return;
    m_kernelSharpness = sharpness;
    buildDownsampleKernel(m_kernel, sharpness);
}

void Vsi::readyPool() {
    if (!m_poolStarted) startPool(0);
}

uint32 Vsi::bandCount(uint32 rows) {
    // The default band count is the pool's, so the pool runs before the first split.
    readyPool();
    const uint32 bands = m_bandCount != 0 ? m_bandCount : m_pool.workerCount();
    // There are never more bands than rows, so none is empty: 8 workers on 3 rows give 3 bands.
    // Zero rows still give one band, as the inner maximum keeps the clamp's upper bound at 1 or
    // more.
    return std::clamp(bands, 1u, std::max(rows, 1u));
}

template <class Band>
bool Vsi::runBands(uint32 rows, Band&& band) {
    const uint32 bands = bandCount(rows);
    // Bands on several workers may set this, hence the atomic. A refusal doesn't stop the
    // remaining bands.
    std::atomic<bool> refused{false};
    m_pool.runRange(bands, [&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 index) {
            uint32 first, end;
            bandRows(rows, bands, index, first, end);
            if (!band(first, end)) refused.store(true, std::memory_order_relaxed);
        });
    });
    return !refused.load();
}

template <class Pixel>
bool Vsi::dither(Vector2d<math::Rgba8>& out, const Vector2d<Pixel>& in) {
    if (!sameSize(out, in) && !out.resize(in.size())) {
        logError("Sample image: no memory for an 8-bit image of %u x %u pixels.", in.width,
                 in.height);
        return false;
    }
    if (in.isEmpty()) return true;
    const bool dithered = runBands(in.height, [&](uint32 y0, uint32 y1) {
        // Created inside the band, so bands running at the same time share no working rows.
        DitherRows rows;
        if (rows.create(in.width)) {
            ditherBand(rows, out, in, y0, y1);
            return true;
        }
        // Only the refused band's rows are blanked, so they don't show what the buffer held
        // before; the other bands keep their result.
        std::fill_n(&out.at(0, y0), uint64(y1 - y0) * in.width, math::Rgba8());
        return false;
    });
    if (!dithered)
        logError("Sample image: no memory for the dithering rows of an image %u pixels wide.",
                 in.width);
    return dithered;
}

bool Vsi::fromImageRgbToRgba8(Vector2d<math::Rgba8>& out, const Vector2d<float3>& in) {
    return dither(out, in);
}

bool Vsi::fromImageRgbaToRgba8(Vector2d<math::Rgba8>& out, const Vector2d<float4>& in) {
    return dither(out, in);
}

bool Vsi::regionInside(math::Vec2u begin, math::Vec2u size, const char* operation) const {
    // The sums are widened to 64 bits because a begin of 4294967295 with a size of 2 would wrap to
    // 1 and pass. An empty region is refused too.
    if (size.x != 0 && size.y != 0 && uint64(begin.x) + size.x <= pixelColor.width &&
        uint64(begin.y) + size.y <= pixelColor.height)
        return true;
    logError(
        "Sample image: the region of %u x %u pixels at (%u, %u) lies outside its %u x %u "
        "pixels; no %s.",
        size.x, size.y, begin.x, begin.y, pixelColor.width, pixelColor.height, operation);
    return false;
}

bool Vsi::downsampleRegion(math::Vec2u begin, math::Vec2u size, EnumTonemappingMode mode) {
    if (!regionInside(begin, size, "sub-pixels are reduced")) return false;
    if (!twiceTheSize(subPixelColor, pixelColor)) {
        logError("Sample image: sub-pixels of %u x %u for %u x %u pixels; nothing is reduced.",
                 subPixelColor.width, subPixelColor.height, pixelColor.width, pixelColor.height);
        return false;
    }
    // ColorLineFiltered is limited just as Clamped is; the edge rebuilding happens before this
    // step, in the sub-pixel generation.
    const bool limit = mode != EnumTonemappingMode::Unclamped;
    const bool reduced = runBands(size.y, [&](uint32 first, uint32 end) {
        DownsampleRows rows;
        if (!rows.create(size.x)) return false;
        // Bands count from the region's top, so begin.y is added: with begin.y 2 and 40 rows in 8
        // bands, band 1 is [5, 10) and covers pixel rows 7 to 11.
        downsampleBand(rows, pixelColor, subPixelColor, m_kernel, begin, size, begin.y + first,
                       begin.y + end, limit);
        return true;
    });
    if (!reduced)
        logError("Sample image: no memory for the reduction rows of a region %u pixels wide.",
                 size.x);
    return reduced;
}

// Needs a converted image of the pixel colour's size, which generateImageRgba8() checks; the
// fallback copy below relies on it.
void Vsi::convertForDisplay(const String& colorSpace) {
    const Vector2d<math::Rgbf> source = rgbView(pixelColor);
    Vector2d<math::Rgbf> destination = rgbView(convertedColor);
    if (vessa_sdk::impl::linearToColorSpaceCopy(source, destination, colorSpace)) return;
    // A failed conversion would leave last frame's pixels (or none) to be dithered.
    const bool linear = colorSpace.compareNoCase("linear") == 0;
    // The transfer works in place on the converted image, so the linear pixels are copied there
    // first and the pixel colour stays linear.
    std::copy_n(pixelColor.data, pixelColor.elementCount(), convertedColor.data);
    if (!linear)
        vessa_sdk::impl::applyTransfer(vessa_sdk::impl::Transfer::LinearToSrgb,
                                       &convertedColor.data->x, int(convertedColor.width),
                                       int(convertedColor.height), 3, sizeof(float), sizeof(float3),
                                       int64(convertedColor.width) * sizeof(float3));
    if (m_conversionFailureLogged) return;
    m_conversionFailureLogged = true;
    logError(
        "Sample image: the conversion from linear to '%s' failed; the display image is made %s.",
        colorSpace.buf(), linear ? "from the linear colour as it is" : "with the sRGB transfer");
}

void Vsi::generateImageRgba8(const String& colorSpace, bool linearWithoutDisplayTransform) {
    if (pixelColor.isEmpty() || !sameSize(convertedColor, pixelColor)) return;
    // The switch is read once per image, so a change during generation takes effect with the next
    // one.
    const bool displayTransformOff = m_displayTransform && m_displayTransform->load() == 0;
    convertForDisplay(linearWithoutDisplayTransform && displayTransformOff ? String("linear")
                                                                           : colorSpace);
    fromImageRgbToRgba8(displayImage, convertedColor);
}

void Vsi::generatePassImage(const vessa_sdk::Node& pass, const String& colorSpace,
                            bool linearWithoutDisplayTransform) {
    generateImageRgba8(colorSpace, linearWithoutDisplayTransform);
    // Alpha goes in after the dithering, whose fill for a refused band overwrites whole pixels,
    // alpha included. The "separate" mode keeps sums but leaves the display alpha alone.
    if (pass.isTypeOf("beautyPass") && m_alphaMode.compareNoCase("embedded") == 0) applyPassAlpha();
}

void Vsi::applyPassAlpha() {
    // The alpha sums are empty without an alpha mode, and the sample counts are sized elsewhere,
    // so all three sizes must agree before the shared index below is valid.
    if (alphaSums.height == 0 || !sameSize(displayImage, alphaSums) ||
        !sameSize(sampleCounts, alphaSums))
        return;
    for (uint64 i = 0; i < alphaSums.elementCount(); ++i) {
        // The product is truncated: a sum of 1 over 4 samples gives opacity 0.75 and 191.25,
        // stored as 191. passAlpha() stays in [0, 1], so the cast can't overflow.
        displayImage.data[i].a = uint8(passAlpha(alphaSums.data[i], sampleCounts.data[i]) * 255);
    }
}

}  // namespace qm::vessa::vsi

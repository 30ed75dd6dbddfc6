#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/geometry/ray_records.h"
#include "core/image/half_float.h"
#include "core/image/image_float.h"
#include "core/image/image_float3.h"
#include "core/image/noise_and_grain.h"
#include "core/vector2d.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/thread_region.h"
#include "corelib/thread_region_pool.h"
#include "corelib/types.h"

namespace qm::vessa_sdk {
class Node;
}

namespace qm::vessa {
class Tonemapping;
}

namespace qm::vessa::vsi {

// How sub-pixel values enter the reduction to pixels: only kept non-negative, also limited to 1,
// or limited with their clamped edges rebuilt.
enum class EnumTonemappingMode : int32 { Unclamped = 0, Clamped = 1, ColorLineFiltered = 2 };

// The opacity of a pixel from its transparency sum over `count` samples: 1 without samples, and
// for a sum that is not a number.
inline float passAlpha(float alphaSum, uint32 count) {
    const float transparency = count == 0 ? 0.0f : alphaSum / float(count);
    return std::isnan(transparency) ? 1.0f : std::clamp(1 - transparency, 0.0f, 1.0f);
}

// The frame buffer of one render pass of the main solver: what its render threads accumulate
// (sample counts, alpha sums, the denoiser's albedo and normal sums per sub-pixel), the working
// and finished images made from it, the reduction kernel, the noise and grain settings, and the
// worker pool every per-pixel job of the image pipeline runs on. Pixel (x, y) owns the
// sub-pixels (2x + i, 2y + j). Everything is called on the solver thread; there is no lock.
class Vsi {
public:
    Vsi();
    Vsi(const Vsi&) = delete;
    Vsi& operator=(const Vsi&) = delete;
    // Releases the buffers, then stops and joins the pool.
    virtual ~Vsi();

    // Releases everything, then allocates the buffers of a pass of `resolution` pixels with
    // `alphaMode` ("embedded" or "separate" in any letter case keep alpha sums; anything else
    // none) and zeroes the accumulation buffers and the images the display is made from. A
    // Vulkan context in `gpu` asks for the GPU road, which this build has not: false, logged.
    // False, logged once, with everything released, when a buffer cannot be had. The sample
    // counts are not sized here (the solver's sample image does that).
    bool allocate(math::Vec2u resolution, const String& alphaMode, void* gpu, void* sampleBufferA,
                  void* sampleBufferB);
    // Zeroes the accumulation: alpha sums (when kept), sample counts, albedo and normal sums.
    void clear();
    // Frees every buffer but the sample counts and forgets the alpha mode.
    void release();

    // Starts the pool with `workers` threads, 0 meaning one per processor; false, logged, when
    // not all of them run (the pool still does every job).
    bool startPool(uint32 workers);
    // The bands of rows that row-band jobs (dithering) split into: 0, the default, means one
    // per pool worker. Results are the same for a band count whatever the workers.
    void setBandCount(uint32 bands) { m_bandCount = bands; }

    // Rebuilds the reduction kernel when `s`, taken into [0, 100], differs from the sharpness it
    // was built for; a NaN changes nothing.
    void setSharpness(float s);
    // The 16 weights, row-major (row = vertical tap).
    const float* downsampleKernel() const { return m_kernel; }
    float kernelSharpness() const { return m_kernelSharpness; }

    void setFilmGrain(bool enable, float radius, float deviation, float chromaticity) {
        m_noiseAndGrain.setFilmGrain(enable, radius, deviation, chromaticity);
    }
    void setSensorNoise(bool enable, const String& type, float weight, float chromaticity) {
        m_noiseAndGrain.setSensorNoise(enable, type, weight, chromaticity);
    }
    const NoiseAndGrain& noiseAndGrain() const { return m_noiseAndGrain; }
    // The grain, or else the noise, as set, on the pixel colour (for final and saved images);
    // false, with the pixels as they were, when the working images cannot be had.
    bool applyNoiseAndGrain() { return m_noiseAndGrain.apply(pixelColor, m_pool.workerCount()); }

    // The solver's display-transform byte: while it is 0, display images asked for with the
    // linear-without-display-transform flag are made in "linear". Null (the default) reads as
    // on.
    void setDisplayTransformSwitch(const std::atomic<uint8>* byte) { m_displayTransform = byte; }

    const String& alphaMode() const { return m_alphaMode; }

    // The pool every per-pixel job of the image pipeline runs on, started on first use (one
    // worker per processor unless startPool chose otherwise). Callers run their own jobs on it
    // only from the thread that drives this sample image.
    ThreadRegionPoolT<ThreadRegion>& pool() {
        readyPool();
        return m_pool;
    }

    // Whether image generation may denoise at sub-pixel (2x) or pixel (1x) resolution, having
    // filled the auxiliary images for it. The base sample image never denoises.
    virtual bool buildDenoiseAux2x() { return false; }
    virtual bool buildDenoiseAux() { return false; }

    // Production generation into the pixel colour over the region (begin, size) from the
    // solver's CIE XYZ `colour` (of which only the chromaticity counts) and `luminance` (at
    // pixel or sub-pixel resolution on the pixel road, at sub-pixel resolution on the other),
    // scaled by `scale` and tone mapped through `tm`. The pixel road sets each pixel's
    // luminance, may denoise the XYZ pixels and tone maps them into [0, 1]; the sub-pixel road
    // tone maps every sub-pixel (limited to 1 unless Unclamped), may denoise the sub-pixels and
    // reduces them with the downsampling kernel. Denoising happens when buildDenoiseAux (or
    // buildDenoiseAux2x) answers true; a failure logs "Denoiser failed." and keeps the values.
    // With ColorLineFiltered the clamped sub-pixels are first rebuilt along colour edges by the
    // colour-line filter. Bad sizes or a region outside the images are logged and leave the
    // pixel colour as it was.
    void generateImageFromPRO_CPU(bool useGpuDenoiser, const Tonemapping& tm,
                                  const ImageFloat3& colour, const ImageFloat& luminance,
                                  math::Vec2u begin, math::Vec2u size, float scale,
                                  EnumTonemappingMode mode, bool pixelResolution);
    // Interactive generation: each pixel of the region tone mapped from colour * scale into
    // [0, 1] (not a number gives 0), then generateImageRgba8(colorSpace, true).
    void generateImageFromIPR_CPU(const String& colorSpace, const Tonemapping& tm,
                                  const ImageFloat3& colour, math::Vec2u begin, math::Vec2u size,
                                  float scale);

    // The pixel colour converted from linear into `colorSpace`, dithered into the display
    // image. A conversion that fails falls back to the built-in sRGB transfer (a copy for
    // "linear"), logged once per sample image. With `linearWithoutDisplayTransform` and the
    // display transform switched off, the space is "linear".
    void generateImageRgba8(const String& colorSpace, bool linearWithoutDisplayTransform);
    // generateImageRgba8, then for a "beautyPass" node with "embedded" alpha the display alpha:
    // 1 - alpha sum / sample count per pixel (1 without samples).
    void generatePassImage(const vessa_sdk::Node& pass, const String& colorSpace,
                           bool linearWithoutDisplayTransform);

    // Writes the output file `path` of `pass` at `bitDepth` (as the file's format allows) in
    // `colorSpace` (empty or "auto": the space the file name names, else the format's) from
    // `image`, linear RGB, or the pixel colour when it is null. A "beautyPass" with "embedded"
    // alpha and alpha sums gets an alpha channel. True only when the file was written, closed and
    // put in place; false, logged, with whatever the path held left as it was.
    bool writeImages(const vessa_sdk::Node& pass, const String& path, uint64 bitDepth,
                     const String& colorSpace, const Vector2d<float3>* image);

    // Dither an image into `out` (resized to it when needed) on the pool, in row bands. False,
    // logged, when `out` or a band's error rows cannot be had; `out` is then black where a
    // band could not be dithered.
    bool fromImageRgbToRgba8(Vector2d<math::Rgba8>& out, const Vector2d<float3>& in);
    bool fromImageRgbaToRgba8(Vector2d<math::Rgba8>& out, const Vector2d<float4>& in);

    // The reduction step of production generation: the sub-pixel colour over the sub-pixels of
    // the pixel region (begin, size), edges clamped to that region, into the pixel colour with
    // the downsampling kernel, in row bands on the pool. Samples are limited to 1 per channel
    // unless `mode` is Unclamped. False, logged, for a region outside the pixel colour or rows
    // that cannot be had.
    bool downsampleRegion(math::Vec2u begin, math::Vec2u size, EnumTonemappingMode mode);

    // ---- Buffers (1x: pixel resolution, 2x: sub-pixel) ----
    Vector2d<float> alphaSums;           // 1x, with an alpha mode: sum of the samples' transparency
    Vector2d<uint32> sampleCounts;       // 1x: samples merged into each pixel
    Vector2d<half3> albedoSums;          // 2x: first-hit albedo sums
    Vector2d<half3> normalSums;          // 2x: first-hit normal sums
    ImageFloat3 subPixelColor;           // 2x working image
    ImageFloat3 auxAlbedo;               // 2x block: the denoiser's albedo at 1x or 2x
    ImageFloat3 auxNormal;               // 2x block: the denoiser's normal at 1x or 2x
    ImageFloat3 pixelColor;              // 1x: the generated image, linear RGB when done
    ImageFloat3 convertedColor;          // 1x: the pixel colour in the output colour space
    Vector2d<math::Rgba8> displayImage;  // 1x: 8 bits, R G B A in that byte order

private:
    // Runs band(first, end) for each band of `rows` rows on the pool; false when a band answers
    // false.
    template <class Band>
    bool runBands(uint32 rows, Band&& band);
    // Runs work(y) for every row y of the region on the pool, rows shared out and stolen one
    // at a time (every pixel job is per pixel, so any split gives the same result).
    template <class RowWork>
    void runRows(math::Vec2u begin, math::Vec2u size, RowWork&& work);
    bool regionInside(math::Vec2u begin, math::Vec2u size, const char* operation) const;
    void generatePixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                 const ImageFloat3& colour, const ImageFloat& luminance,
                                 math::Vec2u begin, math::Vec2u size, float scale);
    void generateSubPixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                    const ImageFloat3& colour, const ImageFloat& luminance,
                                    math::Vec2u begin, math::Vec2u size, float scale,
                                    EnumTonemappingMode mode);
    void readyPool();
    template <class Pixel>
    bool dither(Vector2d<math::Rgba8>& out, const Vector2d<Pixel>& in);
    bool allocateBuffers(math::Vec2u resolution);
    void convertForDisplay(const String& colorSpace);
    void applyPassAlpha();
    uint32 bandCount(uint32 rows);

    String m_alphaMode;
    NoiseAndGrain m_noiseAndGrain;
    ThreadRegionPoolT<ThreadRegion> m_pool;
    uint32 m_bandCount = 0;
    bool m_poolStarted = false;
    float m_kernel[16] = {};
    float m_kernelSharpness = -1;
    const std::atomic<uint8>* m_displayTransform = nullptr;
    bool m_conversionFailureLogged = false;
};

}  // namespace qm::vessa::vsi

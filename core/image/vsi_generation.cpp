// The sample image's production and interactive generation of the pixel colour.
#include <algorithm>
#include <cmath>

#include "core/image/denoise.h"
#include "core/image/image_sizes.h"
#include "core/image/tonemapping.h"
#include "core/image/vsi.h"
#include "core/sampling/colour_spaces.h"
#include "corelib/log.h"

namespace qm::vessa::vsi {
namespace {

// Below this luminance a pixel has no chromaticity to scale.
constexpr float kBlack = 1e-24f;

template <class Limit>
float3 perChannel(const float3& c, Limit&& limit) {
    return {limit(c.x), limit(c.y), limit(c.z)};
}

// Tone-mapped production pixels: at most 1, then at least 0; not a number gives 1.
float displayChannel(float c) {
    return std::isnan(c) ? 1.0f : std::max(std::min(c, 1.0f), 0.0f);
}
// Tone-mapped sub-pixels: at least 0 (not a number gives 0), limited to 1 with `limit`.
float subPixelChannel(float c, bool limit) {
    const float kept = c >= 0.0f ? c : 0.0f;
    return limit ? std::min(kept, 1.0f) : kept;
}
// Interactive pixels: into [0, 1], not a number gives 0.
float interactiveChannel(float c) {
    return c >= 0.0f ? std::min(c, 1.0f) : 0.0f;
}

// The solver's colour image has the pixel colour's size.
bool colourFits(const ImageFloat3& pixelColor, const ImageFloat3& colour) {
    if (sameSize(colour, pixelColor)) return true;
    logError("Sample image: a colour image of %u x %u pixels for %u x %u; no image is generated.",
             colour.width, colour.height, pixelColor.width, pixelColor.height);
    return false;
}

}  // namespace

template <class Work>
void Vsi::runPixels(math::Vec2u begin, math::Vec2u size, Work&& work) {
    readyPool();
    m_pool.runRegion(begin.x, begin.y, size.x, size.y, false,
                     [&](ThreadRegion& worker) { worker.forEachPixel(work); });
}

void Vsi::generateImageFromPRO_CPU(bool useGpuDenoiser, const Tonemapping& tm,
                                   const ImageFloat3& colour, const ImageFloat& luminance,
                                   math::Vec2u begin, math::Vec2u size, float scale,
                                   EnumTonemappingMode mode, bool pixelResolution) {
    if (!regionInside(begin, size, "image is generated") || !colourFits(pixelColor, colour)) return;
    const bool subPixelLuminance = twiceTheSize(luminance, pixelColor);
    if (!subPixelLuminance && !(pixelResolution && sameSize(luminance, pixelColor))) {
        logError(
            "Sample image: a luminance image of %u x %u for %u x %u pixels; no image is "
            "generated.",
            luminance.width, luminance.height, pixelColor.width, pixelColor.height);
        return;
    }
    if (pixelResolution) {
        generatePixelResolution(useGpuDenoiser, tm, colour, luminance, begin, size, scale);
        return;
    }
    if (mode == EnumTonemappingMode::ColorLineFiltered) {
        logError(
            "Sample image: the colour-line filter is not available in this build; no "
            "image is generated.");
        return;
    }
    generateSubPixelResolution(useGpuDenoiser, tm, colour, luminance, begin, size, scale, mode);
}

void Vsi::generatePixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                  const ImageFloat3& colour, const ImageFloat& luminance,
                                  math::Vec2u begin, math::Vec2u size, float scale) {
    const bool subPixelLuminance = !sameSize(luminance, pixelColor);
    runPixels(begin, size, [&](uint32 x, uint32 y) {
        const float3 c = colour.at(x, y);
        if (!(c.y > kBlack)) {
            pixelColor.at(x, y) = c;
            return;
        }
        const float k =
            subPixelLuminance
                ? (luminance.at(2 * x, 2 * y) + luminance.at(2 * x + 1, 2 * y) +
                   luminance.at(2 * x, 2 * y + 1) + luminance.at(2 * x + 1, 2 * y + 1)) *
                      scale * (0.25f / c.y)
                : luminance.at(x, y) * scale / c.y;
        pixelColor.at(x, y) = c * k;
    });
    if (buildDenoiseAux() &&
        !denoise(useGpuDenoiser, pixelColor, auxAlbedo, auxNormal, pixelColor.size(), true))
        logError("Denoiser failed.");
    runPixels(begin, size, [&](uint32 x, uint32 y) {
        pixelColor.at(x, y) = perChannel(xyzToRgb(tm.apply(pixelColor.at(x, y))), displayChannel);
    });
}

void Vsi::generateSubPixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                     const ImageFloat3& colour, const ImageFloat& luminance,
                                     math::Vec2u begin, math::Vec2u size, float scale,
                                     EnumTonemappingMode mode) {
    const bool limit = mode != EnumTonemappingMode::Unclamped;
    runPixels(begin, size, [&](uint32 x, uint32 y) {
        const float3 c = colour.at(x, y);
        const float f = c.y > kBlack ? 1.0f / c.y : 0.0f;
        // The four sub-pixels of the pixel, tone mapped as one row.
        float3 xyz[4], mapped[4];
        for (uint32 s = 0; s < 4; ++s) {
            const float h = luminance.at(2 * x + (s & 1), 2 * y + (s >> 1)) * scale;
            xyz[s] = {c.x * h * f, c.y * h * f, c.z * h * f};
        }
        tm.applyRow(mapped, xyz, 4);
        for (uint32 s = 0; s < 4; ++s)
            subPixelColor.at(2 * x + (s & 1), 2 * y + (s >> 1)) = perChannel(
                xyzToRgb(mapped[s]), [limit](float v) { return subPixelChannel(v, limit); });
    });
    if (buildDenoiseAux2x() &&
        !denoise(useGpuDenoiser, subPixelColor, auxAlbedo, auxNormal, subPixelColor.size(), true))
        logError("Denoiser failed.");
    downsampleRegion(begin, size, mode);
}

void Vsi::generateImageFromIPR_CPU(const String& colorSpace, const Tonemapping& tm,
                                   const ImageFloat3& colour, math::Vec2u begin, math::Vec2u size,
                                   float scale) {
    if (!regionInside(begin, size, "image is generated") || !colourFits(pixelColor, colour)) return;
    runPixels(begin, size, [&](uint32 x, uint32 y) {
        pixelColor.at(x, y) =
            perChannel(xyzToRgb(tm.apply(colour.at(x, y) * scale)), interactiveChannel);
    });
    generateImageRgba8(colorSpace, true);
}

}  // namespace qm::vessa::vsi

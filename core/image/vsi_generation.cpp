// The sample image's production and interactive generation of the pixel colour.
#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "core/image/colour_line_filter.h"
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

// How tone-mapped RGB channels are kept: only non-negative (sub-pixels of the unclamped mode),
// in [0, 1] (clamped sub-pixels and interactive pixels), both with a NaN giving 0; or in [0, 1]
// with a NaN giving 1 (production pixels).
enum class Keep { NonNegative, Unit, UnitNaNAsOne };

// XYZ to linear sRGB in place over a row, channels kept as `keep` says: the matrix of xyzToRgb
// by columns, four lanes at once with the same single-precision steps as one by one.
void toRgbRow(float3* row, uint32 count, Keep keep) {
    const float* m = kXyzToRgb.m;
    const __m128 c0 = _mm_set_ps(0, m[6], m[3], m[0]), c1 = _mm_set_ps(0, m[7], m[4], m[1]),
                 c2 = _mm_set_ps(0, m[8], m[5], m[2]);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (uint32 i = 0; i < count; ++i) {
        const float3 xyz = row[i];
        __m128 rgb = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(xyz.x)), _mm_mul_ps(c1, _mm_set1_ps(xyz.y))),
            _mm_mul_ps(c2, _mm_set1_ps(xyz.z)));
        // The minimum and maximum give their second operand for a NaN.
        if (keep == Keep::UnitNaNAsOne)
            rgb = _mm_max_ps(_mm_min_ps(rgb, one), zero);
        else if (keep == Keep::Unit)
            rgb = _mm_min_ps(_mm_max_ps(rgb, zero), one);
        else
            rgb = _mm_max_ps(rgb, zero);
        float lanes[4];
        _mm_storeu_ps(lanes, rgb);
        row[i] = {lanes[0], lanes[1], lanes[2]};
    }
}

// The solver's colour image has the pixel colour's size.
bool colourFits(const ImageFloat3& pixelColor, const ImageFloat3& colour) {
    if (sameSize(colour, pixelColor)) return true;
    logError("Sample image: a colour image of %u x %u pixels for %u x %u; no image is generated.",
             colour.width, colour.height, pixelColor.width, pixelColor.height);
    return false;
}

}  // namespace

template <class RowWork>
void Vsi::runRows(math::Vec2u begin, math::Vec2u size, RowWork&& work) {
    readyPool();
    m_pool.runRange(size.y, [&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 row) { work(begin.y + row); });
    });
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
    generateSubPixelResolution(useGpuDenoiser, tm, colour, luminance, begin, size, scale, mode);
}

void Vsi::generatePixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                  const ImageFloat3& colour, const ImageFloat& luminance,
                                  math::Vec2u begin, math::Vec2u size, float scale) {
    const bool subPixelLuminance = !sameSize(luminance, pixelColor);
    runRows(begin, size, [&](uint32 y) {
        for (uint32 x = begin.x; x < begin.x + size.x; ++x) {
            const float3 c = colour.at(x, y);
            if (!(c.y > kBlack)) {
                pixelColor.at(x, y) = c;
                continue;
            }
            const float k =
                subPixelLuminance
                    ? (luminance.at(2 * x, 2 * y) + luminance.at(2 * x + 1, 2 * y) +
                       luminance.at(2 * x, 2 * y + 1) + luminance.at(2 * x + 1, 2 * y + 1)) *
                          scale * (0.25f / c.y)
                    : luminance.at(x, y) * scale / c.y;
            pixelColor.at(x, y) = c * k;
        }
    });
    if (buildDenoiseAux()) {
        // The guides fill the first pixel-size rows of their sub-pixel blocks.
        ImageFloat3 albedo, normal;
        albedo.wrap(auxAlbedo.data, pixelColor.size());
        normal.wrap(auxNormal.data, pixelColor.size());
        if (!denoise(useGpuDenoiser, pixelColor, albedo, normal, pixelColor.size(), true))
            logError("Denoiser failed.");
    }
    runRows(begin, size, [&](uint32 y) {
        float3* row = &pixelColor.at(begin.x, y);
        tm.applyRow(row, row, size.x);
        toRgbRow(row, size.x, Keep::UnitNaNAsOne);
    });
}

void Vsi::generateSubPixelResolution(bool useGpuDenoiser, const Tonemapping& tm,
                                     const ImageFloat3& colour, const ImageFloat& luminance,
                                     math::Vec2u begin, math::Vec2u size, float scale,
                                     EnumTonemappingMode mode) {
    // The colour-line filter reads the sub-pixels unclamped and clamped from the two auxiliary
    // blocks (scratch until the denoiser fills them) and writes the sub-pixel colour.
    const bool lineFiltered = mode == EnumTonemappingMode::ColorLineFiltered;
    const Keep keep = mode == EnumTonemappingMode::Clamped ? Keep::Unit : Keep::NonNegative;
    ImageFloat3& toneMapped = lineFiltered ? auxAlbedo : subPixelColor;
    runRows(begin, size, [&](uint32 y) {
        // Each of the pixel row's two sub-pixel rows: its XYZ, then tone mapped in place.
        for (uint32 j = 0; j < 2; ++j) {
            const uint32 subRow = 2 * y + j, first = 2 * begin.x, count = 2 * size.x;
            float3* row = &toneMapped.at(first, subRow);
            const float* lum = &luminance.at(first, subRow);
            for (uint32 x = 0; x < size.x; ++x) {
                const float3 c = colour.at(begin.x + x, y);
                const float f = c.y > kBlack ? 1.0f / c.y : 0.0f;
                for (uint32 i = 2 * x; i < 2 * x + 2; ++i) {
                    const float h = lum[i] * scale;
                    row[i] = {c.x * h * f, c.y * h * f, c.z * h * f};
                }
            }
            tm.applyRow(row, row, count);
            toRgbRow(row, count, keep);
            if (!lineFiltered) continue;
            float3* limited = &auxNormal.at(first, subRow);
            for (uint32 i = 0; i < count; ++i)
                limited[i] = {std::min(row[i].x, 1.0f), std::min(row[i].y, 1.0f),
                              std::min(row[i].z, 1.0f)};
        }
    });
    if (lineFiltered) {
        const math::Vec2u subBegin{2 * begin.x, 2 * begin.y}, subSize{2 * size.x, 2 * size.y};
        runRows(subBegin, subSize, [&](uint32 y) {
            colourLineFilterRows(auxAlbedo, auxNormal, subPixelColor, subBegin, subSize,
                                 y - subBegin.y, y - subBegin.y + 1);
        });
    }
    if (buildDenoiseAux2x() &&
        !denoise(useGpuDenoiser, subPixelColor, auxAlbedo, auxNormal, subPixelColor.size(), true))
        logError("Denoiser failed.");
    downsampleRegion(begin, size, mode);
}

void Vsi::generateImageFromIPR_CPU(const String& colorSpace, const Tonemapping& tm,
                                   const ImageFloat3& colour, math::Vec2u begin, math::Vec2u size,
                                   float scale) {
    if (!regionInside(begin, size, "image is generated") || !colourFits(pixelColor, colour)) return;
    runRows(begin, size, [&](uint32 y) {
        float3* row = &pixelColor.at(begin.x, y);
        for (uint32 i = 0; i < size.x; ++i) row[i] = colour.at(begin.x + i, y) * scale;
        tm.applyRow(row, row, size.x);
        toRgbRow(row, size.x, Keep::Unit);
    });
    generateImageRgba8(colorSpace, true);
}

}  // namespace qm::vessa::vsi

/*
 * Divides summed albedo and normal samples by their sample counts, giving mean guides per pixel or
 * per sub-pixel. Both entry points check sizes before the first write, so a refusal leaves the
 * guides as they were. Each sum is then scaled by a factor from sampleFactor; the albedo also goes
 * through unitAlbedo, while normals keep their sign and length.
 */
#include "core/image/denoise_aux.h"

#include <algorithm>
#include <cmath>

#include "core/image/image_sizes.h"

namespace qm::vessa::vsi {
namespace {

float3 toFloat(const half3& h) {
    return {float(h.x), float(h.y), float(h.z)};
}

float unitChannel(float c) {
    // std::clamp returns a NaN unchanged, as both its comparisons are false, so NaN is tested
    // first.
    return std::isnan(c) ? 1.0f : std::clamp(c, 0.0f, 1.0f);
}

float3 unitAlbedo(const float3& c) {
    return {unitChannel(c.x), unitChannel(c.y), unitChannel(c.z)};
}

// The factor of a pixel's sums: 0 without samples, where the division would give an infinite
// factor and NaN guides.
float sampleFactor(float perSample, uint32 count) {
    return count == 0 ? 0.0f : perSample / float(count);
}

}  // namespace

bool makeDenoiseAux(Vector2d<float3>& albedo, Vector2d<float3>& normal,
                    const Vector2d<half3>& albedoSums, const Vector2d<half3>& normalSums,
                    const Vector2d<uint32>& counts) {
    const uint32 w = counts.width, h = counts.height;
    const uint64 pixels = counts.elementCount();
    if (counts.isEmpty() || !twiceTheSize(albedoSums, counts) ||
        !twiceTheSize(normalSums, counts) || albedo.elementCount() < pixels ||
        normal.elementCount() < pixels)
        return false;
    // Widens each half before adding, as four sums near the half limit of 65504 would overflow.
    // Pixel (1, 0) reads sub-pixels (2, 0), (3, 0), (2, 1) and (3, 1).
    const auto pixelSum = [](const Vector2d<half3>& sums, uint32 x, uint32 y) {
        return toFloat(sums.at(2 * x, 2 * y)) + toFloat(sums.at(2 * x + 1, 2 * y)) +
               toFloat(sums.at(2 * x, 2 * y + 1)) + toFloat(sums.at(2 * x + 1, 2 * y + 1));
    };
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            const float s = sampleFactor(0.25f, counts.at(x, y));
            // Indexes with the counts' width, not the guide's own, which may be larger: at() would
            // leave gaps between the packed rows.
            const uint64 i = x + uint64(y) * w;
            albedo.data[i] = unitAlbedo(pixelSum(albedoSums, x, y) * s);
            normal.data[i] = pixelSum(normalSums, x, y) * s;
        }
    return true;
}

bool makeDenoiseAux2x(Vector2d<float3>& albedo, Vector2d<float3>& normal,
                      const Vector2d<half3>& albedoSums, const Vector2d<half3>& normalSums,
                      const Vector2d<uint32>& counts) {
    if (counts.isEmpty() || !twiceTheSize(albedoSums, counts) ||
        !twiceTheSize(normalSums, counts) || !sameSize(albedo, albedoSums) ||
        !sameSize(normal, albedoSums))
        return false;
    for (uint32 j = 0; j < albedoSums.height; ++j)
        for (uint32 i = 0; i < albedoSums.width; ++i) {
            // Sub-pixels (2, 0) to (3, 1) share the count of pixel (1, 0).
            const float s = sampleFactor(1.0f, counts.at(i / 2, j / 2));
            albedo.at(i, j) = unitAlbedo(toFloat(albedoSums.at(i, j)) * s);
            normal.at(i, j) = toFloat(normalSums.at(i, j)) * s;
        }
    return true;
}

}  // namespace qm::vessa::vsi

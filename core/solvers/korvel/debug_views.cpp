/*
 * Turns per-pixel numbers into false colours: each view checks that the output matches its source,
 * maps a pixel's value to a position from 0 to 1 and looks that up in the gradient. The pixel
 * loops run on the region pool, and each pixel writes its own output texel, so those loops need no
 * lock. Only the search for the largest count shares a result between workers.
 */
#include "core/solvers/korvel/debug_views.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/colour_gradient.h"
#include "corelib/atomics.h"
#include "corelib/log.h"

namespace qm::vessa::korvel::cpu::guiding {

namespace {

// 1 / 2.2 in single precision, the display gamma of the counts and Gini views.
constexpr float kDisplayGamma = 0.45454544f;

}  // namespace

math::Vec3f gradientAt(const ColorGradient& gradient, float v) {
    const uint64 n = gradient.colors.size();
    if (n == 0) return {};
    // Written as a negation so that a NaN also takes the first stop; it would otherwise reach the
    // conversion to an integer below.
    if (!(v > 0)) return gradient.colors[0];
    const uint64 last = n - 1;
    const float position = float(last) * v;
    // Returning here keeps i + 1 within the stops and keeps huge or infinite positions away from
    // the integer conversion.
    if (position >= float(last)) return gradient.colors[last];
    const uint64 i = uint64(position);
    const float t = position - float(i);
    return gradient.colors[i] * (1 - t) + gradient.colors[i + 1] * t;
}

bool sameSizeForView(const char* view, math::Vec2u out, math::Vec2u source) {
    if (out == source) return true;
    logError("%s: the %u x %u image does not match its %u x %u source.", view, out.x, out.y,
             source.x, source.y);
    return false;
}

uint32 Viewport::ComputeMaxTotalSamples(RegionPool& pool, const Vector2d<uint32>& sampleCounts) {
    uint32 largest = 0;
    int32 lock = 0;
    pool.runRegion(0, 0, sampleCounts.width, sampleCounts.height, false, [&](ThreadRegion& worker) {
        // The maximum is gathered locally and merged under the lock once after the pixels, so the
        // workers don't contend for every pixel.
        uint32 own = 0;
        worker.forEachPixel(
            [&](uint32 x, uint32 y) { own = std::max(own, sampleCounts.at(x, y)); });
        withSpinLock(&lock, [&] { largest = std::max(largest, own); });
    });
    return largest;
}

bool Viewport::GenerateTotalSamplesImage(RegionPool& pool, Vector2d<math::Vec3f>& out,
                                         const Vector2d<uint32>& sampleCounts,
                                         const ColorGradient& gradient, uint32 maxSamples) {
    if (!sameSizeForView("Viewport::GenerateTotalSamplesImage", out.size(), sampleCounts.size()))
        return false;
    if (maxSamples == 0) maxSamples = ComputeMaxTotalSamples(pool, sampleCounts);
    // With no samples at all the scale is 0 rather than 1 / 0, so each pixel looks up 0.
    const float scale = maxSamples == 0 ? 0.0f : 1.0f / float(maxSamples);
    pool.runRegion(0, 0, out.width, out.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            out.at(x, y) =
                gradientAt(gradient, std::pow(float(sampleCounts.at(x, y)) * scale, kDisplayGamma));
        });
    });
    return true;
}

bool SensorNoise::generateLevelsImage(RegionPool& pool, Vector2d<math::Vec3f>& out,
                                      const ColorGradient& gradient) const {
    if (!sameSizeForView("SensorNoise::generateLevelsImage", out.size(), levels.size()))
        return false;
    pool.runRegion(0, 0, out.width, out.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            // Level 0 maps to 1, level 2 to 0.5 and level 4 to 0; levels 6 and 7 give negative
            // positions, which the lookup turns into the first stop.
            const uint32 level = levelOf(levels.at(x, y));
            out.at(x, y) =
                level == 5 ? math::Vec3f() : gradientAt(gradient, 1.0f - 0.25f * float(level));
        });
    });
    return true;
}

bool SensorNoise::generateGiniImage(RegionPool& pool, Vector2d<math::Vec3f>& out,
                                    const ImageFloat& gini, const ColorGradient& gradient) const {
    if (!sameSizeForView("SensorNoise::generateGiniImage", out.size(), gini.size())) return false;
    pool.runRegion(0, 0, out.width, out.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            // A negative value would make pow return NaN, which the lookup shows as the first
            // stop.
            out.at(x, y) = gradientAt(gradient, std::pow(gini.at(x, y), kDisplayGamma));
        });
    });
    return true;
}

}  // namespace qm::vessa::korvel::cpu::guiding

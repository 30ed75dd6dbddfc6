/*
 * Adds random noise to an RGB image, sharing its rows among the threads of a pool.
 * ImageNoise::apply copies the settings into the members and picks gaussian or poisson by mode.
 * Both read those members, so a direct call uses the values they hold at that moment. Each passes
 * addNoise a base function and a draw function, and addNoise does the pixel loop.
 */
#include "core/image/image_noise.h"

#include <algorithm>
#include <cmath>

#include "core/image/pixel_noise.h"
#include "corelib/thread_region.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa {

namespace {

// `noisy(rng, channel value)` draws a channel's noisy value; `base(value)` is what the
// luminance change is taken against. Rows are shared by a pool of this call's own.
template <class Base, class Noisy>
bool addNoise(ImageFloat3& out, const ImageFloat3& in, uint32 seed, float chromaticity,
              uint32 threads, const Base& base, const Noisy& noisy) {
    // An `out` of the right size is not resized, and each pixel is read before its own index is
    // written, so `out` may be `in` itself.
    if (out.size() != in.size() && !out.resize(in.size())) return false;
    if (in.isEmpty()) return true;
    ThreadRegionPoolT<ThreadRegion> pool;
    pool.start(std::min(threads, in.height));
    pool.runRange(in.height, [&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 y) {
            for (uint32 x = 0; x < in.width; ++x) {
                const uint64 index = x + uint64(y) * in.width;
                Rng rng = pixel_noise::generator(seed, index);
                const math::Vec3f c = in.data[index];
                const math::Vec3f b = {base(c.x), base(c.y), base(c.z)};
                // Drawn in channel order.
                math::Vec3f n;
                // Only the noisy values are clamped; the base b is not, and may lie outside [0,
                // 1].
                n.x = std::clamp(noisy(rng, b.x), 0.0f, 1.0f);
                n.y = std::clamp(noisy(rng, b.y), 0.0f, 1.0f);
                n.z = std::clamp(noisy(rng, b.z), 0.0f, 1.0f);
                // The change is applied to b rather than c, so a limited base shows in the result
                // even without noise.
                out.data[index] = pixel_noise::mixLuminanceChange(b, n, chromaticity);
            }
        });
    });
    return true;
}

}  // namespace

bool ImageNoise::apply(ImageFloat3& out, const ImageFloat3& in, uint32 seed,
                       const NoiseSettings& settings, uint32 threads) {
    gaussianDeviation = settings.gaussianLevel;
    poissonScale = settings.poissonLevel;
    chromaticity = settings.chromaticity;
    mode = settings.mode;
    if (mode == 1) return gaussian(out, in, seed, threads);
    if (mode == 2) return poisson(out, in, seed, threads);
    return true;
}

bool ImageNoise::gaussian(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads) {
    const float deviation = gaussianDeviation;
    return addNoise(
        out, in, seed, chromaticity, threads, [](float c) { return c; },
        [deviation](Rng& rng, float c) { return rng.gaussian(c, deviation); });
}

bool ImageNoise::poisson(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads) {
    const float scale = poissonScale;
    // A negative value has no shot noise (its root would be NaN).
    return addNoise(
        out, in, seed, chromaticity, threads, [](float c) { return std::min(c, 0.9999f); },
        [scale](Rng& rng, float v) {
            // At v = 0.25 and scale 0.1 the deviation is 0.5 * 0.1 = 0.05.
            return rng.gaussian(v, std::sqrt(std::max(v, 0.0f)) * scale);
        });
}

}  // namespace qm::vessa

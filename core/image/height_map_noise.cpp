// A height map of spectrally shaped noise: white noise filtered in the frequency domain by an
// anisotropic Gaussian.
#include <cfloat>
#include <cmath>

#include "core/image/fft.h"
#include "core/image/height_map.h"
#include "corelib/log.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {

namespace spectral_noise {

void fillWhiteNoise(Vector2d<Complex>& samples, uint32 seed) {
    PcgRng rng(seed, 1);
    for (uint64 i = 0; i < samples.elementCount(); ++i)
        samples.data[i] = {float(rng.uniformUInt()) * 0x1p-32f, 0.0f};
}

bool makeWeight(Gaussian2d& weight, math::Vec2u sides, float size, float aspect) {
    const float variance = 9 * size * size;
    return weight.init(float(sides.x / 2), float(sides.y / 2), variance, 0, variance * aspect) &&
           std::isfinite(weight.sxx * weight.syy);
}

void weightSpectrum(Vector2d<Complex>& spectrum, const Gaussian2d& weight) {
    for (uint32 y = 0; y < spectrum.height; ++y)
        for (uint32 x = 0; x < spectrum.width; ++x)
            spectrum.at(x, y) = spectrum.at(x, y) * weight.evaluate(float(x), float(y), 1);
}

}  // namespace spectral_noise

bool HeightMap::generateSpectralNoise(uint32 width, uint32 height, uint32 seed, float minHeight,
                                      float maxHeight, float size, float aspect) {
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        logError("Spectral noise of %u x %u samples: the sides must be powers of two.", width,
                 height);
        return false;
    }
    if (uint64(width) * height > kMaxSamples) {
        logError("Image too large: %llu x %llu.", static_cast<unsigned long long>(width),
                 static_cast<unsigned long long>(height));
        return false;
    }
    Gaussian2d weight;
    if (!spectral_noise::makeWeight(weight, {width, height}, size, aspect)) {
        logError("Spectral noise of size %g and aspect %g: no Gaussian has these deviations.",
                 double(size), double(aspect));
        return false;
    }
    // The noise is filtered in place: the unweighted spectrum is not needed again.
    Vector2d<Complex> noise;
    ImageFloat next;
    const auto noMemory = [&] {
        logError("Spectral noise of %u x %u samples: no memory.", width, height);
        return false;
    };
    if (!noise.resize({width, height}) || !next.create({width, height})) return noMemory();
    spectral_noise::fillWhiteNoise(noise, seed);
    // With sides of powers of two, a transform refuses only when its line buffers can't be had.
    if (!fft2dRadix2(noise, FftDirection::Forward)) return noMemory();
    spectral_noise::weightSpectrum(noise, weight);
    if (!fft2dRadix2(noise, FftDirection::Inverse)) return noMemory();

    const double low = std::isfinite(minHeight) ? minHeight : 0.0;
    const double span = (std::isfinite(maxHeight) ? maxHeight : 0.0) - low;
    for (uint64 i = 0; i < next.elementCount(); ++i) {
        const Complex b = noise.data[i];
        const double magnitude = std::sqrt(double(b.re) * b.re + double(b.im) * b.im);
        // A range near the float limits could carry a height past them.
        next.data[i] = float(std::fmin(std::fmax(low + span * magnitude, -FLT_MAX), FLT_MAX));
    }
    heights = std::move(next);
    procedural = true;
    return true;
}

}  // namespace qm::vessa

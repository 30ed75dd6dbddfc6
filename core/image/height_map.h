#pragma once

#include "core/image/complex.h"
#include "core/image/image_float.h"
#include "core/sampling/gaussian.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// The heights from which a grid surface builds its height-field mesh: one per texel, row-major,
// filled from an image file or from spectrally shaped noise. A failed fill leaves the map as it
// was.
class HeightMap {
public:
    // Heights beyond this many samples are refused before anything is sized: a file's header
    // alone could otherwise ask for any amount of memory.
    static constexpr uint64 kMaxSamples = uint64(1) << 28;

    ImageFloat heights;
    math::Vec2f worldSize{100, 100};  // the extent of the map; a loaded map's size in texels
    bool procedural = false;          // filled by generateSpectralNoise

    // The image at `path` (its first image, the pixels of its data window), each height the
    // mean of the texel's first min(channels, 3) channels; with `remap` that mean, clamped to
    // [0, 1], placed between minHeight and maxHeight. Files of 1 to 4 channels load; a
    // non-finite mean reads as 0 and a non-finite bound as 0. False, with the map unchanged, the
    // reason in `error` and nothing logged, when the path names no regular file, the file can't
    // be read or its data window holds more than `maxSamples` texels.
    bool load(const String& path, float minHeight, float maxHeight, bool remap, String& error,
              uint64 maxSamples = kMaxSamples);

    // Smooth noise of width x height samples (powers of two): white noise from the PCG32 stream
    // `seed`, weighted in the frequency domain by a Gaussian of deviations 3 size along x and
    // 3 size sqrt(aspect) along y about the middle of the spectrum, transformed back; each
    // height is minHeight + (maxHeight - minHeight) |sample|, not bounded by maxHeight. False,
    // logged, for sides that are not powers of two, too many samples, a size and aspect that
    // give no Gaussian, or no memory.
    bool generateSpectralNoise(uint32 width, uint32 height, uint32 seed, float minHeight,
                               float maxHeight, float size, float aspect);
};

// The steps of the noise, apart for their tests and benchmarks.
namespace spectral_noise {

// Every sample (row by row) = (the next output of PCG32 with initial state 1 and stream `seed`,
// times 2^-32, 0).
void fillWhiteNoise(Vector2d<Complex>& samples, uint32 seed);
// The weight of a spectrum of `sides`: deviations 3 size and 3 size sqrt(aspect) about
// (floor(w / 2), floor(h / 2)). False when they give no finite positive-definite covariance.
bool makeWeight(Gaussian2d& weight, math::Vec2u sides, float size, float aspect);
// Every coefficient times the weight at its index.
void weightSpectrum(Vector2d<Complex>& spectrum, const Gaussian2d& weight);

}  // namespace spectral_noise

}  // namespace qm::vessa

#pragma once

#include <vector>

#include "core/image/image_float.h"
#include "core/image/image_float3.h"
#include "core/sampling/gaussian.h"
#include "corelib/types.h"

namespace qm::vessa {

// The grain of a render: the mean grain radius in pixels, the deviation relative to it, and how
// much of the grain changes colour rather than luminance (0 to 1).
struct GrainSettings {
    float radius = 0;
    float deviation = 0;
    float chromaticity = 0;
};

// Film grain after Newson, Delon and Galerne ("A Stochastic Film Grain Model for
// Resolution-Independent Rendering", 2017): each channel is a Boolean model of disks whose
// log-normal radii and Poisson counts per pixel are chosen so that the expected coverage of a
// pixel is its value. When every grain is small (below the minimum radius) a pixel's coverage is
// read from a table of the coverage after k grains (pixel-wise); otherwise the grains are drawn
// into a mask of zoom x zoom cells per pixel and counted (grain-wise). The image is rendered in
// tiles, each tile's rows in bands on their own threads; every random number follows from the
// seed, the tile order and the band, so the result depends on the thread count but not on the
// threads' timing.
class FilmGrain {
public:
    // The largest grain-wise mask of one tile. Tiles are made small enough for it (their side at
    // most half of the mask side in pixels, as tiles may grow to twice the side), so the memory
    // of a render does not grow with the image.
    static constexpr uint64 kMaxMaskBytes = uint64(64) << 20;

    // Grain of `settings` on linear RGB in [0, 1], into `out` (made the size of `in`), on
    // `threads` threads per band split (0: one per processor). A radius below 0.005 pixels (or
    // not a number) copies the input. The channels' luminance change is mixed as sensor noise's
    // is, and the output is scaled to the input's mean luminance. False, with `out` as it was,
    // when the working images cannot be had.
    bool render(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads,
                const GrainSettings& settings);

    // The steps of render, for the tests: the radius distribution, the renderer choice and the
    // coverage table for `settings`; false when the radius is below 0.005.
    bool prepare(uint32 seed, const GrainSettings& settings);
    // One channel's grain (each pixel the covered share of its area), tile by tile, each tile
    // seeded by the next output of `tileSeeds`; false, with `out` as it was, when the working
    // memory cannot be had.
    bool renderChannel(ImageFloat& out, const ImageFloat& in, Rng& tileSeeds, uint32 threads);

    float chromaticity = 0;
    uint32 samples = 1024;
    uint32 zoom = 32;
    float radius = 0.025f;
    float radiusDeviation = 0;
    float minimumRadius = 0.03f;
    // The coverage after k + 1 grains, k = 0 ... size - 1.
    std::vector<float> coverage;
    float maximumRadius = 0;
    float mu = 0;
    float sigma = 0;
    uint32 maximumGrainCount = 0;
    uint8 pixelWise = 1;

    // The tile side in pixels for the renderer chosen.
    uint32 tileSide() const;

private:
    struct Mask;
    void tileCounts(math::Vec2u size, uint32& nx, uint32& ny) const;
    // The grain-wise mask for tiles of an image of `size`; nothing for pixel-wise rendering.
    bool allocateMask(Mask& mask, math::Vec2u size) const;
    // renderChannel into an `out` of the input's size, with the mask allocated.
    void renderTiles(ImageFloat& out, const ImageFloat& in, Rng& tileSeeds, uint32 threads,
                     Mask& mask) const;
};

// Poisson(lambda): for lambda >= 60 a normal draw N(lambda, sqrt(lambda)) rounded to the nearest
// count (0 when negative), below Knuth's product of uniforms. Lambda must be finite.
uint32 poissonDraw(Rng& rng, double lambda);

}  // namespace qm::vessa

#pragma once

#include "core/solvers/korvel/adaptive_tiles.h"
#include "core/solvers/korvel/sensor_noise.h"
#include "corelib/math_vectors.h"
#include "corelib/pcg_rng.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa::korvel::cpu {

// What the path stages keep per pixel beside its samples; a new record holds zeros and 2^65.
struct PixelRecord {
    uint64 first = 0;
    uint32 second = 0;
    float bound = 0x1p65f;
};
static_assert(sizeof(PixelRecord) == 16);

// The main solver's sample budget: the pixels still sampled, the noise tracker that decides
// them, and the random tables by which the path stages spread a pixel's samples over the eight
// batch images. Initialised once per render; the tables come from one generator that goes on
// from render to render, so each render gets new ones.
class AdaptiveSampler {
public:
    static constexpr uint32 kPermutationGroups = 65536;

    // Seeds the generator with the pair every random manager starts from.
    AdaptiveSampler();

    // Everything for a render of `fullSize` pixels whose region is `size` large at `origin`:
    // the alive list (the region's pixels in row order), the tracker, the pixel seeds and
    // batch permutations, with `usePixelRecords` the pixel records, and the tiles with
    // `useTiles` or `allocateTiles`. False, logged, for a region outside the image, an image
    // of more pixels than 32 bits count, or memory that cannot be had.
    bool init(math::Vec2u fullSize, math::Vec2u origin, math::Vec2u size, uint32 stageValue,
              bool useTiles, bool usePixelRecords, bool allocateTiles);

    enum Flags : uint32 { kTilesInUse = 1, kPixelRecords = 8 };

    Vector<uint32> vPixelsAlive;
    guiding::SensorNoise noise;
    PcgRng rng;
    Vector<uint8> batchPermutations;  // kPermutationGroups runs of a permutation of 0 to 7
    Vector<uint16> pixelSeeds;
    Vector<PixelRecord> pixelRecords;  // one per pixel and two spare
    AdaptiveTiles tiles;               // one per 8 x 8 tile, and a spare
    math::Vec2u tileGrid;
    math::Vec2u fullSize;
    uint32 stageValue = 0;  // the render world's emitter count, for the path stages
    uint32 flags = 0;

private:
    bool allocateTables(uint64 pixels, bool useTiles, bool usePixelRecords, bool allocateTiles);
    void fillPermutations();
    // Uniform in [0, n) for n from 2 to 8, by the draws the tables were always made with.
    uint32 uniformBelow(uint32 n);
};

}  // namespace qm::vessa::korvel::cpu

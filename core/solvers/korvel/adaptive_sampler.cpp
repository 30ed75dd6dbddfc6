/*
 * Prepares the per-render tables of the adaptive sampler: alive pixels, batch permutations, pixel
 * seeds and the optional records and tiles. The init method checks the pixel count, allocates,
 * resets the noise tracker, lists the region's pixels and then draws the random tables. The random
 * draws share one generator, so their order decides the contents.
 */
#include "core/solvers/korvel/adaptive_sampler.h"

#include <algorithm>
#include <cstdint>

#include "core/sampling/pcg_streams.h"
#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

AdaptiveSampler::AdaptiveSampler() : rng(kRandomManagerStream.start()) {}

// A false return can come after some members have changed, so the sampler is ready only after a
// true one.
bool AdaptiveSampler::init(math::Vec2u size, math::Vec2u origin, math::Vec2u regionSize,
                           uint32 stage, bool useTiles, bool usePixelRecords, bool allocateTiles) {
    tiles.records.release();
    // Rounds up so that partial tiles at the right and bottom edges count: 17 x 9 pixels give 3 x
    // 2 tiles.
    tileGrid = math::Vec2u((size.x + 7) / 8, (size.y + 7) / 8);
    stageValue = stage;
    fullSize = size;
    flags = 0;
    const uint64 pixels = uint64(size.x) * size.y;
    if (pixels > UINT32_MAX) {
        logError("AdaptiveSampler: an image of %u x %u pixels has more pixels than 32 bits count.",
                 size.x, size.y);
        return false;
    }
    if (!allocateTables(pixels, useTiles, usePixelRecords, allocateTiles)) {
        logError("AdaptiveSampler: no memory for the tables of %u x %u pixels.", size.x, size.y);
        return false;
    }
    // Refuses a region outside the image, which keeps the indices written below within it.
    if (!noise.reset(size, origin, regionSize)) return false;
    if (!vPixelsAlive.create(uint64(regionSize.x) * regionSize.y)) {
        logError("AdaptiveSampler: no memory for the %u x %u pixels of the region.", regionSize.x,
                 regionSize.y);
        return false;
    }
    // Entries index the full image, not the region: with a width of 10 and origin (3, 2), the
    // first is 2 * 10 + 3 = 23.
    for (uint32 i = 0; i < regionSize.y; ++i)
        for (uint32 k = 0; k < regionSize.x; ++k)
            vPixelsAlive[uint64(i) * regionSize.x + k] = (origin.y + i) * size.x + origin.x + k;
    fillPermutations();
    for (uint16& seed : pixelSeeds) seed = uint16(rng.uniformUInt());
    return true;
}

bool AdaptiveSampler::allocateTables(uint64 pixels, bool useTiles, bool usePixelRecords,
                                     bool allocateTiles) {
    if (usePixelRecords) {
        flags = kPixelRecords;
        if (!pixelRecords.create(pixels + 2)) return false;
        std::fill(pixelRecords.begin(), pixelRecords.end(), PixelRecord());
    }
    if (useTiles || allocateTiles) {
        if (!tiles.allocate(uint64(tileGrid.x) * tileGrid.y)) return false;
        // Tiles made only through allocateTiles leave this flag clear.
        if (useTiles) flags |= kTilesInUse;
    }
    return batchPermutations.create(uint64(kPermutationGroups) * 8) && pixelSeeds.create(pixels);
}

uint32 AdaptiveSampler::uniformBelow(uint32 n) {
    // A power of two takes the low bits; otherwise the few lowest outputs, which would favour
    // the small values, are drawn again (2^32 mod 7 and mod 6 is 4, mod 5 and mod 3 is 1).
    if ((n & (n - 1)) == 0) return rng.uniformUInt() & (n - 1);
    // Right only for 3, 5, 6 and 7, the values that get here. For 7, dropping four outputs leaves
    // 4294967292 = 7 * 613566756, so each remainder is equally likely.
    const uint32 rejectBelow = (n == 7 || n == 6) ? 4 : 1;
    uint32 r = rng.uniformUInt();
    while (r < rejectBelow) r = rng.uniformUInt();
    return r % n;
}

void AdaptiveSampler::fillPermutations() {
    for (uint32 g = 0; g < kPermutationGroups; ++g) {
        uint8* group = batchPermutations.data() + uint64(g) * 8;
        for (uint8 i = 0; i < 8; ++i) group[i] = i;
        // Each place swaps with itself or a later one, so a group stays a permutation; the choices
        // shrink from 8 to 2.
        for (uint32 k = 0; k < 7; ++k) std::swap(group[k], group[k + uniformBelow(8 - k)]);
    }
}

}  // namespace qm::vessa::korvel::cpu

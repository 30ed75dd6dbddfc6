#pragma once

#include <atomic>

#include "core/solvers/korvel/stage_inputs.h"
#include "core/solvers/korvel/width_divisor.h"
#include "corelib/pcg_rng.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// A render thread's hand-out of pixel samples to the primary stage, 16 (a warp) at a time, from
// blocks of work items it claims from the shared cursor. A pixel whose batch does not fit the
// warp goes on first in the next call.
struct PrimaryWarpState {
    static constexpr uint32 kWarp = 16;

    WidthDivisor division;  // by the image width
    WarpPixel pixels[kWarp];
    uint32 samples[kWarp] = {};
    WarpPixel current;      // the pixel whose samples are being handed out
    uint32 nextSample = 0;  // of the current pixel
    uint32 samplesLeft = 0;
    bool reportedBadPixel = false;

    // For a new round of work over an image `width` wide; false for a width the divisor cannot
    // take.
    bool reset(uint32 width);

    // Fills warp slots from `firstFree` on with the samples of the pixel list's entries in the
    // claimed range [cursor, end), raising each pixel's count by its batch as it starts; the
    // number of slots filled (16 when the warp is full).
    uint32 set(Vector2d<uint32>& counts, const uint32* pixelList, const uint8* noiseClasses,
               uint32 firstFree, math::Vec2u size, SamplingPhase phase, uint32 target,
               uint32& cursor, uint32 end);
};

// Claims the next block of the items [0, end) from `shared` into [cursor, rangeEnd); false when
// none are left. Blocks are 1024 items while more than 1024 per worker remain, single items
// after, so that the last items spread over the threads.
bool claimWork(std::atomic<uint32>& shared, uint32 end, uint32 workers, uint32& cursor,
               uint32& rangeEnd);

// Fills the warp from the thread's work: phase 0 the image's pixels that the current refinement
// pass renders, other phases the pixel list. [cursor, end) is the thread's claimed range, the
// one thieves split, and new blocks are claimed into it. The number of warp slots filled.
uint32 fetchPrimaryWork(StageInputs& inputs, PrimaryWarpState& state, uint32& cursor, uint32& end);

// How many samples a pixel of noise class bits `classByte` gets per visit in `phase`.
uint32 samplesPerVisit(SamplingPhase phase, uint8 classByte);

// The generator phase 0 gives the path of pixel (x, y): the same pixel draws the same plain
// numbers in every refinement pass.
PcgRng pixelGenerator(uint32 x, uint32 y);

}  // namespace qm::vessa::korvel::cpu

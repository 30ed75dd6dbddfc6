/*
 * Hands pixel samples to render threads in warps of 16 slots. fetchPrimaryWork claims ranges from
 * a shared counter through claimWork, then either takes one sample per matching pixel (phase 0) or
 * lets PrimaryWarpState::set hand out batches sized by samplesPerVisit. A batch that does not fit
 * stays in the state, so a thread must pass the same state, cursor and end to each call, after a
 * reset for the image width. Only the work counter is atomic; sample counts are raised by plain
 * additions, so threads sharing a round must not meet the same pixel twice.
 */
#include "core/solvers/korvel/primary_warp_state.h"

#include <algorithm>

#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

namespace {
constexpr uint32 kBlock = 1024;
}  // namespace

bool PrimaryWarpState::reset(uint32 width) {
    current = {};
    nextSample = samplesLeft = 0;
    reportedBadPixel = false;
    return division.set(width);
}

uint32 samplesPerVisit(SamplingPhase phase, uint8 classByte) {
    if (phase.phase == 1) return 1;
    if (phase.phase != 4) return 8;
    // Widening one factor keeps the product unsigned, as two uint16 values would promote to int,
    // which 65535 * 65535 overflows. The shifts below work on the low 16 bits only.
    const uint16 f = uint16(uint32(phase.factors[0]) * phase.factors[1]);
    // With factors 8 and 5, f is 40 and classes 0 to 3 give 320, 80, 16 and 8 samples. The floor
    // of 1 keeps classes 1 to 3 at eight samples for small products; class 0 has no floor.
    switch ((classByte >> 3) & 7) {
        case 0:
            return uint32(f) * 8;
        case 1:
            return std::max(f >> 2, 1) * 8;
        case 2:
            return std::max(f >> 4, 1) * 8;
        case 3:
            return std::max(f >> 5, 1) * 8;
        case 4:
            return 8;
        default:
            return 0;
    }
}

uint32 PrimaryWarpState::set(Vector2d<uint32>& counts, const uint32* pixelList,
                             const uint8* noiseClasses, uint32 firstFree, math::Vec2u size,
                             SamplingPhase phase, uint32 target, uint32& cursor, uint32 end) {
    uint32 filled = firstFree;
    while (filled < kWarp) {
        // A batch left from the previous call skips this search, so it is finished even when the
        // range is used up.
        while (samplesLeft == 0) {
            if (cursor >= end) return filled;
            const uint32 i = pixelList[cursor++];
            const uint32 row = division.quotient(i);
            const uint32 column = i - row * size.x;
            // Taking the samples on a clamped pixel would bias it: the entry is dropped instead.
            if (row >= counts.height || column >= counts.width) {
                if (!reportedBadPixel) {
                    reportedBadPixel = true;
                    logError("PrimaryWarpState::set: iPixel %u, vNumSamples.length() %u", i,
                             counts.height * counts.width);
                }
                continue;
            }
            uint32& count = counts.data[row * counts.width + column];
            // A pixel already past the target gets nothing rather than a wrapped difference.
            const uint32 wanted = count < target ? target - count : 0;
            // The noise class is indexed by the raw list value, so this must stay below the bounds
            // check. A count of 11 with target 16 and a visit of 8 gives a batch of 5.
            const uint32 batch = std::min(wanted, samplesPerVisit(phase, noiseClasses[i]));
            if (batch == 0) continue;
            current = {column, row};
            // Read before the count is raised, because `count` refers to the stored value.
            nextSample = count;
            samplesLeft = batch;
            count += batch;
        }
        const uint32 n = std::min(samplesLeft, kWarp - filled);
        for (uint32 j = 0; j < n; ++j) {
            pixels[filled + j] = current;
            samples[filled + j] = nextSample + j;
        }
        nextSample += n;
        samplesLeft -= n;
        filled += n;
    }
    return filled;
}

bool claimWork(std::atomic<uint32>& shared, uint32 end, uint32 workers, uint32& cursor,
               uint32& rangeEnd) {
    const uint32 seen = shared.load(std::memory_order_relaxed);
    if (seen >= end) return false;
    // With 5000 items and 2 workers, blocks start at 0, 1024 and 2048; at 3072 only 1928 remain,
    // not above 2048, so single items follow. The 64-bit product cannot wrap.
    const uint32 block = end - seen > uint64(kBlock) * workers ? kBlock : 1;
    const uint32 first = shared.fetch_add(block, std::memory_order_relaxed);
    // Another thread may have taken the rest since the read.
    if (first >= end) return false;
    cursor = first;
    // Limiting the length before adding `first` avoids a sum that wraps near the top of uint32.
    rangeEnd = std::min(end - first, block) + first;
    return true;
}

uint32 fetchPrimaryWork(StageInputs& inputs, PrimaryWarpState& state, uint32& cursor, uint32& end) {
    const math::Vec2u size = inputs.resolution;
    uint32 filled = 0;
    if (inputs.phase.phase == 0) {
        const uint32 items = size.x * size.y;
        for (;;) {
            if (cursor >= end &&
                !claimWork(inputs.workCursor, items, inputs.workerCount, cursor, end))
                return filled;
            while (cursor < end) {
                const uint32 c = cursor++;
                const uint32 row = state.division.quotient(c);
                const uint32 column = c - row * size.x;
                if (inputs.refinement[column + row * inputs.refinementStride] !=
                    inputs.refinementPass)
                    continue;
                state.pixels[filled] = {column, row};
                state.samples[filled] = 0;
                if (++filled == PrimaryWarpState::kWarp) return filled;
            }
        }
    }
    for (;;) {
        // The leftover is tested first: otherwise a failed claim would return before the rest of a
        // split batch was handed out.
        if (state.samplesLeft == 0 && cursor >= end &&
            !claimWork(inputs.workCursor, inputs.pixelListLength, inputs.workerCount, cursor, end))
            return filled;
        filled = state.set(*inputs.sampleCounts, inputs.pixelList, inputs.noiseClasses, filled,
                           size, inputs.phase, inputs.targetSamples, cursor, end);
        if (filled == PrimaryWarpState::kWarp) return filled;
    }
}

PcgRng pixelGenerator(uint32 x, uint32 y) {
    const uint32 a = y * 1664525u + 1013904223u;
    const uint32 b = x * 1664525u + 1013904223u;
    const uint32 c = a * b + 1013904223u;
    const uint32 d = c * a + b;
    const uint32 e = d ^ (d >> 16);
    const uint32 f = d * c + a;
    const uint32 g = f ^ (f >> 16);
    const uint32 h = (c ^ (c >> 16)) + g * e;
    const uint32 e2 = e + h * g;
    // The generator's own seeding doubles the stream and sets its low bit.
    const uint64 stream = (uint64(e2) << 16) + h;
    return PcgRng(stream, uint32(g + e2 * h));
}

}  // namespace qm::vessa::korvel::cpu

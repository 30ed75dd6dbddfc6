#pragma once

#include "core/engine/stopwatch.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// The phase machine of a render: warm-up (0) over the preview levels, navigation sampling (1),
// energy converging (2) while the image's energy still moves, then adaptive production (4), in
// which the noise tracker decides which pixels take samples. Each render starts at warm-up.
struct ProductionState {
    enum State : int32 { kWarmUp = 0, kNavigationSampling = 1, kConverging = 2, kAdaptive = 4 };

    // Back to warm-up; the samples per pixel stay until navigation sampling begins.
    void reset(uint32 firstLevel);
    // One iteration done: its time counted, the phase moved on when it is due.
    void step();
    // Whether this iteration rebuilds the image: in adaptive production once per second of
    // iteration time, otherwise always.
    bool shouldRefresh();
    // The measured image energy: four changes in a row below half a percent (a fall counts as
    // one) end the converging.
    void updateEnergy(float e);

    int32 state = kWarmUp;
    uint32 iterationCount = 0;  // since the last phase change
    uint32 firstDisplayLevel = 0;
    uint32 samplesPerPixel = 0;  // accumulated in navigation sampling and converging
    uint32 iterationIndex = 0;   // since navigation sampling began
    uint16 refinement[2] = {0, 0};
    float accumulatedSeconds = 0;
    Stopwatch stopwatch;
    float energy = 0;
    float percentage = 0;
    uint32 convergedCount = 0;
};

}  // namespace qm::vessa::korvel::cpu

#pragma once

#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// Samples per pixel at which production stops: "samplesLimit" in thousands (at least 1 when
// set), else by the target noise level (none below level 1). Inputs that are not numbers or
// out of range saturate: no limit, or the largest count.
uint32 sampleTargetOf(double samplesLimit, int32 targetNoise);

// The render's time limit in seconds: none (1e24) unless limited to a positive number of them.
float timeLimitOf(bool limited, double seconds);

// The periodic save interval in seconds for "saveImage" (steps of ten minutes); 0 for none.
double saveIntervalOf(int64 saveImage);

}  // namespace qm::vessa::korvel::cpu

#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::nodes {

// The colour varied for one instance: a draw s of a PCG32 generator seeded with `instanceHash`
// turns the hue by (s - 0.5) * variation * 360 degrees and moves the value toward 1 (variation
// above 0) or 0 (below) by s * |variation| * (1 - saturation) of the way; saturation and alpha
// stay. The same instance gets the same colour on every machine and run.
math::Rgba variedColour(const math::Rgba& colour, double variation, uint64 instanceHash);

}  // namespace qm::vessa_sdk::nodes

#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// What sets the two scatterings of a mesh apart: their marker, their cap and its message, and
// whether a maximum below the wanted count is reported.
struct ScatterLimits {
    const char* operation;
    uint32 cap;
    const char* capWarning;
    bool reportsMaximum;
};

extern const ScatterLimits kElementScatterLimits;
extern const ScatterLimits kInstanceScatterLimits;

// The number of points to place for a wanted count of density x area x scale squared: truncated,
// then limited by the maximum and the cap, with their messages. Counted in double so that a
// large surface at a high density caps instead of wrapping; a wanted count that is not finite
// places nothing.
uint32 scatterCount(double wanted, uint64 maximum, const ScatterLimits& limits);

}  // namespace qm::vessa

#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// Where the post effects report how far they have come: the fraction of step number `step` of
// `stepCount` post-processing steps. The solver that generates the images implements it.
class PostEffectProgress {
public:
    virtual ~PostEffectProgress() = default;
    virtual void report(float fraction, uint32 step, uint32 stepCount) = 0;
};

// Reports to `progress` when there is one.
inline void reportProgress(PostEffectProgress* progress, float fraction, uint32 step,
                           uint32 stepCount) {
    if (progress) progress->report(fraction, step, stepCount);
}

}  // namespace qm::vessa

// What the post-effect tests share: a tone mapper that passes colours through and a progress
// target that records what it is told.
#pragma once

#include <vector>

#include "core/image/post_effect_progress.h"
#include "core/image/tonemapping.h"

namespace qm::vessa::testing {

// Passes the colour through, so that bloom's mask sees the plane's own Y.
class UnchangedTonemapping final : public Tonemapping {
public:
    float3 apply(const float3& xyz) const override { return xyz; }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 i = 0; i < count; ++i) out[i] = in[i];
    }
};

class RecordedProgress final : public PostEffectProgress {
public:
    void report(float fraction, uint32 step, uint32 stepCount) override {
        fractions.push_back(fraction);
        steps.push_back(step);
        stepCounts.push_back(stepCount);
    }
    std::vector<float> fractions;
    std::vector<uint32> steps, stepCounts;
};

}  // namespace qm::vessa::testing

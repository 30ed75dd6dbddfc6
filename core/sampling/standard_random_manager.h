#pragma once

#include "core/sampling/pcg_streams.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

// A manager without sample dimensions: every operation draws from its PCG32, the sample
// operations exactly as the plain ones of the same shape.
class StandardRandomManager final : public RandomManager {
public:
    explicit StandardRandomManager(const PcgStream& stream = kRandomManagerStream)
        : rng(stream.start()) {}

    uint32 uniformInt(uint32 n) override { return uniformIntFrom(rng, n); }
    uint32 nextUInt() override { return rng.uniformUInt(); }

    double sample1D() override { return randomDouble(); }
    math::Vec2d sample2D() override { return random2Double(); }
    float sample1DFloat() override { return randomFloat(); }
    math::Vec2f sample2DFloat() override { return random2Float(); }

    float randomFloat() override { return rng.uniformFloat(); }
    math::Vec2f random2Float() override;
    double randomDouble() override { return rng.uniformDouble(); }
    math::Vec2d random2Double() override;

    PcgRng rng;
};

}  // namespace qm::vessa

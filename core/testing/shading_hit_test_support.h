// One hit of a material at a fixed frame, as the solvers set it up: a block for the material's
// shading state, the render's wavelength sets, managers that draw scripted or seeded values, and
// the hit's set-up and evaluation. Plain code, for the tests, the benchmarks and the fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/shading_records.h"
#include "core/sampling/random_manager.h"
#include "core/sampling/standard_random_manager.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material.h"

namespace qm::vessa::testing {

// The wavelength sets of a render, built once.
inline const WavelengthSets& builtWavelengthSets() {
    static const WavelengthSets* sets = [] {
        auto* built = new WavelengthSets;
        const SpectralTable table(SpectralTable::kCie1964);
        if (!built->build(table.cmf, 0)) std::abort();
        return built;
    }();
    return *sets;
}

// A manager whose sample pairs and single samples are the scripted ones, in turn (the last one
// again once they run out); every plain value is 0.5.
class ScriptedRandom final : public RandomManager {
public:
    explicit ScriptedRandom(std::vector<math::Vec2f> pairs, std::vector<float> singles = {0.5f})
        : m_pairs(std::move(pairs)), m_singles(std::move(singles)) {}

    uint32 uniformInt(uint32) override { return 0; }
    uint32 nextUInt() override { return 0; }
    double sample1D() override { return nextSingle(); }
    math::Vec2d sample2D() override {
        const math::Vec2f pair = nextPair();
        return {pair.x, pair.y};
    }
    float sample1DFloat() override { return nextSingle(); }
    math::Vec2f sample2DFloat() override { return nextPair(); }
    float randomFloat() override { return 0.5f; }
    math::Vec2f random2Float() override { return {0.5f, 0.5f}; }
    double randomDouble() override { return 0.5; }
    math::Vec2d random2Double() override { return {0.5, 0.5}; }

private:
    math::Vec2f nextPair() { return m_pairs[std::min(m_nextPair++, m_pairs.size() - 1)]; }
    float nextSingle() { return m_singles[std::min(m_nextSingle++, m_singles.size() - 1)]; }

    std::vector<math::Vec2f> m_pairs;
    std::vector<float> m_singles;
    size_t m_nextPair = 0, m_nextSingle = 0;
};

// A manager drawing every value from PCG32 seeded with `seed`.
inline StandardRandomManager seededRandom(uint64 seed) {
    StandardRandomManager manager;
    manager.rng = PcgRng(seed);
    return manager;
}

// A block of `bytes` for one hit's state, its header constructed.
class StateBlock {
public:
    explicit StateBlock(uint64 bytes)
        : m_storage(new (std::align_val_t(alignof(std::max_align_t))) std::byte[bytes]()) {
        new (m_storage.get()) ShadingState();
    }
    ShadingState& state() {
        return *std::launder(reinterpret_cast<ShadingState*>(m_storage.get()));
    }

private:
    struct Free {
        void operator()(std::byte* p) const {
            ::operator delete[](p, std::align_val_t(alignof(std::max_align_t)));
        }
    };
    std::unique_ptr<std::byte[], Free> m_storage;
};

// The frame a mesh gives a surface facing +z with its tangent along +x.
inline Frame upFrame() {
    Frame frame;
    Frame::fromNormalTangent(frame, float3(0, 0, 1), float3(1, 0, 0));
    return frame;
}

// One hit on a surface facing +z, with the shading frame (normal +z, tangent +x), the render's
// wavelength set `wavelengthSet`, a context bound to the frame and outside and inside media of
// index 1. The material must be prepared.
struct HitBench {
    explicit HitBench(const Material& shaded, uint32 wavelengthSet = 0)
        : material(shaded),
          wavelengths(&builtWavelengthSets()[wavelengthSet]),
          block(shaded.shadingRecordSize) {
        for (float& index : outside.ior) index = 1;
        ctx.setHitPoint(frame);
    }

    // Sets the hit up for the world direction `wo` toward the viewer; false as setupShading is.
    bool setUp(const float3& wo, RandomManager& sampler, bool normalOnly = false) {
        // What a solver writes before the set-up; the rest is the material's to fill.
        ShadingState& s = state();
        s.frame = frame;
        s.ctx = &ctx;
        s.spectral = wavelengths;
        s.lobeBlend = lobeBlend;
        s.flags = 0;
        return material.setupShading(s, sampler, wo, geometricNormal, &outside, inside, 0,
                                     normalOnly);
    }
    ShadingState& state() { return block.state(); }

    // The value x cosine of the world direction wi at every wavelength, summed over the entries.
    void valueTimesCosine(double (&out)[8], const float3& wi) {
        MaterialEvaluate list;
        material.evaluate(list, state(), wi, geometricNormal);
        for (double& value : out) value = 0;
        for (uint32 e = 0; e < list.numContributions; ++e) {
            const MaterialEvaluate::Entry& entry = list.entries[e];
            for (int k = 0; k < 8; ++k)
                out[k] += double(entry.pdf) * entry.weights[k] * entry.state->opacity;
        }
    }

    const Material& material;
    Frame frame = upFrame();
    float3 geometricNormal{0, 0, 1};
    const WavelengthSet* wavelengths;
    PathEvalCtx ctx;
    InterfaceRecord outside;
    const InterfaceRecord* inside = nullptr;
    float lobeBlend = 1;
    StateBlock block;
};

}  // namespace qm::vessa::testing

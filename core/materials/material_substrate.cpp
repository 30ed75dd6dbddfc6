#include "core/materials/material_substrate.h"

#include <algorithm>
#include <cmath>

#include "core/materials/node_inputs.h"

namespace qm::vessa {

namespace {

constexpr float kGrazingCosine = 1e-6f;

void* lobeRecordOf(const ShadingState& state) {
    return &const_cast<ShadingState&>(state).record<std::byte>();
}

}  // namespace

MaterialSubstrate::MaterialSubstrate(const vessa_sdk::Node& node) : Material(node) {
    update();
}

bool MaterialSubstrate::update() {
    current = nullptr;
    if (!isSubstrateType(node)) return false;
    readCommon(node);
    setupLobe(node, smoothnessMin, smoothnessMax, sides);
    // "autoBoolean" is the standard material's: a substrate keeps the node's priority.
    const int64 read = inputIfAny(node, "priority").asInt(true);
    priority = int32(std::clamp<int64>(read, -1000000, 1000000));
    contributionCount = 1;
    return true;
}

void MaterialSubstrate::prepare() {
    chooseLobe(node);
    shadingRecordSize = ShadingState::kHeaderSize + current->recordSize();
    kindFlags |= kPrepared;
}

bool MaterialSubstrate::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                     const float3& geometricNormal, const InterfaceRecord* outside,
                                     const InterfaceRecord* inside, int32 wavelengthIndex,
                                     bool normalOnly) const {
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    if (!state.spectral || !current || !isPrepared()) return false;
    const float* etaFar =
        (state.flags & ShadingState::kNoInsideRecord) ? nullptr : state.insideInterface->ior;
    setupSingle(state, lobeRecordOf(state), outside->ior, etaFar,
                uint8(std::clamp(wavelengthIndex, 0, 7)));
    return true;
}

void MaterialSubstrate::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    out.pdf = 0;
    out.state = &state;
    if (!state.spectral || !current || !(std::fabs(state.woLocal.z) >= kGrazingCosine)) return;
    sampleSingle(out, sampler, state, lobeRecordOf(state));
}

void MaterialSubstrate::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wiWorld,
                                 const float3& geometricNormal) const {
    if (!state.spectral || !current || !(std::fabs(state.woLocal.z) >= kGrazingCosine)) return;
    float3 wi;
    if (lightDirection(wi, state, wiWorld, geometricNormal, sides))
        evaluateSingle(list, state, lobeRecordOf(state), wi);
}

bool MaterialSubstrate::albedo(float (&out)[8], const ShadingState& state) const {
    return state.spectral && current && singleAlbedo(out, lobeRecordOf(state), false);
}

}  // namespace qm::vessa

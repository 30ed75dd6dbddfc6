/*
 * Shades a node's lone lobe with nothing layered over it. update() reads the inputs and the
 * priority, prepare() chooses the lobe and sizes the shading record by it, and setupShading()
 * fills that record inside the state. Sampling, evaluation and albedo then read the same record,
 * so a successful set-up has to come before them. They give no answer when the state is not
 * spectral or `current` is null.
 */
#include "core/materials/material_substrate.h"

#include <algorithm>
#include <cmath>

#include "core/materials/layer_stack_terms.h"
#include "core/materials/node_inputs.h"

namespace qm::vessa {

namespace {

// Smallest view cosine that is shaded. The tests against it are written as !(x >= limit), so a NaN
// cosine is refused as well.
constexpr float kGrazingCosine = 1e-6f;

// Takes a const state because albedo() has no other, yet returns a writable pointer because set-up
// fills the record through it.
void* lobeRecordOf(const ShadingState& state) {
    return &const_cast<ShadingState&>(state).record<std::byte>();
}

}  // namespace

MaterialSubstrate::MaterialSubstrate(const vessa_sdk::Node& node) : Material(node) {
    update();
}

bool MaterialSubstrate::update() {
    // Cleared before the type check, so a refused node cannot keep the lobe of an earlier read.
    current = nullptr;
    if (!isSubstrateType(node)) return false;
    readCommon(node);
    setupLobe(node, smoothnessMin, smoothnessMax, sides);
    // "autoBoolean" is the standard material's: a substrate keeps the node's priority.
    const int64 read = inputIfAny(node, "priority").asInt(true);
    // Clamped in 64 bits before narrowing: 5e12 becomes 1000000, where a cast first would wrap.
    priority = int32(std::clamp<int64>(read, -1000000, 1000000));
    contributionCount = 1;
    return true;
}

void MaterialSubstrate::prepare() {
    chooseLobe(node);
    // The size depends on the lobe that chooseLobe leaves in `current`, so the choice comes first.
    shadingRecordSize = ShadingState::kHeaderSize + current->recordSize();
    kindFlags |= kPrepared;
}

bool MaterialSubstrate::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                     const float3& geometricNormal, const InterfaceRecord* outside,
                                     const InterfaceRecord* inside, int32 wavelengthIndex,
                                     bool normalOnly) const {
    // The base goes first because it fills the frame, the local view and the interfaces used
    // below.
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    if (!state.spectral || !current || !isPrepared()) return false;
    // The flag is tested, not the pointer: without an inside record the base stores the outside
    // one there, which would read as equal indices on both sides.
    const float* etaFar =
        (state.flags & ShadingState::kNoInsideRecord) ? nullptr : state.insideInterface->ior;
    setupSingle(state, lobeRecordOf(state), outside->ior, etaFar,
                uint8(std::clamp(wavelengthIndex, 0, 7)));
    return true;
}

void MaterialSubstrate::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    // Set before the early return, so that a refused view reads as no sample.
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

void MaterialSubstrate::sampleOld(BsdfSampleOld& list, ShadingState& state) const {
    // The list holds a single entry, so one that is already filled is left alone.
    if (list.count != 0 || !state.spectral || !current || !list.sampler) return;
    if (list.frontViewOnly && !(state.woLocal.z >= kGrazingCosine)) return;
    const void* record = lobeRecordOf(state);
    const double3 wo = wide(state.woLocal);
    BsdfSampleOld::Entry& out = list.entry;
    bool drawn = false;
    // The lobe's address tells which record type was set up, and so which cast is valid.
    if (current == &substrateBsdf) {
        const BsdfRecord& lobe = *static_cast<const BsdfRecord*>(record);
        BsdfDrawPair draw;
        float fresnel[8];
        substrateBsdf.samplePair(draw, fresnel, *list.sampler, lobe, wo);
        toLayerSample(out, draw, lobe, state);
        // A crossing goes on into the medium beyond.
        out.continuation = draw.farIor ? state.insideInterface : nullptr;
        drawn = out.forwardPdf >= 1e-6;
    } else if (current == &orenNayar) {
        drawn = orenNayar.samplePair(out, *static_cast<const OrenNayarRecord*>(record), wo,
                                     list.sampler->sample2D());
    } else {
        drawn = bssdf.sampleEntryPair(out, *static_cast<const BssdfRecord*>(record),
                                      list.sampler->sample2D(), false);
    }
    // The draw is already in list.entry, but count is raised only after these checks, so a
    // rejected draw leaves the list empty. An infinity or NaN in either density carries into the
    // sum.
    if (!drawn || !std::isfinite(out.forwardPdf + out.reversePdf) || !allFinite(out.value) ||
        !allFinite(out.weight))
        return;
    out.state = &state;
    list.count = 1;
}

void MaterialSubstrate::evaluateOld(MaterialEvaluateOld& list, const double3& wiWorld,
                                    const double3& geometricNormal, ShadingState& state) const {
    if (!state.spectral || !current) return;
    const double view = list.signedView ? state.woLocal.z : std::fabs(state.woLocal.z);
    if (!(view >= kGrazingCosine)) return;
    float3 turned;
    const float3 wiFloat(float(wiWorld.x), float(wiWorld.y), float(wiWorld.z));
    const float3 normal(float(geometricNormal.x), float(geometricNormal.y),
                        float(geometricNormal.z));
    // Only the side test uses the float direction. The lobes get wi recomputed in double, and
    // `turned` is dropped.
    if (!lightDirection(turned, state, wiFloat, normal, sides)) return;
    const double3 wi = double3::normalized(toLocal(state.frame, wiWorld));
    const double3 wo = wide(state.woLocal);
    const void* record = lobeRecordOf(state);
    MaterialEvaluateOld::Entry entry;
    float smoothness = 0;
    if (current == &substrateBsdf) {
        const BsdfRecord& lobe = *static_cast<const BsdfRecord*>(record);
        BsdfValuePair pair;
        substrateBsdf.evaluatePair(pair, wi, wo, lobe);
        entry.forwardPdf = pair.pdf[0];
        entry.reversePdf = pair.pdf[1];
        std::copy(std::begin(pair.value[0]), std::end(pair.value[0]), entry.value);
        // In this entry `weight` holds the value of the reverse direction, matching reversePdf.
        std::copy(std::begin(pair.value[1]), std::end(pair.value[1]), entry.weight);
        // A roughness of 0 gives 1 and a roughness of 1 gives 0.01. The other lobes report 0.
        smoothness = 1 - 0.99f * maxRoughness(lobe);
    } else if (current == &orenNayar) {
        if (!orenNayar.evaluatePair(entry, *static_cast<const OrenNayarRecord*>(record), wi, wo))
            return;
    } else if (!bssdf.evaluatePair(entry, wi, wo)) {
        return;
    }
    appendLayerEntry(list, state, entry.forwardPdf, entry.reversePdf, entry.value, entry.weight,
                     smoothness);
}

}  // namespace qm::vessa

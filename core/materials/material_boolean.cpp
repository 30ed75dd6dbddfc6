/*
 * Registers the maker for the Boolean material class and implements a surface that deflects
 * nothing. Construction and update both read the node's common inputs and then put the fixed
 * values back. For each hit, setupShading settles which record lies behind the surface, and both
 * samplers hand that record on as the path's continuation, so a successful setupShading has to
 * come before either of them.
 */
#include "core/materials/material_boolean.h"

#include <algorithm>
#include <memory>

#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

// The engine scene's built-in cutter is this class.
const ScopedMaterialMaker g_booleanMaker(
    MaterialClass::Boolean,
    {[](const vessa_sdk::Node& node) { return std::make_unique<MaterialBoolean>(node); },
     [](Material& material, const MaterialUpdate& update) {
         // The cast is unchecked and relies on materials of this class coming from the creating
         // lambda above.
         return static_cast<MaterialBoolean&>(material).update(update.source(material));
     }});

}  // namespace

MaterialBoolean::MaterialBoolean(const vessa_sdk::Node& booleanNode) : Material(booleanNode) {
    readCommon(node);
    setConstants();
}

bool MaterialBoolean::update(const vessa_sdk::Node& from) {
    readCommon(from);
    // Has to follow readCommon, so that the fixed values replace whatever the node supplied for
    // the same fields.
    setConstants();
    return true;
}

void MaterialBoolean::setConstants() {
    // Below every node's priority, which is clamped to [-1000000, 1000000].
    priority = -2147483647;
    smoothnessMin = smoothnessMax = 1;
    kindFlags = (kindFlags | kSeeThrough) & ~uint32(kClearThin);
    contributionCount = 1;
    // Must cover the record that setupShading writes behind the header; a blend spaces its leaves'
    // states by this size.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(InterfaceRecord);
}

void MaterialBoolean::prepare() {
    kindFlags |= kPrepared;
}

bool MaterialBoolean::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                   const float3& geometricNormal, const InterfaceRecord* outside,
                                   const InterfaceRecord* inside, int32 wavelengthIndex,
                                   bool normalOnly) const {
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    // With neither record given, the state keeps what the base set-up stored.
    if (!inside && outside) {
        // The far side is the same medium: the cut changes nothing of the path's media.
        InterfaceRecord& copy = state.record<InterfaceRecord>();
        // The copy lives in the hit's own block, so the continuation pointer is good only while
        // that block is.
        copy = *outside;
        state.interfaceSpectra[0] = state.interfaceSpectra[1] = nullptr;
        state.insideInterface = &copy;
    }
    return true;
}

float MaterialBoolean::opacity(float (&tint)[8], PathEvalCtx&) const {
    // A first entry of 0 or more tells a blend that a tint is present.
    std::fill(std::begin(tint), std::end(tint), 1.0f);
    return 0;
}

void samplePassThrough(BsdfSample& out, ShadingState& state) {
    out.pdf = 1;
    std::fill(std::begin(out.weights), std::end(out.weights), 1.0f);
    // A local wo of (0.6, 0, 0.8) leaves as (-0.6, 0, -0.8).
    out.direction = float3::negate(state.woLocal);
    out.continuation = state.insideInterface;
    out.smoothness = -1;
    out.lobe = 255;
    out.state = &state;
}

void MaterialBoolean::sample(BsdfSample& out, RandomManager&, ShadingState& state) const {
    samplePassThrough(out, state);
}

void MaterialBoolean::sampleOld(BsdfSampleOld& list, ShadingState& state) const {
    // The list has room for one entry, and an entry already there is kept.
    if (list.count != 0) return;
    BsdfSampleOld::Entry& entry = list.entry;
    entry.forwardPdf = entry.reversePdf = 1;
    std::fill(std::begin(entry.value), std::end(entry.value), 1.0f);
    std::fill(std::begin(entry.weight), std::end(entry.weight), 1.0f);
    entry.direction = double3::negate(wide(state.woLocal));
    entry.continuation = state.insideInterface;
    entry.smoothness = -1;
    entry.lobe = 255;
    entry.state = &state;
    list.count = 1;
}

// The one direction that passes is the one the samplers return, so there is no density to report
// for a given wi.
void MaterialBoolean::evaluateOld(MaterialEvaluateOld&, const double3&, const double3&,
                                  ShadingState&) const {}

}  // namespace qm::vessa

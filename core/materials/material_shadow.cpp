/*
 * Registers a material that samples and evaluates through the shared cosine functions, both with
 * the same white spectrum so that they describe one surface. The two Old methods are empty and
 * give no entries. Construction sets everything the class needs, so its maker ignores the node and
 * its update just reports success.
 */
#include "core/materials/material_shadow.h"

#include <memory>

#include "core/materials/cosine_lobe.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

constexpr float kWhite[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// The engine scene's built-in shadow catcher is this class; it reads nothing.
const ScopedMaterialMaker g_shadowMaker(MaterialClass::Shadow,
                                        {[](const vessa_sdk::Node&) {
                                             return std::make_unique<MaterialShadow>();
                                         },
                                         [](Material&, const MaterialUpdate&) { return true; }});

}  // namespace

MaterialShadow::MaterialShadow() {
    // It writes no record of its own, and evaluate answers one entry.
    shadingRecordSize = ShadingState::kHeaderSize;
    contributionCount = 1;
    priority = -1000000;
    constantOpacity = 0;
    // Adds one flag and clears another, leaving the base class's other flags as they were.
    kindFlags = (kindFlags | kSeeThrough) & ~uint32(kClearThin);
    uvChannel = 0;
    sides = kFrontScatters;
}

// Nothing has to be computed, so preparing only sets the flag.
void MaterialShadow::prepare() {
    kindFlags |= kPrepared;
}

void MaterialShadow::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    sampleCosine(out, sampler, state, kWhite);
}

// Leaves the caller's list untouched, including its count.
void MaterialShadow::sampleOld(BsdfSampleOld&, ShadingState&) const {}

void MaterialShadow::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                              const float3& geometricNormal) const {
    evaluateCosine(list, state, wi, geometricNormal, sides, kWhite);
}

void MaterialShadow::evaluateOld(MaterialEvaluateOld&, const double3&, const double3&,
                                 ShadingState&) const {}

}  // namespace qm::vessa

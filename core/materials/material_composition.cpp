/*
 * Flattens a blend node into at most seven weighted leaf materials and answers material queries by
 * mixing what the leaves answer. update collects the leaves and their opacities into slots, and
 * prepare resolves constant weights and lays out one shading state per leaf behind the blend's own
 * record. setupShading then fills those states and stores the hit's mixed weights, which sampling,
 * evaluation and the spectrum queries read back. Queries that get no shading state work out
 * weights for themselves. A leaf state whose spectral pointer is null is out of play for that hit.
 */
#include "core/materials/material_composition.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/blend_leaves.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/random_manager.h"
#include "core/world/material_makers.h"
#include "corelib/log.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {

namespace {

// A blend's own per-hit record (the weights) takes the header's place in the blend's block up to
// here; the leaves' states follow.
constexpr uint32 kFirstLeafOffset =
    ShadingState::kHeaderSize + uint32(sizeof(MaterialComposition::HitRecord));

// Every blend the render world makes or refreshes is this class; it finds its leaves in the
// render world's map.
const ScopedMaterialMaker g_compositionMaker(
    MaterialClass::Composition,
    {[](const vessa_sdk::Node& node) { return std::make_unique<MaterialComposition>(node); },
     [](Material& material, const MaterialUpdate& update) {
         // The leaves are looked up in update.materials, so a refresh with a null map leaves the
         // blend without slots.
         return static_cast<MaterialComposition&>(material).update(update.source(material),
                                                                   update.materials);
     }});

// An unconnected opacity in percent as a fraction in [0, 1]; NaN gives 0.
float constantFraction(const vessa_sdk::Input& opacity) {
    const double fraction = opacity.asReal(false) * 0.01;
    // Values outside the range are clamped: 250 percent becomes 2.5 and then 1, and -5 gives 0.
    return fraction > 0 ? float(std::min(fraction, 1.0)) : 0.0f;
}

// Splits a leaf's opacities into a product known now and inputs that must be evaluated at each
// hit. Unconnected opacities of 50 and 40 percent give a constantWeight of 0.5 * 0.4 = 0.2; a
// connected one is stored, makes the slot non-constant and is multiplied in by slotWeight.
void initSlot(BlendSlot& slot, const Material* subMaterial, const BlendLeaf& leaf) {
    slot.subMaterial = subMaterial;
    slot.stateOffset = 0;
    // -1 stands for a weight not resolved yet; prepare replaces it when the whole blend is
    // constant.
    slot.resolvedWeight = -1;
    slot.constantWeight = 1;
    slot.opacityInputs.clear();
    slot.normalInputs = leaf.normals.dup();
    for (const vessa_sdk::Input& opacity : leaf.opacities) {
        if (opacity.connected())
            slot.opacityInputs.push_back(opacity);
        else
            slot.constantWeight *= constantFraction(opacity);
    }
    slot.isConstant = slot.opacityInputs.empty();
    slot.hasNormals = !slot.normalInputs.empty();
}

// update runs this over all the slots before refilling them, so a blend that shrinks keeps no
// pointer to a former leaf.
void clearSlot(BlendSlot& slot) {
    slot.subMaterial = nullptr;
    slot.stateOffset = 0;
    slot.resolvedWeight = -1;
    slot.constantWeight = 1;
    slot.isConstant = true;
    slot.opacityInputs.clear();
    slot.normalInputs.clear();
    slot.hasNormals = false;
}

// x in [0, 1]; NaN gives 0.
float clamp01(float x) {
    return x > 0 ? std::min(x, 1.0f) : 0.0f;
}

}  // namespace

// Reads no leaves, since the map needed to find them arrives with update.
MaterialComposition::MaterialComposition(const vessa_sdk::Node& blendNode) : Material(blendNode) {}

// Rebuilds the slots from the node. The order of calls is update, then prepare on the leaves, then
// prepare on this blend.
bool MaterialComposition::update(const vessa_sdk::Node& from, const MaterialMap* materials) {
    for (BlendSlot& slot : slots) clearSlot(slot);
    slotCount = 0;
    // The leaves' states are laid out by prepare: until it runs again the blend cannot shade.
    kindFlags &= ~uint32(kPrepared);
    // The largest uint32 stands for a size not known yet; prepare carries it through when a leaf
    // still has it.
    shadingRecordSize = ~0u;
    readCommon(from);

    std::vector<BlendLeaf> leaves;
    LeafWalk walk;
    walk.path.push_back(from);
    const vessa_sdk::Input ownOpacity = inputIfAny(from, "opacity");
    for (const vessa_sdk::Input& element : inputIfAny(from, "materials").inputs()) {
        const vessa_sdk::Input elementOpacity = inputIfAny(element, "opacity");
        const vessa_sdk::Node material = inputIfAny(element, "material").asNode(false);
        if (!material) continue;
        // One element can add several leaves. Those from this index on belong to the current
        // element, and each takes the element's opacity and then the blend's own.
        const uint64 first = leaves.size();
        collectLeaves(from, material, {}, {}, leaves, walk);
        for (uint64 k = first; k < leaves.size(); ++k) {
            addOpacity(leaves[k].opacities, elementOpacity, true);
            addOpacity(leaves[k].opacities, ownOpacity, true);
        }
    }

    mixOrdered = inputIfAny(from, "mixing").asString(true) == "ordered";
    // The range starts inverted so that the first leaf sets both ends; a blend without leaves
    // keeps a minimum of 1 and a maximum of 0.
    smoothnessMin = 1;
    smoothnessMax = 0;
    bool tooMany = walk.cut;
    for (const BlendLeaf& leaf : leaves) {
        const auto* entry = materials ? materials->find(leaf.node) : nullptr;
        // A leaf without a material is passed over before the limit is tested, so it neither uses
        // up a slot nor sets off the warning.
        if (!entry || !entry->value) continue;
        // The per-hit record holds the weights of seven leaves.
        if (slotCount == kMaxSlots) {
            tooMany = true;
            break;
        }
        const Material& leafMaterial = *entry->value;
        // The slot borrows a plain pointer to the map's material. That material has to outlive the
        // slot's use or be dropped by another update.
        initSlot(slots[slotCount++], &leafMaterial, leaf);
        smoothnessMin = std::min(smoothnessMin, leafMaterial.smoothnessMin);
        smoothnessMax = std::max(smoothnessMax, leafMaterial.smoothnessMax);
        if (leafMaterial.kindFlags & kClearThin) kindFlags |= kClearThin;
    }
    if (tooMany)
        logWarning("blend '%s' has more than 7 materials; the rest are ignored.",
                   from.name().buf());
    return true;
}

// Mixes the weights in place and returns the total coverage. In ordered mode each leaf covers a
// share of what the earlier ones left open: 0.5 and 0.5 become 0.5 and 0.25, total 0.75. Otherwise
// the weights change only when their sum exceeds 1: 0.8 and 0.6 become about 0.571 and 0.429.
float MaterialComposition::mixWeights(float* weights, bool clampTotal) const {
    if (mixOrdered) {
        float uncovered = 1;
        for (uint32 i = 0; i < slotCount; ++i) {
            weights[i] *= uncovered;
            uncovered -= weights[i];
        }
        return 1 - uncovered;
    }
    float sum = 0;
    for (uint32 i = 0; i < slotCount; ++i) sum += weights[i];
    if (sum > 1) {
        for (uint32 i = 0; i < slotCount; ++i) weights[i] /= sum;
        // Without clampTotal the caller gets the sum from before the division, 1.4 in the case of
        // 0.8 and 0.6.
        if (clampTotal) return 1;
    }
    return sum;
}

float MaterialComposition::slotWeight(const BlendSlot& slot, PathEvalCtx& ctx) {
    float weight = slot.constantWeight;
    if (slot.isConstant) return weight;
    for (const vessa_sdk::Input& opacity : slot.opacityInputs) {
        // These calls change the caller's context, and nothing here puts its former settings back.
        ctx.setInput(opacity);
        ctx.setForScalar(true);
        ctx.setForNormal(false);
        weight *= ctx.evalReal01();
    }
    return weight;
}

float MaterialComposition::blendWeights(float (&weights)[kMaxSlots], PathEvalCtx& ctx) const {
    for (uint32 i = 0; i < slotCount; ++i) weights[i] = slotWeight(slots[i], ctx);
    return mixWeights(weights, false);
}

// The leaves must be prepared first, because their flags, sides and record sizes are read here.
void MaterialComposition::prepare() {
    hasDynamicWeights = false;
    float weights[kMaxSlots] = {};
    for (uint32 i = 0; i < slotCount; ++i) {
        BlendSlot& slot = slots[i];
        if (slot.isConstant && slot.constantWeight >= 0) {
            weights[i] = slot.constantWeight;
        } else {
            slot.resolvedWeight = -1;
            hasDynamicWeights = true;
        }
    }
    // Connected opacities are known only at a hit, so the blend has to count as see-through
    // beforehand.
    if (hasDynamicWeights) {
        kindFlags |= kSeeThrough;
    } else {
        totalWeight = mixWeights(weights, true);
        for (uint32 i = 0; i < slotCount; ++i) slots[i].resolvedWeight = weights[i];
        // The margin below 1 absorbs rounding in the sum, so that full coverage still counts as
        // opaque.
        if (totalWeight >= 0.999999f)
            kindFlags &= ~uint32(kSeeThrough);
        else
            kindFlags |= kSeeThrough;
    }

    sides = 0;
    // Kept in 64 bits because a leaf's size may be the unknown marker: 200 plus 4294967295 would
    // wrap to 199 in 32 bits, whereas here it is clamped back to the marker.
    uint64 offset = kFirstLeafOffset;
    for (uint32 i = 0; i < slotCount; ++i) {
        BlendSlot& slot = slots[i];
        const Material& leaf = *slot.subMaterial;
        // The failure is recorded and the layout goes on with whatever size the leaf has at
        // present.
        if (!leaf.isPrepared()) recordAssertion("subMaterial.isPrepared()");
        slot.stateOffset = uint32(std::min<uint64>(offset, ~0u));
        // Has to come after the coverage test, which may clear the flag: one see-through leaf
        // makes even a fully covered blend see-through.
        if (leaf.kindFlags & kSeeThrough) kindFlags |= kSeeThrough;
        sides |= leaf.sides;
        offset += leaf.shadingRecordSize;
    }
    kindFlags |= kPrepared;
    contributionCount = int32(slotCount);
    // A leaf whose size is not known keeps the blend's unknown too.
    shadingRecordSize = uint32(std::min<uint64>(offset, ~0u));
}

// Sets up each leaf in its own part of the blend's block, then stores the mixed weights. It
// returns false when no leaf can shade this hit.
bool MaterialComposition::setupShading(ShadingState& state, RandomManager& sampler,
                                       const float3& wo, const float3& geometricNormal,
                                       const InterfaceRecord* outside,
                                       const InterfaceRecord* inside, int32 wavelengthIndex,
                                       bool normalOnly) const {
    // Before prepare the slots' state offsets are not laid out, so no leaf state may be touched.
    if (!isPrepared()) return false;
    const bool ownNormalMap = normalInput.connected() && uvSource;
    state.outsideInterface = outside;
    // The outside record stands in when there is no inside one; the flag set below keeps the two
    // cases apart.
    state.insideInterface = inside ? inside : outside;
    state.flags &= ~uint32(ShadingState::kNoInsideRecord | ShadingState::kNormalBent);
    if (!inside) state.flags |= ShadingState::kNoInsideRecord;
    state.interfaceSpectra[0] = nullptr;
    state.opacity = 1;

    // A solver always passes its path's context; a default one serves a caller without.
    std::optional<PathEvalCtx> fresh;
    PathEvalCtx* ctx = state.ctx;
    float weights[kMaxSlots] = {};
    const ShadingState* mappedByBlend = nullptr;  // a leaf the blend's own normal map bent
    bool anySetUp = false;
    for (uint32 i = 0; i < slotCount; ++i) {
        const BlendSlot& slot = slots[i];
        // What a solver writes before a set-up; the header is plain data in the blend's block.
        ShadingState& leaf = leafState(state, slot);
        leaf.flags = 0;
        leaf.interfaceSpectra[0] = leaf.interfaceSpectra[1] = nullptr;
        leaf.lightInstance = state.lightInstance;
        leaf.frame = state.frame;
        leaf.ctx = state.ctx;
        leaf.solverData = state.solverData;
        leaf.spectral = state.spectral;
        leaf.roughnessFloor = state.roughnessFloor;
        leaf.lobeBlend = state.lobeBlend;
        // Created at most once, by the first slot that needs it; later slots find ctx set.
        if (!slot.isConstant && !ctx) ctx = &fresh.emplace();
        weights[i] = slot.isConstant ? slot.constantWeight : slotWeight(slot, *ctx);
        if (!slot.subMaterial->setupShading(leaf, sampler, wo, geometricNormal, outside, inside,
                                            wavelengthIndex, normalOnly)) {
            // A null spectral pointer takes the leaf out of sampling, evaluation and the spectrum
            // queries. Its weight is still recorded, so its share is not handed to the other
            // leaves.
            leaf.spectral = nullptr;
            continue;
        }
        const bool byChain = weights[i] > 0 && slot.hasNormals;
        if (byChain || ownNormalMap) {
            if (mappedByBlend) {
                // Once a leaf has been bent by the blend's own map alone, the leaves after it take
                // over its frame and local wo, and the map is not evaluated again.
                leaf.frame = mappedByBlend->frame;
                leaf.woLocal = mappedByBlend->woLocal;
            } else {
                // The context must be at this leaf's hit point before the normal map is evaluated
                // through it.
                if (state.ctx) state.ctx->setHitPoint(leaf.frame);
                if (state.lobeBlend > 0 &&
                    applyNormalMap(leaf.frame, state.ctx, wo, geometricNormal, normalOnly))
                    leaf.flags |= ShadingState::kNormalBent;
                // wo has to be expressed again in the frame, which the map may just have turned.
                leaf.woLocal = toLocal(leaf.frame, wo);
                // Written as a negated comparison so that NaN is rejected along with directions at
                // or below the bent horizon.
                if (!(leaf.woLocal.z >= 1e-6f))
                    leaf.spectral = nullptr;
                else if (!byChain)
                    mappedByBlend = &leaf;
            }
        }
        // Tested last because the bending above may have taken out a leaf whose own set-up
        // succeeded.
        anySetUp = anySetUp || leaf.spectral;
    }

    float total = totalWeight;
    if (hasDynamicWeights)
        total = mixWeights(weights, true);
    else
        for (uint32 i = 0; i < slotCount; ++i) weights[i] = slots[i].resolvedWeight;
    HitRecord& record = state.record<HitRecord>();
    for (uint32 i = 0; i < slotCount; ++i) {
        record.weights[i] = weights[i];
        // The leaf's state carries its mixed share, not the weight from before mixing.
        leafState(state, slots[i]).opacity = weights[i];
    }
    state.opacity = total;
    return anySetUp;
}

template <class Visit>
void MaterialComposition::forEachWeightedLeaf(ShadingState& state, Visit&& visit) const {
    // Leaves that are out of play or weigh under 1e-6 are not visited, which also keeps the
    // evaluators from dividing by a weight near zero.
    const HitRecord& record = state.record<HitRecord>();
    for (uint32 i = 0; i < slotCount; ++i) {
        ShadingState& leaf = leafState(state, slots[i]);
        if (leaf.spectral && record.weights[i] >= 1e-6f)
            visit(*slots[i].subMaterial, leaf, record.weights[i]);
    }
}

// Walks the running sum of the recorded weights. With weights 0.5 and 0.25, u = 0.6 picks slot 1,
// while u = 0.8 lies in the uncovered part and gives -1. The strict comparison keeps u = 0 from
// picking a slot of zero weight.
int32 MaterialComposition::pickedSlot(const ShadingState& state, double u) const {
    const HitRecord& record = state.record<HitRecord>();
    double running = 0;
    for (uint32 i = 0; i < slotCount; ++i) {
        running += record.weights[i];
        if (running > u) return int32(i);
    }
    return -1;
}

void MaterialComposition::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                                   const float3& geometricNormal) const {
    forEachWeightedLeaf(state, [&](const Material& leaf, ShadingState& leafHit, float weight) {
        // Entries from this index on are the ones this leaf adds; those of earlier leaves must not
        // be scaled again.
        const uint32 before = list.numContributions;
        leaf.evaluate(list, leafHit, wi, geometricNormal);
        // The leaf is chosen with its weight: its density scales by it, its estimate inversely.
        for (uint32 k = before; k < list.numContributions; ++k) {
            MaterialEvaluate::Entry& entry = list.entries[k];
            if (!(entry.pdf >= 1e-6f)) continue;
            // With a weight of 0.25, a density of 0.5 becomes 0.125 and the entry's weights grow
            // fourfold, so their product stays the same.
            entry.pdf *= weight;
            for (float& w : entry.weights) w /= weight;
        }
    });
}

void MaterialComposition::evaluateOld(MaterialEvaluateOld& list, const double3& wi,
                                      const double3& geometricNormal, ShadingState& state) const {
    if (list.listMode) {
        recordAssertion("unknown error");
        if (list.count != 0)
            recordAssertion("nContributionsAdded == materialEvaluate.numContributions()");
        return;
    }
    forEachWeightedLeaf(state, [&](const Material& leaf, ShadingState& leafHit, float weight) {
        const uint32 before = list.count;
        leaf.evaluateOld(list, wi, geometricNormal, leafHit);
        for (uint32 k = before; k < list.count; ++k) {
            MaterialEvaluateOld::Entry& entry = list.entries[k];
            // Entries with a tiny or NaN density are left as the leaf wrote them.
            if (!(entry.forwardPdf >= 1e-6)) continue;
            entry.forwardPdf *= weight;
            entry.reversePdf *= weight;
            for (float& v : entry.value) v /= weight;
            for (float& w : entry.weight) w /= weight;
        }
    });
}

void MaterialComposition::sample(BsdfSample& out, RandomManager& sampler,
                                 ShadingState& state) const {
    const float u = sampler.sample1DFloat();
    // A density of 0 tells the caller that there is no sample, and it stands for the early returns
    // below.
    out.pdf = 0;
    const int32 picked = pickedSlot(state, u);
    if (picked < 0) return;
    ShadingState& leaf = leafState(state, slots[picked]);
    // A pick that lands on a leaf out of play yields no sample; no other leaf is tried in its
    // place.
    if (!leaf.spectral) return;
    slots[picked].subMaterial->sample(out, sampler, leaf);
    // Only the density takes in the chance of picking this leaf; the sample's weights stay as the
    // leaf gave them.
    if (out.pdf >= 1e-6f) out.pdf *= state.record<HitRecord>().weights[picked];
}

void MaterialComposition::sampleOld(BsdfSampleOld& list, ShadingState& state) const {
    if (list.listMode) {
        recordAssertion("unknown error");
        return;
    }
    if (!list.sampler) return;
    const int32 picked = pickedSlot(state, list.sampler->sample1D());
    if (picked < 0) return;
    ShadingState& leaf = leafState(state, slots[picked]);
    if (!leaf.spectral) return;
    slots[picked].subMaterial->sampleOld(list, leaf);
    // The list has to come in empty, because its count is what tells here whether the leaf added
    // an entry.
    if (list.count == 0) return;
    const float weight = state.record<HitRecord>().weights[picked];
    list.entry.forwardPdf *= weight;
    list.entry.reversePdf *= weight;
}

bool MaterialComposition::albedo(float (&out)[8], const ShadingState& state) const {
    if (!state.spectral) return false;
    std::fill(std::begin(out), std::end(out), 0.0f);
    const HitRecord& record = state.record<HitRecord>();
    bool answered = false;
    for (uint32 i = 0; i < slotCount; ++i) {
        const ShadingState& leaf = leafState(state, slots[i]);
        float leafAlbedo[8];
        if (!leaf.spectral || !slots[i].subMaterial->albedo(leafAlbedo, leaf)) continue;
        // The sum is not divided by the total weight, so uncovered area counts as black: a single
        // leaf of albedo 0.8 at weight 0.5 gives 0.4.
        for (int k = 0; k < 8; ++k) out[k] += record.weights[i] * leafAlbedo[k];
        answered = true;
    }
    return answered;
}

// Averages two spectra over the leaves that supply them. The totals are separate because a leaf
// may give the first spectrum without the second, which it marks with a negative first entry.
// First values of 1.0 and 0.4 at weights 0.5 and 0.25 give 0.6 / 0.75 = 0.8.
bool MaterialComposition::interfaceSpectra(float (&a)[8], float (&b)[8],
                                           const ShadingState& state) const {
    if (slotCount == 0) return false;
    const HitRecord& record = state.record<HitRecord>();
    float totalA = 0, totalB = 0;
    bool first = true;
    for (uint32 i = 0; i < slotCount; ++i) {
        const ShadingState& leaf = leafState(state, slots[i]);
        float leafA[8], leafB[8];
        if (!leaf.spectral || !slots[i].subMaterial->interfaceSpectra(leafA, leafB, leaf)) continue;
        const float weight = record.weights[i];
        // The outputs stay untouched until a leaf answers.
        if (first) {
            std::fill(std::begin(a), std::end(a), 0.0f);
            b[0] = -1;
            first = false;
        }
        for (int k = 0; k < 8; ++k) a[k] += weight * leafA[k];
        totalA += weight;
        if (leafB[0] >= 0) {
            // While totalB is 0, b may still hold the -1 marker, so the old value is replaced and
            // not added to.
            for (int k = 0; k < 8; ++k) b[k] = (totalB == 0 ? 0 : b[k]) + weight * leafB[k];
            totalB += weight;
        }
    }
    if (!(totalA > 0)) return false;
    for (float& value : a) value /= totalA;
    if (totalB > 0)
        for (float& value : b) value /= totalB;
    return true;
}

bool MaterialComposition::mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                                            const WavelengthSet& wavelengths) const {
    float weights[kMaxSlots] = {};
    float total = 0;
    bool answered = false;
    for (uint32 i = 0; i < slotCount; ++i) {
        float leaf[8];
        if (!slots[i].subMaterial->mediumAttenuation(leaf, ctx, wavelengths)) continue;
        // The opacities are evaluated only once a leaf has answered, so a blend whose leaves have
        // no attenuation skips that work.
        if (!answered) total = blendWeights(weights, ctx);
        answered = true;
        attenuation[0] = -1;
        if (leaf[0] >= 0)
            for (int k = 0; k < 8; ++k) attenuation[k] = leaf[k] * weights[i];
    }
    return answered && total > 0;
}

bool MaterialComposition::ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx& ctx,
                              const WavelengthSet& wavelengths) const {
    float weights[kMaxSlots] = {};
    float sum[8] = {}, weightSum = 0;
    bool answered = false;
    for (uint32 i = 0; i < slotCount; ++i) {
        float leaf[8];
        if (!slots[i].subMaterial->ior(leaf, surrounding, ctx, wavelengths)) continue;
        if (!answered) blendWeights(weights, ctx);
        answered = true;
        for (int k = 0; k < 8; ++k) sum[k] += weights[i] * leaf[k];
        weightSum += weights[i];
    }
    // Guards the division when the answering leaves weigh next to nothing. Otherwise the result is
    // an average over those leaves: 1.5 at weight 0.5 and 1.2 at weight 0.25 give 1.05 / 0.75 =
    // 1.4.
    if (!(weightSum >= 1e-9f)) return false;
    for (int k = 0; k < 8; ++k) out[k] = sum[k] / weightSum;
    return true;
}

float MaterialComposition::opacity(float (&tint)[8], PathEvalCtx& ctx) const {
    float weights[kMaxSlots] = {};
    blendWeights(weights, ctx);
    // A negative first entry means no tint, and it stays when no leaf supplies one.
    tint[0] = -1;
    float sum = 0;
    bool tinted = false;
    for (uint32 i = 0; i < slotCount; ++i) {
        float leafTint[8];
        // A leaf adds its own opacity times its weight, so a boolean cutter in the blend adds 0
        // here.
        sum += slots[i].subMaterial->opacity(leafTint, ctx) * weights[i];
        if (!(leafTint[0] >= 0)) continue;
        for (int k = 0; k < 8; ++k)
            tint[k] = tinted ? (tint[k] + weights[i] * leafTint[k]) / 2 : weights[i] * leafTint[k];
        tinted = true;
    }
    return clamp01(sum);
}

const InterfaceRecord* MaterialComposition::shadowTransmittance(float (&transmittance)[8],
                                                                double& distance,
                                                                const ShadowQuery& query) const {
    std::fill(std::begin(transmittance), std::end(transmittance), 0.0f);
    float weights[kMaxSlots] = {};
    float covered = totalWeight;
    if (hasDynamicWeights) {
        PathEvalCtx ctx = query.instance
                              ? PathEvalCtx(*query.instance, vessa_sdk::Input(), query.uvs, true)
                              : PathEvalCtx();
        for (uint32 i = 0; i < slotCount; ++i) weights[i] = slotWeight(slots[i], ctx);
        covered = mixWeights(weights, false);
    } else {
        for (uint32 i = 0; i < slotCount; ++i) weights[i] = slots[i].constantWeight;
    }
    ShadowQuery leafQuery = query;
    // The leaves answer for full opacity because their weights are applied here.
    leafQuery.opacity = 1;
    const InterfaceRecord* result = nullptr;
    for (uint32 i = 0; i < slotCount; ++i) {
        float leaf[8];
        double leafDistance = 0;
        const InterfaceRecord* passed =
            slots[i].subMaterial->shadowTransmittance(leaf, leafDistance, leafQuery);
        if (!passed) continue;
        for (int k = 0; k < 8; ++k) transmittance[k] += weights[i] * leaf[k];
        result = passed;
    }
    // The uncovered share lets light through unchanged: a coverage of 0.75 adds 0.25 at each
    // wavelength.
    for (float& value : transmittance) value += 1 - covered;
    distance = 0;
    // The last leaf that let light through decides the record. With full coverage and no such leaf
    // the result is null, while an uncovered gap falls back on the query's own records.
    if (covered >= 0.999999f || result) return result;
    return query.recordB ? query.recordB : query.recordA;
}

float MaterialComposition::transparency(PathEvalCtx& ctx) const {
    float weights[kMaxSlots] = {};
    bool weighed = false;
    float sum = 0;
    for (uint32 i = 0; i < slotCount; ++i) {
        if (slots[i].subMaterial->transparency(ctx) == 0) continue;
        if (!weighed) blendWeights(weights, ctx);
        weighed = true;
        // A leaf counts with its whole weight, whatever nonzero value it returned.
        sum += weights[i];
    }
    return sum;
}

void MaterialComposition::scatterInterior(ShadingState& state, RandomManager& sampler,
                                          double value) const {
    for (uint32 i = 0; i < slotCount; ++i) {
        ShadingState& leaf = leafState(state, slots[i]);
        // Leaves that failed their set-up are left out, because their states hold no usable hit.
        if (leaf.spectral) slots[i].subMaterial->scatterInterior(leaf, sampler, value);
    }
}

void MaterialComposition::scatterInteriorOld(BsdfSampleOld& path, ShadingState& state,
                                             double value) const {
    for (uint32 i = 0; i < slotCount; ++i) {
        ShadingState& leaf = leafState(state, slots[i]);
        if (leaf.spectral) slots[i].subMaterial->scatterInteriorOld(path, leaf, value);
    }
}

}  // namespace qm::vessa

/*
 * Holds the small steps from which a layered hit is assembled: random blocks, an interface's
 * smoothness, the path through the slab with its attenuation, and the conversion of lobe draws and
 * evaluations into the developer solver's entries. Slab lengths from layerPathLength share the
 * unit of SlabAtHit's thickness, and slabAttenuation applies them to the absorption. A smoothness
 * of -1 marks an interface without a usable index step.
 */
#include "core/materials/layer_stack_terms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/substrate_lobes.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

void drawRandomBlock(RandomBlock& block, RandomManager& sampler) {
    const math::Vec2f first = sampler.sample2DFloat();
    fillRandomBlock(block, float2(first.x, first.y), sampler);
}

// The first pair comes from the caller, so it can be drawn by another sampler call than the seven
// that follow.
void fillRandomBlock(RandomBlock& block, const float2& first, RandomManager& sampler) {
    block.pairs[0] = first;
    for (int i = 1; i < 8; ++i) {
        const math::Vec2f pair = sampler.random2Float();
        block.pairs[i] = float2(pair.x, pair.y);
    }
}

float interfaceSmoothness(const BsdfRecord& record) {
    const uint8 hero = record.lobe.heroIndex & 7;
    const float a = record.lobe.etaView[hero], b = record.lobe.etaFar[hero];
    if (!(std::fabs(a - b) > 1e-6f)) return -1;
    float ratio = a / b;
    // Inverting a ratio below 1 makes both sides of the interface agree. The roughness then counts
    // more as the index step grows, without jumps at 1.1 and 1.5: a ratio of 1.3 with d = 0.4
    // gives 1 - 0.4 * 0.55 = 0.78.
    if (ratio < 1) ratio = 1 / ratio;
    if (!std::isfinite(ratio)) return -1;
    const float d = std::max(record.lobe.roughness.x, record.lobe.roughness.y);
    if (ratio >= 1.5f) return 1 - d;
    if (ratio >= 1.1f) return 1 - d * (0.1f + 2.25f * (ratio - 1.1f));
    return 1 - d * (ratio - 1);
}

float layerPathLength(float& length, const SlabAtHit& slab, bool scatters, float z) {
    // A z of 0 gives an infinite quotient that the cap catches; 0 / 0 is NaN and becomes 0 below.
    length = std::min(slab.thickness / z, slab.thicknessPath);
    if (std::isnan(length)) length = 0;
    if (!scatters) return 1;
    const float c = slab.scatteringAlbedo;
    if (c >= 1) return 0;
    if (slab.meanAbsorption == 0) return 1 - c;
    // With c = 0.5, a mean absorption of 0.693 and a length of 1, this is (0.5 * 0.5 + 0.5) * 0.5
    // = 0.375.
    const float crossing = (std::exp(-length * slab.meanAbsorption) * c + (1 - c)) * (1 - c);
    return crossing >= 0 ? std::min(crossing, 1.0f) : 0.0f;
}

void toLayerSample(BsdfSampleOld::Entry& out, const BsdfDrawPair& draw, const BsdfRecord& record,
                   ShadingState& state) {
    out.forwardPdf = draw.pdf[0];
    out.reversePdf = draw.pdf[1];
    std::copy(std::begin(draw.weight[0]), std::end(draw.weight[0]), out.value);
    std::copy(std::begin(draw.weight[1]), std::end(draw.weight[1]), out.weight);
    out.direction = draw.direction;
    // Only the pointer is stored, so what it refers to must outlive the entry.
    out.continuation = reinterpret_cast<const InterfaceRecord*>(draw.farIor);
    out.smoothness = draw.roughness == -1 ? -1.0f : 1 - maxRoughness(record);
    out.lobe = draw.lobe;
    out.state = &state;
}

void appendLayerEntry(MaterialEvaluateOld& list, ShadingState& state, double forward,
                      double reverse, const float (&value)[8], const float (&weight)[8],
                      float smoothness) {
    // The negated comparisons also reject NaN, and the sum catches an infinite pdf. All checks
    // precede append, so a rejected entry takes no place in the list.
    if (!(forward >= 1e-6) || !(reverse >= 1e-6) || !std::isfinite(forward + reverse)) return;
    if (!allFinite(value) || !allFinite(weight)) return;
    MaterialEvaluateOld::Entry* entry = list.append();
    if (!entry) return;
    entry->forwardPdf = forward;
    entry->reversePdf = reverse;
    std::copy(std::begin(value), std::end(value), entry->value);
    std::copy(std::begin(weight), std::end(weight), entry->weight);
    entry->state = &state;
    uint32 bits;
    // The tag carries the float's bit pattern, not its rounded value, so a reader has to copy the
    // bits back into a float.
    std::memcpy(&bits, &smoothness, sizeof bits);
    entry->tag = bits;
}

void slabAttenuation(float (&out)[8], const SlabAtHit& slab, double length) {
    std::fill(std::begin(out), std::end(out), 1.0f);
    // A length of practically zero keeps the factor of 1 set above.
    if (std::fabs(length) >= 1e-12) spectralExp(out, slab.absorption, float(length));
}

void scalarFresnel(float (&out)[8], const BsdfRecord& record, float index, float cosine) {
    float far[8];
    std::fill(std::begin(far), std::end(far), index);
    const float(&view)[8] = *reinterpret_cast<const float(*)[8]>(record.lobe.etaView);
    spectralFresnel(out, cosine, view, far, nullptr, nullptr, nullptr, 0, 1, false);
}

}  // namespace qm::vessa

/*
 * Renders a surface that may carry a layer over a substrate. update() reads the node and chooses
 * the mode: without a layer, calls pass to an inner substrate material; with one, setupLayered()
 * picks the lobes, the lower one through `current`. prepare() then sizes the per-hit block, which
 * setupShading() fills in order: slab values, upper interface, lower interface. A layered material
 * has to be updated, then prepared, before it is shaded; set-up refuses it otherwise. Shadow
 * queries use the same lobes but build a state of their own on the stack, so they do not depend on
 * a shaded hit.
 */
#include "core/materials/material_layer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/material_std.h"
#include "core/materials/node_inputs.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/world/material_makers.h"
#include "corelib/log.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa {

namespace {

// Every layer node the render world makes without a main solver is this class.
const ScopedMaterialMaker g_layerMaker(MaterialClass::Layer,
                                       {[](const vessa_sdk::Node& node) {
                                            return std::make_unique<MaterialLayer>(node);
                                        },
                                        [](Material& material, const MaterialUpdate&) {
                                            return static_cast<MaterialLayer&>(material).update();
                                        }});

}  // namespace

MaterialLayer::MaterialLayer(const vessa_sdk::Node& node) : Material(node), substrate(node) {
    update();
}

// Derived state is cleared before the first early return, so a failed re-read leaves neither a
// pointer to the former lobe nor permission to render the former substrate.
bool MaterialLayer::update() {
    layerFlag = 0;
    m_substrateOnly = false;
    current = nullptr;
    substrateNode = vessa_sdk::Node();
    releaseLayer();
    if (!MaterialStd::acceptsNode(node)) {
        layerFlag = 1;
        return false;
    }
    readCommon(node);
    if (node.isTypeOf("substrate")) substrateNode = node;
    hasSubstrate = bool(substrateNode);
    isDielectric = isSubsurface = false;
    // Unclamped, as the file holds it; a value out of range saturates (NaN: 0).
    const int32 nodePriority = vessa_sdk::realToInt32(inputIfAny(node, "priority").asReal(true));
    // A dielectric keeps its layer here: its medium is the stack's to follow.
    layerNode = MaterialStd::keptLayer(node);
    if (layerNode) {
        setupLayered();
        priority = nodePriority;
        return true;
    }
    if (!substrateNode) {
        logError("Cannot render base material with no layers.");
        layerFlag = 1;
        return false;
    }
    if (!substrate.update()) return false;
    kindFlags = (kindFlags & ~kSeeThrough) | (substrate.kindFlags & kSeeThrough);
    sides = substrate.sides;
    smoothnessMin = substrate.smoothnessMin;
    smoothnessMax = substrate.smoothnessMax;
    contributionCount = 1;
    priority = nodePriority;
    m_substrateOnly = true;
    return true;
}

// The smoothness products at the end dereference `current`, which update() has nulled, so whatever
// kind of under-layer is chosen, it must be pointing at a lobe by then.
void MaterialLayer::setupLayered() {
    bindLayer();
    kindFlags &= ~kSeeThrough;
    switch (setupUnderLayer(layerBsdf, node, substrateNode, layerNode)) {
        case UnderLayer::Sheet:
            sides = 0x7;
            if (sheetIsSeeThrough()) kindFlags |= kSeeThrough;
            break;
        case UnderLayer::Subsurface:
            isSubsurface = true;
            sides = 0x3;
            break;
        case UnderLayer::Dielectric:
            // Here a dielectric keeps its layer: a coat without a medium of its own (set-up mode 0)
            // over the refracting substrate.
            isDielectric = true;
            layerBsdf.setupFromNode(layerNode, 0);
            substrateBsdf.setupFromNode(substrateNode, 3);
            current = &substrateBsdf;
            sides = 0x7;
            break;
        case UnderLayer::OrenNayar:
        case UnderLayer::Substrate:
            sides = 0x1;
            break;
    }
    // Smoothness multiplies: a coat of 0.9 over a lobe of 0.5 gives 0.45, so a rough interface in
    // either place lowers the result.
    smoothnessMin = current->minSmoothness() * layerBsdf.minSmoothness();
    smoothnessMax = current->maxSmoothness() * layerBsdf.maxSmoothness();
    contributionCount = 2;
}

MaterialLayer::Layering MaterialLayer::layering() const {
    if (isSubsurface) return Layering::Subsurface;
    if (isDielectric) return Layering::Dielectric;
    return hasSubstrate ? Layering::Opaque : Layering::Sheet;
}

void MaterialLayer::prepare() {
    if (layered()) {
        // One block holds the header, the upper record and the lower one. lowerRecordOf() finds
        // the last by BsdfMSA::kRecordSize, so layerBsdf.recordSize() has to agree with that
        // constant, or the lower record would not fit the size computed here.
        shadingRecordSize = kLayeredHeaderSize + layerBsdf.recordSize() + current->recordSize();
    } else if (m_substrateOnly) {
        substrate.prepare();
        shadingRecordSize = substrate.shadingRecordSize;
    } else {
        shadingRecordSize = ShadingState::kHeaderSize;
    }
    kindFlags |= kPrepared;
    // The layer test comes first because `current` may be null without one.
    prepareMedium(layered() && current->transmits());
}

BsdfRecord& MaterialLayer::upperRecordOf(ShadingState& state) {
    return *reinterpret_cast<BsdfRecord*>(reinterpret_cast<std::byte*>(&state) +
                                          kLayeredHeaderSize);
}

// Untyped because the lobe decides what lies here: a BssdfRecord for a random walk, a BsdfRecord
// for substrateBsdf.
void* MaterialLayer::lowerRecordOf(ShadingState& state) {
    return reinterpret_cast<std::byte*>(&state) + kLayeredHeaderSize + BsdfMSA::kRecordSize;
}

bool MaterialLayer::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                 const float3& geometricNormal, const InterfaceRecord* outside,
                                 const InterfaceRecord* inside, int32 wavelengthIndex,
                                 bool normalOnly) const {
    if (!layered())
        return m_substrateOnly &&
               substrate.setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                      wavelengthIndex, normalOnly);
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    if (!state.spectral || !isPrepared()) return false;
    const bool transmits = current->transmits();
    // Over an opaque substrate a hit is always seen from the layer's side.
    if (!transmits) state.flags |= ShadingState::kNoInsideRecord;
    SlabAtHit& slab = state.record<SlabAtHit>();
    readAtHit(slab, state, sampler, transmits);
    hitStateOf(state).decided = false;

    // Clamped before narrowing, so the index stays within the eight wavelengths: -1 becomes 0,
    // where a bare cast would make it 255.
    const uint8 hero = uint8(std::clamp(wavelengthIndex, 0, 7));
    // Read after the flag may have been forced above, so over a lobe that does not transmit this
    // is true whichever side the base set-up found.
    const bool fromOutside = (state.flags & ShadingState::kNoInsideRecord) != 0;
    const float(&hit)[8] = state.outsideInterface->ior;
    const float(&exit)[8] = state.insideInterface->ior;
    const Layering variant = layering();
    // The coat's far side is its own index; a path from behind a sheet or out of a random walk
    // meets it from the exit side.
    const bool coatFromExit =
        !fromOutside && (variant == Layering::Subsurface || variant == Layering::Sheet);
    const bool viaDielectricInside = !fromOutside && variant == Layering::Dielectric;
    const float(&coatView)[8] = coatFromExit || viaDielectricInside ? exit : hit;
    BsdfRecord& upper = upperRecordOf(state);
    layerBsdf.setup(&upper, state, coatView, nullptr, hero,
                    variant == Layering::Subsurface && !fromOutside);
    if (slab.layerSkipped) {
        // An absent layer is an index-matched interface; where only the substrate lies below,
        // it loses its extinction too.
        std::copy(std::begin(coatView), std::end(coatView), upper.lobe.colour);
        // With the same index on both sides nothing reflects: ((1.5 - 1.5) / (1.5 + 1.5))^2 = 0.
        // The pointer leads into the record itself, so a bytewise copy of the record would still
        // refer to this one.
        upper.lobe.etaFar = upper.lobe.colour;
        if (!transmits || (variant == Layering::Subsurface && fromOutside)) {
            std::fill(std::begin(upper.lobe.colour2), std::end(upper.lobe.colour2), 0.0f);
            upper.lobe.kSpectrum = nullptr;
        }
    }
    // Taken after the skipped layer has redirected etaFar, so the lobe below sees the coat's
    // index, or the viewing side's where the coat is absent. The upper record must therefore be
    // complete before the lower is set up.
    const float(&upperFar)[8] = *reinterpret_cast<const float(*)[8]>(upper.lobe.etaFar);
    void* lower = lowerRecordOf(state);
    switch (variant) {
        case Layering::Subsurface:
            current->setup(lower, state, upperFar, fromOutside ? nullptr : exit, hero, true);
            // The spectrum behind the lower record's etaFar serves as an interface record, so
            // InterfaceRecord must begin with its ior array for a reader of ior to get the right
            // index. Returning from this case skips the interface changes after the switch.
            if (fromOutside)
                state.insideInterface = reinterpret_cast<const InterfaceRecord*>(
                    static_cast<const BssdfRecord*>(lower)->etaFar);
            return true;
        case Layering::Opaque:
            if (current == &orenNayar) {
                current->setup(lower, state, upperFar, nullptr, hero, false);
                return true;
            }
            current->setup(lower, state, upperFar, exit, hero, true);
            break;
        // From outside, the path reaches the lower interface through the coat, so the coat's index
        // is on its near side. From the interior it meets this interface first, coming from its
        // own medium, and the coat's index lies beyond.
        case Layering::Dielectric:
            if (fromOutside)
                current->setup(lower, state, upperFar, nullptr, hero, true);
            else
                current->setup(lower, state, hit, upperFar, hero, false);
            break;
        case Layering::Sheet:
            current->setup(lower, state, hit, nullptr, hero, fromOutside);
            break;
    }
    state.outsideInterface = outside;
    if (!transmits) {
        state.interfaceSpectra[0] = nullptr;
        state.insideInterface = outside;
    } else if (variant == Layering::Dielectric && fromOutside) {
        // The path goes on into the substrate's interior; out of it, or through a sheet, into
        // the medium beyond (as the base set-up left it).
        state.insideInterface = reinterpret_cast<const InterfaceRecord*>(
            static_cast<const BsdfRecord*>(lower)->lobe.etaFar);
    }
    state.interfaceSpectra[1] = nullptr;
    return true;
}

// A layered hit keeps the density of zero set here and so gives no sample through this call;
// sampleOld() is its way to continue a path.
void MaterialLayer::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    out.pdf = 0;
    out.state = &state;
    if (m_substrateOnly) substrate.sample(out, sampler, state);
}

void MaterialLayer::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                             const float3& geometricNormal) const {
    if (m_substrateOnly) substrate.evaluate(list, state, wi, geometricNormal);
}

bool MaterialLayer::albedo(float (&out)[8], const ShadingState& state) const {
    if (!state.spectral) return false;
    if (!layered()) return m_substrateOnly && substrate.albedo(out, state);
    ShadingState& hit = const_cast<ShadingState&>(state);
    switch (layering()) {
        case Layering::Subsurface:
            return false;
        case Layering::Sheet: {
            const SlabAtHit& slab = state.record<SlabAtHit>();
            if (!scattersAt(slab)) return false;
            std::copy(std::begin(slab.scatteringColour), std::end(slab.scatteringColour), out);
            return true;
        }
        case Layering::Opaque: {
            if (current != &substrateBsdf) return false;
            const BsdfRecord& lower = *static_cast<const BsdfRecord*>(lowerRecordOf(hit));
            if (maxRoughness(lower) > 0.005f) {
                substrateBsdf.fresnelAt(out, 1, lower, true);
                return true;
            }
            break;
        }
        case Layering::Dielectric:
            break;
    }
    // A dielectric, or a mirror-smooth substrate, returns all it receives.
    std::fill(std::begin(out), std::end(out), 1.0f);
    return true;
}

const InterfaceRecord* MaterialLayer::shadowTransmittance(float (&transmittance)[8],
                                                          double& distance,
                                                          const ShadowQuery& query) const {
    if (!layered()) return Material::shadowTransmittance(transmittance, distance, query);
    // A random walk or a matte lobe under the layer stops the ray.
    if (current != &substrateBsdf) return nullptr;
    const auto evaluated = [&](const vessa_sdk::Input& input, float constant) {
        if (!query.instance || !input.connected()) return constant;
        PathEvalCtx ctx(*query.instance, input, query.uvs, true);
        return ctx.evalReal01();
    };
    const float t = query.opacity >= 0 ? query.opacity : evaluated(opacityInput, constantOpacity);
    const float u = evaluated(surfaceOpacityInput, layerOpacity);
    distance = 0;
    float passed[8];
    if (layerShadowTransmittance(passed, query, u)) {
        // The surface opacity t mixes the layered result with a clear gap: passed = 0.4 at t =
        // 0.25 gives 0.1 + 0.75 = 0.85.
        for (int j = 0; j < 8; ++j) transmittance[j] = t >= 1 ? passed[j] : passed[j] * t + (1 - t);
    } else {
        // When the layer gives no answer, just the gap 1 - t lets light by. The negated test also
        // stops the ray when t is NaN.
        if (!(t < 1)) return nullptr;
        std::fill(std::begin(transmittance), std::end(transmittance), 1 - t);
    }
    return query.recordB ? query.recordB : query.recordA;
}

bool MaterialLayer::layerShadowTransmittance(float (&out)[8], const ShadowQuery& query,
                                             float u) const {
    const float c = query.cosine;
    // The negated comparison refuses a NaN cosine as well as a grazing one, which keeps 1 / c
    // further down finite.
    if (!(c >= 1e-6f) || !query.spectral || !query.recordA) return false;
    // The shadow ray's own shading state, on the stack: the header and the two records.
    struct alignas(16) ShadowHit {
        ShadingState state;
        BsdfRecord upper, lower;
    } hit;
    ShadingState& state = hit.state;
    state.spectral = query.spectral;
    state.outsideInterface = query.recordA;
    state.insideInterface = query.recordB ? query.recordB : query.recordA;
    if (!query.recordB) state.flags |= ShadingState::kNoInsideRecord;
    PathEvalCtx ctx = query.instance
                          ? PathEvalCtx(*query.instance, vessa_sdk::Input(), query.uvs, true)
                          : PathEvalCtx();
    // The state keeps a pointer to ctx, which is why ctx is a local of the whole function and
    // outlives both set-ups and the absorption lookup.
    state.ctx = query.instance ? &ctx : nullptr;
    const float* far = query.recordB ? query.recordB->ior : nullptr;
    layerBsdf.setup(&hit.upper, state, query.recordA->ior, far, 0, false);
    substrateBsdf.setup(&hit.lower, state, query.recordA->ior, far, 0, false);
    if (hasSubstrate && std::fabs(hit.upper.lobe.etaView[0] - hit.lower.lobe.etaFar[0]) > 1e-6f)
        return false;
    // At albedo 1 the scattering factor below would be 2 - 2 * 1 = 0, so nothing would pass
    // straight through such a medium.
    if (hasScattering && scatteringAlbedo == 1 && mediumMode != MediumMode::Inherit) return false;

    const float f = mediumMode != MediumMode::Inherit ? 1.0f : u;
    std::fill(std::begin(out), std::end(out), 1.0f);
    if (hasAbsorption) {
        float a[8], mean;
        absorptionAtHit(a, mean, state, substrateBsdf.transmits() && substrateBsdf.ior == 0);
        // A slab of unit thickness is crossed over 1 / c: at a cosine of 0.5 the path is 2 long.
        // The cap bounds it near grazing, where c = 1e-6 would give a million.
        const double length = std::min(1.0 / c, double(kPathCap));
        if (std::fabs(length) >= 1e-12) spectralExp(out, a, float(length));
        if (hasScattering) {
            const float d = scatteringAlbedo;
            // Scattering dims the ray further as the albedo d rises. With exp(-mean * length) =
            // 0.5, d = 0.25 keeps 0.125 + 0.75 = 0.875, while d = 0.75 keeps (0.375 + 0.25) * 0.5
            // = 0.3125. The last factor is 1 at d = 0.5, so the two ranges join without a jump.
            const float kept =
                (d * std::exp(-mean * float(length)) + (1 - d)) * (d >= 0.5f ? 2 - 2 * d : 1.0f);
            for (float& v : out) v *= kept;
        }
        // An inherited medium counts by the layer opacity: 0.4 at f = 0.5 becomes 0.7. With a
        // medium of its own f is 1 and the value stays.
        for (float& v : out) v = v * f + (1 - f);
    }
    // Zero is an answer here, not a failure: the function still returns true, and
    // shadowTransmittance() adds the gap 1 - t to it.
    if (hasSubstrate) {
        // An opaque or refracting substrate under a layer blocks.
        std::fill(std::begin(out), std::end(out), 0.0f);
    } else if (u > 1e-6f) {
        // A sheet's front and back at a fixed cosine, each between the outside and the sheet's
        // own index, so both reflect alike.
        float index[8], reflected[8];
        std::fill(std::begin(index), std::end(index), layerBsdf.ior);
        const float(&view)[8] = *reinterpret_cast<const float(*)[8]>(hit.upper.lobe.etaView);
        spectralFresnel(reflected, 0.5f, view, index, nullptr, nullptr, nullptr, 0, 1, false);
        const float w = u >= 1 ? 1.0f : u;
        // The square stands for the two crossings, front and back. A reflectance of 0.04 at w = 1
        // passes 0.96 * 0.96 = 0.9216; at w = 0.5 it passes 0.98 * 0.98 = 0.9604.
        for (int j = 0; j < 8; ++j) out[j] *= (1 - w * reflected[j]) * (1 - w * reflected[j]);
    }
    return true;
}

}  // namespace qm::vessa

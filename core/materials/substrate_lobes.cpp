/*
 * Routes a material node to one of three scattering models and carries their draws and values into
 * the solver's sample and evaluation lists. The shared state is the pointer `current`: chooseLobe
 * or setupUnderLayer sets it, and the set-up, sampling, evaluation and albedo calls compare it
 * with the members to decide which type the untyped record is cast to. So `current` must be chosen
 * before setupSingle fills a record, and must still name the same model when that record is read.
 */
#include "core/materials/substrate_lobes.h"

#include <algorithm>
#include <cmath>

#include "core/materials/microfacet_geometry.h"
#include "core/sampling/random_manager.h"
#include "corelib/string_vector.h"

namespace qm::vessa {

namespace {

// One threshold for densities, mean values and the cosine to the normal; anything smaller counts
// as no light.
constexpr float kLobeCut = 1e-6f;

}  // namespace

float maxRoughness(const BsdfRecord& record) {
    return std::max(record.lobe.roughness.x, record.lobe.roughness.y);
}

// The cast of the far-side indices relies on InterfaceRecord beginning with its eight floats. The
// sample only borrows that pointer and the state, so both must outlive it.
void toSample(BsdfSample& out, const BsdfDraw& draw, ShadingState& state) {
    // A NaN density fails the comparison too and becomes 0, which readers of BsdfSample take as no
    // sample; the other fields are filled regardless.
    out.pdf = draw.pdf >= kLobeCut ? draw.pdf : 0;
    std::copy(std::begin(draw.weight), std::end(draw.weight), out.weights);
    out.direction = draw.direction;
    // A crossing continues in the lobe's far-side indices: the inside record the solver passed,
    // or the material's own index when it passed none (the inside record then is the outside).
    out.continuation = reinterpret_cast<const InterfaceRecord*>(draw.farIor);
    out.smoothness = draw.roughness;
    out.lobe = draw.lobe;
    out.state = &state;
}

void appendEval(MaterialEvaluate& list, ShadingState& state, float pdf, const float (&value)[8],
                float smoothness) {
    // Written as negated comparisons so that NaN is rejected along with small values; it also
    // keeps the division by pdf below away from zero.
    if (!(pdf >= kLobeCut) || !(meanOf(value) >= kLobeCut)) return;
    MaterialEvaluate::Entry* entry = list.append();
    // With all 16 entries taken, the contribution is dropped.
    if (!entry) return;
    entry->pdf = pdf;
    for (int j = 0; j < 8; ++j) entry->weights[j] = value[j] / pdf;
    entry->state = &state;
    entry->smoothness = smoothness;
}

bool SubstrateLobes::isSubstrateType(const vessa_sdk::Node& node) {
    return node.isTypeOf(
        StringVector{"conductor", "dielectric", "complexMaterial", "subsurface", "orenNayar"});
}

// Returns false with the outputs untouched for other node types. It fills the model but leaves
// `current` alone; chooseLobe sets that, testing the types in the same order.
bool SubstrateLobes::setupLobe(const vessa_sdk::Node& node, float& smoothnessMin,
                               float& smoothnessMax, uint8& sides) {
    if (!isSubstrateType(node)) return false;
    if (node.isTypeOf("subsurface")) {
        bssdf.setupFromNode(node);
        smoothnessMin = smoothnessMax = 0;
        sides = Material::kBackScatters;
    } else if (node.isTypeOf("orenNayar")) {
        orenNayar.setupFromNode(node);
        smoothnessMin = smoothnessMax = 0;
        sides = Material::kFrontScatters;
    } else {
        substrateBsdf.setupFromNode(node, 3);
        smoothnessMin = substrateBsdf.minSmoothness();
        smoothnessMax = substrateBsdf.maxSmoothness();
        sides = node.isTypeOf("conductor") ? 0x1 : 0x7;
    }
    return true;
}

void SubstrateLobes::chooseLobe(const vessa_sdk::Node& node) {
    if (node.isTypeOf("subsurface"))
        current = &bssdf;
    else if (node.isTypeOf("orenNayar"))
        current = &orenNayar;
    else
        current = &substrateBsdf;
}

// Writes the unit direction in the shading frame even when it returns false. The last test wants
// the shading and geometric normals to agree on the side: wi.z = 0.3 with a geometric cosine of
// -0.1 gives -0.03 and is refused, while a product of exactly 0 passes.
bool SubstrateLobes::lightDirection(float3& wi, const ShadingState& state, const float3& wiWorld,
                                    const float3& geometricNormal, uint8 sides) {
    wi = unitOf(toLocal(state.frame, wiWorld));
    const bool front = wi.z >= kLobeCut && (sides & Material::kFrontScatters);
    const bool back = wi.z <= -kLobeCut && (sides & Material::kBackScatters);
    return (front || back) && float3::dot(wiWorld, geometricNormal) * wi.z >= 0;
}

void SubstrateLobes::setupSingle(ShadingState& state, void* record, const float (&etaView)[8],
                                 const float* etaFar, uint8 hero) const {
    // Set before the model's set-up runs, so that call already sees the flag in the state.
    if (current == &bssdf) state.flags |= ShadingState::kSubsurface;
    current->setup(record, state, etaView, etaFar, hero, true);
}

void SubstrateLobes::sampleSingle(BsdfSample& out, RandomManager& sampler, ShadingState& state,
                                  void* record) const {
    BsdfDraw drawn;
    if (current == &substrateBsdf) {
        float fresnel[8];
        substrateBsdf.sample(drawn, fresnel, sampler, *static_cast<const BsdfRecord*>(record),
                             state.woLocal);
        // toSample copies this field into the sample's smoothness, so roughness is turned into
        // smoothness here: axes of 0.2 and 0.5 give 1 - 0.5 = 0.5. A value of -1 marks a straight
        // crossing and must pass through unchanged.
        if (drawn.pdf >= kLobeCut && drawn.roughness != -1)
            drawn.roughness = 1 - maxRoughness(*static_cast<const BsdfRecord*>(record));
    } else if (current == &orenNayar) {
        if (!orenNayar.sample(drawn, *static_cast<const OrenNayarRecord*>(record),
                              sampler.sample2DFloat()))
            drawn.pdf = 0;
    } else {
        bssdf.sampleEntry(drawn, *static_cast<const BssdfRecord*>(record), sampler.sample2DFloat());
        drawn.farIor = static_cast<const BssdfRecord*>(record)->etaFar;
    }
    toSample(out, drawn, state);
}

void SubstrateLobes::evaluateSingle(MaterialEvaluate& list, ShadingState& state, const void* record,
                                    const float3& wi) const {
    BsdfValue value;
    float smoothness = 0;
    if (current == &substrateBsdf) {
        const auto& r = *static_cast<const BsdfRecord*>(record);
        substrateBsdf.evaluate(value, wi, state.woLocal, r);
        smoothness = 1 - maxRoughness(r);
    } else if (current == &orenNayar) {
        if (wi.z < kLobeCut) return;
        orenNayar.evaluate(value, *static_cast<const OrenNayarRecord*>(record), wi);
    } else {
        bssdf.evaluate(value, wi);
    }
    float valueCos[8];
    // The models return values already divided by the density, while appendEval expects them
    // undivided and divides again. With 0.8 at a density of 0.25, the cut tests 0.2 and the stored
    // weight is 0.8 again.
    for (int j = 0; j < 8; ++j) valueCos[j] = value.value[j] * value.pdf;
    appendEval(list, state, value.pdf, valueCos, smoothness);
}

SubstrateLobes::UnderLayer SubstrateLobes::setupUnderLayer(BsdfMSA& coat,
                                                           const vessa_sdk::Node& node,
                                                           const vessa_sdk::Node& substrateNode,
                                                           const vessa_sdk::Node& layerNode) {
    // The set-up modes of the interface lobes: 1 a coat, 2 a sheet's front, 3 a substrate, 4 a
    // sheet's back.
    if (node.isTypeOf("sheet")) {
        coat.setupFromNode(layerNode, 2);
        substrateBsdf.setupFromNode(layerNode, 4);
        current = &substrateBsdf;
        return UnderLayer::Sheet;
    }
    if (node.isTypeOf("subsurface")) {
        coat.setupFromNode(layerNode, 1);
        // Reads the node itself, whereas the orenNayar and plain substrate branches read the
        // substrate node.
        bssdf.setupFromNode(node);
        current = &bssdf;
        return UnderLayer::Subsurface;
    }
    if (node.isTypeOf("orenNayar")) {
        coat.setupFromNode(layerNode, 1);
        orenNayar.setupFromNode(substrateNode);
        current = &orenNayar;
        return UnderLayer::OrenNayar;
    }
    // Returns before the coat, the substrate or `current` is touched, so here the caller gets only
    // the enum value.
    if (substrateNode.hasInput("depth", vessa_sdk::AttrType_Real)) return UnderLayer::Dielectric;
    // A "complexSheet" is a layer with no substrate node: it takes this branch.
    coat.setupFromNode(layerNode, 1);
    substrateBsdf.setupFromNode(substrateNode, 3);
    current = &substrateBsdf;
    return UnderLayer::Substrate;
}

// Returns false, leaving `out` unwritten, only for subsurface under a layer.
bool SubstrateLobes::singleAlbedo(float (&out)[8], const void* record, bool layered) const {
    if (current == &orenNayar) {
        const auto& r = *static_cast<const OrenNayarRecord*>(record);
        std::copy(std::begin(r.colour), std::end(r.colour), out);
        return true;
    }
    if (current == &bssdf) {
        if (layered) return false;
        const auto& r = *static_cast<const BssdfRecord*>(record);
        std::copy(std::begin(r.albedo), std::end(r.albedo), out);
        return true;
    }
    const auto& r = *static_cast<const BsdfRecord*>(record);
    if (r.lobe.lambertian) {
        std::copy(std::begin(r.lobe.colour), std::end(r.lobe.colour), out);
    } else if (layered || maxRoughness(r) > 0.005f) {
        substrateBsdf.fresnelAt(out, 1, r, true);
    } else {
        // Reached only without a layer and with both roughness axes at most 0.005: 0.004 gives all
        // ones here, but takes the Fresnel branch under a layer.
        std::fill(std::begin(out), std::end(out), 1.0f);
    }
    return true;
}

}  // namespace qm::vessa

#include "core/materials/material_layer.h"

#include <algorithm>

#include "core/materials/material_std.h"
#include "core/materials/node_inputs.h"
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

bool MaterialLayer::update() {
    layerFlag = 0;
    m_substrateOnly = false;
    substrateNode = vessa_sdk::Node();
    if (!MaterialStd::acceptsNode(node)) {
        layerFlag = 1;
        return false;
    }
    readCommon(node);
    if (node.isTypeOf("substrate")) substrateNode = node;
    // A dielectric keeps its layer here: its medium is the stack's to follow.
    if (MaterialStd::keptLayer(node)) {
        logError(
            "Cannot create MaterialLayer for material '%s': the layer stack is not available in "
            "this build.",
            node.name().buf());
        layerFlag = 1;
        return false;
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
    // Unclamped, as the file holds it; a value out of range saturates (NaN: 0).
    priority = vessa_sdk::realToInt32(inputIfAny(node, "priority").asReal(true));
    m_substrateOnly = true;
    return true;
}

void MaterialLayer::prepare() {
    if (m_substrateOnly) {
        substrate.prepare();
        shadingRecordSize = substrate.shadingRecordSize;
    } else {
        shadingRecordSize = ShadingState::kHeaderSize;
    }
    kindFlags |= kPrepared;
}

bool MaterialLayer::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                 const float3& geometricNormal, const InterfaceRecord* outside,
                                 const InterfaceRecord* inside, int32 wavelengthIndex,
                                 bool normalOnly) const {
    return m_substrateOnly && substrate.setupShading(state, sampler, wo, geometricNormal, outside,
                                                     inside, wavelengthIndex, normalOnly);
}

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
    return state.spectral && m_substrateOnly && substrate.albedo(out, state);
}

}  // namespace qm::vessa

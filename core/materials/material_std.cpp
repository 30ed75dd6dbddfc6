#include "core/materials/material_std.h"

#include <algorithm>
#include <cmath>

#include "core/materials/node_inputs.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

MaterialStd::MediumMode mediumModeOf(const String& text) {
    if (text.compareNoCase(String("inherit")) == 0) return MaterialStd::MediumMode::Inherit;
    if (text.compareNoCase(String("ignore")) == 0) return MaterialStd::MediumMode::Ignore;
    if (text.compareNoCase(String("opaque")) == 0) return MaterialStd::MediumMode::Opaque;
    return MaterialStd::MediumMode::Disabled;
}

// A complex layer's thickness from a file, in micrometres: [0, 10000], NaN as 0.
float thicknessOf(double micrometres) {
    return micrometres > 0 ? float(std::min(micrometres, 10000.0)) : 0.0f;
}

}  // namespace

MaterialStd::MaterialStd(const vessa_sdk::Node& materialNode) : Material(materialNode) {
    update();
}

vessa_sdk::Node MaterialStd::findLayer(const vessa_sdk::Node& from) {
    if (!from) {
        logError("Cannot retrieve layer from null material.");
        return {};
    }
    if (from.isTypeOf("layer")) return from;
    // A material type without a "layer" input (a lambert, a blend) has no layer to give.
    if (from.isTypeOf("material") && from.hasInput("layer", vessa_sdk::AttrType_Node))
        return from.input("layer").asNode(false);
    logError("Cannot retrieve layer from node of type %s.", from.type().buf());
    return {};
}

bool MaterialStd::acceptsNode(const vessa_sdk::Node& node) {
    if (node.isTypeOf("emitter")) {
        logError("Cannot create MaterialLayerOld from an emitter.");
        return false;
    }
    if (node.isTypeOf("lambert")) {
        logError("Cannot create MaterialLayerOld from a lambert.");
        return false;
    }
    return true;
}

vessa_sdk::Node MaterialStd::keptLayer(const vessa_sdk::Node& node) {
    const vessa_sdk::Node layer = findLayer(node);
    if (!layer || node.isTypeOf("sheet")) return layer;
    const vessa_sdk::Input opacity = inputIfAny(layer, "surfaceOpacity");
    const float o = fractionOfPercent(opacity.asReal(true));
    const String mode = inputIfAny(layer, "mediumOpacity").asString(true);
    // A fully transparent layer that inherits its medium's weight is no layer.
    if (!opacity.connected() && o < 1e-6f && mode.compareNoCase(String("inherit")) == 0) return {};
    return layer;
}

void MaterialStd::releaseLayer() {
    layerNode = vessa_sdk::Node();
    scatteringNode = vessa_sdk::Node();
    surfaceOpacityInput = thicknessInput = transmittanceInput = scatteringColourInput =
        scatteringAlbedoInput = scatteringAnisotropyInput = vessa_sdk::Input();
}

bool MaterialStd::update() {
    layerFlag = 0;
    kindFlags &= ~kAutoBoolean;
    current = nullptr;
    substrateNode = vessa_sdk::Node();
    releaseLayer();
    if (!acceptsNode(node)) {
        layerFlag = 1;
        return false;
    }
    readCommon(node);
    if (node.isTypeOf("substrate")) substrateNode = node;
    layerNode = keptLayer(node);
    if (layerNode && setupLayered()) return true;

    hasSubstrate = true;
    if (!node.isTypeOf("substrate")) {
        logError("No Substrate or Layer defined in the material.");
        layerFlag = 1;
        return false;
    }
    if (!setupSubstrate()) return false;
    chooseLobe(node);
    if (current == &substrateBsdf && substrateBsdf.transmits() && substrateBsdf.ior == 0 &&
        substrateBsdf.minSmoothness() >= BsdfMSA::kSmooth)
        kindFlags |= kClearThin;
    return true;
}

bool MaterialStd::setupLayered() {
    scatteringNode = inputIfAny(layerNode, "scattering").asNode(true);
    if (scatteringNode) {
        scatteringAlbedoInput = inputIfAny(scatteringNode, "albedo");
        scatteringAnisotropyInput = inputIfAny(scatteringNode, "anisotropy");
    }
    surfaceOpacityInput = inputIfAny(layerNode, "surfaceOpacity");
    transmittanceInput = inputIfAny(layerNode, "transmittance");
    hasSubstrate = bool(substrateNode);
    layerOpacity = fractionOfPercent(surfaceOpacityInput.asReal(true));
    mediumMode = mediumModeOf(inputIfAny(layerNode, "mediumOpacity").asString(true));
    if (mediumMode == MediumMode::Disabled || mediumMode == MediumMode::Opaque) {
        transmittanceInput = vessa_sdk::Input();
        scatteringNode = vessa_sdk::Node();
    }
    if (layerNode.isTypeOf("complexIor")) {
        thicknessInput = inputIfAny(layerNode, "thickness");
        thicknessMicrometres = thicknessOf(thicknessInput.asReal(true));
    }

    if (node.isTypeOf("sheet")) {
        layerBsdf.setupFromNode(layerNode, 2);
        substrateBsdf.setupFromNode(layerNode, 4);
        current = &substrateBsdf;
        sides = 0x7;
        // A sheet blocks shadow rays only when its medium always scatters everything it lets in.
        const bool fullLayer = (!surfaceOpacityInput.connected() && layerOpacity >= 1) ||
                               mediumMode != MediumMode::Inherit;
        const bool scattersAll = scatteringNode && !scatteringAlbedoInput.connected() &&
                                 scatteringAlbedoInput.asReal(true) >= 1;
        if (!(fullLayer && scattersAll)) kindFlags |= kSeeThrough;
    } else if (node.isTypeOf("subsurface")) {
        layerBsdf.setupFromNode(layerNode, 1);
        bssdf.setupFromNode(node);
        current = &bssdf;
        sides = layerBsdf.minSmoothness() < BsdfMSA::kSmooth ? 0x3 : 0x2;
    } else if (node.isTypeOf("orenNayar")) {
        layerBsdf.setupFromNode(layerNode, 1);
        orenNayar.setupFromNode(substrateNode);
        current = &orenNayar;
        sides = 0x1;
    } else if (substrateNode.hasInput("depth", vessa_sdk::AttrType_Real)) {
        // A substrate with a medium of its own (a dielectric) renders without the layer.
        releaseLayer();
        return false;
    } else {
        layerBsdf.setupFromNode(layerNode, 1);
        substrateBsdf.setupFromNode(substrateNode, 3);
        current = &substrateBsdf;
        sides = 0x1;
    }
    smoothnessMin = current->minSmoothness() * layerBsdf.minSmoothness();
    smoothnessMax = current->maxSmoothness() * layerBsdf.maxSmoothness();
    contributionCount = 3;  // the coat, single scattering in the slab, the light through it
    return true;
}

bool MaterialStd::setupSubstrate() {
    if (!setupLobe(node, smoothnessMin, smoothnessMax, sides)) return false;
    const int64 read = inputIfAny(node, "priority").asInt(true);
    priority = int32(std::clamp<int64>(read, -1000000, 1000000));
    if (node.isTypeOf("dielectric") && inputIfAny(node, "autoBoolean").asBool(false)) {
        kindFlags |= kAutoBoolean;
        priority -= kAutoBooleanShift;
    }
    contributionCount = 1;
    return true;
}

}  // namespace qm::vessa

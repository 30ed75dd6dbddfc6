/*
 * Reads a material node into the lobes that shading later uses. Construction and every re-read go
 * through update(), which first drops the state of the last read, then rejects unusable node
 * types, then tries a coat over whatever lies beneath it. If no layer counts, or the layer gives
 * way, the same call goes on to set up the substrate lobe alone.
 */
#include "core/materials/material_std.h"

#include <algorithm>
#include <cmath>

#include "core/materials/node_inputs.h"
#include "corelib/log.h"

namespace qm::vessa {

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

// A sheet keeps its layer even when fully transparent, since it has no substrate to fall back on.
vessa_sdk::Node MaterialStd::keptLayer(const vessa_sdk::Node& node) {
    const vessa_sdk::Node layer = findLayer(node);
    if (!layer || node.isTypeOf("sheet")) return layer;
    const vessa_sdk::Input opacity = inputIfAny(layer, "surfaceOpacity");
    // An opacity driven by a connection never drops the layer, even if it reads 0 here, because
    // the test below also asks for an unconnected input.
    const float o = fractionOfPercent(opacity.asReal(true));
    const String mode = inputIfAny(layer, "mediumOpacity").asString(true);
    // A fully transparent layer that inherits its medium's weight is no layer.
    if (!opacity.connected() && o < 1e-6f && mode.compareNoCase(String("inherit")) == 0) return {};
    return layer;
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

    // Reset here because setupLayered() clears it for a sheet, and an earlier read may have left
    // it false.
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
    bindLayer();
    hasSubstrate = bool(substrateNode);

    switch (setupUnderLayer(layerBsdf, node, substrateNode, layerNode)) {
        case UnderLayer::Sheet:
            sides = 0x7;
            if (sheetIsSeeThrough()) kindFlags |= kSeeThrough;
            break;
        case UnderLayer::Subsurface:
            // Evaluation gives a smooth coat no reflected value, so only directions below the
            // surface count; a rough coat adds the side above.
            sides = layerBsdf.minSmoothness() < BsdfMSA::kSmooth ? 0x3 : 0x2;
            break;
        case UnderLayer::Dielectric:
            // A substrate with a medium of its own renders without the layer.
            releaseLayer();
            return false;
        case UnderLayer::OrenNayar:
        case UnderLayer::Substrate:
            sides = 0x1;
            break;
    }
    // The factors multiply, so 0.5 under a coat of 0.8 gives 0.4.
    smoothnessMin = current->minSmoothness() * layerBsdf.minSmoothness();
    smoothnessMax = current->maxSmoothness() * layerBsdf.maxSmoothness();
    contributionCount = 3;  // the coat, single scattering in the slab, the light through it
    return true;
}

bool MaterialStd::setupSubstrate() {
    if (!setupLobe(node, smoothnessMin, smoothnessMax, sides)) return false;
    // Clamped while still 64 bits wide, so 5000000000 becomes 1000000 instead of wrapping in the
    // cast.
    const int64 read = inputIfAny(node, "priority").asInt(true);
    priority = int32(std::clamp<int64>(read, -1000000, 1000000));
    if (node.isTypeOf("dielectric") && inputIfAny(node, "autoBoolean").asBool(false)) {
        kindFlags |= kAutoBoolean;
        // After the clamp the shifted values lie between -51000000 and -49000000, so they fit
        // int32 and never overlap unshifted priorities.
        priority -= kAutoBooleanShift;
    }
    contributionCount = 1;
    return true;
}

}  // namespace qm::vessa

// The "colorBlend" node: a stack of colour layers composited as an image editor composites them.
// The last element of `colors` is the bottom layer; each element before it is blended onto what
// lies below by its mode, weighted by its opacity times its own alpha. The alphas add up.
#include <algorithm>

#include "corelib/fp_env_guard.h"
#include "nodes/framework/blend_modes.h"
#include "nodes/framework/colour_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/element_bindings.h"
#include "nodes/textures/layer_blend.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The composite (r, g, b, summed alpha), unclamped. Per shading sample: each layer is read once,
// from the bottom up.
math::Rgba composite(const ColorBlendInfo& record, EvalCtx& ctx) {
    const ds::Vector<ColorLayerInfo>& layers = record.layers;
    const math::Rgba bottom = layers.back().color.current(&ctx);
    math::Vec3d colour(bottom.r, bottom.g, bottom.b);
    double alpha = bottom.a;
    for (uint64 i = layers.size() - 1; i-- > 0;) {
        const ColorLayerInfo& layer = layers[i];
        const math::Rgba top = layer.color.current(&ctx);
        const double weight = layer.opacity.current(&ctx) * top.a;
        const math::Vec3d blended =
            blendLayer(layer.blendMode, colour, math::Vec3d(top.r, top.g, top.b));
        colour = math::Vec3d(blended.x * weight + colour.x * (1.0 - weight),
                             blended.y * weight + colour.y * (1.0 - weight),
                             blended.z * weight + colour.z * (1.0 - weight));
        alpha += top.a;
    }
    return math::Rgba(colour.x, colour.y, colour.z, alpha);
}

double unit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Without layers every output is opaque black in its own kind: the colours (0, 0, 0, 1), the
// vectors (0, 0, 0) and the numbers 0.
bool answerWithoutLayers(const ColorBlendInfo& record, const OutputInfo* output, void* out) {
    if (output == &record.outVector || output == &record.outVectorInv)
        return answer(out, math::Vec3(0.0, 0.0, 0.0));
    if (output == &record.outColor || output == &record.outColorInv)
        return answer(out, math::Rgba(0.0, 0.0, 0.0, 1.0));
    return answer(out, 0.0);
}

}  // namespace

void initState(ColorBlendInfo& record) {
    record.layers.clear();
}

// Rebuilds the layers from the current elements of `colors`, top first. Modes are fixed here; an
// ignored layer is dropped, and a layer without an rgba colour or a real opacity is left out
// with a warning. No layer fails Prep.
bool prepareState(ColorBlendInfo& record, const interfaces::INode& node) {
    record.layers.clear();
    const BoundElements colors(node, "colors");
    for (uint64 i = 0; i < colors.count(); ++i) {
        interfaces::IInputContainer* element = colors.element(i);
        if (!element) continue;
        String modeName;
        const int32 mode = evaluateMember(*element, "blendMode", modeName)
                               ? parseBlendMode(modeName)
                               : kUnknownBlendMode;
        if (mode == kIgnoreBlendMode) continue;
        ColorLayerInfo layer;
        layer.blendMode = mode;
        if (!bindMember(*element, "opacity", layer.opacity)) {
            colors.leaveOut(i, "opacity", AttrType_Real);
        } else if (!bindMember(*element, "color", layer.color)) {
            colors.leaveOut(i, "color", AttrType_Rgba);
        } else {
            record.layers.push_back(layer);
        }
    }
    return true;
}

// Per shading sample: no allocation, lock or log. The blend formulas divide by zero at their
// edges: the floating-point environment is held for the call, so no flag reaches the caller.
bool evaluate(const ColorBlendInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    const bool vector = output == &record.outVector;
    const bool vectorInv = output == &record.outVectorInv;
    const int index = textureOutputIndex(record, output);
    if (!output || (!vector && !vectorInv && index < 0)) return false;
    if (record.layers.empty()) return answerWithoutLayers(record, output, out);
    const FpEnvGuard held;
    const math::Rgba c = composite(record, ctx);
    if (vector) return answer(out, math::Vec3(c.r, c.g, c.b));
    if (vectorInv) return answer(out, math::Vec3(1.0 - c.r, 1.0 - c.g, 1.0 - c.b));
    writeTextureOutput(index, math::Rgba(unit(c.r), unit(c.g), unit(c.b), unit(c.a)), out);
    return true;
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(colorBlend, qm::vessa_sdk::nodes::ColorBlendInfo)

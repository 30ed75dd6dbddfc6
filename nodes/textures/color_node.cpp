// The "color" node: one colour, optionally varied per instance so that objects sharing a
// material differ a little in hue and value, the same way in every run.
#include <cmath>

#include "nodes/framework/colour_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/colour_variation.h"

namespace qm::vessa_sdk::nodes {

namespace {

// A variation smaller than this changes no colour visibly; none is applied.
constexpr double kSmallestVariation = 1e-12;

bool varies(double variation) {
    return std::abs(variation) >= kSmallestVariation;
}

}  // namespace

// A connected variation is tested once, without a context: 0 there means no variation while
// rendering, so Eval never seeds a generator for nothing.
bool prepareState(ColorInfo& record, const interfaces::INode&) {
    double variation = record.variation.value;
    if (!record.variation.constant && record.variation.input) {
        double evaluated = 0.0;
        if (record.variation.input->asReal(evaluated, true, nullptr)) variation = evaluated;
    }
    record.varies = varies(variation);
    return true;
}

// Per shading sample: no allocation, lock or log; the generator is seeded only when varying.
bool evaluate(const ColorInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerTextureOutput(record, output, out, [&] {
        const math::Rgba colour = record.color.current(&ctx);
        if (!record.varies) return colour;
        const double variation = record.variation.current(&ctx);
        // A connected variation that reads NaN or infinity varies nothing.
        if (!std::isfinite(variation) || !varies(variation)) return colour;
        return variedColour(colour, variation, ctx.hash());
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(color, qm::vessa_sdk::nodes::ColorInfo)

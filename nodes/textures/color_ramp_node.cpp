// The "colorRamp" node: a value in [0, 1] mapped through a list of colour stops, by the closest
// stop, linearly, or by a smooth step between the two stops around it. Each stop's colour may be
// connected; positions are fixed at Prep.
#include <cmath>

#include "nodes/framework/colour_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/element_bindings.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr int32 kClosest = 0;
constexpr int32 kLinear = 1;
constexpr int32 kSmoothStep = 2;

// The stored mode text, compared exactly: stored scenes hold these two spellings, and every other
// text, "linear" among them, interpolates linearly.
int32 rampMode(const interfaces::INode& node) {
    const interfaces::IInput* input = node.findInput(String("mode"));
    String text;
    if (!input || !input->asString(text, false, nullptr)) return kLinear;
    if (text == "closest") return kClosest;
    if (text == "smoothStep") return kSmoothStep;
    return kLinear;
}

math::Rgba mixed(const math::Rgba& from, const math::Rgba& to, double t) {
    return math::Rgba(from.r * (1.0 - t) + to.r * t, from.g * (1.0 - t) + to.g * t,
                      from.b * (1.0 - t) + to.b * t, from.a * (1.0 - t) + to.a * t);
}

// Reads the first stop and at most the two around `v`; a NaN value lies past the last stop.
math::Rgba rampColour(const ColorRampInfo& record, EvalCtx& ctx) {
    const ds::Vector<ColorKey>& keys = record.keys;
    if (keys.empty()) return math::Rgba(0.0, 0.0, 0.0, 1.0);
    const double v = record.value.current(&ctx);
    if (keys.size() == 1 || v <= keys[0].position) return keys[0].color->current(&ctx);
    uint64 k = 1;
    while (k < keys.size() && !(v <= keys[k].position)) ++k;
    if (k == keys.size()) return keys.back().color->current(&ctx);
    const ColorKey& lower = keys[k - 1];
    const ColorKey& upper = keys[k];
    if (record.mode == kClosest) {
        const bool lowerWins = v - lower.position <= upper.position - v;
        return (lowerWins ? lower : upper).color->current(&ctx);
    }
    // A gap too small to divide by holds the lower colour (and keeps an infinite value's 0 * inf
    // out of the weight).
    const double t = upper.inverseGap == 0.0 ? 0.0 : (v - lower.position) * upper.inverseGap;
    const math::Rgba from = lower.color->current(&ctx);
    const math::Rgba to = upper.color->current(&ctx);
    if (record.mode != kSmoothStep) return mixed(from, to, t);
    const auto tf = float(t);
    const float s = (3.0f - 2.0f * tf) * tf * tf;
    return mixed(from, to, double(s));
}

}  // namespace

void initState(ColorRampInfo& record) {
    record.keys.clear();
    record.colors.clear();
}

// Rebuilds the colour bindings and the sorted stops from the current elements of `stops`. A stop
// without a readable position or an rgba colour is left out with a warning; no stop fails Prep.
bool prepareState(ColorRampInfo& record, const interfaces::INode& node) {
    record.mode = rampMode(node);
    const BoundElements stops(node, "stops");
    // The stops point into the colour bindings, which the resize may move: both are rebuilt.
    record.keys.clear();
    record.colors.resize(stops.count());
    record.keys.reserve(stops.count());
    for (uint64 i = 0; i < stops.count(); ++i) {
        InputInfo<math::Rgba>& colour = record.colors[i];
        colour.clear();
        interfaces::IInputContainer* element = stops.element(i);
        double position = 0.0;
        if (!element || !evaluateMember(*element, "position", position)) {
            stops.leaveOut(i, "position", AttrType_Real);
        } else if (std::isnan(position)) {
            // NaN has no place in the order the stops are sorted by.
            stops.leaveOut(i, "its position is not a number");
        } else if (!bindMember(*element, "color", colour)) {
            stops.leaveOut(i, "color", AttrType_Rgba);
        } else {
            record.keys.push_back(ColorKey{&colour, position, 0.0});
        }
    }
    record.orderKeys();
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const ColorRampInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerTextureOutput(record, output, out, [&] { return rampColour(record, ctx); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(colorRamp, qm::vessa_sdk::nodes::ColorRampInfo)

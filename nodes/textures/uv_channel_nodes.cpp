// The UV channel nodes: "defaultUVs" hands on the shading point's first sixteen UV sets, one per
// output, and "namedUV" the set that the scene preparation bound to the shaded object's
// transform. Both hand the coordinate on as the renderer filled it: the reader decides whether
// to wrap it.
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/uv_records.h"

namespace qm::vessa_sdk::nodes {

namespace {

// UV set `channel` of the context widened to doubles, when the context holds that set.
bool readUVSet(const EvalCtx& ctx, int64 channel, math::Vec2& uv) {
    if (!ctx.uvs() || channel < 0 || channel >= ctx.numUVs()) return false;
    const math::Vec2f& set = ctx.uvs()[channel];
    uv = math::Vec2(set.x, set.y);
    return true;
}

constexpr OutputInfo DefaultUVsInfo::*kChannelOutputs[] = {
    &DefaultUVsInfo::uv0,  &DefaultUVsInfo::uv1,  &DefaultUVsInfo::uv2,  &DefaultUVsInfo::uv3,
    &DefaultUVsInfo::uv4,  &DefaultUVsInfo::uv5,  &DefaultUVsInfo::uv6,  &DefaultUVsInfo::uv7,
    &DefaultUVsInfo::uv8,  &DefaultUVsInfo::uv9,  &DefaultUVsInfo::uv10, &DefaultUVsInfo::uv11,
    &DefaultUVsInfo::uv12, &DefaultUVsInfo::uv13, &DefaultUVsInfo::uv14, &DefaultUVsInfo::uv15,
};

}  // namespace

// Per shading sample: a channel index, no allocation. Without the set asked for (no UV array, a
// context holding fewer sets, an output of none of the sixteen) the coordinate is (0, 0).
bool evaluate(const DefaultUVsInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    int64 channel = 0;
    while (channel < 16 && &(record.*kChannelOutputs[channel]) != output) ++channel;
    math::Vec2 uv(0.0, 0.0);
    if (channel < 16) readUVSet(ctx, channel, uv);
    return answer(out, uv);
}

// Per shading sample: one lookup, no allocation. The node has one output, so the one asked for
// is not checked. Without the set to read (no UV array, or a channel beyond the context's sets)
// the coordinate is (0, 0) and the result false.
bool evaluate(const NamedUVInfo& record, EvalCtx& ctx, const OutputInfo*, void* out) {
    const auto* entry = ctx.xform() ? record.xformChannels.find(ctx.xform()) : nullptr;
    math::Vec2 uv(0.0, 0.0);
    const bool read = readUVSet(ctx, entry ? entry->value : 0, uv);
    answer(out, uv);
    return read;
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(defaultUVs, qm::vessa_sdk::nodes::DefaultUVsInfo)
VESSA_NODE_ENTRY_POINTS(namedUV, qm::vessa_sdk::nodes::NamedUVInfo)

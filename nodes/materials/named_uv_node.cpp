// The "namedUV" node: the UV of the channel that the scene preparation bound to the shaded
// object's transform.
#include "corelib/export.h"
#include "nodes/framework/named_uv_info.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/record_entry_points.h"

namespace qm::vessa_sdk::nodes {

// Per shading sample: one lookup, no allocation. A channel beyond the context's UV sets gives
// false rather than a read past them.
bool evaluate(const NamedUVInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output != &record.uv || !ctx.uvs()) return false;
    const auto* entry = record.xformChannels.find(ctx.xform());
    const int64 channel = entry ? entry->value : 0;
    if (channel < 0 || channel >= ctx.numUVs()) return false;
    const math::Vec2f& uv = ctx.uvs()[channel];
    return answer(out, math::Vec2(uv.x, uv.y));
}

}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::nodes::NamedUVInfo;

QM_C_API bool namedUVInit(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return qm::vessa_sdk::nodes::initRecord<NamedUVInfo>(node, slot);
}
QM_C_API bool namedUVEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return qm::vessa_sdk::nodes::evalRecord<NamedUVInfo>(ctx, out);
}
QM_C_API bool namedUVFree(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return qm::vessa_sdk::nodes::freeNodeInfo<NamedUVInfo>(node, slot);
}

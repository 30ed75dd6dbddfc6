// "displacementMap": a height texture turned into a displacement along the shading normal, for
// a mesh's displacement input. The height is the red channel of the node's own image (its
// file-texture part) or of whatever drives `map`, offset and scaled by the height, in absolute
// units or relative to the size of the displaced object.
#include <cmath>

#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/textures/file_texture_node.h"
#include "nodes/textures/surface_detail.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

namespace {

// A tenth of the mean of the three extents.
constexpr double kRelativeScale = 0.03333333333333333;

// Per shading sample: one texel read and three inputs; no allocation, lock or log.
math::Vec3 displacement(const DisplacementMapInfo& record, EvalCtx& ctx) {
    const math::Vec3 zero(0.0, 0.0, 0.0);
    // Without an image of its own nothing moves, whatever the border colour says.
    const math::Vec3 t = record.mapConnected   ? record.map.current(&ctx)
                         : record.image.loaded ? ownTexelVector(record, ctx)
                                               : zero;
    if (detail::isZeroTexel(t)) return zero;
    const double h = record.height.current(&ctx);
    if (std::fabs(h) < detail::kNegligible) return zero;
    const double k = t.x + record.offset.current(&ctx);
    const math::Vec3 n = frameRow(record.tangentFrame.current(&ctx), 2);
    if (record.absoluteMode) return n * (k * h);
    const math::Aabb box = ctx.bbox();
    const double extent =
        (box.max.x - box.min.x) + (box.max.y - box.min.y) + (box.max.z - box.min.z);
    return n * (k * h * extent * kRelativeScale);
}

}  // namespace

void initState(DisplacementMapInfo& record) {
    initFileTextureState(record, true);
    record.mapConnected = false;
    record.absoluteMode = true;
}

bool prepareState(DisplacementMapInfo& record, const interfaces::INode& node) {
    if (!prepareState(static_cast<FileTextureInfo&>(record), node)) return false;
    record.mapConnected = detail::isConnected(record.map);
    record.absoluteMode = record.mode.current(nullptr).compareNoCase(String("absolute")) == 0;
    return true;
}

bool evaluate(const DisplacementMapInfo& record, EvalCtx& ctx, const OutputInfo* output,
              void* out) {
    if (output == &record.outDisplacement || output == &record.outNormal)
        return answer(out, displacement(record, ctx));
    return detail::answerVectorMapOutput(record, ctx, output, out);
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(displacementMap, qm::vessa_sdk::nodes::DisplacementMapInfo)

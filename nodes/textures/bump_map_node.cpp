// "bumpMap": a height texture turned into a perturbed shading normal. The height is the node's
// own image (its file-texture part) or whatever drives `map`. Eval samples it three times, one
// texel apart along u and v, and tilts the frame's normal by the two slopes. Prep walks the
// chain feeding the height once, for the texel size and the repeats that scale the slopes.
#include <cmath>

#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/parse_modes.h"
#include "nodes/textures/file_texture_node.h"
#include "nodes/textures/surface_detail.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "nodes/xform_math.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The texel count when nothing upstream, nor the node's own image, reports one.
constexpr double kFallbackTexels = 2048.0;
// Chains are acyclic as connected, but a walk still stops after this many nodes: a longer
// chain falls back as one that reports nothing.
constexpr int kMaxChainNodes = 64;

bool nearZero(const math::Vec2& v) {
    return std::fabs(v.x) < detail::kNegligible && std::fabs(v.y) < detail::kNegligible;
}

// The node connected to input `name` of `node`; an orphan when there is none.
Node upstreamOf(const Node& node, const char* name) {
    return node.hasInput(String(name)) ? node.input(String(name)).output().node() : Node();
}

// The magnitudes of a vec2 input `name` (a repeat or a coverage) read with evaluation and no
// context; false without one, or when all its components are (near) zero: it scales nothing.
bool scaleOf(const Node& node, const char* name, math::Vec2& magnitude) {
    if (!node.hasInput(String(name), AttrType_Vec2)) return false;
    const math::Vec2 value = node.input(String(name)).asVec2(true, nullptr);
    if (nearZero(value)) return false;
    magnitude = math::Vec2(std::fabs(value.x), std::fabs(value.y));
    return true;
}

struct ChainFindings {
    math::Vec2 uvScale{1.0, 1.0};
    math::Vec2 texelCount{0.0, 0.0};
};

// Up the chain from the node that drives `map`, through each node's "map" input, else its
// "uvCoord": the product of the repeats divided by the coverages, and the first "outRes" met.
// A node met twice or a chain past the limit reports nothing.
ChainFindings walkChain(const interfaces::INode& self, Node node) {
    ChainFindings found;
    const interfaces::INode* visited[kMaxChainNodes + 1] = {&self};
    int count = 1;
    while (node && (node.hasInput(String("map")) || node.hasInput(String("uvCoord")))) {
        for (int i = 0; i < count; ++i)
            if (visited[i] == node.impl()) return ChainFindings();
        if (count > kMaxChainNodes) return ChainFindings();
        visited[count++] = node.impl();
        math::Vec2 magnitude;
        if (scaleOf(node, "repeat", magnitude))
            found.uvScale =
                math::Vec2(found.uvScale.x * magnitude.x, found.uvScale.y * magnitude.y);
        if (scaleOf(node, "coverage", magnitude))
            found.uvScale =
                math::Vec2(found.uvScale.x / magnitude.x, found.uvScale.y / magnitude.y);
        if (nearZero(found.texelCount) && node.hasOutput(String("outRes"), AttrType_Vec2))
            found.texelCount = node.output(String("outRes")).asVec2(nullptr);
        const Node next = upstreamOf(node, "map");
        node = next ? next : upstreamOf(node, "uvCoord");
    }
    return found;
}

// One texel of `count` texels; the fallback's for a count that is zero, negative or not finite,
// which would divide by zero or poison the slopes.
double texelOf(double count) {
    return std::isfinite(count) && count >= detail::kNegligible ? 1.0 / count
                                                                : 1.0 / kFallbackTexels;
}

// A slope divisor that is zero or not finite scales nothing.
double usableScale(double scale) {
    return std::isfinite(scale) && std::fabs(scale) >= detail::kNegligible ? scale : 1.0;
}

// The height at the context's current shading point.
double heightAt(const BumpMapInfo& record, EvalCtx& ctx) {
    if (record.mapConnected) return record.map.current(&ctx);
    // No image of its own: the height is flat, whatever the border colour does.
    if (!record.image.loaded) return 0.0;
    double average = 0.0;
    return evaluate(static_cast<const FileTextureInfo&>(record), ctx, &record.outAverage, &average)
               ? average
               : 0.0;
}

// The height with every UV set moved by `uvOffset` and the local position by `positionOffset`;
// the context's sets and position come back before it returns.
double offsetHeight(const BumpMapInfo& record, EvalCtx& ctx, const math::Vec2& uvOffset,
                    const math::Vec3& positionOffset) {
    const math::Vec2f* callerSets = ctx.uvs();
    const uint8 callerCount = ctx.numUVs();
    const math::Pos3 callerPosition = ctx.localPosition();
    math::Vec2f sets[EvalCtx::kScratchUVCount];
    for (int i = 0; i < EvalCtx::kScratchUVCount; ++i)
        sets[i] = math::Vec2f(float(double(callerSets[i].x) + uvOffset.x),
                              float(double(callerSets[i].y) + uvOffset.y));
    ctx.setUVs(sets);
    ctx.setNumUVs(EvalCtx::kScratchUVCount);
    ctx.setLocalPosition(math::Pos3(callerPosition.x + positionOffset.x,
                                    callerPosition.y + positionOffset.y,
                                    callerPosition.z + positionOffset.z));
    const double height = heightAt(record, ctx);
    ctx.setUVs(callerSets);
    ctx.setNumUVs(callerCount);
    ctx.setLocalPosition(callerPosition);
    return height;
}

// Per shading sample: three height evaluations; no allocation, lock or log.
math::Vec3 bumpedNormal(const BumpMapInfo& record, EvalCtx& ctx) {
    math::Mat3 frame = record.tangentFrame.current(&ctx);
    const math::Vec3 incoming =
        record.normalConnected ? record.normal.current(&ctx) : frameRow(frame, 2);
    if (!ctx.uvs() || (ctx.uvs() != ctx.scratchUVs() && ctx.numUVs() != EvalCtx::kScratchUVCount))
        return incoming;
    const double s = record.strength.current(&ctx);
    const bool projected = record.projectionCode != kSurfaceProjectionCode;
    const math::Mat3 turn = projected ? math::rotation(ctx.transform()) : math::Mat3();
    // Projected textures read the local position: the offsets follow the frame in object space.
    if (projected) frame = frame * math::inverse(turn);
    const double uStep = record.texelSize.x / record.sceneScale;
    const double vStep = record.texelSize.y / record.sceneScale;
    const double hu =
        offsetHeight(record, ctx, math::Vec2(record.texelSize.x, 0.0), frameRow(frame, 0) * uStep);
    const double hv =
        offsetHeight(record, ctx, math::Vec2(0.0, record.texelSize.y), frameRow(frame, 1) * vStep);
    const double h0 = heightAt(record, ctx);
    const double k = 10.0 * s * s * s;
    const double dU = (h0 - hu) / record.uvScale.x * k;
    double dV = (h0 - hv) / record.uvScale.y * k;
    if (projected)
        frame = frame * turn;
    else if (math::hasNegativeDeterminant(ctx.transform()))
        dV = -dV;
    const math::Mat3 m = math::inverseTranspose(frame);
    const math::Vec3 bump = frameRow(m, 0) * dU + frameRow(m, 1) * dV + frameRow(m, 2) * 0.5;
    return record.normalConnected ? incoming + bump : bump;
}

}  // namespace

void initState(BumpMapInfo& record) {
    initFileTextureState(record, true);
    record.texelCount = math::Vec2(0.0, 0.0);
    record.uvScale = math::Vec2(1.0, 1.0);
    record.texelSize = math::Vec2(0.0, 0.0);
    record.sceneScale = 1.0;
    record.normalConnected = record.mapConnected = false;
}

bool prepareState(BumpMapInfo& record, const interfaces::INode& node) {
    if (!prepareState(static_cast<FileTextureInfo&>(record), node)) return false;
    record.normalConnected = detail::isConnected(record.normal);
    record.mapConnected = detail::isConnected(record.map);
    ChainFindings found;
    if (record.mapConnected) found = walkChain(node, Node(record.map.input->output()->ownerNode()));
    // The own image's resolution, as outRes would give it (Eval answers only after this Prep).
    if (nearZero(found.texelCount))
        found.texelCount = math::Vec2(record.imageSpec.width, record.imageSpec.height);
    if (nearZero(found.texelCount)) found.texelCount = math::Vec2(kFallbackTexels, kFallbackTexels);
    record.texelCount = found.texelCount;
    record.uvScale = math::Vec2(usableScale(found.uvScale.x), usableScale(found.uvScale.y));
    record.texelSize = math::Vec2(texelOf(found.texelCount.x), texelOf(found.texelCount.y));
    const math::Vec3d scale = Scene(node.scene(false)).scale();
    record.sceneScale = usableScale((scale.x + scale.y + scale.z) / 3.0);
    return true;
}

bool evaluate(const BumpMapInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outNormal) return answer(out, bumpedNormal(record, ctx));
    if (!record.mapConnected)
        return evaluate(static_cast<const FileTextureInfo&>(record), ctx, output, out);
    return answerTextureOutput(record, output, out, [&] {
        const double x = record.map.current(&ctx);
        return math::Rgba(x, x, x, x);
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(bumpMap, qm::vessa_sdk::nodes::BumpMapInfo)

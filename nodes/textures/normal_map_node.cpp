// "normalMap": a tangent-space normal texture turned into a shading normal. The texel is the
// node's own image (its file-texture part) or whatever drives `map`. Eval decodes it (channel
// flips, strength on the tangential part, full-range blue), undoes the turn of the texture
// coordinates that Prep measured once, and carries it into the shading point's tangent frame, or
// into the frame of the projection's face for projected mappings.
#include <cmath>

#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/parse_modes.h"
#include "nodes/textures/file_texture_node.h"
#include "nodes/textures/surface_detail.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "nodes/xform_math.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk::nodes {

namespace {

// 17 units in the last place of 0.5 in single precision: the step along u of the measurement.
constexpr double kMeasureStep = 1.0132789611816406e-06;
using detail::lengthOf;

double lengthOf(const math::Vec2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The texture coordinate that the map's source (else the node itself) reads with every UV set
// at (u, v).
math::Vec2 measuredCoordinate(const NormalMapInfo& record, float u, float v) {
    math::Vec2f sets[EvalCtx::kScratchUVCount];
    for (math::Vec2f& set : sets) set = math::Vec2f(u, v);
    EvalCtx ctx;
    ctx.setUVs(sets);
    ctx.setNumUVs(EvalCtx::kScratchUVCount);
    if (!record.mapUvInput) return record.uvCoord.current(&ctx);
    math::Vec2 uv;
    return record.mapUvInput.impl()->asVec2(uv, true, &ctx) ? uv : math::Vec2(0.0, 0.0);
}

// The turn of the texture coordinates against the surface's: minus the angle of the direction
// the coordinate moves in when the surface's u grows. The angle between H and the u axis is
// taken by the half-angle form, which keeps its precision for the tiny H of the measurement.
double measuredRotation(const NormalMapInfo& record) {
    const math::Vec2 uv0 = measuredCoordinate(record, 0.5f, 0.5f);
    const math::Vec2 uv1 = measuredCoordinate(record, float(0.5 + kMeasureStep), 0.5f);
    const math::Vec2 h(uv1.x - uv0.x, uv1.y - uv0.y);
    const double size = lengthOf(h);
    if (!std::isfinite(size)) return 0.0;
    const math::Vec2 minus(kMeasureStep * h.x - size * kMeasureStep, kMeasureStep * h.y);
    const math::Vec2 plus(kMeasureStep * h.x + size * kMeasureStep, kMeasureStep * h.y);
    const double angle = -2.0 * std::atan2(lengthOf(minus), lengthOf(plus));
    return h.y < 0.0 ? -angle : angle;
}

// (x, y, z) turned about z by `phi`.
math::Vec3 turnedAboutZ(const math::Vec3& v, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    return math::Vec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

math::Vec3 timesRow(const math::Vec3& v, const math::Mat3& m) {
    return frameRow(m, 0) * v.x + frameRow(m, 1) * v.y + frameRow(m, 2) * v.z;
}

// The decoded vector in the frame of the face a cubic or planar projection reads from.
math::Vec3 onProjectedFace(const NormalMapInfo& record, const EvalCtx& ctx, const math::Vec3& n,
                           const math::Vec3& decoded) {
    const bool world = record.spaceCode == kWorldSpaceCode;
    const math::Mat4& transform = ctx.transform();
    math::Vec3 test = n;
    if (!world)
        for (int i = 0; i < 3; ++i) {
            const double* row = &transform.m[4 * i];
            (&test.x)[i] = row[0] * n.x + row[1] * n.y + row[2] * n.z;
        }
    const double size = lengthOf(test);
    if (size > 0.0 && std::isfinite(size)) test = test * (1.0 / size);
    const double ax = std::fabs(test.x), ay = std::fabs(test.y), az = std::fabs(test.z);
    const math::Vec3 t = turnedAboutZ(decoded, record.uvRotation);
    math::Vec3 w, a;
    if (ax > ay && ax > az) {
        const bool positive = test.x > 0.0;
        w = positive ? math::Vec3(t.z, t.x, -t.y) : math::Vec3(-t.z, -t.x, -t.y);
        a = math::Vec3(positive ? 1.0 : -1.0, 0.0, 0.0);
    } else if (ay > az) {
        const bool positive = test.y > 0.0;
        w = positive ? math::Vec3(-t.x, t.z, -t.y) : math::Vec3(t.x, -t.z, -t.y);
        a = math::Vec3(0.0, positive ? 1.0 : -1.0, 0.0);
    } else {
        const bool positive = test.z > 0.0;
        w = positive ? math::Vec3(t.x, -t.y, t.z) : math::Vec3(-t.x, -t.y, -t.z);
        a = math::Vec3(0.0, 0.0, positive ? 1.0 : -1.0);
    }
    if (!world) {
        const math::Mat3 turn = math::rotation(transform);
        w = timesRow(w, math::inverseTranspose(turn));
        a = timesRow(a, turn);
    }
    return n - a + w * (1.0 / lengthOf(w));
}

// Per shading sample: one texel read; no allocation, lock or log.
math::Vec3 mappedNormal(const NormalMapInfo& record, EvalCtx& ctx) {
    const double s = record.strength.current(&ctx);
    const math::Mat3 frame = record.tangentFrame.current(&ctx);
    const math::Vec3 frameN = frameRow(frame, 2);
    const math::Vec3 incoming = record.normalConnected ? record.normal.current(&ctx) : frameN;
    // Without an image of its own the map is flat, whatever the border colour says.
    const math::Vec3 t = record.mapConnected   ? record.map.current(&ctx)
                         : record.image.loaded ? ownTexelVector(record, ctx)
                                               : math::Vec3(0.0, 0.0, 0.0);
    if (detail::isZeroTexel(t)) return incoming;
    const bool mirrored = math::hasNegativeDeterminant(ctx.transform());
    const bool flipRed = record.flipRed.current(&ctx);
    const bool flipGreen = record.flipGreen.current(&ctx);
    const bool fullRangeBlue = record.fullRangeBlue.current(&ctx);
    math::Vec3 decoded((2.0 * t.x - 1.0) * (flipRed ? -1.0 : 1.0) * s,
                       (1.0 - 2.0 * t.y) * (flipGreen ? -1.0 : 1.0) * s,
                       fullRangeBlue ? 0.5 * t.z : 2.0 * t.z - 1.0);
    // A texel that decodes to no direction (or to none at all) leaves the normal alone: the
    // face frame below would divide by its length.
    const double size = lengthOf(decoded);
    if (!(size > 0.0) || !std::isfinite(size)) return incoming;
    math::Vec3 result;
    if (record.projectionCode == kSurfaceProjectionCode) {
        double phi = record.uvRotation;
        if (mirrored) phi = -phi, decoded.y = -decoded.y;
        result = timesRow(turnedAboutZ(decoded, phi), math::inverseTranspose(frame));
    } else {
        result = onProjectedFace(record, ctx, frameN, decoded);
    }
    return record.normalConnected ? incoming + result : result;
}

}  // namespace

void initState(NormalMapInfo& record) {
    initFileTextureState(record, true);
    record.uvRotation = 0.0;
    record.normalConnected = record.mapConnected = false;
    record.mapUvInput = Input(nullptr);
}

bool prepareState(NormalMapInfo& record, const interfaces::INode& node) {
    if (!prepareState(static_cast<FileTextureInfo&>(record), node)) return false;
    record.uvRotation = 0.0;
    record.normalConnected = detail::isConnected(record.normal);
    record.mapConnected = detail::isConnected(record.map);
    record.mapUvInput = Input(nullptr);
    if (record.mapConnected) {
        interfaces::INode* source = record.map.input->output()->ownerNode();
        interfaces::IInput* uv = source ? source->findInput(String("uvCoord")) : nullptr;
        if (uv) record.mapUvInput = Input(uv);
    }
    record.uvRotation = measuredRotation(record);
    return true;
}

bool evaluate(const NormalMapInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outNormal) return answer(out, mappedNormal(record, ctx));
    return detail::answerVectorMapOutput(record, ctx, output, out);
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(normalMap, qm::vessa_sdk::nodes::NormalMapInfo)

// The "texform" node: a texture coordinate repeated, offset and turned by one of three
// conventions, its alternate tiles mirrored or staggered, wrapped into [0, 1) and flipped. Its
// repeat in V can follow the aspect of the image it feeds.
#include <cmath>

#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/framework/uv_records.h"
#include "nodes/textures/texform_math.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk::nodes {

namespace {

enum TexformMode : int32 { kStandard = 0, kDecal = 1, kUsd = 2 };

// The mode text, trimmed, ignoring case; any other text is the standard convention.
int32 texformModeCode(const String& text) {
    const String mode = text.trim();
    if (String::compareNoCase(mode.buf(), "decal") == 0) return kDecal;
    if (String::compareNoCase(mode.buf(), "usd") == 0) return kUsd;
    return kStandard;
}

// The outAspect output of the first node, in connection order, that reads outUV and has one.
Output aspectSource(const interfaces::INode& own) {
    const Node node(const_cast<interfaces::INode*>(&own));
    const Output outUV = node.output("outUV");
    for (uint64 i = 0; i < outUV.inputCount(); ++i) {
        const Node reader = outUV.input(i).node();
        if (reader.hasOutput("outAspect", AttrType_Real)) return reader.output("outAspect");
    }
    return Output();
}

// The repeat in V under autoAspect: the repeat in U, times the fed image's aspect when there is
// an image. An aspect that cannot be read, or is 0 or not finite, would make the tiles vanish
// or the coordinate NaN: the node's own repeat in V stays then.
double aspectRepeatV(const TexformInfo& record, EvalCtx& ctx, const math::Vec2& repeat) {
    const interfaces::IOutput* source = record.aspectOutput.impl();
    if (!source) return repeat.x;
    double aspect = 0.0;
    if (!source->asReal(aspect, &ctx) || aspect == 0.0 || !std::isfinite(aspect)) return repeat.y;
    return repeat.x * aspect;
}

// (u, v) repeated, offset and turned by the node's convention.
math::Vec2 placed(const TexformInfo& record, const math::Vec2& uv, const math::Vec2& repeat,
                  const math::Vec2& offset, double degrees, const math::Vec2& center) {
    const bool turns = std::abs(degrees) >= kSmallestAngle;
    const CachedTurn turn =
        turns ? turnBy(-degrees * kRadiansPerDegree, record.turn) : CachedTurn{};
    const auto turned = [&](const math::Vec2& point) {
        return turns ? rotated(point, turn) : point;
    };
    switch (record.modeCode) {
        case kDecal: {
            const math::Vec2 a = turned(math::Vec2(uv.x - offset.x / repeat.x - center.x,
                                                   uv.y - offset.y / repeat.y - center.y));
            return math::Vec2(repeat.x * a.x + center.x, repeat.y * a.y + center.y);
        }
        case kUsd: {
            const math::Vec2 a = turned(math::Vec2((uv.x - center.x * repeat.x) * repeat.x,
                                                   (uv.y - center.y * repeat.y) * repeat.y));
            return math::Vec2(repeat.x * offset.x + a.x + center.x * repeat.x,
                              a.y - offset.y * repeat.y + center.y * repeat.y);
        }
        default: {
            const math::Vec2 scaled(repeat.x * uv.x + offset.x, repeat.y * uv.y + offset.y);
            return turns ? rotatedAbout(scaled, center, turn) : scaled;
        }
    }
}

// Alternate tiles mirrored, and the rows of odd V tiles staggered by half a tile; the mirror and
// stagger inputs are read only where a tile is odd.
math::Vec2 tiled(const TexformInfo& record, EvalCtx& ctx, math::Vec2 p) {
    const bool oddU = inOddTile(p.x);
    const bool oddV = inOddTile(p.y);
    if (!oddU && !oddV) return p;
    const bool mirrorU = record.mirrorU.current(&ctx);
    if (mirrorU && oddU) p.x = 1.0 - p.x;
    if (!oddV) return p;
    const bool mirrorV = record.mirrorV.current(&ctx);
    const bool stagger = record.stagger.current(&ctx);
    if (mirrorV) p.y = 1.0 - p.y;
    if (!stagger) return p;
    if (!mirrorU) {
        p.x += 0.5;
    } else if (oddU) {
        const double shifted = p.x - 0.5;
        p.x = shifted < std::floor(p.x) ? 0.5 - p.x : shifted;
    } else {
        const double shifted = p.x + 0.5;
        p.x = std::ceil(p.x) < shifted ? (1.0 - p.x) + 0.5 : shifted;
    }
    return p;
}

// The transformed coordinate; inputs read in the order the convention uses them.
math::Vec2 transformed(const TexformInfo& record, EvalCtx& ctx) {
    math::Vec2 uv = record.uvCoord.current(&ctx);
    const bool wrapU = record.wrapU.current(&ctx);
    const bool wrapV = record.wrapV.current(&ctx);
    const bool autoAspect = record.autoAspect.current(&ctx);
    math::Vec2 repeat = record.repeat.current(&ctx);
    const math::Vec2 offset = record.offset.current(&ctx);
    const double degrees = record.rotate.current(&ctx);
    const math::Vec2 center = record.center.current(&ctx);
    if (record.flipU.current(&ctx)) uv.x = 1.0 - uv.x;
    if (record.flipV.current(&ctx)) uv.y = 1.0 - uv.y;
    if (autoAspect) repeat.y = aspectRepeatV(record, ctx, repeat);
    math::Vec2 p = tiled(record, ctx, placed(record, uv, repeat, offset, degrees, center));
    if (wrapU) p.x = wrapped(p.x);
    if (wrapV) p.y = wrapped(p.y);
    return p;
}

}  // namespace

// The mode, the turn by the cached rotate, and the aspect source, looked for whatever autoAspect
// says so that turning it on needs no new Prep.
bool prepareState(TexformInfo& record, const interfaces::INode& node) {
    record.modeCode = texformModeCode(record.mode.current(nullptr));
    record.turn = turnBy(-record.rotate.value * kRadiansPerDegree);
    record.aspectOutput = Output();
    record.aspectOutput = aspectSource(node);
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const TexformInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outUV) return answer(out, transformed(record, ctx));
    if (output == &record.outU) return answer(out, transformed(record, ctx).x);
    if (output == &record.outV) return answer(out, transformed(record, ctx).y);
    return answerTextureOutput(record, output, out,
                               [&] { return coordinateColour(record.uvCoord.current(&ctx)); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(texform, qm::vessa_sdk::nodes::TexformInfo)

// The "placementTexform" node: a texture coordinate placed the way a 2D placement node places a
// texture. A frame (coverage, translation, rotation) decides where on the surface the texture
// lies; then the texture is repeated, offset, mirrored, staggered and turned inside the frame.
// Coordinates outside the frame get the marker 1.1, which lies outside every texture.
#include <algorithm>
#include <cmath>

#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/framework/uv_records.h"
#include "nodes/textures/placement_frame.h"
#include "nodes/textures/texform_math.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kOutside = 1.1;
constexpr double kUnit = 1e-12;
constexpr double kSmallestCoverage = 1e-11;

// Whether `value` is `target` within `tolerance`; NaN never is.
bool near(double value, double target, double tolerance) {
    return std::abs(value - target) < tolerance;
}

// Whether the frame applies: a turn, or a coverage or translation other than the identity's. A
// NaN input applies it, so that the coordinate it makes NaN is marked.
bool frameApplies(const math::Vec2& coverage, const math::Vec2& translation, double degrees) {
    return !near(degrees, 0.0, kSmallestAngle) || !near(coverage.x, 1.0, kUnit) ||
           !near(coverage.y, 1.0, kUnit) || !near(translation.x, 0.0, kUnit) ||
           !near(translation.y, 0.0, kUnit);
}

// One axis of the frame: the frame coordinate of `u` (after the frame's translation and turn),
// folded back into the frame when the axis wraps; `outside` is set when it lies outside.
double framed(double u, double coverage, double inverse, double translation, bool wrap,
              bool& outside) {
    if (wrap && foldsIntoFrame(u, coverage, inverse, translation))
        return coverage < 1.0 ? u - std::floor(coverage * u) * inverse : u;
    if (u < 0.0 || u > 1.0) outside = true;
    return u;
}

struct Inputs {
    math::Vec2 uv, coverage, translation;
    double frameDegrees;
    bool mirrorU, mirrorV, wrapU, wrapV, stagger;
    math::Vec2 repeat, offset;
    double degrees;
    bool flipU, flipV;
};

// Every input, in the order the node reads them.
Inputs readInputs(const PlacementTexformInfo& record, EvalCtx& ctx) {
    return Inputs{record.uvCoord.current(&ctx),        record.coverage.current(&ctx),
                  record.translateFrame.current(&ctx), record.rotateFrame.current(&ctx),
                  record.mirrorU.current(&ctx),        record.mirrorV.current(&ctx),
                  record.wrapU.current(&ctx),          record.wrapV.current(&ctx),
                  record.stagger.current(&ctx),        record.repeat.current(&ctx),
                  record.offset.current(&ctx),         record.rotate.current(&ctx),
                  record.flipU.current(&ctx),          record.flipV.current(&ctx)};
}

// Mirrored and staggered tiles; `pivot`, the centre of the texture's turn, follows each mirror.
math::Vec2 tiled(const Inputs& in, math::Vec2 p, math::Vec2& pivot) {
    if (!(in.mirrorU || in.mirrorV || in.stagger)) return p;
    const double tileU = std::floor(p.x);
    const double tileV = std::floor(p.y);
    const bool oddU = inOddTile(p.x);
    const bool oddV = inOddTile(p.y);
    if (in.mirrorU && oddU) {
        p.x = 1.0 - p.x;
        pivot.x = 0.5 - 2.0 * tileU;
    }
    if (!oddV) return p;
    if (in.mirrorV) {
        p.y = 1.0 - p.y;
        pivot.y = 0.5 - 2.0 * tileV;
    }
    if (!in.stagger) return p;
    if (!in.mirrorU) {
        p.x += 0.5;
    } else if (oddU) {
        if (p.x - 0.5 >= std::floor(p.x)) {
            p.x -= 0.5;
        } else {
            p.x = 0.5 - p.x;
            pivot.x = 2.0 * tileU + pivot.x - 1.0;
        }
    } else if (p.x + 0.5 <= std::ceil(p.x)) {
        p.x += 0.5;
    } else {
        p.x = (1.0 - p.x) + 0.5;
        pivot.x = pivot.x - (2.0 * tileU + 1.0);
    }
    return p;
}

// The coordinate with the top-down V axis of the frame, before the last flip back.
math::Vec2 placed(const PlacementTexformInfo& record, const Inputs& in) {
    math::Vec2 uv = in.uv;
    if (in.flipU) uv.x = 1.0 - uv.x;
    // The frame's V axis runs from the top; the output turns it back.
    if (!in.flipV) uv.y = 1.0 - uv.y;

    bool outside = false;
    math::Vec2 frame = uv;
    if (frameApplies(in.coverage, in.translation, in.frameDegrees)) {
        const double coverageU = std::max(in.coverage.x, kSmallestCoverage);
        const double coverageV = std::max(in.coverage.y, kSmallestCoverage);
        const double inverseU = 1.0 / coverageU;
        const double inverseV = 1.0 / coverageV;
        const double tx =
            in.wrapU && coverageU < 1.0 ? wrapped(in.translation.x) : in.translation.x;
        const double ty =
            in.wrapV && coverageV < 1.0 ? wrapped(in.translation.y) : in.translation.y;
        if (!near(in.frameDegrees, 0.0, kSmallestAngle)) {
            uv = rotatedAbout(uv, math::Vec2(0.5, 0.5),
                              turnBy(in.frameDegrees * kRadiansPerDegree, record.frameTurn));
        }
        frame = math::Vec2((uv.x - tx) * inverseU, (uv.y - ty) * inverseV);
        uv.x = framed(frame.x, coverageU, inverseU, tx, in.wrapU, outside);
        uv.y = framed(frame.y, coverageV, inverseV, ty, in.wrapV, outside);
    }

    math::Vec2 p(in.repeat.x * uv.x + in.offset.x, in.repeat.y * uv.y + in.offset.y);
    math::Vec2 pivot(0.5, 0.5);
    p = tiled(in, p, pivot);
    if (std::abs(in.degrees) >= kSmallestAngle)
        p = rotatedAbout(p, pivot, turnBy(in.degrees * kRadiansPerDegree, record.turn));

    // A coordinate that is NaN or infinite lies in no tile: it is outside, whatever the wraps.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return math::Vec2(kOutside, kOutside);
    const math::Vec2 marked(kOutside, kOutside);
    if (in.wrapU == in.wrapV) {
        if (!in.wrapU && !in.mirrorU && !in.mirrorV) return p;
        return outside ? marked : math::Vec2(wrapped(p.x), wrapped(p.y));
    }
    if (outside) return marked;
    // One axis wraps; the other keeps the coordinates strictly inside the frame.
    const auto single = [](double value, double frameCoordinate, bool wrap) {
        if (wrap || (frameCoordinate > 0.0 && frameCoordinate < 1.0)) return wrapped(value);
        return kOutside;
    };
    return math::Vec2(single(p.x, frame.x, in.wrapU), single(p.y, frame.y, in.wrapV));
}

}  // namespace

// The turns by the cached angles.
bool prepareState(PlacementTexformInfo& record, const interfaces::INode&) {
    record.frameTurn = turnBy(record.rotateFrame.value * kRadiansPerDegree);
    record.turn = turnBy(record.rotate.value * kRadiansPerDegree);
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const PlacementTexformInfo& record, EvalCtx& ctx, const OutputInfo* output,
              void* out) {
    if (output == &record.outU || output == &record.outV || output == &record.outUV) {
        const math::Vec2 p = placed(record, readInputs(record, ctx));
        const math::Vec2 uv(p.x, 1.0 - p.y);
        if (output == &record.outUV) return answer(out, uv);
        return answer(out, output == &record.outU ? uv.x : uv.y);
    }
    return answerTextureOutput(record, output, out,
                               [&] { return coordinateColour(record.uvCoord.current(&ctx)); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(placementTexform, qm::vessa_sdk::nodes::PlacementTexformInfo)

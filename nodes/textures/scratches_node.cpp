// The "scratches" node: short straight grooves over the texture coordinate, one per cell of a
// fine grid, each with a random centre, direction, width, depth and length. Where a groove covers
// the shading point its normal output is tilted across the groove, more towards its sides; the
// colour gives the tilted normal and the alpha a coverage mask.
#include <cmath>
#include <numbers>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/cell_pattern_modes.h"
#include "nodes/textures/cell_random.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "nodes/xform_math.h"

namespace qm::vessa_sdk::nodes {

namespace {

// A scale, width or depth of smaller magnitude (or NaN) switches the pattern off.
constexpr double kSmallest = 1e-12;
// Scratches shallower than this leave the normal alone.
constexpr float kShallowest = 1e-5f;
// 0.75 / 2^32, rounded down: a raw stream value as a fraction of 0.75, so that h < 1.
constexpr float kLengthFactor = 1.7462297e-10f;

// One cell's groove seen from the shading point: the signed distance across it, its half-width
// and depth, and whether the point lies inside it.
struct Groove {
    float across;
    float halfWidth;
    float depth;
    float c, s;
    bool inside;
};

struct GrooveGrid {
    uint32 i, j;
    float fx, fy;
    double widthFactor;
    double spread;
    double turn;
    double depth;
};

Groove grooveOf(const GrooveGrid& grid, int di, int dj) {
    cells::CellStream stream(cells::cellSeed(grid.i + uint32(di), grid.j + uint32(dj)));
    const float u1 = stream.nextFraction();
    const float u2 = stream.nextFraction();
    const float u3 = stream.nextFraction();
    const float u4 = stream.nextFraction();
    const float u5 = stream.nextFraction();
    const uint32 r6 = stream.next();
    const float cx = float(di) + u2, cy = float(dj) + u1;
    const auto theta = float(u3 * grid.spread + grid.turn);
    const float c = std::cos(theta), s = std::sin(theta);
    const auto halfWidth = float(u4 * grid.widthFactor);
    const auto depth = float(u5 * grid.depth);
    const float h = float(r6) * kLengthFactor + 0.25f;
    // (c, s) points across the groove, (-s, c) along it.
    const float across = (grid.fx - cx) * c + (grid.fy - cy) * s;
    const float ax = grid.fx - across * c - cx, ay = grid.fy - across * s - cy;
    const bool inside = std::abs(across) < halfWidth && ax * ax + ay * ay < 9.0f * h * h;
    return {across, halfWidth, depth, c, s, inside};
}

// The 7 x 7 cells around the shading point's, rows outermost.
template <class Visit>
void forEachGroove(const GrooveGrid& grid, Visit&& visit) {
    for (int dj = -3; dj <= 3; ++dj)
        for (int di = -3; di <= 3; ++di) visit(grooveOf(grid, di, dj));
}

struct Scratches {
    bool on;
    math::Vec2 uv;
    GrooveGrid grid;
};

Scratches scratchesAt(const ScratchesInfo& record, EvalCtx& ctx) {
    const double scale = record.scale.current(&ctx);
    const double width = record.width.current(&ctx);
    const double depth = record.depth.current(&ctx);
    Scratches at{};
    at.uv = record.uvCoord.current(&ctx);
    at.on = std::abs(scale) >= kSmallest && std::abs(width) >= kSmallest &&
            std::abs(depth) >= kSmallest;
    if (!at.on) return at;
    const double anisotropy = record.anisotropy.current(&ctx);
    const double rotation = record.rotation.current(&ctx);
    const double frequency = 50.0 / (scale * scale);
    const cells::CellCoordinate x = cells::cellOf(float(frequency * at.uv.x)),
                                y = cells::cellOf(float(frequency * at.uv.y));
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    at.grid = {x.cell,
               y.cell,
               x.fraction,
               y.fraction,
               0.02 * width / (scale * scale),
               (1.0 - anisotropy) * (1.0 - anisotropy) * kTwoPi,
               rotation * kTwoPi,
               depth};
    return at;
}

// The tilt of the deepest groove covering the point (of equal depths the later); none when no
// groove of depth 1e-5 or more covers it.
struct Tilt {
    bool found;
    math::Vec3 t;
};

Tilt tiltAt(const Scratches& at, bool mirrored) {
    float deepest = 0.0f;
    math::Vec3 t;
    forEachGroove(at.grid, [&](const Groove& g) {
        if (!(std::abs(g.across) < g.halfWidth) || std::abs(g.depth) < deepest || !g.inside) return;
        deepest = std::abs(g.depth);
        const auto e = float(1.0 - double(g.depth) * std::abs(g.across) / g.halfWidth);
        const float lean = 1.0f - e;
        const float ty = lean * (g.across > 0.0f ? -g.s : g.s);
        t = math::Vec3(lean * (g.across > 0.0f ? -g.c : g.c), mirrored ? -ty : ty, e);
    });
    return {deepest >= kShallowest, t};
}

bool covered(const Scratches& at) {
    bool any = false;
    forEachGroove(at.grid, [&](const Groove& g) { any = any || (g.depth != 0.0f && g.inside); });
    return any;
}

math::Vec3 unit(const math::Vec3& t) {
    return t * (1.0 / std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z));
}

}  // namespace

bool prepareState(ScratchesInfo& record, const interfaces::INode&) {
    record.parseModes();
    record.is3d = dimensionCode(record.dimension.current(nullptr));
    return true;
}

// Per shading sample: no allocation, lock or log. The normal-bearing outputs run the normal
// search, the alpha outputs only the coverage search.
bool evaluate(const ScratchesInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outNormal || output == &record.outColor ||
        output == &record.outColorInv) {
        const Scratches at = scratchesAt(record, ctx);
        const Tilt tilt =
            at.on ? tiltAt(at, math::hasNegativeDeterminant(ctx.transform())) : Tilt{false, {}};
        if (output == &record.outNormal) {
            const math::Mat3 frame = record.tangentFrame.current(&ctx);
            return answer(out, tilt.found ? tiltedNormal(frame, tilt.t) : frameNormal(frame));
        }
        const math::Vec3 j = tilt.found ? unit(tilt.t) : math::Vec3(0.0, 0.0, 1.0);
        if (output == &record.outColor)
            return answer(out, math::Rgba(0.5 * (1.0 + j.x), 0.5 * (1.0 + j.y), j.z, 1.0));
        return answer(out, math::Rgba(0.5 - 0.5 * j.x, 0.5 - 0.5 * j.y, 1.0 - j.z, 0.0));
    }
    if (output == &record.outAlpha || output == &record.outAlphaInv) {
        const Scratches at = scratchesAt(record, ctx);
        const bool found = at.on && covered(at);
        return answer(out, found == (output == &record.outAlpha) ? 1.0 : 0.0);
    }
    return answerTextureOutput(record, output, out, [&] {
        const math::Vec2 uv = record.uvCoord.current(&ctx);
        return math::Rgba(uv.x, uv.y, 0.0, 1.0);
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(scratches, qm::vessa_sdk::nodes::ScratchesInfo)

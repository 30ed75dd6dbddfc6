// The "grid" node: lines of one colour over a background, a number of lines per unit of texture
// coordinate along each axis, each line a fraction of its cell wide and centred on the multiples
// of the cell size. The pattern is mirrored about u = 0 and v = 0.
#include <cmath>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/texture3d_prepare.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Whether coordinate `u` lies on a line of an axis with `count` lines per unit, each `thickness`
// of its cell wide. A count of 0 or NaN has no cells, and draws no lines rather than dividing by
// zero into lines everywhere.
bool onLine(float u, float count, float thickness) {
    if (count == 0.0f || std::isnan(count)) return false;
    const float cell = 1.0f / count;
    const float width = thickness * cell;
    return std::fmod(width * 0.5f + std::abs(u), cell) < width;
}

math::Rgba gridColour(const GridInfo& record, EvalCtx& ctx) {
    const math::Rgba color = record.color.current(&ctx);
    const math::Rgba background = record.background.current(&ctx);
    const math::Vec2 count = record.count.current(&ctx);
    const math::Vec2 thickness = record.thickness.current(&ctx);
    const math::Vec2 uv = record.uvCoord.current(&ctx);
    const bool invert = record.invert.current(&ctx);
    const bool line = onLine(float(uv.x), float(count.x), float(thickness.x)) ||
                      onLine(float(uv.y), float(count.y), float(thickness.y));
    return line != invert ? color : background;
}

}  // namespace

// Per shading sample: no allocation, lock or log.
bool evaluate(const GridInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerTextureOutput(record, output, out, [&] { return gridColour(record, ctx); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(grid, qm::vessa_sdk::nodes::GridInfo)

// "thicknessMap": a texture value mapped to a thickness between a minimum and a maximum, for the
// materials with a thickness input. Values typed into the inputs are micrometres and the result
// is millimetres; a connected input is taken as it arrives (a texture gives the map a factor).
#include <algorithm>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/textures/surface_detail.h"
#include "nodes/textures/texture3d_prepare.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kMillimetresPerMicrometre = 0.001;

double inMillimetres(const InputInfo<double>& binding, EvalCtx& ctx) {
    const double value = binding.current(&ctx);
    return detail::isConnected(binding) ? value : value * kMillimetresPerMicrometre;
}

}  // namespace

// Per shading sample: three input reads; no allocation, lock or log.
bool evaluate(const ThicknessMapInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output != &record.outThickness) return false;
    const double m = inMillimetres(record.map, ctx);
    const double a = inMillimetres(record.min, ctx);
    const double b = inMillimetres(record.max, ctx);
    const double lo = std::min(a, b), hi = std::max(a, b);
    return answer(out, lo + (hi - lo) * m);
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(thicknessMap, qm::vessa_sdk::nodes::ThicknessMapInfo)

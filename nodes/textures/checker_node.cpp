// The "checker" node: a checkerboard of two colours with cells of 0.5 in texture coordinates,
// hard-edged or blurred into a smooth periodic blend.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/texture3d_prepare.h"

namespace qm::vessa_sdk::nodes {

namespace {

// A blur this small would make the blend's ramp steeper than single precision resolves.
constexpr double kSmallestBlur = 1e-12;

// Whether (u, v) lies in a cell of the second colour: the parity of its half cells.
bool inSecondCell(float u, float v) {
    const bool upperU = u - std::floor(u) >= 0.5f;
    const bool upperV = v - std::floor(v) >= 0.5f;
    return upperU != upperV;
}

// The weight of the second colour in the blurred pattern: a smooth exclusive-or of two sine
// waves, ramped around 0.5 by the blur and held inside [m, 1 - m], where m = |blur^3| - 0.5
// limits the contrast of heavy blurs (at blur 1 every point is the average).
float blurredWeight(float u, float v, double blur) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    const float g = (std::sin(kTwoPi * u) + 1.0f) * 0.5f;
    const float h = (std::sin(kTwoPi * v) + 1.0f) * 0.5f;
    const float s = g + h - 2.0f * g * h;
    const auto b = float(blur);
    const float l = std::abs(b * b * b);
    const float m = std::clamp(l - 0.5f, 0.0f, 0.5f);
    const float t = 0.5f - 3.0f * l;
    const float w = (s - t) * (1.0f - 2.0f * m) / (1.0f - 2.0f * t) + m;
    // A blur so large that the ramp is infinite gives NaN here: the lower limit takes it.
    return w > 1.0f - m ? 1.0f - m : std::fmax(w, m);
}

math::Rgba checkerColour(const CheckerInfo& record, EvalCtx& ctx) {
    const double blur = record.blur.current(&ctx);
    const bool invert = record.invert.current(&ctx);
    const math::Rgba color1 = record.color1.current(&ctx);
    const math::Rgba color2 = record.color2.current(&ctx);
    const math::Vec2 uv = record.uvCoord.current(&ctx);
    const math::Rgba& a = invert ? color2 : color1;
    const math::Rgba& b = invert ? color1 : color2;
    const auto u = float(uv.x);
    const auto v = float(uv.y);
    // A NaN blur is no blur, so that it cannot turn the pattern NaN.
    if (!(std::abs(blur) >= kSmallestBlur)) return inSecondCell(u, v) ? b : a;
    const double w = blurredWeight(u, v, blur);
    return math::Rgba(a.r * (1.0 - w) + b.r * w, a.g * (1.0 - w) + b.g * w,
                      a.b * (1.0 - w) + b.b * w, a.a * (1.0 - w) + b.a * w);
}

}  // namespace

// Per shading sample: no allocation, lock or log.
bool evaluate(const CheckerInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerTextureOutput(record, output, out, [&] { return checkerColour(record, ctx); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(checker, qm::vessa_sdk::nodes::CheckerInfo)

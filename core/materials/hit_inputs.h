// The values of a material input at one hit, as the lobes read them: a connected input evaluated
// in the hit's context, an unconnected one from the constant read when the material was set up.
#pragma once

#include "core/camera/path_eval_ctx.h"
#include "core/materials/shading_records.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

// The colour of the input at the state's wavelengths through the reflectance basis, in [0, 1]
// (a NaN colour gives 0). A connected input is evaluated as a colour, neither scalar nor normal.
// A connected input evaluated in the context as a colour, neither scalar nor normal.
inline math::Vec3f evaluatedColour(PathEvalCtx& ctx, const vessa_sdk::Input& input) {
    ctx.setInput(input);
    ctx.setForScalar(false);
    ctx.setForNormal(false);
    const math::Rgbf evaluated = ctx.evalRgb();
    return {evaluated.r, evaluated.g, evaluated.b};
}

// A connected input evaluated in the context as a scalar, unclamped.
inline double evaluatedReal(PathEvalCtx& ctx, const vessa_sdk::Input& input) {
    ctx.setInput(input);
    ctx.setForScalar(true);
    ctx.setForNormal(false);
    return ctx.evalReal();
}

inline void colourAtHit(float (&out)[8], const vessa_sdk::Input& input, bool connected,
                        const math::Vec3f& constant, const ShadingState& state) {
    const math::Vec3f rgb = connected && state.ctx ? evaluatedColour(*state.ctx, input) : constant;
    reflectanceFromRgb(out, rgb, *state.spectral);
}

// A connected scalar input evaluated in the state's context, clamped to [0, 1] with NaN as 0.
inline float fractionAtHit(const vessa_sdk::Input& input, const ShadingState& state) {
    state.ctx->setInput(input);
    state.ctx->setForScalar(true);
    state.ctx->setForNormal(false);
    return state.ctx->evalReal01();
}

}  // namespace qm::vessa

#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"
#include "nodes/texture3d_info.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa_sdk::impl {

// The texture coordinates of one shading point for a projected texture: the final pair that the
// node model hands to the texture's Eval, and the three plane pairs with their weights that the
// triplanar texture blends. Every field is written on every path.
struct TextureCoords {
    // The dominant axis of N (0 x, 1 y, 2 z); 2 for the screen projections.
    int32 axis = 2;
    // The shading normal carried by the transform, not normalised; zero for the screen
    // projections.
    math::Vec3d N;
    // |N / |N|| per component: the weights of the x, y and z planes; (0, 0, 1) without a normal.
    math::Vec3d weights;
    math::Vec2d xPair;
    math::Vec2d yPair;
    math::Vec2d zPair;
    math::Vec2d finalPair;
};

// Fills `coords` for the shading point of `ctx` as `placement` projects it (projection, space,
// aspect and the xform binding, whose connected input is read with `ctx`). Per shading sample:
// no allocation, lock or log; every coordinate is finite.
TextureCoords& textureCoords(TextureCoords& coords, EvalCtx* ctx,
                             const nodes::Texture3dPlacement& placement);

}  // namespace qm::vessa_sdk::impl

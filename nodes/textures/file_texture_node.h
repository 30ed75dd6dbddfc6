#pragma once

#include "corelib/math_types.h"
#include "nodes/framework/file_texture_records.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/values/eval_ctx.h"

// The file texture's steps, for the maps whose records begin with a file texture's: they prepare
// and answer its part as the file texture itself does.
namespace qm::vessa_sdk::nodes {

// After a successful Init binding: the image state as after construction. `reinitialised`: the
// record was there before this Init (a derived map's record always is), so it counts as in use.
void initFileTextureState(FileTextureInfo& record, bool reinitialised);

// Loads the image when the request changed; image problems never fail it.
bool prepareState(FileTextureInfo& record, const interfaces::INode& node);

// The value of one of the file texture's outputs. Per shading sample: no allocation (but for the
// text outputs), lock or log.
bool evaluate(const FileTextureInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out);

// The raw texel (outVector: neither converted nor clamped) at the shading point; (0, 0, 0) when
// it cannot be read.
math::Vec3 ownTexelVector(const FileTextureInfo& record, EvalCtx& ctx);

}  // namespace qm::vessa_sdk::nodes

#pragma once

#include "corelib/buf_ref.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk {

// The output's buffer, computed in ctx (null: a fresh context), as pairs of doubles: a buffer of
// Vec2d as it is, one of other 16-byte elements of 8-byte components retyped, any other one
// taken as the same bytes cut into 16-byte pairs (the last partial pair dropped) when its
// elements lie side by side, else as no pairs.
BufRef asVec2dBuffer(const Output& output, EvalCtx* ctx);

// The same view of a buffer already read.
BufRef asVec2dBuffer(const BufRef& buffer);

}  // namespace qm::vessa_sdk

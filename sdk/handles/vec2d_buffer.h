// Scene buffers of (wavelength, value) pairs as the renderer reads them: whatever element type a
// node gives, seen as pairs of doubles by one rule.
#pragma once

#include "corelib/buf_ref.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk {

// The buffer as pairs of doubles: a buffer of Vec2d as it is, one of other 16-byte elements of
// 8-byte components retyped, any other one taken as the same bytes cut into 16-byte pairs (the
// last partial pair dropped) when its elements lie side by side, else as no pairs. Never offered
// for adoption.
BufRef asVec2dBuffer(const BufRef& buffer);

// The output's buffer, computed in ctx (null: a fresh context), seen so.
BufRef asVec2dBuffer(const Output& output, EvalCtx* ctx);

// The input's buffer (Input::asBuffer with the same arguments), seen so.
BufRef asVec2dBuffer(const Input& input, bool evaluate, EvalCtx* ctx);

}  // namespace qm::vessa_sdk

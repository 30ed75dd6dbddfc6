#pragma once

#include "corelib/buf_ref.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa_sdk::nodes {

// The input's buffer (Input::asBuffer) seen as pairs of doubles (DataType::Vec2d): as it is when
// it has that type; retyped, with count, stride and offset kept, when its elements are 16 bytes
// of 8-byte components; otherwise the same bytes from the same start, packed in 16-byte pairs
// (stride 16, the count scaled by the element size over 16). Never offered for adoption.
BufRef inputAsVec2dBuffer(Input input, bool evaluate, EvalCtx* ctx);

}  // namespace qm::vessa_sdk::nodes

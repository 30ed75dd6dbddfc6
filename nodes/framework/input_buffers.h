#pragma once

#include "corelib/buf_ref.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa_sdk::nodes {

// The input's buffer seen as pairs of doubles, by the renderer's rule (asVec2dBuffer).
BufRef inputAsVec2dBuffer(Input input, bool evaluate, EvalCtx* ctx);

}  // namespace qm::vessa_sdk::nodes

/*
 * Hands an input to asVec2dBuffer, so node code shares the renderer's rule.
 */
#include "nodes/framework/input_buffers.h"

#include "sdk/handles/vec2d_buffer.h"

namespace qm::vessa_sdk::nodes {

BufRef inputAsVec2dBuffer(Input input, bool evaluate, EvalCtx* ctx) {
    return asVec2dBuffer(input, evaluate, ctx);
}

}  // namespace qm::vessa_sdk::nodes

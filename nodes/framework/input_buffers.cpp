#include "nodes/framework/input_buffers.h"

namespace qm::vessa_sdk::nodes {

namespace {
constexpr uint64 kPairSize = 16;
}

BufRef inputAsVec2dBuffer(Input input, bool evaluate, EvalCtx* ctx) {
    BufRef buffer = input.asBuffer(evaluate, ctx);
    buffer.takeOwnership = false;
    if (buffer.type == DataType::Vec2d) return buffer;
    if (buffer.typeSize() != kPairSize || buffer.typeElemSize() != 8) {
        // The offset is where the bytes start, so it stays: scaling it would read other memory.
        buffer.count = buffer.count * buffer.typeSize() / kPairSize;
        buffer.stride = kPairSize;
    }
    buffer.type = DataType::Vec2d;
    return buffer;
}

}  // namespace qm::vessa_sdk::nodes

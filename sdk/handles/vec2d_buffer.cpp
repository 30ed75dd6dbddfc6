/*
 * Views a buffer as pairs of doubles by changing only its description, never its bytes; the output
 * and input overloads fetch a buffer and apply the same rule.
 */
#include "sdk/handles/vec2d_buffer.h"

namespace qm::vessa_sdk {

BufRef asVec2dBuffer(const BufRef& buffer) {
    BufRef pairs = buffer;
    pairs.takeOwnership = false;
    if (buffer.type == DataType::Vec2d) return pairs;
    const uint64 size = buffer.typeSize(), component = buffer.typeElemSize();
    pairs.type = DataType::Vec2d;
    if (size == 16 && component == 8) return pairs;
    // The bytes themselves, from the first element on, when they lie side by side.
    if (buffer.stride != 0 && buffer.stride != size) {
        pairs.count = 0;
        return pairs;
    }
    // Two packed Vec3d elements give 2 * 24 / 16 = 3 pairs. The division tests for overflow before
    // the product is formed.
    pairs.count = size != 0 && buffer.count <= UINT64_MAX / size ? buffer.count * size / 16 : 0;
    pairs.stride = 16;
    return pairs;
}

BufRef asVec2dBuffer(const Output& output, EvalCtx* ctx) {
    return asVec2dBuffer(output.asBuffer(ctx));
}

BufRef asVec2dBuffer(const Input& input, bool evaluate, EvalCtx* ctx) {
    return asVec2dBuffer(input.asBuffer(evaluate, ctx));
}

}  // namespace qm::vessa_sdk

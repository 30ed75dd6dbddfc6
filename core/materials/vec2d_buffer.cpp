#include "core/materials/vec2d_buffer.h"

namespace qm::vessa_sdk {

BufRef asVec2dBuffer(const Output& output, EvalCtx* ctx) {
    return asVec2dBuffer(output.asBuffer(ctx));
}

BufRef asVec2dBuffer(const BufRef& buffer) {
    if (buffer.type == DataType::Vec2d) return buffer;
    const uint64 size = buffer.typeSize(), component = buffer.typeElemSize();
    BufRef pairs = buffer;
    pairs.type = DataType::Vec2d;
    pairs.takeOwnership = false;
    if (size == 16 && component == 8) return pairs;
    // The bytes themselves, from the first element on, when they lie side by side.
    if (buffer.stride != 0 && buffer.stride != size) {
        pairs.count = 0;
        return pairs;
    }
    pairs.count = size != 0 && buffer.count <= UINT64_MAX / size ? buffer.count * size / 16 : 0;
    pairs.stride = 16;
    return pairs;
}

}  // namespace qm::vessa_sdk

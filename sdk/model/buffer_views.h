#pragma once

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "sdk/api/interfaces/i_input.h"

// Typed views of buffers whose elements may come in another shape: the same memory, read as
// elements of one fixed type. A view never owns its memory.
namespace qm::vessa_sdk {

// `buffer` as elements of `type`: retyped with count, stride and offset kept when its elements
// already have the size and component size of `type`; otherwise the same memory with the stride
// of `type` and the count and offset scaled by the element size over that stride.
BufRef viewAs(const BufRef& buffer, DataType type);

// The stored buffer of `input` (no connection followed) as elements of `type`; empty when the
// input holds no buffer.
BufRef storedBufferAs(const interfaces::IInput* input, DataType type);

// The stored buffer of `input` as quadruples of unsigned 32-bit integers.
inline BufRef asVec4uBuffer(const interfaces::IInput* input) {
    return storedBufferAs(input, DataType::Vec4u);
}

// `buffer` as float triples.
inline BufRef toPos3fView(const BufRef& buffer) {
    return viewAs(buffer, DataType::Pos3f);
}

}  // namespace qm::vessa_sdk

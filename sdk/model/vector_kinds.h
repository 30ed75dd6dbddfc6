#pragma once

#include "sdk/api/attr_type.h"

namespace qm::vessa_sdk::impl {

// The kinds of two to four components, Vec2 to Rgba: the setters and readers of inputs convert
// among them.
inline bool isVectorKind(AttrType kind) {
    return kind >= AttrType_Vec2 && kind <= AttrType_Rgba;
}

}  // namespace qm::vessa_sdk::impl

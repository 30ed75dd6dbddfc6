#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corelib/types.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk::impl {

// Calendar fields are 32-bit integers in the formulas and in the time record; wider values
// saturate instead of wrapping, so that no product of them overflows in 64-bit arithmetic.
inline int32 toField(int64 value) {
    return int32(std::clamp<int64>(value, INT32_MIN, INT32_MAX));
}
inline int32 toField(uint64 value) {
    return int32(std::min<uint64>(value, INT32_MAX));
}
// A real value truncated toward zero, as a plain cast would, but defined for every double.
inline int32 truncatedField(double value) {
    return toField(realToInt(std::trunc(value)));
}

}  // namespace qm::vessa_sdk::impl

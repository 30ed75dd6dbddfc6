#pragma once

#include <algorithm>
#include <cmath>

#include "corelib/types.h"

namespace qm::vessa_sdk {

// The one way a double becomes an integer anywhere in the node model: rounded half away from zero.
// A plain cast of NaN or of a value beyond 64 bits is undefined, so NaN gives 0 and values beyond
// the range saturate at its nearer end.
inline int64 realToInt(double value) {
    // 2^63 is exact as a double; every double below it (and at or above -2^63) fits in int64.
    constexpr double kTwoPow63 = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= kTwoPow63) return INT64_MAX;
    if (rounded < -kTwoPow63) return INT64_MIN;
    return static_cast<int64>(rounded);
}

// As realToInt, saturated to 32 bits.
inline int32 realToInt32(double value) {
    return static_cast<int32>(std::clamp<int64>(realToInt(value), INT32_MIN, INT32_MAX));
}

// As realToInt, into unsigned 64 bits. A negative value keeps its two's-complement bits
// (-1.0 gives 18446744073709551615), so it goes through the signed conversion and saturates at
// -2^63; above, values saturate at the unsigned maximum.
inline uint64 realToUInt(double value) {
    constexpr double kTwoPow64 = 18446744073709551616.0;
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded < 0.0) return static_cast<uint64>(realToInt(rounded));
    if (rounded >= kTwoPow64) return UINT64_MAX;
    return static_cast<uint64>(rounded);
}

}  // namespace qm::vessa_sdk

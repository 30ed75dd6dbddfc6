/*
 * Checks realToInt and realToUInt side by side on one table of rounding, sign, NaN and range-edge
 * inputs.
 */
#include "sdk/values/real_to_integer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::vessa_sdk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

struct Case {
    double value;
    int64 asInt;
    uint64 asUInt;
};

// Built under UBSan, a plain cast of any of the out-of-range rows would be reported.
TEST(RealToInteger, RoundsHalfAwayFromZeroAndSaturatesOutsideTheRange) {
    // -2.5 rounds to -3, whose bits read unsigned are 2^64 - 3, or UINT64_MAX - 2. 2^63 saturates
    // signed but fits unsigned. Doubles just below 2^63 are 1024 apart and just below 2^64 2048
    // apart, so the nextafter rows hold the largest inputs that the signed and the unsigned
    // conversion take without saturating.
    const Case cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, UINT64_MAX - 2},
        {-1.0, -1, 18446744073709551615ull},
        {0.49999999999999994, 0, 0},  // adding 0.5 and truncating would give 1
        {-0.5, -1, UINT64_MAX},
        {-0.0, 0, 0},
        {1e15 + 0.5, 1000000000000001, 1000000000000001},
        {std::nan(""), 0, 0},
        {-std::nan(""), 0, 0},
        {kInf, INT64_MAX, UINT64_MAX},
        {-kInf, INT64_MIN, 9223372036854775808ull},
        {1e300, INT64_MAX, UINT64_MAX},
        {-1e300, INT64_MIN, 9223372036854775808ull},
        {kTwoPow63, INT64_MAX, 9223372036854775808ull},
        {-kTwoPow63, INT64_MIN, 9223372036854775808ull},
        {std::nextafter(kTwoPow63, 0.0), 9223372036854774784, 9223372036854774784ull},
        {kTwoPow64, INT64_MAX, UINT64_MAX},
        {std::nextafter(kTwoPow64, 0.0), INT64_MAX, 18446744073709549568ull},
    };
    for (const Case& c : cases) {
        // Names the failing row by its input.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(realToInt(c.value), c.asInt);
        EXPECT_EQ(realToUInt(c.value), c.asUInt);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk

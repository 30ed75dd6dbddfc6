#pragma once

#include <span>

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"

// What the value, arithmetic, comparison and decimal-time nodes compute, apart from how their
// inputs are bound: their Eval and Prep entry points read the inputs and call these.
namespace qm::vessa_sdk::nodes {

// The operation names in code order: `scalarOp` takes all ten, `vectorOp` the first eight. The
// code one past the last name of a list means no operation.
inline constexpr const char* kOperationNames[] = {
    "add", "subtract", "multiply", "divide",    "min",
    "max", "average",  "power",    "threshold", "thresholdValue"};
inline constexpr std::span<const char* const> kScalarOperations{kOperationNames};
inline constexpr std::span<const char* const> kVectorOperations = kScalarOperations.first(8);
inline constexpr const char* kRelationNames[] = {"lesser", "lesserOrEqual", "equal",
                                                 "greaterOrEqual", "greater"};
inline constexpr std::span<const char* const> kRelations{kRelationNames};

// The code of `text` among `names`: trimmed and compared ignoring case, or exactly. A text that
// names none of them keeps `current`.
int32 findNameIgnoringCase(const String& text, std::span<const char* const> names, int32 current);
int32 findNameExactly(const String& text, std::span<const char* const> names, int32 current);

// False for a code outside the operation's list, leaving `out` as it is. Arithmetic is IEEE.
bool scalarOperation(int32 code, double a, double b, double& out);
bool vectorOperation(int32 code, const math::Vec3& a, const math::Vec3& b, math::Vec3& out);
// 1 when the relation holds, else 0; NaN satisfies none, equality included.
bool compareRelation(int32 code, double a, double b, double& out);

// `number`'s value: above `hi` it is `hi`, otherwise at least `lo`, so an empty range (lo > hi)
// gives `hi` above it and `lo` anywhere else.
double clampToNumberRange(double value, double lo, double hi);
// The value's fraction of the range, unclamped; an empty range gives the IEEE quotient.
inline double fractionOfRange(double value, double lo, double hi) {
    return (value - lo) / (hi - lo);
}

// A decimal hour split into whole hours, minutes and seconds, each truncated, then clamped to
// [0, 24], [0, 60] and [0, 60]. NaN gives zeros and huge values saturate.
struct DecimalTime {
    uint64 hour = 0;
    uint64 minute = 0;
    uint64 second = 0;
};
DecimalTime splitDecimalTime(double time);

// A uniform draw `r` in [0, 1] spread over [mean - deviation, mean + deviation].
inline double uniformAround(double r, double mean, double deviation) {
    return (1.0 - r) * (mean - deviation) + (mean + deviation) * r;
}

}  // namespace qm::vessa_sdk::nodes

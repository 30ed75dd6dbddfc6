/*
 * Turns operation and relation names into integer codes and carries those codes out on doubles and
 * vectors, alongside range clamping and the splitting of decimal hours. A lookup returns a
 * position in its name list, and the switches take that position as their case number, so a name
 * list and its switch have to change together. Nothing is kept between calls: a result depends on
 * the arguments alone.
 */
#include "nodes/maths/maths_ops.h"

#include <algorithm>
#include <cmath>

#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The position of the first match is the code. Only the case-ignoring search trims, so " Add "
// finds "add" at 0 there, while the exact search misses it and returns `current`.
int32 findName(const String& text, std::span<const char* const> names, int32 current,
               bool ignoreCase) {
    const String wanted = ignoreCase ? text.trim() : text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (wanted.compare(String(names[i]), ignoreCase) == 0) return static_cast<int32>(i);
    }
    return current;
}

// Lexicographic order on x, then y, then z; a pair holding a NaN decides for `a` being the
// lesser, so min keeps `a` and max takes `b`.
bool lexicographicallyLess(const math::Vec3& a, const math::Vec3& b) {
    for (const auto member : {&math::Vec3::x, &math::Vec3::y, &math::Vec3::z}) {
        const double p = a.*member, q = b.*member;
        if (p < q) return true;
        if (p > q) return false;
        // Neither p < q nor p > q held, so p != q can be true only with a NaN; equal members move
        // on to the next axis.
        if (p != q) return true;
    }
    return false;
}

bool lexicographicallyGreater(const math::Vec3& a, const math::Vec3& b) {
    for (const auto member : {&math::Vec3::x, &math::Vec3::y, &math::Vec3::z}) {
        const double p = a.*member, q = b.*member;
        if (p > q) return true;
        if (p < q) return false;
        if (p != q) return false;
    }
    return false;
}

template <class Op>
math::Vec3 componentwise(const math::Vec3& a, const math::Vec3& b, Op op) {
    return math::Vec3(op(a.x, b.x), op(a.y, b.y), op(a.z, b.z));
}

// Truncated toward zero and saturated to 32 bits, as the clamps below expect.
int64 truncated(double value) {
    return std::clamp<int64>(realToInt(std::trunc(value)), INT32_MIN, INT32_MAX);
}

}  // namespace

int32 findNameIgnoringCase(const String& text, std::span<const char* const> names, int32 current) {
    return findName(text, names, current, true);
}

int32 findNameExactly(const String& text, std::span<const char* const> names, int32 current) {
    return findName(text, names, current, false);
}

bool scalarOperation(int32 code, double a, double b, double& out) {
    switch (code) {
        case 0:
            out = a + b;
            return true;
        case 1:
            out = a - b;
            return true;
        case 2:
            out = a * b;
            return true;
        case 3:
            out = a / b;
            return true;
        case 4:
            // A tie or a NaN fails the comparison and keeps `a`, here and in max below; the vector
            // max takes `b` when a NaN decides.
            out = b < a ? b : a;
            return true;
        case 5:
            out = b > a ? b : a;
            return true;
        // The product halved, not the mean: stored scenes are tuned to it.
        case 6:
            out = a * b * 0.5;
            return true;
        case 7:
            out = std::pow(a, b);
            return true;
        case 8:
            out = a > b ? 1.0 : 0.0;
            return true;
        case 9:
            out = a > b ? a : 0.0;
            return true;
        default:
            return false;
    }
}

bool vectorOperation(int32 code, const math::Vec3& a, const math::Vec3& b, math::Vec3& out) {
    switch (code) {
        case 0:
            out = componentwise(a, b, [](double p, double q) { return p + q; });
            return true;
        case 1:
            out = componentwise(a, b, [](double p, double q) { return p - q; });
            return true;
        case 2:
            out = componentwise(a, b, [](double p, double q) { return p * q; });
            return true;
        case 3:
            out = componentwise(a, b, [](double p, double q) { return p / q; });
            return true;
        case 4:
            // The result is one input whole, not a mix of members: the min of (1, 5, 0) and (1, 3,
            // 9) is (1, 3, 9), since x ties and y decides.
            out = lexicographicallyLess(a, b) ? a : b;
            return true;
        case 5:
            out = lexicographicallyGreater(a, b) ? a : b;
            return true;
        case 6:
            // A true mean, unlike scalar code 6: 2 and 4 give 3 here and 4 there.
            out = componentwise(a, b, [](double p, double q) { return (p + q) * 0.5; });
            return true;
        case 7:
            out = componentwise(a, b, [](double p, double q) { return std::pow(p, q); });
            return true;
        default:
            return false;
    }
}

bool compareRelation(int32 code, double a, double b, double& out) {
    bool holds = false;
    switch (code) {
        case 0:
            holds = a < b;
            break;
        case 1:
            holds = a <= b;
            break;
        case 2:
            holds = a == b;
            break;
        case 3:
            holds = a >= b;
            break;
        case 4:
            holds = a > b;
            break;
        default:
            return false;
    }
    out = holds ? 1.0 : 0.0;
    return true;
}

double clampToNumberRange(double value, double lo, double hi) {
    // A NaN value fails both comparisons and comes back as NaN. With lo 5 and hi 2, a value of 3
    // gives 2 and a value of 1 gives 5.
    return value > hi ? hi : std::max(value, lo);
}

DecimalTime splitDecimalTime(double time) {
    const int64 hours = truncated(time);
    // The remainder is taken from the hours before they are clamped, so 25.5 still leaves 30
    // minutes and gives 24, 30, 0. For 2.5078125 it is 30.46875 minutes, then 28.125 seconds: 2,
    // 30, 28.
    const double minutesLeft = (time - static_cast<double>(hours)) * 60.0;
    const int64 minutes = truncated(minutesLeft);
    const int64 seconds = truncated((minutesLeft - static_cast<double>(minutes)) * 60.0);
    // The clamp has to come before the unsigned cast: -1.5 splits into -1 and -30, which would
    // wrap to huge values, and both become 0 instead.
    return {static_cast<uint64>(std::clamp<int64>(hours, 0, 24)),
            static_cast<uint64>(std::clamp<int64>(minutes, 0, 60)),
            static_cast<uint64>(std::clamp<int64>(seconds, 0, 60))};
}

}  // namespace qm::vessa_sdk::nodes

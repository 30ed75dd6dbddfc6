#pragma once

// Number texts written straight into the caller's characters. String::format and StringIO both
// write through these, so a number looks the same everywhere and a builder appends one without
// making a String first.

#include <charconv>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "corelib/string.h"

namespace qm::impl {

// Room for any integer text: "0x", "-" and twenty digits.
constexpr size_t kIntegerTextSize = 24;
// Room for any real text: a sign, the 309 integer digits of the largest double, "." and 24
// decimals.
constexpr size_t kRealTextSize = 352;

// "0x" and a "-" for negative signed values, then the magnitude without leading zeros: signed
// types in lower-case digits, unsigned types in upper-case digits. Returns the end of the text.
template <class T>
char* writeInteger(char* text, T value, qm::String::Radix radix) {
    if (radix == qm::String::Decimal)
        return std::to_chars(text, text + kIntegerTextSize, value).ptr;
    *text++ = '0';
    *text++ = 'x';
    char* const digits = text;
    char* const end = std::to_chars(text, digits + kIntegerTextSize - 2, value, 16).ptr;
    if constexpr (std::is_unsigned_v<T>)
        for (char* c = digits; c < end; ++c)
            if (*c >= 'a') *c = char(*c - ('a' - 'A'));
    return end;
}

// The value of `digits` when they are 1 to 19 decimal digits, which always fit in 64 bits: the
// readers' way past String::parse, whose number rules (signs, suffixes, narrowing warnings) any
// other text goes through.
inline bool readPlainDecimal(std::string_view digits, qm::uint64& value) {
    constexpr size_t kAlwaysFits = 19;
    if (digits.empty() || digits.size() > kAlwaysFits) return false;
    qm::uint64 read = 0;
    for (const char c : digits) {
        if (!qm::String::isDigit(c)) return false;
        read = read * 10 + qm::uint64(c - '0');
    }
    value = read;
    return true;
}

// Fixed point with the precision clamped to 0..24, then the trailing zeros of the decimals and
// a bare "." dropped. `text` holds kRealTextSize bytes; returns the end of the text.
char* writeReal(char* text, double value, int precision);

}  // namespace qm::impl

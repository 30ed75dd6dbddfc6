// Text as numbers, characters and booleans: the inverse of the String::format family.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "corelib/log.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"

namespace qm {
namespace {

// ---- integers ----

template <class T>
constexpr const char* widthName() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1:
            return s ? "Int8" : "UInt8";
        case 2:
            return s ? "Int16" : "UInt16";
        case 4:
            return s ? "Int32" : "UInt32";
        default:
            return s ? "Int64" : "UInt64";
    }
}

// Digits of the type's maximum in a radix: a text with more digits is always reported.
template <class T>
constexpr size_t maximumDigits(unsigned base) {
    size_t digits = 0;
    for (auto m = std::make_unsigned_t<T>(std::numeric_limits<T>::max()); m; m /= base) ++digits;
    return digits;
}

bool isSuffixLetter(char c) {
    const char lower = char(c | 0x20);  // ASCII letters only differ in this bit
    return lower == 'l' || lower == 'u';
}

// A leading "-" (noted) and a trailing run of L/U suffix letters come off the view.
bool stripSignAndSuffix(std::string_view& text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    while (!text.empty() && isSuffixLetter(text.back())) text.remove_suffix(1);
    return negative;
}

bool hasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

template <unsigned Base>
int digitValue(char c) {
    if (String::isDigit(c)) return c - '0';
    if (Base == 16 && String::isHexDigit(c)) return String::toHexDigit(c);
    return -1;
}

// Reads the digits of `digits` into `out`: the number modulo 2 to the target's width, negated
// in that width for a "-". A number outside the target's range is kept that way too, but
// reported, as is any number written with more digits than the type's maximum.
template <unsigned Base, class T>
bool readDigits(std::string_view digits, bool negative, const String& whole, T& out) {
    using Unsigned = std::make_unsigned_t<T>;
    if (digits.empty()) return false;  // nothing that reads as a number
    // Nineteen decimal or sixteen hexadecimal digits always fit in 64 bits; only the digits
    // after them need the overflow checks.
    constexpr size_t kDigitsThatFit = Base == 16 ? 16 : 19;
    const size_t fitting = std::min(digits.size(), kDigitsThatFit);
    uint64 value = 0;
    for (size_t i = 0; i < fitting; ++i) {
        const int digit = digitValue<Base>(digits[i]);
        if (digit < 0) return false;
        value = value * Base + uint64(digit);
    }
    bool beyond64Bits = false;
    for (char c : digits.substr(fitting)) {
        const int digit = digitValue<Base>(c);
        if (digit < 0) return false;
        // Both steps wrap modulo 2 to the 64th, which keeps the low bits the target needs.
        beyond64Bits |= __builtin_mul_overflow(value, uint64(Base), &value);
        beyond64Bits |= __builtin_add_overflow(value, uint64(digit), &value);
    }
    const Unsigned magnitude = Unsigned(value);
    out = T(negative ? Unsigned(0u - magnitude) : magnitude);

    constexpr uint64 largest = uint64(std::numeric_limits<T>::max());
    constexpr uint64 mostNegative = std::is_signed_v<T> ? largest + 1 : 0;
    constexpr size_t digitsOfMaximum = maximumDigits<T>(Base);
    const bool outOfRange = beyond64Bits || value > (negative ? mostNegative : largest);
    if (outOfRange || digits.size() > digitsOfMaximum) {
        constexpr auto radix = Base == 16 ? String::Hexadecimal : String::Decimal;
        logWarning("Narrowed %s to %s (%s).", whole.buf(), widthName<T>(),
                   String::format(out, radix).buf());
    }
    return true;
}

// Hexadecimal rules: "-", suffix letters and an optional "0x" around the digits.
template <class T>
bool parseHexadecimal(std::string_view text, const String& whole, T& out) {
    if (text.empty()) return false;
    const bool negative = stripSignAndSuffix(text);
    if (hasHexPrefix(text)) text.remove_prefix(2);
    return readDigits<16>(text, negative, whole, out);
}

// Decimal rules. A text of exactly the type's full hexadecimal width with "0x" ("0x007F" for a
// 16-bit target) is read by the hexadecimal rules instead, and its "-" is not applied.
template <class T>
bool parseDecimal(std::string_view text, const String& whole, T& out) {
    if (text.empty()) return false;
    const bool negative = stripSignAndSuffix(text);
    if (text.size() == 2 + 2 * sizeof(T) && hasHexPrefix(text))
        return parseHexadecimal(text.substr(2), whole, out);
    return readDigits<10>(text, negative, whole, out);
}

template <class T>
bool parseInteger(const String& text, T& out, String::Radix radix) {
    out = 0;
    const std::string_view view(text.buf(), text.len());
    return radix == String::Decimal ? parseDecimal(view, text, out)
                                    : parseHexadecimal(view, text, out);
}

// ---- reals ----

// Digits and "+-.AEFINaefin": every character a real-number text may hold.
constexpr auto kRealCharacters = [] {
    std::array<bool, 256> table{};
    for (char c = '0'; c <= '9'; ++c) table[uint8(c)] = true;
    for (char c : std::string_view("+-.AEFINaefin")) table[uint8(c)] = true;
    return table;
}();

bool isRealCharacter(char c) {
    return kRealCharacters[uint8(c)];
}

// Whether the number spelled by `text` (sign, digits, ".", exponent) is at least 1 in
// magnitude: its decimal exponent is estimated from the position of the first significant
// digit. Only called for numbers beyond the double range, so the estimate never sits near 0.
bool magnitudeAtLeastOne(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    int64 exponent = 0;  // the first significant digit stands for 10^(exponent - 1)
    size_t i = 0;
    bool significant = false;
    for (; i < text.size() && String::isDigit(text[i]); ++i) {
        significant |= text[i] != '0';
        if (significant) ++exponent;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && String::isDigit(text[i]); ++i) {
            if (!significant && text[i] == '0') --exponent;
            significant |= text[i] != '0';
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        int64 written = 0;
        for (; i < text.size() && String::isDigit(text[i]); ++i)
            if (written < 1000000000) written = written * 10 + (text[i] - '0');
        exponent += negative ? -written : written;
    }
    return exponent >= 1;
}

// The longest leading part of the text that forms a number, correctly rounded; the rest is
// ignored. A text in which no number can be read fails. Beyond the range of T the value is an
// infinity or zero of the text's sign.
template <class T>
bool parseReal(const String& text, T& out) {
    const char* first = text.buf();
    const char* const last = first + text.len();
    if (first == last) return false;
    for (const char* c = first; c != last; ++c)
        if (!isRealCharacter(*c)) return false;

    if (*first == '+') {
        ++first;
        if (first == last || *first == '+' || *first == '-') return false;
    }
    T value{};
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument) return false;
    if (error == std::errc::result_out_of_range) {
        const std::string_view number(first, size_t(end - first));
        value = magnitudeAtLeastOne(number) ? std::numeric_limits<T>::infinity() : T(0);
        if (*first == '-') value = -value;
    }
    out = value;
    return true;
}

}  // namespace

bool String::parse(const String& text, signed char& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, unsigned char& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, short& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, unsigned short& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, int& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, unsigned int& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, int64& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, uint64& out, Radix radix) {
    return parseInteger(text, out, radix);
}
bool String::parse(const String& text, long long& out, Radix radix) {
    int64 value = 0;
    const bool parsed = parse(text, value, radix);
    out = value;
    return parsed;
}
bool String::parse(const String& text, unsigned long long& out, Radix radix) {
    uint64 value = 0;
    const bool parsed = parse(text, value, radix);
    out = value;
    return parsed;
}

bool String::parse(const String& text, char& out) {
    if (text.len() != 1) return false;
    out = text[0];
    return true;
}

bool String::parse(const String& text, bool& out) {
    const String word = text.trim();
    char folded[8] = {};
    if (word.len() >= sizeof folded) return false;
    for (uint64 i = 0; i < word.len(); ++i) folded[i] = toLower(word[i]);
    for (const char* yes : {"true", "yes", "on", "1"}) {
        if (std::strcmp(folded, yes) == 0) {
            out = true;
            return true;
        }
    }
    for (const char* no : {"false", "no", "off", "0"}) {
        if (std::strcmp(folded, no) == 0) {
            out = false;
            return true;
        }
    }
    return false;
}

namespace {

// A colour is one 32-bit value; the channels are never taken apart.
template <class Color>
bool parseColor(const String& text, Color& out) {
    uint32 value = 0;
    const bool parsed = parseInteger(text, value, String::Hexadecimal);
    out = Color(value);
    return parsed;
}

}  // namespace

bool String::parse(const String& text, math::Argb8& out) {
    return parseColor(text, out);
}

bool String::parse(const String& text, math::ColorRef& out) {
    return parseColor(text, out);
}

bool String::parse(const String& text, float& out) {
    return parseReal(text, out);
}

bool String::parse(const String& text, double& out) {
    return parseReal(text, out);
}

}  // namespace qm

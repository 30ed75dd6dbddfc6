// Numbers, booleans and printf-style texts as Strings. Every conversion here is independent of
// the process locale: the decimal point is always ".", and no grouping is ever written.
#include <locale.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

using impl::fromBytes;

// "0x" and a "-" for negative signed values, then the magnitude without leading zeros: signed
// types in lower-case digits, unsigned types in upper-case digits.
template <class T>
String integerText(T value, String::Radix radix) {
    char text[4 + 64];
    char* end = text;
    const bool hex = radix != String::Decimal;
    if (hex) {
        *end++ = '0';
        *end++ = 'x';
    }
    char* const digits = end;
    end = std::to_chars(end, std::end(text), value, hex ? 16 : 10).ptr;
    if (hex && std::is_unsigned_v<T>)
        for (char* c = digits; c < end; ++c)
            if (*c >= 'a') *c = char(*c - ('a' - 'A'));
    return fromBytes(text, uint64(end - text));
}

// Drops the trailing zeros of the decimals, then a bare ".". Only the zeros go: a last digit
// behind a zero is data ("0.05" stays "0.05").
uint64 trimmedRealLength(const char* text, uint64 length) {
    if (!std::memchr(text, '.', length)) return length;
    while (text[length - 1] == '0') --length;
    if (text[length - 1] == '.') --length;
    return length;
}

// The per-thread "C" locale, so that printf conversions write "." without touching the locale
// of the process (other threads keep theirs).
class ClassicLocaleScope {
public:
    ClassicLocaleScope() {
        static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (classic) m_previous = uselocale(classic);
    }
    ~ClassicLocaleScope() {
        if (m_previous) uselocale(m_previous);
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t m_previous = locale_t(0);
};

}  // namespace

// ---- integers ----

String String::format(signed char value, Radix radix) {
    return integerText(value, radix);
}
String String::format(short value, Radix radix) {
    return integerText(value, radix);
}
String String::format(int value, Radix radix) {
    return integerText(value, radix);
}
String String::format(int64 value, Radix radix) {
    return integerText(value, radix);
}
String String::format(unsigned char value, Radix radix) {
    return integerText(value, radix);
}
String String::format(unsigned short value, Radix radix) {
    return integerText(value, radix);
}
String String::format(unsigned int value, Radix radix) {
    return integerText(value, radix);
}
String String::format(uint64 value, Radix radix) {
    return integerText(value, radix);
}

String::String(signed char value) : String(format(value, Decimal)) {}
String::String(unsigned char value) : String(format(value, Decimal)) {}
String::String(short value) : String(format(value, Decimal)) {}
String::String(unsigned short value) : String(format(value, Decimal)) {}
String::String(int value) : String(format(value, Decimal)) {}
String::String(unsigned int value) : String(format(value, Decimal)) {}
String::String(int64 value) : String(format(value, Decimal)) {}
String::String(uint64 value) : String(format(value, Decimal)) {}

// ---- booleans and reals ----

String String::format(const math::Argb8& color) {
    return format(color.value, Hexadecimal);
}
String String::format(const math::ColorRef& color) {
    return format(color.value, Hexadecimal);
}

String String::format(bool value) {
    return value ? String("true", 4) : String("false", 5);
}
String::String(bool value) : String(format(value)) {}

String String::format(float value, int precision) {
    return format(double(value), precision);
}

String String::format(double value, int precision) {
    precision = std::clamp(precision, 0, 24);
    // The widest text: a sign, the 309 integer digits of the largest double, "." and 24 decimals.
    char text[352];
    const auto written =
        std::to_chars(text, std::end(text), value, std::chars_format::fixed, precision);
    return fromBytes(text, trimmedRealLength(text, uint64(written.ptr - text)));
}

String::String(float value) : String(format(value)) {}
String::String(double value) : String(format(value)) {}

// ---- printf-style ----

String String::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = formatv(fmt, args);
    va_end(args);
    return text;
}

String String::formatv(const char* fmt, va_list args) {
    if (isNullOrEmpty(fmt)) return String();
    ClassicLocaleScope classic;
    va_list measuring;
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, measuring);
    va_end(measuring);
    if (length <= 0) return String();

    impl::String* built = impl::String::allocate(uint64(length));
    if (!built) return String();
    std::vsnprintf(built->chars(), size_t(length) + 1, fmt, args);
    const String text = impl::String::handle(built->seal());
    // A "%c" of 0 writes a NUL; a String ends at its first NUL.
    const uint64 stored = std::strlen(text.buf());
    return stored == text.len() ? text : fromBytes(text.buf(), stored);
}

}  // namespace qm

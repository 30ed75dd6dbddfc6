// Numbers, booleans and printf-style texts as Strings. Every conversion here is independent of
// the process locale: the decimal point is always ".", and no grouping is ever written.
#include <locale.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/string_io_numbers.h"

namespace qm {
namespace {

using impl::fromBytes;

template <class T>
String integerText(T value, String::Radix radix) {
    char text[impl::kIntegerTextSize];
    return fromBytes(text, uint64(impl::writeInteger(text, value, radix) - text));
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

char* impl::writeReal(char* text, double value, int precision) {
    precision = std::clamp(precision, 0, 24);
    char* end =
        std::to_chars(text, text + kRealTextSize, value, std::chars_format::fixed, precision).ptr;
    // Only a finite value with decimals has a "."; the removal never goes past it. A last digit
    // behind a zero is data ("0.05" stays "0.05"): only the trailing zeros go, then a bare ".".
    if (precision == 0 || !std::isfinite(value)) return end;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    return end;
}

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
    char text[impl::kRealTextSize];
    return fromBytes(text, uint64(impl::writeReal(text, value, precision) - text));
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
    // Most texts are short: one pass into the stack, and a second one only for a longer text.
    char shortText[256];
    va_list first;
    va_copy(first, args);
    const int length = std::vsnprintf(shortText, sizeof shortText, fmt, first);
    va_end(first);
    if (length <= 0) return String();
    // fromBytes stops at a NUL written by "%c" of 0: a String ends at its first NUL.
    if (size_t(length) < sizeof shortText) return fromBytes(shortText, uint64(length));

    impl::String* built = impl::String::allocate(uint64(length));
    if (!built) return String();
    std::vsnprintf(built->chars(), size_t(length) + 1, fmt, args);
    const String text = impl::String::handle(built->seal());
    const uint64 stored = std::strlen(text.buf());
    return stored == text.len() ? text : fromBytes(text.buf(), stored);
}

}  // namespace qm

#pragma once

#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"

namespace qm {

namespace impl {
class String;
}
namespace math {
struct Argb8;
struct ColorRef;
}  // namespace math
class StringVector;

// Immutable UTF-8 text without NUL bytes: a handle over a shared implementation that caches the
// text's hash. Operators that read like changes (=, <<, +=) rebind the handle to a new text, so
// a copy never sees what is later done through another handle.
class QM_API String : public RefersTo<IRefCounted> {
public:
    String();
    String(const char* text, uint64 length = 0);
    // The empty String; without it a literal nullptr would fit every text-pointer constructor.
    String(std::nullptr_t) : String() {}
    String(char c);
    String(char c, uint64 count);
    // Copy and move share the text; there are no separate move operations.
    String(const String& other) = default;
    ~String() override = default;

    String& operator=(const String& other) = default;
    String& operator=(char c);
    String& operator=(const char* text);

    String& operator<<(char c);
    String& operator<<(const char* text);
    String& operator<<(const String& text);
    String& operator+=(char c) { return *this << c; }
    String& operator+=(const char* text) { return *this << text; }
    String& operator+=(const String& text) { return *this << text; }

    String operator+(char c) const;
    String operator+(const char* text) const;
    String operator+(const String& text) const;

    // Comparison
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;
    bool operator==(char c) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(char c) const { return !(*this == c); }
    bool operator<(const String& other) const { return compare(other, false) < 0; }
    bool operator>(const String& other) const { return compare(other, false) > 0; }
    int compare(const String& other, bool ignoreCase = false) const;
    int compareNoCase(const String& other) const { return compare(other, true); }
    static int compare(char a, char b, bool ignoreCase = false);
    static int compare(const char* a, const char* b, bool ignoreCase = false);
    static int compareNoCase(const char* a, const char* b) { return compare(a, b, true); }

    // Access
    uint64 len() const;
    const char* buf() const;
    uint64 hash() const;
    char operator[](uint64 i) const;
    bool isEmpty() const { return len() == 0; }
    explicit operator bool() const { return !isEmpty(); }

    // C strings
    static bool isNull(const char* s) { return s == nullptr; }
    static bool isEmpty(const char* s) { return s && s[0] == 0; }
    static bool isNullOrEmpty(const char* s) { return !s || s[0] == 0; }
    static uint64 hash(const char* s);

    // Character classes: one byte each, without any mapping; bytes 128..255 are in none.
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit(char c) {
        return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }
    static bool isLetter(char c) { return isLower(c) || isUpper(c); }
    static bool isLower(char c) { return c >= 'a' && c <= 'z'; }
    static bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
    static bool isSpace(char c) { return c == ' '; }
    static bool isWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
    static bool isPrintable(char c) { return c >= 32 && c <= 126; }
    static bool isNull(char c) { return c == 0; }

    // Digits
    static int toDigit(char c) { return c - '0'; }
    static unsigned char toHexDigit(char c);
    static String toHex(unsigned char b);

    // Searching. Positions are byte offsets, 64-bit so that texts past 2 GiB report them
    // correctly; -1 when there is no match.
    int64 find(char c, bool ignoreCase = false, uint64 start = 0) const;
    int64 find(const String& s, bool ignoreCase = false, uint64 start = 0) const;
    int64 rfind(char c, bool ignoreCase = false, uint64 skip = 0) const;
    int64 rfind(const String& s, bool ignoreCase = false, uint64 skip = 0) const;
    bool contains(char c, bool ignoreCase = false) const { return find(c, ignoreCase, 0) != -1; }
    bool contains(const String& s, bool ignoreCase = false) const {
        return find(s, ignoreCase, 0) != -1;
    }
    bool startsWith(const String& s, bool ignoreCase = false) const {
        return find(s, ignoreCase, 0) == 0;
    }
    bool endsWith(const String& s, bool ignoreCase = false) const;

    // Slicing
    String left(uint64 n) const;
    String right(uint64 n) const;
    String substring(uint64 start, uint64 count = ~uint64(0)) const;
    String fromFirst(char c, bool include = false) const;
    String fromLast(char c, bool include = false) const;
    String toFirst(char c, bool include = false) const;
    String toLast(char c, bool include = false) const;

    // Removal and replacement
    String remove(char c, bool ignoreCase = false) const {
        return replace(c, 0, false, ignoreCase);
    }
    String remove(const String& s, bool repeat = false, bool ignoreCase = false) const {
        return replace(s, String(), repeat, ignoreCase);
    }
    String removeAny(const String& chars, bool ignoreCase = false) const;
    String removeFirst(const String& s, bool ignoreCase = false) const;
    String removeLast(const String& s, bool ignoreCase = false) const;
    String replace(char from, char to, bool repeat = false, bool ignoreCase = false) const;
    String replace(const String& from, const String& to, bool repeat = false,
                   bool ignoreCase = false) const;

    // Trimming
    String trim(bool start = true, bool end = true) const;
    String trimStart() const { return trim(true, false); }
    String trimEnd() const { return trim(false, true); }
    String trimChars(const String& startSet, const String& endSet = String()) const;
    String trimCharsStart(const String& chars) const;
    String trimCharsEnd(const String& chars) const;

    // ---- numbers and values as text, text as numbers ----
    // Every number in the system prints and reads through these, so a value looks the same in
    // every file, message and builder, whatever the process locale is.

    // Integer radix; every value other than Decimal acts as Hexadecimal (the fixed underlying
    // type makes every int a valid Radix, not only the two named values).
    enum Radix : int { Decimal = 0, Hexadecimal = 1 };

    String(signed char value);
    String(unsigned char value);
    String(short value);
    String(unsigned short value);
    String(int value);
    String(unsigned int value);
    String(int64 value);
    String(uint64 value);
    String(long long value) : String(int64(value)) {}
    String(unsigned long long value) : String(uint64(value)) {}
    String(float value);
    String(double value);
    String(bool value);

    String& operator<<(signed char value) { return *this << String(value); }
    String& operator<<(unsigned char value) { return *this << String(value); }
    String& operator<<(short value) { return *this << String(value); }
    String& operator<<(unsigned short value) { return *this << String(value); }
    String& operator<<(int value) { return *this << String(value); }
    String& operator<<(unsigned int value) { return *this << String(value); }
    String& operator<<(int64 value) { return *this << String(value); }
    String& operator<<(uint64 value) { return *this << String(value); }
    String& operator<<(long long value) { return *this << String(value); }
    String& operator<<(unsigned long long value) { return *this << String(value); }
    String& operator<<(float value) { return *this << String(value); }
    String& operator<<(double value) { return *this << String(value); }
    String& operator<<(bool value) { return *this << String(value); }

    static String format(signed char value, Radix radix = Decimal);
    static String format(short value, Radix radix = Decimal);
    static String format(int value, Radix radix = Decimal);
    static String format(int64 value, Radix radix = Decimal);
    static String format(long long value, Radix radix = Decimal) {
        return format(int64(value), radix);
    }
    static String format(unsigned char value, Radix radix = Decimal);
    static String format(unsigned short value, Radix radix = Decimal);
    static String format(unsigned int value, Radix radix = Decimal);
    static String format(uint64 value, Radix radix = Decimal);
    static String format(unsigned long long value, Radix radix = Decimal) {
        return format(uint64(value), radix);
    }
    static String format(char c) { return String(c); }
    static String format(bool value);
    // A packed colour as its 32-bit value in hexadecimal: "0xFF8000".
    static String format(const math::Argb8& color);
    static String format(const math::ColorRef& color);
    // Fixed-point with `precision` decimals (clamped to 0..24), trailing zeros removed.
    static String format(float value, int precision = 6);
    static String format(double value, int precision = 12);
    // printf-style; real conversions always write "." whatever the process locale is.
    static String format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static String formatv(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    static String format(const String& text) { return text; }
    String orElse(const String& other) const { return isEmpty() ? other : *this; }

    // Durations: "1h 2m 3s 4.005ms", or with colons "1:2:3:4:5".
    static String formatMicroSeconds(uint64 microseconds, bool colons = false);
    static String formatMilliSeconds(uint64 milliseconds, bool colons = false);
    static String formatSeconds(uint64 seconds, bool colons = false);
    // A moment (seconds since 1970 UTC, 0 = now) in local time, as "Wed Jun 30 21:49:08 1993".
    static String formatTime(uint64 seconds);

    // Text as values. Integers accept source-code spellings (a "-", decimal or "0x" hexadecimal
    // digits, L and U suffixes) and keep the low bits of a value too large for the target, with a
    // "Narrowed" warning. Integer parses set `out` to 0 first; the others leave it alone on
    // failure. Reals are correctly rounded and always read "." as the decimal point.
    static bool parse(const String& text, signed char& out, Radix radix = Decimal);
    static bool parse(const String& text, unsigned char& out, Radix radix = Decimal);
    static bool parse(const String& text, short& out, Radix radix = Decimal);
    static bool parse(const String& text, unsigned short& out, Radix radix = Decimal);
    static bool parse(const String& text, int& out, Radix radix = Decimal);
    static bool parse(const String& text, unsigned int& out, Radix radix = Decimal);
    static bool parse(const String& text, int64& out, Radix radix = Decimal);
    static bool parse(const String& text, uint64& out, Radix radix = Decimal);
    static bool parse(const String& text, long long& out, Radix radix = Decimal);
    static bool parse(const String& text, unsigned long long& out, Radix radix = Decimal);
    static bool parse(const String& text, char& out);
    static bool parse(const String& text, bool& out);
    static bool parse(const String& text, float& out);
    static bool parse(const String& text, double& out);
    // Hexadecimal digits of the 32-bit value, "0x" optional.
    static bool parse(const String& text, math::Argb8& out);
    static bool parse(const String& text, math::ColorRef& out);
    // The same forms applied to this String.
    template <class T>
    bool parse(T& out) const {
        return parse(*this, out);
    }
    template <class T>
    bool parse(T& out, Radix radix) const {
        return parse(*this, out, radix);
    }

    // Extraction parses the whole text (integers as Decimal) and drops the result; the text is
    // not consumed, so every extraction of a chain reads the same text.
    template <class T>
    const String& operator>>(T& out) const {
        parse(*this, out);
        return *this;
    }
    const String& operator>>(String& out) const {
        out = *this;
        return *this;
    }

    // ---- Unicode text and case ----

    // UTF-16 or UTF-32 code units, shared between copies. Unlike a String the units may be
    // written through buf(): size a buffer, let a system call fill it, convert it to a String.
    template <class Unit>
    class QM_API Units : public RefersTo<IRefCounted> {
    public:
        // The text's code units followed by one 0 unit, which counts in len().
        explicit Units(const String& text);
        // `count` zero units and no extra terminator; 0 gives a buffer without storage.
        explicit Units(uint64 count);
        Units(const Units& other) = default;
        Units& operator=(const Units& other) = default;
        ~Units() override = default;

        Unit* buf();
        const Unit* buf() const;
        uint64 len() const;
        // No range test: `i` must be below len().
        Unit operator[](uint64 i) const { return buf()[i]; }
    };
    using Utf16 = Units<unsigned short>;
    using Utf32 = Units<unsigned int>;

    // Conversion from code units up to the first 0 unit; unpaired surrogates and values above
    // U+10FFFF become U+FFFD. Null gives the empty String.
    String(const unsigned short* utf16);
    String(const unsigned int* utf32);
    explicit String(const Utf16& units);
    explicit String(const Utf32& units);
    Utf16 toUtf16() const;
    Utf32 toUtf32() const;
    // Copies the len() units of toUtf16()/toUtf32(), terminator included, into `out` unless it
    // is null; returns that number either way, so a first call can size the caller's buffer.
    uint64 toUtf16(unsigned short* out) const;
    uint64 toUtf32(unsigned int* out) const;

    // Validation and code points. Every byte that cannot start a well-formed UTF-8 sequence
    // counts as one code point and is replaced by U+FFFD wherever code points are rebuilt.
    bool isValidUtf8() const;
    String cleanUtf8() const;
    uint64 ulen() const;
    String reverse(bool bytes = false) const;
    String removeUtf8Bom() const;

    // Case. `ascii` changes only the 26 ASCII letters; otherwise every code point is mapped by
    // the one-to-one Unicode case mapping.
    String toLower(bool ascii = false) const;
    String toUpper(bool ascii = false) const;
    String capitalized(bool ascii = false) const;
    String uncapitalized(bool ascii = false) const;
    // ASCII only: camel-case words are split and runs of spaces shrink to one.
    String titleCased(bool unused = false) const;
    String sentenceCased(bool unused = false) const;
    static char toLower(char c) { return isUpper(c) ? char(c + ('a' - 'A')) : c; }
    static char toUpper(char c) { return isLower(c) ? char(c - ('a' - 'A')) : c; }
    static unsigned int toLower(unsigned int codePoint);
    static unsigned int toUpper(unsigned int codePoint);
    static bool isLower(unsigned int codePoint) { return toLower(codePoint) == codePoint; }
    static bool isUpper(unsigned int codePoint) { return toUpper(codePoint) == codePoint; }

    // ---- Escapes, identifiers, sequence numbers and natural order ----

    // A backslash before every double quote and backslash, and the inverse.
    String escape() const;
    String unescape() const;
    // "\xHH" for line breaks, double quotes and backslashes, and with `nonPrintable` for every
    // byte outside 0x20..0x7E; the second flag has no effect.
    String escapeHex(bool nonPrintable = false, bool unused = false) const;
    String unescapeHex() const;
    // Drops // and /* */ comments outside double-quoted literals and makes the literals
    // acceptable to a JSON reader.
    String stripComments() const;

    bool isSimpleCID() const;
    static bool isSimpleCID(const char* text);
    String toSimpleCID(const String& fallback = String()) const;

    // A trailing decimal number: 'sphere12' is "sphere" and 12.
    bool splitSeq(String& base, uint64& value) const;
    String seqBase() const;
    uint64 seqValue() const;

    // -1, 0 or 1; numbered copies follow their base name in numeric order. Not a strict weak
    // order (bases that differ in letter case), so sort only with algorithms that tolerate it.
    int compareNatural(const String& other) const;
    static int compareNatural(const char* a, const char* b);

    // The word, or the word and "s" for every count other than 1 (reals rounded to the
    // closest integer, halves away from zero).
    template <class T>
    static String pluralize(const char* word, T count) {
        if constexpr (std::is_floating_point_v<T>)
            return pluralizeRounded(word, double(count));
        else
            return pluralizeCount(word, int64(count));
    }
    template <class T>
    String pluralize(T count) const {
        return pluralize(buf(), count);
    }

    // ---- Splitting (the result type is in corelib/string_vector.h) ----

    // The parts between separators: k separators give k + 1 parts unless `skipEmpty` drops the
    // empty ones; separator 0 gives one part per byte.
    StringVector split(char sep, bool skipEmpty = false, bool ignoreCase = false) const;

private:
    friend class impl::String;
    QM_HIDDEN explicit String(impl::String* impl);
    QM_HIDDEN const impl::String& data() const;
    QM_HIDDEN String span(uint64 start, uint64 count) const;
    QM_HIDDEN String trimBytes(const String& startSet, const String& endSet) const;
    // One pass of replace(): every match of `from` replaced; `found` tells whether there was one.
    QM_HIDDEN String replacePass(const String& from, const String& to, bool ignoreCase,
                                 bool& found) const;
    static String pluralizeCount(const char* word, int64 count);
    static String pluralizeRounded(const char* word, double count);
};

}  // namespace qm

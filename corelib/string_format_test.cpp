/*
 * Checks the texts that qm::String makes from integers, reals, booleans, printf formats, durations
 * and calendar times. The integer, real and printf checks are plain functions, so that one test
 * runs them as they are and a second one runs them again after QM_USE_DECIMAL_COMMA_LOCALE,
 * expecting identical texts. The remaining tests cover overload choice, pass-through of existing
 * text and appending to a String that has been copied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/test_support.h"

namespace {

using qm::String;

constexpr auto kDec = String::Decimal;
constexpr auto kHex = String::Hexadecimal;

// The table is a local rather than a static, so its texts are formatted anew on each call, under
// the locale in force then. A static table would keep the texts of the first call and the second
// test would prove nothing.
void checkIntegerTable() {
    // Signed values in hexadecimal are written as a sign and a magnitude with lowercase digits,
    // unsigned ones with uppercase digits: int 255 gives 0xff, unsigned char 255 gives 0xFF, and
    // signed char -1 gives 0x-1. The minimum values matter because their magnitude does not fit
    // the signed type. Character-sized integers print as numbers, so 65 is "65" and not a letter.
    struct Case {
        String text;
        const char* expected;
    } cases[] = {
        {String::format(std::numeric_limits<qm::int64>::min(), kDec), "-9223372036854775808"},
        {String::format(std::numeric_limits<qm::uint64>::max(), kDec), "18446744073709551615"},
        {String::format(int(-42), kDec), "-42"},
        {String::format(int(0), kDec), "0"},
        {String::format(static_cast<signed char>(-128), kDec), "-128"},
        {String::format(static_cast<signed char>(65), kDec), "65"},
        {String::format(static_cast<unsigned char>(255), kDec), "255"},
        {String::format(short(-32768), kDec), "-32768"},
        {String::format(int(255), kHex), "0xff"},
        {String::format(static_cast<signed char>(-1), kHex), "0x-1"},
        {String::format(static_cast<unsigned char>(255), kHex), "0xFF"},
        {String::format(5u, kHex), "0x5"},
        {String::format(std::numeric_limits<int>::min(), kHex), "0x-80000000"},
        {String::format(short(-32768), kHex), "0x-8000"},
        {String::format(std::numeric_limits<qm::uint64>::max(), kHex), "0xFFFFFFFFFFFFFFFF"},
        {String::format(std::numeric_limits<qm::int64>::min(), kHex), "0x-8000000000000000"},
        {String::format(int(0), kHex), "0x0"},
        {String::format(static_cast<unsigned char>(10), kHex), "0xA"},
        {String::format(static_cast<unsigned short>(0xbeef), kHex), "0xBEEF"},
        {String::format(int(255), String::Radix(7)), "0xff"},
        {String::format(qm::math::Argb8(0xFF8000u)), "0xFF8000"},
        {String::format(qm::math::ColorRef(0x80FF0010u)), "0x80FF0010"},
        {String::format(qm::math::ColorRef(0)), "0x0"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.text.buf()), c.expected);
}

TEST(StringFormat, Integers) {
    checkIntegerTable();
}

TEST(StringFormat, IntegersUnderDecimalCommaLocale) {
    // Has to come before the call, since the conversions happen while the table is built.
    QM_USE_DECIMAL_COMMA_LOCALE();
    checkIntegerTable();
}

// Every integer spelling a caller may hold picks one overload, and each gives the same text.
TEST(StringFormat, EveryIntegerSpellingFormatsWithoutAmbiguity) {
    // long and long long are distinct types even where both have 64 bits, so a single 64-bit
    // overload would leave the other spelling ambiguous. A missing overload shows up here as a
    // compile error, not as a failed expectation.
    EXPECT_EQ(String::format(7), "7");
    EXPECT_EQ(String::format(7L), "7");
    EXPECT_EQ(String::format(7LL), "7");
    EXPECT_EQ(String::format(7u), "7");
    EXPECT_EQ(String::format(7UL), "7");
    EXPECT_EQ(String::format(7ULL), "7");
    EXPECT_EQ(String::format(size_t(7)), "7");
    EXPECT_EQ(String::format(std::int64_t(-7), kHex), "0x-7");
    EXPECT_EQ(String::format(std::uint32_t(0xabc), kHex), "0xABC");
    EXPECT_EQ(String(7LL), "7");
    EXPECT_EQ(String(7ULL), "7");
    EXPECT_EQ(String(size_t(7)), "7");
    String s;
    s << 1 << 2L << 3LL << 4u << 5UL << 6ULL << size_t(7) << short(8)
      << static_cast<unsigned short>(9);
    EXPECT_EQ(s, "123456789");
}

// Rows without a precision pin the defaults. A double keeps twelve decimals, so 1.0000000000011
// loses its last digit and 1e-13 becomes 0, with the sign kept for -1e-13. The float 0.1f is about
// 0.10000000149 once widened, so "0.1" needs a default of at most eight decimals. Explicit
// precisions are clamped to 0 through 24: -5 acts as 0 and 40 as 24.
void checkRealTable() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        String text;
        const char* expected;
    } cases[] = {
        {String::format(1.0), "1"},
        {String::format(2.5), "2.5"},
        {String::format(0.1f), "0.1"},
        {String::format(1.0f), "1"},
        {String::format(1.0e-9), "0.000000001"},
        {String::format(1.0e-13), "0"},
        {String::format(-1.0e-13), "-0"},
        {String::format(-0.0), "-0"},
        {String::format(100.0), "100"},
        {String::format(-2.5), "-2.5"},
        {String::format(0.101), "0.101"},
        {String::format(2.75, 0), "3"},
        {String::format(3.14159, 3), "3.142"},
        {String::format(123456789.125), "123456789.125"},
        {String::format(1e21), "1000000000000000000000"},
        {String::format(0.5, 0), "0"},  // ties go to even, as the C library rounds
        {String::format(1.5, 0), "2"},
        // A last digit behind a zero is kept: only trailing zeros go.
        {String::format(1.05, 2), "1.05"},
        {String::format(0.05, 2), "0.05"},
        {String::format(0.101, 3), "0.101"},
        {String::format(1.0000000000011), "1.000000000001"},
        {String::format(10.0, 3), "10"},
        {String::format(0.1, -5), "0"},
        {String::format(0.1, 40), "0.100000000000000005551115"},
        {String::format(1.0 / 3.0, 24), "0.333333333333333314829616"},
        {String::format(inf), "inf"},
        {String::format(-inf), "-inf"},
        {String::format(nan), "nan"},
        {String::format(-nan), "-nan"},
        {String::format(inf, 0), "inf"},
        {String(1.5f), "1.5"},
        {String(0.1), "0.1"},
        {String(-42), "-42"},
        {String(std::numeric_limits<qm::uint64>::max()), "18446744073709551615"},
        {String(static_cast<signed char>(-1)), "-1"},
        {String(static_cast<unsigned char>(255)), "255"},
        {String(true), "true"},
        {String::format(false), "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.text.buf()), c.expected);
    // The longest texts writeReal has to hold: 309 integer digits, a point and 24 decimals, plus a
    // sign for the negative value. Trimming then removes the zero decimals and the point, which
    // leaves 309 and 310 characters.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(String::format(largest, 24).len(), 309u);
    EXPECT_EQ(String::format(-largest, 24).len(), 310u);
}

TEST(StringFormat, Reals) {
    checkRealTable();
}

TEST(StringFormat, RealsUnderDecimalCommaLocale) {
    QM_USE_DECIMAL_COMMA_LOCALE();
    checkRealTable();
}

void checkPrintfTable() {
    // An empty format, which g++ flags as a mistake, is a case of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    EXPECT_EQ(String::format(""), "");
#pragma GCC diagnostic pop
    // The typed pointer selects the printf overload; formatv returns an empty String for it before
    // vsnprintf is reached.
    const char* const null = nullptr;
    EXPECT_EQ(String::format(null), "");
    EXPECT_EQ(String::format("%d-%s-%.2f", 5, "x", 1.5), "5-x-1.50");
    EXPECT_EQ(String::format("%g|%e", 0.25, 1.5), "0.25|1.500000e+00");
    EXPECT_EQ(String::format("%s", ""), "");
    // A 0 written by "%c" ends the text, as every String ends at its first NUL.
    EXPECT_EQ(String::format("ab%ccd", 0), "ab");
    const std::string longText(5000, 'q');
    EXPECT_EQ(String::format("<%s>", longText.c_str()).len(), 5002u);
    // Texts on both sides of the short first pass's room, with and without a NUL from "%c".
    for (const size_t length : {254, 255, 256, 257, 600}) {
        // Two characters short, so that "<%s>" and "%s%cz" both produce exactly `length`
        // characters. With the terminator, 255 still fits the 256-byte stack buffer and 256 needs
        // the second pass. The "2.5" text is one longer, so it crosses that border at 255 already.
        const std::string body(length - 2, 'w');
        EXPECT_EQ(std::string(String::format("<%s>", body.c_str()).buf()), "<" + body + ">");
        EXPECT_EQ(std::string(String::format("%s%cz", body.c_str(), 0).buf()), body);
        EXPECT_EQ(std::string(String::format("%.1f%s", 2.5, body.c_str()).buf()), "2.5" + body);
    }
}

TEST(StringFormat, PrintfStyle) {
    checkPrintfTable();
}

TEST(StringFormat, PrintfStyleUnderDecimalCommaLocale) {
    QM_USE_DECIMAL_COMMA_LOCALE();
    checkPrintfTable();
    // The process locale itself stays as the host set it.
    char probe[16];
    // Prints "1.5" if formatv left its per-thread "C" locale installed. The comma also confirms
    // that the locale change took effect, without which the table above would show nothing new.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
}

// Leading zero fields are dropped, later ones are kept, and the smallest unit is written even for
// zero. For 3723004005 microseconds, 3723 seconds split into 1h 2m 3s, leaving 4 ms and 5 µs. The
// colon form does not pad, so 1005 reads 1:5.
TEST(StringFormat, Durations) {
    struct Case {
        String text;
        const char* expected;
    } cases[] = {
        {String::formatMicroSeconds(0, false), "0\xce\xbcs"},
        {String::formatMicroSeconds(0, true), "0"},
        {String::formatMicroSeconds(830, false), "830\xce\xbcs"},
        {String::formatMicroSeconds(830, true), "830"},
        // The microseconds are the decimals of the milliseconds: three digits.
        {String::formatMicroSeconds(1005, false), "1.005ms"},
        {String::formatMicroSeconds(4005, false), "4.005ms"},
        {String::formatMicroSeconds(2500, false), "2.500ms"},
        {String::formatMicroSeconds(1005, true), "1:5"},
        {String::formatMicroSeconds(3723004005ull, false), "1h 2m 3s 4.005ms"},
        {String::formatMicroSeconds(3723004005ull, true), "1:2:3:4:5"},
        {String::formatMicroSeconds(62000000, false), "1m 2s 0.000ms"},
        {String::formatMicroSeconds(62000000, true), "1:2:0:0"},
        {String::formatMicroSeconds(3000001, false), "3s 0.001ms"},
        {String::formatMilliSeconds(0, false), "0ms"},
        {String::formatMilliSeconds(0, true), "0"},
        {String::formatMilliSeconds(61000, true), "1:1:0"},
        {String::formatMilliSeconds(61000, false), "1m 1s 0ms"},
        {String::formatMilliSeconds(3723004, false), "1h 2m 3s 4ms"},
        {String::formatMilliSeconds(999, false), "999ms"},
        {String::formatSeconds(0, false), "0s"},
        {String::formatSeconds(90000, false), "25h 0m 0s"},
        {String::formatSeconds(90000, true), "25:0:0"},
        {String::formatSeconds(59, false), "59s"},
        {String::formatSeconds(3599, true), "59:59"},
        // Hours are never reduced, whatever their count.
        {String::formatSeconds(~0ull, false), "5124095576030431h 0m 15s"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.text.buf()), c.expected);
}

TEST(StringFormat, CalendarTimeIsAsctimeTextWithoutLineBreak) {
    // One year after the epoch is 1 January 1971 in UTC but still 31 December 1970 in zones west
    // of it, hence the two accepted years.
    const String epochDay = String::formatTime(86400 * 365);
    EXPECT_EQ(epochDay.len(), 24u) << epochDay.buf();
    EXPECT_TRUE(epochDay.endsWith("1971") || epochDay.endsWith("1970")) << epochDay.buf();
    // Zero stands for the current moment, so only the shape of the text can be checked.
    const String now = String::formatTime(0);
    EXPECT_EQ(now.len(), 24u) << now.buf();
    EXPECT_EQ(now[now.len() - 1] != '\n', true);
    // As a time_t this value is -1, and formatTime answers negative moments with an empty String.
    EXPECT_TRUE(String::formatTime(~0ull).isEmpty());
}

TEST(StringFormat, OrElseAndTextPassThrough) {
    EXPECT_EQ(String().orElse("b"), "b");
    EXPECT_EQ(String("a").orElse("b"), "a");
    const String text("abc");
    // Compares addresses, not characters: formatting a String must hand back the same buffer
    // instead of a copy.
    EXPECT_EQ(String::format(text).buf(), text.buf());
    EXPECT_EQ(String::format('x'), "x");
}

// The copy is taken before the append, so b would change too if a wrote into a buffer they share.
TEST(StringFormat, AppendedNumbersNeverReachCopies) {
    String a("n=");
    const String b = a;
    a << 1;
    EXPECT_EQ(b, "n=");
    EXPECT_EQ(a, "n=1");
    // Appends "2.5", "true", "0.25" and "65" without separators; the signed char goes in as a
    // number.
    a << 2.5 << true << 0.25f << static_cast<signed char>(65);
    EXPECT_EQ(a, "n=12.5true0.2565");
}

}  // namespace

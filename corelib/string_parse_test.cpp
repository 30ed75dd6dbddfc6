#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;

constexpr auto kDec = String::Decimal;
constexpr auto kHex = String::Hexadecimal;

template <class T>
struct IntegerCase {
    const char* text;
    String::Radix radix;
    bool parsed;
    T value;
    const char* warning;  // the "Narrowed" text, or null when none is expected
};

// `out` starts at 99 so that a failure is seen to reset it to 0.
template <class T>
void checkIntegers(std::initializer_list<IntegerCase<T>> cases) {
    for (const IntegerCase<T>& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        T out = T(99);
        bool parsed = false;
        const std::string console =
            consoleOutputOf([&] { parsed = String::parse(String(c.text), out, c.radix); });
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(out, c.value);
        EXPECT_EQ(console, c.warning ? std::string("[WARN] ") + c.warning + "\n" : "");
    }
}

void checkIntegerTables() {
    checkIntegers<signed char>({
        {"-128", kDec, true, -128, nullptr},
        {"127", kDec, true, 127, nullptr},
        // Out of range: the low bits are kept and the narrowing is reported.
        {"128", kDec, true, -128, "Narrowed 128 to Int8 (-128)."},
        {"300", kDec, true, 44, "Narrowed 300 to Int8 (44)."},
        {"-129", kDec, true, 127, "Narrowed -129 to Int8 (127)."},
        {"1000", kDec, true, -24, "Narrowed 1000 to Int8 (-24)."},
        // More digits than the maximum are reported even when the value fits.
        {"0007", kDec, true, 7, "Narrowed 0007 to Int8 (7)."},
        // Exactly "0x" and two digits: read as hexadecimal, a "-" is not applied.
        {"0x7F", kDec, true, 127, nullptr},
        {"-0x7F", kDec, true, 127, nullptr},
        {"0x80", kDec, true, -128, "Narrowed 0x80 to Int8 (0x-80)."},
        {"0x1234", kHex, true, 0x34, "Narrowed 0x1234 to Int8 (0x34)."},
        {"-0x1", kHex, true, -1, nullptr},
    });
    checkIntegers<unsigned char>({
        {"255u", kDec, true, 255, nullptr},
        {"-0", kDec, true, 0, nullptr},
        {"-1", kDec, true, 255, "Narrowed -1 to UInt8 (255)."},
        {"256", kDec, true, 0, "Narrowed 256 to UInt8 (0)."},
        {"ff", kHex, true, 255, nullptr},
        {"0xFF", kHex, true, 255, nullptr},
        {"0x123", kHex, true, 0x23, "Narrowed 0x123 to UInt8 (0x23)."},
        {"0xAu", kHex, true, 10, nullptr},
    });
    checkIntegers<short>({
        {"0x007F", kDec, true, 127, nullptr},
        {"0x7f", kDec, false, 0, nullptr},  // not the full 16-bit width
        {"ABC", kHex, true, 2748, nullptr},
        {"-32768", kDec, true, -32768, nullptr},
        {"32768", kDec, true, -32768, "Narrowed 32768 to Int16 (-32768)."},
    });
    checkIntegers<int>({
        {"10UL", kDec, true, 10, nullptr},
        {"7ul", kDec, true, 7, nullptr},
        {"5LL", kDec, true, 5, nullptr},
        {"0", kDec, true, 0, nullptr},
        {"-2147483648", kDec, true, std::numeric_limits<int>::min(), nullptr},
        {"99999999999", kDec, true, 1215752191, "Narrowed 99999999999 to Int32 (1215752191)."},
        {"0x5", kHex, true, 5, nullptr},
        {"-0x1", kHex, true, -1, nullptr},
        {"0X1aU", kHex, true, 26, nullptr},
        // Texts that are not integers fail and leave 0.
        {"", kDec, false, 0, nullptr},
        {"+5", kDec, false, 0, nullptr},
        {" 5", kDec, false, 0, nullptr},
        {"5 ", kDec, false, 0, nullptr},
        {"0x10", kDec, false, 0, nullptr},
        {"1.5", kDec, false, 0, nullptr},
        {"--1", kDec, false, 0, nullptr},
        {"12g", kHex, false, 0, nullptr},
        // No digit at all: nothing to read.
        {"-", kDec, false, 0, nullptr},
        {"u", kDec, false, 0, nullptr},
        {"-LU", kDec, false, 0, nullptr},
        {"0x", kHex, false, 0, nullptr},
        {"-0xu", kHex, false, 0, nullptr},
        {"", kHex, false, 0, nullptr},
    });
    checkIntegers<unsigned int>({
        {"4294967295", kDec, true, 4294967295u, nullptr},
        {"4294967296", kDec, true, 0, "Narrowed 4294967296 to UInt32 (0)."},
        {"0xFFFFFFFF", kDec, true, 4294967295u, nullptr},
    });
    checkIntegers<qm::int64>({
        {"-9223372036854775808", kDec, true, std::numeric_limits<qm::int64>::min(), nullptr},
        {"9223372036854775808", kDec, true, std::numeric_limits<qm::int64>::min(),
         "Narrowed 9223372036854775808 to Int64 (-9223372036854775808)."},
        {"7fffffffffffffff", kHex, true, std::numeric_limits<qm::int64>::max(), nullptr},
    });
    checkIntegers<qm::uint64>({
        {"18446744073709551615", kDec, true, std::numeric_limits<qm::uint64>::max(), nullptr},
        // Beyond 64 bits: only the low 64 bits stay.
        {"18446744073709551616", kDec, true, 0, "Narrowed 18446744073709551616 to UInt64 (0)."},
        {"000018446744073709551615", kDec, true, std::numeric_limits<qm::uint64>::max(),
         "Narrowed 000018446744073709551615 to UInt64 (18446744073709551615)."},
        {"1FFFFFFFFFFFFFFFF", kHex, true, std::numeric_limits<qm::uint64>::max(),
         "Narrowed 1FFFFFFFFFFFFFFFF to UInt64 (0xFFFFFFFFFFFFFFFF)."},
        // Twenty digits, no more than the maximum has, yet beyond 64 bits: only the overflow
        // itself can tell, in the last addition or in a multiplication.
        {"18446744073709551619", kDec, true, 3, "Narrowed 18446744073709551619 to UInt64 (3)."},
        {"36893488147419103232", kDec, true, 0, "Narrowed 36893488147419103232 to UInt64 (0)."},
        {"99999999999999999999", kDec, true, 7766279631452241919ull,
         "Narrowed 99999999999999999999 to UInt64 (7766279631452241919)."},
    });
}

TEST(StringParse, Integers) {
    checkIntegerTables();
}

TEST(StringParse, IntegersUnderDecimalCommaLocale) {
    QM_USE_DECIMAL_COMMA_LOCALE();
    checkIntegerTables();
}

// Decimal and hexadecimal texts are measured against their own digit counts.
TEST(StringParse, EachRadixHasItsOwnDigitCount) {
    signed char out = 0;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(String::parse("7f", out, kHex));
    const std::string console = consoleOutputOf([&] { EXPECT_TRUE(String::parse("100", out)); });
    EXPECT_EQ(out, 100);
    EXPECT_EQ(console, "");
}

TEST(StringParse, EveryIntegerSpellingParses) {
    long long a = 0;
    unsigned long long b = 0;
    long c = 0;
    unsigned long d = 0;
    size_t e = 0;
    EXPECT_TRUE(String::parse("-5", a));
    EXPECT_TRUE(String::parse("5", b));
    EXPECT_TRUE(String::parse("0x10", c, kHex));
    EXPECT_TRUE(String("6").parse(d));
    EXPECT_TRUE(String("ff").parse(e, kHex));
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 5u);
    EXPECT_EQ(c, 16);
    EXPECT_EQ(d, 6u);
    EXPECT_EQ(e, 255u);
}

void checkOtherTargets() {
    struct BoolCase {
        const char* text;
        bool parsed;
        bool value;
    } bools[] = {
        {"YES", true, true},  {" on\n", true, true},     {"TRUE\t", true, true},
        {"1", true, true},    {"off", true, false},      {"No", true, false},
        {"0", true, false},   {"false", true, false},    {"2", false, true},
        {"", false, true},    {"yess", false, true},     {"truetrue", false, true},
        {"o n", false, true}, {"\xc3\xbf", false, true},
    };
    for (const BoolCase& c : bools) {
        bool out = true;  // untouched by a failure
        EXPECT_EQ(String::parse(c.text, out), c.parsed) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }

    char ch = 'z';
    EXPECT_FALSE(String::parse("ab", ch));
    EXPECT_FALSE(String::parse("", ch));
    EXPECT_EQ(ch, 'z');
    EXPECT_TRUE(String::parse("a", ch));
    EXPECT_EQ(ch, 'a');
}

TEST(StringParse, BooleansAndCharacters) {
    checkOtherTargets();
}

// Colours read as one hexadecimal 32-bit value, the "0x" optional, and format back the same.
TEST(StringParse, Colours) {
    struct Case {
        const char* text;
        bool parsed;
        qm::uint32 value;
        const char* warning;
    } cases[] = {
        {"0xFF8000", true, 0xFF8000u, nullptr},
        {"ff8000", true, 0xFF8000u, nullptr},
        {"0x80FF0010", true, 0x80FF0010u, nullptr},
        {"0x1FFFFFFFF", true, 0xFFFFFFFFu, "Narrowed 0x1FFFFFFFF to UInt32 (0xFFFFFFFF)."},
        {"red", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        qm::math::Argb8 argb(7);
        qm::math::ColorRef ref(7);
        bool parsedArgb = false, parsedRef = false;
        const std::string console = consoleOutputOf([&] {
            parsedArgb = String::parse(c.text, argb);
            qm::logNewLine();
            parsedRef = String(c.text).parse(ref);
        });
        EXPECT_EQ(parsedArgb, c.parsed) << c.text;
        EXPECT_EQ(parsedRef, c.parsed) << c.text;
        EXPECT_EQ(argb.value, c.value) << c.text;
        EXPECT_EQ(ref.value, c.value) << c.text;
        const std::string line = c.warning ? std::string("[WARN] ") + c.warning + "\n" : "";
        EXPECT_EQ(console, line + line) << c.text;
    }
    qm::math::Argb8 back;
    EXPECT_TRUE(String::parse(String::format(qm::math::Argb8(0x00ABCDEFu)), back));
    EXPECT_EQ(back.value, 0x00ABCDEFu);
}

std::uint64_t bitsOf(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

void checkRealTable() {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool parsed;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},
        {"0.1", true, 0.1},
        {"-2.5e3", true, -2500.0},
        {"+1.5", true, 1.5},
        {"-.5", true, -0.5},
        {"5.", true, 5.0},
        {"1E2", true, 100.0},
        {"1e+2", true, 100.0},
        {"1.2.3", true, 1.2},  // the longest leading number
        {"1e", true, 1.0},
        {"1-2", true, 1.0},
        {"1e400", true, inf},
        {"-1e400", true, -inf},
        {"123456789e301", true, inf},
        {"0.000001e-400", true, 0.0},
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"4.9e-324", true, std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
        {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
        {"inf", true, inf},
        {"-INF", true, -inf},
        {"00000000000000000000000000000000000001", true, 1.0},
        // Characters outside the number alphabet fail; so does a text without a number.
        {"Infinity", false, 7.0},
        {"1,5", false, 7.0},
        {" 1", false, 7.0},
        {"1 ", false, 7.0},
        {"0x10", false, 7.0},
        {"", false, 7.0},
        {"e", false, 7.0},
        {".", false, 7.0},
        {"-", false, 7.0},
        {"+", false, 7.0},
        {"+-1", false, 7.0},
        {"-.e1", false, 7.0},
        {"i", false, 7.0},
    };
    for (const Case& c : cases) {
        double out = 7.0;
        EXPECT_EQ(String::parse(c.text, out), c.parsed) << c.text;
        EXPECT_EQ(bitsOf(out), bitsOf(c.value)) << c.text << " gave " << out;
    }
    double nan = 0;
    EXPECT_TRUE(String::parse("NaN", nan));
    EXPECT_TRUE(std::isnan(nan));

    float f = 0;
    EXPECT_TRUE(String::parse("0.1", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(String::parse("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(String::parse("-1e-50", f));
    EXPECT_TRUE(f == 0.0f && std::signbit(f));
    EXPECT_TRUE(String::parse("3.4028235e38", f));
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    // Just above the midpoint between 1 and the next float: the nearest float is the upper one.
    // (Rounding to double first would land exactly on the midpoint and then round down to 1.)
    EXPECT_TRUE(String::parse("1.0000000596046447753906258673617379884", f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0x3f800001u);
    f = 2.0f;
    EXPECT_FALSE(String::parse("x", f));
    EXPECT_EQ(f, 2.0f);
}

TEST(StringParse, Reals) {
    checkRealTable();
}

TEST(StringParse, RealsUnderDecimalCommaLocale) {
    QM_USE_DECIMAL_COMMA_LOCALE();
    checkRealTable();
    checkOtherTargets();
}

// format at the precision that holds every significant digit, then parse, gives back the very
// same bits. 24 decimals hold the 17 significant digits of a double from 2^-20 up, and the 9 of
// a float from 2^-40 up.
template <class Real, class Bits>
void checkRoundTrips(int count, int minExponent, int maxExponent) {
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int> exponent(minExponent, maxExponent);
    int failures = 0;
    for (int i = 0; i < count && failures < 10; ++i) {
        const Bits mantissa = Bits(random());
        const Real x = std::ldexp(Real(1) + Real(mantissa) / std::ldexp(Real(1), sizeof(Bits) * 8),
                                  exponent(random)) *
                       (random() & 1 ? -1 : 1);
        const String text = String::format(x, 24);
        Real back = 0;
        if (!String::parse(text, back) || std::bit_cast<Bits>(back) != std::bit_cast<Bits>(x)) {
            ++failures;
            ADD_FAILURE() << text.buf() << " read back as " << back;
        }
    }
}

// The sanitizer's runtime defines it; a weak reference is null in a program without it. Asked at
// run time, not from the compiler, because a tree with the sanitizers may link test objects that
// another tree compiled without them.
extern "C" __attribute__((weak)) int __asan_address_is_poisoned(const volatile void* address);

// Fewer under AddressSanitizer, whose instrumented library runs many times slower.
const int kRoundTrips = &__asan_address_is_poisoned != nullptr ? 200000 : 2000000;

TEST(StringParse, DoublesRoundTripBitForBit) {
    checkRoundTrips<double, std::uint64_t>(kRoundTrips, -20, 120);
    checkRoundTrips<double, std::uint64_t>(kRoundTrips / 20, 120, 1023);
}

TEST(StringParse, FloatsRoundTripBitForBit) {
    checkRoundTrips<float, std::uint32_t>(kRoundTrips, -40, 127);
}

TEST(StringParse, ExtractionParsesTheWholeTextWithoutConsumingIt) {
    const String number("42");
    int a = 1;
    qm::int64 b = 1;
    const String& result = number >> a >> b;
    EXPECT_EQ(&result, &number);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);

    int c = 5;
    EXPECT_EQ(String("42a") >> c, "42a");
    EXPECT_EQ(c, 0);

    double d = 3.0;
    String("x") >> d;
    EXPECT_EQ(d, 3.0);
    bool flag = false;
    String("on") >> flag;
    EXPECT_TRUE(flag);
    String copy;
    number >> copy;
    EXPECT_EQ(copy.buf(), number.buf());
}

}  // namespace

/*
 * Pins down how String treats UTF-8: validation, replacement of invalid bytes, reversal,
 * conversion to and from UTF-16 and UTF-32, and case mapping. Most tests walk a table of inputs
 * and expected bytes and print the input when a row fails. Expected texts are spelled as byte
 * escapes, so the results do not depend on the encoding of the source. The same rule returns in
 * several tests: an invalid byte turns into U+FFFD, written EF BF BD, wherever a text is decoded,
 * while byte-wise and ASCII-only operations leave it alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corelib/string.h"

namespace {

using qm::String;

// Takes the length from len(), so a comparison covers the whole stored text and a failure prints
// raw bytes rather than a String.
std::string bytes(const String& s) {
    return std::string(s.buf(), s.len());
}

TEST(StringUnicode, Validation) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"a\xC3\xA9\xE2\x82\xAC", true},  // a é €
        {"\xF0\x9F\x98\x80", true},       // U+1F600
        {"\x80", false},                  // lone continuation byte
        {"\xC0\x80", false},              // overlong NUL
        {"\xE0\x80\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},          // surrogate U+D800
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF5\x80\x80\x80", false},      // lead byte out of range
        {"ab\xE2\x82", false},            // truncated three-byte sequence
        {"\xFF", false},
    };
    // One bad sequence fails the whole text: in "ab\xE2\x82" the two good letters in front do not
    // help.
    for (const Case& c : cases) EXPECT_EQ(String(c.text).isValidUtf8(), c.valid) << c.text;
}

// The replacement goes byte by byte, not sequence by sequence: the encoded surrogate ED A0 80
// gives three U+FFFD, and the cut-off E2 82 gives two.
TEST(StringUnicode, EveryInvalidByteBecomesOneReplacementCharacter) {
    struct Case {
        const char* text;
        const char* cleaned;
        qm::uint64 codePoints;
    } cases[] = {
        {"", "", 0},
        {"a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9\xE2\x82\xAC", 3},
        {"a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"\xC0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBDx", 3},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80\xEF\xBF\xBD", 2},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        EXPECT_EQ(bytes(text.cleanUtf8()), c.cleaned) << c.text;
        EXPECT_TRUE(text.cleanUtf8().isValidUtf8());
        // Asked of the uncleaned text: ulen() must count an invalid byte as the one character that
        // cleanUtf8() would put there.
        EXPECT_EQ(text.ulen(), c.codePoints) << c.text;
    }
}

TEST(StringUnicode, Reverse) {
    const String ae("a\xC3\xA9");
    // The literals are split because a hex escape swallows the hex digits after it: in "\xA9a" the
    // letter would become part of the escape.
    EXPECT_EQ(bytes(ae.reverse(false)),
              "\xC3\xA9"
              "a");
    // Byte order splits the two-byte character, so the result is deliberately not valid UTF-8.
    EXPECT_EQ(bytes(ae.reverse(true)),
              "\xA9\xC3"
              "a");
    EXPECT_TRUE(String().reverse(false).isEmpty());
    EXPECT_TRUE(String().reverse(true).isEmpty());
    // An invalid byte is replaced before it moves.
    EXPECT_EQ(bytes(String("a\x80"
                           "b")
                        .reverse(false)),
              "b\xEF\xBF\xBD"
              "a");
}

TEST(StringUnicode, RemoveUtf8Bom) {
    EXPECT_EQ(String("\xEF\xBB\xBF"
                     "a")
                  .removeUtf8Bom(),
              "a");
    // A mark that follows other text is content and has to stay.
    EXPECT_EQ(String("a\xEF\xBB\xBF").removeUtf8Bom(), "a\xEF\xBB\xBF");
    // Repeated marks at the start go in one call.
    EXPECT_EQ(String("\xEF\xBB\xBF\xEF\xBB\xBF"
                     "a")
                  .removeUtf8Bom(),
              "a");
}

TEST(StringUnicode, FromUtf16) {
    struct Case {
        std::vector<unsigned short> units;  // without the terminator
        const char* utf8;
    } cases[] = {
        {{}, ""},
        {{0x61, 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // surrogate pair
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {{0xDE00, 0x41},
         "\xEF\xBF\xBD"
         "A"},  // lone low surrogate
        {{0xD83D, 0x41},
         "\xEF\xBF\xBD"
         "A"},                                                       // high without low
        {{0x41, 0xD83D}, "A\xEF\xBF\xBD"},                           // high at the end
        {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
    };
    for (const Case& c : cases) {
        // The table rows are const and hold no terminator, so a copy gets the 0 at which the
        // constructor stops. The empty row thereby becomes a lone 0 and not a null pointer.
        std::vector<unsigned short> units = c.units;
        units.push_back(0);
        EXPECT_EQ(bytes(String(units.data())), c.utf8);
    }
    // The cast selects the UTF-16 constructor for a null argument.
    EXPECT_TRUE(String(static_cast<const unsigned short*>(nullptr)).isEmpty());
}

// The values sit on the edges of the encoding: 0x7FF is the last to fit two bytes, 0x800 the first
// to need three, 0x10FFFF the last code point, and 0xD7FF and 0xE000 the neighbours of the
// surrogate range.
TEST(StringUnicode, FromUtf32) {
    struct Case {
        std::vector<unsigned int> values;
        const char* utf8;
    } cases[] = {
        {{}, ""},
        {{0x61, 0x7FF, 0x800, 0xFFFF}, "a\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0x1F600, 0x10FFFF}, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {{0x110000}, "\xEF\xBF\xBD"},
        // Surrogate values are no code points: once written as ED A0 80, which isValidUtf8
        // itself rejects.
        {{0xD800}, "\xEF\xBF\xBD"},
        {{0x41, 0xDBFF, 0xDC00, 0xDFFF, 0x42},
         "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "B"},
        {{0xD7FF, 0xE000}, "\xED\x9F\xBF\xEE\x80\x80"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned int> values = c.values;
        values.push_back(0);
        const String fromPointer(values.data());
        EXPECT_EQ(bytes(fromPointer), c.utf8);
        // Even values that are no code points must give text that String itself accepts.
        EXPECT_TRUE(fromPointer.isValidUtf8()) << c.utf8;

        // The size includes the 0 pushed above, so the buffer carries its terminator and must
        // convert to the same text as the raw pointer.
        String::Utf32 buffer(values.size());
        std::copy(values.begin(), values.end(), buffer.buf());
        EXPECT_EQ(bytes(String(buffer)), c.utf8);
    }
    EXPECT_TRUE(String(static_cast<const unsigned int*>(nullptr)).isEmpty());
}

TEST(StringUnicode, ToUtf16AndUtf32) {
    struct Case {
        const char* utf8;
        std::vector<unsigned short> utf16;  // terminator included
        std::vector<unsigned int> utf32;
    } cases[] = {
        {"", {0}, {0}},
        {"a", {0x61, 0}, {0x61, 0}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC, 0}, {0xE9, 0x20AC, 0}},
        {"\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, 0x21, 0}, {0x1F600, 0x21, 0}},
        {"a\xE2\x82", {0x61, 0xFFFD, 0xFFFD, 0}, {0x61, 0xFFFD, 0xFFFD, 0}},
    };
    for (const Case& c : cases) {
        const String text(c.utf8);
        const String::Utf16 utf16 = text.toUtf16();
        // A fatal check, because the loop below indexes the expected vector up to utf16.len(). The
        // lengths differ by encoding: U+1F600 followed by "!" takes four UTF-16 units but three
        // UTF-32 units, terminator included.
        ASSERT_EQ(utf16.len(), c.utf16.size()) << c.utf8;
        for (qm::uint64 i = 0; i < utf16.len(); ++i) EXPECT_EQ(utf16[i], c.utf16[i]);
        const String::Utf32 utf32 = text.toUtf32();
        ASSERT_EQ(utf32.len(), c.utf32.size()) << c.utf8;
        for (qm::uint64 i = 0; i < utf32.len(); ++i) EXPECT_EQ(utf32[i], c.utf32[i]);

        // Sizing call, then a copy into the caller's buffer.
        std::vector<unsigned short> out16(text.toUtf16(nullptr), 0xFFFF);
        // The 0xFFFF filling makes a missed write visible: had the terminator not been copied, the
        // last unit would still differ from 0.
        EXPECT_EQ(text.toUtf16(out16.data()), c.utf16.size());
        EXPECT_EQ(out16, c.utf16);
        std::vector<unsigned int> out32(text.toUtf32(nullptr), 0xFFFF);
        EXPECT_EQ(text.toUtf32(out32.data()), c.utf32.size());
        EXPECT_EQ(out32, c.utf32);

        // Round trip through the buffers (invalid bytes stay replaced).
        EXPECT_EQ(String(utf16), text.cleanUtf8());
        // Comparing with the cleaned text and not with the original lets the row with a truncated
        // sequence pass too.
        EXPECT_EQ(String(utf32), text.cleanUtf8());
    }
}

TEST(StringUnicode, SizedBuffersAreWritableAndShared) {
    String::Utf16 units(qm::uint64(3));
    ASSERT_EQ(units.len(), 3u);
    // A sized buffer starts zeroed, so it reads as empty text until it is written to.
    for (qm::uint64 i = 0; i < 3; ++i) EXPECT_EQ(units[i], 0);
    // Made before the writes on purpose: seeing 'h' through the copy proves that both handles use
    // one buffer.
    String::Utf16 copy = units;
    units.buf()[0] = 'h';
    units.buf()[1] = 'i';
    EXPECT_EQ(copy[0], 'h');
    // Two of the three units were written; the third is still 0 and ends the text.
    EXPECT_EQ(String(copy), "hi");

    // Zero units means no storage at all, not even a terminator, so converting it has to cope with
    // a null pointer.
    const String::Utf32 none(qm::uint64(0));
    EXPECT_EQ(none.buf(), nullptr);
    EXPECT_EQ(none.len(), 0u);
    EXPECT_TRUE(String(none).isEmpty());
    EXPECT_TRUE(String(String::Utf16(0)).isEmpty());
}

TEST(StringUnicode, CaseMapping) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
        // With the ASCII-only flag just A-Z and a-z change and other bytes pass through, so
        // "x\x80" becomes "X\x80". The full mapping decodes the text and therefore yields U+FFFD
        // for the same byte.
        const char* lowerAscii;
        const char* upperAscii;
    } cases[] = {
        {"", "", "", "", ""},
        {"\xC3\x80"
         "B",
         "\xC3\xA0"
         "b",
         "\xC3\x80"
         "B",
         "\xC3\x80"
         "b",
         "\xC3\x80"
         "B"},  // ÀB
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9",
         "\xC3\xA9T\xC3\xA9"},  // été
        {"\xCE\xA3\xCF\x83", "\xCF\x83\xCF\x83", "\xCE\xA3\xCE\xA3", "\xCE\xA3\xCF\x83",
         "\xCE\xA3\xCF\x83"},  // Σσ
        {"a1 Z", "a1 z", "A1 Z", "a1 z", "A1 Z"},
        {"x\x80", "x\xEF\xBF\xBD", "X\xEF\xBF\xBD", "x\x80", "X\x80"},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        EXPECT_EQ(bytes(text.toLower(false)), c.lower) << c.text;
        EXPECT_EQ(bytes(text.toUpper(false)), c.upper) << c.text;
        EXPECT_EQ(bytes(text.toLower(true)), c.lowerAscii) << c.text;
        EXPECT_EQ(bytes(text.toUpper(true)), c.upperAscii) << c.text;
    }
    // One code point in, one out: German sharp s has no single upper-case code point.
    const String sharp(
        "stra\xC3\x9F"
        "e");
    // "straße" has six code points and must keep six; the spelling with SS would make seven.
    EXPECT_EQ(sharp.toUpper(false).ulen(), sharp.ulen());
}

TEST(StringUnicode, CapitalizeFirstCharacter) {
    const String elan("\xC3\xA9lan");
    // The first character is not an ASCII letter, so the ASCII-only call changes nothing.
    EXPECT_EQ(elan.capitalized(true), elan);
    EXPECT_EQ(bytes(elan.capitalized(false)), "\xC3\x89lan");
    EXPECT_EQ(String("ABC").uncapitalized(true), "aBC");
    EXPECT_EQ(bytes(String("\xC3\x89LAN").uncapitalized(false)), "\xC3\xA9LAN");
    // Only the first character changes case, yet the invalid byte after it is replaced as well,
    // because the full mapping decodes the rest of the text.
    EXPECT_EQ(bytes(String("a\x80").capitalized(false)), "A\xEF\xBF\xBD");
    EXPECT_TRUE(String().capitalized(false).isEmpty());
}

// A capital after a lower-case letter starts a new word, so "fooBar" splits while "ABC" stays
// whole. Two spaces shrink to one, and a single-letter first word keeps its case: "a b" gives "a
// B" as a title.
TEST(StringUnicode, TitleAndSentenceCase) {
    struct Case {
        const char* text;
        const char* title;
        const char* sentence;
    } cases[] = {
        {"", "", ""},
        {"helloWorld", "Hello World", "Hello World"},
        {"big red ball", "Big Red Ball", "Big red ball"},
        {"a b", "a B", "a b"},
        {"x  y", "x Y", "x y"},
        {"fooBar baz", "Foo Bar Baz", "Foo Bar baz"},
        {"ABC def", "ABC Def", "ABC def"},
        {"a", "a", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).titleCased(), c.title) << c.text;
        EXPECT_EQ(String(c.text).sentenceCased(), c.sentence) << c.text;
    }
}

TEST(StringUnicode, CodePointCase) {
    EXPECT_EQ(String::toLower(0xC0u), 0xE0u);
    EXPECT_EQ(String::toUpper(0xE0u), 0xC0u);
    // A value above the last code point comes back unchanged.
    EXPECT_EQ(String::toUpper(0x110000u), 0x110000u);
    // A character without case counts as lower and as upper, so neither test alone proves that it
    // is a letter.
    EXPECT_TRUE(String::isLower(unsigned('7')));
    EXPECT_TRUE(String::isUpper(unsigned('7')));
    EXPECT_TRUE(String::isLower(0xE0u));
    EXPECT_FALSE(String::isUpper(0xE0u));
    EXPECT_EQ(String::toLower('Q'), 'q');
    // The char overload maps ASCII only: byte E9 stays as it is, although the code point U+00E9
    // has an upper-case form.
    EXPECT_EQ(String::toUpper('\xE9'), '\xE9');
}

}  // namespace

/*
 * Checks the tape writer and reader against the JSON text parser: a tree is parsed from text,
 * written as a tape, read back and compared with the original. The comparison is stricter than the
 * JSON library's own equality, since kinds and the bits of floating-point numbers must match too.
 * The tests cover the built-in document, small documents with the various kinds of values, and
 * tapes altered or cut short, which must be refused. A tape records the length of its text, so the
 * length given to the reader has to equal the one given to the writer.
 */
#include "sdk/defs/vnf_tape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nodes/core_defs.h"
#include "sdk/defs/core_defs_text.h"
#include "sdk/defs/vnf_tape_format.h"

namespace qm::vessa_sdk::impl {
namespace {

// Equal trees of equal kinds: the reader's == takes 1 as unsigned and as signed for one value,
// and 0.0 for -0.0.
::testing::AssertionResult sameTree(const VnfJson& read, const VnfJson& expected,
                                    const std::string& at = "root") {
    // Comes first because the branches below look only at the kind of `read` and rely on
    // `expected` having the same one.
    if (read.type() != expected.type())
        return ::testing::AssertionFailure()
               << at << ": " << read.type_name() << " instead of " << expected.type_name();
    if (read.is_number_float()) {
        const double a = read.get<double>();
        const double b = expected.get<double>();
        // Compares the bits, so -0.0 does not pass for 0.0.
        if (std::memcmp(&a, &b, sizeof(double)) != 0)
            return ::testing::AssertionFailure() << at << ": " << a << " instead of " << b;
        return ::testing::AssertionSuccess();
    }
    // Null, booleans, integers and strings are left here; with the kinds already equal, the
    // library's comparison is enough.
    if (!read.is_structured()) {
        if (read != expected)
            return ::testing::AssertionFailure()
                   << at << ": " << read.dump() << " instead of " << expected.dump();
        return ::testing::AssertionSuccess();
    }
    // The loop below advances `a` without testing for its end, so the sizes must agree before it
    // starts.
    if (read.size() != expected.size())
        return ::testing::AssertionFailure()
               << at << ": " << read.size() << " members instead of " << expected.size();
    auto a = read.items().begin();
    // items() gives an array's elements their index as key, so one loop serves arrays and objects.
    // The path grows on the way down: the first number under "r" is "root.r.0".
    for (const auto& b : expected.items()) {
        if (a.key() != b.key())
            return ::testing::AssertionFailure()
                   << at << ": key " << a.key() << " instead of " << b.key();
        auto member = sameTree(a.value(), b.value(), at + "." + b.key());
        if (!member) return member;
        ++a;
    }
    return ::testing::AssertionSuccess();
}

// `textLength` is only recorded in the tape, so it need not be the real length of any text; the
// tests below pass 42 or 10.
std::vector<unsigned char> tapeOf(const VnfJson& document, uint64 textLength) {
    const std::string bytes = vnf_tape::writeTape(document, textLength);
    return {bytes.begin(), bytes.end()};
}

bool readsTape(const std::vector<unsigned char>& tape, uint64 textLength, VnfJson& document) {
    return readVnfTape({tape.data(), tape.size()}, textLength, document);
}

TEST(VnfTape, TheBuiltInTapeHoldsTheTreeOfTheBuiltInText) {
    const String text = coreDefsText();
    // The last two arguments make malformed text throw and let the parser skip comments in the
    // document.
    const VnfJson parsed = VnfJson::parse(text.buf(), text.buf() + text.len(), nullptr, true, true);
    const ds::Vector<unsigned char>& tape = coreDefsTape();
    VnfJson read;
    ASSERT_TRUE(readVnfTape({tape.data(), tape.size()}, text.len(), read));
    // The length check cannot tell two texts of equal length apart; comparing the trees can.
    EXPECT_TRUE(sameTree(read, parsed));
}

TEST(VnfTape, EveryKindOfValueComesBackAsItWasParsed) {
    // The numbers sit at the edges of their kinds: 2^64 - 1 fits only unsigned, -2^63 is the
    // lowest signed value, and "-0" is parsed as a signed integer while "0" is unsigned.
    // 16777217.0 is 2^24 + 1, which single precision cannot hold.
    const char* const documents[] = {
        "{}",
        "[]",
        "null",
        R"({"b": true, "a": false, "n": null})",
        R"({"u": 18446744073709551615, "i": -9223372036854775808, "zero": 0, "minusZero": -0})",
        R"({"r": [0.1, -0.0, 1e300, -2.5e-310, 3.0, 16777217.0]})",
        R"({"text": "tab\t quote\" slash\\ \u00e9\u20ac \ud83d\ude00", "": ""})",
        // Keys in byte order, bytes above 0x7f after every ASCII letter.
        R"({"\u00e9": 1, "Z": 2, "a": 3, "aa": {"x": [[], {}, [[[1]]]]}})",
        R"([{"inputs": {"fov": {"type": "real", "min": 1, "max": 179.5}}}, "x", 7])",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        const VnfJson parsed = VnfJson::parse(text);
        VnfJson read;
        ASSERT_TRUE(readsTape(tapeOf(parsed, 42), 42, read));
        EXPECT_TRUE(sameTree(read, parsed));
    }
}

// Every way a tape can be damaged or not match its text is refused with a null document, and
// no count is believed beyond the bytes left.
TEST(VnfTape, DamagedOrMismatchedTapesAreRefused) {
    const VnfJson document = VnfJson::parse(R"({"a": [1, -2, 0.5, "x", null, true], "b": {}})");
    const std::vector<unsigned char> good = tapeOf(document, 10);
    // Eight bytes of magic and eight of text length, so the root's kind byte is at offset 16, its
    // count at 17 and the first key's length at 18.
    const uint64 header = sizeof(vnf_tape::kMagic) + sizeof(uint64);
    const auto withByte = [&](uint64 at, unsigned char byte) {
        std::vector<unsigned char> tape = good;
        tape[at] = byte;
        return tape;
    };
    // The one-byte count or length at `at` replaced with the bytes given.
    const auto withCount = [&](uint64 at, std::vector<unsigned char> count) {
        // Exactly one byte is taken out, which fits the two places used: the root's count 2 and
        // the key length 1 each take one byte.
        std::vector<unsigned char> tape = good;
        tape.erase(tape.begin() + std::ptrdiff_t(at));
        tape.insert(tape.begin() + std::ptrdiff_t(at), count.begin(), count.end());
        return tape;
    };
    // Uses the writer's own encoding, so the number is well formed and only its size is wrong:
    // 0xffffffff becomes ff ff ff ff 0f.
    const auto encoded = [](uint32 count) {
        std::string bytes;
        vnf_tape::appendCount(bytes, count);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    };
    // The root object's count follows its kind byte; its first key's length follows that.
    const uint64 rootCount = header + 1;
    const uint64 firstKey = rootCount + 1;
    // The reader accepts 256 arrays inside one another and refuses the next, so 300 are beyond its
    // limit. The recorded length 10 matches the case, leaving the depth as the reason.
    const std::vector<unsigned char> deep = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) text += "[";
        for (int i = 0; i < 300; ++i) text += "]";
        return tapeOf(VnfJson::parse(text), 10);
    }();
    const std::vector<unsigned char> unordered = [&] {
        std::vector<unsigned char> tape = good;
        // Renames "a" to "c", which then comes before "b".
        tape[firstKey + 1] = 'c';
        return tape;
    }();
    const std::vector<unsigned char> extra = [&] {
        std::vector<unsigned char> tape = good;
        // A zero byte is a complete null value by itself, but the reader must have no bytes left
        // after the root.
        tape.push_back(0);
        return tape;
    }();
    // In the five-byte count the last byte 0x1f sets bit 32, one bit too many. The six-byte count
    // spells 2, the correct number, and is refused for its length alone.
    const struct {
        const char* what;
        std::vector<unsigned char> tape;
        uint64 textLength;
    } cases[] = {
        {"empty", {}, 10},
        {"another magic", withByte(0, 'X'), 10},
        {"made from another text", good, 11},
        {"unknown kind", withByte(header, 9), 10},
        {"count beyond the bytes", withCount(rootCount, encoded(0xffffffffu)), 10},
        {"key length beyond the bytes", withCount(firstKey, encoded(0x7fffffffu)), 10},
        {"count beyond 32 bits", withCount(rootCount, {0xff, 0xff, 0xff, 0xff, 0x1f}), 10},
        {"count of six bytes", withCount(rootCount, {0x82, 0x80, 0x80, 0x80, 0x80, 0x00}), 10},
        {"keys out of order", unordered, 10},
        {"a key repeated", withByte(firstKey + 1, 'b'), 10},
        {"a byte after the root", extra, 10},
        {"nested too deep", deep, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as an object, so that finding null afterwards shows the reader cleared it.
        VnfJson read = VnfJson::object();
        EXPECT_FALSE(readsTape(c.tape, c.textLength, read));
        EXPECT_TRUE(read.is_null());
    }
    VnfJson read;
    // The unaltered tape must be read with the same length, or the refusals above would prove
    // nothing about the damage.
    ASSERT_TRUE(readsTape(good, 10, read));
    EXPECT_TRUE(sameTree(read, document));
    // Tries every shorter length from zero up; the full size is left out because that tape is
    // whole.
    for (uint64 size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(readsTape(cut, 10, read));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

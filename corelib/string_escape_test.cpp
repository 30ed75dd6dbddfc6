/*
 * Checks the escapes, comment removal and C identifiers of qm::String against tables of literal
 * texts and results. The two escape tables run in both directions, so their rows also pin the
 * round trip. Comment removal is checked byte for byte, then by handing a stripped definition to a
 * real JSON parser. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "corelib/string.h"

namespace {

using qm::String;

// Takes the length from len(), so a stored length that disagrees with the text fails the
// comparison.
std::string bytes(const String& s) {
    return std::string(s.buf(), s.len());
}

TEST(StringEscape, BackslashEscapes) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"\\\"", "\\\\\\\""},
        {"line\nbreak\t", "line\nbreak\t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).escape(), c.escaped) << c.text;
        EXPECT_EQ(String(c.escaped).unescape(), c.text) << c.escaped;
    }
    // Other backslashes, and one at the very end, stay with their character.
    EXPECT_EQ(String("a\\nb\\").unescape(), "a\\nb\\");
    // An escaped backslash does not escape what follows it.
    EXPECT_EQ(String("\\\\\\\\\"").unescape(), "\\\\\"");
}

// Without nonPrintable a tab and UTF-8 bytes pass through; with it, bytes outside 0x20 to 0x7E are
// escaped, so ~ stays and 0x7F does not. The backslash is itself escaped, which keeps the way back
// unambiguous.
TEST(StringEscape, HexEscapes) {
    struct Case {
        const char* text;
        bool nonPrintable;
        const char* escaped;
    } cases[] = {
        {"a\tb", false, "a\tb"},
        {"a\tb", true, "a\\x09b"},
        {"\n\r\"\\", false, "\\x0A\\x0D\\x22\\x5C"},
        {"\xC3\xA9~\x7F", true, "\\xC3\\xA9~\\x7F"},
        {"\xC3\xA9", false, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).escapeHex(c.nonPrintable, false), c.escaped) << c.text;
        EXPECT_EQ(String(c.escaped).unescapeHex(), c.text) << c.escaped;
    }
    // One-way rows. A \x without two hex digits turns its backslash into X and keeps the rest: \x4
    // gives Xx4. A decoded zero byte ends the text.
    struct Decode {
        const char* text;
        const char* decoded;
    } decodes[] = {
        {"\\x41\\x62", "Ab"}, {"\\x4a\\x4A", "JJ"}, {"ab\\x", "abXx"},  {"\\xZZ", "XxZZ"},
        {"\\x4", "Xx4"},      {"a\\x00b", "a"},     {"\\n\\", "\\n\\"},
    };
    for (const Decode& d : decodes) EXPECT_EQ(String(d.text).unescapeHex(), d.decoded) << d.text;
}

// A line comment stops before its line break, so \r\n survives. Inside a literal, \r\n counts as
// one break, while a lone \r or \n counts as one each.
TEST(StringEscape, StripComments) {
    struct Case {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"", ""},
        {"a // note\nb", "a \nb"},
        {"a // note\r\nb", "a \r\nb"},
        {"/*/x", "x"},
        {"a/* one\ntwo */b", "ab"},
        {"a /* open", "a "},
        {"a / b", "a / b"},
        {"// \"quote\nx", "\nx"},
        {"\"http://x\" // c", "\"http://x\" "},
        {"\"a/*b*/c\"", "\"a/*b*/c\""},
        {"\"two\r\nlines\nhere\rend\"", "\"two\\nlines\\nhere\\nend\""},
        {"\"tab\there\"", "\"tab here\""},
        {"\"open", "\"open"},
        // Non-ASCII text and escaped quotes inside literals stay as they were.
        {"\"caf\xC3\xA9 \xE2\x82\xAC\"", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
        {"\"say \\\"hi\\\" // no\" // yes", "\"say \\\"hi\\\" // no\" "},
        {"\"back\\\\\" /* c */", "\"back\\\\\" "},
        // Outside literals no byte is replaced.
        {"\t\xC3\xA9", "\t\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes(String(c.text).stripComments()), c.stripped) << c.text;
}

// JSON forbids raw line breaks in strings, so "help" parses only because stripping rewrites its
// break as \n.
TEST(StringEscape, StrippedNodeDefinitionIsJson) {
    const String text = R"({
    // node type
    "name": "mix",          /* shown in menus */
    "label": "M\u00e9lange caf\u00e9 \"quoted\" // not a comment",
    "help": "first line
second line",
    "path": "C:\\nodes\\mix",
    "inputs": [ /* none yet */ ],
    "weight": 0.5 // default
})";
    // The raw string above holds the escapes literally; add real non-ASCII text as well.
    const String withUtf8 = text.replace("M\\u00e9lange", "M\xC3\xA9lange");
    const nlohmann::json doc = nlohmann::json::parse(bytes(withUtf8.stripComments()));
    EXPECT_EQ(doc["name"], "mix");
    EXPECT_EQ(doc["label"], "M\xC3\xA9lange caf\xC3\xA9 \"quoted\" // not a comment");
    EXPECT_EQ(doc["help"], "first line\nsecond line");
    EXPECT_EQ(doc["path"], "C:\\nodes\\mix");
    EXPECT_TRUE(doc["inputs"].is_array());
    EXPECT_TRUE(doc["inputs"].empty());
    EXPECT_DOUBLE_EQ(doc["weight"].get<double>(), 0.5);
}

TEST(StringEscape, SimpleCIdentifiers) {
    struct Case {
        const char* text;
        bool simple;
    } cases[] = {
        {"", false}, {"1a", false}, {"a-b", false}, {"\xC3\xA9", false},
        {"_", true}, {"a1", true},  {"A_b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).isSimpleCID(), c.simple) << c.text;
        EXPECT_EQ(String::isSimpleCID(c.text), c.simple) << c.text;
    }
    EXPECT_FALSE(String::isSimpleCID(nullptr));

    // An empty text takes the fallback, which is converted too: "9" gives "_9". Replacement works
    // per byte, so the two-byte é becomes two underscores.
    struct Conversion {
        const char* text;
        const char* fallback;
        const char* cid;
    } conversions[] = {
        {"", "", "unnamed"},
        {"", "9", "_9"},
        {"", "ok", "ok"},
        {"my-node", "", "my_node"},
        {"3d model", "", "_3d_model"},
        {"caf\xC3\xA9", "", "caf__"},
        {"keep_me", "x", "keep_me"},
    };
    for (const Conversion& c : conversions)
        EXPECT_EQ(String(c.text).toSimpleCID(c.fallback), c.cid) << c.text;
}

}  // namespace

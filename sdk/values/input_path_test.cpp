/*
 * Tests how path text is split into elements, what is logged on the way and how elements are taken
 * out again. Parsed paths are copied into a simple local struct, so a whole path can be compared
 * with one expected list and printed when it differs. Codes and indices are written as bare
 * numbers, which means a changed constant in InputPath shows up here as a failure.
 */
#include "sdk/values/input_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::impl::InputPath;

// A stand-alone copy of one parsed element, built from standard types that can be written directly
// in the tables below.
struct Element {
    std::string name;
    int code;
    long long index;
    // Comparing whole vectors with EXPECT_EQ relies on this operator.
    bool operator==(const Element&) const = default;
};

// GoogleTest finds this function through its argument's namespace, so it has to stay in the same
// namespace as Element. Without it a mismatch would not be printed in this readable form.
void PrintTo(const Element& e, std::ostream* os) {
    *os << "(" << e.name << ", " << e.code << ", " << e.index << ")";
}

// The names are copied, so the list stays valid when the path is changed later.
std::vector<Element> elementsOf(const InputPath& path) {
    std::vector<Element> out;
    for (qm::uint64 i = 0; i < path.count(); ++i)
        out.push_back({path[i].name.buf(), path[i].code, path[i].index});
    return out;
}

// The log quotes the full path, not just the bracketed part, and ends with a newline; the
// comparison is exact.
std::string errorLine(const char* path) {
    return std::string("[ERROR] Invalid element index in path: ") + path + "\n";
}

// In "node.input[3].member", "node" is the leading name (1), "input" stops at "[" (4), "[3]" is
// followed by "." (3) and "member" ends the text (2). Code 2 does not prove that an element is the
// final one: in "a[7]x" the index has it too, although "x" follows. In "a[[3]" the second "["
// stands at the start of a segment, so it stays in the name, and the number is read after the
// brackets are trimmed.
TEST(InputPath, ParsesEveryShapeOfPathText) {
    struct Case {
        const char* text;
        std::vector<Element> elements;
        bool logsBadIndex;
    } cases[] = {
        {"node.input[3].member",
         {{"node", 1, -1}, {"input", 4, -1}, {"[3]", 3, 3}, {"member", 2, -1}},
         false},
        {"node.input", {{"node", 1, -1}, {"input", 2, -1}}, false},
        {"input", {{"input", 2, -1}}, false},
        {"", {}, false},
        {"list[*]", {{"list", 1, -1}, {"[*]", 2, -2}}, false},
        {"a[*].b[*]", {{"a", 1, -1}, {"[*]", 3, -2}, {"b", 4, -1}, {"[*]", 2, -2}}, false},
        {"a.b[x]", {{"a", 1, -1}, {"b", 4, -1}, {"[x]", 2, -3}}, true},
        // A trailing separator adds nothing; a doubled one stays in the next name.
        {"node.", {{"node", 1, -1}}, false},
        {"a..b", {{"a", 1, -1}, {".b", 2, -1}}, false},
        // An index right after an index reaches back over the first one's "]".
        {"a[1][2]", {{"a", 1, -1}, {"[1]", 2, 1}, {"][2]", 2, -3}}, true},
        // Nothing stands before a leading "[", so the bracketed text is empty.
        {"[0].x", {{"", 3, -3}, {"x", 2, -1}}, true},
        // No element lies before the first, and none past int64's range: such indices are
        // unreadable, not "[*]" or a name (which -2 and -1 would read as).
        {"a[-2].b", {{"a", 1, -1}, {"[-2]", 3, -3}, {"b", 2, -1}}, true},
        {"a[-5]", {{"a", 1, -1}, {"[-5]", 2, -3}}, true},
        {"a[-0]", {{"a", 1, -1}, {"[-0]", 2, 0}}, false},
        {"a[9223372036854775808]", {{"a", 1, -1}, {"[9223372036854775808]", 2, -3}}, true},
        {"a[18446744073709551614]", {{"a", 1, -1}, {"[18446744073709551614]", 2, -3}}, true},
        {"a[18446744073709551615]", {{"a", 1, -1}, {"[18446744073709551615]", 2, -3}}, true},
        {"a.b[99999999999999999999]",
         {{"a", 1, -1}, {"b", 4, -1}, {"[99999999999999999999]", 2, -3}},
         true},
        // Numbers the general reading takes (a sign, suffix letters) are held to the same range:
        // narrowed, they would wrap to another position.
        {"a[-18446744073709551616]", {{"a", 1, -1}, {"[-18446744073709551616]", 2, -3}}, true},
        {"a[-18446744073709551615]", {{"a", 1, -1}, {"[-18446744073709551615]", 2, -3}}, true},
        {"a[99999999999999999999L]", {{"a", 1, -1}, {"[99999999999999999999L]", 2, -3}}, true},
        {"a[9223372036854775808u]", {{"a", 1, -1}, {"[9223372036854775808u]", 2, -3}}, true},
        {"a[-1L]", {{"a", 1, -1}, {"[-1L]", 2, -3}}, true},
        {"a[3L]", {{"a", 1, -1}, {"[3L]", 2, 3}}, false},
        {"a[-0u]", {{"a", 1, -1}, {"[-0u]", 2, 0}}, false},
        {"a[9223372036854775807LL]",
         {{"a", 1, -1}, {"[9223372036854775807LL]", 2, 9223372036854775807}},
         false},
        {"a[0x0000000000000010]", {{"a", 1, -1}, {"[0x0000000000000010]", 2, 16}}, false},
        {"a[000000000000000000000000007]",
         {{"a", 1, -1}, {"[000000000000000000000000007]", 2, 7}},
         false},
        {"a[]", {{"a", 1, -1}, {"[]", 2, -3}}, true},
        {"a[7]x", {{"a", 1, -1}, {"[7]", 2, 7}, {"x", 2, -1}}, false},
        {"a.b.c.d", {{"a", 1, -1}, {"b", 3, -1}, {"c", 3, -1}, {"d", 2, -1}}, false},
        // Indices read digit by digit agree with the general reading at every length.
        {"a[007]", {{"a", 1, -1}, {"[007]", 2, 7}}, false},
        {"a[123456789012345678]",
         {{"a", 1, -1}, {"[123456789012345678]", 2, 123456789012345678}},
         false},
        {"a[9223372036854775807]",
         {{"a", 1, -1}, {"[9223372036854775807]", 2, 9223372036854775807}},
         false},
        {"a[+3]", {{"a", 1, -1}, {"[+3]", 2, -3}}, true},
        {"a[ 3]", {{"a", 1, -1}, {"[ 3]", 2, -3}}, true},
        {"a[3 ]", {{"a", 1, -1}, {"[3 ]", 2, -3}}, true},
        {"a[[3]", {{"a", 1, -1}, {"[[3]", 2, 3}}, false},
        {"m[12].n[0].o",
         {{"m", 1, -1}, {"[12]", 3, 12}, {"n", 4, -1}, {"[0]", 3, 0}, {"o", 2, -1}},
         false},
    };
    // The table mixes readable and unreadable indices; an unreadable one still yields an element,
    // with index -3, and parsing goes on after it.
    for (const Case& c : cases) {
        // Adds the path text to failure messages, which otherwise would not say which row failed.
        SCOPED_TRACE(c.text);
        // Declared outside the lambda so that the result outlives the captured call.
        InputPath path;
        const std::string log = consoleOutputOf([&] { path = InputPath::parse(c.text); });
        EXPECT_EQ(elementsOf(path), c.elements);
        // Comparing the full output also proves that a good path logs nothing and a bad index is
        // logged once.
        EXPECT_EQ(log, c.logsBadIndex ? errorLine(c.text) : "");
    }
}

TEST(InputPath, IsLastMarksOnlyTheFinalElement) {
    const InputPath path = InputPath::parse("a.b[2]");
    ASSERT_EQ(path.count(), 3u);
    EXPECT_FALSE(path.isLast(0));
    EXPECT_FALSE(path.isLast(1));
    EXPECT_TRUE(path.isLast(2));
    // One past the end is not last either: 3 + 1 is compared with a count of 3.
    EXPECT_FALSE(path.isLast(3));
    // With no elements the test is 0 + 1 == 0, so an empty path has no last element, and no
    // subtraction can wrap below zero.
    EXPECT_FALSE(InputPath().isLast(0));
}

TEST(InputPath, ExtractMovesLaterElementsDown) {
    InputPath path = InputPath::parse("node.input[3].member");
    const InputPath::Element first = path.extract(0);
    EXPECT_EQ(first.name, "node");
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.index, -1);
    // The remaining elements keep the codes they were parsed with: "input" now comes first but
    // still has 4, not 1.
    EXPECT_EQ(elementsOf(path),
              (std::vector<Element>{{"input", 4, -1}, {"[3]", 3, 3}, {"member", 2, -1}}));
    // The count fell from 4 to 3, so the last position moved from 3 to 2.
    EXPECT_TRUE(path.isLast(2));

    // Positions refer to the current list: "[3]" was element 2 in the text and is 1 after the
    // first removal.
    const InputPath::Element middle = path.extract(1);
    EXPECT_EQ(middle.name, "[3]");
    EXPECT_EQ(middle.index, 3);
    EXPECT_EQ(elementsOf(path), (std::vector<Element>{{"input", 4, -1}, {"member", 2, -1}}));

    // Past the end: nothing removed, an empty element back.
    const InputPath::Element none = path.extract(2);
    EXPECT_TRUE(none.name.isEmpty());
    // Code 0 marks the empty element. Its index of -1 is no sign of failure, since names have that
    // index as well.
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(path.count(), 2u);
}

}  // namespace

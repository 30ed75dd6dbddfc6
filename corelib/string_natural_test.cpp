#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "corelib/string.h"
#include "corelib/test_support.h"

namespace {

using qm::String;
using qm::uint64;

TEST(StringSequence, SplitSeq) {
    struct Case {
        const char* text;
        bool numbered;
        const char* base;
        uint64 value;
    } cases[] = {
        {"node12", true, "node", 12},
        {"node", false, "node", UINT64_MAX},
        {"12", true, "", 12},
        {"part007", true, "part", 7},
        {"a1b", false, "a1b", UINT64_MAX},
        {"", false, "", UINT64_MAX},
        {"v18446744073709551615", true, "v", UINT64_MAX},
    };
    for (const Case& c : cases) {
        String base("stale");
        uint64 value = 5;
        EXPECT_EQ(String(c.text).splitSeq(base, value), c.numbered) << c.text;
        EXPECT_EQ(base, c.base) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(String(c.text).seqBase(), c.base) << c.text;
        EXPECT_EQ(String(c.text).seqValue(), c.value) << c.text;
    }
}

TEST(StringSequence, NaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"file2", "file10", -1},
        {"name", "name1", -1},
        {"Name", "name1", -1},
        {"name1", "name", 1},
        {"take01", "take1", 0},
        {"file10", "File2", -1},  // bases differ in case: the case-insensitive text decides
        {"a10b", "a2b", -1},      // only a trailing number counts
        {"  file2 ", "file10\t", -1},
        {"ABC", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"b2", "b10", -1},
        {"b10", "B10", 0},
        {"b2", "B10", 1},  // why the natural order is not a strict weak order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.a).compareNatural(String(c.b)), c.order) << c.a << " " << c.b;
        EXPECT_EQ(String::compareNatural(c.a, c.b), c.order) << c.a << " " << c.b;
    }
    EXPECT_EQ(String::compareNatural(nullptr, ""), 0);
    EXPECT_EQ(String::compareNatural(nullptr, "a"), -1);
}

// Sequence numbers too long for 64 bits compare by the value splitSeq gives them (the low 64
// bits), and a sort comparing them must not log a narrowing warning per comparison.
TEST(StringSequence, NaturalOrderOfLongNumbersLogsNothing) {
    const String wrapsToOne("v18446744073709551617"), two("v2");
    EXPECT_EQ(wrapsToOne.seqValue(), 1u);
    int order = 0;
    const std::string console =
        qm::testing::consoleOutputOf([&] { order = wrapsToOne.compareNatural(two); });
    EXPECT_EQ(order, -1);
    EXPECT_EQ(console, "");
}

TEST(StringSequence, Pluralize) {
    EXPECT_EQ(String::pluralize("item", 1), "item");
    EXPECT_EQ(String::pluralize("item", 0), "items");
    EXPECT_EQ(String::pluralize("item", 2), "items");
    EXPECT_EQ(String::pluralize("item", -1), "items");
    EXPECT_EQ(String::pluralize("item", 1.4), "item");
    EXPECT_EQ(String::pluralize("item", 1.5), "items");
    EXPECT_EQ(String::pluralize("item", 0.5f), "item");
    EXPECT_EQ(String::pluralize("item", UINT64_MAX), "items");
    EXPECT_EQ(String::pluralize("item", (unsigned char)1), "item");
    EXPECT_EQ(String::pluralize("item", (signed char)-1), "items");
    EXPECT_EQ(String::pluralize("item", 1ull), "item");
    EXPECT_EQ(String::pluralize("", 2), "");
    EXPECT_EQ(String::pluralize(nullptr, 2), "");
    EXPECT_EQ(String("file").pluralize(3u), "files");
    EXPECT_EQ(String("file").pluralize(qm::int64(1)), "file");
}

}  // namespace

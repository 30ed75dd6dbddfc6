/*
 * Checks the version number as a value: how it is built, ordered, read from text and written back.
 * Most tests run a table of cases through the same expectations, so a new case is usually one more
 * row. The last two look at what the library reports about itself, its release number and its
 * build time.
 */
#include "corelib/version.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using qm::Version;

TEST(Version, Construction) {
    const Version none;
    EXPECT_EQ(none, Version(0, 0, 0, 0));
    const Version v(26, 4);
    EXPECT_EQ(v.major, 26u);
    EXPECT_EQ(v.minor, 4u);
    EXPECT_EQ(v.patch, 0u);
    EXPECT_EQ(v.build, 0u);
    // Every integer form is accepted.
    EXPECT_EQ(Version(1, 2L, 3LL, size_t(4)), Version(1u, 2UL, 3ULL, qm::uint64(4)));
}

struct OrderCase {
    Version smaller, larger;
};

TEST(Version, OrderIsLexicographicAndUnsigned) {
    // Each pair has its smaller version first. 1 against 2^63 would come out reversed in a signed
    // comparison, and the largest possible build number must still lose to a patch number one
    // higher.
    const OrderCase cases[] = {
        {{26, 4, 0, 0}, {26, 4, 0, 1}},        {{26, 3, 99, 99}, {26, 4, 0, 0}},
        {{1, 0, 0, 0}, {1ULL << 63, 0, 0, 0}}, {{0, 0, 0, ~0ULL}, {0, 0, 1, 0}},
        {{25, 99, 0, 0}, {26, 0, 0, 0}},
    };
    // Tries all six operators, in both directions where that tells them apart, as they all come
    // from one defaulted comparison.
    for (const OrderCase& c : cases) {
        EXPECT_TRUE(c.smaller < c.larger);
        EXPECT_TRUE(c.smaller <= c.larger);
        EXPECT_TRUE(c.larger > c.smaller);
        EXPECT_TRUE(c.larger >= c.smaller);
        EXPECT_TRUE(c.smaller != c.larger);
        EXPECT_FALSE(c.smaller == c.larger);
        EXPECT_FALSE(c.larger < c.smaller);
        EXPECT_FALSE(c.smaller >= c.larger);
    }
    const Version a(3, 1, 4, 1);
    EXPECT_TRUE(a == Version(3, 1, 4, 1));
    EXPECT_TRUE(a <= a && a >= a && !(a < a) && !(a > a));
}

struct ParseCase {
    const char* text;
    Version expected;
};

TEST(Version, ParsesText) {
    const ParseCase cases[] = {
        {"26.4", {26, 4, 0, 0}},
        {"26.4.0.0.7", {26, 4, 0, 0}},  // parts after the fourth are ignored
        {"1..2", {1, 2, 0, 0}},         // empty parts are skipped
        {".5", {5, 0, 0, 0}},
        {"1.2.x", {1, 2, 0, 0}},  // a part that does not read gives 0
        {"1.x.3", {1, 0, 3, 0}},
        {" 3 . 1 ", {3, 1, 0, 0}},
        {"\t7\t.8\n", {7, 8, 0, 0}},
        {"1.2.3.4", {1, 2, 3, 4}},
        {"18446744073709551615.0.0.1", {~0ULL, 0, 0, 1}},
        {"", {0, 0, 0, 0}},
        {"...", {0, 0, 0, 0}},
        {"abc", {0, 0, 0, 0}},
    };
    for (const ParseCase& c : cases) {
        // Once from a String and once from a plain C string, which has to convert to String on the
        // way.
        EXPECT_EQ(Version(qm::String(c.text)), c.expected) << c.text;
        EXPECT_EQ(Version(c.text), c.expected) << c.text;
    }
}

TEST(Version, AssigningTextResetsEveryField) {
    // All fields start nonzero, so one that the shorter text fails to reset would show up as a 9.
    Version v(9, 9, 9, 9);
    v = qm::String("1");
    EXPECT_EQ(v, Version(1, 0, 0, 0));
    v = qm::String("");
    EXPECT_EQ(v, Version());
}

TEST(Version, ToString) {
    EXPECT_EQ(Version(26, 4).toString(false), "26.4.0");
    EXPECT_EQ(Version(26, 4).toString(true), "26.4.0.0");
    EXPECT_EQ(Version(~0ULL, 1, 2, 3).toString(true), "18446744073709551615.1.2.3");
    // Four-part text without blanks or leading zeros must survive reading and writing unchanged.
    for (const char* text : {"0.0.0.0", "26.4.0.1", "1.22.333.4444"})
        EXPECT_EQ(Version(text).toString(true), text);
}

TEST(Version, LibraryVersions) {
    // A new release number has to be entered here as well as in the library's constant.
    for (const Version& v : {qm::vessaVersion(), qm::vessaSdkVersion(), qm::qmCoreVersion()})
        EXPECT_EQ(v, Version(26, 4, 0, 0));
}

TEST(Version, BuildDateIsTheBuildTime) {
    EXPECT_EQ(vessaBuildDate(), qmCoreBuildDate());
    EXPECT_GT(vessaBuildDate(), 0u);
    // Holds only if the clock of the testing machine is not behind the one that gave the build
    // time.
    EXPECT_LE(vessaBuildDate(), qm::uint64(std::time(nullptr)));
}

}  // namespace

/*
 * Checks searching, slicing, removal, replacement and trimming on short literal texts, with and
 * without regard to case, and at the edges: empty needles, missing characters, and positions or
 * counts beyond the end. The two larger groups of cases are tables whose rows are run through one
 * loop. The last test repeats the main operations on a text longer than 2 GiB, which it builds
 * directly in an allocated block, and it runs only when enough memory is reported as available.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace {

using qm::String;

TEST(StringSearch, Find) {
    const String abc("abc");
    // The start position itself is searched, so a match exactly there counts.
    EXPECT_EQ(abc.find('b', false, 1), 1);
    EXPECT_EQ(abc.find('b', false, 3), -1);
    EXPECT_EQ(abc.find(String(), false, 0), -1);
    EXPECT_EQ(abc.find('C', true, 0), 2);
    EXPECT_EQ(abc.find('C', false, 0), -1);
    EXPECT_EQ(abc.find(char(0), false, 0), -1);
    EXPECT_EQ(String().find('a'), -1);
    EXPECT_EQ(abc.find(String("bc"), false, 0), 1);
    EXPECT_EQ(abc.find(String("BC"), true, 0), 1);
    EXPECT_EQ(abc.find(String("bc"), false, 2), -1);
    EXPECT_EQ(abc.find(String("abcd"), false, 0), -1);
    // The match at 1 lies before the start and is passed over; the next one is at 3.
    EXPECT_EQ(String("xabab").find(String("ab"), false, 2), 3);
}

// A needle whose first byte has no case forms is found by jumping between that byte's
// occurrences; the bytes after it still compare ignoring case, and a later start is honoured. One
// that starts with a letter is found where either case of that letter stands, and nowhere else.
TEST(StringSearch, FindIgnoringCaseFromEitherKindOfFirstByte) {
    // Several rows hold near misses before the real match: in "a._mex._Meta" the dot at 1 fails
    // only at the 'x', and the search must go on to the dot at 6. In the row with "W@L N" the 'W'
    // at 4 matches but the '@' after it does not, so the answer is 10.
    const struct {
        const char* text;
        const char* needle;
        qm::uint64 start;
        qm::int64 expected;
    } cases[] = {
        {"scene.Input._META", "._meta", 0, 11},
        {"a._mex._Meta", "._meta", 0, 6},
        {"._meta._meta", "._meta", 1, 6},
        {"x._met", "._meta", 0, -1},
        {"x.y", "._meta", 0, -1},
        {"a1B2", "1b2", 0, 1},
        {"_.", "_.", 0, 0},
        {"tabulated NK", "tabulated nk", 0, 0},
        {"xx wL n", "WL N", 0, 3},
        {"w l\nW@L N wl n", "wl n", 0, 10},
        {"Wl nWL N", "wl n", 1, 4},
        {"wl", "wl n", 0, -1},
        {"aW", "w", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).find(String(c.needle), true, c.start), c.expected) << c.text;
        // contains is asked without a start, so a row with a later start expects true even if its
        // only match lay before that start.
        EXPECT_EQ(String(c.text).contains(String(c.needle), true), c.expected >= 0 || c.start > 0)
            << c.text;
    }
}

TEST(StringSearch, ReverseFind) {
    EXPECT_EQ(String("aXa").rfind('a', false, 0), 2);
    // Skipping one byte leaves "aX" to search.
    EXPECT_EQ(String("aXa").rfind('a', false, 1), 0);
    // A skip equal to the length leaves nothing to search.
    EXPECT_EQ(String("aXa").rfind('a', false, 3), -1);
    EXPECT_EQ(String("a").rfind(String("a"), false, 0), 0);
    EXPECT_EQ(String("abc").rfind(String("abc"), false, 0), 0);
    // For a needle of several bytes the skip counts starts: the last possible one is 2, and
    // skipping it leaves 1 and 0.
    EXPECT_EQ(String("abab").rfind(String("ab"), false, 1), 0);
    EXPECT_EQ(String("abab").rfind(String("ab"), false, 0), 2);
    EXPECT_EQ(String("abAB").rfind(String("ab"), true, 0), 2);
    // The needle fits at one start only, and the skip takes that one away.
    EXPECT_EQ(String("ab").rfind(String("ab"), false, 1), -1);
    EXPECT_EQ(String().rfind(String("a")), -1);
    // A skip near the top of the range once wrapped the bound and searched from the end.
    EXPECT_EQ(String("abab").rfind(String("ab"), false, ~qm::uint64(0)), -1);
    // In unsigned arithmetic the bound n - m - skip + 1 would come out here as 2 + 2 + 1 = 5, more
    // than the text's four bytes, so the skip has to be checked before it is used.
    EXPECT_EQ(String("abab").rfind(String("ab"), false, ~qm::uint64(0) - 1), -1);
}

TEST(StringSearch, PrefixAndSuffix) {
    const String abc("abc");
    // An empty String counts as neither prefix nor suffix, and contains below treats it the same
    // way.
    EXPECT_FALSE(abc.startsWith(String()));
    EXPECT_FALSE(abc.endsWith(String()));
    EXPECT_FALSE(String().startsWith(String("a")));
    EXPECT_TRUE(abc.startsWith(String("ab")));
    EXPECT_TRUE(abc.startsWith(String("AB"), true));
    EXPECT_FALSE(abc.startsWith(String("AB"), false));
    EXPECT_TRUE(abc.endsWith(String("abc")));
    EXPECT_TRUE(abc.endsWith(String("BC"), true));
    EXPECT_FALSE(abc.endsWith(String("BC"), false));
    EXPECT_FALSE(abc.endsWith(String("xabc")));
    // The suffix also occurs at 0, but it is the last occurrence that decides.
    EXPECT_TRUE(String("abab").endsWith(String("ab")));
    EXPECT_TRUE(abc.contains('c'));
    EXPECT_FALSE(abc.contains(String()));
}

TEST(StringSearch, SlicingAtCharacters) {
    const String s("a.b.c");
    EXPECT_EQ(s.fromFirst('.', false), "b.c");
    EXPECT_EQ(s.fromFirst('.', true), ".b.c");
    EXPECT_EQ(s.fromLast('.', false), "c");
    EXPECT_EQ(s.fromLast('.', true), ".c");
    EXPECT_EQ(s.toFirst('.', true), "a.");
    EXPECT_EQ(s.toFirst('.', false), "a");
    EXPECT_EQ(s.toLast('.', false), "a.b");
    EXPECT_EQ(s.toLast('.', true), "a.b.");
    const String abc("abc");
    // Whether the character is included makes no difference when it is absent: each slice is empty
    // and does not fall back to the whole text.
    for (bool include : {false, true}) {
        EXPECT_TRUE(abc.fromFirst('.', include).isEmpty());
        EXPECT_TRUE(abc.fromLast('.', include).isEmpty());
        EXPECT_TRUE(abc.toFirst('.', include).isEmpty());
        EXPECT_TRUE(abc.toLast('.', include).isEmpty());
    }
}

TEST(StringSearch, SlicingByPosition) {
    const String abc("abc");
    EXPECT_EQ(abc.substring(1, 1), "b");
    // A start beyond the end is moved to the end, which leaves an empty slice.
    EXPECT_TRUE(abc.substring(5, 1).isEmpty());
    EXPECT_EQ(abc.substring(1), "bc");
    EXPECT_EQ(abc.substring(1, 100), "bc");
    EXPECT_EQ(abc.left(10), "abc");
    EXPECT_EQ(abc.left(2), "ab");
    EXPECT_TRUE(abc.right(0).isEmpty());
    EXPECT_EQ(abc.right(2), "bc");
    EXPECT_EQ(abc.right(9), "abc");
}

// The rows for "aaaa" differ only in `repeat`: one pass leaves "aa", and further passes reduce it
// to "a". Replacing "a" by "aa" with `repeat` set stops after one pass, as the replacement
// contains the needle. In the last row needle and replacement are equal, so the text comes back
// unchanged and the capital 'A' survives although case is ignored.
TEST(StringSearch, RemoveAndReplace) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool repeat;
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"ababab", "ab", "x", false, false, "xxx"},
        {"aaaa", "aa", "a", false, false, "aa"},
        {"aaaa", "aa", "a", true, false, "a"},
        {"a", "a", "aa", true, false, "aa"},
        {"a   b  c", "  ", " ", true, false, "a b c"},
        {"aAbB", "ab", "-", false, true, "a-B"},
        {"abc", "", "x", false, false, "abc"},
        {"ab", "abc", "x", false, false, "ab"},
        {"", "a", "b", false, false, ""},
        {"abc", "b", "", false, false, "ac"},
        {"xAx", "a", "a", true, true, "xAx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).replace(String(c.from), String(c.to), c.repeat, c.ignoreCase),
                  c.expected)
            << c.text << " " << c.from << " -> " << c.to;

    EXPECT_EQ(String("AbaB").remove('a', true), "bB");
    EXPECT_EQ(String("abc").replace('b', 'x'), "axc");
    // The third argument is `repeat` and the fourth `ignoreCase`; swapping them would leave the
    // capital 'A' in place.
    EXPECT_EQ(String("aAa").replace('a', 'b', false, true), "bbb");
    EXPECT_EQ(String("a,b;c").removeAny(String(",;")), "abc");
    EXPECT_EQ(String("aBc").removeAny(String("b"), true), "ac");
    EXPECT_EQ(String("abc").removeAny(String()), "abc");
    // Just one occurrence goes, even when the remaining text is itself another one.
    EXPECT_EQ(String("abab").removeFirst(String("ab")), "ab");
    EXPECT_EQ(String("abXab").removeFirst(String("ab")), "Xab");
    EXPECT_EQ(String("abXab").removeLast(String("ab")), "abX");
    EXPECT_EQ(String("abc").removeLast(String("x")), "abc");
    EXPECT_EQ(String("a--b--c").remove(String("--")), "abc");
    EXPECT_EQ(String("aaa").remove('a'), "");
    EXPECT_EQ(String("aXbxc").remove('x', true), "abc");
    // The set is unordered, and removing every byte gives an empty text.
    EXPECT_EQ(String("x,;").removeAny(String(",;x")), "");
}

TEST(StringSearch, Trimming) {
    const String padded(" \t\r\nabc \n");
    EXPECT_EQ(padded.trim(true, true), "abc");
    EXPECT_EQ(padded.trimStart(), "abc \n");
    EXPECT_EQ(padded.trimEnd(), " \t\r\nabc");
    // Vertical tab and form feed do not count as whitespace for trim.
    EXPECT_EQ(String("\vabc\f").trim(true, true), "\vabc\f");
    EXPECT_TRUE(String(" \t ").trim().isEmpty());

    const String x("xxaxx");
    // An empty end set reuses the start set, so both sides are trimmed.
    EXPECT_EQ(x.trimChars(String("x"), String()), "a");
    EXPECT_EQ(x.trimCharsStart(String("x")), "axx");
    EXPECT_EQ(x.trimCharsEnd(String("x")), "xxa");
    // With both sets empty there is nothing to fall back on, and the text stays whole.
    EXPECT_EQ(x.trimChars(String(), String()), "xxaxx");
    EXPECT_EQ(String("-a+").trimChars(String("-"), String("+")), "a");
    EXPECT_TRUE(String("xxx").trimChars(String("x")).isEmpty());
}

// What the system could still give, in bytes; 0 when it cannot be read.
qm::uint64 availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    // Each turn reads a key and its number and then drops the rest of the line, unit included. If
    // the file cannot be opened, the first read fails and the loop body never runs.
    for (std::string key; meminfo >> key;) {
        qm::uint64 kibibytes = 0;
        meminfo >> kibibytes;
        if (key == "MemAvailable:") return kibibytes * 1024;
        meminfo.ignore(64, '\n');
    }
    // With 0 as the answer the large test below is skipped, not failed.
    return 0;
}

// Positions past the int range: once reported as negative numbers, and replace threw out of
// the library. One text of just over 2 GiB, built in place, serves every check.
TEST(StringSearch, PositionsPastTwoGibibytes) {
    // This is 2147483656, nine more than the largest 32-bit int.
    constexpr qm::uint64 kAt = (qm::uint64(1) << 31) + 8;
    constexpr char kTail[] = "Xy.z";
    // The size of the array includes its terminating zero, which is subtracted: the tail adds four
    // bytes.
    constexpr qm::uint64 kLength = kAt + sizeof kTail - 1;
    // The text and one edited copy live at once.
    if (availableMemory() < 3 * kLength) GTEST_SKIP() << "not enough free memory";

    String text;
    {
        qm::impl::String* built = qm::impl::String::allocate(kLength);
        ASSERT_NE(built, nullptr);
        // The filler shares no byte with the tail, so the tail holds the only match for each
        // search below, and a search from the front has to cross the whole 2 GiB unless it is
        // given a later start.
        std::memset(built->chars(), 'a', kAt);
        std::memcpy(built->chars() + kAt, kTail, sizeof kTail - 1);
        text = qm::impl::String::handle(built->seal());
    }
    const qm::int64 at = qm::int64(kAt);
    EXPECT_EQ(text.find('X'), at);
    EXPECT_EQ(text.find('x', true), at);
    EXPECT_EQ(text.find(String("Xy")), at);
    EXPECT_EQ(text.find(String("xY"), true, kAt - 4), at);
    EXPECT_EQ(text.rfind('X'), at);
    EXPECT_EQ(text.rfind(String("Xy")), at);
    EXPECT_EQ(text.rfind(String(".z"), false, 0), at + 2);
    EXPECT_TRUE(text.endsWith(String("y.Z"), true));
    EXPECT_EQ(text.fromFirst('X'), "y.z");
    EXPECT_EQ(text.fromLast('.', true), ".z");
    EXPECT_EQ(text.substring(kAt), kTail);

    const String replaced = text.replace(String("Xy"), String("Q"));
    // One match of two bytes becomes one byte, so the text shrinks by one.
    EXPECT_EQ(replaced.len(), kLength - 1);
    // The 'a' is the last filler byte, which shows that the text on both sides of the replacement
    // was copied to the right place.
    EXPECT_EQ(replaced.right(4), "aQ.z");
    EXPECT_EQ(replaced.find('Q'), at);
}

}  // namespace

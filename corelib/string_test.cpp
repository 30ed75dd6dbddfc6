#include "corelib/string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "corelib/hash.h"
#include "corelib/string_impl.h"
#include "corelib/test_support.h"

namespace {

using qm::String;

TEST(String, ConstructionFromText) {
    struct Case {
        const char* text;
        qm::uint64 length;
        const char* expected;
    } cases[] = {
        {nullptr, 0, ""},  {nullptr, 4, ""},   {"", 5, ""},         {"abc", 2, "ab"},
        {"abc", 0, "abc"}, {"abc", 10, "abc"}, {"ab\0cd", 5, "ab"},
    };
    for (const Case& c : cases) {
        const String s(c.text, c.length);
        EXPECT_STREQ(s.buf(), c.expected);
        EXPECT_EQ(s.len(), std::char_traits<char>::length(c.expected));
    }
}

TEST(String, ConstructionFromCharacters) {
    EXPECT_TRUE(String(char(0)).isEmpty());
    EXPECT_EQ(String('A'), "A");
    EXPECT_TRUE(String('x', 0).isEmpty());
    EXPECT_TRUE(String(char(0), 5).isEmpty());
    EXPECT_EQ(String('-', 3), "---");
    // A negative count converted to uint64 once wrapped the block size: a tiny block was
    // allocated and then filled with the huge count.
    for (const qm::uint64 count : {~qm::uint64(0), ~qm::uint64(0) - 20, ~qm::uint64(0) - 40})
        EXPECT_TRUE(String('x', count).isEmpty()) << count;
}

// Every integer spelling a host may hold, and a literal null pointer, pick one constructor.
TEST(String, NullPointerAndIntegerSpellingsPickOneConstructor) {
    EXPECT_TRUE(String(nullptr).isEmpty());
    EXPECT_EQ(String(nullptr).buf(), String().buf());
    EXPECT_EQ(String(-1), "-1");
    EXPECT_EQ(String(-2L), "-2");
    EXPECT_EQ(String(-3LL), "-3");
    EXPECT_EQ(String(4u), "4");
    EXPECT_EQ(String(5UL), "5");
    EXPECT_EQ(String(6ULL), "6");
    EXPECT_EQ(String(size_t(7)), "7");
}

TEST(String, EmptyTextHasNoHashAndAStaticBuffer) {
    const String empty;
    EXPECT_EQ(empty.len(), 0u);
    EXPECT_EQ(empty.hash(), 0u);
    EXPECT_STREQ(empty.buf(), "");
    EXPECT_EQ(String::hash(nullptr), 0u);
    EXPECT_EQ(String::hash(""), 0u);
}

TEST(String, CachedHashMatchesHashOfText) {
    const String s("abc");
    EXPECT_EQ(s.hash(), qm::hash("abc", 3));
    EXPECT_EQ(s.hash(), String::hash(s.buf()));
    EXPECT_EQ(s.hash(), s.hash());
}

// The hash is cached on first use; threads that ask at the same time all get the one value.
TEST(String, HashAskedOnManyThreadsAtOnce) {
    const std::string text(300, 'h');
    const qm::uint64 expected = qm::hash(text.data(), text.size());
    for (int round = 0; round < 20; ++round) {
        const String s(text.c_str());
        std::vector<qm::uint64> seen(4);
        std::vector<std::thread> threads;
        for (qm::uint64& value : seen) threads.emplace_back([&s, &value] { value = s.hash(); });
        for (std::thread& t : threads) t.join();
        for (const qm::uint64 value : seen) EXPECT_EQ(value, expected);
    }
}

// The String was once "" without a word; now the failure is in the log.
TEST(String, FailedAllocationIsLogged) {
    for (const qm::uint64 count : {qm::uint64(1) << 50, ~qm::uint64(0)}) {
        String s("before");
        const std::string printed = qm::testing::consoleOutputOf([&] { s = String('x', count); });
        EXPECT_TRUE(s.isEmpty());
        EXPECT_NE(printed.find("Out of memory: a text could not be stored."), std::string::npos)
            << printed;
    }
}

TEST(String, CopiesNeverSeeLaterAppends) {
    String a("abc");
    const String b = a;
    a << "1";
    EXPECT_EQ(b, "abc");
    EXPECT_EQ(a, "abc1");
    String c = a;
    a += 'x';
    a += String("y");
    EXPECT_EQ(c, "abc1");
    EXPECT_EQ(a, "abc1xy");
}

TEST(String, AssignmentFromCharactersAndText) {
    String s("abc");
    s = 'z';
    EXPECT_EQ(s, "z");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.isEmpty());
    s = "text";
    EXPECT_EQ(s, "text");
}

TEST(String, SelfAssignmentAndSelfAppend) {
    String s("ab");
    String& alias = s;
    s = alias;
    EXPECT_EQ(s, "ab");
    s << alias;
    EXPECT_EQ(s, "abab");
    s += s;
    EXPECT_EQ(s, "abababab");
}

TEST(String, AppendChains) {
    String s;
    s << "a" << 'b' << String("c") << "";
    EXPECT_EQ(s, "abc");
}

TEST(String, ConcatenationWithEmptyReusesText) {
    const String a("abc");
    EXPECT_EQ((a + String()).buf(), a.buf());
    EXPECT_EQ((String() + a).buf(), a.buf());
    EXPECT_EQ((a + "").buf(), a.buf());
    EXPECT_EQ(a + 'd', "abcd");
    EXPECT_EQ(a + "de", "abcde");
    EXPECT_EQ(a, "abc");
}

TEST(String, Equality) {
    EXPECT_EQ(String("abc"), String("abc"));
    EXPECT_TRUE(String() == "");
    EXPECT_TRUE(String() == char(0));
    EXPECT_FALSE(String("a") == char(0));
    EXPECT_TRUE(String("a") == 'a');
    EXPECT_TRUE(String("abc") != "abd");
    EXPECT_TRUE(String("abc") != String("ab"));

    // Texts compared in place: a prefix either way is not equal, null is the empty text.
    EXPECT_FALSE(String("ab") == "abc");
    EXPECT_FALSE(String("abc") == "ab");
    EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("a") == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("ab") == 'a');
    // Equal texts of which only one has its hash cached yet.
    const String hashed("same text"), fresh("same text");
    (void)hashed.hash();
    EXPECT_EQ(hashed, fresh);
    EXPECT_NE(hashed, String("same texT"));
}

// Without cached hashes the bytes decide: a difference at any place, in a word or in the tail,
// in short texts and long ones, makes two texts unequal.
TEST(String, EqualityComparesEveryByte) {
    for (int length = 1; length <= 40; ++length) {
        const std::string text(static_cast<size_t>(length), 'x');
        EXPECT_EQ(String(text.c_str()), String(text.c_str())) << length;
        for (int place = 0; place < length; ++place) {
            std::string other = text;
            other[static_cast<size_t>(place)] = 'y';
            EXPECT_NE(String(text.c_str()), String(other.c_str())) << length << " at " << place;
        }
    }
}

TEST(String, Ordering) {
    struct Case {
        const char* a;
        const char* b;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"a", "B", false, 1},    {"a", "B", true, -1},         {"ab", "abc", false, -1},
        {"abc", "ab", false, 1}, {"\xc3\xa0", "a", false, -1}, {"B", "_", false, -1},
        {"_", "a", false, -1},   {"ABC", "abc", true, 0},      {"", "", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.a).compare(String(c.b), c.ignoreCase), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(String::compare(c.a, c.b, c.ignoreCase), c.expected) << c.a << " " << c.b;
    }
    EXPECT_EQ(String::compare('a', 'B', false), 1);
    EXPECT_EQ(String::compare('a', 'B', true), -1);
    EXPECT_EQ(String::compare(static_cast<const char*>(nullptr), "", false), 0);
    EXPECT_EQ(String::compare(static_cast<const char*>(nullptr), "a", false), -1);
    EXPECT_TRUE(String("a") < String("b"));
    EXPECT_TRUE(String("b") > String("a"));
    EXPECT_EQ(String("X").compareNoCase(String("x")), 0);
}

TEST(String, IndexPastEndIsZero) {
    const String s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[1000], 0);
}

TEST(String, NullAndEmptyCStrings) {
    EXPECT_FALSE(String::isEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(String::isNullOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(String::isEmpty(""));
    EXPECT_TRUE(String::isNull(static_cast<const char*>(nullptr)));
}

TEST(String, CharacterClasses) {
    EXPECT_TRUE(String::isWhitespace('\t'));
    EXPECT_FALSE(String::isWhitespace('\v'));
    EXPECT_FALSE(String::isWhitespace('\f'));
    EXPECT_FALSE(String::isSpace('\t'));
    EXPECT_TRUE(String::isSpace(' '));
    EXPECT_TRUE(String::isHexDigit('f'));
    EXPECT_FALSE(String::isHexDigit('g'));
    EXPECT_FALSE(String::isLetter('\xc3'));
    EXPECT_FALSE(String::isPrintable('\x7f'));
    EXPECT_TRUE(String::isNull(char(0)));
}

TEST(String, Digits) {
    EXPECT_EQ(String::toDigit('7'), 7);
    EXPECT_EQ(String::toDigit('a'), 49);
    EXPECT_EQ(String::toHexDigit('g'), 0);
    EXPECT_EQ(String::toHexDigit('F'), 15);
    EXPECT_EQ(String::toHexDigit('a'), 10);
    EXPECT_EQ(String::toHex(255), "ff");
    EXPECT_EQ(String::toHex(0), "00");
    EXPECT_EQ(String::toHex(0x4a), "4a");
}

// Many threads share one text and release their copies at once; the implementation must be
// destroyed exactly once (the sanitizer build reports a double free or a leak otherwise).
TEST(StringConcurrency, CopiesAndReleases) {
    for (int round = 0; round < 50; ++round) {
        auto* shared = new String(String("shared text ") + String('x', 100));
        std::vector<std::thread> threads;
        std::vector<String*> copies;
        for (int i = 0; i < 4; ++i) copies.push_back(new String(*shared));
        delete shared;
        for (String* copy : copies)
            threads.emplace_back([copy] {
                String local = *copy;
                local << "!";
                delete copy;
            });
        for (std::thread& t : threads) t.join();
    }
}

// The record behind a String, whose count the tests read.
const qm::impl::String& recordOf(const String& text) {
    return *static_cast<const qm::impl::String*>(text.impl());
}

// A new text's record holds exactly its handle's reference, each copy one more; the shared
// empty text is never counted, however it is made.
TEST(String, ANewTextHoldsOneReferenceAndEachCopyOneMore) {
    const String base("base text");
    const struct {
        const char* name;
        String made;
        qm::int32 count;
    } cases[] = {
        {"characters", String("abc"), 1},         {"repeated character", String('x', 3), 1},
        {"concatenation", base + "!", 1},         {"slice", base.substring(1, 3), 1},
        {"format", String::format("%d", 42), 1},  {"bytes", qm::impl::fromBytes("bytes", 5), 1},
        {"copy of a held text", base, 2},         {"empty characters", String(""), 0},
        {"empty slice", base.substring(2, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordOf(c.made).refCount(), c.count);
        {
            const String copy = c.made;
            EXPECT_EQ(recordOf(c.made).refCount(), c.count == 0 ? 0 : c.count + 1);
        }
        EXPECT_EQ(recordOf(c.made).refCount(), c.count);
    }
}

// Lifelong texts are never freed: held here, they stay reachable for the leak check. A second
// holder that counted before the text became lifelong releases it after.
const String& lifelongText() {
    static const String* const text = [] {
        auto* made = new String(String("lifelong ") + String('x', 40));
        auto* early = new String(*made);
        qm::impl::makeLifelong(*made);
        delete early;
        return made;
    }();
    return *text;
}

// Copies and releases of a lifelong text leave its count alone, and the text outlives every
// handle but its keeper's; a text that is not lifelong still counts each copy.
TEST(StringLifelong, CopiesAndReleasesTakeNoCountAndTheTextOutlivesItsHandles) {
    const String& lifelong = lifelongText();
    const qm::int32 count = recordOf(lifelong).refCount();
    EXPECT_EQ(count, 2);  // its keeper's and the early holder's, which went uncounted
    {
        auto* holder = new String(lifelong);
        String copy = *holder;
        copy = lifelong;
        EXPECT_EQ(recordOf(lifelong).refCount(), count);
        delete holder;
        for (int i = 0; i < 3; ++i) const_cast<qm::impl::String&>(recordOf(lifelong)).decRef();
    }
    EXPECT_EQ(recordOf(lifelong).refCount(), count);
    EXPECT_EQ(lifelong, String("lifelong ") + String('x', 40));

    const String counted("counted text");
    const String copy = counted;
    EXPECT_EQ(recordOf(counted).refCount(), 2);
}

// Threads copy and release a lifelong text, a counted one, and one made lifelong while they copy
// it (its maker holds a reference meanwhile): the counted one ends at its holders' count.
TEST(StringLifelongConcurrency, CopiesAndReleasesRaceWithMakingTheTextLifelong) {
    const String& lifelong = lifelongText();
    const qm::int32 lifelongCount = recordOf(lifelong).refCount();
    const String counted(String("counted ") + String('z', 40));
    static const String* const turning = new String(String("turning ") + String('w', 40));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                String a = lifelong, b = counted, c = *turning;
                const String copies[] = {a, b, c};
                (void)copies;
            }
        });
    go.store(true);
    qm::impl::makeLifelong(*turning);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(recordOf(lifelong).refCount(), lifelongCount);
    EXPECT_EQ(recordOf(counted).refCount(), 1);
    EXPECT_EQ(*turning, String("turning ") + String('w', 40));
}

}  // namespace

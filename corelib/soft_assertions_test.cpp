/*
 * Checks the report threshold, the choice of slots, the reset and concurrent recording by
 * comparing captured console output; the record belongs to the whole process, so each test resets
 * it before recording.
 */
#include "corelib/soft_assertions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "corelib/test_support.h"

namespace {

using qm::testing::consoleOutputOf;
using qm::vessa::recordAssertion;
using qm::vessa::reportAssertions;
using qm::vessa::resetAssertions;
using ::testing::MatchesRegex;

TEST(SoftAssertions, TwoRecordedStaySilent) {
    resetAssertions();
    recordAssertion("a");
    recordAssertion("b");
    EXPECT_EQ(consoleOutputOf([] { EXPECT_FALSE(reportAssertions()); }), "");
}

TEST(SoftAssertions, FiveAreLoggedOnceAndReportedOnEveryCall) {
    resetAssertions();
    for (const char* text : {"first", "second", "third", "fourth", "fifth"}) recordAssertion(text);
    const std::string log = consoleOutputOf([] {
        for (int call = 0; call < 3; ++call) EXPECT_TRUE(reportAssertions());
    });
    // Draws 0, 1 and 2 fill the numbered slots; draws 3 and 4 share the last one, so "fifth"
    // replaces "fourth".
    EXPECT_EQ(log, "[ERROR] Assertions: 5, 0: first, 1: second, 2: third, L: fifth\n");
}

TEST(SoftAssertions, ResetClearsTheMessagesAndReportsAgain) {
    resetAssertions();
    for (const char* text : {"old", "old", "old", "old"}) recordAssertion(text);
    // Sets the reported flag, so the final report also proves that a reset clears it.
    consoleOutputOf([] { reportAssertions(); });
    resetAssertions();
    EXPECT_EQ(consoleOutputOf([] { EXPECT_FALSE(reportAssertions()); }), "");
    recordAssertion("x");
    recordAssertion(nullptr);
    recordAssertion("z");
    // The null text still counts and takes slot 1; the empty L shows that the fourth "old" is
    // gone.
    EXPECT_EQ(consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); }),
              "[ERROR] Assertions: 3, 0: x, 1: , 2: z, L: \n");
}

// Render threads record without a lock: no count is lost and every slot holds a whole message.
TEST(SoftAssertionsConcurrency, EightThreadsCountExactly) {
    constexpr int kThreads = 8;
    constexpr int kEach = 100000;
    static const char* const kTexts[kThreads] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    resetAssertions();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) recordAssertion(kTexts[t]);
        });
    // A recorder raises the count before it stores its text, so a report before the joins could
    // find a counted slot still empty.
    for (std::thread& thread : threads) thread.join();
    const std::string log = consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    // 8 * 100000 = 800000; scheduling decides which threads draw 0, 1 and 2, so each slot may hold
    // any thread's text.
    EXPECT_THAT(log, MatchesRegex("\\[ERROR\\] Assertions: 800000, 0: t[0-7], 1: t[0-7], "
                                  "2: t[0-7], L: t[0-7]\n"));
    resetAssertions();
}

}  // namespace

/*
 * Checks how progress lines are split at their first bar and how the step size follows from the
 * total.
 */
#include "corelib/log_progress.h"

#include <gtest/gtest.h>

namespace {

using qm::String;

// "1|1" counts as an end because just the prefix is compared, and "|text" has no number before its
// bar, so its value is -1.
TEST(LogProgressText, ValueAndTextAroundTheFirstBar) {
    struct Case {
        const char* text;
        double value;
        const char* after;
        bool begin;
        bool end;
    } cases[] = {
        {"0.25|Caption", 0.25, "Caption", false, false},
        {"1|", 1.0, "", false, true},
        {"1|1", 1.0, "1", false, true},
        {"0|Load scene", 0.0, "Load scene", true, false},
        {"no bar", -1.0, "", false, false},
        {"x|text", -1.0, "text", false, false},
        {"|text", -1.0, "text", false, false},
        {"0.5|a|b", 0.5, "a|b", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qm::logProgressValue(c.text), c.value) << c.text;
        EXPECT_EQ(qm::logProgressText(c.text), c.after) << c.text;
        EXPECT_EQ(qm::logIsProgressBegin(c.text), c.begin) << c.text;
        EXPECT_EQ(qm::logIsProgressEnd(c.text), c.end) << c.text;
    }
}

// A bar beyond the 32-bit range of positions is still found: the text after it is the text.
TEST(LogProgressText, BarBeyondTwoGigabytes) {
    // The bar lands at index 2147483649, two past the largest signed 32-bit number, so the test
    // needs over two gigabytes of memory.
    String text('x', (qm::uint64(1) << 31) + 1);
    text << "|tail";
    EXPECT_EQ(qm::logProgressText(text), "tail");
}

// The division drops remainders: 12345 goes to 1234, 123 and then 12, while 1000 stops at 100.
TEST(LogProgressText, StepSizeIsAtMostAHundred) {
    struct Case {
        qm::uint64 total;
        qm::uint64 stepSize;
    } cases[] = {{0, 0},      {5, 5},      {100, 100},  {101, 10},
                 {1000, 100}, {12345, 12}, {1001, 100}, {99999, 99}};
    // The threshold equals the total, so no run is active and none sends an end message when its
    // handle goes.
    for (const Case& c : cases)
        EXPECT_EQ(qm::LogProgress("c", c.total, c.total, false).stepSize(), c.stepSize) << c.total;
}

}  // namespace

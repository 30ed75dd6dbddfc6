/*
 * Checks the flush mode, the error tracker and the traps by running real operations on short-lived
 * threads, then comparing the thread's control bits, the tracker's fields and its text. The
 * volatile operands raise the errors at run time, check() takes them in and clear() lowers them. A
 * new thread starts with its creator's floating-point environment, so the tests that raise errors
 * clear it first.
 */
#include "core/engine/floating_point.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "corelib/dev_switches.h"

namespace {

using qm::uint32;
using qm::vessa::FpErrorTracker;

// Runs `body` on a thread of its own: floating-point modes and flags belong to a thread.
void onWorkerThread(const std::function<void()>& body) {
    std::thread(body).join();
}

// Volatile operands keep the compiler from folding the operations away.
volatile double zero = 0.0;
volatile double one = 1.0;
// Ten times this passes the largest double, about 1.8e308, and overflows.
volatile double huge = 1e308;
// Below the smallest normal double, about 2.2e-308, yet half of it, 5e-311, can still be held as a
// denormal.
volatile double tiny = 1e-310;

TEST(FlushDenormals, SetsBothBitsAndFlushesTinyResults) {
    onWorkerThread([] {
        qm::vessa::setFlushDenormals(true);
        // Bit 15 of the control register is flush-to-zero and bit 6 denormals-are-zero, together
        // 0x8040.
        const unsigned bits = (1u << 15) | (1u << 6);
        EXPECT_EQ(_mm_getcsr() & bits, bits);
        EXPECT_EQ(tiny * 0.5, 0.0);
        qm::vessa::setFlushDenormals(false);
        EXPECT_EQ(_mm_getcsr() & bits, 0u);
        const double half = tiny * 0.5;
        EXPECT_GT(half, 0.0);
        EXPECT_EQ(std::fpclassify(half), FP_SUBNORMAL);
    });
}

struct FpCase {
    const char* name;
    double (*operation)();
    uint32 flags;
    uint32 count;
    const char* text;
};

TEST(FpErrorTracker, TakesInTheThreadsRaisedErrors) {
    // Overflow raises inexact as well, and the exact match on flags shows that check() leaves
    // inexact out. Zero by zero is invalid, not a division by zero, so it sets a flag but counts
    // nothing.
    const FpCase cases[] = {
        {"divide by zero", [] { return one / zero; }, FpErrorTracker::kDivideByZero, 1,
         "thread 3 reports floating point error(s): [FE_DIVBYZERO]"},
        {"overflow", [] { return huge * 10.0; }, FpErrorTracker::kOverflow, 1,
         "thread 3 reports floating point error(s): [FE_OVERFLOW]"},
        {"invalid", [] { return zero / zero; }, FpErrorTracker::kInvalid, 0,
         "thread 3 reports floating point error(s): [FE_INVALID]"},
        {"inexact only", [] { return one / 3.0; }, 0, 0, ""},
        {"nothing", [] { return one + one; }, 0, 0, ""},
    };
    for (const FpCase& c : cases) {
        SCOPED_TRACE(c.name);
        onWorkerThread([&c] {
            FpErrorTracker tracker;
            tracker.threadNumber = 3;
            tracker.clear();
            volatile double result = c.operation();
            (void)result;
            EXPECT_TRUE(tracker.check());
            EXPECT_EQ(tracker.flags, c.flags);
            EXPECT_EQ(tracker.errorCount, c.count);
            EXPECT_EQ(std::string(tracker.toString().buf()), c.text);
        });
    }
}

TEST(FpErrorTracker, StopsAtTheSeventhCountedErrorAndClearKeepsTheCount) {
    onWorkerThread([] {
        FpErrorTracker tracker;
        tracker.clear();
        volatile double result = one / zero;
        // check() leaves the thread's flag raised, so the single division counts again each time:
        // six checks reach 6, the seventh reaches kMaxErrors.
        for (int check = 1; check < 7; ++check) EXPECT_TRUE(tracker.check()) << check;
        EXPECT_FALSE(tracker.check());
        EXPECT_EQ(tracker.errorCount, 7u);
        tracker.clear();
        EXPECT_EQ(tracker.flags, 0u);
        EXPECT_EQ(tracker.errorCount, 7u);
        EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT));
        EXPECT_EQ(tracker.toString().len(), 0u);
        result = zero / zero;  // invalid alone is never counted
        (void)result;
        EXPECT_FALSE(tracker.check());
        EXPECT_EQ(tracker.errorCount, 7u);
    });
}

TEST(FpErrorTracker, NamesEveryFlagInOrder) {
    FpErrorTracker tracker;
    tracker.threadNumber = 12;
    // 1 + 2 + 4 + 8 + 16, written by hand because check() takes in neither inexact nor underflow.
    tracker.flags = 31;
    EXPECT_EQ(std::string(tracker.toString().buf()),
              "thread 12 reports floating point error(s): "
              "[FE_INEXACT][FE_UNDERFLOW][FE_OVERFLOW][FE_DIVBYZERO][FE_INVALID]");
}

TEST(FpTraps, OutsideDeveloperSwitchANothingTraps) {
    if (qm::vessa::isDevModeA()) GTEST_SKIP() << "VESSA_DEV and VESSA_A are 1 here";
    onWorkerThread([] {
        qm::vessa::enableFpTraps();
        // The mask of exceptions that trap belongs to the thread; zero means none does.
        EXPECT_EQ(fegetexcept(), 0);
    });
}

}  // namespace

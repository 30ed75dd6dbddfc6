/*
 * Checks the conversion of render settings into loop limits with literal inputs and exact results,
 * mostly edge values such as zero, negatives, NaN and numbers too large for the result type.
 */
#include "core/solvers/korvel/loop_targets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qm::vessa::korvel::cpu {
namespace {

// The limit counts thousands and truncates, so 0.0012345 becomes 1.2345 and then 1. Zero, negative
// and NaN limits fall back to the noise level: 6 gives (11 - 6) * 100000 = 500000.
TEST(LoopTargets, SampleTargetFromTheLimitOrTheNoiseLevel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double limit;
        int32 noise;
        uint32 target;
    } cases[] = {
        {0.25, 6, 250},         {0.0005, 6, 1},         {0, 6, 500000},
        {0, 0, 4294967295u},    {0, 10, 100000},        {0, 1, 1000000},
        {0.0012345, 6, 1},      {-3, 6, 500000},        {nan, 6, 500000},
        {nan, 0, 4294967295u},  {1e30, 6, 4294967295u}, {inf, 6, 4294967295u},
        {-inf, 0, 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleTargetOf(c.limit, c.noise), c.target) << c.limit << " " << c.noise;
}

// NaN fails the comparison with zero and so means no limit; 1e300 is capped before it is narrowed
// to float.
TEST(LoopTargets, TimeLimitOnlyWhenLimitedToSomeSeconds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        bool limited;
        double seconds;
        float limit;
    } cases[] = {{true, 90, 90},    {false, 90, 1e24f}, {true, 0, 1e24f},
                 {true, -5, 1e24f}, {true, nan, 1e24f}, {true, 1e300, 1e24f}};
    for (const auto& c : cases)
        EXPECT_EQ(timeLimitOf(c.limited, c.seconds), c.limit) << c.limited << " " << c.seconds;
}

TEST(LoopTargets, SaveIntervalInStepsOfTenMinutes) {
    EXPECT_EQ(saveIntervalOf(-1), 0.0);
    EXPECT_EQ(saveIntervalOf(0), 0.0);
    EXPECT_EQ(saveIntervalOf(2), 1200.0);
    // The count is widened to double before the multiplication, so the largest integer cannot
    // overflow.
    EXPECT_EQ(saveIntervalOf(INT64_MAX), double(INT64_MAX) * 600);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

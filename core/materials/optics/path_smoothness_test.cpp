/*
 * Checks the combined smoothness of two path segments against worked rows, including segments that
 * have none, and then its bounds and symmetry over a grid of input pairs.
 */
#include "core/materials/optics/path_smoothness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::vessa {
namespace {

// For 0.9 and 0.2 the factor is 1 - 0.1^2 = 0.99. For 0.1 and 0.05 it would be 1 - 0.9^2 = 0.19,
// so the floor of 0.5 applies and gives 0.025.
TEST(CombineFactors, Table) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {
        {0.9f, 0.2f, 0.2f * 0.99f},
        {0.3f, 0.3f, 0.3f * 0.51f},
        {0.1f, 0.05f, 0.025f},
        {1, 1, 1},
        {-1, 0.4f, 0.4f},
        {0.7f, -1, 0.7f},
        {NAN, 0.6f, 0.6f},
        {0.6f, NAN, 0.6f},
        {-1, -1, -1},
        {0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(combineFactors(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// A path is never smoother than its roughest segment, and no rougher than half of it.
TEST(CombineFactors, StaysBetweenHalfAndTheSmallerInput) {
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            const float a = float(i) / 100, b = float(j) / 100;
            const float combined = combineFactors(a, b);
            EXPECT_LE(combined, std::min(a, b));
            EXPECT_GE(combined, 0.5f * std::min(a, b));
            EXPECT_EQ(combined, combineFactors(b, a));
        }
}

}  // namespace
}  // namespace qm::vessa

#include "nodes/textures/placement_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corelib/pcg_rng.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The fold as a walk over the frame's copies, one by one: the oracle for translations small
// enough to walk.
bool foldsByWalking(double u, double inverse, double translation) {
    if (u > inverse) return true;
    const double copies = std::trunc(std::abs(translation)) + 3.0;
    for (double i = 1.0; i < copies; i += 1.0) {
        if (-i * inverse < u && u < 1.0 - i * inverse) return true;
    }
    return false;
}

// Coordinates on the copies' edges, where rounding decides, and between them, for coverages
// below, at and above 1 and translations up to 40 frames.
TEST(PlacementFrame, FoldFindsTheSameCopiesAsAWalkOverThem) {
    PcgRng rng(126);
    int folded = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const double pick = rng.uniformDouble();
        const double coverage = pick < 0.4   ? rng.uniformDouble()
                                : pick < 0.8 ? 3.0 * rng.uniformDouble()
                                             : std::pow(10.0, -11.0 + 14.0 * rng.uniformDouble());
        const double clamped = std::max(coverage, 1e-11);
        const double inverse = 1.0 / clamped;
        const double translation = 80.0 * rng.uniformDouble() - 40.0;
        const double edge = std::floor(41.0 * rng.uniformDouble());
        const double kind = rng.uniformDouble();
        const double u = kind < 0.25  ? -edge * inverse
                         : kind < 0.5 ? 1.0 - edge * inverse
                                      : 120.0 * rng.uniformDouble() - 60.0;
        const bool expected = foldsByWalking(u, inverse, translation);
        ASSERT_EQ(foldsIntoFrame(u, clamped, inverse, translation), expected)
            << "u " << u << " coverage " << clamped << " translation " << translation;
        folded += expected;
    }
    EXPECT_GT(folded, 20000) << "the trials reach the folding copies";
}

TEST(PlacementFrame, NonFiniteCoordinatesAndTranslationsNeverFold) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const double u : {std::nan(""), -kInfinity}) {
        EXPECT_FALSE(foldsIntoFrame(u, 0.5, 2.0, 3.0)) << u;
        EXPECT_FALSE(foldsIntoFrame(u, 0.5, 2.0, kInfinity)) << u;
    }
    EXPECT_FALSE(foldsIntoFrame(-0.5, 0.5, 2.0, std::nan("")));
    // Beyond the inverse coverage folds whatever the translation.
    EXPECT_TRUE(foldsIntoFrame(kInfinity, 0.5, 2.0, std::nan("")));
    EXPECT_TRUE(foldsIntoFrame(-1.5, 1.0, 1.0, 1e300));
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

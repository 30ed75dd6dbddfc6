/*
 * Pins down how a production render moves from phase to phase and when it asks for a refresh.
 * Steps carry the state through warm-up and navigation sampling into converging; from there
 * updateEnergy() ends the phase by counting small energy changes in a row. Phases are set by hand
 * where a test needs to start late, and time comes from the test clock, so nothing waits for real
 * seconds.
 */
#include "core/solvers/korvel/production_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/solvers/korvel/solver.h"
#include "core/testing/solver_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

// A state in energy converging, its first energy measured.
ProductionState converging(float first) {
    ProductionState p;
    p.state = ProductionState::kConverging;
    p.updateEnergy(first);
    return p;
}

TEST(ProductionState, PhasesFollowTheIterationCounts) {
    ProductionState p;
    p.samplesPerPixel = 77;
    p.reset(0);
    EXPECT_EQ(p.samplesPerPixel, 77u);  // kept until navigation sampling begins
    // Warm-up lasts until the fifth step after reset(), and navigation sampling until the eighth
    // step after that.
    for (int i = 0; i < 4; ++i) p.step();
    EXPECT_EQ(p.state, ProductionState::kWarmUp);
    p.step();
    EXPECT_EQ(p.state, ProductionState::kNavigationSampling);
    EXPECT_EQ(p.samplesPerPixel, 0u);
    EXPECT_EQ(p.refinement[0], 1);
    EXPECT_EQ(p.refinement[1], 1);
    EXPECT_EQ(p.percentage, std::numeric_limits<float>::max());
    for (int i = 0; i < 7; ++i) p.step();
    EXPECT_EQ(p.state, ProductionState::kNavigationSampling);
    p.step();
    EXPECT_EQ(p.state, ProductionState::kConverging);
    EXPECT_EQ(p.samplesPerPixel, 8u);
    // Thirteen steps have been taken since reset(), yet the index is 8: the five that led into
    // navigation sampling do not count.
    EXPECT_EQ(p.iterationIndex, 8u);
    p.step();
    EXPECT_EQ(p.samplesPerPixel, 16u);
    p.state = ProductionState::kAdaptive;
    p.step();
    EXPECT_EQ(p.samplesPerPixel, 0u);
    EXPECT_EQ(p.iterationIndex, 10u);
}

// Energies after a first measurement of 100; the change is about (e / E - 1) x 100 percent.
TEST(ProductionState, FourSmallChangesInARowEndTheConverging) {
    const struct {
        const char* name;
        std::vector<float> energies;
        uint32 converged;
        // 2 is still converging; 4 is the phase that four small changes in a row lead to.
        int32 state;
    } cases[] = {
        {"0.3, 0.2, 0.1, 0.1 percent", {100.3f, 100.5f, 100.6f, 100.7f}, 4, 4},
        {"three small ones", {100.3f, 100.5f, 100.6f}, 3, 2},
        {"exactly 0.5 percent resets", {100.1f, 100.2f, 100.3f, 100.3f * 1.005f}, 0, 2},
        {"exactly 0.5 percent from 200", {201.0f}, 0, 2},
        {"a fall of 3 percent counts", {97.0f, 97.0f, 96.0f, 95.0f}, 4, 4},
        {"a large rise resets", {100.1f, 100.2f, 100.3f, 110.0f}, 0, 2},
        {"not a number resets", {100.1f, 100.2f, 100.3f, std::nanf("")}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 201 case alone starts from 200: 201 / 200 - 1 is 0.5 percent, the limit itself,
        // which does not count as small.
        ProductionState p = converging(c.energies[0] > 150 ? 200.0f : 100.0f);
        EXPECT_EQ(p.percentage, 100.0f);
        for (float e : c.energies) p.updateEnergy(e);
        EXPECT_EQ(p.convergedCount, c.converged);
        EXPECT_EQ(p.state, c.state);
    }
}

TEST(ProductionState, AdaptiveProductionRefreshesOncePerSecondOfIterations) {
    vessa::testing::advanceSeconds(1);
    ProductionState p;
    p.stopwatch = Stopwatch(false, vessa::testing::testClock);
    p.reset(0);
    EXPECT_TRUE(p.shouldRefresh());  // outside adaptive production, always
    p.state = ProductionState::kAdaptive;
    // With 0.4 s before each step, the third brings 1.2 s and a refresh; the time then starts
    // over, so the next comes at the sixth.
    const bool expected[] = {false, false, true, false, false, true};
    for (bool refresh : expected) {
        vessa::testing::advanceSeconds(0.4);
        p.step();
        EXPECT_EQ(p.shouldRefresh(), refresh);
    }
}

TEST(ProductionState, NavigationProgress) {
    vessa::testing::advanceSeconds(1);
    ProfileTimer timer;
    timer.watch = Stopwatch(false, vessa::testing::testClock);
    timer.watch.resume();
    vessa::testing::advanceSeconds(2);
    timer.count = 4;
    EXPECT_FLOAT_EQ(Solver::navigationProgress(true, timer), -2.0f);
    EXPECT_EQ(Solver::navigationProgress(false, timer), 0.0f);
    // A count of zero is not refused: the result is minus infinity, which a reader of the progress
    // has to expect.
    timer.count = 0;
    EXPECT_EQ(Solver::navigationProgress(true, timer), -std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

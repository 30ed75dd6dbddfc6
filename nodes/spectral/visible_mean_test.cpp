// The mean index over visible light, on curves whose answer is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nodes/spectral/visible_mean.h"

namespace qm::vessa_sdk::nodes {
namespace {

Spectrum curveOf(const std::vector<math::Vec2d>& pairs) {
    Spectrum curve;
    for (const math::Vec2d& pair : pairs) curve.push_back(pair);
    return curve;
}

TEST(VisibleMean, AveragesTheLinearCurveOverTheCoveredBand) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<math::Vec2d> pairs;
        double mean;
    } rows[] = {
        {"empty", {}, 1.5},
        {"one pair", {{550, 2.0}}, 2.0},
        // Far-infrared pairs beyond the band must not count.
        {"a ramp over the band and far outside it", {{380, 1.0}, {780, 3.0}, {20000, 100.0}}, 2.0},
        // Half of the band covered: the mean of the ramp from 1 at 580 nm to 2 at 780 nm.
        {"covering the upper half", {{580, 1.0}, {780, 2.0}}, 1.5},
        // Clipped at both ends: the line 1 + (x - 0) / 1000 between 380 and 780 is 1.58 on average.
        {"clipped at both ends", {{0, 1.0}, {1000, 2.0}}, 1.58},
        {"decreasing wavelengths", {{780, 3.0}, {380, 1.0}}, 2.0},
        // A step: 1 over the first 100 nm, 2 over the other 300.
        {"a repeated wavelength", {{380, 1.0}, {480, 1.0}, {480, 2.0}, {780, 2.0}}, 1.75},
        {"all outside the band: every pair alike", {{1000, 1.0}, {2000, 4.0}}, 2.5},
        {"an endless segment is left out", {{-kInf, 9.0}, {380, 1.0}, {780, 1.0}}, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(visibleMean(curveOf(row.pairs)), row.mean, 1e-12);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

/*
 * Checks the exposure functions against evOf, a separate statement of the relation, and against
 * worked settings. The solvers are also fed each other's results, so an error in one shows as a
 * failed round trip.
 */
#include "core/image/exposure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::vessa {
namespace {

// The standard relation N^2 * t = 2^EV * S / 100, with t = 1 / shutter seconds.
double evOf(double fStop, double seconds, double iso) {
    // Takes seconds, so callers pass the reciprocal of a shutter value.
    return std::log2(fStop * fStop / seconds * 100 / iso);
}

TEST(Exposure, SolvesTheStandardRelationForEachSetting) {
    struct Case {
        double ev, fStop, shutter, iso;
    };
    const Case cases[] = {{14, 5.6, 522.45, 100},
                          {10, 2.8, 130.61, 100},
                          {12, 8, 64, 100},
                          {15, 16, 512, 400},
                          {-2, 1.4, 0.12755, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ev);
        // The solved shutter, not the rounded one in the table, goes into the checks below, which
        // lets them be near exact; the table's own value is compared to 0.2 %.
        const double shutter = shutterFromEv(c.fStop, c.iso, c.ev);
        EXPECT_NEAR(evOf(c.fStop, 1 / shutter, c.iso), c.ev, 1e-12);
        EXPECT_NEAR(fStopFromEv(shutter, c.iso, c.ev), c.fStop, 1e-12 * c.fStop);
        EXPECT_NEAR(isoFromEv(shutter, c.fStop, c.ev), c.iso, 1e-9 * c.iso);
        EXPECT_NEAR(shutter, c.shutter, 2e-3 * c.shutter);
    }
}

TEST(Exposure, PhotographersNumbers) {
    EXPECT_NEAR(shutterFromEv(5.6, 100, 14), 522.45, 0.01);
    EXPECT_NEAR(fStopFromEv(522.45, 100, 14), 5.6, 1e-4);
    EXPECT_NEAR(isoFromEv(522.45, 5.6, 14), 100, 1e-2);
    // f/5.6 at 1/500 s.
    EXPECT_NEAR(evOf(5.6, 1.0 / 500, 100), 13.94, 5e-3);
    // The ev is passed on unrounded, as 13.94 would miss the 1e-12 tolerance.
    EXPECT_NEAR(fStopFromEv(500, 100, evOf(5.6, 1.0 / 500, 100)), 5.6, 1e-12);
}

TEST(Exposure, ZeroShutterStaysFinite) {
    EXPECT_FLOAT_EQ(exposureTimeOf(0), 1e6f);
    // Holds only while the clamp discards NaN, as fmax does.
    EXPECT_FLOAT_EQ(exposureTimeOf(std::nanf("")), 1e6f);
    EXPECT_FLOAT_EQ(exposureTimeOf(250), 1 / 250.0f);
    EXPECT_TRUE(std::isfinite(fStopFromEv(0, 100, 14)));
    EXPECT_TRUE(std::isfinite(isoFromEv(0, 5.6, 14)));
}

}  // namespace
}  // namespace qm::vessa

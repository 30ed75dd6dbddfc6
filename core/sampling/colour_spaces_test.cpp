/*
 * Checks the colour conversions by round trips and by values worked out by hand. Random colours go
 * through XYZ and back, one chromaticity does the same, and a table of cases covers the HSV
 * sectors and hues outside one turn.
 */
#include "core/sampling/colour_spaces.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

void expectNear(const math::Vec3f& a, const math::Vec3f& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ColourSpaces, SrgbRoundTripsThroughXyz) {
    // The fixed seed makes each run test the same colours.
    PcgRng rng(11);
    for (int i = 0; i < 1000; ++i) {
        const math::Vec3f rgb(rng.uniformFloat(), rng.uniformFloat(), rng.uniformFloat());
        expectNear(xyzToRgb(rgbToXyz(rgb)), rgb, 1e-6f);
    }
    // White is D65 (Y = 1).
    expectNear(rgbToXyz({1, 1, 1}), {0.95047f, 1.0f, 1.08883f}, 1e-4f);
}

TEST(ColourSpaces, ChromaticityRoundTripsAndGuardsAZeroY) {
    const math::Vec3f xyz(0.3f, 0.5f, 0.2f);
    const math::Vec3f xyY = xyzToXyY(xyz);
    // The components sum to 1, so x and y equal X and Y, and the third value repeats Y.
    expectNear(xyY, {0.3f, 0.5f, 0.5f}, 1e-7f);
    expectNear(xyYToXyz(xyY), xyz, 1e-6f);
    // Y stays at 0.7 to show that a zero or NaN y gives black whatever the luminance.
    for (float y : {0.0f, -0.0f, NAN}) {
        const math::Vec3f black = xyYToXyz({0.3f, y, 0.7f});
        EXPECT_EQ(black.x, 0.0f);
        EXPECT_EQ(black.y, 0.0f);
        EXPECT_EQ(black.z, 0.0f);
    }
}

TEST(ColourSpaces, HsvSectorsAndHuesOutsideTheCircle) {
    struct Case {
        math::Vec3f hsv, rgb;
    };
    // Hues 30 to 330 in steps of 60 hit the middle of each sector. For {120, 0.5, 0.8} the chroma
    // and the offset are both 0.4, so green reaches 0.8 and the others stay at 0.4. A hue of -390
    // gains two turns and becomes 330.
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0}},
        {{30, 1, 1}, {1, 0.5f, 0}},
        {{90, 1, 1}, {0.5f, 1, 0}},
        {{150, 1, 1}, {0, 1, 0.5f}},
        {{210, 1, 1}, {0, 0.5f, 1}},
        {{270, 1, 1}, {0.5f, 0, 1}},
        {{330, 1, 1}, {1, 0, 0.5f}},
        {{120, 0.5f, 0.8f}, {0.4f, 0.8f, 0.4f}},
        {{200, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
        // 360 is 0 again; a negative hue is taken round the circle, never below the floor.
        {{360, 1, 1}, {1, 0, 0}},
        {{-30, 1, 1}, {1, 0, 0.5f}},
        {{-390, 1, 1}, {1, 0, 0.5f}},
        {{750, 1, 1}, {1, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hsv.x);
        expectNear(hsvToRgb(c.hsv), c.rgb, 1e-6f);
    }
}

}  // namespace
}  // namespace qm::vessa

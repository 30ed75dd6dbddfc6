#include "nodes/textures/colour_variation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corelib/pcg_rng.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The instance's draw, as the generator's reference seeding gives it.
double drawOf(uint64 hash) {
    return PcgRng(hash).uniformDouble() * 0.8 + 0.1;
}

// A grey has no hue to turn: only its value moves, toward 1 for a positive variation and toward
// 0 for a negative one, by the draw's share of the way; alpha stays.
TEST(ColourVariation, GreyMovesItsValueByTheInstancesDraw) {
    const struct {
        uint64 hash;
        double variation;
    } cases[] = {{1, 1.0}, {42, 0.5}, {0xDEADBEEFull, -1.0}, {7, -0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hash);
        const double s = drawOf(c.hash);
        const math::Rgba varied = variedColour(math::Rgba(0.4, 0.4, 0.4, 0.3), c.variation, c.hash);
        const double room = c.variation >= 0 ? 0.6 : 0.4;
        const double value = 0.4 + s * c.variation * room;
        EXPECT_NEAR(varied.r, value, 1e-12);
        EXPECT_NEAR(varied.g, value, 1e-12);
        EXPECT_NEAR(varied.b, value, 1e-12);
        EXPECT_EQ(varied.a, 0.3);
    }
}

// A pure red keeps its value 1 and its saturation; its hue turns by (s - 0.5) * 360 degrees,
// which for a turn t in [0, 60) gives (1, t / 60, 0) and in (-60, 0) gives (1, 0, -t / 60).
TEST(ColourVariation, SaturatedColourTurnsItsHue) {
    for (uint64 hash = 0; hash < 64; ++hash) {
        const double turn = (drawOf(hash) - 0.5) * 0.1 * 360.0;
        const math::Rgba varied = variedColour(math::Rgba(1, 0, 0, 1), 0.1, hash);
        EXPECT_NEAR(varied.r, 1.0, 1e-12);
        EXPECT_NEAR(varied.g, turn > 0 ? turn / 60 : 0.0, 1e-12);
        EXPECT_NEAR(varied.b, turn < 0 ? -turn / 60 : 0.0, 1e-12);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

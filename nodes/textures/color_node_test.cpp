// The colour node: the colour as given, or varied per instance by the instance hash.
#include <gtest/gtest.h>

#include <thread>

#include "nodes/testing/texture_test_support.h"
#include "nodes/textures/colour_variation.h"

namespace qm::vessa_sdk::testing {
namespace {

using ColorNode = TextureScene;

const math::Rgba kGivenColour(0.2, 0.4, 0.6, 0.3);

TEST_F(ColorNode, WithoutVariationTheColourIsAsGiven) {
    read("color c: .color = rgba(0.2 0.4 0.6 0.3); .variation = 0.0000000000001;");
    ShadingPoint point;
    point.ctx.setHash(12345);
    EXPECT_EQ(evaluated<math::Rgba>("c", "outColor", &point.ctx), kGivenColour);
    EXPECT_EQ(evaluated<double>("c", "outAlpha", &point.ctx), 0.3);
}

// The same instance gets the same colour on every call and on every thread; another instance
// another colour; the alpha never changes.
TEST_F(ColorNode, VariationFollowsTheInstanceHash) {
    read("color c: .color = rgba(0.2 0.4 0.6 0.3); .variation = 0.5;");
    ShadingPoint first, second;
    first.ctx.setHash(7);
    second.ctx.setHash(8);
    const math::Rgba varied = evaluated<math::Rgba>("c", "outColor", &first.ctx);
    EXPECT_EQ(varied, nodes::variedColour(kGivenColour, 0.5, 7));
    EXPECT_NE(varied, kGivenColour);
    EXPECT_EQ(varied.a, 0.3);
    EXPECT_EQ(evaluated<math::Rgba>("c", "outColor", &first.ctx), varied);
    EXPECT_NE(evaluated<math::Rgba>("c", "outColor", &second.ctx), varied);
    math::Rgba onThread;
    std::thread([&] {
        ShadingPoint other;
        other.ctx.setHash(7);
        onThread = evaluated<math::Rgba>("c", "outColor", &other.ctx);
    }).join();
    EXPECT_EQ(onThread, varied);
}

// A connected variation is tested once at Prep, without a context: 0 there applies none.
TEST_F(ColorNode, ConnectedVariationOfZeroAtPrepVariesNothing) {
    read(
        "number zero: .value = 0;\n"
        "color off: .color = rgba(0.2 0.4 0.6 0.3); .variation |= zero.outValue;\n"
        "number half: .value = 0.5;\n"
        "color on: .color = rgba(0.2 0.4 0.6 0.3); .variation |= half.outValue;");
    ShadingPoint point;
    point.ctx.setHash(7);
    EXPECT_EQ(evaluated<math::Rgba>("off", "outColor", &point.ctx), kGivenColour);
    EXPECT_EQ(evaluated<math::Rgba>("on", "outColor", &point.ctx),
              nodes::variedColour(kGivenColour, 0.5, 7));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

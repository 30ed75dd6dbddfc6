// The per-channel formulas of the blend modes: the separable modes of the W3C compositing and
// blending formulas, written again in Python, and the others at points worked out by hand.
#include "nodes/textures/layer_blend.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "nodes/framework/blend_modes.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

// Blends two greys and reads back x alone, so a fault confined to y or z would not show here;
// ChannelsAreIndependent looks at those. Going through parseBlendMode also checks that each name
// leads to the code whose formula is expected.
double blendedChannel(const char* mode, double a, double b) {
    return blendLayer(parseBlendMode(mode), math::Vec3d(a, a, a), math::Vec3d(b, b, b)).x;
}

TEST(LayerBlend, SeparableModesAgreeWithTheW3CFormulas) {
    std::istringstream rows(
        testing::commandOutput("/usr/bin/python3 " VESSA_TEXTURES_TESTDATA "/w3c_blend.py"));
    std::string mode;
    double backdrop = 0, source = 0, expected = 0;
    int count = 0;
    // Each row holds a mode name, the current colour's value, the layer's value and the expected
    // result. Reading stops at the end of the output or at the first row that does not parse.
    while (rows >> mode >> backdrop >> source >> expected) {
        EXPECT_NEAR(blendedChannel(mode.c_str(), backdrop, source), expected, 1e-15)
            << mode << " " << backdrop << " " << source;
        ++count;
    }
    // Without this count a script that printed nothing would pass, since the loop would compare no
    // rows. It expects 648.
    EXPECT_EQ(count, 8 * 81);
}

// One hand-worked point: a is the current colour's value and b the layer's, an order that matters
// for modes such as colorBurn and reflect.
struct BlendPointRow {
    const char* mode;
    double a, b, expected;
};

TEST(LayerBlend, OtherModesAtTheirPoints) {
    // The points sit on both sides of each clamp or branch where a mode has one. For glow, 0.5 and
    // 0.5 give 0.25 / 0.5 = 0.5, while 0.75 and 0.75 give 0.5625 / 0.25 = 2.25, cut to 1. Average
    // of 3 and 1 stays 2, as that mode does not clamp. The last two rows expect a back unchanged.
    const BlendPointRow rows[] = {
        {"add", 0.5, 0.6, 1.0},
        {"add", 0.2, 0.2, 0.4},
        {"linearDodge", 0.9, 0.05, 0.95},
        {"average", 0.2, 0.6, 0.4},
        {"average", 3.0, 1.0, 2.0},
        {"colorBurn", 1.0, 0.0, 0.0},
        {"colorBurn", 0.75, 0.5, 0.5},
        {"colorBurn", 0.2, 0.5, 0.0},
        {"colorDodge", 0.0, 1.0, 1.0},
        {"colorDodge", 0.25, 0.5, 0.5},
        {"colorDodge", 0.75, 0.5, 1.0},
        {"glow", 1.0, 0.0, 1.0},
        {"glow", 0.5, 0.5, 0.5},
        {"glow", 0.75, 0.75, 1.0},
        {"hardMix", 0.5, 0.5, 1.0},
        {"hardMix", 0.25, 0.25, 0.0},
        {"linearBurn", 0.5, 0.6, 0.1},
        {"linearBurn", 0.2, 0.2, 0.0},
        {"subtract", 0.9, 0.5, 0.4},
        {"linearLight", 0.5, 0.75, 1.0},
        {"linearLight", 0.5, 0.25, 0.0},
        {"linearLight", 0.5, 0.625, 0.75},
        {"negation", 0.25, 0.5, 0.75},
        {"negation", 0.75, 0.75, 0.5},
        {"normal", 0.3, 0.8, 0.8},
        {"phoenix", 0.2, 0.3, 0.9},
        {"phoenix", 0.9, 0.1, 0.2},
        {"phoenix", 0.5, 0.5, 1.0},
        {"pinLight", 0.5, 0.125, 0.25},
        {"pinLight", 0.1, 0.25, 0.1},
        {"pinLight", 0.5, 0.875, 0.75},
        {"pinLight", 0.9, 0.75, 0.9},
        {"reflect", 0.0, 1.0, 1.0},
        {"reflect", 0.5, 0.5, 0.5},
        {"reflect", 0.9, 0.5, 1.0},
        {"softLight", 0.25, 0.75, 0.5 * 0.5 + 2 * 0.25 * 0.25},
        {"softLight", 0.5, 0.25, 0.25 * 0.5 + 2 * 0.5 * 0.25},
        {"vividLight", 0.25, 0.75, 0.5},
        {"vividLight", 0.0, 1.0, 1.0},
        {"vividLight", 1.0, 0.0, 0.0},
        {"vividLight", 0.75, 0.25, 0.5},
        {"ignore", 0.3, 0.8, 0.3},
        {"dissolve", 0.3, 0.8, 0.3},
    };
    for (const BlendPointRow& row : rows)
        EXPECT_NEAR(blendedChannel(row.mode, row.a, row.b), row.expected, 1e-15)
            << row.mode << " " << row.a << " " << row.b;
}

// Each channel is blended on its own.
TEST(LayerBlend, ChannelsAreIndependent) {
    // The layer is above the base in x, below it in y and equal in z, so a mixed-up channel
    // changes a result.
    const math::Vec3d base(0.2, 0.9, 0.5), layer(0.3, 0.1, 0.5);
    // Phoenix is 1 minus the distance between the two values: 0.1 apart gives 0.9, 0.8 apart gives
    // 0.2, equal gives 1.
    const math::Vec3d phoenix = blendLayer(parseBlendMode("phoenix"), base, layer);
    EXPECT_NEAR(phoenix.x, 0.9, 1e-15);
    EXPECT_NEAR(phoenix.y, 0.2, 1e-15);
    EXPECT_NEAR(phoenix.z, 1.0, 1e-15);
    // Overlay branches on the base, not the layer: x is 2 * 0.2 * 0.3 = 0.12, and y, with base
    // 0.9, takes the screen side for 0.82. Branching on the layer's 0.1 would give 0.18 there.
    const math::Vec3d overlay = blendLayer(parseBlendMode("overlay"), base, layer);
    EXPECT_NEAR(overlay.x, 0.12, 1e-15);
    EXPECT_NEAR(overlay.y, 1 - 2 * 0.1 * 0.9, 1e-15);
    EXPECT_NEAR(overlay.z, 0.5, 1e-15);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

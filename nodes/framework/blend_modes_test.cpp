/*
 * Checks the name lookup against a second, hand-written list of the names, and the kernels against
 * separately written formulas. The kernel test walks every pair of values from one small grid, so
 * the branch edges meet each other as well as ordinary values. Results there may differ by
 * rounding, while the vivid light edges are compared exactly.
 */
#include "nodes/framework/blend_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qm::vessa_sdk::nodes {
namespace {

// The list repeats the order of the codes on purpose: moving a name in the implementation's table
// changes its code and fails here.
TEST(BlendModes, EveryNameToItsCode) {
    const char* names[] = {"add",        "average",   "colorBurn",  "colorDodge",  "darken",
                           "difference", "exclusion", "glow",       "hardLight",   "hardMix",
                           "ignore",     "lighten",   "linearBurn", "linearDodge", "linearLight",
                           "multiply",   "negation",  "normal",     "overlay",     "phoenix",
                           "pinLight",   "reflect",   "screen",     "softLight",   "subtract",
                           "vividLight"};
    for (int32 code = 0; code < 26; ++code) {
        EXPECT_EQ(parseBlendMode(names[code]), code) << names[code];
        // Upper case changes every letter, including those that are already capitals inside a
        // name, so both spellings must reach the same code.
        std::string upper = names[code];
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(parseBlendMode(upper.c_str()), code) << upper;
    }
    EXPECT_EQ(parseBlendMode("OVERLAY"), 18);
    // The whole name has to match: a trailing space, a mere prefix and the empty string are all
    // unknown.
    for (const char* other : {"", "overlay ", "over", "dissolve"})
        EXPECT_EQ(parseBlendMode(other), kUnknownBlendMode) << "'" << other << "'";
}

// The grid holds the branch edges: b = 0.5 (the switch), b = 1 (the dodge of 1), b = 0 (the
// burn of 0), and a = 0.5 for overlay.
const double kGrid[] = {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0};

// The kernels as the compositing literature writes them.
double linearLight(double a, double b) {
    // Clamps on both sides in one expression, where the kernel clamps one side per branch; for a
    // base within 0 to 1 the two agree.
    return std::clamp(a + 2.0 * b - 1.0, 0.0, 1.0);
}
double softLight(double a, double b) {
    return b < 0.5 ? 2.0 * a * b + a * a * (1.0 - 2.0 * b)
                   : 2.0 * a * (1.0 - b) + std::sqrt(a) * (2.0 * b - 1.0);
}
double vividLight(double a, double b) {
    if (b < 0.5) return b == 0.0 ? 0.0 : std::max(0.0, 1.0 - (1.0 - a) / (2.0 * b));
    return b == 1.0 ? 1.0 : std::min(1.0, a / (2.0 * (1.0 - b)));
}
// W3C Compositing and Blending Level 1: overlay(Cb, Cs) = hard-light(Cs, Cb), with backdrop Cb
// the base and source Cs the blend.
double w3cHardLight(double cb, double cs) {
    // At cs = 0.5 both branches give cb, so it does not matter that this one includes the edge and
    // the kernel's low branch excludes it.
    return cs <= 0.5 ? cb * 2.0 * cs : cb + (2.0 * cs - 1.0) - cb * (2.0 * cs - 1.0);
}
double w3cOverlay(double cb, double cs) {
    return w3cHardLight(cs, cb);
}

TEST(BlendModes, KernelsFollowTheirFormulas) {
    for (double a : kGrid) {
        for (double b : kGrid) {
            SCOPED_TRACE(testing::Message() << "a " << a << " b " << b);
            EXPECT_NEAR(blendLinearLight(a, b), linearLight(a, b), 1e-12);
            EXPECT_NEAR(blendSoftLight(a, b), softLight(a, b), 1e-12);
            EXPECT_NEAR(blendVividLight(a, b), vividLight(a, b), 1e-12);
            math::Vec3d out;
            // Each channel gets a different pair, (a, b), (b, a) and (a, 1 - b), so a kernel that
            // mixed up channels or swapped base and blend would show.
            blendOverlay(out, math::Vec3d(a, b, a), math::Vec3d(b, a, 1.0 - b));
            EXPECT_NEAR(out.x, w3cOverlay(a, b), 1e-12);
            EXPECT_NEAR(out.y, w3cOverlay(b, a), 1e-12);
            EXPECT_NEAR(out.z, w3cOverlay(a, 1.0 - b), 1e-12);
        }
    }
}

TEST(BlendModes, VividLightEdges) {
    EXPECT_EQ(blendVividLight(0.3, 1.0), 1.0);
    EXPECT_EQ(blendVividLight(0.3, 0.0), 0.0);
    // Base 1 with blend 0 would make the burn quotient 0 / 0; the kernel answers 0 before it
    // divides.
    EXPECT_EQ(blendVividLight(1.0, 0.0), 0.0);
    EXPECT_EQ(blendVividLight(0.3, 0.5), 0.3);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

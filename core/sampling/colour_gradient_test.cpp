/*
 * Checks the sRGB decode on a few known values, then the four shared gradients: their flattened
 * low end, their selection by name and their full contents. The last check writes all entries to a
 * temporary file and expects 0 from a Python script that is given its path.
 */
#include "core/sampling/colour_gradient.h"

#include <gtest/gtest.h>

#include "core/testing/oracle_test_support.h"
#include "corelib/string.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

// Initialised at namespace scope, so the shared gradients are already built before the first test
// runs. The order differs from kMaps: viridis comes before turbo.
const ColorGradient* const kAll[] = {&gradientMagma(), &gradientInferno(), &gradientViridis(),
                                     &gradientTurbo()};

TEST(ColorGradient, LineariseDecodesTheSrgbCurve) {
    // 0.04045 lies on the threshold itself and must take the linear branch, giving about 0.00313;
    // 0.5 takes the power branch.
    const math::Vec3f source[] = {{0, 0.04045f, 1}, {0.5f, 0.2f, 0.01f}};
    const ColorGradient plain(source, false);
    EXPECT_EQ(plain.colors[1].x, 0.5f);
    const ColorGradient linear(source, true);
    ASSERT_EQ(linear.colors.size(), 2u);
    EXPECT_EQ(linear.colors[0].x, 0.0f);
    EXPECT_NEAR(linear.colors[0].y, 0.04045f / 12.92f, 1e-9f);
    EXPECT_NEAR(linear.colors[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(linear.colors[1].x, 0.21404f, 1e-5f);
}

TEST(FalseColorGradients, LowEndIsFlattenedBelowEntryTen) {
    for (const ColorGradient* g : kAll) {
        ASSERT_EQ(g->colors.size(), 256u);
        for (int i = 1; i < 10; ++i) {
            EXPECT_EQ(g->colors[i].x, g->colors[10].x);
            EXPECT_EQ(g->colors[i].y, g->colors[10].y);
            EXPECT_EQ(g->colors[i].z, g->colors[10].z);
        }
        // Fails if the flattening ever starts at entry 0 instead of 1.
        EXPECT_NE(g->colors[0].z, g->colors[10].z);
    }
}

TEST(FalseColorGradients, SelectedByTheirNamesOnly) {
    EXPECT_EQ(falseColorGradient("magma"), &gradientMagma());
    EXPECT_EQ(falseColorGradient("inferno"), &gradientInferno());
    EXPECT_EQ(falseColorGradient("turbo"), &gradientTurbo());
    EXPECT_EQ(falseColorGradient("viridis"), &gradientViridis());
    // A different case or a trailing space is enough to miss, as the comparison is exact.
    for (const char* other : {"", "plasma", "Magma", "viridis "})
        EXPECT_EQ(falseColorGradient(other), nullptr) << other;
}

// Every entry is python3-matplotlib's colour map through the IEC 61966-2-1 decode.
TEST(FalseColorGradients, MatchMatplotlibThroughTheSrgbDecode) {
    TempFolder folder;
    BinaryWriter out(folder / "gradients.bin");
    // The file carries no names, so its reader depends on the order of kAll.
    for (const ColorGradient* g : kAll) out.put(g->colors.data(), g->colors.size());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "colour_oracle.py",
                        "gradients " + (folder / "gradients.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa

// The reduction kernel against the published values and against a double-precision rebuild of
// its construction in Python (core/image/testdata/downsample_kernel_oracle.py).
#include "core/image/downsample_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa::vsi {
namespace {

struct Kernel {
    float w[16];
    explicit Kernel(float sharpness) { buildDownsampleKernel(w, sharpness); }
    float at(int row, int column) const { return w[row * 4 + column]; }
};

TEST(DownsampleKernel, PublishedWeightsAndUnitSum) {
    // The published values have four decimals.
    constexpr float kRounding = 5e-5f;
    const Kernel k50(50);
    const float edge[4] = {0.0076f, 0.0360f, 0.0360f, 0.0076f};
    const float inner[4] = {0.0360f, 0.1705f, 0.1705f, 0.0360f};
    // Rows 2 and 3 are not compared here; they mirror rows 1 and 0, which the symmetry checks
    // below cover at sharpness 50 too.
    for (int m = 0; m < 4; ++m) {
        EXPECT_NEAR(k50.at(0, m), edge[m], kRounding) << m;
        EXPECT_NEAR(k50.at(1, m), inner[m], kRounding) << m;
    }
    const Kernel k0(0), k100(100);
    EXPECT_NEAR(k0.at(1, 1), 0.1169f, kRounding);
    EXPECT_NEAR(k0.at(0, 0), 0.0250f, kRounding);
    EXPECT_NEAR(k100.at(2, 2), 0.2049f, kRounding);
    for (const float s : {0.0f, 50.0f, 100.0f}) {
        const Kernel k(s);
        double sum = 0;
        for (const float w : k.w) sum += w;
        EXPECT_NEAR(sum, 1.0, 1e-6) << s;
        // Symmetric in both directions and between them.
        for (int n = 0; n < 4; ++n)
            for (int m = 0; m < 4; ++m) {
                // Swapping n and m multiplies the same two taps, so the floats are identical.
                // Mirrored taps add their 16 samples in opposite order, so their last bits may
                // differ and the next check allows a few units.
                EXPECT_EQ(k.at(n, m), k.at(m, n)) << s;
                EXPECT_FLOAT_EQ(k.at(n, m), k.at(3 - n, 3 - m)) << s;
            }
    }
}

TEST(DownsampleKernel, SharpnessOutsideItsRangeTakesTheNearerEnd) {
    struct Case {
        float given, taken;
    };
    // The range is applied before any other arithmetic, so -10 and 0 build from the same number
    // and must agree exactly. NaN takes a branch of its own, since a clamp would let it through.
    const Case cases[] = {{-10, 0},
                          {150, 100},
                          {std::numeric_limits<float>::infinity(), 100},
                          {std::numeric_limits<float>::quiet_NaN(), 50}};
    for (const Case& c : cases) {
        const Kernel given(c.given), taken(c.taken);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(given.w[i], taken.w[i]) << c.given;
    }
}

TEST(DownsampleKernel, MatchesTheConstructionRebuiltInDoublePrecision) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "kernels.bin";
    qm::testing::BinaryWriter out(path);
    // Sharpness enters through a square root: 50 gives x = 0.7071 and a deviation of 0.2929 * 0.55
    // + 0.7071 * 0.3 = 0.373, not the midpoint 0.425.
    for (const float s : {0.0f, 3.0f, 12.5f, 50.0f, 75.0f, 99.0f, 100.0f}) {
        const Kernel k(s);
        out.put(s).put(k.w, 16);
    }
    // The script opens the file by its path, so writing must be finished first.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "downsample_kernel_oracle.py",
                                     "kernels " + path),
              0);
}

}  // namespace
}  // namespace qm::vessa::vsi

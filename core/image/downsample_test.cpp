// The reduction from sub-pixels to pixels on the sample image's pool, against a direct
// convolution in numpy (core/image/testdata/downsample_oracle.py) and at its edges.
#include "core/image/downsample.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/image/vsi.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa::vsi {
namespace {

using Mode = EnumTonemappingMode;

// A sample image of `size` pixels on three workers with `bands` row bands.
struct Reduction {
    Vsi vsi;
    Reduction(math::Vec2u size, uint32 bands) {
        vsi.startPool(3);
        vsi.setBandCount(bands);
        // A fatal assertion cannot be used in a constructor, so a failed allocation is recorded
        // and the test goes on.
        EXPECT_TRUE(vsi.allocate(size, "", nullptr, nullptr, nullptr));
    }
    void fill(float (*value)(uint32 x, uint32 y)) {
        for (uint32 y = 0; y < vsi.subPixelColor.height; ++y)
            for (uint32 x = 0; x < vsi.subPixelColor.width; ++x) {
                const float v = value(x, y);
                vsi.subPixelColor.at(x, y) = {v, v * 0.5f, v * 2};
            }
    }
};

TEST(Downsample, MatchesADirectClampedConvolution) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "reductions.bin";
    qm::testing::BinaryWriter out(path);
    // The region covers pixel columns 2 to 38 and rows 1 to 23, so sub-pixels exist beyond it on
    // all four sides. They hold random values as well, so a clamp to the image instead of the
    // region would change the border pixels.
    const math::Vec2u size(40, 26), begin(2, 1), region(37, 23);
    std::mt19937 random(37023);
    // About two thirds of the samples lie above 1, so the limit matters in nearly every sum.
    std::uniform_real_distribution<float> value(0, 3);
    // The 23 rows divide evenly by neither 3 nor 8, and each band has to load all four of its
    // first sub-pixel rows itself.
    for (const uint32 bands : {1u, 3u, 8u})
        for (const Mode mode : {Mode::Clamped, Mode::Unclamped}) {
            Reduction r(size, bands);
            r.vsi.setSharpness(bands == 3 ? 20.0f : 50.0f);
            for (uint64 i = 0; i < r.vsi.subPixelColor.elementCount(); ++i)
                r.vsi.subPixelColor.data[i] = {value(random), value(random), value(random)};
            ASSERT_TRUE(r.vsi.downsampleRegion(begin, region, mode));
            // The flag is 1 for a mode that limits samples to 1; the geometry, the kernel and both
            // whole images follow it.
            out.put(uint32(mode != Mode::Unclamped)).put(size.x).put(size.y);
            out.put(begin.x).put(begin.y).put(region.x).put(region.y);
            out.put(r.vsi.downsampleKernel(), 16);
            out.put(r.vsi.subPixelColor.data, r.vsi.subPixelColor.elementCount());
            out.put(r.vsi.pixelColor.data, r.vsi.pixelColor.elementCount());
        }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "downsample_oracle.py", "reductions " + path),
        0);
}

TEST(Downsample, AOnePixelHighRegionRepeatsItsTwoSubPixelRows) {
    // The region's sub-pixel rows are 4 and 5. Output row 2 asks for rows 3, 4, 5 and 6, which
    // clamp to 4, 4, 5 and 5; a single sample of 100 let in would throw the sum far off.
    Reduction r({6, 5}, 2);
    // Rows 2y - 1 and 2y + 2 around the region's row y = 2 hold what must not be read.
    r.fill([](uint32, uint32 y) { return y == 4 ? 1.0f : y == 5 ? 2.0f : 100.0f; });
    ASSERT_TRUE(r.vsi.downsampleRegion({1, 2}, {4, 1}, Mode::Unclamped));
    const float* k = r.vsi.downsampleKernel();
    float rowWeight[4] = {};
    // Samples differ only from row to row, so the four column weights of a kernel row act as one
    // factor.
    for (int n = 0; n < 4; ++n)
        rowWeight[n] = k[4 * n] + k[4 * n + 1] + k[4 * n + 2] + k[4 * n + 3];
    // Sub-pixel rows 2y, 2y, 2y + 1, 2y + 1.
    const float expected = rowWeight[0] + rowWeight[1] + 2 * (rowWeight[2] + rowWeight[3]);
    for (uint32 x = 1; x < 5; ++x) EXPECT_NEAR(r.vsi.pixelColor.at(x, 2).x, expected, 1e-5f) << x;
    // The pixels left of the region and above it must stay as they were.
    EXPECT_EQ(r.vsi.pixelColor.at(0, 2).x, 0.0f);
    EXPECT_EQ(r.vsi.pixelColor.at(1, 1).x, 0.0f);
}

TEST(Downsample, ModesLimitOrKeepHighlightsAndUniformRegionsStayUniform) {
    struct Case {
        Mode mode;
        math::Vec2u begin, size;
        float value, expected;
    };
    // At 4, a limited sample gives 1 and an unlimited one 4, as the weights add up to 1. The pixel
    // at (4, 3) is the image's last: its taps ask for columns 7 to 10 of 0 to 9, so it also needs
    // the clamp to stay inside.
    const Case cases[] = {
        {Mode::Clamped, {0, 0}, {5, 4}, 4.0f, 1.0f},
        {Mode::ColorLineFiltered, {0, 0}, {5, 4}, 4.0f, 1.0f},
        {Mode::Unclamped, {0, 0}, {5, 4}, 4.0f, 4.0f},
        {Mode::Clamped, {2, 1}, {1, 1}, 0.375f, 0.375f},
        {Mode::Unclamped, {4, 3}, {1, 1}, 0.7f, 0.7f},
        // No lower limit.
        {Mode::Clamped, {0, 0}, {5, 4}, -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << c.value);
        Reduction r({5, 4}, 3);
        for (uint64 i = 0; i < r.vsi.subPixelColor.elementCount(); ++i)
            r.vsi.subPixelColor.data[i] = {c.value, c.value, c.value};
        ASSERT_TRUE(r.vsi.downsampleRegion(c.begin, c.size, c.mode));
        for (uint32 y = c.begin.y; y < c.begin.y + c.size.y; ++y)
            for (uint32 x = c.begin.x; x < c.begin.x + c.size.x; ++x)
                EXPECT_NEAR(r.vsi.pixelColor.at(x, y).z, c.expected, 1e-5f) << x << ", " << y;
    }
}

TEST(Downsample, ARegionOutsideTheImageIsRefused) {
    Reduction r({5, 4}, 1);
    // Columns reach 4 + 2 = 6 of 5, then rows 3 + 2 = 5 of 4; the last region fits but has no
    // width, which is refused too.
    for (const auto& [begin, size] :
         {std::pair<math::Vec2u, math::Vec2u>{{4, 0}, {2, 1}}, {{0, 3}, {1, 2}}, {{0, 0}, {0, 4}}})
        EXPECT_FALSE(r.vsi.downsampleRegion(begin, size, Mode::Clamped));
}

}  // namespace
}  // namespace qm::vessa::vsi

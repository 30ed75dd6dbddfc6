// The split-array radix-2 transform of the height maps against numpy.fft.
#include <gtest/gtest.h>

#include <vector>

#include "core/image/fft.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::copyOf;
using testing::imageOracle;
using testing::randomComplexImage;

// Each record holds the size, the kind (3 forward, 4 inverse), the input and the output, in the
// order the oracle is given them.
TEST(FftRadix2, MatchesNumpyInBothDirections) {
    TempFolder folder;
    BinaryWriter out(folder / "radix2.bin");
    // Sides of 1 run no butterfly pass at all, and unequal sides, wide and tall, would show a
    // mix-up of width and height.
    const math::Vec2u sizes[] = {{1, 1}, {2, 1}, {1, 8}, {16, 4}, {64, 128}, {1024, 2}};
    for (const math::Vec2u size : sizes)
        for (const uint32 kind : {3u, 4u}) {
            Vector2d<Complex> image = randomComplexImage(size, size.x + size.y + kind);
            // The transform overwrites its image, so the input is copied first for the record.
            const Vector2d<Complex> input = copyOf(image);
            ASSERT_TRUE(
                fft2dRadix2(image, kind == 3 ? FftDirection::Forward : FftDirection::Inverse));
            const uint64 n = image.elementCount();
            out.put(size.x).put(size.y).put(kind).put(input.data, n).put(image.data, n);
        }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("fft2d", folder / "radix2.bin"), 0);
}

// The real parts sum to 36 and the imaginary parts to 2.5; divided by 8 these give the expected
// 4.5 and 0.3125.
TEST(FftRadix2, SplitArraysRoundTripAndRefuseOtherLengths) {
    std::vector<float> re = {1, 2, 3, 4, 5, 6, 7, 8}, im = {0, -1, 0, 1, 0.5f, 0, 0, 2};
    const std::vector<float> re0 = re, im0 = im;
    ASSERT_TRUE(fftRadix2(re.data(), im.data(), 8, FftDirection::Forward));
    // The mean of the input is the zero frequency.
    EXPECT_FLOAT_EQ(re[0], 4.5f);
    EXPECT_FLOAT_EQ(im[0], 0.3125f);
    ASSERT_TRUE(fftRadix2(re.data(), im.data(), 8, FftDirection::Inverse));
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], re0[k], 1e-6f) << k;
        EXPECT_NEAR(im[k], im0[k], 1e-6f) << k;
    }
    // Refusal comes before the first swap, so the arrays must still hold the round trip's result,
    // compared below within the same tolerance.
    EXPECT_FALSE(fftRadix2(re.data(), im.data(), 6, FftDirection::Forward));
    EXPECT_FALSE(fftRadix2(re.data(), im.data(), 0, FftDirection::Forward));
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(re[k], re0[k], 1e-6f) << "refused lengths touch nothing";
}

}  // namespace
}  // namespace qm::vessa

// Spectra of float images: the forward transform of the texels, padded or not, and back to power.
#include <gtest/gtest.h>

#include "core/image/fft.h"
#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;
using testing::sameTexels;

TEST(ImageSpectrum, IsTheForwardTransformOfTheTexels) {
    const ImageFloat image = randomImage({16, 8}, 1);
    Vector2d<Complex> spectrum, expected;
    ASSERT_TRUE(image.toSpectrum(spectrum, 2));
    ASSERT_TRUE(expected.resize({16, 8}));
    // The 16 x 8 = 128 texels become real parts with zero imaginary parts, the input that
    // toSpectrum should build itself.
    for (uint64 i = 0; i < 128; ++i) expected.data[i] = {image.data[i], 0};
    ASSERT_TRUE(fft2dForward(expected, 2));
    EXPECT_TRUE(sameTexels(spectrum, expected));
}

// The reference takes another route, padding with padTo and transforming unpadded, and uses one
// thread where the padded calls use three.
TEST(ImageSpectrum, PaddedFormsPutTheImageTopLeftOnZeros) {
    const ImageFloat image = randomImage({5, 3}, 2);
    Vector2d<Complex> padded, copied, expected;
    ASSERT_TRUE(image.toSpectrumPadded(padded, {8, 4}, 3));
    ASSERT_TRUE(image.toSpectrumPaddedCopy(copied, {8, 4}, 3));
    ImageFloat canvas;
    ASSERT_TRUE(image.padTo(canvas, {8, 4}, 0));
    ASSERT_TRUE(canvas.toSpectrum(expected, 1));
    EXPECT_TRUE(sameTexels(padded, expected));
    EXPECT_TRUE(sameTexels(copied, expected));
}

TEST(ImageSpectrum, RefusedSizes) {
    const ImageFloat image = randomImage({5, 3}, 3);
    Vector2d<Complex> out;
    ASSERT_TRUE(out.resize({2, 2}));
    // Keeping the pointer lets the test tell an untouched array from one that was released or
    // allocated again.
    Complex* block = out.data;
    // Smaller than the image: out untouched.
    EXPECT_FALSE(image.toSpectrumPadded(out, {4, 4}, 1));
    EXPECT_EQ(out.data, block);
    // Not powers of two: out released.
    EXPECT_FALSE(image.toSpectrumPadded(out, {6, 4}, 1));
    EXPECT_TRUE(out.data == nullptr);
    // The refusal before released the array, so it needs a new block for the next release to be
    // visible.
    ASSERT_TRUE(out.resize({2, 2}));
    // The same size that left out alone in toSpectrumPadded makes the copying form release it.
    EXPECT_FALSE(image.toSpectrumPaddedCopy(out, {4, 4}, 1));
    EXPECT_TRUE(out.data == nullptr);
}

TEST(ImageSpectrum, PowerSpectrumOfAnImpulseIsFlat) {
    ImageFloat impulse, power;
    ASSERT_TRUE(impulse.createZero({8, 8}));
    // An impulse at the origin spreads evenly over all frequencies. The expected 0.5 is 1 * 1 * k,
    // so each bin has magnitude 1: the forward transform divides the 64 by the number of texels.
    impulse.at(0, 0) = 64;
    Vector2d<Complex> spectrum;
    ASSERT_TRUE(impulse.toSpectrum(spectrum, 2));
    ASSERT_TRUE(power.createZero({8, 8}));
    ASSERT_TRUE(power.fromPowerSpectrum(spectrum, 0.5f));
    for (uint64 i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(power.data[i], 0.5f) << i;
    ImageFloat other;
    // Half the height of the spectrum, so the conversion must be refused.
    ASSERT_TRUE(other.createZero({8, 4}));
    EXPECT_FALSE(other.fromPowerSpectrum(spectrum, 1));
}

}  // namespace
}  // namespace qm::vessa

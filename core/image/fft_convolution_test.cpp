// FFT convolution against scipy's direct sum and its closed forms, and the quadrant swap.
#include <gtest/gtest.h>

#include <bit>

#include "core/image/fft.h"
#include "core/image/filter_kernel.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::copyOf;
using testing::imageOracle;
using testing::randomComplexImage;
using testing::randomImage;
using testing::sameTexels;

// The canvas the callers choose: 2 to the bit width of (kernel + image - 1) along each side.
math::Vec2u canvasFor(math::Vec2u kernel, math::Vec2u image) {
    // For a kernel 7 wide and an image 37 wide, 44 rounds up to 64. The result is never less than
    // kernel + image - 1, the width of the full sum, so nothing wraps round onto the other side.
    return {std::bit_ceil(kernel.x + image.x), std::bit_ceil(kernel.y + image.y)};
}

// dst (of src's size) = src convolved with `kernel`, centred.
bool convolve(ImageFloat& dst, const ImageFloat& kernelImage, const ImageFloat& src) {
    FilterKernel kernel;
    if (!kernel.setImage(kernelImage, false) ||
        !kernel.transform(canvasFor(kernelImage.size(), src.size()), 3))
        return false;
    // convolveFft fills the size dst already has, so dst is created first.
    dst.create(src.size());
    // The shift is half the kernel: (3, 2) for 7 x 5, which lines up the kernel's middle texel
    // with the output texel.
    return convolveFft(dst, kernel.spectrum, src, {kernelImage.width / 2, kernelImage.height / 2},
                       3);
}

TEST(ConvolveFft, MatchesTheDirectSum) {
    const ImageFloat src = randomImage({37, 29}, 1), kernel = randomImage({7, 5}, 2);
    ImageFloat dst;
    ASSERT_TRUE(convolve(dst, kernel, src));
    EXPECT_EQ(canvasFor(kernel.size(), src.size()).x, 64u);
    TempFolder folder;
    BinaryWriter out(folder / "convolve.bin");
    // Four side lengths come first, then 1073 source values, 35 kernel values and, last, the 1073
    // results.
    out.put(37u).put(29u).put(7u).put(5u).put(src.data, 37 * 29).put(kernel.data, 35);
    out.put(dst.data, 37 * 29);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("convolve", folder / "convolve.bin"), 0);
}

// A 1 x 1 kernel has a shift of 0, which leaves only the scaling to test. On the 32 x 16 canvas a
// missing restore factor would make the result 512 times too small.
TEST(ConvolveFft, UnitKernelReproducesTheSource) {
    const ImageFloat src = randomImage({20, 13}, 3, 0, 4);
    ImageFloat unit, dst;
    ASSERT_TRUE(unit.createZero({1, 1}));
    unit.fill(1);
    ASSERT_TRUE(convolve(dst, unit, src));
    for (uint64 i = 0; i < src.elementCount(); ++i)
        EXPECT_NEAR(dst.data[i], src.data[i], 4e-6f) << i;
}

TEST(ConvolveFft, NormalisedKernelKeepsTheTotalOfAPaddedSource) {
    // The source is zero within half the kernel of its borders, so nothing spreads out of it.
    ImageFloat kernel, src;
    ASSERT_TRUE(kernel.makeGaussian({9, 7}, 2.0f));
    ASSERT_TRUE(src.createZero({40, 30}));
    const ImageFloat inner = randomImage({40 - 8, 30 - 6}, 4, 0, 1);
    // The 32 x 24 block covers columns 4 to 35 and rows 3 to 26. The 9 x 7 kernel reaches 4
    // columns and 3 rows further, which ends exactly at the borders of the 40 x 30 image.
    src.copyRegion({4, 3}, {0, 0}, inner.size(), inner);
    ImageFloat dst;
    ASSERT_TRUE(convolve(dst, kernel, src));
    EXPECT_NEAR(dst.sum(), src.sum(), 1e-5 * src.sum());
}

TEST(ConvolveFft, RefusesASpectrumOfOtherSides) {
    Vector2d<Complex> spectrum;
    // Only 24 is at fault here, as 16 is a power of two. Writing dst is the last step of the
    // convolution, so a refusal leaves its old random texels in place.
    ASSERT_TRUE(spectrum.resize({24, 16}));
    const ImageFloat src = randomImage({8, 8}, 5);
    ImageFloat dst = randomImage({8, 8}, 6);
    const ImageFloat before(dst);
    EXPECT_FALSE(convolveFft(dst, spectrum, src, {0, 0}, 2));
    EXPECT_TRUE(sameTexels(dst, before));
}

TEST(SwapQuadrants, MovesZeroToTheCentreAndTwiceIsTheIdentity) {
    for (const math::Vec2u size : {math::Vec2u{8, 4}, math::Vec2u{1, 2}, math::Vec2u{16, 1}}) {
        const Vector2d<Complex> image = randomComplexImage(size, size.x);
        Vector2d<Complex> once, twice;
        // swapQuadrants does not size its target but refuses one of other sides, so both are
        // resized beforehand.
        ASSERT_TRUE(once.resize(size) && twice.resize(size));
        ASSERT_TRUE(swapQuadrants(once, image));
        EXPECT_EQ(once.at(size.x / 2, size.y / 2).re, image.at(0, 0).re);
        ASSERT_TRUE(swapQuadrants(twice, once));
        EXPECT_TRUE(sameTexels(twice, image));
        // In place, texels change places in pairs.
        ASSERT_TRUE(swapQuadrants(twice, twice));
        // `twice` was equal to the image, so one more move must give `once` again. This goes
        // through the branch for a shared source and target.
        EXPECT_TRUE(sameTexels(twice, once));
    }
}

TEST(SwapQuadrants, RefusesOtherSidesAndATargetOfAnotherSize) {
    const Vector2d<Complex> odd = randomComplexImage({6, 4}, 1),
                            square = randomComplexImage({4, 4}, 2);
    // The target has the sides of `odd`, so the first call can fail only because 6 is no power of
    // two. The second has valid source sides and fails on the mismatch with the target.
    Vector2d<Complex> dst = randomComplexImage({6, 4}, 3);
    const Vector2d<Complex> before = copyOf(dst);
    EXPECT_FALSE(swapQuadrants(dst, odd));
    EXPECT_FALSE(swapQuadrants(dst, square));
    EXPECT_TRUE(sameTexels(dst, before));
}

}  // namespace
}  // namespace qm::vessa

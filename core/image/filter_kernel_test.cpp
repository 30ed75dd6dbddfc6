// A filter kernel keeps a copy of its image, normalised when asked, and its padded spectrum.
#include "core/image/filter_kernel.h"

#include <gtest/gtest.h>

#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;
using testing::sameTexels;

TEST(FilterKernel, SetImageCopiesAndNormalises) {
    const ImageFloat source = randomImage({3, 5}, 1, 0, 2);
    FilterKernel plain, normalised;
    ASSERT_TRUE(plain.setImage(source, false));
    ASSERT_TRUE(normalised.setImage(source, true));
    EXPECT_TRUE(sameTexels(plain.image, source));
    EXPECT_NE(plain.image.data, source.data);
    EXPECT_NEAR(normalised.image.sumFloat(), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(normalised.image.at(2, 4) / normalised.image.at(0, 1),
                    source.at(2, 4) / source.at(0, 1));
}

TEST(FilterKernel, TransformGivesThePaddedSpectrum) {
    FilterKernel kernel;
    ASSERT_TRUE(kernel.setImage(randomImage({3, 5}, 2, 0, 1), true));
    ASSERT_TRUE(kernel.transform({8, 8}, 2));
    EXPECT_EQ(kernel.spectrum.width, 8u);
    // Frequency 0 is the mean of the canvas: the kernel's sum over 64 texels.
    EXPECT_NEAR(kernel.spectrum.at(0, 0).re, 1.0f / 64, 1e-7f);
    EXPECT_FALSE(kernel.transform({2, 8}, 2)) << "smaller than the kernel";
    EXPECT_FALSE(kernel.transform({12, 8}, 2));
    EXPECT_TRUE(kernel.spectrum.isEmpty());
}

}  // namespace
}  // namespace qm::vessa

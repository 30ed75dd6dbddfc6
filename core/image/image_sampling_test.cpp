// The image's reads: clamped and wrapped texels, and bilinear and bicubic sampling checked on
// functions they reproduce exactly.
#include <gtest/gtest.h>

#include <limits>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;

// Texel (x, y) = f at its centre.
template <class F>
ImageFloat sampled(math::Vec2u size, F f) {
    ImageFloat image;
    EXPECT_TRUE(image.create(size));
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) image.at(x, y) = f(float(x), float(y));
    return image;
}

TEST(ImageSampling, ClampedAndWrappedReadsStayInsideTheImage) {
    const ImageFloat image = randomImage({5, 3}, 1);
    struct Case {
        int64 column, row;
        uint32 clampedX, clampedY;
    };
    const Case cases[] = {
        {2, 1, 2, 1}, {-1, 0, 0, 0}, {7, -3, 4, 0}, {4, 9, 4, 2}, {INT64_MIN, INT64_MAX, 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(image.atClamped(c.column, c.row), image.at(c.clampedX, c.clampedY)) << c.column;
        EXPECT_EQ(image.sampleBilinearClamped(c.column, c.row), image.at(c.clampedX, c.clampedY));
    }
    // Whole positions read the texel, repeated with the image's period.
    EXPECT_EQ(image.sampleBilinearWrapped(3, 2), image.at(3, 2));
    EXPECT_EQ(image.sampleBilinearWrapped(-2, 4), image.at(3, 1));
    EXPECT_EQ(image.sampleBilinearWrapped(10, -3), image.at(0, 0));
    // Halfway past the last column the first one takes half the weight.
    EXPECT_FLOAT_EQ(image.sampleBilinearWrapped(4.5f, 0), 0.5f * (image.at(4, 0) + image.at(0, 0)));
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(image.sampleBilinearWrapped(nan, inf), image.at(0, 0));
}

TEST(ImageSampling, EmptyImagesReadZero) {
    const ImageFloat empty;
    EXPECT_EQ(empty.atClamped(3, 4), 0.0f);
    EXPECT_EQ(empty.sampleBilinearWrapped(1, 1), 0.0f);
    EXPECT_EQ(empty.sampleBilinear(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(empty.sampleBicubic(0.5f, 0.5f), 0.0f);
}

TEST(ImageSampling, BilinearReproducesABilinearFunctionAndClampsOutside) {
    const auto f = [](float x, float y) { return 1 + 2 * x - 3 * y + 0.5f * x * y; };
    const ImageFloat image = sampled({8, 6}, f);
    for (const float x : {0.0f, 1.25f, 3.5f, 6.9f, 7.0f})
        for (const float y : {0.0f, 0.75f, 2.5f, 5.0f}) {
            const float u = (x + 0.5f) / 8, v = (y + 0.5f) / 6;
            EXPECT_NEAR(image.sampleBilinear(u, v), f(x, y), 2e-5f) << x << "," << y;
        }
    // Beyond the outer texel centres the edge texels hold.
    EXPECT_FLOAT_EQ(image.sampleBilinear(0, 0), f(0, 0));
    EXPECT_FLOAT_EQ(image.sampleBilinear(1.5f, -2), f(7, 0));
    EXPECT_FLOAT_EQ(image.sampleBilinear(1e30f, 1e30f), f(7, 5));
}

TEST(ImageSampling, BicubicReproducesALinearFunctionAwayFromTheBorder) {
    const auto f = [](float x, float y) { return 4 - 1.5f * x + 0.25f * y; };
    const ImageFloat image = sampled({10, 9}, f);
    for (const float x : {1.0f, 2.3f, 5.5f, 7.9f})
        for (const float y : {1.0f, 3.7f, 6.2f}) {
            const float u = (x + 0.5f) / 10, v = (y + 0.5f) / 9;
            EXPECT_NEAR(image.sampleBicubic(u, v), f(x, y), 2e-5f) << x << "," << y;
        }
    // At a texel centre it interpolates: the texel itself.
    const ImageFloat noise = randomImage({6, 6}, 2);
    EXPECT_NEAR(noise.sampleBicubic(2.5f / 6, 3.5f / 6), noise.at(2, 3), 1e-6f);
}

}  // namespace
}  // namespace qm::vessa

// Resampling and downsampling keep a linear ramp linear: the closed form of each target texel.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;

// 3 + 0.5 x - 0.25 y.
float ramp(float x, float y) {
    return 3 + 0.5f * x - 0.25f * y;
}

ImageFloat rampImage(math::Vec2u size) {
    ImageFloat image;
    EXPECT_TRUE(image.create(size));
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) image.at(x, y) = ramp(float(x), float(y));
    return image;
}

// Target texel i of n reads the source position i / (n - 1) * source - 0.5, clamped to the outer
// texel centres.
float sourcePosition(uint32 i, uint32 n, uint32 source) {
    const float position = float(i) / float(n - 1) * float(source) - 0.5f;
    return std::clamp(position, 0.0f, float(source - 1));
}

TEST(ImageResample, BilinearAndBicubicKeepARampLinear) {
    const math::Vec2u source{16, 12};
    for (const math::Vec2u target : {math::Vec2u{40, 30}, math::Vec2u{7, 5}, math::Vec2u{16, 12}})
        for (const bool bicubic : {false, true}) {
            ImageFloat image = rampImage(source);
            ASSERT_TRUE(bicubic ? image.resampleBicubic(target, false)
                                : image.resampleBilinear(target));
            ASSERT_EQ(image.width, target.x);
            ASSERT_EQ(image.height, target.y);
            for (uint32 y = 0; y < target.y; ++y)
                for (uint32 x = 0; x < target.x; ++x) {
                    const float sx = sourcePosition(x, target.x, source.x);
                    const float sy = sourcePosition(y, target.y, source.y);
                    // Catmull-Rom is linear only where its four taps are: one texel in.
                    if (bicubic && (sx < 1 || sy < 1 || sx > source.x - 2 || sy > source.y - 2))
                        continue;
                    EXPECT_NEAR(image.at(x, y), ramp(sx, sy), 2e-5f)
                        << target.x << "x" << target.y << " (" << x << ", " << y << ")";
                }
        }
}

TEST(ImageResample, BicubicClampsNegativeResultsWhenAsked) {
    // A step overshoots below zero beside it.
    ImageFloat step;
    ASSERT_TRUE(step.createZero({8, 1}));
    for (uint32 x = 4; x < 8; ++x) step.at(x, 0) = 1;
    ImageFloat clamped(step), free(step);
    ASSERT_TRUE(free.resampleBicubic({29, 1}, false));
    ASSERT_TRUE(clamped.resampleBicubic({29, 1}, true));
    EXPECT_LT(*std::min_element(free.data, free.data + 29), 0.0f);
    for (uint32 x = 0; x < 29; ++x) EXPECT_EQ(clamped.at(x, 0), std::max(free.at(x, 0), 0.0f)) << x;
}

TEST(ImageResample, DownsampleOfARampStaysLinear) {
    // 64 -> 16 is a box reduction by 4: block k averages columns 4k ... 4k + 4, centred on
    // 4k + 2, except the last, cut short at column 63.
    ImageFloat image = rampImage({64, 32});
    ASSERT_TRUE(image.downsample({16, 8}));
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    for (uint32 y = 0; y < 8; ++y)
        for (uint32 x = 0; x < 16; ++x) {
            const float cx = x < 15 ? 4.0f * x + 2 : 61.5f, cy = y < 7 ? 4.0f * y + 2 : 29.5f;
            EXPECT_NEAR(image.at(x, y), ramp(cx, cy), 1e-5f) << x << "," << y;
        }
    // 64 -> 20: reduced by ceil(64 / 20) = 4 to 16, then resampled up to 20, which stays
    // linear between the reduced centres.
    ImageFloat uneven = rampImage({64, 32});
    ASSERT_TRUE(uneven.downsample({20, 8}));
    ASSERT_EQ(uneven.width, 20u);
    const float step = uneven.at(5, 3) - uneven.at(4, 3);
    for (uint32 x = 2; x < 17; ++x)
        EXPECT_NEAR(uneven.at(x + 1, 3) - uneven.at(x, 3), step, 1e-4f) << x;
}

TEST(ImageResample, ResizeSquareReducesOrResamples) {
    ImageFloat wide = randomImage({40, 25}, 1);
    ASSERT_TRUE(wide.resizeSquare(10));  // reduced by (4, 3) to 10 x 9, then resampled
    EXPECT_EQ(wide.width, 10u);
    EXPECT_EQ(wide.height, 10u);
    ImageFloat shallow = randomImage({40, 5}, 2);
    EXPECT_FALSE(shallow.resizeSquare(10)) << "the height is below n";
    EXPECT_EQ(shallow.width, 40u);
}

}  // namespace
}  // namespace qm::vessa

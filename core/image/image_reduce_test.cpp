// Downsampling keeps a linear ramp linear between the reduced block centres; square resizing
// reduces or resamples.
#include <gtest/gtest.h>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::ramp;
using testing::rampImage;
using testing::randomImage;

TEST(ImageReduce, DownsampleOfARampStaysLinear) {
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

TEST(ImageReduce, ResizeSquareReducesOrResamples) {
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

// Resampling keeps a linear ramp linear: the closed form of each target texel.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::ramp;
using testing::rampImage;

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

}  // namespace
}  // namespace qm::vessa

// Rotation by a quarter turn about texel (width / 2, height / 2), nearest texel, 0 outside.
#include <gtest/gtest.h>

#include <numbers>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;

TEST(ImageRotate, QuarterTurnTakesTheSourceAcrossTheCentre) {
    // Texel (x, y) takes source (cx - dy, cy + dx) with (dx, dy) = (x - cx, y - cy).
    const ImageFloat source = randomImage({5, 4}, 1);
    ImageFloat turned(source);
    ASSERT_TRUE(turned.rotate(std::numbers::pi_v<float> / 2));
    const int cx = 2, cy = 2;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const int sx = cx - (y - cy), sy = cy + (x - cx);
            const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
            EXPECT_EQ(turned.at(x, y), inside ? source.at(sx, sy) : 0.0f) << x << "," << y;
        }
}

}  // namespace
}  // namespace qm::vessa

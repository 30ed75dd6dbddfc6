// Sums in the two precisions, and the operations built on them.
#include <gtest/gtest.h>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;

TEST(ImageStatistics, SumsAccumulateInTheirOwnPrecision) {
    // 2^24 absorbs each 1 in float, not in double.
    ImageFloat image;
    ASSERT_TRUE(image.create({5, 1}));
    image.fill(1);
    image.at(0, 0) = 16777216.0f;
    EXPECT_EQ(image.sum(), 16777220.0);
    EXPECT_EQ(image.sumFloat(), 16777216.0);
    EXPECT_EQ(image.maxValue(), 16777216.0f);
}

TEST(ImageStatistics, NormalizeDividesBySumAndScaleMultiplies) {
    ImageFloat image = randomImage({7, 6}, 1, 0, 3);
    const ImageFloat before(image);
    image.normalize();
    EXPECT_NEAR(image.sum(), 1.0, 1e-6);
    const float reciprocal = float(1.0 / before.sum());
    for (uint64 i = 0; i < 42; ++i) EXPECT_EQ(image.data[i], before.data[i] * reciprocal) << i;
    image.scale(-2);
    EXPECT_NEAR(image.sum(), -2.0, 2e-6);
    EXPECT_EQ(image.maxValue(), 1.17549435e-38f) << "all below zero";
}

}  // namespace
}  // namespace qm::vessa

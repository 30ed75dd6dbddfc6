// Copies between images clipped to both, padding and cropping.
#include <gtest/gtest.h>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;
using testing::sameTexels;

TEST(ImageRegions, CopyRegionSkipsWhatLiesOutsideEitherImage) {
    const ImageFloat from = randomImage({6, 5}, 1);
    struct Case {
        math::Vec2u dst, src, size;
    };
    // In order: 6 x 4 texels fit; 3 columns and 2 rows remain, cut by the source; the target
    // starts at its width, so nothing is copied; the source starts at its width, likewise; the
    // largest size is cut to 6 x 2.
    const Case cases[] = {{{0, 0}, {0, 0}, {6, 5}},
                          {{2, 1}, {3, 3}, {10, 10}},
                          {{7, 0}, {0, 0}, {3, 3}},
                          {{0, 0}, {6, 0}, {2, 2}},
                          {{1, 2}, {0, 0}, {0xffffffffu, 0xffffffffu}}};
    for (const Case& c : cases) {
        ImageFloat image;
        ASSERT_TRUE(image.createZero({7, 4}));
        image.copyRegion(c.dst, c.src, c.size, from);
        for (uint32 y = 0; y < 4; ++y)
            for (uint32 x = 0; x < 7; ++x) {
                // The texel's source, if the pair lies inside both images.
                const uint64 k = uint64(x) - c.dst.x, j = uint64(y) - c.dst.y;
                // For x left of dst.x the unsigned k has wrapped, so the comparisons with dst are
                // needed as well as those with size.
                const bool copied = x >= c.dst.x && y >= c.dst.y && k < c.size.x && j < c.size.y &&
                                    c.src.x + k < 6 && c.src.y + j < 5;
                const float expected =
                    copied ? from.at(uint32(c.src.x + k), uint32(c.src.y + j)) : 0;
                // The image began as zeros, so a stray write outside the clipped rectangle shows
                // up as a nonzero texel.
                EXPECT_EQ(image.at(x, y), expected)
                    << c.dst.x << "," << c.dst.y << ": " << x << "," << y;
            }
    }
    // From itself: the source as it was before the copy.
    ImageFloat self = randomImage({4, 4}, 2);
    const ImageFloat before(self);
    // The rectangles overlap. Copying row by row in place would read rows already overwritten and
    // carry texel (0, 0) down the diagonal to (3, 3).
    self.copyRegion({1, 1}, {0, 0}, {3, 3}, self);
    EXPECT_EQ(self.at(3, 3), before.at(2, 2));
    EXPECT_EQ(self.at(2, 2), before.at(1, 1));
}

TEST(ImageRegions, PadToPlacesTheImageTopLeftOnTheValue) {
    const ImageFloat image = randomImage({3, 2}, 3);
    ImageFloat padded;
    ASSERT_TRUE(image.padTo(padded, {5, 4}, -7));
    for (uint32 y = 0; y < 4; ++y)
        for (uint32 x = 0; x < 5; ++x)
            EXPECT_EQ(padded.at(x, y), x < 3 && y < 2 ? image.at(x, y) : -7.0f) << x << "," << y;
    // A smaller target keeps the top-left part; padding into itself works from the old texels.
    ImageFloat self(image);
    // The 3 x 2 image loses its third column, while row 2 lies below it and keeps the fill value.
    ASSERT_TRUE(self.padTo(self, {2, 3}, 1));
    EXPECT_EQ(self.at(1, 1), image.at(1, 1));
    EXPECT_EQ(self.at(1, 2), 1.0f);
}

TEST(ImageRegions, CropKeepsTheInclusiveRectangle) {
    const ImageFloat image = randomImage({6, 5}, 4);
    ImageFloat cropped(image);
    // Both corners belong to the result: columns 1 to 3 and rows 2 to 4 make 3 x 3.
    ASSERT_TRUE(cropped.crop({1, 2}, {3, 4}));
    ASSERT_EQ(cropped.width, 3u);
    ASSERT_EQ(cropped.height, 3u);
    for (uint32 y = 0; y < 3; ++y)
        for (uint32 x = 0; x < 3; ++x) EXPECT_EQ(cropped.at(x, y), image.at(x + 1, y + 2));
    ImageFloat whole(image);
    // (5, 4) is the last texel of a 6 x 5 image, so this crop must change nothing.
    ASSERT_TRUE(whole.crop({0, 0}, {5, 4}));
    EXPECT_TRUE(sameTexels(whole, image));
    // The output starts with texels to show that a refused crop of an empty image releases them.
    ImageFloat empty, out = randomImage({2, 2}, 5);
    EXPECT_FALSE(empty.cropInto(out, {0, 0}, {1, 1}));
    EXPECT_TRUE(out.isEmpty());
}

}  // namespace
}  // namespace qm::vessa

// The 3 x 3 median against scipy.ndimage over the texels inside the image, on one worker and on
// eight.
#include <gtest/gtest.h>

#include "core/image/image_float.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::imageOracle;
using testing::randomImage;
using testing::sameTexels;

TEST(ImageMedian, MatchesScipyForOneAndEightWorkers) {
    TempFolder folder;
    BinaryWriter out(folder / "median.bin");
    const math::Vec2u sizes[] = {{3, 3}, {64, 48}, {1, 5}, {6, 1}, {2, 2}, {1, 1}, {7, 2}};
    for (const math::Vec2u size : sizes) {
        const ImageFloat input = randomImage(size, size.x * 31 + size.y);
        ImageFloat one(input), eight(input);
        ASSERT_TRUE(one.median(1));
        ASSERT_TRUE(eight.median(8));
        EXPECT_TRUE(sameTexels(one, eight)) << size.x << "x" << size.y;
        const uint64 n = input.elementCount();
        out.put(size.x).put(size.y).put(input.data, n).put(one.data, n);
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("median", folder / "median.bin"), 0);
}

TEST(ImageMedianConcurrency, EveryWorkerCountSplitsThePixelsWithoutGapsOrOverlaps) {
    // Steps and spikes, so that a pixel filtered twice or never shows.
    ImageFloat input = randomImage({37, 11}, 3);
    for (uint32 x = 0; x < 37; x += 5) input.at(x, 5) = 100;
    ImageFloat reference(input);
    ASSERT_TRUE(reference.median(1));
    for (const uint32 workers : {2u, 3u, 7u, 16u}) {
        ImageFloat image(input);
        ASSERT_TRUE(image.median(workers));
        EXPECT_TRUE(sameTexels(image, reference)) << workers;
    }
    // More workers than pixels: one pixel each.
    const ImageFloat small = randomImage({3, 2}, 4);
    ImageFloat alone(small), crowded(small);
    ASSERT_TRUE(alone.median(1));
    ASSERT_TRUE(crowded.median(64));
    EXPECT_TRUE(sameTexels(alone, crowded));
    ImageFloat empty;
    EXPECT_TRUE(empty.median(4));
}

}  // namespace
}  // namespace qm::vessa

/*
 * Tests ImageBuffers on one thread by storing small pictures and comparing what a delivery sends,
 * written as one line of text per pass. The deliver helper builds these lines inside the callback,
 * while the images still refer to the buffers. Together the tests cover which image wins, the
 * order of passes, size changes, and what clearing and pruning leave behind.
 */
#include "core/sdk_engine/image_buffers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/engine_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using testing::TestPicture;

// What one delivery sent: "<pass> <w>x<h> r<red> at <x>,<y>" per pass.
std::vector<std::string> deliver(ImageBuffers& buffers) {
    std::vector<std::string> sent;
    // The red value is read from the last pixel, index 7 for a 4x2 image, so a copy that stopped
    // short would show in the text.
    buffers.deliver([&](const String& pass, const Image& image) {
        const math::RegionT<int> region = image.region();
        sent.push_back(std::string(pass.buf()) + " " + std::to_string(image.width()) + "x" +
                       std::to_string(image.height()) + " r" +
                       std::to_string(image.rgba8()[image.width() * image.height() - 1].r) +
                       " at " + std::to_string(region.offset.x) + "," +
                       std::to_string(region.offset.y));
    });
    return sent;
}

TEST(ImageBuffers, InvalidImagesAreDroppedAndNothingPendingSendsNothing) {
    ImageBuffers buffers;
    EXPECT_FALSE(buffers.store("beauty", Image()));
    EXPECT_FALSE(buffers.store("beauty", Image(0, 4, nullptr, nullptr)));
    EXPECT_EQ(buffers.pending(), 0);
    EXPECT_TRUE(deliver(buffers).empty());
}

TEST(ImageBuffers, TwoImagesBeforeADeliveryReachTheHostAsTheSecond) {
    ImageBuffers buffers;
    const TestPicture first(4, 2, 10), second(4, 2, 20);
    ASSERT_TRUE(buffers.store("beauty", first.image));
    ASSERT_TRUE(buffers.store("beauty", second.image));
    // The count is of stores, not passes: two images for one pass make two, though a single line
    // is delivered.
    EXPECT_EQ(buffers.pending(), 2);
    EXPECT_EQ(deliver(buffers), std::vector<std::string>{"beauty 4x2 r20 at 0,0"});
    EXPECT_EQ(buffers.pending(), 0);
    EXPECT_TRUE(deliver(buffers).empty());
}

TEST(ImageBuffers, ANewImageDeliversEveryBufferedPassAgain) {
    ImageBuffers buffers;
    const TestPicture beauty(2, 2, 1), albedo(3, 1, 2), again(2, 2, 3);
    buffers.store("beauty", beauty.image);
    buffers.store("albedo", albedo.image);
    deliver(buffers);
    // Only "beauty" gets a new image, yet "albedo" is sent again from its kept buffer, and the
    // order stays that of first arrival.
    buffers.store("beauty", again.image);
    EXPECT_EQ(deliver(buffers),
              (std::vector<std::string>{"beauty 2x2 r3 at 0,0", "albedo 3x1 r2 at 0,0"}));
}

TEST(ImageBuffers, ASizeChangeResizesAndTheRegionIsTheLatest) {
    ImageBuffers buffers;
    // The second vector of each region is its offset, the part the text shows: 1,0 here and 3,4
    // for the large picture.
    const TestPicture small(2, 2, 5, {math::Vec2i(1, 1), math::Vec2i(1, 0)});
    const TestPicture large(64, 32, 6, {math::Vec2i(8, 8), math::Vec2i(3, 4)});
    buffers.store("beauty", small.image);
    buffers.store("beauty", large.image);
    // The last pixel of the larger image lies beyond the smaller buffer.
    EXPECT_EQ(deliver(buffers), std::vector<std::string>{"beauty 64x32 r6 at 3,4"});
    // Going back to the smaller size must shrink the width and height sent as well, not just reuse
    // the large buffer.
    buffers.store("beauty", small.image);
    EXPECT_EQ(deliver(buffers), std::vector<std::string>{"beauty 2x2 r5 at 1,0"});
}

TEST(ImageBuffers, ClearAndPruneDropPassesAndWhatIsPending) {
    ImageBuffers buffers;
    const TestPicture picture(1, 1, 9);
    for (const char* pass : {"beauty", "albedo", "depth"}) buffers.store(pass, picture.image);
    buffers.prune(StringVector{String("beauty"), String("depth")});
    // Pruning zeroes the count even though two passes keep their images, so these wait for the
    // next store before they are sent.
    EXPECT_EQ(buffers.pending(), 0);
    buffers.store("depth", picture.image);
    // "beauty" survived the prune and goes out along with the new "depth"; "albedo" is gone.
    EXPECT_EQ(deliver(buffers),
              (std::vector<std::string>{"beauty 1x1 r9 at 0,0", "depth 1x1 r9 at 0,0"}));
    buffers.store("beauty", picture.image);
    buffers.clear();
    EXPECT_EQ(buffers.pending(), 0);
    buffers.store("albedo", picture.image);
    // Unlike a prune, clear keeps no pass, so only the one stored afterwards is sent.
    EXPECT_EQ(deliver(buffers), std::vector<std::string>{"albedo 1x1 r9 at 0,0"});
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

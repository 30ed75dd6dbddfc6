#include "sdk/colour/image_texture.h"

#include <gtest/gtest.h>

#include <utility>

namespace qm::vessa {
namespace {

TEST(ImageTexture, AllocateMakesExactlyThePixelsOfTheLayout) {
    const struct {
        ImageTextureFormat format;
        uint32 bytesPerPixel;
        uint32 channels;
    } cases[] = {
        {ImageTextureFormat::Float, 4, 1},  {ImageTextureFormat::Rgb8, 3, 3},
        {ImageTextureFormat::Rgba8, 4, 4},  {ImageTextureFormat::Rgbf, 12, 3},
        {ImageTextureFormat::Rgbaf, 16, 4},
    };
    for (const auto& c : cases) {
        ImageTexture image;
        ASSERT_TRUE(image.allocate({5, 3}, c.format));
        EXPECT_EQ(bytesPerPixel(c.format), c.bytesPerPixel);
        EXPECT_EQ(image.bytes.size(), 15u * c.bytesPerPixel);
        EXPECT_EQ(image.bytes.capacity(), image.bytes.size());
        EXPECT_EQ(image.channels(), c.channels);
        EXPECT_EQ(image.width(), 5u);
        EXPECT_EQ(image.height(), 3u);
    }

    // A code that is no layout frees what the image held.
    ImageTexture image;
    ASSERT_TRUE(image.allocate({2, 2}, ImageTextureFormat::Rgbf));
    EXPECT_FALSE(image.allocate({2, 2}, ImageTextureFormat(7)));
    EXPECT_EQ(image.bytes.data(), nullptr);
    EXPECT_EQ(image.width(), 0u);
    EXPECT_EQ(bytesPerPixel(ImageTextureFormat(-1)), 0u);

    // An empty image is a valid one.
    ASSERT_TRUE(image.allocate({0, 7}, ImageTextureFormat::Float));
    EXPECT_EQ(image.bytes.size(), 0u);
}

// Uses counted by every holder: copies add one, moves none, assigning the held image changes
// nothing, and the holders' releases leave the image to the last of them.
TEST(ImageTextureRef, HoldersCountTheirUses) {
    auto* image = new ImageTexture();
    ImageTextureRef first;
    first.adopt(nullptr, image, -1);
    EXPECT_EQ(image->useCount.load(), 1);
    first.assign(image);
    EXPECT_EQ(image->useCount.load(), 1);

    ImageTextureRef copy = first;
    EXPECT_EQ(image->useCount.load(), 2);
    ImageTextureRef moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.get(), image);
    EXPECT_EQ(image->useCount.load(), 2);

    auto* other = new ImageTexture();
    ImageTextureRef elsewhere;
    elsewhere.adopt(nullptr, other, -1);
    moved = elsewhere;
    EXPECT_EQ(image->useCount.load(), 1);
    EXPECT_EQ(other->useCount.load(), 2);
    moved.assign(nullptr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(other->useCount.load(), 1);

    first.release();
    EXPECT_FALSE(first);
    first.release();  // a null handle has nothing to drop
    // The last releases delete both images; AddressSanitizer sees any that stays behind.
}

}  // namespace
}  // namespace qm::vessa

#include "core/vector2d.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qm::math::Vec2u;
using qm::vessa::Vector2d;

TEST(Vector2d, ResizeOwnsWidthTimesHeightElementsInRows) {
    Vector2d<float> image;
    ASSERT_TRUE(image.resize(Vec2u(3, 2)));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.count, 6u);
    for (unsigned i = 0; i < 6; ++i) image.data[i] = float(i);
    EXPECT_EQ(image.at(2, 1), 5.0f);
    EXPECT_EQ(image.at(0, 1), 3.0f);
}

TEST(Vector2d, ResizeBeyondThirtyTwoBitsOfElementsFailsEmpty) {
    Vector2d<unsigned char> image;
    ASSERT_TRUE(image.resize(Vec2u(4, 4)));
    EXPECT_FALSE(image.resize(Vec2u(65536, 65536)));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width + image.height + image.count, 0u);
}

TEST(Vector2d, ResizeThatTheAllocatorRefusesFailsEmpty) {
    // 65535 * 65535 elements of a megabyte: more than any address space holds.
    Vector2d<std::array<char, 1 << 20>> image;
    EXPECT_FALSE(image.resize(Vec2u(65535, 65535)));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width + image.height + image.count, 0u);
}

TEST(Vector2d, ZeroSideResizeSucceedsWithoutElements) {
    Vector2d<float> image;
    EXPECT_TRUE(image.resize(Vec2u(0, 7)));
    EXPECT_EQ(image.count, 0u);
    EXPECT_TRUE(image.isEmpty());
    image.free();  // a zero-element block is still the allocator's
    EXPECT_EQ(image.data, nullptr);
}

TEST(Vector2d, ViewIsNeverFreedAndZeroSideViewStaysEmpty) {
    float memory[6] = {1, 2, 3, 4, 5, 6};
    {
        Vector2d<float> view;
        view.wrap(memory, Vec2u(3, 2));
        EXPECT_EQ(view.data, memory);
        EXPECT_EQ(view.count, 0u);
        view.at(1, 1) = 9;
    }  // the destructor must not free the caller's memory (ASan would report it)
    EXPECT_EQ(memory[4], 9.0f);

    Vector2d<float> empty;
    empty.wrap(memory, Vec2u(0, 2));
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Vector2d, MoveHandsTheBlockOver) {
    Vector2d<int> a;
    ASSERT_TRUE(a.resize(Vec2u(2, 2)));
    int* block = a.data;
    Vector2d<int> b(std::move(a));
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(a.data, nullptr);
    a = std::move(b);
    EXPECT_EQ(a.data, block);
    EXPECT_EQ(a.count, 4u);
}

}  // namespace

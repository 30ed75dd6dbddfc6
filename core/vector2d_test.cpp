/*
 * Checks how a two-dimensional array lays out, owns and gives up its memory. A typed suite runs
 * one layout check over element types of several sizes, and plain tests cover resizing, failure,
 * views and moves. Several read the public fields directly, because count is what separates an
 * owned block from a view. Double frees or frees of borrowed memory have no assertion of their own
 * and show up only when destructors run.
 */
#include "core/vector2d.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/image/complex.h"
#include "core/image/image_float3.h"
#include "corelib/math_colors.h"

namespace {

using qm::math::Vec2u;
using qm::vessa::Vector2d;

// The element types images are made of, one of each size in use: masks, 8-bit RGB, floats and
// 8-bit RGBA, three halves, two floats, spectra, RGB and RGBA floats.
template <class T>
class Vector2dElements : public ::testing::Test {};
using ElementTypes =
    ::testing::Types<unsigned char, qm::math::Rgb8, float, qm::math::RgbaT<unsigned char>,
                     std::array<unsigned short, 3>, qm::math::Vec2f, qm::vessa::Complex,
                     qm::math::Vec3f, qm::math::Vec4f>;
TYPED_TEST_SUITE(Vector2dElements, ElementTypes);

TYPED_TEST(Vector2dElements, RowsLieWidthElementsApart) {
    Vector2d<TypeParam> image;
    ASSERT_TRUE(image.resize(Vec2u(5, 3)));
    EXPECT_EQ(image.count, 15u);
    EXPECT_EQ(image.elementCount(), 15u);
    // Fills the bytes of element (x, y) with its row-major index, at most 14, so one byte can hold
    // it.
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x)
            std::memset(&image.at(x, y), int(x + 5 * y), sizeof(TypeParam));
    // Reading the block as plain bytes also proves that no padding lies between elements or rows.
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data);
    for (unsigned i = 0; i < 15 * sizeof(TypeParam); ++i)
        ASSERT_EQ(bytes[i], i / sizeof(TypeParam)) << i;
}

TEST(Vector2d, RgbFloatImagesAreFloatTriples) {
    qm::vessa::ImageFloat3 image;
    ASSERT_TRUE(image.resize(Vec2u(4, 2)));
    image.at(3, 1) = qm::math::Vec3f(1, 2, 3);
    // Element (3, 1) at width 4 is number 3 + 1 * 4 = 7, so its third component is float 3 * 7 + 2
    // = 23.
    EXPECT_EQ(reinterpret_cast<const float*>(image.data)[3 * 7 + 2], 3.0f);
}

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
    // 65536 * 65536 is 2^32, one more than a 32-bit count can hold. The earlier 4 x 4 block must
    // be gone too.
    EXPECT_FALSE(image.resize(Vec2u(65536, 65536)));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width + image.height + image.count, 0u);
}

TEST(Vector2d, ResizeThatTheAllocatorRefusesFailsEmpty) {
    // 65535 * 65535 elements of a megabyte: more than any address space holds.
    Vector2d<std::array<char, 1 << 20>> image;
    // The element count, 4294836225, still fits 32 bits, so the refusal comes from malloc and not
    // from the size check.
    EXPECT_FALSE(image.resize(Vec2u(65535, 65535)));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width + image.height + image.count, 0u);
}

TEST(Vector2d, ZeroSideResizeSucceedsWithoutElements) {
    Vector2d<float> image;
    EXPECT_TRUE(image.resize(Vec2u(0, 7)));
    EXPECT_EQ(image.count, 0u);
    EXPECT_TRUE(image.isEmpty());
    // Width 0 tells free() that this block is owned, since count is 0 for views as well.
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
        // Writes through to memory[1 + 1 * 3], the fifth float.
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

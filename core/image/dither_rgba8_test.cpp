// Dithering to 8 bits through the sample image's pool, with the band count pinned.
#include "core/image/dither_rgba8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/image/vsi.h"
#include "core/testing/rgba8_test_support.h"

namespace qm::vessa::vsi {
namespace {

using testing::sameBytes;

Vector2d<float3> constantImage(math::Vec2u size, float v) {
    Vector2d<float3> image;
    image.resize(size);
    for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = {v, v, v};
    return image;
}

Vector2d<math::Rgba8> dithered(const Vector2d<float3>& in, uint32 bands, uint32 workers = 3) {
    Vsi vsi;
    vsi.startPool(workers);
    vsi.setBandCount(bands);
    Vector2d<math::Rgba8> out;
    EXPECT_TRUE(vsi.fromImageRgbToRgba8(out, in));
    return out;
}

TEST(Dithering, ConstantsAndValuesOutsideTheRange) {
    struct Case {
        float value;
        uint8 byte;
    };
    // 0.5 * 255.99985 is just below 128; the error seeded from the rows above lifts it over.
    const Case cases[] = {{0.5f, 128},
                          {1.0f, 255},
                          {4.0f, 255},
                          {0.0f, 0},
                          {-0.2f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {-std::numeric_limits<float>::infinity(), 0}};
    for (const uint32 bands : {1u, 2u, 3u, 6u})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.value << " in " << bands << " bands");
            const Vector2d<math::Rgba8> out = dithered(constantImage({16, 6}, c.value), bands);
            ASSERT_EQ(out.width, 16u);
            ASSERT_EQ(out.height, 6u);
            for (uint64 i = 0; i < out.elementCount(); ++i) {
                const math::Rgba8 p = out.data[i];
                ASSERT_EQ(p.r, c.byte) << i;
                ASSERT_EQ(p.g, c.byte) << i;
                ASSERT_EQ(p.b, c.byte) << i;
                ASSERT_EQ(p.a, 255) << i;
            }
        }
}

TEST(Dithering, NotANumberDoesNotDarkenItsNeighbours) {
    Vector2d<float3> in = constantImage({16, 6}, 0.5f);
    in.at(5, 0) = {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f};
    const Vector2d<math::Rgba8> out = dithered(in, 3);
    for (uint32 y = 0; y < 6; ++y)
        for (uint32 x = 0; x < 16; ++x)
            if (x != 5 || y != 0) EXPECT_EQ(out.at(x, y).r, 128) << x << ", " << y;
    EXPECT_EQ(out.at(5, 0).r, 0);
}

TEST(Dithering, MeanByteFollowsTheValue) {
    // The error that leaves a band's bottom and the image's right edge is lost: less than one
    // byte step per column a band and per row, about 0.004 a pixel for a 256 x 256 patch in two
    // bands, inside the 0.01 allowed.
    for (int k = 0; k < 20; ++k) {
        const float v = 0.013f + 0.049f * float(k);
        const Vector2d<math::Rgba8> out = dithered(constantImage({256, 256}, v), 2);
        double sum[3] = {};
        for (uint64 i = 0; i < out.elementCount(); ++i) {
            sum[0] += out.data[i].r;
            sum[1] += out.data[i].g;
            sum[2] += out.data[i].b;
        }
        for (const double s : sum) EXPECT_NEAR(s / 65536.0, 255.99985 * v, 0.01) << v;
    }
}

TEST(Dithering, ABandCountGivesTheSameBytesOnAnyWorkers) {
    Vector2d<float3> in;
    in.resize({61, 37});
    for (uint32 y = 0; y < in.height; ++y)
        for (uint32 x = 0; x < in.width; ++x)
            in.at(x, y) = {float(x) / 60, float(y) / 36, float((x * 7 + y * 3) % 17) / 16};
    const Vector2d<math::Rgba8> reference = dithered(in, 5, 1);
    for (const uint32 workers : {1u, 2u, 4u, 7u})
        EXPECT_TRUE(sameBytes(dithered(in, 5, workers), reference)) << workers;
    // The band split is part of the result: each band starts from seeded, not carried, error.
    EXPECT_FALSE(sameBytes(dithered(in, 1, 1), reference));
}

TEST(Dithering, RgbaInputDithersItsAlpha) {
    Vector2d<float4> in;
    in.resize({9, 4});
    for (uint64 i = 0; i < in.elementCount(); ++i) in.data[i] = {0.0f, 1.0f, 0.5f, 0.5f};
    Vsi vsi;
    vsi.startPool(2);
    Vector2d<math::Rgba8> out;
    ASSERT_TRUE(vsi.fromImageRgbaToRgba8(out, in));
    for (uint64 i = 0; i < out.elementCount(); ++i) {
        EXPECT_EQ(out.data[i].r, 0);
        EXPECT_EQ(out.data[i].g, 255);
        EXPECT_EQ(out.data[i].b, 128);
        EXPECT_EQ(out.data[i].a, 128);
    }
}

TEST(Dithering, AnEmptyImageGivesAnEmptyOne) {
    Vsi vsi;
    vsi.startPool(2);
    Vector2d<math::Rgba8> out;
    out.resize({3, 3});
    const Vector2d<float3> empty;
    EXPECT_TRUE(vsi.fromImageRgbToRgba8(out, empty));
    EXPECT_TRUE(out.isEmpty());
}

}  // namespace
}  // namespace qm::vessa::vsi

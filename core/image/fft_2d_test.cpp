// The threaded two-dimensional transforms against numpy.fft.fft2, their closed forms, and the
// same bits for any number of workers.
#include <gtest/gtest.h>

#include "core/image/fft.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::copyOf;
using testing::imageOracle;
using testing::randomComplexImage;
using testing::sameTexels;

// The oracle's kinds.
enum Kind : uint32 { ForwardReal, ForwardComplex, InverseComplex };

// ForwardReal takes the path that reads real parts alone; the two complex kinds share fft2d and
// differ only in direction. The image is overwritten, so callers copy what they still need
// beforehand.
bool run(Vector2d<Complex>& image, Kind kind, uint32 threads) {
    if (kind == ForwardReal) return fft2dForward(image, threads);
    return fft2d(image, kind == ForwardComplex ? FftDirection::Forward : FftDirection::Inverse,
                 threads);
}

TEST(Fft2d, MatchesNumpyOnSquareWideAndTallImages) {
    TempFolder folder;
    BinaryWriter out(folder / "fft2d.bin");
    // Widths 1 and 2 run real rows at full length, while 4 is the first width that goes through
    // half-length rows and the spectrum split. The lengths also mix the radices: 64 is 4 x 4 x 4,
    // 32 is 4 x 4 x 2, and 1 is a plain copy.
    const math::Vec2u sizes[] = {{1, 1}, {2, 1}, {1, 4}, {4, 2}, {16, 8}, {2, 32}, {64, 64}};
    for (const math::Vec2u size : sizes)
        for (const Kind kind : {ForwardReal, ForwardComplex, InverseComplex}) {
            // The seed differs for every size and kind, for example 402, 403 and 404 for the 4 x 2
            // image.
            Vector2d<Complex> image = randomComplexImage(size, size.x * 100 + size.y + kind);
            const Vector2d<Complex> input = copyOf(image);
            ASSERT_TRUE(run(image, kind, 3)) << size.x << "x" << size.y;
            const uint64 n = image.elementCount();
            // One record is width, height and kind, then n input texels and n output texels.
            // Nothing separates records, so a reader has to work out n from the two sides.
            out.put(size.x).put(size.y).put(uint32(kind)).put(input.data, n).put(image.data, n);
        }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("fft2d", folder / "fft2d.bin"), 0);
}

TEST(Fft2d, SidesThatAreNotPowersOfTwoAreRefusedUntouched) {
    // Zero counts as no power of two. 12 x 8 fails by its width alone and 8 x 12 by its height
    // alone, so both checks are needed to pass.
    const math::Vec2u sizes[] = {{0, 0}, {0, 4}, {12, 8}, {8, 12}, {3, 1}};
    for (const math::Vec2u size : sizes) {
        Vector2d<Complex> image = randomComplexImage(size, 5);
        const Vector2d<Complex> before = copyOf(image);
        EXPECT_FALSE(fft2dForward(image, 2));
        EXPECT_FALSE(fft2d(image, FftDirection::Forward, 2));
        EXPECT_FALSE(fft2d(image, FftDirection::Inverse, 2));
        EXPECT_FALSE(fft2dRadix2(image, FftDirection::Forward));
        EXPECT_TRUE(sameTexels(image, before)) << size.x << "x" << size.y;
    }
}

TEST(Fft2d, ConstantImageHasOnlyTheZeroFrequency) {
    Vector2d<Complex> image;
    ASSERT_TRUE(image.resize({32, 16}));
    // The forward transform divides by 32 x 16, so the zero frequency is the mean, 2.5, and not
    // the sum, 1280. Had the 7s been read, they would show up in its imaginary part.
    for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = {2.5f, 7.0f};
    ASSERT_TRUE(fft2dForward(image, 4));  // the imaginary parts are not read
    for (uint32 y = 0; y < 16; ++y)
        for (uint32 x = 0; x < 32; ++x) {
            const Complex value = image.at(x, y);
            EXPECT_NEAR(value.re, x == 0 && y == 0 ? 2.5f : 0.0f, 1e-6f) << x << "," << y;
            EXPECT_NEAR(value.im, 0.0f, 1e-6f) << x << "," << y;
        }
}

TEST(Fft2d, ForwardThenInverseReturnsTheRealParts) {
    Vector2d<Complex> image = randomComplexImage({64, 32}, 11);
    const Vector2d<Complex> input = copyOf(image);
    ASSERT_TRUE(fft2dForward(image, 2));
    // Forward has already divided by 64 x 32 and the inverse is unscaled, so the round trip needs
    // no further factor. The random imaginary parts are dropped on the way in, hence the
    // comparison with 0 below.
    ASSERT_TRUE(fft2d(image, FftDirection::Inverse, 2));
    for (uint64 i = 0; i < image.elementCount(); ++i) {
        EXPECT_NEAR(image.data[i].re, input.data[i].re, 2e-6f) << i;
        EXPECT_NEAR(image.data[i].im, 0.0f, 2e-6f) << i;
    }
}

TEST(Fft2d, AnyNumberOfWorkersGivesTheSameBits) {
    // Fewer rows and columns than workers included: 8 workers over 2 rows or 4 columns.
    const math::Vec2u sizes[] = {{64, 32}, {4, 2}, {1, 8}, {128, 64}, {8, 256}};
    for (const math::Vec2u size : sizes) {
        for (const Kind kind : {ForwardReal, ForwardComplex, InverseComplex}) {
            Vector2d<Complex> one = randomComplexImage(size, 21 + kind);
            Vector2d<Complex> eight = copyOf(one), many = copyOf(one);
            ASSERT_TRUE(run(one, kind, 1));
            ASSERT_TRUE(run(eight, kind, 8));
            // The request is cut to the larger count of four-line groups: 16 workers for 64 x 32,
            // one for 4 x 2. Each line is transformed whole by one worker, so the division into
            // bands cannot change its arithmetic.
            ASSERT_TRUE(run(many, kind, 1000));
            EXPECT_TRUE(sameTexels(one, eight)) << size.x << "x" << size.y << " kind " << kind;
            EXPECT_TRUE(sameTexels(one, many)) << size.x << "x" << size.y << " kind " << kind;
        }
    }
}

TEST(Fft2d, RowsOfTheComplexTransformAreTheOneDimensionalOnes) {
    // A 1-row image: the 2-D transform is the row's transform, the same arithmetic.
    Vector2d<Complex> image = randomComplexImage({256, 1}, 31);
    // The row is copied out first because the 2-D transform works in place.
    std::vector<Complex> row(image.data, image.data + 256), expected(256);
    ASSERT_TRUE(fft1d(expected, row, FftDirection::Inverse));
    // The inverse scales by 1 in both passes and a column of length 1 is only copied, so the
    // values can be compared exactly, without a tolerance.
    ASSERT_TRUE(fft2d(image, FftDirection::Inverse, 2));
    for (uint32 k = 0; k < 256; ++k) {
        EXPECT_EQ(image.data[k].re, expected[k].re) << k;
        EXPECT_EQ(image.data[k].im, expected[k].im) << k;
    }
}

}  // namespace
}  // namespace qm::vessa

// The float image's edge cases, one table: sizes that cannot be had, views, empty and zero
// images, the ring walk of trimBounds, block reduction, crops, rotation, and bad input that must
// leave an image as it was.
#include "core/image/image_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <numbers>
#include <vector>

#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::randomImage;
using testing::sameTexels;

// An image whose texel (x, y) is f(x, y).
ImageFloat imageOf(math::Vec2u size, const std::function<float(uint32, uint32)>& f) {
    ImageFloat image;
    // A fatal ASSERT needs a function returning void, so a helper that returns an image checks
    // with EXPECT.
    EXPECT_TRUE(image.create(size));
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) image.at(x, y) = f(x, y);
    return image;
}

// A 9 x 9 image of zeros with one texel of 1.
ImageFloat lone(uint32 x, uint32 y) {
    // Capturing x and y by reference is fine here, as imageOf has finished calling the lambda
    // before it returns.
    return imageOf({9, 9}, [&](uint32 i, uint32 j) { return i == x && j == y ? 1.0f : 0.0f; });
}

// One row of the table: the name is a sentence stating the expected behaviour, shown when a check
// in that row fails.
struct EdgeCase {
    const char* name;
    std::function<void()> check;
};

const EdgeCase kEdgeCases[] = {
    {"a size of 2^32 elements fails and leaves the image empty; a zero side has no elements",
     [] {
         // Starts with texels, so that the checks after the failed create prove the old block was
         // released.
         ImageFloat image = randomImage({4, 4}, 1);
         // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then pass for a valid
         // empty size.
         EXPECT_FALSE(image.create({65536, 65536}));
         EXPECT_TRUE(image.data == nullptr && image.isEmpty() && image.count == 0);
         // A zero side also ends up empty, but as a success: only the return value tells it from
         // the failure above.
         EXPECT_TRUE(image.create({0, 7}));
         EXPECT_EQ(image.count, 0u);
         EXPECT_TRUE(image.isEmpty());
         EXPECT_EQ(image.maxValue(), FLT_MIN);
     }},
    {"an operation that replaces a view leaves the viewed memory untouched",
     [] {
         float memory[6] = {1, 2, 3, 4, 5, 6};
         {
             // The inner scope destroys the view before the memory is compared, so its destructor
             // is covered as well as the resampling.
             ImageFloat view;
             view.wrap(memory, {3, 2});
             EXPECT_TRUE(view.resampleBilinear({5, 5}));
             EXPECT_NE(view.data, memory);
             EXPECT_EQ(view.count, 25u);
         }
         for (int i = 0; i < 6; ++i) EXPECT_EQ(memory[i], float(i + 1));
     }},
    {"maxValue of an empty image and of zeros is the smallest normal float",
     [] {
         ImageFloat zeros;
         ASSERT_TRUE(zeros.createZero({3, 2}));
         EXPECT_EQ(ImageFloat().maxValue(), 1.17549435e-38f);
         EXPECT_EQ(zeros.maxValue(), 1.17549435e-38f);
         // A negative texel must not lower the answer: the floor holds against -4 just as against
         // the zeros.
         zeros.at(2, 1) = -4;
         EXPECT_EQ(zeros.maxValue(), 1.17549435e-38f);
     }},
    {"normalize leaves an image of sum 0 or below unchanged",
     [] {
         // The twelve texels sum to 0 or to -6. Dividing by 0 would give NaN, and dividing by -6
         // would turn each -0.5 into +1/12, so both sums must be refused.
         for (const float value : {0.0f, -0.5f}) {
             ImageFloat image;
             ASSERT_TRUE(image.create({4, 3}));
             image.fill(value);
             const ImageFloat before(image);
             image.normalize();
             EXPECT_TRUE(sameTexels(image, before)) << value;
             image.normalizeFloat();
             EXPECT_TRUE(sameTexels(image, before)) << value;
         }
     }},
    {"trimBounds finds the ring of a texel off the centre and fails on the centre itself",
     [] {
         ImageFloat offCentre = lone(3, 4);
         // Both corners start outside the 9 x 9 image, so values left unwritten could not pass for
         // a found ring.
         math::Vec2u c0{9, 9}, c1{9, 9};
         EXPECT_TRUE(offCentre.trimBounds(0, c0, c1));
         // Ring k runs from (k, k) to (8 - k, 8 - k). Texel (3, 4) is 3 from the left edge and at
         // least 4 from the others, so it lies on ring 3, with corners (3, 3) and (5, 5).
         EXPECT_EQ(c0.x, 3u);
         EXPECT_EQ(c0.y, 3u);
         EXPECT_EQ(c1.x, 5u);
         EXPECT_EQ(c1.y, 5u);
         EXPECT_EQ(offCentre.width, 9u) << "a found ring keeps the image";
         // The extents go 8, 6, 4, 2, then 0, and a ring of extent 0 is never tested.
         ImageFloat centre = lone(4, 4);
         EXPECT_FALSE(centre.trimBounds(0, c0, c1));
         EXPECT_TRUE(centre.isEmpty() && centre.data == nullptr);
         // The comparison is strict: a texel equal to the threshold of 0 does not count as above
         // it.
         ImageFloat zeros = imageOf({5, 5}, [](uint32, uint32) { return 0.0f; });
         EXPECT_FALSE(zeros.trimBounds(0, c0, c1));
         EXPECT_TRUE(zeros.isEmpty());
         // The corner texel (0, 8) lies on the outermost ring. An ordered comparison with NaN is
         // false, so a plain "greater than" test would miss it.
         ImageFloat nan = lone(0, 8);
         nan.at(0, 8) = std::numeric_limits<float>::quiet_NaN();
         EXPECT_TRUE(nan.trimBounds(0, c0, c1)) << "NaN counts as above";
         // The height's extent is 0 from the start, so no ring is tested although all seven texels
         // exceed the threshold.
         ImageFloat row = imageOf({7, 1}, [](uint32, uint32) { return 1.0f; });
         EXPECT_FALSE(row.trimBounds(0, c0, c1)) << "one texel high";
     }},
    {"boxReduce by (2, 2) averages blocks of 3 x 3 that share their edges",
     [] {
         ImageFloat image = imageOf({4, 4}, [](uint32 x, uint32 y) { return float(x + 4 * y); });
         ASSERT_TRUE(image.boxReduce({2, 2}));
         ASSERT_EQ(image.width, 2u);
         ASSERT_EQ(image.height, 2u);
         // Texels grow linearly, so a block's mean is the value at its mean position: 1 + 4 * 1 =
         // 5, then 2.5 + 4 * 1 = 6.5 and 2.5 + 4 * 2.5 = 12.5. Blocks start at 0 and 2, and the
         // second is cut off at the edge.
         EXPECT_FLOAT_EQ(image.at(0, 0), 5.0f);   // columns and rows 0 ... 2
         EXPECT_FLOAT_EQ(image.at(1, 0), 6.5f);   // columns 2 ... 3, rows 0 ... 2
         EXPECT_FLOAT_EQ(image.at(1, 1), 12.5f);  // columns and rows 2 ... 3
     }},
    {"downsample to a larger size does nothing; resizeSquare from n >= width resamples",
     [] {
         ImageFloat image = randomImage({8, 4}, 2);
         const ImageFloat before(image);
         // One side too large is enough to refuse, even when the other shrinks: first the width, 9
         // against 8, then the height, 5 against 4.
         EXPECT_FALSE(image.downsample({9, 2}));
         EXPECT_FALSE(image.downsample({4, 5}));
         EXPECT_TRUE(sameTexels(image, before));
         EXPECT_TRUE(image.resizeSquare(8));  // 8 exceeds the height
         EXPECT_EQ(image.width, 8u);
         EXPECT_EQ(image.height, 8u);
     }},
    {"cropInto with crossed corners gives an empty image",
     [] {
         const ImageFloat image = randomImage({10, 10}, 3);
         ImageFloat out = randomImage({2, 2}, 4);
         // Only x is crossed, 5 against 3, while y is in order; one crossed axis already empties
         // the result.
         EXPECT_FALSE(image.cropInto(out, {5, 0}, {3, 9}));
         EXPECT_TRUE(out.isEmpty());
         // Corners beyond the image are clamped into it.
         EXPECT_TRUE(image.cropInto(out, {8, 7}, {100, 100}));
         // The far corner becomes (9, 9). Both corners are inclusive, so the sides are 9 - 8 + 1 =
         // 2 and 9 - 7 + 1 = 3.
         EXPECT_EQ(out.width, 2u);
         EXPECT_EQ(out.height, 3u);
         EXPECT_EQ(out.at(1, 2), image.at(9, 9));
     }},
    {"rotate by 0 changes nothing; by pi texel (3, 2) of a 4 x 4 image takes source (1, 2)",
     [] {
         // Values run from 1 to 16, so a 0 in the result can only be the fill for positions
         // outside the source.
         const ImageFloat source =
             imageOf({4, 4}, [](uint32 x, uint32 y) { return float(1 + x + 4 * y); });
         ImageFloat still(source), turned(source);
         ASSERT_TRUE(still.rotate(0));
         EXPECT_TRUE(sameTexels(still, source));
         ASSERT_TRUE(turned.rotate(std::numbers::pi_v<float>));
         // The pivot is texel (2, 2). Offset (1, 0) turns into (-1, 0), hence source (1, 2);
         // offset (-2, -2) of texel (0, 0) turns into (2, 2), hence (4, 4).
         EXPECT_EQ(turned.at(3, 2), source.at(1, 2));
         EXPECT_EQ(turned.at(0, 0), 0.0f) << "source (4, 4) lies outside";
     }},
    {"median of 3 x 3: corners take the mean of the middle two of four, edges of six",
     [] {
         // The values are 1 to 9 in mixed order, so over the whole image a texel's value is also
         // its rank.
         const float texels[9] = {9, 1, 5, 3, 7, 2, 8, 4, 6};
         ImageFloat image = imageOf({3, 3}, [&](uint32 x, uint32 y) { return texels[x + 3 * y]; });
         ASSERT_TRUE(image.median(1));
         EXPECT_EQ(image.at(0, 0), 5.0f);  // 1 3 | 7 9 -> (3 + 7) / 2
         EXPECT_EQ(image.at(1, 0), 4.0f);  // 1 2 3 | 5 7 9 -> (3 + 5) / 2
         EXPECT_EQ(image.at(1, 1), 5.0f);  // the fifth of nine
     }},
    {"bad sizes, factors and lengths leave the image as it was and answer false",
     [] {
         ImageFloat image = randomImage({8, 6}, 5);
         // One copy serves all the refused calls below: each must keep the image, so a single
         // comparison after the last covers them together.
         const ImageFloat before(image);
         EXPECT_FALSE(image.resampleBilinear({65536, 65536}));
         EXPECT_FALSE(image.resampleBicubic({65536, 65536}, true));
         EXPECT_FALSE(image.boxReduce({0, 2}));
         EXPECT_FALSE(image.boxReduce({2, 0}));
         EXPECT_FALSE(image.downsample({0, 3}));
         EXPECT_FALSE(image.resizeSquare(0));
         // The kernel is built before anything else, so a zero side or a sigma of 0 is refused
         // while the image is still untouched.
         EXPECT_FALSE(image.gaussianBlur({0, 3}, 1));
         EXPECT_FALSE(image.gaussianBlur({3, 3}, 0));
         EXPECT_TRUE(sameTexels(image, before));
         Vector2d<Complex> spectrum;
         EXPECT_FALSE(image.toSpectrum(spectrum, 2)) << "8 x 6 is not a power-of-two size";
         EXPECT_TRUE(spectrum.data == nullptr);
     }},
    {"add and multiply refuse an image of another size and leave this one unchanged",
     [] {
         ImageFloat image = randomImage({4, 4}, 6);
         // Each of the two differs from the image in one side only, so width and height must both
         // be compared.
         const ImageFloat before(image), wide = randomImage({5, 4}, 7),
                                         tall = randomImage({4, 5}, 8);
         for (const ImageFloat* other : {&wide, &tall}) {
             EXPECT_FALSE(image.add(*other));
             EXPECT_FALSE(image.multiply(*other));
         }
         EXPECT_TRUE(sameTexels(image, before));
         // The order matters for the expected value: adding b to b gives 2b, and multiplying by b
         // gives 2b * b; the other way round would give b * b + b.
         ASSERT_TRUE(image.add(before));
         ASSERT_TRUE(image.multiply(before));
         EXPECT_FLOAT_EQ(image.at(1, 2), 2 * before.at(1, 2) * before.at(1, 2));
     }},
    {"resampling to a side of one texel samples the centre",
     [] {
         ImageFloat image = imageOf({4, 2}, [](uint32 x, uint32 y) { return float(x + 10 * y); });
         ASSERT_TRUE(image.resampleBilinear({1, 1}));
         // The centre lies at column 0.5 * 4 - 0.5 = 1.5 and row 0.5 * 2 - 0.5 = 0.5, halfway
         // between texels 1, 2, 11 and 12, whose mean is 6.5.
         EXPECT_FLOAT_EQ(image.at(0, 0), 6.5f);  // the mean of the four middle texels
         ImageFloat column = imageOf({4, 2}, [](uint32 x, uint32) { return float(x); });
         ASSERT_TRUE(column.resampleBicubic({1, 3}, false));
         // At column 1.5 the Catmull-Rom weights are -1/16, 9/16, 9/16 and -1/16, so texels 0 to 3
         // give (9 + 18 - 3) / 16 = 1.5. The source rows are equal, so v makes no difference.
         for (uint32 y = 0; y < 3; ++y) EXPECT_FLOAT_EQ(column.at(0, y), 1.5f) << y;
     }},
};

TEST(ImageFloat, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns only from the row's lambda, so the remaining rows still run.
        c.check();
    }
}

TEST(ImageFloat, CopyAndAssignTakeSizeAndTexels) {
    const ImageFloat source = randomImage({5, 3}, 9);
    // The target starts at another size, so assign has to replace its block and not just overwrite
    // texels.
    ImageFloat copy(source), assigned = randomImage({2, 2}, 10);
    EXPECT_TRUE(sameTexels(copy, source));
    // The copy must own a separate block, or changing one image would change the other.
    EXPECT_NE(copy.data, source.data);
    ASSERT_TRUE(assigned.assign(source));
    EXPECT_TRUE(sameTexels(assigned, source));
    ASSERT_TRUE(assigned.assign(assigned)) << "assigning itself keeps the image";
    EXPECT_TRUE(sameTexels(assigned, source));
    EXPECT_TRUE(ImageFloat(ImageFloat()).isEmpty());
}

}  // namespace
}  // namespace qm::vessa

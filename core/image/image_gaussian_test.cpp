// Gaussian kernels and the blur of an impulse against the Gaussian formula in numpy.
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

TEST(ImageGaussian, KernelsMatchTheFormula) {
    TempFolder folder;
    BinaryWriter out(folder / "gaussian.bin");
    struct Case {
        math::Vec2u size;
        float sigma;
    };
    // The glare and diffraction kernels, even and odd sides, and a wide one.
    const Case cases[] = {{{3, 3}, 0.57735026f},
                          {{5, 5}, 0.70710677f},
                          {{4, 6}, 1.5f},
                          {{1, 7}, 2.0f},
                          {{31, 9}, 6.0f}};
    for (const Case& c : cases) {
        ImageFloat kernel;
        ASSERT_TRUE(kernel.makeGaussian(c.size, c.sigma));
        EXPECT_NEAR(kernel.sumFloat(), 1.0, 1e-6);
        out.put(c.size.x).put(c.size.y).put(c.sigma).put(kernel.data, kernel.elementCount());
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("gaussian", folder / "gaussian.bin"), 0);
}

TEST(ImageGaussian, BlurMatchesTheDirectSumWithEdgeTexelsRepeated) {
    TempFolder folder;
    BinaryWriter out(folder / "blur.bin");
    struct Case {
        math::Vec2u image, kernel;
        float sigma;
        uint32 x, y;  // the impulse; near a corner the repeated edge texels take part
    };
    const Case cases[] = {{{15, 11}, {5, 5}, 0.70710677f, 7, 5},
                          {{15, 11}, {3, 3}, 0.57735026f, 0, 1},
                          {{9, 9}, {4, 6}, 1.2f, 8, 8}};
    for (const Case& c : cases) {
        ImageFloat image;
        ASSERT_TRUE(image.createZero(c.image));
        image.at(c.x, c.y) = 1;
        const ImageFloat input(image);
        ASSERT_TRUE(image.gaussianBlur(c.kernel, c.sigma));
        const uint64 n = image.elementCount();
        out.put(c.image.x).put(c.image.y).put(c.kernel.x).put(c.kernel.y).put(c.sigma);
        out.put(input.data, n).put(image.data, n);
    }
    // Random texels as well, the rows shared by three workers.
    ImageFloat image = randomImage({12, 10}, 1);
    const ImageFloat input(image);
    ImageFloat alone(image);
    ASSERT_TRUE(image.gaussianBlur({5, 3}, 1.0f, 3));
    ASSERT_TRUE(alone.gaussianBlur({5, 3}, 1.0f, 1));
    EXPECT_TRUE(sameTexels(image, alone));
    out.put(12u).put(10u).put(5u).put(3u).put(1.0f).put(input.data, 120).put(image.data, 120);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(imageOracle("blur", folder / "blur.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa

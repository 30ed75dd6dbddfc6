// Transforms on several threads at once share the process's plans: each thread's images come out
// as they do alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/image/fft.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using testing::copyOf;
using testing::randomComplexImage;
using testing::sameTexels;

TEST(FftConcurrency, EightThreadsTransformTheirOwnImagesAtOnce) {
    constexpr int kThreads = 8;
    // Lengths from 4 to 2048: in a program that has planned none yet, the threads make them at
    // once.
    const math::Vec2u sizes[kThreads] = {{512, 128}, {128, 512}, {1024, 8}, {8, 1024},
                                         {256, 256}, {512, 128}, {2048, 4}, {4, 2048}};
    std::vector<Vector2d<Complex>> images, expected;
    for (int t = 0; t < kThreads; ++t) images.push_back(randomComplexImage(sizes[t], 40 + t));
    for (const auto& image : images) expected.push_back(copyOf(image));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&images, t] {
            Vector2d<Complex>& image = images[t];
            std::vector<Complex> row(image.data, image.data + image.width);
            fft1d(row, row, FftDirection::Forward);
            fft2dForward(image, 2);
            fft2d(image, FftDirection::Inverse, 3);
            fft2dRadix2(image, FftDirection::Forward);
        });
    for (std::thread& thread : threads) thread.join();
    // The same work, one image after another.
    for (int t = 0; t < kThreads; ++t) {
        Vector2d<Complex>& image = expected[t];
        ASSERT_TRUE(fft2dForward(image, 2));
        ASSERT_TRUE(fft2d(image, FftDirection::Inverse, 3));
        ASSERT_TRUE(fft2dRadix2(image, FftDirection::Forward));
        EXPECT_TRUE(sameTexels(images[t], image)) << t;
    }
}

}  // namespace
}  // namespace qm::vessa

// A sample image whose buffers or working rows can't be had: one logged error and nothing left
// half allocated. Every allocation above 2 MiB fails in this program, so it runs alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/vsi.h"
#include "corelib/log.h"
#include "corelib/testing/allocation_limit_test_support.h"

namespace qm::vessa::vsi {
namespace {

template <class Operation>
std::vector<std::string> errorsOf(Operation&& operation) {
    LogCallScope scope;
    operation();
    std::vector<std::string> errors;
    for (const String& error : scope.errors()) errors.push_back(error.buf());
    return errors;
}

TEST(SampleImageAllocation, ABufferThatCannotBeHadReleasesTheOthers) {
    Vsi vsi;
    ASSERT_TRUE(vsi.allocate({16, 16}, "embedded", nullptr, nullptr, nullptr));
    // 256 x 256 pixels: the alpha, albedo and normal sums fit 2 MiB, the 3 MiB sub-pixel colour
    // does not.
    bool allocated = true;
    EXPECT_EQ(
        errorsOf([&] {
            allocated = vsi.allocate({256, 256}, "embedded", nullptr, nullptr, nullptr);
        }),
        std::vector<std::string>{"Sample image: the buffers of 256 x 256 pixels cannot be had."});
    EXPECT_FALSE(allocated);
    EXPECT_TRUE(vsi.alphaSums.isEmpty() && vsi.albedoSums.isEmpty() && vsi.normalSums.isEmpty() &&
                vsi.subPixelColor.isEmpty() && vsi.pixelColor.isEmpty() &&
                vsi.displayImage.isEmpty());
    EXPECT_TRUE(vsi.alphaMode().isEmpty());
    // A size that fits afterwards allocates again.
    EXPECT_TRUE(vsi.allocate({64, 64}, "embedded", nullptr, nullptr, nullptr));
}

TEST(SampleImageAllocation, BandsWithoutErrorRowsAreBlackAndSaySo) {
    // Three rows of 4-float errors for 50000 columns take 2.4 MB.
    Vector2d<float3> in;
    ASSERT_TRUE(in.resize({50000, 2}));
    for (uint64 i = 0; i < in.elementCount(); ++i) in.data[i] = {0.5f, 0.5f, 0.5f};
    Vsi vsi;
    vsi.startPool(2);
    Vector2d<math::Rgba8> out;
    bool dithered = true;
    EXPECT_EQ(errorsOf([&] { dithered = vsi.fromImageRgbToRgba8(out, in); }),
              std::vector<std::string>{"Sample image: no memory for the dithering rows of an "
                                       "image 50000 pixels wide."});
    EXPECT_FALSE(dithered);
    ASSERT_EQ(out.elementCount(), 100000u);
    for (uint64 i = 0; i < out.elementCount(); ++i) ASSERT_EQ(out.data[i].r, 0) << i;
}

}  // namespace
}  // namespace qm::vessa::vsi

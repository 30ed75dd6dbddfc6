// The sample image's jobs on many pool workers: the reduction and the bytes of a band count do
// not depend on the workers or the order they finish in, and the solver thread reads the display
// image safely between generations.
#include <gtest/gtest.h>

#include <cstring>

#include "core/image/vsi.h"

namespace qm::vessa::vsi {
namespace {

void paint(ImageFloat3& image, uint32 frame) {
    for (uint32 y = 0; y < image.height; ++y)
        for (uint32 x = 0; x < image.width; ++x) {
            const float v = float((x * 13 + y * 7 + frame * 29) % 101) / 100;
            image.at(x, y) = {v, 1 - v, v * v};
        }
}

TEST(SampleImageConcurrency, EightWorkersReduceAndDitherAsOneDoesWhileTheSolverReadsBetween) {
    Vsi many, one;
    many.startPool(8);
    one.startPool(1);
    for (Vsi* vsi : {&many, &one}) {
        vsi->setBandCount(8);
        ASSERT_TRUE(vsi->allocate({97, 43}, "", nullptr, nullptr, nullptr));
    }
    for (uint32 frame = 0; frame < 6; ++frame) {
        for (Vsi* vsi : {&many, &one}) {
            paint(vsi->subPixelColor, frame);
            ASSERT_TRUE(vsi->downsampleRegion({3, 2}, {90, 40}, EnumTonemappingMode::Clamped));
            ASSERT_TRUE(vsi->fromImageRgbToRgba8(vsi->displayImage, vsi->pixelColor));
        }
        // The solver thread's read of what the workers wrote.
        EXPECT_EQ(std::memcmp(many.displayImage.data, one.displayImage.data,
                              many.displayImage.elementCount() * 4),
                  0)
            << frame;
    }
}

}  // namespace
}  // namespace qm::vessa::vsi

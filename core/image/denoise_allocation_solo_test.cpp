// Denoising and grain whose working memory can't be had: a false result with the reason, and the
// caller's colour as it was. Every allocation above 2 MiB fails in this program (a 400 x 400
// image takes 1.9 MB, the denoiser's working images of it 13 MB), so it runs alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/denoise.h"
#include "core/image/noise_and_grain.h"
#include "core/testing/denoise_test_support.h"
#include "corelib/log.h"
#include "corelib/testing/allocation_limit_test_support.h"

namespace qm::vessa {
namespace {

using testing::copyOf;
using testing::sameBytes;

std::vector<std::string> errorsOf(bool& result, const std::function<bool()>& operation) {
    LogCallScope scope;
    result = operation();
    std::vector<std::string> errors;
    for (const String& error : scope.errors()) errors.push_back(error.buf());
    return errors;
}

TEST(DenoiseAllocation, AFilterWithoutWorkingMemoryFailsAndLeavesTheColour) {
    const std::vector<std::string> kOutOfMemory = {
        "An OIDN 'OutOfMemory' error occurred: 'no memory for the filter's working images'"};
    testing::DenoiseScene scene = testing::denoiseScene({400, 400}, 1);
    const ImageFloat3 before = copyOf(scene.color);
    const ImageFloat3 none;
    bool result = true;
    // The colour's own filter, and the albedo's cleaning before it.
    EXPECT_EQ(
        errorsOf(result,
                 [&] {
                     return vsi::denoiseWithAux(false, scene.color, none, none, {400, 400}, true);
                 }),
        kOutOfMemory);
    EXPECT_FALSE(result);
    ImageFloat3 empty;
    EXPECT_EQ(
        errorsOf(result,
                 [&] {
                     return vsi::denoise(false, scene.color, scene.albedo, empty, {400, 400}, true);
                 }),
        kOutOfMemory);
    EXPECT_FALSE(result);
    EXPECT_TRUE(sameBytes(scene.color, before));

    // A device buffer as large.
    const denoiser::DeviceRef device = denoiser::newDevice(denoiser::DeviceType::Cpu);
    device->commit();
    EXPECT_EQ(device->newBuffer(3 << 20), nullptr);
    const char* message = nullptr;
    EXPECT_EQ(device->getError(&message), denoiser::Error::OutOfMemory);
    EXPECT_STREQ(message, "no memory for a buffer of 3145728 bytes");
}

TEST(DenoiseAllocation, GrainWithoutAMaskFailsAndLeavesThePixels) {
    ImageFloat3 pixels = testing::denoiseScene({400, 400}, 2).clean;
    const ImageFloat3 before = copyOf(pixels);
    NoiseAndGrain settings;
    settings.setFilmGrain(true, 0.2f, 0.25f, 0);
    EXPECT_FALSE(settings.apply(pixels, 2));
    EXPECT_EQ(settings.filmGrain().pixelWise, 0);
    EXPECT_TRUE(sameBytes(pixels, before));
}

}  // namespace
}  // namespace qm::vessa

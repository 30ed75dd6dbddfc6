// Loads arbitrary bytes as a whole sample-image file into a small image. Any crash or sanitizer
// report is a bug; so is a refused file that changed the image, or a loaded one that does not
// come back the same through a save and a second load.
//
// Seeds: fuzz/make_vsi_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/image/vsi_old_image.h"
#include "core/testing/vsi_old_test_support.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::vessa::VsiOldImage;
using qm::vessa::testing::bytesOf;

constexpr qm::uint64 kSceneHash = 42;

std::string sumsOf(const VsiOldImage& image) {
    return bytesOf(image.sums.colour) + bytesOf(image.sums.luminance) + bytesOf(image.sums.albedo) +
           bytesOf(image.sums.normal);
}

void allocate(VsiOldImage& image) {
    vessa_fuzz::check(image.allocate({3, 2}, 50, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = vessa_fuzz::workFolder() + "/input.vsi";
    const std::string copy = vessa_fuzz::workFolder() + "/saved.vsi";
    vessa_fuzz::writeInput(input, data, size);

    VsiOldImage image;
    allocate(image);
    image.addSample({1, 2, 3}, {1.5f, 0.5f});
    const std::string before = sumsOf(image) + bytesOf(image.sums.counts);
    qm::String error;
    // Forced, so that files of any scene hash reach the body.
    if (!image.load(qm::vessa_sdk::impl::VsiHeader(), qm::String(input.c_str()), kSceneHash, true,
                    error)) {
        vessa_fuzz::check(!image.loaded);
        vessa_fuzz::check(sumsOf(image) + bytesOf(image.sums.counts) == before);
        return 0;
    }
    vessa_fuzz::check(image.loaded);

    vessa_fuzz::check(image.save(qm::vessa_sdk::Node(), qm::String(copy.c_str()), kSceneHash,
                                 image.header.iterations, error));
    VsiOldImage again;
    allocate(again);
    vessa_fuzz::check(again.load(qm::vessa_sdk::impl::VsiHeader(), qm::String(copy.c_str()),
                                 kSceneHash, false, error));
    vessa_fuzz::check(sumsOf(again) == sumsOf(image));
    // Counts that fit 16 bits come back exactly; larger ones are stored in steps.
    bool small = true;
    for (qm::uint64 i = 0; i < image.sums.counts.elementCount(); ++i)
        small = small && image.sums.counts.data[i] <= 65535;
    if (small) vessa_fuzz::check(bytesOf(again.sums.counts) == bytesOf(image.sums.counts));
    return 0;
}

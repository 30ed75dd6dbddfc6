// Loads arbitrary bytes as a whole sample-image file into a small image. Any crash or sanitizer
// report is a bug; so is a refused file that changed the image, a loaded one that does not
// come back the same through a save and a second load, or one whose generated image is not
// finite.
//
// Seeds: fuzz/make_vsi_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <cmath>

#include "core/geometry/sensor.h"
#include "core/image/tonemapping.h"
#include "core/image/vsi_old_image.h"
#include "core/testing/vsi_old_test_support.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace vsi_load_fuzz {

namespace {

using qm::vessa::VsiOldImage;
using qm::vessa::testing::bytesOf;

constexpr qm::uint64 kSceneHash = 42;

std::string sumsOf(const VsiOldImage& image) {
    return bytesOf(image.sums.colour) + bytesOf(image.sums.luminance) + bytesOf(image.sums.albedo) +
           bytesOf(image.sums.normal);
}

// The tone mapping left out, so that the sums reach the image as they are.
class PlainTonemapping final : public qm::vessa::Tonemapping {
public:
    qm::vessa::float3 apply(const qm::vessa::float3& xyz) const override { return xyz; }
    void applyRow(qm::vessa::float3* out, const qm::vessa::float3* in,
                  qm::uint32 count) const override {
        for (qm::uint32 k = 0; k < count; ++k) out[k] = in[k];
    }
};

// Both kinds of generation of the loaded sums give finite pixels.
void checkGeneratedImage(VsiOldImage& image) {
    PlainTonemapping tonemapper;
    qm::vessa::Sensor sensor;
    sensor.activeTonemapper = &tonemapper;
    image.generationBands = 1;
    for (const bool postProcess : {false, true}) {
        vessa_fuzz::check(image.generateImages(false, "linear", sensor, 0, postProcess, false));
        for (qm::uint64 i = 0; i < image.floatOutput.elementCount(); ++i) {
            const auto& c = image.floatOutput.data[i];
            vessa_fuzz::check(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        }
    }
}

void allocate(VsiOldImage& image) {
    vessa_fuzz::check(image.allocate({3, 2}, 50, nullptr));
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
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
    checkGeneratedImage(image);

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

}  // namespace vsi_load_fuzz

VESSA_FUZZ_TARGET(vsi_load_fuzz, vsi_load_fuzz::initialize, vsi_load_fuzz::run);

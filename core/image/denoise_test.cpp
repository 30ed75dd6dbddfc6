// The image pipeline's denoise operations: the filters each makes and the calls it makes on
// them, the error check's messages, and what a failure leaves behind.
#include "core/image/denoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/testing/denoise_test_support.h"
#include "corelib/log.h"

namespace qm::vessa::vsi {
namespace {

using testing::copyOf;
using testing::denoiseScene;
using testing::DenoiseScene;
using testing::sameBytes;

using Calls = std::vector<std::string>;

// The calls `operation` makes on filters, in order.
Calls callsOf(const std::function<bool()>& operation) {
    Calls calls;
    // The log holds a pointer to a local vector, so it is taken back before returning; otherwise
    // later filter calls could write through a dangling pointer. EXPECT_TRUE does not leave the
    // function on failure, so the reset is reached then too.
    denoiser::impl::setCallLog(&calls);
    EXPECT_TRUE(operation());
    denoiser::impl::setCallLog(nullptr);
    return calls;
}

// The error lines `operation` logs, and its result.
struct Logged {
    bool result;
    std::vector<std::string> errors;
};
Logged errorsOf(const std::function<bool()>& operation) {
    // The scope must exist before the operation runs, to catch its lines. The operation runs
    // inside the initializer below, so the errors are read only once it has finished.
    LogCallScope scope;
    Logged logged{operation(), {}};
    // Copied into std::string so that the lines outlive the scope that collected them.
    for (const String& error : scope.errors()) logged.errors.push_back(error.buf());
    return logged;
}

// A binding's record: name, size and strides.
std::string bound(int filter, const char* name, const char* geometry) {
    // bound(1, "color", "8 x 6, strides 12 and 96") gives "filter 1: color 8 x 6, strides 12 and
    // 96". The text must match the log exactly, as the tests compare whole strings.
    return "filter " + std::to_string(filter) + ": " + name + " " + geometry;
}
std::string call(int filter, const char* what) {
    return "filter " + std::to_string(filter) + ": " + what;
}

// The main filter's colour steps of `denoise`, after its guides.
Calls colourSteps(const char* geometry, bool hdr) {
    // Order counts, since the call lists are compared element by element: images and settings come
    // before the commit, and the commit before the execute.
    return {bound(1, "color", geometry),
            bound(1, "output", geometry),
            call(1, hdr ? "hdr true" : "hdr false"),
            call(1, "tileAlignment 1"),
            call(1, "quality 6"),
            call(1, "cleanAux true"),
            call(1, "commit"),
            call(1, "execute"),
            call(1, "release")};
}

// A prefilter's life: its guide cleaned in place.
Calls prefilterSteps(int filter, const char* name, const char* geometry) {
    // The main filter is created first and takes number 1, so prefilters count from 2. The last
    // entry belongs to filter 1, not to `filter`: the guide is bound to the main filter only after
    // its prefilter has run and been released.
    return {call(filter, "new"),
            bound(filter, name, geometry),
            bound(filter, "output", geometry),
            call(filter, "tileAlignment 1"),
            call(filter, "quality 6"),
            call(filter, "commit"),
            call(filter, "execute"),
            call(filter, "release"),
            bound(1, name, geometry)};
}

Calls joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Filters are numbered in order of creation, not by guide: the normal's prefilter is number 2 when
// there is no albedo and 3 when there is one. An absent guide must leave no call at all, neither a
// prefilter nor a binding on filter 1.
TEST(Denoise, BindsOnlyWhatItIsGivenAndCleansTheGuidesFirst) {
    const ImageFloat3 none;
    // A pixel is three floats, 12 bytes, and a row without padding is 8 x 12 = 96 bytes.
    const char* kPacked = "8 x 6, strides 12 and 96";
    struct Case {
        const char* what;
        bool albedo, normal;
        Calls expected;
    };
    const Case cases[] = {
        {"no guides", false, false, joined({{call(1, "new")}, colourSteps(kPacked, true)})},
        {"a normal without albedo", false, true,
         joined(
             {{call(1, "new")}, prefilterSteps(2, "normal", kPacked), colourSteps(kPacked, true)})},
        {"both guides", true, true,
         joined({{call(1, "new")},
                 prefilterSteps(2, "albedo", kPacked),
                 prefilterSteps(3, "normal", kPacked),
                 colourSteps(kPacked, true)})},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because denoising overwrites the colour and the guides in
        // place.
        DenoiseScene scene = denoiseScene({8, 6}, 1, 3);
        ImageFloat3 albedo = c.albedo ? copyOf(scene.albedo) : ImageFloat3();
        ImageFloat3 normal = c.normal ? copyOf(scene.normal) : ImageFloat3();
        EXPECT_EQ(callsOf([&] {
                      return denoise(false, scene.color, albedo, normal, {8, 6}, true);
                  }),
                  c.expected)
            << c.what;
    }
}

TEST(Denoise, RowsAreTheColourImagesWhateverTheFilterSize) {
    // The sample image's border: a 10 x 7 image of which the filter takes 8 x 6.
    DenoiseScene scene = denoiseScene({10, 7}, 2);
    ImageFloat3 albedo = copyOf(scene.albedo), none;
    // The row stride comes from the image's width, 10 x 12 = 120 bytes, while the filter's size
    // stays 8 x 6. A stride taken from the filter's width would be 96 and would shift every row
    // after the first.
    const char* kBorder = "8 x 6, strides 12 and 120";
    EXPECT_EQ(
        callsOf([&] {
            return denoise(true, scene.color, albedo, none, {8, 6}, false);
        }),
        joined(
            {{call(1, "new")}, prefilterSteps(2, "albedo", kBorder), colourSteps(kBorder, false)}));
}

// These two operations use a single filter. denoiseColor sets quality 5 and no tile options.
// denoiseWithAux binds the guides as given, without prefilters, and does so after the colour,
// whereas denoise binds them before it. It also sets a tile overlap, which denoise does not.
TEST(Denoise, TheOldSampleImagesCallsBindAsTheyAre) {
    DenoiseScene scene = denoiseScene({8, 6}, 3);
    const char* kPacked = "8 x 6, strides 12 and 96";
    EXPECT_EQ(callsOf([&] { return denoiseColor(false, scene.color); }),
              (Calls{call(1, "new"), bound(1, "color", kPacked), bound(1, "output", kPacked),
                     call(1, "hdr false"), call(1, "quality 5"), call(1, "cleanAux true"),
                     call(1, "commit"), call(1, "execute"), call(1, "release")}));
    const ImageFloat3 none;
    for (const bool withAlbedo : {true, false})
        for (const bool hdr : {true, false}) {
            Calls expected = {call(1, "new"), bound(1, "color", kPacked)};
            // The albedo's binding belongs between the colour's and the normal's, so it is added
            // before the steps common to both variants.
            if (withAlbedo) expected.push_back(bound(1, "albedo", kPacked));
            for (const std::string& step :
                 {bound(1, "normal", kPacked), bound(1, "output", kPacked),
                  call(1, hdr ? "hdr true" : "hdr false"), call(1, "tileAlignment 1"),
                  call(1, "tileOverlap 32"), call(1, "quality 6"), call(1, "cleanAux true"),
                  call(1, "commit"), call(1, "execute"), call(1, "release")})
                expected.push_back(step);
            EXPECT_EQ(callsOf([&] {
                          return denoiseWithAux(false, scene.color,
                                                withAlbedo ? scene.albedo : none, scene.normal,
                                                {8, 6}, hdr);
                      }),
                      expected);
        }
}

// Each case must return false, log exactly one error line and leave the scene's colour and albedo
// byte for byte as they were.
TEST(Denoise, AFailedStepLogsTheErrorAndLeavesTheColourAlone) {
    struct Case {
        const char* what;
        std::function<bool(DenoiseScene&)> operation;
        const char* error;
    };
    const ImageFloat3 none;
    ImageFloat3 unused;
    // An image that claims pixels it does not have.
    auto hollow = [](ImageFloat3& image) {
        // The size is set after the free, so that the image reports 8 x 6 pixels over null memory.
        // It therefore passes the size comparison and fails only when its buffer is made, for 8 x
        // 6 x 12 = 576 bytes.
        image.free();
        image.width = 8;
        image.height = 6;
    };
    // A guide's size against the colour's is checked before any guide is cleaned.
    auto sized = [](math::Vec2u size) {
        ImageFloat3 image;
        image.resize(size);
        return image;
    };
    const Case cases[] = {
        {"an albedo smaller than the colour",
         [&](DenoiseScene& s) {
             ImageFloat3 albedo = sized({4, 6});
             return denoise(false, s.color, albedo, unused, {8, 6}, true);
         },
         "An OIDN 'InvalidArgument' error occurred: 'image 'albedo' is 4 x 6 pixels, the colour "
         "image 8 x 6'"},
        {"a normal larger than the colour, beside an albedo to clean",
         [&](DenoiseScene& s) {
             // The albedo here is valid and noisy. If the normal's size were checked only when its
             // turn came, the albedo would already have been cleaned in place, and the comparison
             // with albedoBefore would fail.
             ImageFloat3 normal = sized({16, 12});
             return denoise(false, s.color, s.albedo, normal, {8, 6}, true);
         },
         "An OIDN 'InvalidArgument' error occurred: 'image 'normal' is 16 x 12 pixels, the colour "
         "image 8 x 6'"},
        {"a filter larger than the images, failing at the albedo's prefilter",
         [&](DenoiseScene& s) {
             // Seven rows of 96 bytes are 672, more than the 576 the images hold. The guides match
             // the colour's size, so the size check passes, and the error names the albedo because
             // its prefilter runs before the colour is bound.
             return denoise(false, s.color, s.albedo, unused, {8, 7}, true);
         },
         "An OIDN 'InvalidArgument' error occurred: 'image 'albedo': the image does not fit its "
         "buffer'"},
        {"an albedo without pixels to clean",
         [&](DenoiseScene& s) {
             ImageFloat3 albedo;
             hollow(albedo);
             return denoise(false, s.color, albedo, unused, {8, 6}, true);
         },
         "An OIDN 'InvalidArgument' error occurred: 'a shared buffer of 576 bytes over null "
         "memory'"},
        {"a colour without pixels",
         [&](DenoiseScene&) {
             // Uses a colour of its own, so the scene is not touched by this operation.
             ImageFloat3 color;
             hollow(color);
             return denoiseColor(false, color);
         },
         "An OIDN 'InvalidArgument' error occurred: 'a shared buffer of 576 bytes over null "
         "memory'"},
        {"a normal of another size, unfiltered",
         [&](DenoiseScene& s) {
             ImageFloat3 normal = sized({8, 5});
             return denoiseWithAux(false, s.color, s.albedo, normal, {8, 6}, false);
         },
         "An OIDN 'InvalidArgument' error occurred: 'image 'normal' is 8 x 5 pixels, the colour "
         "image 8 x 6'"},
        {"a filter larger than the colour",
         [&](DenoiseScene& s) {
             // Without guides the colour is the first image bound, so the error names it rather
             // than an albedo.
             return denoiseWithAux(false, s.color, none, none, {8, 7}, true);
         },
         "An OIDN 'InvalidArgument' error occurred: 'image 'color': the image does not fit its "
         "buffer'"},
    };
    for (const Case& c : cases) {
        DenoiseScene scene = denoiseScene({8, 6}, 4);
        // A noisy albedo, which cleaning would change.
        scene.albedo = copyOf(scene.color);
        // Both are copied after the albedo has been replaced, so the comparison is with what the
        // operation was really given.
        const ImageFloat3 before = copyOf(scene.color), albedoBefore = copyOf(scene.albedo);
        const Logged logged = errorsOf([&] { return c.operation(scene); });
        EXPECT_FALSE(logged.result) << c.what;
        // Comparing the whole list also catches a second error line, such as one from a later step
        // that went on after the failure.
        EXPECT_EQ(logged.errors, std::vector<std::string>{c.error}) << c.what;
        EXPECT_TRUE(sameBytes(scene.color, before)) << c.what;
        EXPECT_TRUE(sameBytes(scene.albedo, albedoBefore)) << c.what;
    }
}

TEST(Denoise, TheCheckNamesEveryErrorCode) {
    // Indexed by error code. Code 0 means no error and has no name; code 7 lies past the end of
    // the table, and the loop moves on before reading a name for either.
    const char* kNames[] = {nullptr,           "Unknown",
                            "InvalidArgument", "InvalidOperation",
                            "OutOfMemory",     "UnsupportedHardware",
                            "Cancelled"};
    for (int code = 0; code <= 7; ++code) {
        const denoiser::DeviceRef device = denoiser::newDevice(denoiser::DeviceType::Cpu);
        device->setError(denoiser::Error(code), "why");
        const Logged logged = errorsOf([&] { return checkOidnError(device); });
        // A code beyond the known ones passes the check silently, just as code 0 does.
        if (code == 0 || code == 7) {
            EXPECT_TRUE(logged.result) << code;
            EXPECT_TRUE(logged.errors.empty()) << code;
            continue;
        }
        EXPECT_FALSE(logged.result) << code;
        EXPECT_EQ(logged.errors, std::vector<std::string>{"An OIDN '" + std::string(kNames[code]) +
                                                          "' error occurred: 'why'"});
        // The error was taken: the next check passes.
        EXPECT_TRUE(checkOidnError(device));
    }
    // A null device has no error to ask for, so the check must report a message of its own instead
    // of reading from the device.
    const Logged none = errorsOf([] { return checkOidnError(nullptr); });
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.errors,
              std::vector<std::string>{
                  "An OIDN 'OutOfMemory' error occurred: 'no device could be created'"});
}

TEST(Denoise, TheDefaultDeviceAndTheCpuDenoiseAlike) {
    const DenoiseScene scene = denoiseScene({23, 17}, 5, 4);
    ImageFloat3 results[2];
    // The flag doubles as the index: results[0] is from the CPU and results[1] from the default
    // device. Each run gets new copies, as the first would otherwise hand its cleaned images to
    // the second.
    for (const bool useGpu : {false, true}) {
        ImageFloat3 color = copyOf(scene.color), albedo = copyOf(scene.albedo),
                    normal = copyOf(scene.normal);
        ASSERT_TRUE(denoise(useGpu, color, albedo, normal, {23, 17}, true));
        results[useGpu] = copyOf(color);
    }
    EXPECT_TRUE(sameBytes(results[0], results[1]));
    // Without this, two runs that both left the colour untouched would pass as alike.
    EXPECT_FALSE(sameBytes(results[0], scene.color));
}

// A device that cannot read the caller's memory gets copies, and the result is read back.
TEST(Denoise, BuffersOfTheDevicesOwnGiveTheSameResult) {
    const DenoiseScene scene = denoiseScene({19, 13}, 6);
    // Runs both operations with system memory reported as readable by the device or not. The
    // albedo is the caller's, so that the test can see afterwards whether it was cleaned in place;
    // colour and normal are copied anew for each run.
    auto run = [&](bool shared, ImageFloat3& albedo) {
        denoiser::impl::setSystemMemoryReported(shared);
        ImageFloat3 color = copyOf(scene.color), normal = copyOf(scene.normal);
        EXPECT_TRUE(denoise(false, color, albedo, normal, {19, 13}, false));
        ImageFloat3 old = copyOf(scene.color);
        EXPECT_TRUE(denoiseColor(false, old));
        // The setting outlives this call, so it is put back to true for the tests that follow.
        denoiser::impl::setSystemMemoryReported(true);
        return std::pair{copyOf(color), copyOf(old)};
    };
    // Noisy guides, so that cleaning them changes them.
    ImageFloat3 noisyAlbedo = copyOf(scene.color);
    // Each run needs its own copy of the same noise, because the shared run changes the albedo it
    // is given.
    ImageFloat3 sharedAlbedo = copyOf(noisyAlbedo), copiedAlbedo = copyOf(noisyAlbedo);
    const auto shared = run(true, sharedAlbedo);
    const auto copied = run(false, copiedAlbedo);
    EXPECT_TRUE(sameBytes(shared.first, copied.first));
    EXPECT_TRUE(sameBytes(shared.second, copied.second));
    // The shared road cleans the caller's guide in place; the copy leaves it.
    EXPECT_FALSE(sameBytes(sharedAlbedo, noisyAlbedo));
    EXPECT_TRUE(sameBytes(copiedAlbedo, noisyAlbedo));
}

// One bad pixel lies inside the image and one in a corner, each with a single bad channel. Both
// must keep that value, and no neighbour may take it on through the filter's averaging.
TEST(Denoise, APixelThatIsNotANumberComesBackAsItWent) {
    DenoiseScene scene = denoiseScene({12, 12}, 8, 4);
    scene.color.at(5, 6).x = std::numeric_limits<float>::quiet_NaN();
    scene.color.at(11, 0).z = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(denoise(false, scene.color, scene.albedo, scene.normal, {12, 12}, true));
    // NaN compares unequal even to itself, so it needs isnan, while infinity can be compared
    // directly.
    EXPECT_TRUE(std::isnan(scene.color.at(5, 6).x));
    EXPECT_EQ(scene.color.at(11, 0).z, std::numeric_limits<float>::infinity());
    for (uint32 y = 0; y < 12; ++y)
        for (uint32 x = 0; x < 12; ++x) {
            if ((x == 5 && y == 6) || (x == 11 && y == 0)) continue;
            const math::Vec3f c = scene.color.at(x, y);
            // One test covers three channels: a NaN or an infinity in any of them carries into the
            // sum, and opposite infinities add up to NaN.
            EXPECT_TRUE(std::isfinite(c.x + c.y + c.z)) << x << " " << y;
        }
}

}  // namespace
}  // namespace qm::vessa::vsi

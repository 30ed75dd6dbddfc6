// The denoiser's call layer: devices, buffers and filters, their errors, and what a filter's
// options and bindings do to its result.
#include "core/image/denoiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/image/edge_avoiding_filter.h"
#include "core/testing/denoise_test_support.h"

namespace qm::vessa::denoiser {
namespace {

using testing::copyOf;
using testing::denoiseScene;
using testing::DenoiseScene;
using testing::sameBytes;

// Bytes of a packed pixel, three 4-byte floats.
constexpr size_t kPixel = 12;

// The thread count goes in before commit because a committed device refuses it, and the tests need
// a committed device to make buffers and filters.
DeviceRef committedDevice(int threads = 0) {
    DeviceRef device = newDevice(DeviceType::Cpu);
    device->setInt("numThreads", threads);
    device->commit();
    return device;
}

// The view borrows the image's pixels, so the image must keep its memory until the filter has run.
BufferRef viewOf(const DeviceRef& device, ImageFloat3& image) {
    return device->newSharedBuffer(image.data, image.elementCount() * kPixel);
}

// The error waiting on the device and its message.
struct Waiting {
    Error error;
    // An owned copy, because the next getError replaces the text the device's pointer refers to.
    std::string message;
};
Waiting waiting(const DeviceRef& device) {
    const char* message = nullptr;
    // Querying also empties the error slot, so a second call reports None. getError sets the
    // pointer even without an error, so a string can be built from it.
    const Error error = device->getError(&message);
    return {error, message};
}

// These defaults differ from a new filter's own, which has cleanAux off and quality 0. A test that
// builds its filter by hand must set both to compare with filterInPlace.
struct Options {
    bool hdr = false;
    bool cleanAux = true;
    int quality = 6;
    int threads = 0;
};

// Denoises `color` in place guided by the images given (empty ones left out); the device's
// error, None on success.
Error filterInPlace(ImageFloat3& color, ImageFloat3* albedo, ImageFloat3* normal,
                    const Options& options) {
    // A fresh device per call, so the error returned at the end can come from this run alone.
    const DeviceRef device = committedDevice(options.threads);
    const FilterRef filter = device->newFilter("RT");
    const math::Vec2u size = color.size();
    const BufferRef buffer = viewOf(device, color);
    filter->setImage("color", buffer, Format::Float3, size.x, size.y);
    // The same buffer, size and strides as the colour image: commit refuses a shared region unless
    // the layouts are the same.
    filter->setImage("output", buffer, Format::Float3, size.x, size.y);
    // The temporary view may go at the end of the statement because the binding holds its own
    // reference.
    if (albedo) filter->setImage("albedo", viewOf(device, *albedo), Format::Float3, size.x, size.y);
    if (normal) filter->setImage("normal", viewOf(device, *normal), Format::Float3, size.x, size.y);
    filter->setBool("hdr", options.hdr);
    filter->setBool("cleanAux", options.cleanAux);
    filter->setInt("quality", options.quality);
    // Comes after the last setter, since each accepted setting drops the committed flag.
    filter->commit();
    filter->execute();
    // One query covers the whole sequence because the slot keeps the first error: a refused
    // setImage is reported rather than the failures of commit or execute that follow from it.
    return device->getError();
}

TEST(DenoiserDevice, ReportsItsParametersAndRefusesUnknownOnes) {
    const DeviceRef device = newDevice(DeviceType::Default);
    // Relies on the process-wide flag being at its initial true; a test that clears it has to put
    // it back.
    EXPECT_TRUE(device->getBool("systemMemorySupported"));
    EXPECT_EQ(device->getInt("numThreads"), 0);
    device->setInt("numThreads", 3);
    EXPECT_EQ(device->getInt("numThreads"), 3);
    EXPECT_EQ(device->getError(), Error::None);

    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing and get the
        // device as an argument.
        void (*call)(Device&);
        Error error;
        const char* message;
    };
    const Case cases[] = {
        {[](Device& d) { d.getBool("gpu"); }, Error::InvalidArgument,
         "unknown device parameter 'gpu'"},
        {[](Device& d) { d.setInt("verbose", 1); }, Error::InvalidArgument,
         "unknown device parameter 'verbose'"},
        {[](Device& d) { d.setInt("numThreads", -1); }, Error::InvalidArgument,
         "the thread count is negative"},
        {[](Device& d) { d.newFilter("RT"); }, Error::InvalidOperation,
         "the device is not committed"},
        {[](Device& d) { d.newBuffer(12); }, Error::InvalidOperation,
         "the device is not committed"},
    };
    for (const Case& c : cases) {
        c.call(*device);
        // Emptying the slot after each call matters: with an error still waiting, the next case's
        // message would be dropped and the old one compared.
        const Waiting w = waiting(device);
        EXPECT_EQ(w.error, c.error) << c.message;
        EXPECT_EQ(w.message, c.message);
    }
    device->commit();
    // A refused change must leave the value alone, so the count is still the 3 set before commit.
    device->setInt("numThreads", 2);
    EXPECT_EQ(waiting(device).message, "the device is already committed");
    EXPECT_EQ(device->getInt("numThreads"), 3);
}

// Two calls fail before the first query, and the earlier one must be the one reported.
TEST(DenoiserDevice, KeepsTheFirstErrorUntilItIsQueried) {
    const DeviceRef device = committedDevice();
    EXPECT_EQ(device->newFilter("bilateral"), nullptr);
    EXPECT_EQ(device->newSharedBuffer(nullptr, 12), nullptr);
    Waiting w = waiting(device);
    EXPECT_EQ(w.error, Error::InvalidArgument);
    EXPECT_EQ(w.message, "unknown filter type 'bilateral'");
    // The first query emptied the slot, and the second failure was not queued behind it: error and
    // message are both blank now.
    EXPECT_EQ(waiting(device).error, Error::None);
    EXPECT_EQ(waiting(device).message, "");
    // Null memory of no bytes is an empty view, not an error.
    EXPECT_NE(device->newSharedBuffer(nullptr, 0), nullptr);
    EXPECT_EQ(device->getError(), Error::None);
}

TEST(DenoiserBuffer, CopiesWithinItsBytesOnly) {
    const DeviceRef device = committedDevice();
    // Sixteen bytes hold exactly the four floats written below.
    const BufferRef buffer = device->newBuffer(16);
    const float in[4] = {1, 2, 3, 4};
    float out[4] = {};
    buffer->write(0, sizeof in, in);
    // Starting at byte 4 skips the first float, so the 12 bytes read are 2, 3 and 4, and out[3] is
    // left untouched.
    buffer->read(4, 12, out);
    EXPECT_EQ(device->getError(), Error::None);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    // Bytes 8 to 20 leave the 16-byte buffer although the offset alone is inside it.
    buffer->write(8, 12, in);
    EXPECT_EQ(waiting(device).message, "a buffer region past the buffer's end");
    // The region is valid here, so the null target is what gets refused.
    buffer->read(0, 4, nullptr);
    EXPECT_EQ(waiting(device).message, "a buffer copy to or from null memory");
    // A buffer keeps its device: errors still have somewhere to go.
    const BufferRef alone = committedDevice()->newBuffer(4);
    // Eight bytes do not fit in four, and the error goes to a device that the buffer alone still
    // holds. No handle is left to query, so the check is that the call returns normally.
    alone->write(0, 8, in);
}

TEST(DenoiserFilter, RefusesImagesThatDoNotFitTheirBuffers) {
    struct Case {
        const char* name;
        Format format;
        // Zero strides ask for packed ones; bufferBytes is the size of the buffer made for the
        // case.
        size_t width, height, offset, pixelStride, rowStride, bufferBytes;
        const char* message;  // null: accepted
    };
    // Most sizes come in pairs around the exact limit. A packed 4 x 3 image needs 3 * 4 * 12 = 144
    // bytes, so 144 passes and 143 does not; an offset of 4 moves the limit to 148. The huge width
    // checks that the size calculation cannot wrap around and seem to fit.
    const Case cases[] = {
        {"color", Format::Float3, 4, 3, 0, 0, 0, 144, nullptr},
        {"color", Format::Float3, 4, 3, 0, 0, 0, 143, "the image does not fit its buffer"},
        {"color", Format::Float3, 4, 3, 4, 0, 0, 148, nullptr},
        {"color", Format::Float3, 4, 3, 4, 0, 0, 147, "the image does not fit its buffer"},
        // The last row needs only its own pixels, not a whole stride.
        {"albedo", Format::Float3, 4, 3, 0, 16, 80, 2 * 80 + 3 * 16 + 12, nullptr},
        {"albedo", Format::Float3, 4, 3, 0, 16, 80, 2 * 80 + 3 * 16 + 11,
         "the image does not fit its buffer"},
        {"normal", Format::Float3, 4, 3, 200, 0, 0, 100, "the image does not fit its buffer"},
        {"normal", Format::Float3, SIZE_MAX / 4, 1, 0, 0, 0, 100,
         "the image does not fit its buffer"},
        {"output", Format::Float3, 4, 3, 0, 8, 0, 1000, "a pixel stride shorter than a pixel"},
        {"output", Format::Float3, 4, 3, 0, 12, 40, 1000, "a row stride shorter than a row"},
        {"output", Format::Float3, 0, 3, 0, 0, 0, 1000, "no pixels"},
        {"output", Format::Undefined, 4, 3, 0, 0, 0, 1000, "the format is not three floats"},
    };
    for (const Case& c : cases) {
        // A new device and filter per case, so no binding or waiting error carries over.
        const DeviceRef device = committedDevice();
        const FilterRef filter = device->newFilter("RT");
        filter->setImage(c.name, device->newBuffer(c.bufferBytes), c.format, c.width, c.height,
                         c.offset, c.pixelStride, c.rowStride);
        const Waiting w = waiting(device);
        if (!c.message) {
            EXPECT_EQ(w.error, Error::None) << w.message;
            continue;
        }
        EXPECT_EQ(w.error, Error::InvalidArgument);
        // The message names the image as well as the reason, so a caller binding several can tell
        // which was refused.
        EXPECT_EQ(w.message, "image '" + std::string(c.name) + "': " + c.message);
    }
    const DeviceRef device = committedDevice();
    const FilterRef filter = device->newFilter("RT");
    // The buffer and format are valid here, leaving the name as the only reason to refuse.
    filter->setImage("depth", device->newBuffer(12), Format::Float3, 1, 1);
    EXPECT_EQ(waiting(device).message, "unknown image 'depth'");
    filter->setImage("color", nullptr, Format::Float3, 1, 1);
    EXPECT_EQ(waiting(device).message, "image 'color': no buffer");
}

TEST(DenoiserFilter, RefusesUnknownAndOutOfRangeOptions) {
    struct Case {
        const char* name;
        int value;
        const char* message;  // null: accepted
    };
    // The refused qualities 3 and 7 sit just outside the accepted run 4 to 6, and each tile
    // setting is tried at its lowest allowed value and one below.
    const Case cases[] = {
        {"quality", 0, nullptr},
        {"quality", 4, nullptr},
        {"quality", 5, nullptr},
        {"quality", 6, nullptr},
        {"quality", 3, "'quality' is not 0, 4, 5 or 6"},
        {"quality", 7, "'quality' is not 0, 4, 5 or 6"},
        {"tileAlignment", 1, nullptr},
        {"tileAlignment", 0, "'tileAlignment' is below 1"},
        {"tileOverlap", 0, nullptr},
        {"tileOverlap", -1, "'tileOverlap' is negative"},
        {"maxMemoryMB", 100, "unknown filter parameter 'maxMemoryMB'"},
    };
    // One filter serves all the cases, so they also show that an error, once queried, does not
    // hinder the next setting.
    const DeviceRef device = committedDevice();
    const FilterRef filter = device->newFilter("RT");
    for (const Case& c : cases) {
        filter->setInt(c.name, c.value);
        const Waiting w = waiting(device);
        if (c.message) {
            EXPECT_EQ(w.error, Error::InvalidArgument) << c.name << " " << c.value;
            EXPECT_EQ(w.message, c.message);
        } else {
            EXPECT_EQ(w.error, Error::None) << w.message;
            // Reading the value back shows it was stored and not just accepted without an error.
            EXPECT_EQ(filter->getInt(c.name), c.value);
        }
    }
    // Both start out false, so reading true proves that each setter reached its own field.
    filter->setBool("hdr", true);
    filter->setBool("cleanAux", true);
    EXPECT_TRUE(filter->getBool("hdr") && filter->getBool("cleanAux"));
    filter->setBool("srgb", true);
    EXPECT_EQ(waiting(device).message, "unknown filter parameter 'srgb'");
}

// The images here are valid one by one; what is wrong is their combination, which setImage cannot
// judge because it sees a single binding.
TEST(DenoiserFilter, CommitChecksTheImagesBound) {
    struct Case {
        const char* what;
        std::vector<const char*> images;  // bound at 4 x 4 from their own buffers
        const char* larger;               // bound at 5 x 4 instead
        const char* message;              // null: committed
    };
    const Case cases[] = {
        {"colour", {"color", "output"}, nullptr, nullptr},
        {"colour and both guides", {"color", "albedo", "normal", "output"}, nullptr, nullptr},
        {"an albedo to clean", {"albedo", "output"}, nullptr, nullptr},
        {"a normal to clean", {"normal", "output"}, nullptr, nullptr},
        {"no output", {"color", "albedo"}, nullptr, "no output image is bound"},
        {"two images to clean",
         {"albedo", "normal", "output"},
         nullptr,
         "a filter without a colour image cleans exactly one auxiliary image"},
        {"nothing to clean",
         {"output"},
         nullptr,
         "a filter without a colour image cleans exactly one auxiliary image"},
        {"a larger albedo",
         {"color", "albedo", "output"},
         "albedo",
         "the images bound differ in size"},
        {"a larger output", {"color", "output"}, "output", "the images bound differ in size"},
    };
    for (const Case& c : cases) {
        const DeviceRef device = committedDevice();
        const FilterRef filter = device->newFilter("RT");
        for (const char* name : c.images) {
            // Compares the text through std::string; two char pointers would compare addresses.
            const bool larger = c.larger && std::string(c.larger) == name;
            // Each buffer has room for the larger size: 5 x 4 pixels take 240 bytes and 4 x 4 take
            // 192. setImage therefore accepts both, and the mismatch is left for commit to find.
            filter->setImage(name, device->newBuffer(5 * 4 * kPixel), Format::Float3,
                             larger ? 5 : 4, 4);
        }
        filter->commit();
        const Waiting w = waiting(device);
        EXPECT_EQ(w.error, c.message ? Error::InvalidArgument : Error::None) << c.what;
        // An accepted commit must leave an empty message, so the null in the table becomes an
        // empty string.
        EXPECT_EQ(w.message, c.message ? c.message : "") << c.what;
    }
}

TEST(DenoiserFilter, RefusesAnOutputThatOverlapsAnInputInAnotherLayout) {
    const DeviceRef device = committedDevice();
    // Room for two 4 x 4 images of 192 bytes, one after the other.
    const BufferRef buffer = device->newBuffer(8 * 4 * kPixel);
    const FilterRef filter = device->newFilter("RT");
    filter->setImage("color", buffer, Format::Float3, 4, 4);
    // Shifted by one pixel, the output covers bytes 12 to 204 while the colour covers 0 to 192.
    // Writing an output pixel would then overwrite a different input pixel, unlike an exact
    // in-place output.
    filter->setImage("output", buffer, Format::Float3, 4, 4, kPixel);
    filter->commit();
    EXPECT_EQ(waiting(device).message,
              "the output image overlaps an input image in another layout");
    // One after the other in one buffer is fine.
    filter->setImage("output", buffer, Format::Float3, 4, 4, 4 * 4 * kPixel);
    filter->commit();
    EXPECT_EQ(device->getError(), Error::None);
}

TEST(DenoiserFilter, ExecutesOnlyWhenCommittedSinceTheLastChange) {
    DenoiseScene scene = denoiseScene({8, 8}, 1);
    const DeviceRef device = committedDevice();
    const FilterRef filter = device->newFilter("RT");
    const BufferRef buffer = viewOf(device, scene.color);
    filter->setImage("color", buffer, Format::Float3, 8, 8);
    filter->setImage("output", buffer, Format::Float3, 8, 8);
    // Taken before the first execute, to show later that refused runs wrote nothing.
    const ImageFloat3 before = copyOf(scene.color);
    filter->execute();
    Waiting w = waiting(device);
    EXPECT_EQ(w.error, Error::InvalidOperation);
    EXPECT_EQ(w.message, "the filter is not committed");
    filter->commit();
    // Changing an option after commit takes the commit back, so the execute below is refused like
    // the first one.
    filter->setBool("hdr", true);
    filter->execute();
    EXPECT_EQ(device->getError(), Error::InvalidOperation);
    // Covers both refused runs at once.
    EXPECT_TRUE(sameBytes(scene.color, before));
    filter->commit();
    filter->execute();
    EXPECT_EQ(device->getError(), Error::None);
    // Shows that the accepted run really wrote to the caller's memory through the shared view.
    EXPECT_FALSE(sameBytes(scene.color, before));
}

TEST(DenoiserFilter, QualityChoosesTheIterations) {
    // Quality 0 gives the same 5 iterations as 6. Values outside the supported set give 0, which
    // setInt takes as its sign to refuse.
    const std::pair<int, uint32> cases[] = {{0, 5}, {6, 5}, {5, 4}, {4, 3}, {1, 0}, {-6, 0}};
    for (const auto& [quality, iterations] : cases)
        EXPECT_EQ(iterationsForQuality(quality), iterations) << quality;
}

// Every option and guide combination: the same bytes for every thread count.
TEST(DenoiserFilter, ResultIsTheSameForEveryThreadCount) {
    for (bool aux : {false, true})
        for (bool hdr : {false, true}) {
            // The scene stays constant and each run filters fresh copies, because filtering in
            // place overwrites its input. Neither 37 nor 29 divides by 2 or 8, so rows or columns
            // cannot be shared out equally among those thread counts.
            const DenoiseScene scene = denoiseScene({37, 29}, 7, hdr ? 4 : 1);
            ImageFloat3 reference;
            for (int threads : {1, 2, 8}) {
                ImageFloat3 color = copyOf(scene.color), albedo = copyOf(scene.albedo),
                            normal = copyOf(scene.normal);
                Options options;
                options.hdr = hdr;
                // With guides bound cleanAux is off, so the cleaning of the guides is compared
                // across thread counts too.
                options.cleanAux = !aux;
                options.threads = threads;
                // Stops the test on failure, so an image that was not filtered does not become the
                // reference.
                ASSERT_EQ(
                    filterInPlace(color, aux ? &albedo : nullptr, aux ? &normal : nullptr, options),
                    Error::None);
                // The single-threaded run provides the reference, so 1 has to stay first in the
                // list of thread counts.
                if (threads == 1)
                    reference = copyOf(color);
                else
                    EXPECT_TRUE(sameBytes(color, reference))
                        << "aux " << aux << " hdr " << hdr << " threads " << threads;
            }
            // A filter that did nothing would pass the comparisons above; this rules it out.
            EXPECT_FALSE(sameBytes(reference, scene.color));
        }
}

// A broken pixel (not a number, infinite, or with a broken guide) keeps its value and weighs
// nothing: its neighbours come out the same whatever it holds.
TEST(DenoiserFilter, PixelsThatAreNotNumbersKeepTheirValueAndWeighNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Broken {
        uint32 x, y;
        bool inAlbedo;
    };
    // Three pixels are broken in the colour image, one of them in the corner, and one has a sound
    // colour but a broken albedo.
    const Broken broken[] = {{3, 4, false}, {10, 10, false}, {0, 0, false}, {6, 12, true}};
    ImageFloat3 results[2];
    for (int variant = 0; variant < 2; ++variant) {
        // The same arguments in both rounds give the same scene, so the results can differ only
        // through the bad value put in.
        DenoiseScene scene = denoiseScene({16, 16}, 3);
        for (const Broken& b : broken) {
            // A single component is spoiled: that must be enough to count the whole pixel as
            // broken.
            const float bad = variant == 0 ? nan : inf;
            (b.inAlbedo ? scene.albedo : scene.color).at(b.x, b.y).y = bad;
        }
        // Copied after the damage, so the comparison below expects the bad values themselves to
        // come through unchanged.
        const ImageFloat3 input = copyOf(scene.color);
        ASSERT_EQ(filterInPlace(scene.color, &scene.albedo, &scene.normal, Options()), Error::None);
        for (uint32 y = 0; y < 16; ++y)
            for (uint32 x = 0; x < 16; ++x) {
                bool isBroken = false;
                for (const Broken& b : broken) isBroken |= b.x == x && b.y == y;
                const math::Vec3f out = scene.color.at(x, y), in = input.at(x, y);
                if (isBroken) {
                    // Compares bytes because NaN is not equal to itself, so a float comparison
                    // would fail on a pixel that was kept correctly.
                    EXPECT_EQ(std::memcmp(&out, &in, sizeof out), 0) << x << " " << y;
                    continue;
                }
                // A bad value that leaked into a weighted sum would show up here as NaN or
                // infinity in a neighbour.
                EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z))
                    << x << " " << y;
            }
        // The broken pixels still hold NaN in one round and infinity in the other. Setting them to
        // zero leaves just their neighbours to decide the final comparison.
        for (const Broken& b : broken) scene.color.at(b.x, b.y) = {};
        results[variant] = copyOf(scene.color);
    }
    EXPECT_TRUE(sameBytes(results[0], results[1]));
}

TEST(DenoiserFilter, StridedImagesAndASeparateOutputFilterAsThePackedInPlaceOne) {
    const DenoiseScene scene = denoiseScene({9, 7}, 5);
    // Filtered packed and in place, this gives the expected bytes. The albedo is an input, so the
    // same copy guides the second filter below.
    ImageFloat3 packed = copyOf(scene.color);
    ImageFloat3 albedo = copyOf(scene.albedo);
    ASSERT_EQ(filterInPlace(packed, &albedo, nullptr, Options()), Error::None);

    // Pixels 16 bytes apart, rows of 12 pixels, after 20 bytes of something else.
    constexpr size_t kOffset = 20, kStride = 16, kRow = 12 * kStride;
    // 20 + 7 * 192 = 1364 bytes. The last pixel ends at 20 + 6 * 192 + 8 * 16 + 12 = 1312, so the
    // rest is padding.
    std::vector<char> strided(kOffset + 7 * kRow, 0);
    // Copies 12 bytes into each 16-byte step and leaves the gaps zero. Pixel (1, 2) goes to 20 + 2
    // * 192 + 16 = 420.
    for (uint32 y = 0; y < 7; ++y)
        for (uint32 x = 0; x < 9; ++x)
            std::memcpy(&strided[kOffset + y * kRow + x * kStride], &scene.color.at(x, y), kPixel);
    // Kept whole, padding included, to show at the end that a separate output leaves the input
    // buffer alone.
    const std::vector<char> stridedInput = strided;
    ImageFloat3 output;
    // Must come before viewOf, which takes the image's address and size at the moment of the call.
    output.resize({9, 7});
    const DeviceRef device = committedDevice();
    const FilterRef filter = device->newFilter("RT");
    filter->setImage("color", device->newSharedBuffer(strided.data(), strided.size()),
                     Format::Float3, 9, 7, kOffset, kStride, kRow);
    filter->setImage("albedo", viewOf(device, albedo), Format::Float3, 9, 7);
    filter->setImage("output", viewOf(device, output), Format::Float3, 9, 7);
    // Quality and cleanAux repeat the defaults in Options, so the layout and the separate output
    // are all that differ from the packed run.
    filter->setInt("quality", 6);
    filter->setBool("cleanAux", true);
    filter->commit();
    filter->execute();
    ASSERT_EQ(device->getError(), Error::None);
    EXPECT_TRUE(sameBytes(output, packed));
    EXPECT_EQ(strided, stridedInput);
}

// Without cleanAux the guides are cleaned first, as prefilters of the same quality would.
TEST(DenoiserFilter, NoisyGuidesAreCleanedFirstWithoutCleanAux) {
    DenoiseScene scene = denoiseScene({24, 20}, 9);
    // A second scene serves as a source of noise: its colour divided by its clean image gives a
    // factor for each pixel.
    const DenoiseScene noise = denoiseScene({24, 20}, 10);
    for (uint64 i = 0; i < scene.albedo.elementCount(); ++i) {
        scene.albedo.data[i] =
            scene.albedo.data[i] * (noise.color.data[i].x / noise.clean.data[i].x);
        // A factor of 1 adds nothing, and 1.5 adds 0.1 * 0.5 = 0.05 to the normal's y.
        scene.normal.data[i].y += 0.1f * (noise.color.data[i].y / noise.clean.data[i].y - 1);
    }
    // Filtering works on copies, so the scene keeps the noisy originals for both roads and for the
    // comparisons.
    ImageFloat3 inside = copyOf(scene.color), albedo = copyOf(scene.albedo),
                normal = copyOf(scene.normal);
    Options options;
    options.cleanAux = false;
    options.quality = 5;
    ASSERT_EQ(filterInPlace(inside, &albedo, &normal, options), Error::None);
    // Cleaning inside the filter must not write back into the caller's guide. The prefilters below
    // also need these copies still noisy.
    EXPECT_TRUE(sameBytes(albedo, scene.albedo));

    ImageFloat3 outside = copyOf(scene.color);
    // One filter per guide, because without a colour image commit accepts exactly one auxiliary
    // image.
    for (ImageFloat3* guide : {&albedo, &normal}) {
        const DeviceRef device = committedDevice();
        const FilterRef prefilter = device->newFilter("RT");
        const BufferRef buffer = viewOf(device, *guide);
        prefilter->setImage(guide == &albedo ? "albedo" : "normal", buffer, Format::Float3, 24, 20);
        prefilter->setImage("output", buffer, Format::Float3, 24, 20);
        // Must match the quality of the inner run, or the guides would be cleaned with a different
        // number of iterations.
        prefilter->setInt("quality", 5);
        prefilter->commit();
        prefilter->execute();
        ASSERT_EQ(device->getError(), Error::None);
    }
    // Confirms that the prefilter changed the albedo; otherwise the final match would say nothing
    // about cleaning.
    EXPECT_FALSE(sameBytes(albedo, scene.albedo));
    // The guides are already clean on this road, so leaving the option off would clean them a
    // second time.
    options.cleanAux = true;
    ASSERT_EQ(filterInPlace(outside, &albedo, &normal, options), Error::None);
    // Equal bytes mean that cleaning inside the filter and prefiltering by hand are
    // interchangeable, not just close.
    EXPECT_TRUE(sameBytes(inside, outside));
}

}  // namespace
}  // namespace qm::vessa::denoiser

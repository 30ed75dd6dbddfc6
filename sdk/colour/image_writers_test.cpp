/*
 * Checks the image writers by writing small generated images into a temporary folder and reading
 * them back as dumped samples. The pixel builders give fixed patterns, samplesOf flattens them
 * into the channel order a dump has, and expectFileHolds compares size, channels, samples and
 * per-channel extremes. Refused writes are judged instead by their return value, their console
 * output and the absence of a file.
 */
#include "sdk/colour/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/colour/color_transfer.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using vessa_sdk::testing::DumpedImage;
using vessa_sdk::testing::dumpedImage;

// The sides differ, so a writer that swaps width and height fails; kPixels must stay their
// product.
constexpr math::Vec2u kSize{5, 3};
constexpr int kPixels = 15;

// Every pixel different, alpha straight and not opaque, so that a writer that premultiplies or
// swaps channels shows.
std::vector<math::Rgb8> rgb8() {
    // The factors keep red and green within 8 bits without wrapping: at the last pixel, i = 14,
    // red is 238 and green 255 - 182 = 73. Blue wraps on purpose, 994 % 256 = 226 there.
    std::vector<math::Rgb8> pixels;
    for (int i = 0; i < kPixels; ++i)
        pixels.push_back({uint8(i * 17), uint8(255 - i * 13), uint8((i * 71) % 256)});
    return pixels;
}
std::vector<math::Rgba8> rgba8() {
    std::vector<math::Rgba8> pixels;
    // Alpha runs from 40 to 40 + 238 / 2 = 159, so it is never 0 or 255.
    for (const math::Rgb8& p : rgb8()) pixels.push_back({p.r, p.g, p.b, uint8(40 + p.r / 2)});
    return pixels;
}
std::vector<math::Rgbf> rgbFloat() {
    // Green climbs from 0.001 to 1.961 and blue falls from 3.5 to 1.5, so a float file that
    // clamped its samples to 1 would fail the comparison.
    std::vector<math::Rgbf> pixels;
    for (int i = 0; i < kPixels; ++i)
        pixels.push_back({float(i) / 14, 0.001f + float(i * i) / 100, 3.5f - float(i) / 7});
    return pixels;
}

// Reads the channels as consecutive values starting at r, so Pixel must store them side by side in
// that order, and channels must not exceed what it has. Fifteen pixels of three channels give 45
// samples, row by row as the pixels lie.
template <class Pixel>
std::vector<double> samplesOf(const std::vector<Pixel>& pixels, int channels) {
    std::vector<double> samples;
    for (const Pixel& p : pixels) {
        const auto* first = &p.r;
        for (int c = 0; c < channels; ++c) samples.push_back(double(first[c]));
    }
    return samples;
}

// Samples are interleaved, and tolerance applies to them alone; the extremes have their own fixed
// margin.
void expectFileHolds(const std::string& path, int channels, const std::vector<double>& samples,
                     double tolerance) {
    const DumpedImage image = dumpedImage(path);
    EXPECT_EQ(image.width, int(kSize.x)) << path;
    EXPECT_EQ(image.height, int(kSize.y)) << path;
    // These two checks end the helper on a mismatch, because the loops below index both sample
    // lists by the expected sizes.
    ASSERT_EQ(image.channels, channels) << path;
    ASSERT_EQ(image.samples.size(), samples.size()) << path;
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(image.samples[i], samples[i], tolerance) << path << " sample " << i;
    // The expected extremes are worked out from the samples by stepping a whole pixel at a time:
    // with three channels, channel 1 visits samples 1, 4, 7 and so on up to 43.
    for (int c = 0; c < channels; ++c) {
        double low = samples[c], high = samples[c];
        for (size_t i = size_t(c); i < samples.size(); i += size_t(channels)) {
            low = std::min(low, samples[i]);
            high = std::max(high, samples[i]);
        }
        ASSERT_EQ(image.minimum.size(), size_t(channels)) << path;
        EXPECT_NEAR(image.minimum[c], low, 1e-5) << path << " channel " << c;
        EXPECT_NEAR(image.maximum[c], high, 1e-5) << path << " channel " << c;
    }
}

// Each case pairs a writer with the samples its file must give back. The lambdas capture the pixel
// vectors by reference, so those are declared first and outlive the cases.
TEST(ImageWriters, FilesReadBackWithTheirPixels) {
    TempFolder folder;
    const std::vector<math::Rgb8> rgb = rgb8();
    const std::vector<math::Rgba8> rgba = rgba8();
    const std::vector<math::Rgbf> floats = rgbFloat();
    const struct {
        std::string name;
        std::function<bool(const String&)> write;
        int channels;
        std::vector<double> samples;
        // 0 demands exact 8-bit values. For floats, nine printed decimals can be off by up to
        // 5e-10, which 1e-9 covers.
        double tolerance;
    } cases[] = {
        {"rgb8.png", [&](const String& p) { return saveImageRgb8(p, rgb.data(), kSize); }, 3,
         samplesOf(rgb, 3), 0},
        {"rgb8.tga", [&](const String& p) { return saveImageRgb8(p, rgb.data(), kSize); }, 3,
         samplesOf(rgb, 3), 0},
        {"rgba8.png", [&](const String& p) { return saveImageRgba8(p, rgba.data(), kSize); }, 4,
         samplesOf(rgba, 4), 0},
        // Nine decimals printed of each float.
        {"float.exr",
         [&](const String& p) { return saveImageRgbFloat(p, floats.data(), kSize, ""); }, 3,
         samplesOf(floats, 3), 1e-9},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        ASSERT_TRUE(c.write(String(path.c_str()))) << c.name;
        expectFileHolds(path, c.channels, c.samples, c.tolerance);
    }
}

// Encoded by the built-in sRGB transfer and rounded to the nearest code, opaque.
TEST(ImageWriters, FloatPixelsInAColourSpaceAreWrittenEncoded) {
    TempFolder folder;
    const std::vector<math::Rgbf> floats = rgbFloat();
    const std::string path = folder / "encoded.png";
    ASSERT_TRUE(saveImageRgbFloat(String(path.c_str()), floats.data(), kSize, "sRGB"));
    std::vector<double> expected;
    for (const math::Rgbf& p : floats) {
        for (const float value : {p.r, p.g, p.b}) {
            const float encoded = vessa_sdk::impl::linearToSrgb(value);
            // Adding 0.5 before floor rounds to the nearest code: an encoded 0.5 gives 127.5 + 0.5
            // = 128. The clamp matters here because every blue value and some green ones lie above
            // 1.
            expected.push_back(std::floor(std::clamp(encoded, 0.0f, 1.0f) * 255 + 0.5));
        }
        // The source has no alpha, yet the file holds four channels, with the fourth fully opaque.
        expected.push_back(255);
    }
    expectFileHolds(path, 4, expected, 0);
}

// Covers refusals at different stages: the size and pointer checks, the colour conversion, and the
// image library itself, given a folder that was never made or an extension it does not know.
TEST(ImageWriters, RefusedWritesSayWhyAndWriteNothing) {
    TempFolder folder;
    const std::vector<math::Rgb8> rgb = rgb8();
    const std::vector<math::Rgbf> floats = rgbFloat();
    const struct {
        std::string name;
        std::function<bool(const String&)> write;
        std::string logged;
    } cases[] = {
        {"missing/rgb8.png", [&](const String& p) { return saveImageRgb8(p, rgb.data(), kSize); },
         "Cannot write the image "},
        {"empty.png",
         [&](const String& p) {
             // The pointer is good here, so only the zero width can cause the refusal.
             return saveImageRgb8(p, rgb.data(), {0, 3});
         },
         "Cannot write the image "},
        {"null.png", [&](const String& p) { return saveImageRgba8(p, nullptr, kSize); },
         "Cannot write the image "},
        {"unknown.png",
         [&](const String& p) { return saveImageRgbFloat(p, floats.data(), kSize, "nowhere"); },
         "Cannot convert from 'linear' to 'nowhere'."},
        {"nowhere.xyz",
         [&](const String& p) { return saveImageRgbFloat(p, floats.data(), kSize, ""); },
         "Cannot write the image "},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        // Starts as true so that the check below fails if the writer never ran.
        bool written = true;
        const std::string out = consoleOutputOf([&] { written = c.write(String(path.c_str())); });
        EXPECT_FALSE(written) << c.name;
        // Only a part of the output has to match, since the full line also carries the path and
        // the reason.
        EXPECT_NE(out.find(c.logged), std::string::npos) << c.name << ": " << out;
        // Even a refusal that comes late, from the library, must leave no empty or partial file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

}  // namespace
}  // namespace qm::vessa

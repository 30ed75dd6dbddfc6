/*
 * Follows a sample image through allocation, clearing, release, kernel sharpness, noise and the
 * making of its display bytes. Buffers are checked directly through the image's public members,
 * while refusals and fallbacks are also checked by the console text they leave. The display tests
 * start from a uniform pixel colour and compare with bytes dithered by the image itself, so that
 * they judge the colour transform and not the dither pattern. The last test needs node definitions
 * loaded, because the alpha of the display depends on the type of the pass.
 */
#include "core/image/vsi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <string>

#include "core/image/downsample_kernel.h"
#include "core/testing/rgba8_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/colour/color_transfer.h"

namespace qm::vessa::vsi {
namespace {

using testing::sameBytes;

using qm::testing::consoleOutputOf;

// The search resumes one character after each match's start, so overlapping matches count too:
// "aa" is found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

template <class T>
bool allZero(const Vector2d<T>& image) {
    // Compares bytes, not values, so a float of -0.0 would not pass. An image without elements
    // passes, which is why sizes are checked separately.
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data);
    for (uint64 i = 0; i < image.elementCount() * sizeof(T); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

template <class T>
void fillBytes(Vector2d<T>& image, int byte) {
    // The byte is repeated through each element: 1 makes a 32-bit count 0x01010101. The tests need
    // only that it is not zero.
    std::memset(image.data, byte, image.elementCount() * sizeof(T));
}

bool sameKernel(const Vsi& vsi, float sharpness) {
    // A bitwise comparison of all 16 weights is fair here because both kernels come from the same
    // builder, with no tolerance needed.
    float expected[16];
    buildDownsampleKernel(expected, sharpness);
    return std::memcmp(vsi.downsampleKernel(), expected, sizeof(expected)) == 0;
}

TEST(SampleImage, AllocationSizesTheBuffersAndClearsWhatTheDisplayReads) {
    Vsi vsi;
    ASSERT_TRUE(vsi.allocate({5, 3}, "Embedded", nullptr, nullptr, nullptr));
    // The sides are odd and unequal, so swapped sides or a size rounded to even would show.
    // Sub-pixel buffers have two elements per pixel along each side, giving 10 x 6.
    const math::Vec2u one(5, 3), two(10, 6);
    const auto sized = [](const auto& image, math::Vec2u size) {
        return image.width == size.x && image.height == size.y;
    };
    EXPECT_TRUE(sized(vsi.alphaSums, one));
    EXPECT_TRUE(sized(vsi.pixelColor, one));
    EXPECT_TRUE(sized(vsi.convertedColor, one));
    EXPECT_TRUE(sized(vsi.displayImage, one));
    for (const bool ok :
         {sized(vsi.albedoSums, two), sized(vsi.normalSums, two), sized(vsi.subPixelColor, two),
          sized(vsi.auxAlbedo, two), sized(vsi.auxNormal, two)})
        EXPECT_TRUE(ok);
    EXPECT_TRUE(allZero(vsi.alphaSums) && allZero(vsi.albedoSums) && allZero(vsi.normalSums));
    EXPECT_TRUE(allZero(vsi.pixelColor) && allZero(vsi.convertedColor));
    // The display starts as opaque black, so its alpha of 255 rules out the all-zero check used
    // for the other buffers.
    for (uint64 i = 0; i < vsi.displayImage.elementCount(); ++i) {
        const math::Rgba8 p = vsi.displayImage.data[i];
        EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 255) << i;
    }
}

TEST(SampleImage, AlphaModesInAnyLetterCaseKeepAlphaSums) {
    struct Case {
        const char* mode;
        bool kept;
    };
    // "embed" is a mere prefix of a valid mode and must not match. The mode is still reported in
    // the spelling it was given, whether or not it keeps alpha sums.
    const Case cases[] = {{"embedded", true}, {"Embedded", true}, {"SEPARATE", true},
                          {"separate", true}, {"none", false},    {"", false},
                          {"embed", false},   {"alpha", false}};
    for (const Case& c : cases) {
        Vsi vsi;
        ASSERT_TRUE(vsi.allocate({4, 4}, c.mode, nullptr, nullptr, nullptr)) << c.mode;
        EXPECT_EQ(vsi.alphaSums.isEmpty(), !c.kept) << c.mode;
        EXPECT_EQ(std::string(vsi.alphaMode().buf()), c.mode);
        vsi.clear();  // skips alpha sums that are not there
    }
}

TEST(SampleImage, ReleaseKeepsTheSampleCountsWhichClearZeroes) {
    Vsi vsi;
    ASSERT_TRUE(vsi.allocate({4, 2}, "separate", nullptr, nullptr, nullptr));
    ASSERT_TRUE(vsi.sampleCounts.resize({4, 2}));
    fillBytes(vsi.sampleCounts, 1);
    fillBytes(vsi.albedoSums, 1);
    fillBytes(vsi.alphaSums, 1);
    vsi.clear();
    EXPECT_TRUE(allZero(vsi.sampleCounts) && allZero(vsi.albedoSums) && allZero(vsi.alphaSums));
    // The counts are made nonzero again before the release, so that the last clear has something
    // to zero. It also shows that clear() works on an image whose other buffers are gone.
    fillBytes(vsi.sampleCounts, 1);
    vsi.release();
    EXPECT_TRUE(vsi.albedoSums.isEmpty() && vsi.pixelColor.isEmpty() &&
                vsi.displayImage.isEmpty() && vsi.alphaSums.isEmpty() &&
                vsi.subPixelColor.isEmpty() && vsi.auxAlbedo.isEmpty());
    EXPECT_TRUE(vsi.alphaMode().isEmpty());
    EXPECT_EQ(vsi.sampleCounts.elementCount(), 8u);
    vsi.clear();
    EXPECT_TRUE(allZero(vsi.sampleCounts));
}

TEST(SampleImage, RefusedAllocationsLeaveNothingAllocated) {
    int gpu = 0;
    struct Case {
        math::Vec2u resolution;
        void* gpu;
        const char* message;
    };
    // Any GPU pointer that is not null is refused. Of the sizes, 2^31 doubles to a side of 2^32,
    // while 40000 x 40000 has sides that fit but 6.4 billion sub-pixels, above the 32-bit limit of
    // about 4.29 billion.
    const Case cases[] = {
        {{4, 4}, &gpu, "The GPU image road is not available in this build."},
        // Sub-pixel sides or counts past 32 bits.
        {{1u << 31, 1}, nullptr, "Sample image: the buffers of 2147483648 x 1 pixels"},
        {{40000, 40000}, nullptr, "Sample image: the buffers of 40000 x 40000 pixels"},
    };
    for (const Case& c : cases) {
        Vsi vsi;
        // A successful allocation comes first, so that the refusal has old buffers and an alpha
        // mode to drop.
        ASSERT_TRUE(vsi.allocate({3, 3}, "embedded", nullptr, nullptr, nullptr));
        bool allocated = true;
        const std::string log = consoleOutputOf(
            [&] { allocated = vsi.allocate(c.resolution, "embedded", c.gpu, nullptr, nullptr); });
        EXPECT_FALSE(allocated) << c.message;
        EXPECT_EQ(occurrences(log, c.message), 1u) << log;
        EXPECT_TRUE(vsi.alphaSums.isEmpty() && vsi.albedoSums.isEmpty() &&
                    vsi.pixelColor.isEmpty() && vsi.displayImage.isEmpty() &&
                    vsi.auxNormal.isEmpty())
            << c.message;
        EXPECT_TRUE(vsi.alphaMode().isEmpty());
    }
}

TEST(SampleImage, SharpnessRebuildsTheKernelOnlyOnAChange) {
    Vsi vsi;
    // Before any allocation the sharpness is -1, outside [0, 100], so it equals no value that a
    // setting can leave.
    EXPECT_EQ(vsi.kernelSharpness(), -1.0f);
    ASSERT_TRUE(vsi.allocate({2, 2}, "", nullptr, nullptr, nullptr));
    EXPECT_EQ(vsi.kernelSharpness(), 50.0f);
    EXPECT_TRUE(sameKernel(vsi, 50));
    vsi.setSharpness(50);
    EXPECT_TRUE(sameKernel(vsi, 50));
    vsi.setSharpness(75);
    EXPECT_EQ(vsi.kernelSharpness(), 75.0f);
    EXPECT_TRUE(sameKernel(vsi, 75));
    // A NaN never differs; a value outside [0, 100] builds the kernel of the nearer end.
    vsi.setSharpness(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(vsi.kernelSharpness(), 75.0f);
    // The limit applies to the stored sharpness as well as to the kernel: 250 reads back as 100.
    vsi.setSharpness(250);
    EXPECT_EQ(vsi.kernelSharpness(), 100.0f);
    EXPECT_TRUE(sameKernel(vsi, 100));
    // Allocation brings the default back.
    ASSERT_TRUE(vsi.allocate({2, 2}, "", nullptr, nullptr, nullptr));
    EXPECT_EQ(vsi.kernelSharpness(), 50.0f);
    EXPECT_TRUE(sameKernel(vsi, 50));
}

// A sample image of w x h pixels whose pixel colour is `value` everywhere.
struct Filled {
    Vsi vsi;
    Filled(math::Vec2u size, float value, const char* alphaMode = "") {
        vsi.startPool(2);
        vsi.setBandCount(2);
        EXPECT_TRUE(vsi.allocate(size, alphaMode, nullptr, nullptr, nullptr));
        // The colour is set after allocate(), which zeroes pixelColor.
        for (uint64 i = 0; i < vsi.pixelColor.elementCount(); ++i)
            vsi.pixelColor.data[i] = {value, value, value};
    }
    // The bytes the pixel colour passed through `transfer` dithers to.
    Vector2d<math::Rgba8> expected(float (*transfer)(float)) {
        // The buffer has the size of the pixel colour, so each pixel is dithered at the same
        // position as in the display image.
        ImageFloat3 encoded;
        encoded.resize(vsi.pixelColor.size());
        for (uint64 i = 0; i < encoded.elementCount(); ++i) {
            const float3 c = vsi.pixelColor.data[i];
            encoded.data[i] = {transfer(c.x), transfer(c.y), transfer(c.z)};
        }
        Vector2d<math::Rgba8> out;
        EXPECT_TRUE(vsi.fromImageRgbToRgba8(out, encoded));
        return out;
    }
};

// The transfer of a linear output space, for the expected bytes of an image shown without
// encoding.
float identity(float x) {
    return x;
}

TEST(SampleImage, DisplayImageIsTheOutputSpaceDithered) {
    Filled f({12, 5}, 0.2f);
    f.vsi.generateImageRgba8("sRGB", true);
    EXPECT_TRUE(sameBytes(f.vsi.displayImage, f.expected(vessa_sdk::impl::linearToSrgb)));
    // With the display transform switched off the flag makes the image linear; without the
    // flag the space asked for holds.
    std::atomic<uint8> displayTransform{0};
    f.vsi.setDisplayTransformSwitch(&displayTransform);
    f.vsi.generateImageRgba8("sRGB", true);
    EXPECT_TRUE(sameBytes(f.vsi.displayImage, f.expected(identity)));
    f.vsi.generateImageRgba8("sRGB", false);
    EXPECT_TRUE(sameBytes(f.vsi.displayImage, f.expected(vessa_sdk::impl::linearToSrgb)));
    displayTransform = 1;
    // With the switch on again the requested space decides, and "linear" leaves the values as they
    // are.
    f.vsi.generateImageRgba8("linear", true);
    EXPECT_TRUE(sameBytes(f.vsi.displayImage, f.expected(identity)));
}

TEST(SampleImage, AFailedConversionFallsBackToSrgbAndSaysSoOnce) {
    Filled f({8, 4}, 0.2f);
    // Last frame's converted pixels, which the display must not show.
    for (uint64 i = 0; i < f.vsi.convertedColor.elementCount(); ++i)
        f.vsi.convertedColor.data[i] = {0.9f, 0.9f, 0.9f};
    std::string log = consoleOutputOf([&] { f.vsi.generateImageRgba8("noSuchSpace", false); });
    EXPECT_TRUE(sameBytes(f.vsi.displayImage, f.expected(vessa_sdk::impl::linearToSrgb)));
    EXPECT_EQ(occurrences(log, "the conversion from linear to 'noSuchSpace' failed"), 1u) << log;
    // A different missing space fails this time and still logs nothing, so the message is not
    // repeated for each new name.
    log = consoleOutputOf([&] { f.vsi.generateImageRgba8("anotherMissingSpace", false); });
    EXPECT_EQ(occurrences(log, "the conversion from linear to"), 0u) << log;
}

TEST(SampleImage, NoiseAndGrainGoOnThePixelColourOnlyWhenSet) {
    Filled f({16, 16}, 0.5f);
    // Grain is on until the first setting, as for a sample image whose solver never sets it.
    EXPECT_GT(f.vsi.noiseAndGrain().grain().radius, 0.0f);
    // Both effects have to be switched off explicitly, since grain starts switched on. The colour
    // must then stay exactly 0.5, without a tolerance.
    f.vsi.setFilmGrain(false, 0, 0, 0);
    f.vsi.setSensorNoise(false, "", 0, 0);
    ASSERT_TRUE(f.vsi.applyNoiseAndGrain());
    for (uint64 i = 0; i < f.vsi.pixelColor.elementCount(); ++i)
        ASSERT_EQ(f.vsi.pixelColor.data[i].x, 0.5f) << i;
    f.vsi.setSensorNoise(true, "gaussian", 2, 0);
    ASSERT_TRUE(f.vsi.applyNoiseAndGrain());
    int changed = 0;
    for (uint64 i = 0; i < f.vsi.pixelColor.elementCount(); ++i)
        changed += f.vsi.pixelColor.data[i].x != 0.5f ? 1 : 0;
    // More than half of the 16 x 16 = 256 pixels must change; the noise is random, so single
    // pixels may keep their value.
    EXPECT_GT(changed, 128);
}

class SampleImagePasses : public ::testing::Test {
protected:
    // Pass nodes can be created by type name only once their definitions are loaded. A failed
    // assertion here makes the test body be skipped.
    void SetUp() override { ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only")); }
    vessa_sdk::Scene m_scene;
};

TEST_F(SampleImagePasses, EmbeddedAlphaOfABeautyPassComesFromTheAlphaSums) {
    struct Case {
        const char* pass;
        const char* alphaMode;
        uint8 halfCovered, noSamples;
    };
    // Half covered: a transparency sum of half the count; 1 - 0.5 gives the byte 127.
    const Case cases[] = {{"beautyPass", "embedded", 127, 255},
                          {"beautyPass", "EMBEDDED", 127, 255},
                          {"beautyPass", "separate", 255, 255},
                          {"beautyPass", "", 255, 255},
                          {"albedoPass", "embedded", 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pass << " " << c.alphaMode);
        Filled f({3, 2}, 0.5f, c.alphaMode);
        ASSERT_TRUE(f.vsi.sampleCounts.resize({3, 2}));
        // The clear comes before the counts and sums are filled, as it zeroes both. The pixel
        // colour set by Filled has to survive it, for the red checked below.
        f.vsi.clear();
        for (uint64 i = 0; i < 6; ++i) {
            // Pixels 0 to 4 have a sum of 4 over 8 samples, so alpha is 1 - 4/8 = 0.5. Pixel 5 has
            // a sum but no samples, and must come out opaque instead of dividing by zero.
            f.vsi.sampleCounts.data[i] = i == 5 ? 0 : 8;
            if (!f.vsi.alphaSums.isEmpty()) f.vsi.alphaSums.data[i] = 4;
        }
        f.vsi.generatePassImage(m_scene.createNode(c.pass), "linear", false);
        for (uint64 i = 0; i < 6; ++i) {
            EXPECT_EQ(f.vsi.displayImage.data[i].a, i == 5 ? c.noSamples : c.halfCovered) << i;
            // Red is 128 whatever the alpha, so the display colour is not multiplied by alpha;
            // that would give about 64 where alpha is 127.
            EXPECT_EQ(f.vsi.displayImage.data[i].r, 128) << i;
        }
    }
}

}  // namespace
}  // namespace qm::vessa::vsi

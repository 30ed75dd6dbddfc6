// Production and interactive generation of the pixel colour, with a tone mapper that keeps XYZ
// as it is, so that every result is a closed form of the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/image/tonemapping.h"
#include "core/image/vsi.h"
#include "core/sampling/colour_spaces.h"
#include "core/testing/tonemap_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa::vsi {
namespace {

using qm::testing::consoleOutputOf;
using Mode = EnumTonemappingMode;
using testing::IdentityTonemapping;

// Records which denoise hooks generation asks; answers false, so nothing is denoised.
class HookedVsi : public Vsi {
public:
    bool buildDenoiseAux2x() override {
        ++asked2x;
        return false;
    }
    bool buildDenoiseAux() override {
        ++asked1x;
        return false;
    }
    int asked1x = 0, asked2x = 0;
};

void expectRgb(const float3& got, const float3& expected, float tolerance = 2e-5f) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

struct Inputs {
    ImageFloat3 colour;
    ImageFloat luminance;
    Inputs(math::Vec2u size, bool subPixelLuminance, const float3& rgb, float lum) {
        colour.resize(size);
        luminance.create(subPixelLuminance ? math::Vec2u(2 * size.x, 2 * size.y) : size);
        luminance.fill(lum);
        // The chromaticity of `rgb` at an arbitrary level: only X : Y : Z counts.
        const float3 xyz = rgbToXyz(rgb) * 3.0f;
        for (uint64 i = 0; i < colour.elementCount(); ++i) colour.data[i] = xyz;
    }
};

TEST(SampleImageGeneration, PixelRoadGivesEachPixelItsLuminanceInTheColoursChromaticity) {
    const IdentityTonemapping tm;
    const float3 rgb(0.2f, 0.4f, 0.1f);
    const float y = rgbToXyz(rgb).y;
    for (const bool subPixelLuminance : {false, true}) {
        SCOPED_TRACE(subPixelLuminance);
        HookedVsi vsi;
        vsi.startPool(3);
        ASSERT_TRUE(vsi.allocate({6, 4}, "", nullptr, nullptr, nullptr));
        Inputs in({6, 4}, subPixelLuminance, rgb, y / 2);
        // A black pixel keeps its colour.
        in.colour.at(0, 0) = {0, 0, 0};
        vsi.generateImageFromPRO_CPU(false, tm, in.colour, in.luminance, {0, 0}, {6, 4}, 2.0f,
                                     Mode::Clamped, true);
        EXPECT_EQ(vsi.asked1x, 1);
        EXPECT_EQ(vsi.asked2x, 0);
        expectRgb(vsi.pixelColor.at(3, 2), rgb);
        expectRgb(vsi.pixelColor.at(0, 0), {0, 0, 0});
    }
}

// Fills the guides as the solver's sample image does: at pixel size inside the sub-pixel blocks
// (rows a pixel row apart) or at sub-pixel size.
class GuidedVsi : public Vsi {
public:
    bool buildDenoiseAux2x() override { return fill(2); }
    bool buildDenoiseAux() override { return fill(1); }

private:
    bool fill(uint32 scale) {
        const uint64 n = uint64(scale) * scale * pixelColor.elementCount();
        for (uint64 i = 0; i < n; ++i) {
            auxAlbedo.data[i] = {0.5f, 0.5f, 0.5f};
            auxNormal.data[i] = {0, 0, 1};
        }
        return true;
    }
};

// Both roads denoise with the guides they were given; a flat image stays flat.
TEST(SampleImageGeneration, BothRoadsDenoiseWithTheirGuides) {
    const IdentityTonemapping tm;
    const float3 rgb(0.2f, 0.4f, 0.1f);
    const float y = rgbToXyz(rgb).y;
    for (const bool pixelResolution : {true, false}) {
        SCOPED_TRACE(pixelResolution);
        GuidedVsi vsi;
        vsi.startPool(2);
        ASSERT_TRUE(vsi.allocate({6, 4}, "", nullptr, nullptr, nullptr));
        Inputs in({6, 4}, true, rgb, y / 2);
        const std::string log = consoleOutputOf([&] {
            vsi.generateImageFromPRO_CPU(false, tm, in.colour, in.luminance, {0, 0}, {6, 4}, 2.0f,
                                         Mode::Clamped, pixelResolution);
        });
        EXPECT_EQ(log.find("Denoiser failed."), std::string::npos) << log;
        expectRgb(vsi.pixelColor.at(3, 2), rgb, 1e-4f);
    }
}

TEST(SampleImageGeneration, PixelRoadLimitsToOneAndNotANumberToOne) {
    const IdentityTonemapping tm;
    Vsi vsi;
    vsi.startPool(2);
    ASSERT_TRUE(vsi.allocate({2, 1}, "", nullptr, nullptr, nullptr));
    Inputs in({2, 1}, false, {1, 0.5f, 0}, 1);
    in.luminance.at(1, 0) = std::numeric_limits<float>::quiet_NaN();
    vsi.generateImageFromPRO_CPU(false, tm, in.colour, in.luminance, {0, 0}, {2, 1}, 8.0f,
                                 Mode::Clamped, true);
    // Eight times the luminance: red and green past 1, blue a little below 0.
    const float3 bright = vsi.pixelColor.at(0, 0);
    EXPECT_EQ(bright.x, 1.0f);
    EXPECT_EQ(bright.y, 1.0f);
    EXPECT_GE(bright.z, 0.0f);
    expectRgb(vsi.pixelColor.at(1, 0), {1, 1, 1}, 0);
}

TEST(SampleImageGeneration, SubPixelRoadTonemapsSubPixelsAndReducesThem) {
    const IdentityTonemapping tm;
    const float3 rgb(0.3f, 0.6f, 0.2f);
    const float y = rgbToXyz(rgb).y;
    struct Case {
        Mode mode;
        float scale;
        float3 expected;
    };
    // Four times brighter: Clamped limits every channel to 1, Unclamped keeps them.
    const Case cases[] = {{Mode::Clamped, 1, rgb},
                          {Mode::Clamped, 4, {1, 1, 0.8f}},
                          {Mode::Unclamped, 4, {1.2f, 2.4f, 0.8f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " x" << c.scale);
        HookedVsi vsi;
        vsi.startPool(3);
        ASSERT_TRUE(vsi.allocate({7, 5}, "", nullptr, nullptr, nullptr));
        Inputs in({7, 5}, true, rgb, y);
        in.colour.at(3, 3) = {0, 0, 0};
        vsi.generateImageFromPRO_CPU(false, tm, in.colour, in.luminance, {1, 1}, {5, 3}, c.scale,
                                     c.mode, false);
        EXPECT_EQ(vsi.asked2x, 1);
        EXPECT_EQ(vsi.asked1x, 0);
        // A pixel far from the black one and its sub-pixels.
        expectRgb(vsi.pixelColor.at(1, 1), c.expected, 1e-4f);
        expectRgb(vsi.subPixelColor.at(2, 2), c.expected, 1e-4f);
        // The black pixel's sub-pixels are black; outside the region nothing is written.
        expectRgb(vsi.subPixelColor.at(7, 6), {0, 0, 0}, 0);
        expectRgb(vsi.pixelColor.at(0, 0), {0, 0, 0}, 0);
    }
}

TEST(SampleImageGeneration, InteractiveRoadClampsAndMakesTheDisplayImage) {
    const IdentityTonemapping tm;
    Vsi vsi;
    vsi.startPool(2);
    ASSERT_TRUE(vsi.allocate({3, 1}, "", nullptr, nullptr, nullptr));
    ImageFloat3 colour;
    colour.resize({3, 1});
    colour.at(0, 0) = rgbToXyz({0.25f, 0.5f, 0.125f});
    colour.at(1, 0) = rgbToXyz({4, 4, 4});
    colour.at(2, 0) = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    std::atomic<uint8> displayTransform{0};
    vsi.setDisplayTransformSwitch(&displayTransform);
    vsi.generateImageFromIPR_CPU("sRGB", tm, colour, {0, 0}, {3, 1}, 2.0f);
    expectRgb(vsi.pixelColor.at(0, 0), {0.5f, 1, 0.25f});
    expectRgb(vsi.pixelColor.at(1, 0), {1, 1, 1}, 0);
    expectRgb(vsi.pixelColor.at(2, 0), {0, 0, 0}, 0);
    // The display transform is off: the display image is linear.
    EXPECT_EQ(vsi.displayImage.at(0, 0).r, 128);
    EXPECT_EQ(vsi.displayImage.at(1, 0).g, 255);
    EXPECT_EQ(vsi.displayImage.at(2, 0).b, 0);
}

TEST(SampleImageGeneration, BadInputIsLoggedAndChangesNothing) {
    const IdentityTonemapping tm;
    Vsi vsi;
    vsi.startPool(2);
    ASSERT_TRUE(vsi.allocate({4, 4}, "", nullptr, nullptr, nullptr));
    struct Case {
        math::Vec2u colourSize, luminanceSize, begin, size;
        Mode mode;
        bool pixelResolution;
        const char* message;
    };
    const Case cases[] = {
        {{4, 4}, {8, 8}, {2, 0}, {3, 4}, Mode::Clamped, false, "lies outside"},
        {{4, 3}, {8, 8}, {0, 0}, {4, 4}, Mode::Clamped, false, "a colour image of 4 x 3"},
        {{4, 4}, {4, 4}, {0, 0}, {4, 4}, Mode::Clamped, false, "a luminance image of 4 x 4"},
        {{4, 4}, {5, 4}, {0, 0}, {4, 4}, Mode::Clamped, true, "a luminance image of 5 x 4"},
    };
    for (const Case& c : cases) {
        ImageFloat3 colour;
        colour.resize(c.colourSize);
        for (uint64 i = 0; i < colour.elementCount(); ++i) colour.data[i] = {1, 1, 1};
        ImageFloat luminance;
        luminance.create(c.luminanceSize);
        luminance.fill(1);
        const std::string log = consoleOutputOf([&] {
            vsi.generateImageFromPRO_CPU(false, tm, colour, luminance, c.begin, c.size, 1, c.mode,
                                         c.pixelResolution);
        });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        for (uint64 i = 0; i < vsi.pixelColor.elementCount(); ++i)
            ASSERT_EQ(vsi.pixelColor.data[i].x, 0.0f) << c.message;
    }
}

}  // namespace
}  // namespace qm::vessa::vsi

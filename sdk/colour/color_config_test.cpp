#include "sdk/api/color_config.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/colour/color_processors.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::math::Rgba8;
using qm::math::Rgbad;
using qm::math::Rgbaf;
using qm::math::Rgbf;
using qm::math::Vec2u;
using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using qm::testing::texts;
using qm::vessa_sdk::ColorConfig;
using qm::vessa_sdk::Image;
namespace impl = qm::vessa_sdk::impl;

double srgbDecoded(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}
double srgbEncoded(double x) {
    return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

TEST(ColorConfig, OwnConfigIsFoundBesideTheModule) {
    const String path = impl::builtInColorConfigPath();
    EXPECT_EQ(qm::Path::dir(path, false),
              qm::Path::join(qm::Path::dir(qm::os::modulePath(nullptr), false), "vessa/ocio"));
    EXPECT_TRUE(qm::Path::isFile(path, true)) << path.buf();
}

TEST(ColorConfig, ListStartsWithTheBuiltInNamesThenTheConfigsOwn) {
    const std::vector<std::string> expected = {"linear",     "sRGB",        "Rec709", "ACEScg",
                                               "ACES2065-1", "lin_rec2020", "raw"};
    EXPECT_EQ(texts(ColorConfig::colorSpaces()), expected);
}

TEST(ColorConfig, ListSkipsRepeatsAndPlaceholderNames) {
    TempFolder folder;
    qm::testing::writeBytes(folder / "test.ocio", R"(ocio_profile_version: 2
strictparsing: true
roles:
  scene_linear: rgb
file_rules:
  - !<Rule> {name: Default, colorspace: default}
displays:
  sRGB:
    - !<View> {name: Raw, colorspace: default}
colorspaces:
  - !<ColorSpace> {name: sRGB}
  - !<ColorSpace> {name: default}
  - !<ColorSpace> {name: rgb}
  - !<ColorSpace> {name: ACEScg}
)");
    impl::resetColorConfig((folder / "test.ocio").c_str());
    const std::vector<std::string> expected = {"linear", "sRGB", "Rec709", "ACEScg"};
    EXPECT_EQ(texts(ColorConfig::colorSpaces()), expected);

    impl::resetColorConfig(String());
    EXPECT_TRUE(ColorConfig::colorSpaces().contains("lin_rec2020"));
}

TEST(ColorConfig, ListIsACopy) {
    StringVector list = ColorConfig::colorSpaces();
    list.push_back("mine");
    EXPECT_FALSE(ColorConfig::colorSpaces().contains("mine"));
}

TEST(ColorConfig, FindsAndParsesNames) {
    struct Case {
        const char* text;
        const char* found;
    };
    for (const Case& c : std::initializer_list<Case>{{"  LINEAR ", "linear"},
                                                     {"srgb", "sRGB"},
                                                     {" acescg\t", "ACEScg"},
                                                     {"rec709", "Rec709"},
                                                     {"nope", ""},
                                                     {"", ""}}) {
        EXPECT_EQ(std::string(ColorConfig::findColorSpace(c.text).buf()), c.found) << c.text;
    }

    struct Parse {
        const char* text;
        bool fallback;
        const char* space;
    };
    for (const Parse& c : std::initializer_list<Parse>{{"a.PNG", true, "sRGB"},
                                                       {"b.jpg", true, "sRGB"},
                                                       {"a.exr", true, "linear"},
                                                       {"noextension", true, "linear"},
                                                       {"a.PNG", false, ""},
                                                       {"a.exr", false, ""},
                                                       {"", false, ""},
                                                       {"wall_ACEScg.exr", false, "ACEScg"},
                                                       {"wall_ACEScg.png", true, "ACEScg"}}) {
        EXPECT_EQ(std::string(ColorConfig::parseColorSpace(c.text, c.fallback).buf()), c.space)
            << c.text << " fallback " << c.fallback;
    }
}

TEST(ColorConfig, SingleColourTransforms) {
    const Rgbad colour(0.5, 0.25, 0.75, 0.3);
    const Rgbad same = ColorConfig::transform(colour, "sRGB", "SRGB");
    EXPECT_EQ(same.r, colour.r);
    EXPECT_EQ(same.b, colour.b);

    const Rgbad linear = ColorConfig::colorSpaceToLinear(colour, "srgb");
    EXPECT_NEAR(linear.r, srgbDecoded(0.5), 1e-6);
    EXPECT_NEAR(linear.g, srgbDecoded(0.25), 1e-6);
    EXPECT_EQ(linear.a, 0.3);
    const Rgbad back = ColorConfig::linearToColorSpace(linear, "sRGB");
    EXPECT_NEAR(back.b, 0.75, 1e-6);

    // Nothing converts between unknown names: the colour comes back as it was.
    const Rgbad unknown = ColorConfig::transform(colour, "a", "b");
    EXPECT_EQ(unknown.g, colour.g);
    EXPECT_EQ(unknown.a, colour.a);
}

TEST(ColorConfig, BuiltInProcessorsServeTheFourPairsWhateverTheCase) {
    using qm::vessa_sdk::colorProcessorFor;
    const auto decode = colorProcessorFor("SRGB", "Linear", "", "");
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(decode, colorProcessorFor("sRGB", "linear", "k", "v"));
    float rgb[3] = {0.5f, 0.04045f, 1.0f};
    decode->apply(rgb, 1, 1, 3, sizeof(float), sizeof(rgb), sizeof(rgb));
    EXPECT_NEAR(rgb[0], srgbDecoded(0.5), 1e-5);
    EXPECT_FLOAT_EQ(rgb[1], 0.04045f * 0.07739938f);
    for (const auto& [from, to] :
         {std::pair{"linear", "srgb"}, {"rec709", "LINEAR"}, {"Linear", "Rec709"}}) {
        const auto processor = colorProcessorFor(from, to, "", "");
        ASSERT_NE(processor, nullptr) << from << " to " << to;
        EXPECT_NE(processor, decode);
        EXPECT_EQ(processor, colorProcessorFor(from, to, "", ""));
    }
    EXPECT_EQ(colorProcessorFor("nowhere", "linear", "", ""), nullptr);
}

// Rec. 709 red in ACEScg (AP1, Bradford-adapted from D65 to D60), the published matrix's first
// column.
TEST(ColorConfig, ConfigOnlyPairGoesThroughTheConfiguration) {
    const Rgbad red = ColorConfig::transform(Rgbad(1, 0, 0, 1), "linear", "ACEScg");
    EXPECT_NEAR(red.r, 0.6131, 1e-3);
    EXPECT_NEAR(red.g, 0.0702, 1e-3);
    EXPECT_NEAR(red.b, 0.0206, 1e-3);
}

// A ramp through the system's OpenImageIO Python module, with this library's configuration file.
TEST(ColorConfig, AgreesWithPythonColorconvertOnARamp) {
    TempFolder folder;
    const char* script = R"(import sys
import OpenImageIO as oiio
config, out = sys.argv[1], sys.argv[2]
n = 256
ramp = oiio.ImageBuf(oiio.ImageSpec(n, 1, 3, "float"))
for i in range(n):
    v = i / (n - 1)
    ramp.setpixel(i, 0, (v, v * 0.5, 1 - v))
decoded = oiio.ImageBufAlgo.colorconvert(ramp, "sRGB", "linear", colorconfig=config)
encoded = oiio.ImageBufAlgo.colorconvert(ramp, "linear", "sRGB", colorconfig=config)
with open(out, "w") as f:
    for i in range(n):
        for p in (decoded.getpixel(i, 0), encoded.getpixel(i, 0)):
            f.write(" ".join("%.9g" % c for c in p) + "\n")
)";
    ASSERT_EQ(
        qm::testing::runPython(folder, script, VESSA_TEST_OCIO_CONFIG " " + (folder / "out.txt")),
        0);
    std::ifstream in(folder / "out.txt");
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        const Rgbad ramp(v, v * 0.5, 1 - v, 1);
        for (const char* from : {"sRGB", "linear"}) {
            double r, g, b;
            ASSERT_TRUE(in >> r >> g >> b);
            const Rgbad ours =
                ColorConfig::transform(ramp, from, from[0] == 's' ? "linear" : "sRGB");
            EXPECT_NEAR(ours.r, r, 2e-5) << from << " " << i;
            EXPECT_NEAR(ours.g, g, 2e-5) << from << " " << i;
            EXPECT_NEAR(ours.b, b, 2e-5) << from << " " << i;
        }
    }
}

// ocioconvert with the same configuration, for a pair only the configuration converts.
TEST(ColorConfig, AgreesWithOcioconvertFromLinearToAcescg) {
    TempFolder folder;
    const std::vector<Rgbf> colours = {{1, 0, 0},          {0, 1, 0},          {0, 0, 1},
                                       {0.2f, 0.5f, 0.8f}, {0.9f, 0.9f, 0.1f}, {0, 0, 0}};
    const impl::ImageIo* io = impl::imageIo();
    ASSERT_NE(io, nullptr);
    std::string error;
    ASSERT_TRUE(io->writeImage(
        (folder / "in.exr").c_str(),
        {const_cast<Rgbf*>(colours.data()), int(colours.size()), 1, 3, impl::PixelType::Float},
        error))
        << error;
    const std::string command = "OCIO=" VESSA_TEST_OCIO_CONFIG " " VESSA_TEST_OCIOCONVERT " " +
                                (folder / "in.exr") + " linear " + (folder / "out.exr") +
                                " ACEScg > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    impl::ImagePixels output;
    ASSERT_TRUE(io->readImage((folder / "out.exr").c_str(), impl::PixelType::Float, output, error))
        << error;
    ASSERT_EQ(output.width, int(colours.size()));
    ASSERT_GE(output.channels, 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        float expected[3];
        std::memcpy(expected, output.bytes.data() + i * output.channels * sizeof(float),
                    sizeof(expected));
        const Rgbf& c = colours[i];
        const Rgbad ours = ColorConfig::transform(Rgbad(c.r, c.g, c.b, 1), "linear", "ACEScg");
        EXPECT_NEAR(ours.r, expected[0], 1e-5) << i;
        EXPECT_NEAR(ours.g, expected[1], 1e-5) << i;
        EXPECT_NEAR(ours.b, expected[2], 1e-5) << i;
    }
}

// Every byte value in each colour channel, with an alpha the conversion must leave alone.
struct ByteImage {
    std::vector<Rgba8> rgba;
    std::vector<Rgbf> rgbf;
    ByteImage() : rgba(256), rgbf(256) {
        for (int i = 0; i < 256; ++i) rgba[i] = Rgba8(i, 255 - i, (i * 7) % 256, 77);
    }
    Image image() { return Image(16, 16, rgba.data(), rgbf.data()); }
};

TEST(ColorConfig, ImageSrgbToLinearMatchesTheFormulaPerByte) {
    ByteImage pixels;
    const std::vector<Rgba8> original = pixels.rgba;
    ASSERT_TRUE(ColorConfig::colorSpaceToLinear(pixels.image(), "sRGB"));
    auto expected = [](unsigned char b) { return std::lround(srgbDecoded(b / 255.0) * 255); };
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(pixels.rgba[i].r, expected(original[i].r), 1) << i;
        EXPECT_NEAR(pixels.rgba[i].g, expected(original[i].g), 1) << i;
        EXPECT_NEAR(pixels.rgba[i].b, expected(original[i].b), 1) << i;
        EXPECT_EQ(pixels.rgba[i].a, 77) << i;
    }
}

TEST(ColorConfig, ImageWithTwoEmptyNamesIsUnchanged) {
    ByteImage pixels;
    const std::vector<Rgba8> original = pixels.rgba;
    EXPECT_TRUE(ColorConfig::transform(pixels.image(), "", ""));
    EXPECT_EQ(0, std::memcmp(original.data(), pixels.rgba.data(), 256 * sizeof(Rgba8)));
}

TEST(ColorConfig, ImagesThatCannotBeConvertedGiveFalse) {
    Rgba8 rgba;
    Rgbf rgbf;
    EXPECT_FALSE(ColorConfig::transform(Image(), "linear", "sRGB"));
    EXPECT_FALSE(ColorConfig::transform(Image(4, 4, nullptr, nullptr), "linear", "sRGB"));
    EXPECT_FALSE(ColorConfig::transform(Image(4, 4, &rgba, nullptr), "linear", "sRGB"));
    EXPECT_FALSE(ColorConfig::transform(Image(static_cast<qm::IRefCounted*>(nullptr)), "", "a"));
    // Sizes beyond the image library's int are refused before any pixel is touched.
    EXPECT_FALSE(
        ColorConfig::transform(Image(qm::uint64(INT_MAX) + 1, 1, &rgba, &rgbf), "sRGB", "linear"));
    EXPECT_FALSE(
        ColorConfig::transform(Image(1, qm::uint64(1) << 32, &rgba, &rgbf), "sRGB", "linear"));

    ByteImage pixels;
    bool result = true;
    const std::string out =
        consoleOutputOf([&] { result = ColorConfig::transform(pixels.image(), "a", "b"); });
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("Cannot convert from 'a' to 'b'."), std::string::npos) << out;
}

TEST(ColorConfig, LinearIntoAnEmptyDestinationAllocatesItOpaque) {
    qm::vessa::Vector2d<Rgbf> source;
    ASSERT_TRUE(source.resize(Vec2u(64, 3)));
    for (uint32_t i = 0; i < 64 * 3; ++i) {
        const float v = float(i) / 191;
        source.data[i] = Rgbf(v, v * v, 1 - v);
    }
    qm::vessa::Vector2d<Rgba8> destination;
    ASSERT_TRUE(impl::linearToColorSpaceInto(source, destination, ""));
    ASSERT_EQ(destination.width, 64u);
    ASSERT_EQ(destination.height, 3u);
    for (uint32_t i = 0; i < 64 * 3; ++i) {
        EXPECT_NEAR(destination.data[i].r, std::lround(srgbEncoded(source.data[i].r) * 255), 1);
        EXPECT_NEAR(destination.data[i].b, std::lround(srgbEncoded(source.data[i].b) * 255), 1);
        EXPECT_EQ(destination.data[i].a, 255);
    }

    // An unknown space still leaves opaque pixels behind.
    destination.data[0].a = 0;
    bool result = true;
    const std::string out = consoleOutputOf(
        [&] { result = impl::linearToColorSpaceInto(source, destination, "nowhere"); });
    EXPECT_FALSE(result);
    EXPECT_EQ(destination.data[0].a, 255);
    EXPECT_NE(out.find("Cannot convert from 'linear' to 'nowhere'."), std::string::npos) << out;
}

TEST(ColorConfig, EngineImagesOfZeroOrUnequalSizeGiveFalse) {
    qm::vessa::Vector2d<Rgbf> source, destination;
    qm::vessa::Vector2d<Rgba8> bytes;
    qm::vessa::Vector2d<Rgbaf> empty;
    ASSERT_TRUE(source.resize(Vec2u(4, 4)));
    ASSERT_TRUE(destination.resize(Vec2u(4, 3)));
    ASSERT_TRUE(bytes.resize(Vec2u(3, 4)));
    EXPECT_FALSE(impl::linearToColorSpaceCopy(source, destination, "sRGB"));
    EXPECT_FALSE(impl::linearToColorSpaceInto(source, bytes, "sRGB"));
    EXPECT_FALSE(impl::linearToColorSpaceInPlace(empty, "sRGB"));
}

TEST(ColorConfig, EngineImagesConvertThroughTheConfiguration) {
    qm::vessa::Vector2d<Rgbaf> image;
    ASSERT_TRUE(image.resize(Vec2u(2, 1)));
    image.data[0] = Rgbaf(1, 0, 0, 0.5f);
    image.data[1] = Rgbaf(0.2f, 0.5f, 0.8f, 0.25f);
    ASSERT_TRUE(impl::linearToColorSpaceInPlace(image, "ACEScg"));
    const Rgbad expected = ColorConfig::transform(Rgbad(0.2, 0.5, 0.8, 1), "linear", "ACEScg");
    EXPECT_NEAR(image.data[1].r, expected.r, 1e-5);
    EXPECT_NEAR(image.data[1].g, expected.g, 1e-5);
    EXPECT_NEAR(image.data[1].b, expected.b, 1e-5);
    EXPECT_EQ(image.data[0].a, 0.5f);

    qm::vessa::Vector2d<Rgbf> source, copy;
    ASSERT_TRUE(source.resize(Vec2u(1, 1)));
    ASSERT_TRUE(copy.resize(Vec2u(1, 1)));
    source.data[0] = Rgbf(0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(impl::linearToColorSpaceCopy(source, copy, "Rec709"));
    EXPECT_NEAR(copy.data[0].g, 1.099 * std::pow(0.5, 0.45) - 0.099, 1e-5);
    EXPECT_EQ(source.data[0].g, 0.5f);
}

// Applying a configuration while other threads convert through the configuration must neither
// crash nor hand out a half-made processor.
TEST(ColorConfigConcurrency, ResetWhileOtherThreadsConvert) {
    const Rgbad expected = ColorConfig::transform(Rgbad(0.2, 0.5, 0.8, 1), "linear", "ACEScg");
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const Rgbad got =
                    ColorConfig::transform(Rgbad(0.2, 0.5, 0.8, 1), "linear", "ACEScg");
                EXPECT_NEAR(got.r, expected.r, 1e-6);
            }
        });
    }
    for (int i = 0; i < 5; ++i) impl::resetColorConfig(String());
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

/*
 * Checks colour conversion at three levels: single colours and images through ColorConfig, the
 * processors behind it, and the engine's own image buffers. Expected values come from curves and
 * matrices written out here in double precision, from OpenImageIO's Python module and from
 * ocioconvert, so the library is not measured against itself alone. The configuration in force is
 * shared by the whole process and the tests expect the library's own, so a test that applies
 * another must end with resetColorConfig(String()). Failures are checked twice, by the result and
 * by the text captured from the console.
 */
#include "sdk/api/color_config.h"

#include <gtest/gtest.h>

#include <Imath/ImathMatrix.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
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

// The sRGB curve from code value to linear light: a straight toe up to 0.04045, a power above it.
// 0.5 gives (0.555 / 1.055)^2.4 = 0.2140. Negative input stays on the straight part, so pow never
// gets a negative base.
double srgbDecoded(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}
// The inverse of srgbDecoded; its break 0.0031308 is 0.04045 / 12.92, rounded. 0.5 gives about
// 0.7354.
double srgbEncoded(double x) {
    return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}
// ITU-R BT.709, and BT.2020 with the same curve, at full precision.
constexpr double kBt709Scale = 1.09929682680944;
// With the rounded constants 1.099 and 0.018 the line and the power miss each other by about
// 0.00025 at the break, far more than the 2e-6 the ramp test allows. These digits make them meet.
constexpr double kBt709Break = 0.018053968510807;
// The break is given in linear light, so on the encoded side it lies at 4.5 times that value,
// about 0.0812.
double rec709Decoded(double x) {
    return x < 4.5 * kBt709Break ? x / 4.5
                                 : std::pow((x + kBt709Scale - 1) / kBt709Scale, 1 / 0.45);
}
// 0.5 gives 1.0993 * 0.5^0.45 - 0.0993, about 0.7054.
double rec709Encoded(double x) {
    return x < kBt709Break ? x * 4.5 : kBt709Scale * std::pow(x, 0.45) - (kBt709Scale - 1);
}
// ACEScct (Academy S-2016-001) to ACEScg.
double acescctDecoded(double x) {
    // The straight part crosses zero at code 0.0729, so code 0 decodes to about -0.0069. A
    // negative expected value is therefore normal here.
    if (x <= 0.155251141552511) return (x - 0.0729055341958355) / 10.5402377416545;
    return std::pow(2.0, x * 17.52 - 9.72);
}

// The matrix from linear RGB to CIE XYZ of primaries and a white point given as CIE 1931 xy.
Imath::M33d rgbToXyz(const double (&red)[2], const double (&green)[2], const double (&blue)[2],
                     const double (&white)[2]) {
    // Scales the colour to Y = 1: D65 (0.3127, 0.3290) becomes about (0.9505, 1, 1.0891). y must
    // not be zero.
    const auto xyz = [](const double(&xy)[2]) {
        return Imath::V3d(xy[0] / xy[1], 1, (1 - xy[0] - xy[1]) / xy[1]);
    };
    // The three primaries become the columns of the matrix, so it is meant to be multiplied by a
    // column vector on its right.
    const Imath::V3d columns[3] = {xyz(red), xyz(green), xyz(blue)};
    Imath::M33d primaries;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) primaries[r][c] = columns[c][r];
    // Scale each primary so that RGB (1, 1, 1) is the white point: s = P^-1 w.
    const Imath::M33d inverse = primaries.inverse();
    // The inverse was taken before this loop because the loop overwrites the primaries. Each
    // column starts with Y = 1, so its scale is also that primary's share of luminance; for Rec.
    // 709 the three are about 0.2126, 0.7152 and 0.0722.
    const Imath::V3d w = xyz(white);
    for (int c = 0; c < 3; ++c) {
        const double scale = inverse[c][0] * w.x + inverse[c][1] * w.y + inverse[c][2] * w.z;
        for (int r = 0; r < 3; ++r) primaries[r][c] *= scale;
    }
    return primaries;
}

// Written out because Imath's own vector product treats the vector as a row, which would apply the
// transpose. Alpha passes through untouched.
Rgbad timesColumn(const Imath::M33d& m, const Rgbad& c) {
    return Rgbad(m[0][0] * c.r + m[0][1] * c.g + m[0][2] * c.b,
                 m[1][0] * c.r + m[1][1] * c.g + m[1][2] * c.b,
                 m[2][0] * c.r + m[2][1] * c.g + m[2][2] * c.b, c.a);
}

TEST(ColorConfig, OwnConfigIsFoundBesideTheModule) {
    const String path = impl::builtInColorConfigPath();
    EXPECT_EQ(qm::Path::dir(path, false),
              qm::Path::join(qm::Path::dir(qm::os::modulePath(nullptr), false), "vessa/ocio"));
    // The check above compares only the folder and would hold for a path that names nothing.
    EXPECT_TRUE(qm::Path::isFile(path, true)) << path.buf();
}

TEST(ColorConfig, ListStartsWithTheBuiltInNamesThenTheConfigsOwn) {
    // The order is part of the expectation. The first four names are there under any
    // configuration; the configuration also defines spaces of those names, and they must not
    // appear a second time.
    const std::vector<std::string> expected = {"linear",     "sRGB",        "Rec709", "ACEScg",
                                               "ACES2065-1", "lin_rec2020", "raw",    "ACEScct",
                                               "Display P3", "Rec2020"};
    EXPECT_EQ(texts(ColorConfig::colorSpaces()), expected);
}

TEST(ColorConfig, ListSkipsRepeatsAndPlaceholderNames) {
    // None of the four spaces in this file may add an entry: "sRGB" and "ACEScg" repeat built-in
    // names, "default" and "rgb" are the placeholders.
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

    // Puts the library's own configuration back for the tests that follow. The check above is an
    // EXPECT, not an ASSERT, so that a failure there cannot skip this line.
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
    // The result has the spelling of the list, not that of the text. An unknown name and an empty
    // one both give an empty string.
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
    // A space named in the text wins over the extension: "wall_ACEScg.png" is ACEScg even with the
    // fallback on. With no name in the text, the fallback gives sRGB for png and jpg and linear
    // for the rest, a missing extension included; with the fallback off the result is empty.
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
    // The names differ only in case and count as the same space. The exact comparison shows that
    // no curve was applied and undone, which would leave rounding errors.
    const Rgbad same = ColorConfig::transform(colour, "sRGB", "SRGB");
    EXPECT_EQ(same.r, colour.r);
    EXPECT_EQ(same.b, colour.b);

    const Rgbad linear = ColorConfig::colorSpaceToLinear(colour, "srgb");
    EXPECT_NEAR(linear.r, srgbDecoded(0.5), 1e-6);
    EXPECT_NEAR(linear.g, srgbDecoded(0.25), 1e-6);
    EXPECT_EQ(linear.a, 0.3);
    const Rgbad back = ColorConfig::linearToColorSpace(linear, "sRGB");
    EXPECT_NEAR(back.b, 0.75, 1e-6);
}

// A name that neither the configuration nor its aliases know converts nothing, and says so.
TEST(ColorConfig, UnknownNamesFailWithAMessageNamingThem) {
    const Rgbad colour(0.5, 0.25, 0.75, 0.3);
    Rgbad unknown;
    const std::string out =
        consoleOutputOf([&] { unknown = ColorConfig::transform(colour, "a", "sRGB - Texture"); });
    // A failed conversion hands back the input, alpha included, so the console text is the only
    // sign of failure for a single colour.
    EXPECT_EQ(unknown.g, colour.g);
    EXPECT_EQ(unknown.a, colour.a);
    EXPECT_NE(out.find("Cannot convert from 'a' to 'sRGB - Texture'."), std::string::npos) << out;
    EXPECT_NE(out.find("Unknown color space 'a': the color configuration in force has no space "
                       "or alias of that name."),
              std::string::npos)
        << out;
    // "sRGB - Texture" is a known alias, so only the name that is really unknown may be reported.
    EXPECT_EQ(out.find("Unknown color space 'sRGB - Texture'"), std::string::npos) << out;
}

// Scenes and images made with the usual studio configurations carry these names; each stands
// for one of the configuration's spaces and converts as that space does.
TEST(ColorConfig, StudioNamesAreAliasesOfTheOwnSpaces) {
    struct Alias {
        const char* alias;
        const char* space;
    };
    // The green value 0.02 lies in the toe of the encoded spaces, so both parts of their curves
    // are used.
    const Rgbad colour(0.5, 0.02, 0.9, 1);
    for (const Alias& row :
         {Alias{"sRGB - Texture", "sRGB"}, Alias{"srgb_tx", "sRGB"},
          Alias{"Linear Rec.709 (sRGB)", "linear"}, Alias{"lin_srgb", "linear"},
          Alias{"Linear Rec.2020", "lin_rec2020"}, Alias{"ACES - ACEScg", "ACEScg"},
          Alias{"lin_ap0", "ACES2065-1"}, Alias{"Utility - Raw", "raw"},
          Alias{"acescct_ap1", "ACEScct"}, Alias{"Display P3 - Display", "Display P3"},
          Alias{"Utility - Rec.709 - Camera", "Rec709"}}) {
        SCOPED_TRACE(row.alias);
        EXPECT_EQ(std::string(ColorConfig::findColorSpace(row.alias).buf()), row.space);
        // The target must differ from the row's own space; a conversion of ACEScg to itself would
        // change nothing and prove nothing about the alias.
        const char* other = std::string(row.space) == "ACEScg" ? "ACES2065-1" : "ACEScg";
        const Rgbad byAlias = ColorConfig::transform(colour, row.alias, other);
        const Rgbad byName = ColorConfig::transform(colour, row.space, other);
        EXPECT_NEAR(byAlias.r, byName.r, 1e-6);
        EXPECT_NEAR(byAlias.g, byName.g, 1e-6);
        EXPECT_NEAR(byAlias.b, byName.b, 1e-6);
    }
    // An alias is not listed as a space of its own.
    EXPECT_FALSE(ColorConfig::colorSpaces().contains("lin_srgb", true));
}

// The configuration's encoded spaces against the built-in transfers, which the four pairs with
// "linear" use, and both against the published formulas, on greys (the same values in ACEScg and
// linear Rec. 709) through both toes. The sRGB curve of the configuration carries IEC 61966-2-1's
// exponent and offset; its toe slope then differs from 12.92 by 0.025 %, which the tolerance
// allows for that space alone.
TEST(ColorConfig, EncodedSpacesAgreeWithTheBuiltInTransfersThroughTheToe) {
    struct Encoding {
        const char* space;
        double (*encoded)(double);
        double (*decoded)(double);
        double configTolerance;  // relative
    };
    // Steps of 0.0005 up to 0.1, where the breaks of both curves lie on the linear side (0.0031
    // and 0.0181) and on the encoded side (0.0405 and 0.0812), then steps of 0.05 from 0.15 to 1.
    std::vector<double> ramp;
    for (int i = 0; i <= 200; ++i) ramp.push_back(i * 0.0005);
    for (int i = 1; i <= 18; ++i) ramp.push_back(0.1 + i * 0.05);
    for (const Encoding& e : {Encoding{"Rec709", rec709Encoded, rec709Decoded, 2e-6},
                              Encoding{"sRGB", srgbEncoded, srgbDecoded, 2.6e-4}}) {
        // The largest relative difference from the formula over the ramp, and where it lies.
        double worstConfig = 0, worstBuiltIn = 0, worstConfigAt = 0, worstBuiltInAt = 0;
        const auto track = [](double got, double expected, double v, double& worst, double& at) {
            // The floor of 1e-3 avoids a division by zero at v = 0 and keeps tiny values from
            // dominating: an error of 1e-9 at expected 0 counts as 1e-6.
            const double difference = std::fabs(got - expected) / std::max(expected, 1e-3);
            if (difference <= worst) return;
            worst = difference;
            at = v;
        };
        for (const double v : ramp) {
            const Rgbad grey(v, v, v, 1);
            const double encoded = e.encoded(v);
            // This pair does not involve "linear", so the configuration's own curve does the
            // encoding.
            track(ColorConfig::transform(grey, "ACEScg", e.space).g, encoded, v, worstConfig,
                  worstConfigAt);
            // The same result in two steps: the configuration takes the grey to linear, where it
            // keeps its value, and the built-in transfer then encodes it.
            const Rgbad linear = ColorConfig::transform(grey, "ACEScg", "linear");
            track(ColorConfig::transform(linear, "linear", e.space).g, encoded, v, worstBuiltIn,
                  worstBuiltInAt);
            const double decoded = e.decoded(v);
            track(ColorConfig::transform(grey, e.space, "ACEScg").g, decoded, v, worstConfig,
                  worstConfigAt);
            // The decoding counterpart: the built-in transfer comes first, and the step to ACEScg
            // leaves the grey as it is.
            const Rgbad viaLinear = ColorConfig::transform(grey, e.space, "linear");
            track(ColorConfig::transform(viaLinear, "linear", "ACEScg").g, decoded, v, worstBuiltIn,
                  worstBuiltInAt);
        }
        EXPECT_LT(worstConfig, e.configTolerance) << e.space << " at " << worstConfigAt;
        EXPECT_LT(worstBuiltIn, 2e-6) << e.space << " at " << worstBuiltInAt;
    }
}

// ACEScct, Display P3 and the BT.2020 encoding from their published curves and primaries.
TEST(ColorConfig, AddedSpacesFollowTheirPublishedCurvesAndPrimaries) {
    const double d65[2] = {0.3127, 0.3290};
    // Read from right to left: linear P3 to XYZ, then XYZ to linear Rec. 709. Both matrices use
    // the same white, so no adaptation step is needed and greys stay grey.
    const Imath::M33d p3ToRec709 =
        rgbToXyz({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, d65).inverse() *
        rgbToXyz({0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, d65);
    // Makes a function on colours from a curve on one channel. The pointer is captured by value,
    // so the result stays valid after perChannel returns.
    const auto perChannel = [](double (*curve)(double)) {
        return [curve](const Rgbad& c) { return Rgbad(curve(c.r), curve(c.g), curve(c.b), c.a); };
    };
    struct Row {
        const char* from;
        const char* to;
        std::function<Rgbad(const Rgbad&)> expected;
    };
    // For Display P3 the curve comes first and the matrix second, since the matrix holds for
    // linear light only. That space shares the sRGB curve.
    const Row rows[] = {
        {"ACEScct", "ACEScg", perChannel(acescctDecoded)},
        {"Rec2020", "lin_rec2020", perChannel(rec709Decoded)},
        {"Display P3", "linear",
         [&](const Rgbad& c) { return timesColumn(p3ToRec709, perChannel(srgbDecoded)(c)); }},
    };
    // Besides black, white and the primaries, the codes fall around the breaks: 0.155 is just
    // below ACEScct's 0.15525, and 0.08 and 0.09 lie on either side of BT.2020's 0.0812.
    const Rgbad codes[] = {{0, 0, 0, 1},          {1, 0, 0, 1},          {0, 1, 0, 1},
                           {0, 0, 1, 1},          {0.05, 0.1, 0.155, 1}, {0.2, 0.5, 0.8, 1},
                           {0.06, 0.08, 0.09, 1}, {1, 1, 1, 1}};
    for (const Row& row : rows) {
        for (const Rgbad& code : codes) {
            SCOPED_TRACE(std::string(row.from) + " " + std::to_string(code.r) + " " +
                         std::to_string(code.g) + " " + std::to_string(code.b));
            const Rgbad expected = row.expected(code);
            const Rgbad got = ColorConfig::transform(code, row.from, row.to);
            // An absolute part for results near zero and a relative one for large results: ACEScct
            // code 1 decodes to 2^7.8, about 222.9, where 1e-6 alone would be finer than float can
            // hold. fabs is needed because expected values can be negative.
            EXPECT_NEAR(got.r, expected.r, 1e-6 + 1e-5 * std::fabs(expected.r));
            EXPECT_NEAR(got.g, expected.g, 1e-6 + 1e-5 * std::fabs(expected.g));
            EXPECT_NEAR(got.b, expected.b, 1e-6 + 1e-5 * std::fabs(expected.b));
        }
    }
}

TEST(ColorConfig, BuiltInProcessorsServeTheFourPairsWhateverTheCase) {
    using qm::vessa_sdk::colorProcessorFor;
    const auto decode = colorProcessorFor("SRGB", "Linear", "", "");
    ASSERT_NE(decode, nullptr);
    // The same pointer, not merely an equal result: a built-in pair has one shared processor,
    // whatever the case of the names and whatever the last two arguments.
    EXPECT_EQ(decode, colorProcessorFor("sRGB", "linear", "k", "v"));
    // One pixel of three packed floats, converted in place. 0.04045 is the last value on the
    // straight part of the curve, so the check below expects the plain product, about 0.00313.
    float rgb[3] = {0.5f, 0.04045f, 1.0f};
    decode->apply(rgb, 1, 1, 3, sizeof(float), sizeof(rgb), sizeof(rgb));
    EXPECT_NEAR(rgb[0], srgbDecoded(0.5), 1e-5);
    EXPECT_FLOAT_EQ(rgb[1], 0.04045f * 0.07739938f);
    for (const auto& [from, to] :
         {std::pair{"linear", "srgb"}, {"rec709", "LINEAR"}, {"Linear", "Rec709"}}) {
        const auto processor = colorProcessorFor(from, to, "", "");
        ASSERT_NE(processor, nullptr) << from << " to " << to;
        // Each remaining pair must have a processor different from the sRGB decoder, and asking
        // for it again must return that same object.
        EXPECT_NE(processor, decode);
        EXPECT_EQ(processor, colorProcessorFor(from, to, "", ""));
    }
    // An unknown space gives null, so callers have to check before they apply the result.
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
    // The script writes two lines for each pixel, decoded and then encoded, and the loop below
    // must read them in that order. Nine significant digits are enough to restore a float exactly.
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
        // The same ramp as in the script, where n - 1 is 255.
        const double v = i / 255.0;
        const Rgbad ramp(v, v * 0.5, 1 - v, 1);
        for (const char* from : {"sRGB", "linear"}) {
            double r, g, b;
            // Stops at the first missing number; without this a short file would leave the three
            // values unset.
            ASSERT_TRUE(in >> r >> g >> b);
            // A name starting with 's' is sRGB and goes to linear; the other goes the opposite
            // way.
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
    // An ASSERT, because the reader and writer are called through this pointer right after.
    ASSERT_NE(io, nullptr);
    std::string error;
    ASSERT_TRUE(io->writeImage(
        (folder / "in.exr").c_str(),
        {const_cast<Rgbf*>(colours.data()), int(colours.size()), 1, 3, impl::PixelType::Float},
        error))
        << error;
    // The assignment in front of the command sets OCIO for the child process only; this process
    // keeps its environment and its configuration.
    const std::string command = "OCIO=" VESSA_TEST_OCIO_CONFIG " " VESSA_TEST_OCIOCONVERT " " +
                                (folder / "in.exr") + " linear " + (folder / "out.exr") +
                                " ACEScg > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    impl::ImagePixels output;
    ASSERT_TRUE(io->readImage((folder / "out.exr").c_str(), impl::PixelType::Float, output, error))
        << error;
    ASSERT_EQ(output.width, int(colours.size()));
    // The output may carry more channels than the three written, so the loop steps by
    // output.channels and reads the first three of each pixel.
    ASSERT_GE(output.channels, 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        float expected[3];
        // The pixels are held as bytes; copying them out avoids reading floats through a pointer
        // of another type.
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
    // Red rises, green falls and blue steps by 7. As 7 is odd, blue also takes each byte value
    // once: i = 37 gives 259 % 256 = 3.
    ByteImage() : rgba(256), rgbf(256) {
        for (int i = 0; i < 256; ++i) rgba[i] = Rgba8(i, 255 - i, (i * 7) % 256, 77);
    }
    // The image works on the buffers of this object, 16 * 16 = 256 pixels, so the tests find the
    // converted values in rgba and the object must outlive the image.
    Image image() { return Image(16, 16, rgba.data(), rgbf.data()); }
};

TEST(ColorConfig, ImageSrgbToLinearMatchesTheFormulaPerByte) {
    ByteImage pixels;
    // The conversion works in place, so the input has to be copied first.
    const std::vector<Rgba8> original = pixels.rgba;
    ASSERT_TRUE(ColorConfig::colorSpaceToLinear(pixels.image(), "sRGB"));
    // Byte 128 is 0.50196, which decodes to 0.2159 and rounds to 55. The checks allow one step for
    // rounding on the library's side.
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
    // Nothing to convert counts as success, unlike an image that cannot be converted.
    EXPECT_TRUE(ColorConfig::transform(pixels.image(), "", ""));
    EXPECT_EQ(0, std::memcmp(original.data(), pixels.rgba.data(), 256 * sizeof(Rgba8)));
}

TEST(ColorConfig, ImagesThatCannotBeConvertedGiveFalse) {
    // One pixel of each kind stands behind images that claim many, so each call must be refused
    // before it reads or writes beyond these two.
    Rgba8 rgba;
    Rgbf rgbf;
    EXPECT_FALSE(ColorConfig::transform(Image(), "linear", "sRGB"));
    EXPECT_FALSE(ColorConfig::transform(Image(4, 4, nullptr, nullptr), "linear", "sRGB"));
    EXPECT_FALSE(ColorConfig::transform(Image(4, 4, &rgba, nullptr), "linear", "sRGB"));
    // The cast picks the constructor that takes an object; a bare nullptr would not say which
    // pointer type is meant.
    EXPECT_FALSE(ColorConfig::transform(Image(static_cast<qm::IRefCounted*>(nullptr)), "", "a"));
    // Sizes beyond the image library's int are refused before any pixel is touched.
    EXPECT_FALSE(
        ColorConfig::transform(Image(qm::uint64(INT_MAX) + 1, 1, &rgba, &rgbf), "sRGB", "linear"));
    // Cut to 32 bits this height would be 0, and the width above would turn negative as an int, so
    // the check has to be made on the full 64-bit values.
    EXPECT_FALSE(
        ColorConfig::transform(Image(1, qm::uint64(1) << 32, &rgba, &rgbf), "sRGB", "linear"));

    ByteImage pixels;
    // Starts as true so that the false below can only come from the call.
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
        // The last of the 192 pixels is 191, so v covers 0 to 1 inclusive.
        const float v = float(i) / 191;
        source.data[i] = Rgbf(v, v * v, 1 - v);
    }
    qm::vessa::Vector2d<Rgba8> destination;
    // The destination has no size yet and takes that of the source. The empty name stands for sRGB
    // here, as the comparisons below show.
    ASSERT_TRUE(impl::linearToColorSpaceInto(source, destination, ""));
    ASSERT_EQ(destination.width, 64u);
    ASSERT_EQ(destination.height, 3u);
    for (uint32_t i = 0; i < 64 * 3; ++i) {
        EXPECT_NEAR(destination.data[i].r, std::lround(srgbEncoded(source.data[i].r) * 255), 1);
        EXPECT_NEAR(destination.data[i].b, std::lround(srgbEncoded(source.data[i].b) * 255), 1);
        // The source has no alpha, so the function has to fill it in.
        EXPECT_EQ(destination.data[i].a, 255);
    }

    // An unknown space still leaves opaque pixels behind.
    destination.data[0].a = 0;
    bool result = true;
    const std::string out = consoleOutputOf(
        [&] { result = impl::linearToColorSpaceInto(source, destination, "nowhere"); });
    EXPECT_FALSE(result);
    // The alpha was cleared just before the call, so 255 here was written by the call that failed,
    // not left from the first one.
    EXPECT_EQ(destination.data[0].a, 255);
    EXPECT_NE(out.find("Cannot convert from 'linear' to 'nowhere'."), std::string::npos) << out;
}

TEST(ColorConfig, EngineImagesOfZeroOrUnequalSizeGiveFalse) {
    // A destination that already has a size is not resized to fit: 4 x 3 and 3 x 4 are both
    // refused for a 4 x 4 source. Only an empty destination is allocated.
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
    // The expected value comes from the single-colour call, which ties the image path to the path
    // that other tests check against outside references.
    const Rgbad expected = ColorConfig::transform(Rgbad(0.2, 0.5, 0.8, 1), "linear", "ACEScg");
    EXPECT_NEAR(image.data[1].r, expected.r, 1e-5);
    EXPECT_NEAR(image.data[1].g, expected.g, 1e-5);
    EXPECT_NEAR(image.data[1].b, expected.b, 1e-5);
    EXPECT_EQ(image.data[0].a, 0.5f);

    qm::vessa::Vector2d<Rgbf> source, copy;
    ASSERT_TRUE(source.resize(Vec2u(1, 1)));
    // The copy needs a destination of the right size beforehand. The last check shows that the
    // source keeps its linear value.
    ASSERT_TRUE(copy.resize(Vec2u(1, 1)));
    source.data[0] = Rgbf(0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(impl::linearToColorSpaceCopy(source, copy, "Rec709"));
    EXPECT_NEAR(copy.data[0].g, rec709Encoded(0.5), 1e-5);
    EXPECT_EQ(source.data[0].g, 0.5f);
}

// Applying a configuration while other threads convert through the configuration must neither
// crash nor hand out a half-made processor.
TEST(ColorConfigConcurrency, ResetWhileOtherThreadsConvert) {
    // Taken before any thread starts, so it comes from one complete configuration.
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
    // Each reset applies the same own configuration, so the right answer never changes and a
    // deviation in a worker can only come from the switch itself.
    for (int i = 0; i < 5; ++i) impl::resetColorConfig(String());
    // The workers use `expected` by reference, and destroying a std::thread that is still joinable
    // ends the program, so they are joined before the scope closes.
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

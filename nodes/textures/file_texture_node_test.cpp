// fileTexture nodes as a host sees them: image files made by oiiotool, named by the node's path
// inputs, prepared and evaluated, with the log each Prep writes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;
using ::testing::Not;

// How often `needle` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The gradient every fixture holds: 4 by 3 texels, each channel different in every texel.
constexpr const char* kGradient =
    "--pattern fill:topleft=0.1,0.6,0.9:topright=0.9,0.2,0.4:bottomleft=0.3,0.95,0.05:"
    "bottomright=0.7,0.1,0.6 4x3 3";

// 8 by 8 texels, for the orientations: the eight places a coordinate is mapped to lie in eight
// different texels.
constexpr const char* kFineGradient =
    "--pattern fill:topleft=0.1,0.6,0.9:topright=0.9,0.2,0.4:bottomleft=0.3,0.95,0.05:"
    "bottomright=0.7,0.1,0.6 8x8 3";

class FileTexture : public TextureScene {
protected:
    void SetUp() override {
        TextureScene::SetUp();
        m_sink = m_scene.createNode("texture", "sink");
    }
    // A file made by oiiotool from `arguments`, in the test's folder.
    std::string make(const std::string& name, const std::string& arguments) {
        const std::string path = folder / name;
        EXPECT_TRUE(runOiiotool(arguments + " -o " + path)) << arguments;
        return path;
    }
    // A fileTexture node `name` reading `path`, with the stored coordinate `uv` (read when no
    // context gives UV sets).
    Node texture(const char* name, const std::string& path, math::Vec2 uv = {0.3, 0.5}) {
        Node node = m_scene.createNode("fileTexture", name);
        EXPECT_TRUE(node.setPath(String(path.c_str())));
        node.input("uvCoord") = uv;
        return node;
    }
    // Connects an output of the node that counts as read by a material: its messages are then
    // shown.
    void use(Node node) { m_sink.input("uvCoord") |= node.output("outRes"); }
    std::string prep(Node node) {
        bool prepared = false;
        const std::string log = consoleOutputOf([&] { prepared = node.nodePrep(); });
        EXPECT_TRUE(prepared) << log;
        return log;
    }
    static nodes::FileTextureInfo& record(Node node) {
        return *static_cast<nodes::FileTextureInfo*>(node.data());
    }
    template <class T>
    T value(Node node, const char* output, EvalCtx* ctx = nullptr) {
        T read{};
        EXPECT_TRUE(evaluateOutput(*node.output(output).impl(), ctx, read)) << output;
        return read;
    }
    math::Rgba colour(Node node, const char* output = "outColor", EvalCtx* ctx = nullptr) {
        return value<math::Rgba>(node, output, ctx);
    }

    qm::testing::TempFolder folder;
    Node m_sink;
};

// An 8-bit PNG is sRGB: its texel decodes to IEC 61966-2-1's value (numpy), while outVector
// keeps the stored code; an EXR is linear and passes as stored.
TEST_F(FileTexture, PngTexelsDecodeFromSrgbAndExrTexelsPassAsStored) {
    const std::string png = make("gradient.png", std::string(kGradient) + " -d uint8");
    const std::string exr = make("gradient.exr", std::string(kGradient) + " -d float");
    Node fromPng = texture("fromPng", png);
    Node fromExr = texture("fromExr", exr);
    EXPECT_EQ(prep(fromPng), "");
    EXPECT_EQ(prep(fromExr), "");
    // (0.3, 0.5) lies in texel (1, 1).
    const size_t texel = (1 * 4 + 1) * 3;
    const std::vector<double> codes = pngSamples(png, false);
    const std::vector<double> decoded = pngSamples(png, true);
    ASSERT_EQ(codes.size(), 4u * 3u * 3u);
    const math::Rgba converted = colour(fromPng);
    EXPECT_NEAR(converted.r, decoded[texel], 1e-5);
    EXPECT_NEAR(converted.g, decoded[texel + 1], 1e-5);
    EXPECT_NEAR(converted.b, decoded[texel + 2], 1e-5);
    EXPECT_EQ(converted.a, 1.0);
    const math::Vec3 raw = value<math::Vec3>(fromPng, "outVector");
    EXPECT_NEAR(raw.x, codes[texel], 1e-6);
    EXPECT_NEAR(raw.z, codes[texel + 2], 1e-6);
    EXPECT_EQ(value<String>(fromPng, "outColorSpace"), "sRGB");

    const DumpedImage stored = dumpedImage(exr);
    ASSERT_EQ(stored.samples.size(), 4u * 3u * 3u);
    expectNear(colour(fromExr),
               math::Rgba(stored.samples[texel], stored.samples[texel + 1],
                          stored.samples[texel + 2], 1.0),
               1e-6);
    EXPECT_EQ(value<String>(fromExr, "outColorSpace"), "linear");
    EXPECT_EQ(value<math::Vec2>(fromExr, "outRes"), math::Vec2(4, 3));
    EXPECT_DOUBLE_EQ(value<double>(fromExr, "outAspect"), double(4.0f / 3.0f));
}

// "Auto" takes a colour space named in the file name; an unknown explicit one is dropped with a
// warning, and the texels are then taken by extension.
TEST_F(FileTexture, ColourSpaceComesFromTheRequestTheFileNameOrTheExtension) {
    Node named = texture("named", make("wood_ACEScg.exr", std::string(kGradient) + " -d half"));
    Node unknown = texture("unknown", make("plain.png", std::string(kGradient) + " -d uint8"));
    unknown.input("colorSpace") = "noSuchSpace";
    EXPECT_EQ(prep(named), "");
    EXPECT_EQ(value<String>(named, "outColorSpace"), "ACEScg");
    EXPECT_THAT(prep(unknown), HasSubstr("unknown uses non-existent color space 'noSuchSpace'."));
    EXPECT_EQ(value<String>(unknown, "outColorSpace"), "sRGB");
}

// Scalar lookups (roughness and the like) are converted only for an explicit colour space;
// normal lookups never.
TEST_F(FileTexture, ScalarAndNormalLookupsAreConvertedOnlyWhenAsked) {
    const std::string png = make("rough.png", std::string(kGradient) + " -d uint8");
    Node automatic = texture("automatic", png);
    Node explicitSpace = texture("explicitSpace", png);
    explicitSpace.input("colorSpace") = "sRGB";
    prep(automatic);
    prep(explicitSpace);
    const size_t texel = (1 * 4 + 1) * 3;
    const double code = pngSamples(png, false)[texel];
    const double decoded = pngSamples(png, true)[texel];
    const struct {
        Node node;
        bool scalar;
        bool normal;
        double expected;
    } cases[] = {
        {automatic, true, false, code},     {explicitSpace, true, false, decoded},
        {automatic, false, true, code},     {explicitSpace, false, true, code},
        {automatic, false, false, decoded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.node.name().buf() << " scalar " << c.scalar);
        EvalCtx ctx = EvalCtx::make(c.node.output("outR").impl());
        ctx.setForScalar(c.scalar);
        ctx.setForNormal(c.normal);
        EXPECT_NEAR(value<double>(c.node, "outR", &ctx), c.expected, 1e-5);
    }
}

// With "useExif" each EXIF orientation reads the coordinate (0.1, 0.3) where that orientation
// puts it: the texel seen there equals the texel at the mapped coordinate of an unoriented read
// (the eight lie in eight different texels).
TEST_F(FileTexture, ExifOrientationsMapTheCoordinate) {
    const std::string plain = make("plain.exr", std::string(kFineGradient) + " -d float");
    Node reference = texture("reference", plain);
    prep(reference);
    const struct {
        int code;
        math::Vec2 mapped;
    } cases[] = {
        {1, {0.1, 0.3}}, {2, {0.9, 0.3}}, {3, {0.9, 0.7}}, {4, {0.1, 0.7}},
        {5, {0.3, 0.1}}, {6, {0.3, 0.9}}, {7, {0.7, 0.9}}, {8, {0.7, 0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string name = "exif" + std::to_string(c.code);
        const std::string file = make(
            name + ".tif", std::string(kFineGradient) + " -d float --attrib:type=int Orientation " +
                               std::to_string(c.code));
        Node oriented = texture(name.c_str(), file, {0.1, 0.3});
        oriented.input("orientation") = "useExif";
        EXPECT_EQ(prep(oriented), "");
        EXPECT_EQ(record(oriented).image.orientationCode, c.code);
        reference.input("uvCoord") = c.mapped;
        expectNear(colour(oriented), colour(reference), 0.0);
    }
    // The named orientation wins over the file's: "rotateRight" maps (0.25, 0.5) to (0.5, 0.75).
    Node turned = texture("turned", plain, {0.25, 0.5});
    turned.input("orientation") = "rotateRight";
    prep(turned);
    reference.input("uvCoord") = math::Vec2(0.5, 0.75);
    expectNear(colour(turned), colour(reference), 0.0);
}

// An orientation above 8 is reported once per load and read as 1; 0 becomes 1 without a word.
TEST_F(FileTexture, InvalidExifOrientationIsReportedOncePerLoad) {
    // JPEG keeps the EXIF tag as written, also where it is out of range.
    Node nine = texture("nine", make("nine.jpg", std::string(kGradient) +
                                                     " -d uint8 --attrib:type=int Orientation 9"));
    Node zero = texture("zero", make("zero.jpg", std::string(kGradient) +
                                                     " -d uint8 --attrib:type=int Orientation 0"));
    nine.input("orientation") = "useExif";
    zero.input("orientation") = "useExif";
    EXPECT_EQ(occurrences(prep(nine), "Invalid EXIF Orientation: 9"), 1u);
    EXPECT_EQ(record(nine).image.orientationCode, 1);
    EXPECT_EQ(prep(nine), "");
    nine.input("interpolation") = "bilinear";
    EXPECT_EQ(occurrences(prep(nine), "Invalid EXIF Orientation: 9"), 1u);
    EXPECT_EQ(prep(zero), "");
    EXPECT_EQ(record(zero).image.orientationCode, 1);
}

// Transparent texels lie over the border colour, both converted; an image without alpha gives
// its average as alpha unless alpha is strict.
TEST_F(FileTexture, AlphaCompositesOverTheBorderColour) {
    Node quarter = texture("quarter", make("quarter.exr",
                                           "--create 2x2 4 --fill:color=0.8,0.4,"
                                           "0.2,0.25 0,0,2,2 -d float"));
    quarter.input("borderColor") = math::Rgba(0.1, 0.3, 0.5, 1.0);
    prep(quarter);
    const math::Rgba over = colour(quarter);
    EXPECT_NEAR(over.r, 0.75 * 0.1 + 0.25 * 0.8, 1e-6);
    EXPECT_NEAR(over.g, 0.75 * 0.3 + 0.25 * 0.4, 1e-6);
    EXPECT_NEAR(over.b, 0.75 * 0.5 + 0.25 * 0.2, 1e-6);
    EXPECT_NEAR(over.a, 0.25, 1e-6);

    Node opaque = texture("opaque", make("opaque.exr",
                                         "--create 2x2 3 --fill:color=0.9,0.3,0.3 "
                                         "0,0,2,2 -d float"));
    prep(opaque);
    EXPECT_NEAR(value<double>(opaque, "outAlpha"), 1.0, 0.0);
    opaque.input("strictAlpha") = false;
    prep(opaque);
    EXPECT_NEAR(value<double>(opaque, "outAlpha"), 0.5, 1e-6);
    EXPECT_NEAR(value<double>(opaque, "outAlphaInv"), 0.5, 1e-6);
}

// Inversion works on the raw texel before conversion: outColorInv of an sRGB image is not
// 1 - outColor, and with `invert` on the two swap.
TEST_F(FileTexture, InversionComesBeforeConversion) {
    const std::string png = make("invert.png", std::string(kGradient) + " -d uint8");
    Node plain = texture("plain", png);
    Node swapped = texture("swapped", png);
    swapped.input("invert") = true;
    prep(plain);
    prep(swapped);
    const size_t texel = (1 * 4 + 1) * 3;
    const double code = pngSamples(png, false)[texel];
    const double inverse = srgbDecoded(1.0 - code);
    EXPECT_NEAR(colour(plain, "outColorInv").r, inverse, 1e-5);
    EXPECT_GT(std::fabs(colour(plain, "outColorInv").r - (1.0 - colour(plain).r)), 1e-3);
    EXPECT_NEAR(colour(swapped).r, inverse, 1e-5);
    EXPECT_NEAR(colour(swapped, "outColorInv").r, colour(plain).r, 1e-12);
    EXPECT_NEAR(value<math::Vec3>(swapped, "outVector").x, 1.0 - code, 1e-6);
}

// u = 1 lies outside an image of the shared loader (the border colour, converted), while an
// image read into the node's own buffer (five channels, which the loader does not take) includes
// it and takes channel 3 as alpha.
TEST_F(FileTexture, EdgeOfTheImageAndTheFallbackRead) {
    Node loaded =
        texture("loaded", make("edge.png", std::string(kGradient) + " -d uint8"), {1.0, 0.5});
    loaded.input("borderColor") = math::Rgba(0.5, 0.5, 0.5, 0.0);
    prep(loaded);
    ASSERT_TRUE(record(loaded).texture);
    expectNear(colour(loaded), math::Rgba(srgbDecoded(0.5), srgbDecoded(0.5), srgbDecoded(0.5), 0),
               1e-5);

    Node five = texture("five",
                        make("five.exr",
                             "--create 2x2 5 --fill:color=0.2,0.4,0.6,0.5,0.9 "
                             "0,0,2,2 -d float"),
                        {1.0, 0.5});
    five.input("borderColor") = math::Rgba(0.0, 0.0, 0.0, 1.0);
    // Wrapped, the bilinear filter reads the first column at the right edge.
    five.input("interpolation") = "bilinear";
    prep(five);
    EXPECT_FALSE(record(five).texture);
    EXPECT_TRUE(record(five).image.hasAlpha);
    EXPECT_EQ(record(five).image.alphaChannel, 3);
    const math::Rgba texel = colour(five);
    EXPECT_NEAR(texel.r, 0.5 * 0.2, 1e-6);
    EXPECT_NEAR(texel.b, 0.5 * 0.6, 1e-6);
    EXPECT_NEAR(texel.a, 0.5, 1e-6);
}

// An image whose data window lies inside a larger display window, away from (0, 0): the texture
// is the data window as stored, at its own size.
TEST_F(FileTexture, DataWindowIsSampledAsStored) {
    Node window = texture("window",
                          make("window.exr",
                               "--pattern constant:color=0.5,0.25,0.125 "
                               "4x3 3 --fullsize 16x12+0+0 --origin +5+7 "
                               "-d float"),
                          {0.9, 0.9});
    window.input("interpolation") = "bicubic";
    prep(window);
    EXPECT_EQ(value<math::Vec2>(window, "outRes"), math::Vec2(4, 3));
    expectNear(colour(window), math::Rgba(0.5, 0.25, 0.125, 1), 1e-6);
}

// A missing file, a broken one and a ".tx" one each give the border colour; their messages
// appear once per load for a texture in use, the ".tx" one on every Prep.
TEST_F(FileTexture, UnreadableFilesGiveTheBorderColourWithTheirMessage) {
    const std::string broken = folder / "broken.png";
    writeElements(broken, std::vector<char>{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    const std::string tx = make("mipmapped.tx", std::string(kGradient) + " -d float");
    const struct {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing", folder / "missing.png", "Path for missing not found: "},
        {"broken", broken, "Texture for broken failed to load: "},
        {"mipmapped", tx, "OpenImageIO is crashing with .tx files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node node = texture(c.name, c.path);
        node.input("borderColor") = math::Rgba(0.25, 0.5, 0.75, 1.0);
        node.input("colorSpace") = "linear";
        use(node);
        EXPECT_EQ(occurrences(prep(node), c.message), 1u);
        EXPECT_FALSE(record(node).image.loaded);
        expectNear(colour(node), math::Rgba(0.25, 0.5, 0.75, 1.0), 0.0);
    }
    // A failed load leaves no path, so every Prep tries again; the ".tx" refusal is repeated.
    Node tried = node("mipmapped");
    EXPECT_EQ(occurrences(prep(tried), "OpenImageIO is crashing with .tx files"), 1u);
}

// Only a changed request or a rewritten file loads again; two textures of one file share the
// loader's one image.
TEST_F(FileTexture, ReloadsOnlyWhenTheRequestOrTheFileChanges) {
    const std::string path = make("shared.exr", std::string(kGradient) + " -d float");
    Node first = texture("first", path);
    Node second = texture("second", path);
    prep(first);
    prep(second);
    const vessa::ImageTexture* image = record(first).texture.get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(record(second).texture.get(), image);
    EXPECT_EQ(image->useCount.load(), 2);

    first.input("borderColor") = math::Rgba(1, 0, 0, 1);
    prep(first);
    EXPECT_EQ(record(first).texture.get(), image);
    EXPECT_EQ(image->useCount.load(), 2);

    // Rewritten with new texels and a later time: the next Prep reads the new file.
    ASSERT_TRUE(runOiiotool("--create 4x3 3 --fill:color=0.5,0.5,0.5 0,0,4,3 -d float -o " + path));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    const timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    prep(first);
    EXPECT_NE(record(first).texture.get(), record(second).texture.get());
    EXPECT_NEAR(colour(first).r, 0.5, 1e-6);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/image/vsi.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa::vsi {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::consoleOutputOf;
using qm::testing::readBytes;
using qm::testing::TempFolder;
using qm::testing::writeBytes;
using vessa_sdk::testing::commandOutput;
using vessa_sdk::testing::DumpedImage;
using vessa_sdk::testing::dumpedImage;

constexpr math::Vec2u kSize{8, 6};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// IEC 61966-2-1's encoding of a linear sample, in double.
double srgbEncoded(double x) {
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

std::vector<std::string> entriesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class SampleImageFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only")); }

    // A sample image of kSize in `alphaMode` whose pixel colour is a smooth ramp in (0, 1), so
    // that a swapped channel, a wrong encoding or lost rows show.
    Vsi& allocated(const char* alphaMode) {
        EXPECT_TRUE(m_vsi.allocate(kSize, alphaMode, nullptr, nullptr, nullptr));
        EXPECT_TRUE(m_vsi.sampleCounts.resize(kSize));
        m_vsi.clear();
        for (uint32 y = 0; y < kSize.y; ++y)
            for (uint32 x = 0; x < kSize.x; ++x)
                m_vsi.pixelColor.at(x, y) = float3(0.05f + 0.1f * float(x), 0.9f - 0.12f * float(y),
                                                   0.02f + 0.01f * float(x * y));
        return m_vsi;
    }

    // Writes, returning the log; `written` gets the result.
    std::string write(const char* pass, const std::string& path, uint64 depth, const char* space,
                      bool& written) {
        const vessa_sdk::Node node = m_scene.createNode(pass);
        return consoleOutputOf(
            [&] { written = m_vsi.writeImages(node, path.c_str(), depth, space, nullptr); });
    }

    // The pixel colour as the oracle reads it.
    void saveSource(const std::string& path) const {
        BinaryWriter out(path);
        out.put(kSize.x).put(kSize.y);
        out.put(&m_vsi.pixelColor.data->x, m_vsi.pixelColor.elementCount() * 3);
        ASSERT_TRUE(out.close());
    }

    vessa_sdk::Scene m_scene;
    Vsi m_vsi;
};

TEST_F(SampleImageFiles, EachFormatIsWrittenAtItsDepthColourSpaceAndCompression) {
    struct Case {
        const char* name;
        uint64 depth;
        const char* space;
        const char* warning;  // null: none
        const char* summary;  // after the path
        const char* encoding;
        const char* format;  // as the image library reads it back
        int channels;
        double tolerance;
        std::vector<std::string> info;  // in `oiiotool --info -v`
    };
    // Tolerances: 16-bit and float files hold the samples to their precision; 8-bit files are
    // dithered (one code); JPEG is held to its channel means, which its loss keeps to about a
    // code; half and the shared-exponent HDR
    // have 11 and 8 bits of mantissa.
    const Case cases[] = {
        {"shot.png",
         32,
         "auto",
         "Forcing PNG output from 32 to 16 bit.",
         " [16-bit PNG, sRGB, 8 x 6]",
         "sRGB",
         "uint16",
         3,
         1e-4,
         {"3 channel, uint16 png"}},
        {"shot.exr",
         8,
         "auto",
         "Forcing EXR output from 8 to 16 bit.",
         " [16-bit EXR, linear, 8 x 6]",
         "linear",
         "half",
         3,
         1e-3,
         {"3 channel, half openexr", "compression: \"zip\""}},
        {"shot.hdr",
         16,
         "",
         "Forcing HDR output from 16 to 32 bit.",
         " [32-bit HDR, linear, 8 x 6]",
         "linear",
         "float",
         3,
         8e-3,
         {"3 channel, float hdr"}},
        {"shot.tif",
         12,
         "auto",
         nullptr,
         " [12-bit TIF, linear, 8 x 6]",
         "linear",
         "float",
         3,
         1e-6,
         {"3 channel, float tiff", "compression: \"lzw\""}},
        {"shot.jpg",
         16,
         "auto",
         "Forcing JPG output from 16 to 8 bit.",
         " [8-bit JPG, sRGB, 8 x 6]",
         "sRGB",
         "uint8",
         3,
         0.01,
         {"3 channel, uint8 jpeg"}},
        {"shot.tga",
         8,
         "auto",
         nullptr,
         " [8-bit TGA, sRGB, 8 x 6]",
         "sRGB",
         "uint8",
         4,
         1.5 / 255,
         {"4 channel, uint8 targa", "compression: \"rle\""}},
        {"shot.jpeg",
         8,
         "auto",
         "Attempting to write unknown output format JPEG at 8 bit.",
         " [8-bit JPEG, linear, 8 x 6]",
         "linear",
         "uint8",
         3,
         0.01,
         {"3 channel, uint8 jpeg"}},
        {"shot_ACEScg.exr",
         32,
         "auto",
         nullptr,
         " [32-bit EXR, ACEScg, 8 x 6]",
         nullptr,
         "float",
         3,
         0,
         {"3 channel, float openexr"}},
    };
    TempFolder folder;
    allocated("");
    saveSource(folder / "source.bin");
    std::string oracleFiles;  // what the oracle reads back, in its groups of six
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        bool written = false;
        const std::string log = write("beautyPass", path, c.depth, c.space, written);
        ASSERT_TRUE(written) << log;
        const std::string ext = Path::ext(path.c_str(), false).toUpper(true).buf();
        EXPECT_TRUE(contains(log, "Saved " + ext + ": " + path + c.summary)) << log;
        if (c.warning) EXPECT_TRUE(contains(log, c.warning)) << log;
        EXPECT_EQ(c.warning == nullptr, !contains(log, "[WARN]")) << log;
        const std::string info = commandOutput("oiiotool --info -v '" + path + "' 2>&1");
        for (const std::string& line : c.info) EXPECT_TRUE(contains(info, line)) << info;
        if (std::string(c.name) == "shot.hdr") EXPECT_FALSE(contains(info, "compression")) << info;
        if (!c.encoding) continue;
        const bool lossy = contains(c.info[0], "jpeg");
        oracleFiles += " " + path + " " + c.encoding + " " + c.format + " " +
                       std::to_string(c.channels) + " " + std::to_string(c.tolerance) +
                       (lossy ? " means" : " samples");
    }
    EXPECT_EQ(qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "output_file_oracle.py",
                                     (folder / "source.bin") + oracleFiles),
              0);
    // The ACEScg file holds the linear Rec. 709 colour in AP1 primaries: the published
    // Bradford-adapted matrix, given to 4 places.
    const DumpedImage aces = dumpedImage(folder / "shot_ACEScg.exr");
    const float3 c = m_vsi.pixelColor.data[0];
    const double toAp1[3][3] = {
        {0.6131, 0.3395, 0.0474}, {0.0702, 0.9164, 0.0134}, {0.0206, 0.1096, 0.8698}};
    ASSERT_GE(aces.samples.size(), 3u);
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(aces.samples[size_t(row)],
                    toAp1[row][0] * c.x + toAp1[row][1] * c.y + toAp1[row][2] * c.z, 2e-4)
            << row;
    // Nothing but the files asked for: no side file stays.
    EXPECT_EQ(entriesIn(folder.path()).size(), std::size(cases) + 1);
}

TEST_F(SampleImageFiles, HeadersNameTheSoftwareTheDocumentAndTheLocalTime) {
    TempFolder folder;
    allocated("");
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})");
    // What each format keeps of the header, as exiftool shows it: PNG and JPEG have no field for
    // the document's name, and PNG none for a time that is not in EXIF's form.
    struct Case {
        const char* name;
        const char* dateTag;  // the tag exiftool shows the time under; null: none
        bool documentName;
    };
    const Case cases[] = {{"a.tif", "ModifyDate", true},
                          {"a.exr", "DateTimeOriginal", true},
                          {"a.jpg", "ModifyDate", false},
                          {"a.png", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool written = false;
        write("beautyPass", folder / c.name, 16, "auto", written);
        ASSERT_TRUE(written);
        const std::string dateTag = c.dateTag ? c.dateTag : "DateTime";
        const std::string tags = commandOutput("exiftool -S -Software -DocumentName -" + dateTag +
                                               " '" + (folder / c.name) + "'");
        EXPECT_TRUE(contains(tags, "Software: Vessa\n")) << tags;
        EXPECT_EQ(contains(tags, std::string("DocumentName: ") + c.name + "\n"), c.documentName)
            << tags;
        const std::string dateLine = dateTag + ": ";
        const size_t at = tags.find(dateLine);
        ASSERT_EQ(at != std::string::npos, c.dateTag != nullptr) << tags;
        if (!c.dateTag) continue;
        const std::string value = tags.substr(at + dateLine.size(), 24);
        EXPECT_TRUE(std::regex_match(value, stamp)) << value;
    }
    const std::string exr = commandOutput("exrheader '" + (folder / "a.exr") + "'");
    EXPECT_TRUE(contains(exr, "compression (type compression): zip")) << exr;
    EXPECT_TRUE(contains(exr, "R, 16-bit floating-point")) << exr;
    EXPECT_TRUE(contains(exr, "DocumentName (type string): \"a.exr\"")) << exr;
}

TEST_F(SampleImageFiles, BadPathsAndImagesAreRefusedAndWriteNothing) {
    TempFolder folder;
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"", "Cannot write image, output path is empty."},
        {folder / "out/", "Cannot write image, output file is empty."},
        {"shot.png", "Cannot write image, output dir is empty."},
        {folder / "shot", "Cannot write image, output ext is empty."},
        {folder / "missing/shot.png", "OIIO failed to open output file: "},
        {folder / "plain/shot.png", "OIIO failed to open output file: "},
        {folder / "shot.xyz", "OIIO failed to create output file: " + (folder / "shot.xyz")},
    };
    // A folder that is a file: no file can be made in it, even by the superuser.
    writeBytes(folder / "plain", "text");
    allocated("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool written = true;
        const std::string log = write("beautyPass", c.path, 8, "auto", written);
        EXPECT_FALSE(written);
        EXPECT_TRUE(contains(log, c.message)) << log;
        EXPECT_FALSE(contains(log, "Saved")) << log;
    }
    EXPECT_EQ(entriesIn(folder.path()), std::vector<std::string>{"plain"});

    // No pixels: a sample image never allocated, and an empty image given.
    Vsi empty;
    const Vector2d<float3> none;
    const vessa_sdk::Node pass = m_scene.createNode("beautyPass");
    for (const Vector2d<float3>* image : {static_cast<const Vector2d<float3>*>(nullptr), &none}) {
        bool written = true;
        const std::string log = consoleOutputOf([&] {
            written = empty.writeImages(pass, (folder / "shot.png").c_str(), 8, "auto", image);
        });
        EXPECT_FALSE(written);
        EXPECT_TRUE(contains(log, "Cannot write image, Rgb buffer is not valid.")) << log;
    }
    EXPECT_EQ(entriesIn(folder.path()), std::vector<std::string>{"plain"});
}

TEST_F(SampleImageFiles, ASuccessfulWriteReplacesTheFileAndAnUnknownSpaceFallsBack) {
    TempFolder folder;
    const std::string path = folder / "shot.png";
    writeBytes(path, "the previous render");
    allocated("");
    bool written = false;
    const std::string log = write("beautyPass", path, 8, "Bogus", written);
    ASSERT_TRUE(written) << log;
    EXPECT_TRUE(
        contains(log, "The colour space 'Bogus' is not known; " + path + " is written in 'sRGB'."))
        << log;
    EXPECT_TRUE(contains(log, "[8-bit PNG, sRGB, 8 x 6]")) << log;
    EXPECT_NE(readBytes(path), "the previous render");
    EXPECT_EQ(entriesIn(folder.path()), std::vector<std::string>{"shot.png"});
    // The pixels were converted, not written as they were under the name asked for.
    const DumpedImage image = dumpedImage(path);
    ASSERT_EQ(image.samples.size(), size_t(kSize.x * kSize.y * 4));
    EXPECT_NEAR(image.samples[0], 255 * srgbEncoded(0.05), 1.0);
}

constexpr float3 kCovered{0.5f, 0.25f, 0.1f};
constexpr float3 kEmpty{0.3f, 0.6f, 0.9f};

// Two pixels: the first half covered (a transparency sum of half its count), the second
// without samples.
void twoPixels(Vsi& vsi, const char* alphaMode) {
    ASSERT_TRUE(vsi.allocate({2, 1}, alphaMode, nullptr, nullptr, nullptr));
    ASSERT_TRUE(vsi.sampleCounts.resize({2, 1}));
    vsi.clear();
    vsi.pixelColor.data[0] = kCovered;
    vsi.pixelColor.data[1] = kEmpty;
    vsi.sampleCounts.data[0] = 8;
    if (!vsi.alphaSums.isEmpty()) vsi.alphaSums.data[0] = 4;
}

// The samples of a file with its size checked; 16-bit codes are read as fractions of 65535.
std::vector<double> samplesOf(const std::string& path, int channels, double scale) {
    const DumpedImage image = dumpedImage(path);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.channels, channels) << path;
    std::vector<double> samples = image.samples;
    for (double& sample : samples) sample /= scale;
    return samples;
}

void expectPixel(const std::vector<double>& samples, int pixel, int channels,
                 const std::vector<double>& expected, double tolerance) {
    ASSERT_GE(samples.size(), size_t((pixel + 1) * channels));
    for (size_t c = 0; c < std::min(expected.size(), size_t(channels)); ++c)
        EXPECT_NEAR(samples[size_t(pixel * channels) + c], expected[c], tolerance)
            << "pixel " << pixel << " channel " << c;
}

std::vector<double> encodedRgb(float3 c) {
    return {srgbEncoded(c.x), srgbEncoded(c.y), srgbEncoded(c.z)};
}

TEST_F(SampleImageFiles, EmbeddedAlphaIsStraightWhereTheFormatIsAndAssociatedInLinearLight) {
    TempFolder folder;
    bool written = false;
    twoPixels(m_vsi, "embedded");
    // 8-bit PNG: the sRGB encoding of the colour itself, alpha half (one code of dithering).
    write("beautyPass", folder / "a8.png", 8, "auto", written);
    ASSERT_TRUE(written);
    std::vector<double> png = samplesOf(folder / "a8.png", 4, 255);
    std::vector<double> straight = encodedRgb(kCovered);
    straight.push_back(128.0 / 255);
    expectPixel(png, 0, 4, straight, 1.01 / 255);
    std::vector<double> opaque = encodedRgb(kEmpty);
    opaque.push_back(1.0);
    expectPixel(png, 1, 4, opaque, 1.01 / 255);

    // 16-bit PNG: associated after the encoding, so the writer's division gives the encoding back.
    write("beautyPass", folder / "a16.png", 16, "auto", written);
    ASSERT_TRUE(written);
    png = samplesOf(folder / "a16.png", 4, 65535);
    straight.back() = 0.5;
    expectPixel(png, 0, 4, straight, 2.0 / 65535);
    expectPixel(png, 1, 4, opaque, 1.0 / 65535);

    // EXR: colour times alpha in linear light, as its readers expect.
    write("beautyPass", folder / "a.exr", 32, "auto", written);
    ASSERT_TRUE(written);
    const std::vector<double> exr = samplesOf(folder / "a.exr", 4, 1);
    expectPixel(exr, 0, 4, {0.25, 0.125, 0.05, 0.5}, 1e-6);
    expectPixel(exr, 1, 4, {kEmpty.x, kEmpty.y, kEmpty.z, 1.0}, 1e-6);
}

TEST_F(SampleImageFiles, OtherPassesAndModesWriteOpaqueOrNoAlpha) {
    struct Case {
        const char* pass;
        const char* alphaMode;
        const char* name;
        uint64 depth;
        int channels;
        double scale;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {"albedoPass", "embedded", "albedo.png", 8, 4, 255, nullptr},
        {"beautyPass", "separate", "separate8.png", 8, 4, 255, nullptr},
        {"beautyPass", "separate", "separate16.png", 16, 3, 65535, nullptr},
        {"beautyPass", "", "none.exr", 16, 3, 1, nullptr},
        {"beautyPass", "embedded", "embedded.hdr", 32, 3, 1, "The HDR format keeps no alpha; "},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twoPixels(m_vsi, c.alphaMode);
        bool written = false;
        const std::string log = write(c.pass, folder / c.name, c.depth, "linear", written);
        ASSERT_TRUE(written) << log;
        EXPECT_EQ(c.warning != nullptr, contains(log, c.warning ? c.warning : "keeps no alpha"))
            << log;
        const std::vector<double> samples = samplesOf(folder / c.name, c.channels, c.scale);
        // The colour unchanged by any coverage, within the file's precision.
        const double tolerance = c.depth == 8 ? 1.01 / 255 : c.depth == 16 ? 1e-3 : 8e-3;
        expectPixel(samples, 0, c.channels, {kCovered.x, kCovered.y, kCovered.z, 1.0}, tolerance);
        expectPixel(samples, 1, c.channels, {kEmpty.x, kEmpty.y, kEmpty.z, 1.0}, tolerance);
    }
}

}  // namespace
}  // namespace qm::vessa::vsi

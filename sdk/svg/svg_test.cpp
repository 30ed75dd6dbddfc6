/*
 * Renders small SVG documents through Svg and compares sizes, status texts, flags and single
 * pixels with values that follow from each document's geometry. Most tests call render and then
 * getPixel, and the bytes helper turns a pixel into text so that a failed comparison prints its
 * channels. The file tests go further: write puts the bitmap into a temporary folder and PngPixels
 * reads it back through the image module. One test takes its expected pixels from an external
 * converter, run as a command. Each test makes its own Svg objects, because an object keeps its
 * last text, options and result between renders.
 */
#include "sdk/svg/svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "corelib/base64.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/svg_handle.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using ::testing::HasSubstr;

// 20 x 20 pixels of its own: red on the left half, nothing on the right.
constexpr const char* kHalfRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
    R"(<rect width="10" height="20" fill="#ff0000"/></svg>)";

// 20 x 10 pixels of its own in four columns: red, lime, blue and red at half opacity.
constexpr const char* kFourColumns =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
    R"(<rect x="0" width="5" height="10" fill="#ff0000"/>)"
    R"(<rect x="5" width="5" height="10" fill="#00ff00"/>)"
    R"(<rect x="10" width="5" height="10" fill="#0000ff"/>)"
    R"(<rect x="15" width="5" height="10" fill="#ff0000" fill-opacity="0.5"/></svg>)";

// Gives the channels in memory order, not by colour: opaque red is "255,0,0,255" in a bitmap with
// red first and "0,0,255,255" in one with blue first.
std::string bytes(const math::Rgba8& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a);
}

// width and height are the expected size, which is 0 x 0 for a failed render; status is empty just
// for the cases that succeed.
struct RenderCase {
    const char* name;
    int xres, yres;
    std::string text;
    bool ok;
    std::string status;
    int width, height;
};

TEST(Svg, RenderResultsAndStatus) {
    const std::string bom = "\xEF\xBB\xBF";
    // A side below 10 is raised to 10 without touching the other, so -4 x 3 gives 10 x 10 while 30
    // x 12 stays. The text cut to 60 characters ends inside the root tag's height attribute, so no
    // element is complete. The width 40000 is above the 32767 pixels a cairo image surface can
    // have on a side.
    const RenderCase cases[] = {
        {"0 x 0 gives the smallest bitmap", 0, 0, kHalfRed, true, "", 10, 10},
        {"negative sizes too", -4, 3, kHalfRed, true, "", 10, 10},
        {"each side on its own", 30, 12, kHalfRed, true, "", 30, 12},
        {"a leading byte-order mark is dropped", 16, 16, bom + kHalfRed, true, "", 16, 16},
        {"a byte-order mark alone", 16, 16, bom, false, "The given SVG text was blank.", 0, 0},
        {"nothing, with nothing before", 16, 16, "", false, "The given SVG text was blank.", 0, 0},
        {"not XML", 16, 16, "hello", false, "Failed to parse the SVG text.", 0, 0},
        {"XML that is not SVG", 16, 16, "<foo/>", false, "Failed to parse the SVG text.", 0, 0},
        {"cut short", 16, 16, std::string(kHalfRed).substr(0, 60), false,
         "Failed to parse the SVG text.", 0, 0},
        {"wider than an image surface can be", 40000, 10, kHalfRed, false,
         "The rendered SVG bitmap is null.", 0, 0},
        {"sizes whose byte count overflows", INT_MAX, INT_MAX, kHalfRed, false,
         "The rendered SVG bitmap is null.", 0, 0},
        {"no size, view box or drawing to scale from", 16, 16,
         R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", false, "The rendered SVG bitmap is null.",
         0, 0},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case: a blank text would otherwise fall back on the text of the
        // case before.
        Svg svg;
        EXPECT_EQ(
            svg.render(c.xres, c.yres, String(c.text.c_str(), c.text.size()), 0x336699FF, true),
            c.ok);
        EXPECT_EQ(svg.ok(), c.ok);
        EXPECT_STREQ(svg.status().buf(), c.status.c_str());
        EXPECT_EQ(svg.xres(), c.width);
        EXPECT_EQ(svg.yres(), c.height);
        // The count is in pixels, not bytes: 30 x 12 gives 360, and a failed render gives 0.
        EXPECT_EQ(svg.buf().count, uint64(c.width) * uint64(c.height));
        // What was asked for is kept either way, the text without its byte-order mark.
        EXPECT_EQ(svg.bg(), 0x336699FFu);
        EXPECT_TRUE(svg.bgr());
        EXPECT_FALSE(svg.svg().startsWith(bom.c_str()));
        // rfind with position 0 can match only at the start, so this subtracts the mark's three
        // bytes just where the text begins with it; for the mark alone the kept length is 3 - 3 =
        // 0.
        EXPECT_EQ(svg.svg().len(), c.text.size() - (c.text.rfind(bom, 0) == 0 ? bom.size() : 0));
    }
}

// A render without text uses the text the object holds, whether the last render succeeded or
// failed, until clear drops it. Size, background and byte order are not inherited; they come from
// the new call or its defaults.
TEST(Svg, EmptyTextRendersTheCurrentTextAgain) {
    Svg svg;
    ASSERT_TRUE(svg.render(20, 20, kHalfRed, 0x00FF00FF, false));
    ASSERT_TRUE(svg.render(40, 30));
    EXPECT_EQ(svg.xres(), 40);
    EXPECT_EQ(svg.yres(), 30);
    EXPECT_EQ(svg.svg(), String(kHalfRed));
    // The new render's background and order hold, not the old ones.
    EXPECT_EQ(svg.bg(), 0u);
    // Pixel 39 lies in the empty right half of the 40-pixel row. It would read "0,255,0,255" if
    // the first call's green background had carried over.
    EXPECT_EQ(bytes(svg.getPixel(39, 0)), "0,0,0,0");

    // A failure keeps its text too, and fails the same way again.
    EXPECT_FALSE(svg.render(10, 10, "hello"));
    EXPECT_FALSE(svg.render(10, 10));
    // The status shows which text was tried: had "hello" been dropped after its failure, this
    // would be the message for blank text.
    EXPECT_STREQ(svg.status().buf(), "Failed to parse the SVG text.");
    EXPECT_EQ(svg.svg(), String("hello"));

    svg.clear();
    EXPECT_TRUE(svg.svg().isEmpty());
    EXPECT_FALSE(svg.render(10, 10));
    EXPECT_STREQ(svg.status().buf(), "The given SVG text was blank.");
}

TEST(Svg, PixelsAreStraightInTheChosenByteOrder) {
    Svg svg;
    ASSERT_TRUE(svg.render(20, 20, kHalfRed, 0, false));
    EXPECT_FALSE(svg.bgr());
    // With blue first, red is the third byte, so the field named b holds the 255.
    EXPECT_EQ(bytes(svg.getPixel(2, 5)), "0,0,255,255");
    EXPECT_EQ(bytes(svg.getPixel(15, 5)), "0,0,0,0");
    // swapRB exchanges the first and third channels and turns bgr over with them, so the flag
    // keeps describing the bytes.
    EXPECT_TRUE(svg.swapRB());
    EXPECT_TRUE(svg.bgr());
    EXPECT_EQ(bytes(svg.getPixel(2, 5)), "255,0,0,255");

    // Half-covered colour is divided by its alpha again, not left premultiplied.
    ASSERT_TRUE(svg.render(20, 20, kFourColumns, 0, true));
    // At 20 pixels wide a unit is one pixel, so x = 17 is in the fourth column, red at half
    // opacity. Premultiplied, its red would be about 128; straight, it is 255.
    const math::Rgba8 half = svg.getPixel(17, 5);
    // Alpha is replaced by 0 here and checked on its own below, since 0.5 * 255 = 127.5 may round
    // either way.
    EXPECT_EQ(bytes({half.r, half.g, half.b, 0}), "255,0,0,0");
    EXPECT_NEAR(half.a, 128, 1);

    // The background shows where the drawing is empty, in the same byte order.
    ASSERT_TRUE(svg.render(20, 20, kHalfRed, 0x00FF00FF, true));
    EXPECT_EQ(bytes(svg.getPixel(15, 5)), "0,255,0,255");
    EXPECT_EQ(bytes(svg.getPixel(2, 5)), "255,0,0,255");
    // The background is blue with alpha 0x80 = 128; with blue first, its 255 stands in the first
    // byte.
    ASSERT_TRUE(svg.render(20, 20, kHalfRed, 0x0000FF80, false));
    const math::Rgba8 blueHalf = svg.getPixel(15, 5);
    EXPECT_EQ(bytes({blueHalf.r, blueHalf.g, blueHalf.b, 0}), "255,0,0,0");
    EXPECT_NEAR(blueHalf.a, 128, 1);
}

// Width and height differ here, so an offset computed with the wrong side would reach other
// pixels.
TEST(Svg, BufferRowsAreWidthTimesFourBytesAndPixelsClampToTheEdges) {
    Svg svg;
    // Columns of 5 units stretched to 8 pixels each; the rows are short and many.
    ASSERT_TRUE(svg.render(32, 12, kFourColumns, 0, true));
    const BufRef buf = svg.buf();
    EXPECT_EQ(buf.type, DataType::Rgba8);
    EXPECT_EQ(buf.count, 32u * 12u);
    // The stride is the size of one element, a four-byte pixel, and not of a row.
    EXPECT_EQ(buf.stride, 4u);
    EXPECT_EQ(buf.offset, 0u);
    // The reference does not own the pixels, so data is used only before svg renders again.
    EXPECT_FALSE(buf.takeOwnership);
    const auto* data = static_cast<const unsigned char*>(buf.ptr);
    for (int y : {0, 5, 11})
        for (int x : {0, 3, 12, 20, 31}) {
            // Rows follow each other without padding: pixel (3, 5) starts at byte (5 * 32 + 3) * 4
            // = 652.
            const unsigned char* p = data + (y * 32 + x) * 4;
            EXPECT_EQ(bytes({p[0], p[1], p[2], p[3]}), bytes(svg.getPixel(x, y))) << x << "," << y;
        }
    EXPECT_EQ(bytes(svg.getPixel(3, 6)), "255,0,0,255");
    EXPECT_EQ(bytes(svg.getPixel(12, 6)), "0,255,0,255");
    EXPECT_EQ(bytes(svg.getPixel(20, 6)), "0,0,255,255");
    // Each coordinate is clamped on its own: (-7, 100) becomes (0, 11). The extreme values in the
    // next check would overflow an offset computed before clamping.
    EXPECT_EQ(bytes(svg.getPixel(-7, 100)), bytes(svg.getPixel(0, 11)));
    EXPECT_EQ(bytes(svg.getPixel(INT_MAX, INT_MIN)), bytes(svg.getPixel(31, 0)));

    // Without a bitmap there is nothing to read or swap.
    EXPECT_FALSE(svg.render(32, 12, "hello", 0, true));
    // The failed render has dropped the earlier 32 x 12 bitmap, so no old pixels can be taken for
    // the new result.
    EXPECT_EQ(svg.buf().ptr, nullptr);
    EXPECT_EQ(svg.buf().count, 0u);
    EXPECT_EQ(bytes(svg.getPixel(0, 0)), "0,0,0,0");
    // With no pixels to exchange, swapRB returns false and leaves bgr as the failed render was
    // given it.
    EXPECT_FALSE(svg.swapRB());
    EXPECT_TRUE(svg.bgr());
}

// The image at `path` as straight 8-bit channels, read by the image module.
struct PngPixels {
    // These stay 0, and data empty, when the image cannot be read, so callers check them before
    // reading pixels.
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> data;

    explicit PngPixels(const std::string& path) {
        const impl::ImageIo* io = impl::imageIo();
        // The fatal ASSERT macros cannot be used in a constructor, so a missing module is recorded
        // here and the condition below tests io again before using it.
        EXPECT_NE(io, nullptr);
        impl::ImagePixels image;
        std::string error;
        if (!io || !io->readImage(path.c_str(), impl::PixelType::UInt8, image, error)) return;
        width = image.width;
        height = image.height;
        channels = image.channels;
        data = std::move(image.bytes);
    }
    // Assumes four channels and a position inside the image; neither is checked here, so callers
    // assert the channel count and size first.
    std::string at(int x, int y) const {
        const unsigned char* p = data.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return bytes({p[0], p[1], p[2], p[3]});
    }
};

// The file must hold red first whichever order the bitmap has, so with blue first write has to
// exchange the channels for the file without changing the bitmap.
TEST(Svg, WrittenPngsHoldRedGreenBlueAlphaInEitherByteOrder) {
    TempFolder folder;
    for (const bool bgr : {false, true}) {
        SCOPED_TRACE(bgr ? "red first" : "blue first");
        Svg svg;
        ASSERT_TRUE(svg.render(20, 10, kFourColumns, 0, bgr));
        const std::string path = folder / (bgr ? "rgb.png" : "bgr.png");
        ASSERT_TRUE(svg.write(path.c_str()));
        const PngPixels png(path);
        ASSERT_EQ(png.channels, 4);
        ASSERT_EQ(png.width, 20);
        ASSERT_EQ(png.height, 10);
        ASSERT_FALSE(png.data.empty());
        // The columns are 5 pixels wide at this size, so x = 2, 7, 12 and 17 each fall inside a
        // different one.
        EXPECT_EQ(png.at(2, 3), "255,0,0,255");
        EXPECT_EQ(png.at(7, 3), "0,255,0,255");
        EXPECT_EQ(png.at(12, 9), "0,0,255,255");
        // Straight colour written once: not divided by alpha a second time.
        const std::string half = png.at(17, 0);
        // The text up to the last comma is the three colour channels, compared exactly; the number
        // after it is alpha, which may be off by one.
        EXPECT_EQ(half.substr(0, half.rfind(',')), "255,0,0");
        EXPECT_NEAR(std::stoi(half.substr(half.rfind(',') + 1)), 128, 1);
        // Writing leaves the bitmap as it was.
        EXPECT_EQ(svg.bgr(), bgr);
        EXPECT_EQ(bytes(svg.getPixel(2, 3)), bgr ? "255,0,0,255" : "0,0,255,255");
    }
}

TEST(Svg, WriteAcceptsPngPathsOfADocumentThatRendered) {
    TempFolder folder;
    Svg svg;
    ASSERT_TRUE(svg.render(16, 16, kHalfRed));
    bool written = false;
    // The extension is matched without regard to letter case.
    std::string log = consoleOutputOf([&] { written = svg.write((folder / "x.PNG").c_str()); });
    EXPECT_TRUE(written);
    EXPECT_EQ(log, "");
    EXPECT_EQ(PngPixels(folder / "x.PNG").width, 16);

    // The second name contains ".png" but does not end in it, so only the last extension counts.
    for (const char* refused : {"x.jpg", "x.png.tif", "x"}) {
        SCOPED_TRACE(refused);
        log = consoleOutputOf([&] { written = svg.write((folder / refused).c_str()); });
        EXPECT_FALSE(written);
        EXPECT_THAT(log, HasSubstr("Svg::write currently supports writing to PNG only."));
    }
    // A writer that cannot open its file fails quietly.
    log = consoleOutputOf([&] { written = svg.write((folder / "none/x.png").c_str()); });
    // The folder "none" is never made, so the file cannot be created, and the return value is the
    // only sign of it.
    EXPECT_FALSE(written);
    EXPECT_EQ(log, "");

    // The path is acceptable this time; the refusal comes from the failed render, whose status the
    // message quotes.
    EXPECT_FALSE(svg.render(16, 16, "not svg"));
    log = consoleOutputOf([&] { written = svg.write((folder / "y.png").c_str()); });
    EXPECT_FALSE(written);
    EXPECT_THAT(log, HasSubstr("Svg::write cannot be called when ok()==false. [status: Failed "
                               "to parse the SVG text.]"));
}

// What the SVG converter of the same library draws at that size, each axis scaled on its own.
struct OracleCase {
    const char* name;
    const char* svg;
    int width, height;
};

TEST(Svg, DocumentsFillTheBitmapAsTheConverterScalesThem) {
    // The target shapes mostly differ from the documents' own, so the axes scale differently. For
    // example, 0.25in x 12pt is 18pt x 12pt, so at 24 x 24 the vertical scale is 1.5 times the
    // horizontal. In the 40 x 20 document the square view box covers x = 10 to 30, which at 30 x
    // 30 becomes 7.5 to 22.5 over the full height.
    const OracleCase cases[] = {
        {"own size in pixels, stretched",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
         R"(<circle cx="10" cy="10" r="8" fill="#c03"/><rect width="4" height="4"/></svg>)",
         40, 16},
        {"own size in another unit",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.25in" height="12pt">)"
         R"(<rect width="50%" height="50%" fill="#0a6"/></svg>)",
         24, 24},
        {"view box only",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 40">)"
         R"(<rect x="2" y="5" width="10" height="30" fill="#36c" opacity="0.6"/></svg>)",
         30, 30},
        {"percentages and a view box",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="5 5 10 10">)"
         R"(<rect x="5" y="5" width="5" height="8" fill="#f80"/></svg>)",
         25, 15},
        {"a view box kept in proportion inside the own size",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 10 10">)"
         R"(<rect width="10" height="10" fill="#909"/></svg>)",
         30, 30},
        {"neither size nor view box: the drawing's extent",
         R"(<svg xmlns="http://www.w3.org/2000/svg">)"
         R"(<rect x="5" y="5" width="20" height="40" fill="red"/></svg>)",
         20, 20},
    };
    TempFolder folder;
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / "in.svg";
        const std::string expected = folder / "expected.png";
        qm::testing::writeBytes(source, c.svg);
        const std::string command = std::string(VESSA_TEST_RSVG_CONVERT) + " -w " +
                                    std::to_string(c.width) + " -h " + std::to_string(c.height) +
                                    " -o " + expected + " " + source;
        // Stops the whole test when the converter fails: expected.png is reused by every case, so
        // a stale picture from the case before could be compared instead.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const PngPixels oracle(expected);
        ASSERT_EQ(oracle.width, c.width);
        ASSERT_EQ(oracle.height, c.height);
        ASSERT_EQ(oracle.channels, 4);

        Svg svg;
        // Drawn with red first because the PNG is read back that way, so index k means the same
        // channel on both sides.
        ASSERT_TRUE(svg.render(c.width, c.height, c.svg, 0, true)) << svg.status().buf();
        int mismatches = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const math::Rgba8 ours = svg.getPixel(x, y);
                const unsigned char* theirs = oracle.data.data() + (y * c.width + x) * 4;
                const unsigned char channels[] = {ours.r, ours.g, ours.b, ours.a};
                // A difference of 1 is allowed for rounding. The counter rises only for larger
                // differences, and the first five in each case are reported, so a wholly wrong
                // picture does not flood the log.
                for (int k = 0; k < 4; ++k)
                    if (std::abs(int(channels[k]) - int(theirs[k])) > 1 && mismatches++ < 5)
                        ADD_FAILURE()
                            << "pixel " << x << "," << y << ": ours " << bytes(ours) << ", theirs "
                            << bytes({theirs[0], theirs[1], theirs[2], theirs[3]});
            }
    }
}

TEST(Svg, DocumentsReadNothingOutsideTheirText) {
    TempFolder folder;
    Svg red;
    // The picture to refer to is made by Svg itself, so the test needs no image file of its own.
    ASSERT_TRUE(red.render(20, 20,
                           R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
                           R"(<rect width="20" height="20" fill="red"/></svg>)"));
    const std::string png = folder / "red.png";
    ASSERT_TRUE(red.write(png.c_str()));
    const std::string bytesOfPng = qm::testing::readBytes(png);
    const std::string inlined = std::string("data:image/png;base64,") +
                                base64Encode(bytesOfPng.data(), bytesOfPng.size()).buf();

    // The href goes into the attribute unescaped, so it must hold no quote or ampersand; base64
    // text has neither. The render has to succeed even when the image is not read: that leaves its
    // area empty and is no error.
    auto drawnWith = [](const std::string& href) {
        Svg svg;
        const std::string text =
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
            R"( width="20" height="20"><image width="20" height="20" xlink:href=")" +
            href + R"("/></svg>)";
        EXPECT_TRUE(svg.render(20, 20, text.c_str(), 0, true));
        return bytes(svg.getPixel(10, 10));
    };
    // The image itself draws when the document carries it ...
    EXPECT_EQ(drawnWith(inlined), "255,0,0,255");
    // ... but no file is read for it, by path or URL.
    EXPECT_EQ(drawnWith("file://" + png), "0,0,0,0");
    EXPECT_EQ(drawnWith(png), "0,0,0,0");
    EXPECT_EQ(drawnWith("red.png"), "0,0,0,0");
}

TEST(SvgConcurrency, DocumentsRenderOnSeveralThreadsAtOnce) {
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 20; ++round) {
                Svg svg;
                // Sides run from 12 to 3 * 7 + 12 + 19 = 52, all above the smallest side of 10, so
                // the bitmap must have exactly the side asked for.
                const int side = 12 + int(t) * 7 + round;
                if (!svg.render(side, side, kHalfRed, 0, true) || svg.xres() != side) return;
                // One pixel from the red left half and one from the empty right half, at opposite
                // corners.
                results[t] =
                    bytes(svg.getPixel(1, side - 1)) + " " + bytes(svg.getPixel(side - 1, 0));
            }
        });
    // Joining comes before the results are read, and a std::thread destroyed while joinable would
    // end the program.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& result : results) EXPECT_EQ(result, "255,0,0,255 0,0,0,0");
}

// New objects come with a count of 0 and the first handle brings it to 1. A count that began at 1
// would never return to 0 through handles alone.
TEST(Svg, FactoryAndRenderersHandTheCallerTheFirstReference) {
    interfaces::ISvg* made = impl_createSvg();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<impl::Svg*>(made)->refCount(), 0);
    EXPECT_EQ(made->xres(), 0);
    EXPECT_FALSE(made->ok());
    const Svg held(made);
    EXPECT_EQ(static_cast<impl::Svg*>(made)->refCount(), 1);

    interfaces::ISvg* rendered = impl::renderSvgText(kHalfRed, 12, 12, 0, false);
    EXPECT_EQ(static_cast<impl::Svg*>(rendered)->refCount(), 0);
    // The temporary handle takes the first reference, so the raw pointer is not used after this
    // statement.
    EXPECT_TRUE(Svg(rendered).ok());
}

}  // namespace
}  // namespace qm::vessa_sdk

/*
 * Checks loadImageLinear on real files, which the tests make in a temporary folder, mostly with
 * oiiotool, and load through a LoadedImageCache. A Load keeps what one call gave back, including a
 * counted use of the image. An entry leaves the cache with the last use of its image, so the
 * lifetime of the Loads in a test decides whether the next load comes from the cache or from the
 * file. Pixels are compared with samples taken from the file by separate helpers or with the
 * constants the file was made from, and log lines are caught with consoleOutputOf.
 */
#include "sdk/colour/image_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "corelib/log.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/color_config.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::TempFolder;
using vessa_sdk::impl::ImageDescription;
using vessa_sdk::testing::pngSamples;
using vessa_sdk::testing::runOiiotool;
using vessa_sdk::testing::srgbDecoded;
using vessa_sdk::testing::writeHeaderOnlyPng;

// How often `needle` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The return value and the three outputs of one loadImageLinear call. Its image reference is a use
// like any other: copying a Load adds one, and destroying the last holder takes the image out of
// the cache.
struct Load {
    bool loaded = false;
    ImageLoadStatus status = ImageLoadStatus::NotAFile;
    ImageTextureRef image;
    ImageDescription description;
};

// GoogleTest builds a new fixture for each test, so each starts with an empty cache. The record of
// reported errors is different: it lasts for the whole process and goes by path, so a test that
// expects an error line needs a path that has not failed before.
class ImageLoader : public ::testing::Test {
protected:
    // A file made by oiiotool: `arguments` describe the image, which goes to `name`.
    std::string make(const std::string& name, const std::string& arguments) {
        const std::string path = folder / name;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
        // run the test goes on with a path that may name nothing. The output option comes last
        // because oiiotool works from left to right and writes the image it has at that point.
        EXPECT_TRUE(runOiiotool(arguments + " -o " + path)) << arguments;
        return path;
    }
    // The path as the system resolves it, which the cache and the messages use.
    static std::string resolved(const std::string& path) {
        // canonical() throws when the path does not exist, so the file must have been made first.
        return std::filesystem::canonical(path).string();
    }

    // Each call fills a new Load, which holds no image beforehand. Tests of what happens to an
    // image already held, or of another cache, call loadImageLinear themselves.
    Load load(const std::string& path, bool toLinear) {
        Load result;
        result.loaded = loadImageLinear(cache, result.image, result.description, result.status,
                                        String(path.c_str()), toLinear);
        return result;
    }

    // A PNG of `name` that declares its size but holds a few bytes only.
    std::string headerOnlyPng(const std::string& name, int width, int height, int colourType) {
        // The type is PNG's own code, 0 for one grey channel and 2 for RGB. It decides the float
        // count that the loader weighs: 50000 x 50000 of type 2 gives 50000 * 50000 * 3 = 7.5 *
        // 10^9.
        const std::string path = folder / name;
        EXPECT_TRUE(writeHeaderOnlyPng(folder, path, width, height, colourType));
        return path;
    }

    // An EXR header whose one attribute states `stated` bytes in a file of a few dozen.
    std::string overstatedExr(const std::string& name, long stated) {
        const std::string path = folder / name;
        // The doubled backslashes reach Python as \0, the byte that ends the attribute's name and
        // its type. "<" packs without padding, so the file has 8 bytes for the two leading
        // integers, 15 for name and type, 4 for the stated size and 16 of value: 43 in all,
        // whatever size is stated.
        const std::string script =
            "import struct, sys\n"
            "open(sys.argv[1], 'wb').write(struct.pack('<II', 20000630, 2) +\n"
            "    b'capDate\\0string\\0' + struct.pack('<i', int(sys.argv[2])) + b'2026' * 4)\n";
        EXPECT_EQ(qm::testing::runPython(folder, script, path + " " + std::to_string(stated)), 0);
        return path;
    }

    TempFolder folder;
    // Must outlive the references it hands out, since a release goes back to the cache to remove
    // the entry. Loads are locals of the test bodies, which end before the fixture is destroyed.
    LoadedImageCache cache;
};

// Copies the samples in memory order, pixel by pixel. Widening a float to double is exact, so the
// values can be compared for equality as well as within a tolerance.
std::vector<double> samplesOf(const ImageTexture& image) {
    // The first factor is widened so that the product is taken in 64 bits.
    const uint64 count = uint64(image.width()) * image.height() * image.channels();
    return std::vector<double>(image.floats(), image.floats() + count);
}

// 1, 3 and 4 channels become one float, RGB and RGBA floats with the file's samples, alpha
// straight; other counts are refused.
TEST_F(ImageLoader, ChannelCountsGiveTheirLayouts) {
    // For the refused channel counts `format` has no meaning: the loop moves on before it is
    // compared.
    const struct {
        const char* name;
        const char* pattern;
        ImageLoadStatus status;
        ImageTextureFormat format;
    } cases[] = {
        {"one.png", "constant:color=0.6 4x2 1", ImageLoadStatus::Loaded, ImageTextureFormat::Float},
        {"two.png", "constant:color=0.2,0.4 4x2 2", ImageLoadStatus::UnsupportedChannels,
         ImageTextureFormat::Float},
        {"three.png", "fill:left=0.2,0.4,0.6:right=1,0.8,0 4x2 3", ImageLoadStatus::Loaded,
         ImageTextureFormat::Rgbf},
        {"four.png", "fill:left=0.2,0.4,0.6,0.4:right=0.8,0.6,0.4,1 4x2 4", ImageLoadStatus::Loaded,
         ImageTextureFormat::Rgbaf},
        {"five.exr", "constant:color=0.1,0.2,0.3,0.4,0.5 4x2 5",
         ImageLoadStatus::UnsupportedChannels, ImageTextureFormat::Float},
    };
    for (const auto& c : cases) {
        const bool png = std::string(c.name).ends_with(".png");
        const std::string path =
            make(c.name, std::string("--pattern ") + c.pattern + (png ? " -d uint8" : " -d float"));
        // Declared outside the lambda, so that it outlives the capture. The captured text is
        // dropped here, since the refused files log an error that this test does not look at.
        Load result;
        consoleOutputOf([&] { result = load(path, false); });
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.loaded, c.status == ImageLoadStatus::Loaded) << c.name;
        if (!result.loaded) {
            EXPECT_FALSE(result.image) << c.name;
            EXPECT_EQ(result.description.channels, 0) << "a failed load describes nothing";
            continue;
        }
        ASSERT_TRUE(result.image) << c.name;
        EXPECT_EQ(result.image->format, c.format) << c.name;
        EXPECT_EQ(result.image->width(), 4u);
        EXPECT_EQ(result.image->height(), 2u);
        // 4 x 2 is 8 pixels; with three 4-byte floats each that makes 8 * 12 = 96 bytes.
        EXPECT_EQ(result.image->bytes.size(), 8u * bytesPerPixel(c.format)) << c.name;
        // The EXR file never gets here, as its five channels are refused, so a PNG reader is
        // enough.
        const std::vector<double> expected = pngSamples(path, false);
        const std::vector<double> got = samplesOf(*result.image);
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-7) << c.name;
    }
}

// Both loads ask for the conversion, so path, modification time and conversion all agree. `first`
// has to stay alive between them: without a holder the entry would be gone and the second load
// would read the file.
TEST_F(ImageLoader, SecondLoadOfTheUnchangedFileSharesTheImage) {
    const std::string path = make("shared.png", "--pattern constant:color=0.2,0.4,0.6 4x2 3");
    const Load first = load(path, true);
    ASSERT_TRUE(first.loaded);
    EXPECT_EQ(first.status, ImageLoadStatus::Loaded);
    const Load second = load(path, true);
    ASSERT_TRUE(second.loaded);
    EXPECT_EQ(second.status, ImageLoadStatus::FromCache);
    EXPECT_EQ(second.image.get(), first.image.get());
    // One use each for `first` and `second`; the cache's own entry counts as none.
    EXPECT_EQ(first.image->useCount.load(), 2);
    EXPECT_EQ(second.description.width, 4);
    EXPECT_EQ(second.description.colorSpace, first.description.colorSpace);
    EXPECT_EQ(cache.entryCount(), 1u);

    // A holder that loads its own image again keeps one use.
    Load again = load(path, true);
    ASSERT_TRUE(loadImageLinear(cache, again.image, again.description, again.status,
                                String(path.c_str()), true));
    // `first`, `second` and `again` hold one use each. 4 would mean that the reload kept its
    // earlier use as well, 2 that it gave up one too many.
    EXPECT_EQ(first.image->useCount.load(), 3);
}

// The cache's key is the file the system finds: a link to it and a path through ".." share its
// image.
TEST_F(ImageLoader, LinksAndDottedPathsShareTheFilesImage) {
    const std::string path = make("real.png", "--pattern constant:color=0.2,0.4,0.6 4x2 3");
    // The folder has to exist, because the system resolves "sub/.." step by step and would not
    // find the file through a missing "sub".
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(path, folder / "link.png");
    const Load first = load(path, false);
    const Load linked = load(folder / "link.png", false);
    const Load dotted = load(folder / "sub/../real.png", false);
    ASSERT_TRUE(first.loaded && linked.loaded && dotted.loaded);
    EXPECT_EQ(linked.status, ImageLoadStatus::FromCache);
    EXPECT_EQ(dotted.status, ImageLoadStatus::FromCache);
    EXPECT_EQ(linked.image.get(), first.image.get());
    EXPECT_EQ(dotted.image.get(), first.image.get());
}

// A new modification time, down to the nanosecond, reads the file again; the earlier holder keeps
// the pixels it had.
TEST_F(ImageLoader, RewrittenFileIsReadAgainWhileTheFirstHolderKeepsItsPixels) {
    const std::string path = folder / "changing.png";
    // Sets access and modification time alike. The seconds are the same on each call, so the
    // nanoseconds alone tell the two versions of the file apart. An ASSERT that fails in here
    // leaves the lambda, not the test.
    const auto stamp = [&](long nanoseconds) {
        const timespec when{1700000000, nanoseconds};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    make("changing.png", "--pattern constant:color=0.2,0.2,0.2 4x2 3 -d uint8");
    stamp(1);
    const Load first = load(path, false);
    ASSERT_TRUE(first.loaded);

    // Writes over the same path, so the resolved path in the key stays equal and the new time is
    // what makes the lookup miss.
    make("changing.png", "--pattern constant:color=0.8,0.8,0.8 4x2 3 -d uint8");
    stamp(2);
    const Load second = load(path, false);
    ASSERT_TRUE(second.loaded);
    EXPECT_EQ(second.status, ImageLoadStatus::Loaded);
    EXPECT_NE(second.image.get(), first.image.get());
    // 0.2 is stored as code 51 and read back as 51 / 255 = 0.2, and 0.8 as 204 / 255, so the 8-bit
    // file loses nothing and the tolerance covers float rounding alone.
    EXPECT_NEAR(first.image->floats()[0], 0.2, 1e-7);
    EXPECT_NEAR(second.image->floats()[0], 0.8, 1e-7);
    // Its entry now names the other image, yet `first` keeps its use, and with it the pixels.
    EXPECT_EQ(first.image->useCount.load(), 1);
    EXPECT_EQ(cache.entryCount(), 1u) << "the entry now names the new image";

    const Load third = load(path, false);
    EXPECT_EQ(third.status, ImageLoadStatus::FromCache);
    EXPECT_EQ(third.image.get(), second.image.get());
}

TEST_F(ImageLoader, PathsThatNameNoFileGiveStatus2AndLogNothing) {
    const std::string held = make("held.png", "--pattern constant:color=0.5,0.5,0.5 2x2 3");
    std::filesystem::create_directory(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    for (const std::string& path :
         {folder / "folder.png", folder / "missing.png", std::string(), folder / "pipe.png"}) {
        // Each round first takes hold of a real image, so that the failing call has something to
        // release.
        Load result = load(held, false);
        ASSERT_TRUE(result.loaded);
        const std::string out = consoleOutputOf([&] {
            result.loaded = loadImageLinear(cache, result.image, result.description, result.status,
                                            String(path.c_str()), false);
        });
        EXPECT_FALSE(result.loaded) << path;
        EXPECT_EQ(result.status, ImageLoadStatus::NotAFile) << path;
        EXPECT_FALSE(result.image) << "a failed load releases what the caller held: " << path;
        EXPECT_EQ(out, "") << path;
    }
    // Each failing call gave up the sole use of held.png's image, and the entry went with it.
    EXPECT_EQ(cache.entryCount(), 0u);
}

// A broken file is said once however often it is loaded (each load separated by another line,
// which the log's repeat filter would otherwise hide), and gives no image.
TEST_F(ImageLoader, BrokenFilesAreLoggedOncePerPath) {
    // Noise hardly compresses, so cutting the file to half its size takes away pixel rows and not
    // just closing bytes.
    const std::string noise = make("noise.png", "--pattern noise:type=uniform 64x64 3 -d uint8");
    const std::string truncated = folder / "truncated.png";
    std::filesystem::copy_file(noise, truncated);
    std::filesystem::resize_file(truncated, std::filesystem::file_size(noise) / 2);
    qm::testing::writeBytes(folder / "text.png", "no image at all");
    const struct {
        std::string path;
        ImageLoadStatus status;
        std::string message;  // empty: the image library's own
    } cases[] = {
        {make("two.png", "--pattern constant:color=0.2,0.4 4x2 2 -d uint8"),
         ImageLoadStatus::UnsupportedChannels, "Unsupported 2-channel image."},
        {truncated, ImageLoadStatus::ReadFailed, ""},
        {folder / "text.png", ImageLoadStatus::ReadFailed, ""},
        // 2^32 floats wrap to none in 32 bits; 7.5 * 10^9 are past the limit.
        {headerOnlyPng("wrapping.png", 65536, 65536, 0), ImageLoadStatus::ReadFailed,
         "Image too large: 65536 x 65536."},
        {headerOnlyPng("huge.png", 50000, 50000, 2), ImageLoadStatus::ReadFailed,
         "Image too large: 50000 x 50000."},
        // The image library would allocate the stated size before finding the file short.
        {overstatedExr("overstated.exr", 1929379859), ImageLoadStatus::ReadFailed,
         "an attribute of the EXR header states 1929379859 bytes, more than the file holds"},
    };
    for (const auto& c : cases) {
        // The order matters. The first ten loads log one line; the next ten, with conversion, log
        // none, because reports are kept by path alone and not by the cache's key.
        for (const bool toLinear : {false, true}) {
            Load result;
            const std::string out = consoleOutputOf([&] {
                for (int i = 0; i < 10; ++i) {
                    result = load(c.path, toLinear);
                    logInfo("load %d", i);
                }
            });
            EXPECT_FALSE(result.loaded) << c.path;
            EXPECT_FALSE(result.image) << c.path;
            EXPECT_EQ(result.status, c.status) << c.path;
            EXPECT_EQ(occurrences(out, "OIIO error: "), toLinear ? 0u : 1u) << c.path << out;
            // The second round printed no error, so there is no path or text to look for.
            if (toLinear) continue;
            // The path in the message is the resolved one, which differs from c.path if the
            // temporary folder is reached through a link.
            EXPECT_EQ(occurrences(out, " [" + resolved(c.path) + "]"), 1u) << out;
            if (!c.message.empty())
                EXPECT_NE(out.find("OIIO error: " + c.message + " ["), std::string::npos) << out;
        }
    }
    // A failed load is never entered, so each of the repeats went back to the file.
    EXPECT_EQ(cache.entryCount(), 0u);
}

// The cache's own limit, lower here: refused before any pixel is read.
TEST_F(ImageLoader, ImagesBeyondTheCachesLimitAreRefused) {
    // The image has 4 * 2 * 3 = 24 floats and the limit is 23. A limit of 24 would let it through,
    // since the loader refuses only what exceeds the limit.
    LoadedImageCache small(LoadedImageCache::kBuckets, 4 * 2 * 3 - 1);
    const std::string path = make("limit.png", "--pattern constant:color=0.5,0.5,0.5 4x2 3");
    Load result;
    const std::string out = consoleOutputOf([&] {
        result.loaded = loadImageLinear(small, result.image, result.description, result.status,
                                        String(path.c_str()), false);
    });
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.status, ImageLoadStatus::ReadFailed);
    EXPECT_NE(out.find("OIIO error: Image too large: 4 x 2. ["), std::string::npos) << out;
    // The same path has just been reported as failed; that silences later messages but does not
    // keep another cache from loading it.
    EXPECT_TRUE(load(path, false).loaded) << "within the process's limit";
}

// The file's colour space decides: its attribute, or the space its name suggests; "linear" in
// any case is left alone, as is everything when nothing converts the space.
TEST_F(ImageLoader, ColourSpaceDecidesTheConversion) {
    // A file without a colour space attribute is judged by its whole path, folder included, so a
    // folder name that happens to hold a colour space would change the expected results below.
    if (!vessa_sdk::ColorConfig::parseColorSpace(String(folder.path().c_str()), false).isEmpty())
        GTEST_SKIP() << "the temporary folder's random name names a colour space";
    const std::string gradient = "--pattern fill:left=0.01,0.3,0.6:right=0.9,0.5,0.03 8x2 3";
    // `decoded` tells whether the samples should come out sRGB-decoded. The unknown space "Bogus"
    // is not decoded, logs its reason and still counts as a successful load.
    const struct {
        std::string path;
        bool decoded;
        std::string logged;
    } cases[] = {
        {make("srgb.png", gradient + " -d uint8"), true, ""},
        {make("linear.png", gradient + " -d uint8 --attrib oiio:ColorSpace Linear"), false, ""},
        {make("lower.png", gradient + " -d uint8 --attrib oiio:ColorSpace linear"), false, ""},
        {make("plain.tga", gradient + " -d uint8"), true, ""},
        {make("plain.tif", gradient + " -d float"), false, ""},
        {make("scene.exr", gradient + " -d float"), false, ""},
        {make("bogus.png", gradient + " -d uint8 --attrib oiio:ColorSpace Bogus"), false,
         "Cannot convert from 'Bogus' to 'linear'."},
    };
    for (const auto& c : cases) {
        // Stays alive during the converting load, which must still read the file, because the
        // conversion is part of the key.
        const Load raw = load(c.path, false);
        Load converted;
        const std::string out = consoleOutputOf([&] { converted = load(c.path, true); });
        ASSERT_TRUE(raw.loaded && converted.loaded) << c.path;
        EXPECT_EQ(converted.status, ImageLoadStatus::Loaded) << c.path;
        if (c.logged.empty())
            EXPECT_EQ(out, "") << c.path;
        else
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        const std::vector<double> before = samplesOf(*raw.image);
        const std::vector<double> after = samplesOf(*converted.image);
        ASSERT_EQ(after.size(), before.size());
        // One check serves both outcomes: a sample read as 0.5 must come out near 0.214 where the
        // file is decoded, and as 0.5 where it is left alone.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], c.decoded ? srgbDecoded(before[i]) : before[i], 1e-6)
                << c.path << " sample " << i;
    }
}

// sRGB codes, alpha among them, against IEC 61966-2-1 computed by numpy from the file's bytes.
TEST_F(ImageLoader, SrgbFilesDecodeAsNumpyDoes) {
    // The ramps cross the break of the sRGB curve at 0.04045: code 10 (10 / 255 = 0.0392) still
    // takes the linear piece, code 11 (0.0431) the power. The first pattern also varies alpha,
    // which the conversion must leave as it is.
    for (const std::string pattern :
         {"fill:topleft=0,0,0,1:topright=1,0.5,0.02,0.5:bottomleft=0.03,0.6,0.9,0:"
          "bottomright=1,1,1,1 16x16 4",
          "fill:top=0:bottom=1 4x64 1"}) {
        const std::string path = make("gradient.png", "--pattern " + pattern + " -d uint8");
        // Lives for one round, so its cache entry is gone before the next round makes another file
        // of the same name.
        const Load result = load(path, true);
        ASSERT_TRUE(result.loaded) << pattern;
        const std::vector<double> expected = pngSamples(path, true);
        const std::vector<double> got = samplesOf(*result.image);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-6) << pattern << " sample " << i;
        std::filesystem::remove(path);
    }
}

// The conversion is part of the key: a file texture's unconverted pixels and an environment's
// converted ones are two images, whichever is loaded first.
TEST_F(ImageLoader, UnconvertedAndConvertedLoadsAreTwoImages) {
    const std::string path =
        make("both.png", "--pattern fill:left=0.2,0.4,0.6:right=0.9,0.1,0.5 4x2 3 -d uint8");
    for (const bool firstConverted : {false, true}) {
        const Load first = load(path, firstConverted);
        const Load second = load(path, !firstConverted);
        ASSERT_TRUE(first.loaded && second.loaded);
        // Loaded, not FromCache, although path and time are those of `first`: the conversion flag
        // alone separates the two keys.
        EXPECT_EQ(second.status, ImageLoadStatus::Loaded);
        EXPECT_NE(second.image.get(), first.image.get());
        const Load converted = load(path, true);
        const Load raw = load(path, false);
        EXPECT_EQ(converted.status, ImageLoadStatus::FromCache);
        EXPECT_EQ(raw.status, ImageLoadStatus::FromCache);
        // Picks whichever of the two was loaded with conversion in this round.
        EXPECT_EQ(converted.image.get(), (firstConverted ? first : second).image.get());
        // Index 1 is the green sample of the first pixel; 0.4 there would decode to about 0.133.
        EXPECT_NEAR(converted.image->floats()[1], srgbDecoded(raw.image->floats()[1]), 1e-6);
        // Four Loads hold two images. All four end with the round, which empties the cache, so the
        // second round again reads the file for both.
        EXPECT_EQ(cache.entryCount(), 2u);
    }
    EXPECT_EQ(cache.entryCount(), 0u);
}

// Paths forced into one bucket: releasing an image's last use removes its entry alone, the
// bucket's last entry taking its place.
TEST_F(ImageLoader, ReleasingTheLastUseRemovesExactlyItsEntry) {
    // With a single bucket every path falls into bucket 0, whatever its hash.
    LoadedImageCache oneBucket(1);
    // Declared after the cache and so destroyed before it, also when an ASSERT leaves the test
    // early.
    std::vector<Load> loads(4);
    for (int i = 0; i < 4; ++i) {
        const std::string path = make("image" + std::to_string(i) + ".png",
                                      "--pattern constant:color=0.5,0.5,0.5 2x2 3");
        loads[i].loaded = loadImageLinear(oneBucket, loads[i].image, loads[i].description,
                                          loads[i].status, String(path.c_str()), false);
        ASSERT_TRUE(loads[i].loaded);
    }
    // Looks at the Load when called and gives null once its image is released, so the lists below
    // name images that are still held.
    const auto image = [&](int i) -> const ImageTexture* { return loads[i].image.get(); };
    EXPECT_EQ(oneBucket.bucketImages(0),
              (std::vector<const ImageTexture*>{image(0), image(1), image(2), image(3)}));

    // Copying the reference adds a use, so the release on the next line leaves one and must not
    // touch the bucket.
    ImageTextureRef second = loads[1].image;
    loads[1].image.release();
    EXPECT_EQ(oneBucket.bucketImages(0).size(), 4u) << "a use remains";
    second.release();
    // From 0, 1, 2, 3 the entry of image 1 goes and the last one, image 3, moves into its slot,
    // which gives 0, 3, 2.
    EXPECT_EQ(oneBucket.bucketImages(0),
              (std::vector<const ImageTexture*>{image(0), image(3), image(2)}));
    // Image 2 now sits in the last slot, so nothing has to move.
    loads[2].image.release();
    EXPECT_EQ(oneBucket.bucketImages(0), (std::vector<const ImageTexture*>{image(0), image(3)}));
    // The entry of image 3 moves again, to slot 0, and its own release must still find it there.
    loads[0].image.release();
    loads[3].image.release();
    EXPECT_EQ(oneBucket.entryCount(), 0u);
}

TEST_F(ImageLoader, DescriptionCarriesTheFilesAttributes) {
    // The 4 x 2 pixels lie at (2, 3) inside a display window of 10 x 8, so the two windows differ
    // and a mix-up between them would show.
    const std::string windowed =
        make("windowed.exr",
             "--pattern constant:color=0.5,0.5,0.5 4x2 3 --origin +2+3 --fullsize 10x8+0+0 "
             "--attrib Orientation 6");
    const std::string alpha = make("alpha.png", "--pattern constant:color=1,1,1,0.5 2x2 4");
    // Held, so that the second round finds both in the cache.
    std::vector<ImageTextureRef> held;
    // The second round reads no file: the same values must come from the description stored with
    // the cache entry.
    for (const bool cached : {false, true}) {
        const Load first = load(windowed, false);
        ASSERT_TRUE(first.loaded);
        EXPECT_EQ(first.status, cached ? ImageLoadStatus::FromCache : ImageLoadStatus::Loaded);
        const ImageDescription& d = first.description;
        // The size is that of the data window, the pixels held, not the 10 x 8 of the display
        // window.
        EXPECT_EQ(d.width, 4);
        EXPECT_EQ(d.height, 2);
        EXPECT_EQ(d.channels, 3);
        EXPECT_EQ(d.alphaChannel, -1);
        EXPECT_EQ(d.orientation, 6);
        EXPECT_EQ(d.colorSpace, "Linear");
        EXPECT_EQ(d.dataWindow.x, 2);
        EXPECT_EQ(d.dataWindow.y, 3);
        EXPECT_EQ(d.dataWindow.width, 4);
        EXPECT_EQ(d.displayWindow.width, 10);
        EXPECT_EQ(d.displayWindow.height, 8);
        const Load second = load(alpha, false);
        ASSERT_TRUE(second.loaded);
        // Counted from 0, so this is the fourth channel; the RGB file above gives -1.
        EXPECT_EQ(second.description.alphaChannel, 3);
        EXPECT_EQ(second.description.orientation, 0);
        EXPECT_EQ(second.description.colorSpace, "sRGB");
        // Takes its copies before `first` and `second` end with the round, so neither image drops
        // to 0 uses in between.
        held = {first.image, second.image};
    }
}

// A file of several parts passes the look at its headers and gives its first part.
TEST_F(ImageLoader, MultiPartExrGivesItsFirstPart) {
    // The second part has two channels, a count the loader refuses, so taking the wrong part would
    // fail the load outright.
    const std::string path = make("parts.exr",
                                  "--pattern constant:color=0.25,0.5,0.75 4x2 3 -d half "
                                  "--pattern constant:color=1,1 4x2 2 -d half --siappend");
    const Load result = load(path, false);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.image->format, ImageTextureFormat::Rgbf);
    std::vector<double> expected;
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {0.25, 0.5, 0.75});
    // Exact comparison works because 0.25, 0.5 and 0.75 have exact half and float values.
    EXPECT_EQ(samplesOf(*result.image), expected);
}

// Loading and converting raise exceptions (inexact powers at least); none reaches the caller.
TEST_F(ImageLoader, CallersFloatingPointFlagsSurviveALoad) {
    const std::string path =
        make("flags.png", "--pattern fill:left=0.1,0.3,0.7:right=0.6,0.2,0.9 16x4 3 -d uint8");
    // Making the file may have raised flags already, so they are cleared right before the load.
    std::feclearexcept(FE_ALL_EXCEPT);
    const Load result = load(path, true);
    // Read at once after the load, before other code can raise a flag of its own.
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace qm::vessa

// Height maps read from images that oiiotool made (checked against its own dump of them), and
// spectral noise against a numpy pipeline with a Python PCG32.
#include "core/image/height_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "core/testing/oracle_test_support.h"
#include "corelib/test_support.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using vessa_sdk::testing::dumpedImage;
using vessa_sdk::testing::DumpedImage;
using vessa_sdk::testing::runOiiotool;
using vessa_sdk::testing::writeHeaderOnlyPng;

// As bounds of a range both are read as 0, by load and by the noise alike; as a size of the noise
// they are refused.
constexpr float kNanBound = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfiniteBound = std::numeric_limits<float>::infinity();

// The file must be complete and closed before the call, as the script reads it in another process.
// Callers take a result of 0 as agreement.
int heightMapOracle(const std::string& mode, const std::string& file) {
    return qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "height_map_oracle.py", mode + " " + file);
}

// Compares the bits, so 0 and -0 would differ. The sizes are compared first: memcmp reads as many
// floats from b as a holds.
bool sameHeights(const HeightMap& a, const HeightMap& b) {
    return a.heights.size() == b.heights.size() &&
           std::memcmp(a.heights.data, b.heights.data, a.heights.elementCount() * 4) == 0;
}

// Each test runs in its own fixture and so in its own folder, which lets tests choose file names
// without regard to one another.
class HeightMapLoad : public ::testing::Test {
protected:
    // An image that oiiotool writes at `name` from `arguments`.
    std::string make(const std::string& name, const std::string& arguments) {
        // A function that returns a value can't use ASSERT_TRUE, so a failed oiiotool run is
        // recorded here and the test goes on to fail at the load as well.
        const std::string path = folder / name;
        EXPECT_TRUE(runOiiotool(arguments + " -o " + path)) << arguments;
        return path;
    }
    // Checks on each call that a reason is given exactly when the load fails, so the tests that
    // use it need not look at the error themselves.
    static bool load(HeightMap& map, const std::string& path, bool remap, float low = 0,
                     float high = 1) {
        String error;
        const bool loaded = map.load(String(path.c_str()), low, high, remap, error);
        EXPECT_EQ(loaded, error.isEmpty()) << error.buf();
        return loaded;
    }

    TempFolder folder;
};

TEST_F(HeightMapLoad, HeightsAreTheMeansOfTheFirstThreeChannels) {
    // The texels differ within each image, so that swapped rows or columns, or a wrong stride
    // between texels, would show. The first pattern also leaves [0, 1] on both sides, which must
    // survive a load without remapping.
    const struct {
        const char* name;
        const char* pattern;
    } cases[] = {
        {"one.exr", "fill:topleft=0.1:topright=0.7:bottomleft=1.3:bottomright=-0.4 3x2 1"},
        {"two.exr", "fill:left=0.2,0.9:right=0.6,0.1 3x2 2"},
        {"three.exr", "fill:top=0.2,0.4,0.9:bottom=1,0.5,0 3x2 3"},
        // The fourth channel (alpha) counts for nothing.
        {"four.exr", "fill:left=0.2,0.4,0.6,0.9:right=1,0.8,0,0.1 3x2 4"},
        {"grey.png", "fill:left=0.2:right=0.8 3x2 1"},
    };
    // The expected heights come from the dump of the written file and not from the pattern, so
    // neither oiiotool's interpolation nor its rounding to 8 bits enters the comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            make(c.name, std::string("--pattern ") + c.pattern +
                             (std::strstr(c.name, ".exr") ? " -d float" : " -d uint8"));
        const DumpedImage dump = dumpedImage(path);
        // The loop below indexes up to 6 x channels samples, so a short dump has to stop the test
        // here.
        ASSERT_EQ(dump.samples.size(), uint64(dump.width * dump.height * dump.channels));
        HeightMap map;
        ASSERT_TRUE(load(map, path, false));
        ASSERT_EQ(map.heights.size(), math::Vec2u(3, 2));
        EXPECT_EQ(map.worldSize, math::Vec2f(3, 2));
        EXPECT_FALSE(map.procedural);
        // For left texels of 0.2, 0.4, 0.6 and 0.9 the mean is 1.2 / 3 = 0.4; counting the fourth
        // channel would give 2.1 / 4 = 0.525.
        const int used = std::min(dump.channels, 3);
        for (int k = 0; k < 6; ++k) {
            double sum = 0;
            // 8-bit files dump their codes.
            const double unit = std::strstr(c.name, ".png") ? 255 : 1;
            // A grey of 0.2 is stored as code 51, and 51 / 255 gives 0.2 again. EXR samples are
            // dumped as they are and divided by 1.
            for (int channel = 0; channel < used; ++channel)
                sum += dump.samples[size_t(k * dump.channels + channel)] / unit;
            EXPECT_NEAR(map.heights.data[k], sum / used, 2e-6) << k;
        }
    }
}

TEST_F(HeightMapLoad, RemappingClampsThenPlacesInTheRange) {
    // A height is low + (high - low) x value, the value clamped first: 0.5 in 1 .. 3 gives 2, and
    // 1.7 counts as 1 and gives 3. A reversed range is kept, so 0.25 in 3 .. 1 gives 3 - 0.5 =
    // 2.5. Non-finite bounds become 0: 2 .. infinity is 2 .. 0 and gives 1 at 0.5. The last two
    // rows span 6e38, more than a float holds, and pass only because the span is taken in double.
    const struct {
        float value, low, high, expected;
    } cases[] = {
        {0.5f, 1, 3, 2},
        {1.7f, 1, 3, 3},
        {-0.25f, 1, 3, 1},
        {0.25f, 3, 1, 2.5f},
        {0.5f, kNanBound, 3, 1.5f},
        {0.5f, 2, kInfiniteBound, 1},
        {1, -3e38f, 3e38f, 3e38f},
        {0, -3e38f, 3e38f, -3e38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in " << c.low << " .. " << c.high);
        const std::string path =
            make("constant.exr",
                 "--pattern constant:color=" + std::to_string(c.value) + " 2x2 1 -d float");
        HeightMap map;
        ASSERT_TRUE(load(map, path, true, c.low, c.high));
        for (uint64 k = 0; k < map.heights.elementCount(); ++k)
            EXPECT_FLOAT_EQ(map.heights.data[k], c.expected) << k;
    }
}

TEST_F(HeightMapLoad, NonFiniteMeansReadAsZero) {
    // The product 1e60 is past the largest float, about 3.4e38, so the first image holds infinity.
    // Subtracting it from itself gives NaN in the second. In the third a single infinite channel
    // spoils the mean of three.
    const char* const images[] = {
        "--pattern constant:color=1e30 2x1 1 --mulc 1e30",
        "--pattern constant:color=1e30 2x1 1 --mulc 1e30 --dup --sub",
        "--pattern constant:color=1e30,0.5,0.5 2x1 3 --mulc 1e30,1,1",
    };
    for (const char* image : images) {
        SCOPED_TRACE(image);
        const std::string path = make("odd.exr", std::string(image) + " -d float");
        // With remapping the mean must become 0 before the clamp: that gives the lower bound 1,
        // whereas an infinity clamped to 1 would give 3.
        for (const bool remap : {false, true}) {
            HeightMap map;
            ASSERT_TRUE(load(map, path, remap, 1, 3));
            for (uint64 k = 0; k < map.heights.elementCount(); ++k)
                EXPECT_EQ(map.heights.data[k], remap ? 1 : 0);
        }
    }
}

TEST_F(HeightMapLoad, ADataWindowAwayFromTheOriginReadsItsOwnSize) {
    // The window covers 5 x 3 pixels from (7, 4), so a size measured from the origin would come
    // out as 12 x 7.
    const std::string path =
        make("window.exr", "--pattern constant:color=0.25 5x3 1 --origin +7+4 -d float");
    HeightMap map;
    ASSERT_TRUE(load(map, path, false));
    EXPECT_EQ(map.heights.size(), math::Vec2u(5, 3));
    EXPECT_EQ(map.worldSize, math::Vec2f(5, 3));
    for (uint64 k = 0; k < 15; ++k) EXPECT_EQ(map.heights.data[k], 0.25f) << k;
}

// Every refusal gives its reason and leaves the map as it was: a loaded one, and a new one.
TEST_F(HeightMapLoad, RefusedFilesLeaveTheMapAsItWas) {
    // Its extent of 2 x 2 and its height of 0.3 differ from a new map's 100 x 100 and no heights,
    // so a reset would be noticed as well as an overwrite.
    const std::string kept = make("kept.exr", "--pattern constant:color=0.3 2x2 1 -d float");
    const std::string truncated = make("truncated.png", "--pattern checker 64x64 3 -d uint8");
    // A PNG starts with its header, so half of the file still tells its size and the failure is
    // left to the reading of the pixels.
    std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 2);
    const std::string text = folder / "text.png";
    qm::testing::writeBytes(text, "not an image\n");
    const std::string fifo = folder / "fifo.png";
    // Opening a pipe for reading waits for a writer, and none comes here: the test would hang if
    // load opened the file before looking at its type.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder / "huge.png", largest = folder / "largest.png",
                      over = folder / "over.png";
    // One column too many: 16385 x 16384 is 2^28 + 16384 texels. With only a header in the file,
    // the refusal has to come from the stated size, before any pixel is read.
    ASSERT_TRUE(writeHeaderOnlyPng(folder, huge, 16385, 16384, 0));
    // 64 x 64 = 4096 equals the limit given below and passes the size check, while 65 x 64 = 4160
    // does not.
    ASSERT_TRUE(writeHeaderOnlyPng(folder, largest, 64, 64, 0));
    ASSERT_TRUE(writeHeaderOnlyPng(folder, over, 65, 64, 0));
    const struct {
        std::string path;
        const char* reason;  // a part of the reason; empty: the reader's own
        uint64 limit = HeightMap::kMaxSamples;
    } cases[] = {
        {make("five.exr", "--pattern constant:color=0.1,0.2,0.3,0.4,0.5 2x2 5 -d float"),
         "Unsupported 5-channel image."},
        {truncated, ""},
        {text, ""},
        {huge, "Image too large: 16385 x 16384."},
        // At the limit the size is allowed, and the missing pixels are what fails.
        {largest, "", 64 * 64},
        {over, "Image too large: 65 x 64.", 64 * 64},
        {folder / "missing.png", "no such file"},
        {folder.path(), "not a regular file"},
        {fifo, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool fresh : {false, true}) {
            HeightMap map;
            if (!fresh) ASSERT_TRUE(load(map, kept, false));
            String error;
            // load reports only through its error argument, so the console is captured to see that
            // nothing is logged as an error.
            const std::string log = qm::testing::consoleOutputOf([&] {
                EXPECT_FALSE(map.load(String(c.path.c_str()), 1, 2, true, error, c.limit));
            });
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
            EXPECT_FALSE(error.isEmpty());
            EXPECT_NE(std::string(error.buf()).find(c.reason), std::string::npos) << error.buf();
            if (c.path == largest)
                EXPECT_EQ(std::string(error.buf()).find("Image too large"), std::string::npos)
                    << error.buf();
            EXPECT_EQ(map.heights.size(), fresh ? math::Vec2u(0, 0) : math::Vec2u(2, 2));
            EXPECT_EQ(map.worldSize, fresh ? math::Vec2f(100, 100) : math::Vec2f(2, 2));
            // A new map has no elements, so this loop checks the heights of the kept map alone.
            for (uint64 k = 0; k < map.heights.elementCount(); ++k)
                EXPECT_EQ(map.heights.data[k], 0.3f);
        }
    }
}

// ---- Spectral noise ----

TEST(HeightMapNoise, TheSameSeedAndSizeGiveTheSameMapAndOtherSeedsDiffer) {
    HeightMap first, again, other;
    ASSERT_TRUE(first.generateSpectralNoise(64, 32, 1, 0, 1, 2, 1.5f));
    ASSERT_TRUE(again.generateSpectralNoise(64, 32, 1, 0, 1, 2, 1.5f));
    ASSERT_TRUE(other.generateSpectralNoise(64, 32, 2, 0, 1, 2, 1.5f));
    EXPECT_TRUE(first.procedural);
    EXPECT_EQ(first.heights.size(), math::Vec2u(64, 32));
    // Noise says nothing of the extent.
    EXPECT_EQ(first.worldSize, math::Vec2f(100, 100));
    EXPECT_TRUE(sameHeights(first, again));
    // Two streams may agree at a few samples by chance, so not all need to differ: more than 1843
    // of the 2048 are enough.
    uint64 differing = 0;
    for (uint64 k = 0; k < first.heights.elementCount(); ++k)
        differing += first.heights.data[k] != other.heights.data[k];
    EXPECT_GT(differing, first.heights.elementCount() * 9 / 10);
}

TEST(HeightMapNoise, BoundsPlaceTheMagnitudes) {
    HeightMap reference;
    ASSERT_TRUE(reference.generateSpectralNoise(32, 32, 5, 0, 0.5f, 1, 1));
    // Equal bounds leave a span of 0, so every height is the lower bound whatever the noise. A NaN
    // lower bound becomes 0, which repeats the reference's range of 0 to 0.5 and must give the
    // same bits. Two infinite bounds become 0 and 0.
    const struct {
        float low, high;
        bool likeReference;  // else every height is `low` made finite
    } cases[] = {
        {0.25f, 0.25f, false},
        {-2, -2, false},
        {kNanBound, 0.5f, true},
        {kInfiniteBound, kInfiniteBound, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << " .. " << c.high);
        HeightMap map;
        ASSERT_TRUE(map.generateSpectralNoise(32, 32, 5, c.low, c.high, 1, 1));
        if (c.likeReference) {
            EXPECT_TRUE(sameHeights(map, reference));
            continue;
        }
        const float expected = std::isfinite(c.low) ? c.low : 0;
        for (uint64 k = 0; k < map.heights.elementCount(); ++k)
            ASSERT_EQ(map.heights.data[k], expected) << k;
    }
}

TEST(HeightMapNoise, WhiteNoiseIsTheReferencePcg32) {
    TempFolder folder;
    // The seed selects the PCG32 stream; 0 and 0xFFFFFFFF are the ends of its range.
    for (const uint32 seed : {0u, 54u, 120087u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        Vector2d<Complex> samples;
        ASSERT_TRUE(samples.resize({16, 8}));
        spectral_noise::fillWhiteNoise(samples, seed);
        // The real parts are gathered from between the imaginary ones, as the script is given
        // plain floats.
        float real[16 * 8];
        for (uint64 k = 0; k < samples.elementCount(); ++k) {
            real[k] = samples.data[k].re;
            EXPECT_EQ(samples.data[k].im, 0);
        }
        const std::string file = folder / "white.bin";
        BinaryWriter out(file);
        // The order of the fields is an agreement with the script: width, height, seed, then the
        // samples row by row. A change here needs the same change there.
        out.put(uint32(16)).put(uint32(8)).put(seed).put(real, 16 * 8);
        ASSERT_TRUE(out.close());
        EXPECT_EQ(heightMapOracle("white", file), 0);
    }
}

TEST(HeightMapNoise, MatchesTheNumpyPipeline) {
    TempFolder folder;
    // Wide, tall and square maps would show exchanged axes. The last case has a side of 1, which
    // is a power of two too: its transform along x has a single sample and the weight's centre
    // lies at x = 0.
    const struct {
        uint32 w, h, seed;
        float low, high, size, aspect;
    } cases[] = {
        {64, 32, 7, 0.5f, 2, 2, 1.5f},
        {32, 64, 120087, 0, 0.01f, 4, 0.5f},
        {128, 128, 3, -1, 1, 8, 1},
        {1, 16, 9, 0, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        HeightMap map;
        ASSERT_TRUE(map.generateSpectralNoise(c.w, c.h, c.seed, c.low, c.high, c.size, c.aspect));
        const std::string file = folder / "noise.bin";
        BinaryWriter out(file);
        // The script needs all the arguments to compute the map anew, so they come before the
        // heights, in the order of the call.
        out.put(c.w).put(c.h).put(c.seed).put(c.low).put(c.high).put(c.size).put(c.aspect);
        out.put(map.heights.data, map.heights.elementCount());
        ASSERT_TRUE(out.close());
        EXPECT_EQ(heightMapOracle("noise", file), 0);
    }
}

// The weight's deviations along the two axes, from its values on a spectrum of ones: the
// spectrum of the noise is shaped by them.
TEST(HeightMapNoise, TheWeightSpreadsBySizeAndAspect) {
    TempFolder folder;
    Vector2d<Complex> spectrum;
    ASSERT_TRUE(spectrum.resize({128, 256}));
    // Weighting a one leaves the weight itself, so the spectrum afterwards is a table of the
    // Gaussian's values.
    std::fill_n(spectrum.data, spectrum.elementCount(), Complex{1, 0});
    Gaussian2d weight;
    // Size 2 gives a variance of 9 x 2 x 2 = 36 along x, and aspect 1.5 makes it 54 along y:
    // deviations of 6 and about 7.35 about (64, 128).
    ASSERT_TRUE(spectral_noise::makeWeight(weight, spectrum.size(), 2, 1.5f));
    spectral_noise::weightSpectrum(spectrum, weight);
    std::vector<float> values;
    for (uint64 k = 0; k < spectrum.elementCount(); ++k) {
        values.push_back(spectrum.data[k].re);
        EXPECT_EQ(spectrum.data[k].im, 0);
    }
    const std::string file = folder / "weight.bin";
    BinaryWriter out(file);
    // These numbers repeat the sides, size and aspect used above and have to be changed together
    // with them.
    out.put(uint32(128)).put(uint32(256)).put(2.0f).put(1.5f).put(values.data(), values.size());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(heightMapOracle("weight", file), 0);
}

TEST(HeightMapNoise, RefusedArgumentsLeaveTheMapAsItWas) {
    HeightMap map;
    ASSERT_TRUE(map.generateSpectralNoise(8, 8, 1, 0, 1, 1, 1));
    // A second map from the same arguments serves as the copy to compare with, since equal seeds
    // give equal heights.
    HeightMap before;
    ASSERT_TRUE(before.generateSpectralNoise(8, 8, 1, 0, 1, 1, 1));
    // Each row passes the checks that come before the one it is meant for: 32768 x 16384 has sides
    // of powers of two but 2^29 samples, twice the limit. An aspect of -1 gives a variance of -9
    // along y, and the square of 1e-30 underflows to 0 in float, as if the size were 0.
    const struct {
        uint32 w, h;
        float size, aspect;
        const char* message;
    } cases[] = {
        {1000, 1024, 1, 1,
         "Spectral noise of 1000 x 1024 samples: the sides must be powers of two."},
        {1024, 0, 1, 1, "Spectral noise of 1024 x 0 samples: the sides must be powers of two."},
        {32768, 16384, 1, 1, "Image too large: 32768 x 16384."},
        {8, 8, 0, 1, "Spectral noise of size 0 and aspect 1: no Gaussian has these deviations."},
        {8, 8, 1, -1, "Spectral noise of size 1 and aspect -1: no Gaussian"},
        {8, 8, kNanBound, 1, "Spectral noise of size nan and aspect 1: no Gaussian"},
        {8, 8, kInfiniteBound, 1, "Spectral noise of size inf and aspect 1: no Gaussian"},
        {8, 8, 1e-30f, 1, "Spectral noise of size 1e-30 and aspect 1: no Gaussian"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Seed 2 instead of the map's 1, so that heights written by a refused call would differ
        // from those kept.
        const std::string log = qm::testing::consoleOutputOf(
            [&] { EXPECT_FALSE(map.generateSpectralNoise(c.w, c.h, 2, 0, 1, c.size, c.aspect)); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The first and the last match are at the same place only when the word does not occur
        // twice.
        EXPECT_EQ(log.find("ERROR"), log.rfind("ERROR")) << "one line: " << log;
        EXPECT_TRUE(sameHeights(map, before));
        EXPECT_TRUE(map.procedural);
    }
}

}  // namespace
}  // namespace qm::vessa

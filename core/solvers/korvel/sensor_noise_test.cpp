#include "core/solvers/korvel/sensor_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/sampling/colour_appearance.h"
#include "core/solvers/korvel/sort_eight.h"
#include "core/testing/korvel_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa::korvel::cpu::guiding {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using vessa::testing::IdentityToneMap;

constexpr uint8 state(uint32 level, uint32 count) {
    return SensorNoise::stateOf(level, count);
}

// A tracker over a W x H image with its inputs: every pixel grey, sampled 8 times, with equal
// batch means (so converged) unless a test says otherwise.
struct Tracker {
    RegionPool pool;
    SensorNoise noise;
    Vector<uint32> alive;
    ImageFloat3 colour;
    ImageFloat batches[8];
    Vector2d<uint32> counts;
    IdentityToneMap identity;

    explicit Tracker(math::Vec2u size, math::Vec2u origin = {}, math::Vec2u region = {},
                     uint32 workers = 2) {
        if (region.x == 0) region = size;
        pool.start(workers);
        EXPECT_TRUE(noise.reset(size, origin, region));
        noise.maxSamples = 1u << 30;
        noise.levelThreshold = SensorNoise::threshold(6);
        EXPECT_TRUE(colour.resize(size) && counts.resize(size));
        std::fill_n(colour.data, colour.elementCount(), math::Vec3f(0.3f, 0.3f, 0.3f));
        std::fill_n(counts.data, counts.elementCount(), 8u);
        for (ImageFloat& batch : batches) EXPECT_TRUE(batch.createZero({size.x * 2, size.y * 2}));
        for (uint32 y = 0; y < region.y; ++y)
            for (uint32 x = 0; x < region.x; ++x) {
                *alive.push_back() = (origin.y + y) * size.x + origin.x + x;
                setMeans(origin.x + x, origin.y + y,
                         {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
            }
    }

    // Batch sums that give these means over the pixel's count, in one sub-pixel of each batch.
    void setMeans(uint32 x, uint32 y, const std::vector<float>& means) {
        const float n = float(counts.at(x, y));
        for (uint32 k = 0; k < 8; ++k) {
            batches[k].at(2 * x, 2 * y) = means[k] * n / 8;
            batches[k].at(2 * x + 1, 2 * y) = 0;
            batches[k].at(2 * x, 2 * y + 1) = 0;
            batches[k].at(2 * x + 1, 2 * y + 1) = 0;
        }
    }
    void setNoisy(uint32 x, uint32 y) { setMeans(x, y, {0.01f, 1, 0.01f, 1, 0.01f, 1, 0.01f, 1}); }

    uint8& at(uint32 x, uint32 y) { return noise.levels.at(x, y); }
    void setAll(uint8 value) { std::fill_n(noise.levels.data, noise.levels.elementCount(), value); }
    bool update() { return noise.update(pool, alive, colour, batches, counts, identity, 1.0f); }
    bool isAlive(uint32 pixel) const {
        return std::find(alive.begin(), alive.end(), pixel) != alive.end();
    }
};

TEST(SensorNoise, ThresholdsFollowTheirPowerLaw) {
    EXPECT_FLOAT_EQ(SensorNoise::threshold(0), 0.11f);
    EXPECT_NEAR(SensorNoise::threshold(6), 0.2393f, 1e-4f);
    EXPECT_NEAR(SensorNoise::threshold(10), 0.4756f, 1e-4f);
    EXPECT_NEAR(SensorNoise::threshold(15), 0.7998f, 1e-4f);
    Tracker t({1, 1});
    for (uint32 p = 0; p < 16; ++p) EXPECT_EQ(t.noise.thresholds[p], SensorNoise::threshold(p));
}

// The network against std::sort on every input of 0s and 1s (which proves a sorting network)
// and on values with ties.
TEST(SensorNoise, EightValueNetworkSorts) {
    for (uint32 bits = 0; bits < 256; ++bits) {
        float v[8], want[8];
        for (int i = 0; i < 8; ++i) want[i] = v[i] = float((bits >> i) & 1);
        sortEight(v);
        std::sort(want, want + 8);
        ASSERT_TRUE(std::equal(v, v + 8, want)) << bits;
    }
    float v[8] = {3, -1, 3, 0.5f, -7, 2, 2, 9};
    sortEight(v);
    EXPECT_TRUE(std::is_sorted(v, v + 8));
    EXPECT_EQ(v[0], -7);
    EXPECT_EQ(v[7], 9);
}

TEST(SensorNoise, EqualBatchMeansHaveNoNoiseAndConverge) {
    IdentityToneMap identity;
    const float means[8] = {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
    EXPECT_EQ(SensorNoise::pixelNoise(means, {0.4f, 0.4f, 0.4f}, identity, 1.0f), 0.0f);
    Tracker t({1, 1});
    ASSERT_TRUE(t.update());
    EXPECT_EQ(t.noise.noisyCount, 0u);
    EXPECT_EQ(t.noise.meanNoise, 0.0f);
    EXPECT_EQ(t.at(0, 0), state(0, 1));
}

// A pixel converging on every update between two noisy neighbours: counts 1 to 7, then level 1
// with count 1, where the neighbours hold it.
TEST(SensorNoise, EightConvergedUpdatesLiftAPixelToLevelOne) {
    Tracker t({3, 1});
    t.setNoisy(0, 0);
    t.setNoisy(2, 0);
    for (uint32 update = 1; update <= 7; ++update) {
        ASSERT_TRUE(t.update());
        EXPECT_EQ(t.at(1, 0), state(0, update)) << update;
    }
    ASSERT_TRUE(t.update());
    EXPECT_EQ(t.at(1, 0), state(1, 1));
    EXPECT_EQ(t.at(0, 0), 0);
    EXPECT_EQ(t.noise.noisyCount, 2u);
    EXPECT_EQ(t.noise.noisySamples, 16u);
    EXPECT_GT(t.noise.meanNoise, t.noise.levelThreshold);
    EXPECT_EQ(t.noise.updateCount, 8u);
}

// Whatever its noise, a pixel at the sample limit counts as converged.
TEST(SensorNoise, ThePixelAtTheSampleLimitConverges) {
    Tracker t({1, 1});
    t.setNoisy(0, 0);
    t.noise.maxSamples = 8;
    ASSERT_TRUE(t.update());
    EXPECT_EQ(t.at(0, 0), state(0, 1));
    EXPECT_EQ(t.noise.noisyCount, 0u);
}

// The centre of a 3 x 3 image at level 5: parked when every neighbour counts 5 or 6 (parked);
// dropped to level 1 by a noisy neighbour, which then wakes its parked neighbours.
TEST(SensorNoise, ParksAConvergedNeighbourhoodAndWakesItWhenANeighbourTurnsNoisy) {
    Tracker t({3, 3});
    t.setAll(SensorNoise::kParked);
    t.at(1, 1) = state(5, 5);
    t.at(2, 1) = state(5, 5);
    t.alive.release();
    *t.alive.push_back() = 4;  // the centre
    *t.alive.push_back() = 5;  // (2, 1)
    ASSERT_TRUE(t.update());
    EXPECT_TRUE(t.alive.empty());
    EXPECT_EQ(t.at(1, 1), SensorNoise::kParked);
    EXPECT_EQ(t.at(2, 1), SensorNoise::kParked);

    // Back to alive: (2, 1) turns noisy.
    t.at(1, 1) = state(5, 5);
    t.at(2, 1) = state(5, 5);
    *t.alive.push_back() = 4;
    *t.alive.push_back() = 5;
    t.setNoisy(2, 1);
    ASSERT_TRUE(t.update());
    EXPECT_EQ(t.at(2, 1), 0);
    EXPECT_EQ(t.at(1, 1), state(1, 5));
    // Every parked neighbour of the centre is woken at level 5, count 5, and sampled again.
    for (uint32 pixel : {0u, 1u, 2u, 3u, 6u, 7u, 8u}) {
        EXPECT_EQ(t.noise.levels.data[pixel], SensorNoise::kWoken) << pixel;
        EXPECT_TRUE(t.isAlive(pixel)) << pixel;
    }
    EXPECT_EQ(t.alive.size(), 9u);
}

// A region of 2 x 2 inside a 4 x 4 image whose other pixels are noisy (level 0): its border
// pixels weigh only their neighbours inside the region, so all four park.
TEST(SensorNoise, BorderPixelsWeighOnlyNeighboursInTheRegion) {
    Tracker t({4, 4}, {1, 1}, {2, 2});
    t.setAll(0);
    for (uint32 pixel : t.alive) t.noise.levels.data[pixel] = state(5, 5);
    ASSERT_TRUE(t.update());
    EXPECT_TRUE(t.alive.empty());
    for (uint32 pixel : {5u, 6u, 9u, 10u})
        EXPECT_EQ(t.noise.levels.data[pixel], SensorNoise::kParked) << pixel;
    EXPECT_EQ(t.at(0, 0), 0);
}

// Level by level: a pixel rises one level per update while its neighbours keep pace.
TEST(SensorNoise, TrustedPixelsRiseOneLevelPerUpdate) {
    Tracker t({3, 3});
    t.setAll(state(1, 1));
    for (uint32 level = 2; level <= 5; ++level) {
        ASSERT_TRUE(t.update());
        EXPECT_EQ(t.at(1, 1), state(level, level - 1)) << level;
    }
    ASSERT_TRUE(t.update());  // all at level 5 with count 5: the whole image parks
    EXPECT_TRUE(t.alive.empty());
}

// 5000 pixels ready to park: 4096 are parked in one update, the rest stay alive, and the alive
// list, changed by far more than one entry in 64, is re-sorted into Morton order with every
// remaining pixel once.
TEST(SensorNoise, ParksAtMost4096PixelsPerUpdate) {
    Tracker t({100, 50});
    t.setAll(state(5, 5));
    ASSERT_TRUE(t.update());
    ASSERT_EQ(t.alive.size(), 5000u - 4096u);
    const std::set<uint32> left(t.alive.begin(), t.alive.end());
    EXPECT_EQ(left.size(), t.alive.size());
    uint32 parked = 0;
    for (uint32 pixel = 0; pixel < 5000; ++pixel) {
        const bool isParked = t.noise.levels.data[pixel] == SensorNoise::kParked;
        parked += isParked;
        EXPECT_NE(isParked, left.count(pixel) == 1) << pixel;
    }
    EXPECT_EQ(parked, 4096u);
    EXPECT_EQ(t.noise.listChanges, 0u);
    // The rest park on the next update.
    ASSERT_TRUE(t.update());
    EXPECT_TRUE(t.alive.empty());
}

uint32 mortonOf(uint32 pixel, uint32 width) {
    uint32 code = 0;
    for (uint32 bit = 0; bit < 16; ++bit) {
        code |= ((pixel % width >> bit) & 1) << (2 * bit);
        code |= ((pixel / width >> bit) & 1) << (2 * bit + 1);
    }
    return code;
}

TEST(SensorNoise, MortonOrderKeepsEveryPixelOnce) {
    constexpr uint32 kWidth = 37, kHeight = 23;
    Vector<uint32> alive;
    std::vector<uint32> pixels;
    for (uint32 p = 0; p < kWidth * kHeight; p += 2) pixels.push_back(p);
    std::shuffle(pixels.begin(), pixels.end(), std::mt19937(5));
    for (uint32 p : pixels) *alive.push_back() = p;
    sortByMortonCode(alive, kWidth);
    ASSERT_EQ(alive.size(), pixels.size());
    std::sort(pixels.begin(), pixels.end());
    std::vector<uint32> sorted(alive.begin(), alive.end());
    for (uint64 i = 1; i < sorted.size(); ++i)
        ASSERT_LT(mortonOf(sorted[i - 1], kWidth), mortonOf(sorted[i], kWidth)) << i;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, pixels);
}

// A pixel without samples has no batch means (a division by zero would give inf or NaN): the
// update passes it by, its level and count as they were.
TEST(SensorNoise, UnsampledPixelsAreLeftAsTheyWere) {
    Tracker t({2, 1});
    t.at(0, 0) = state(0, 3);
    t.at(1, 0) = state(2, 2);
    for (uint32 x = 0; x < 2; ++x) {
        t.counts.at(x, 0) = 0;
        t.batches[0].at(2 * x, 0) = 1;  // a sum over no samples
    }
    ASSERT_TRUE(t.update());
    EXPECT_EQ(t.at(0, 0), state(0, 3));
    EXPECT_EQ(t.at(1, 0), state(2, 2));
    EXPECT_EQ(t.noise.noisyCount, 0u);
    EXPECT_EQ(t.noise.meanNoise, 0.0f);
    EXPECT_EQ(t.alive.size(), 2u);
}

TEST(SensorNoise, ImagesOfOtherSizesAreRefused) {
    Tracker t({4, 2});
    t.at(0, 0) = state(0, 2);
    ImageFloat3 small;
    ASSERT_TRUE(small.resize({4, 1}));
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(t.noise.update(t.pool, t.alive, small, t.batches, t.counts, t.identity, 1));
    });
    EXPECT_NE(log.find("SensorNoise::update: the images do not match"), std::string::npos);
    ASSERT_TRUE(t.batches[7].createZero({8, 2}));
    EXPECT_FALSE(t.update());
    EXPECT_EQ(t.at(0, 0), state(0, 2));
    EXPECT_EQ(t.noise.updateCount, 0u);
}

TEST(SensorNoise, ARegionOutsideTheImageIsRefused) {
    SensorNoise noise;
    const std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(noise.reset({8, 8}, {4, 2}, {5, 2}));
    });
    EXPECT_NE(log.find("lies outside the 8 x 8 image"), std::string::npos) << log;
    EXPECT_TRUE(noise.reset({8, 8}, {4, 2}, {4, 6}));
}

// Batch means drawn around a colour with known spread, through an identity tone map: each
// pixel's noise against numpy's CAM16 of the same means, and the update's mean noise over them.
TEST(SensorNoise, NoiseOfGaussianBatchMeansMatchesNumpyCam16) {
    constexpr float kExposure = 1.3f;
    TempFolder folder;
    BinaryWriter out(folder / "noise.bin");
    const ViewingConditions& c = defaultViewingConditions();
    for (float field :
         {c.whiteX, c.whiteY, c.whiteZ, c.backgroundY, c.adaptingLuminance, c.surroundF})
        out.put(field);
    std::mt19937 random(71);
    std::uniform_real_distribution<float> unit(0.05f, 0.7f);
    Tracker t({20, 10});
    t.noise.levelThreshold = 0;  // every sampled pixel counts noisy, into the mean
    double sum = 0;
    for (uint32 y = 0; y < 10; ++y)
        for (uint32 x = 0; x < 20; ++x) {
            // Means around Y with a standard deviation of 1 % to 20 % of it.
            const math::Vec3f xyz(unit(random), unit(random), unit(random));
            std::normal_distribution<float> mean(xyz.y, xyz.y * 0.01f * float(x + 1));
            float means[8];
            for (float& m : means) m = mean(random);
            const float noise = SensorNoise::pixelNoise(means, xyz, t.identity, kExposure);
            out.put(means, 8).put(xyz).put(kExposure).put(noise);
            // With 8 samples a mean goes into its batch sum and back without rounding.
            t.colour.at(x, y) = xyz;
            t.setMeans(x, y, std::vector<float>(means, means + 8));
            sum += noise;
        }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_KORVEL_TESTDATA, "sensor_noise_oracle.py",
                        "noise " + (folder / "noise.bin")),
              0);
    ASSERT_TRUE(
        t.noise.update(t.pool, t.alive, t.colour, t.batches, t.counts, t.identity, kExposure));
    EXPECT_EQ(t.noise.noisyCount, 200u);
    EXPECT_EQ(t.noise.noisySamples, 1600u);
    EXPECT_NEAR(t.noise.meanNoise, sum / 200, 1e-6 * sum / 200);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu::guiding

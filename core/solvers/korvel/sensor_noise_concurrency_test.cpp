// The tracker's passes on many workers at once, under the ThreadSanitizer leg too: workers read
// their neighbours' state bytes while the owners rewrite them. Which neighbour state a worker
// sees depends on timing, so the checks are what holds whatever it saw: each pixel is alive or
// parked exactly once, and the noise totals, which depend on each pixel's own means alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/solvers/korvel/sensor_noise.h"
#include "core/testing/korvel_test_support.h"

namespace qm::vessa::korvel::cpu::guiding {
namespace {

constexpr uint32 kWidth = 96, kHeight = 64;
constexpr uint32 kPixels = kWidth * kHeight;

TEST(SensorNoiseConcurrency, ManyWorkersKeepEveryPixelAliveOrParkedOnce) {
    RegionPool pool;
    pool.start(8);
    SensorNoise noise;
    ASSERT_TRUE(noise.reset({kWidth, kHeight}, {0, 0}, {kWidth, kHeight}));
    noise.maxSamples = 1u << 30;
    noise.levelThreshold = SensorNoise::threshold(6);
    ImageFloat3 colour;
    ImageFloat batches[8];
    Vector2d<uint32> counts;
    ASSERT_TRUE(colour.resize({kWidth, kHeight}) && counts.resize({kWidth, kHeight}));
    std::fill_n(colour.data, kPixels, math::Vec3f(0.3f, 0.3f, 0.3f));
    std::fill_n(counts.data, kPixels, 8u);
    for (ImageFloat& batch : batches) ASSERT_TRUE(batch.createZero({kWidth * 2, kHeight * 2}));
    Vector<uint32> alive;
    ASSERT_TRUE(alive.create(kPixels));
    for (uint32 p = 0; p < kPixels; ++p) alive[p] = p;

    // Batch means per pixel: flat (converged) for most, spread (noisy) for a random fifth that
    // changes from update to update, so that pixels climb, park and wake throughout.
    std::mt19937 random(13);
    const auto setMeans = [&](uint32 pixel, bool noisy) {
        const uint32 x = pixel % kWidth, y = pixel / kWidth;
        for (uint32 k = 0; k < 8; ++k)
            batches[k].at(2 * x, 2 * y) = noisy && k % 2 ? 1.0f
                                          : noisy        ? 0.01f
                                                         : 0.3f;  // 8 samples: sum = mean
    };
    const vessa::testing::IdentityToneMap identity;
    for (uint32 update = 0; update < 60; ++update) {
        uint32 noisyAlive = 0;
        std::vector<bool> isAlive(kPixels, false);
        for (uint32 p : alive) isAlive[p] = true;
        for (uint32 p = 0; p < kPixels; ++p) {
            const bool noisy = update < 30 && random() % 5 == 0;
            setMeans(p, noisy);
            noisyAlive += noisy && isAlive[p];
        }
        ASSERT_TRUE(noise.update(pool, alive, colour, batches, counts, identity, 1.0f));
        EXPECT_EQ(noise.noisyCount, noisyAlive) << update;
        EXPECT_EQ(noise.noisySamples, uint64(noisyAlive) * 8) << update;

        std::vector<uint32> seen(kPixels, 0);
        for (uint32 p : alive) {
            ASSERT_LT(p, kPixels);
            ++seen[p];
        }
        for (uint32 p = 0; p < kPixels; ++p) {
            const uint8 state = noise.levels.data[p];
            ASSERT_EQ(seen[p] + (state == SensorNoise::kParked ? 1u : 0u), 1u)
                << "pixel " << p << " update " << update;
            ASSERT_LE(SensorNoise::levelOf(state), 6u);
        }
    }
    // Thirty quiet updates at the end: everything converges, climbs and parks.
    EXPECT_TRUE(alive.empty());
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu::guiding

// One configured set of tone mappers mapping one image by rows from many workers at once, as the
// image workers share the sensor's operator: the same bits as each colour mapped alone on one
// thread, and nothing written that the ThreadSanitizer leg would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/image/tonemapper_set.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa {
namespace {

TEST(TonemappingConcurrency, SharedOperatorsMapAsOnOneThread) {
    const OwnedTonemapperSet owned = makeTonemapperSet();
    TonemapperSet& set = *owned;
    set.reinhard.exposureBias = 1.5f;
    String error;
    ASSERT_TRUE(set.visionTone.setup(5, 2, 1.2f, error));
    ASSERT_TRUE(set.filmicHable.set(0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0.3f, 11.2f, 2));
    set.falseColor.set(1, 0.8f);
    set.cameraResponse.exposureBias = 2;
    std::vector<float> curve(CameraResponseFunctions::kSamples);
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = std::sqrt(float(i) / 1023);
    set.cameraResponse.setCurveTables(curve.data(), curve.data(), curve.data());
    const Tonemapping* operators[] = {&set.reinhard,    &set.falseColor, &set.aces,
                                      &set.filmicHable, &set.visionTone, &set.cameraResponse};

    constexpr uint32 kPixels = 20000;
    std::vector<float3> source(kPixels);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-0.1f, 4);
    for (float3& p : source) p = float3(value(random), value(random), value(random));

    // Rows of an odd length, so that each ends in a group of fewer than four colours.
    constexpr uint32 kRow = 203;
    ThreadRegionPoolT<ThreadRegion> pool;
    ASSERT_TRUE(pool.start(8));
    for (const Tonemapping* op : operators) {
        std::vector<float3> alone(kPixels), shared(kPixels);
        for (uint32 i = 0; i < kPixels; ++i) alone[i] = op->apply(source[i]);
        ASSERT_TRUE(pool.runRange((kPixels + kRow - 1) / kRow, [&](ThreadRegion& worker) {
            worker.forEachItem([&](uint32 row) {
                const uint32 first = row * kRow;
                op->applyRow(&shared[first], &source[first], std::min(kRow, kPixels - first));
            });
        }));
        EXPECT_EQ(std::memcmp(alone.data(), shared.data(), kPixels * sizeof(float3)), 0);
    }
}

}  // namespace
}  // namespace qm::vessa

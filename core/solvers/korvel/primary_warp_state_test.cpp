#include "core/solvers/korvel/primary_warp_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "corelib/test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

// A single thread's hand-out over a small pixel list in production phases.
class WarpHandOut : public ::testing::Test {
protected:
    void setUp(math::Vec2u size, std::vector<uint32> list, uint32 target, uint32 phase) {
        ASSERT_TRUE(counts.resize(size));
        for (uint32 i = 0; i < counts.count; ++i) counts.data[i] = 0;
        classes.assign(counts.count, 0);
        pixels = std::move(list);
        inputs.resolution = size;
        inputs.sampleCounts = &counts;
        inputs.pixelList = pixels.data();
        inputs.pixelListLength = uint32(pixels.size());
        inputs.noiseClasses = classes.data();
        inputs.targetSamples = target;
        inputs.phase.phase = phase;
        ASSERT_TRUE(state.reset(size.x));
    }
    uint32 fetch() { return fetchPrimaryWork(inputs, state, cursor, end); }

    StageInputs inputs;
    Vector2d<uint32> counts;
    std::vector<uint8> classes;
    std::vector<uint32> pixels;
    PrimaryWarpState state;
    uint32 cursor = 0, end = 0;
};

TEST_F(WarpHandOut, ABatchSplitAcrossWarpsContinuesFirstAndFullPixelsAreSkipped) {
    setUp({4, 3}, {1, 6, 9, 11}, 16, 2);
    counts.data[1] = 11;  // five to go
    counts.data[6] = 16;  // at its target
    ASSERT_EQ(fetch(), 16u);
    // Pixel 1: samples 11 to 15; pixel 9: its batch of eight; pixel 11: three of eight.
    std::vector<std::pair<uint32, uint32>> got;
    for (uint32 e = 0; e < 16; ++e)
        got.push_back({state.pixels[e].y * 4 + state.pixels[e].x, state.samples[e]});
    std::vector<std::pair<uint32, uint32>> want;
    for (uint32 n = 11; n < 16; ++n) want.push_back({1, n});
    for (uint32 n = 0; n < 8; ++n) want.push_back({9, n});
    for (uint32 n = 0; n < 3; ++n) want.push_back({11, n});
    EXPECT_EQ(got, want);
    // Counts are raised for the whole batch as it starts, before rendering.
    EXPECT_EQ(counts.data[1], 16u);
    EXPECT_EQ(counts.data[6], 16u);
    EXPECT_EQ(counts.data[11], 8u);
    EXPECT_EQ(state.pixels[15].x, 3u);
    EXPECT_EQ(state.pixels[15].y, 2u);
    // The next call finishes pixel 11 first; then the work is done.
    ASSERT_EQ(fetch(), 5u);
    for (uint32 e = 0; e < 5; ++e) {
        EXPECT_EQ(state.pixels[e].y * 4 + state.pixels[e].x, 11u);
        EXPECT_EQ(state.samples[e], 3 + e);
    }
    EXPECT_EQ(fetch(), 0u);
}

// A pixel already past its target takes nothing instead of a batch from a wrapped difference.
TEST_F(WarpHandOut, APixelPastItsTargetTakesNothing) {
    setUp({2, 1}, {0, 1}, 4, 2);
    counts.data[0] = 9;
    ASSERT_EQ(fetch(), 4u);
    EXPECT_EQ(state.pixels[0].x, 1u);
    EXPECT_EQ(counts.data[0], 9u);
}

TEST_F(WarpHandOut, PixelsOutsideTheCountImageAreReportedOnceAndSkipped) {
    setUp({3, 2}, {6, 2, 1000, 5}, 1, 1);
    uint32 filled = 0;
    const std::string log = qm::testing::consoleOutputOf([&] { filled = fetch(); });
    ASSERT_EQ(filled, 2u);
    EXPECT_EQ(state.pixels[0].x, 2u);
    EXPECT_EQ(state.pixels[1].x, 2u);
    EXPECT_EQ(state.pixels[1].y, 1u);
    uint32 total = 0;
    for (uint32 i = 0; i < counts.count; ++i) total += counts.data[i];
    EXPECT_EQ(total, 2u);
    const std::string message = "PrimaryWarpState::set: iPixel 6, vNumSamples.length() 6";
    const size_t at = log.find(message);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("PrimaryWarpState::set", at + 1), std::string::npos) << log;
}

TEST(PrimarySamplesPerVisit, FollowPhaseAndNoiseClass) {
    struct Case {
        uint32 phase;
        uint16 f0, f1;
        uint8 noiseClass;
        uint32 samples;
    };
    const Case cases[] = {
        {1, 9, 9, 0, 1},
        {2, 9, 9, 0, 8},
        {3, 9, 9, 7, 8},
        {4, 8, 5, 0, 320},
        {4, 8, 5, 1, 80},
        {4, 8, 5, 2, 16},
        {4, 8, 5, 3, 8},
        {4, 8, 5, 4, 8},
        {4, 8, 5, 5, 0},
        {4, 8, 5, 7, 0},
        {4, 1, 3, 1, 8},
        {4, 1, 3, 2, 8},
        // The product keeps its low 16 bits.
        {4, 0x100, 0x101, 0, 0x800},
    };
    for (const Case& c : cases) {
        SamplingPhase phase{c.phase, {c.f0, c.f1}};
        // The class sits in bits 3 to 5; the other bits of the byte do not count.
        const uint8 byte = uint8(c.noiseClass << 3 | 0xC7);
        EXPECT_EQ(samplesPerVisit(phase, byte), c.samples)
            << c.phase << " " << c.f0 << "x" << c.f1 << " class " << int(c.noiseClass);
    }
}

TEST(PrimaryClaims, LargeBlocksWhileMuchRemainsThenSingleItems) {
    std::atomic<uint32> shared{0};
    uint32 cursor = 0, end = 0;
    std::vector<std::pair<uint32, uint32>> blocks;
    while (claimWork(shared, 5000, 2, cursor, end)) blocks.push_back({cursor, end});
    ASSERT_EQ(blocks.size(), 3u + 1928u);
    EXPECT_EQ(blocks[0], std::make_pair(0u, 1024u));
    EXPECT_EQ(blocks[2], std::make_pair(2048u, 3072u));
    EXPECT_EQ(blocks[3], std::make_pair(3072u, 3073u));
    EXPECT_EQ(blocks.back(), std::make_pair(4999u, 5000u));
    // A block would run past the end: it stops there.
    shared = 0;
    ASSERT_TRUE(claimWork(shared, 1500, 1, cursor, end));
    ASSERT_TRUE(claimWork(shared, 1500, 0, cursor, end));
    EXPECT_EQ(cursor, 1024u);
    EXPECT_EQ(end, 1500u);
    EXPECT_FALSE(claimWork(shared, 1500, 1, cursor, end));
}

// The states and increments from a few lines of Python over the same 32-bit recipe and PCG32's
// seeding.
TEST(PrimaryPixelGenerator, ReproducesTheRecordedSeeds) {
    struct Case {
        uint32 x, y;
        uint64 state, increment;
    };
    for (const Case& c : {Case{0, 0, 0xb28c5aa113f50212, 0x151d24c35af8d},
                          Case{17, 5, 0xe7827a65b4449d8e, 0x187939b60ecbd},
                          Case{1919, 1079, 0xf9e13e0cdff91376, 0xa2181182c6cf}}) {
        const PcgRng rng = pixelGenerator(c.x, c.y);
        EXPECT_EQ(rng.state, c.state) << c.x << "," << c.y;
        EXPECT_EQ(rng.inc, c.increment) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

#include "core/solvers/korvel/path_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/solvers/korvel/path_slot.h"

namespace qm::vessa::korvel::cpu {
namespace {

// A 4 x 4 image with its 8 x 8 luminance batches and denoiser sums; pixel 5 is copied to 2 and
// 9 in the refinement pass.
class SampleOutput : public ::testing::Test {
protected:
    static constexpr math::Vec2u kSize{4, 4};

    void SetUp() override {
        ASSERT_TRUE(xyz.resize(kSize));
        for (uint32 i = 0; i < xyz.count; ++i) xyz.data[i] = {7, 7, 7};
        ASSERT_TRUE(albedo.resize({8, 8}));
        ASSERT_TRUE(normal.resize({8, 8}));
        for (uint32 i = 0; i < albedo.count; ++i) albedo.data[i] = normal.data[i] = {};
        for (auto& image : luminance) image.assign(64, 0.0f);
        firsts.assign(16, ~0ull);
        firsts[5] = 1;
        chain = {~0ull, 2ull | 2ull << 32, 9ull | 0xFFFFFFFFull << 32};
        inputs.resolution = kSize;
        inputs.xyz = &xyz;
        inputs.copyChains = {firsts.data(), chain.data()};
        inputs.albedoSums = &albedo;
        inputs.normalSums = &normal;
        for (uint32 i = 0; i < 8; ++i) inputs.luminance[i] = luminance[i].data();
        inputs.luminanceStride = 8;
        record = std::make_unique<PathRecord>();
    }
    // A path of pixel (1, 1) ending in sub-pixel (3, 2) with luminance batch 6.
    PathRecord& path(math::Vec3f value) {
        PathRecord& r = *record;
        r.xyz = value;
        r.subPixelX = 3;
        r.subPixelY = 2;
        r.tag = 6;
        r.outputPixel = xyz.data + 5;
        r.outputWeight = luminance[6].data() + 2 * 8 + 3;
        r.albedoSum = {0.5f, 0.25f, 2};
        r.normalSum = {0, -1, 0.125f};
        return r;
    }

    StageInputs inputs;
    Vector2d<math::Vec3f> xyz;
    Vector2d<half3> albedo, normal;
    std::vector<float> luminance[8];
    std::vector<uint64> firsts, chain;
    std::unique_ptr<PathRecord> record;
};

TEST_F(SampleOutput, ProgressiveSamplesReplaceThePixelAndItsCopies) {
    splatSample(inputs, path({1, 2, 3}));
    for (uint32 i = 0; i < 16; ++i) {
        const bool chained = i == 5 || i == 2 || i == 9;
        EXPECT_EQ(xyz.data[i].y, chained ? 2.0f : 7.0f) << i;
        EXPECT_EQ(xyz.data[i].z, chained ? 3.0f : 7.0f) << i;
    }
    // Nothing else is written in phase 0.
    for (const auto& image : luminance)
        for (float v : image) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(float(albedo.at(3, 2).x), 0.0f);
    clearPixel(inputs, {1, 1});
    for (uint32 i : {5u, 2u, 9u}) EXPECT_EQ(xyz.data[i].x, 0.0f) << i;
    EXPECT_EQ(xyz.data[6].x, 7.0f);
}

TEST_F(SampleOutput, ProductionSamplesAddToPixelBatchAndSubPixelSums) {
    inputs.phase.phase = 3;
    splatSample(inputs, path({1, 2, 3}));
    splatSample(inputs, path({0.5f, 0.25f, 0}));
    EXPECT_EQ(xyz.data[5].x, 8.5f);
    EXPECT_EQ(xyz.data[5].y, 9.25f);
    EXPECT_EQ(xyz.data[5].z, 10.0f);
    EXPECT_EQ(xyz.data[2].x, 7.0f);
    for (uint32 b = 0; b < 8; ++b)
        for (uint32 i = 0; i < 64; ++i)
            ASSERT_EQ(luminance[b][i], b == 6 && i == 19 ? 2.25f : 0.0f) << b << " " << i;
    EXPECT_EQ(float(albedo.at(3, 2).x), 1.0f);
    EXPECT_EQ(float(albedo.at(3, 2).y), 0.5f);
    EXPECT_EQ(float(albedo.at(3, 2).z), 4.0f);
    EXPECT_EQ(float(normal.at(3, 2).y), -2.0f);
    EXPECT_EQ(float(normal.at(3, 2).z), 0.25f);
    EXPECT_EQ(float(albedo.at(2, 3).x), 0.0f);
}

// Expected bits from Python's struct (format "e", round to nearest even) over the same float
// sums; the last two rows are the overflow Python refuses to pack: 65,520 lies halfway between
// the largest half 65,504 and 65,536, and the tie goes to the even neighbour, infinity.
TEST(HalfSums, RoundToNearestEvenAndOverflowToInfinity) {
    struct Case {
        float stored, added;
        uint16 bits;
    };
    const Case cases[] = {
        {0.2f, 0.1f, 0x34cc},   {65504, 8, 0x7bff},    {2048, 1, 0x6800},
        {2050, 1, 0x6802},      {1, 0x1p-11f, 0x3c00}, {1, 3 * 0x1p-11f, 0x3c02},
        {-3.5f, 0.25f, 0xc280}, {65504, 16, 0x7c00},   {-65504, -16, 0xfc00},
    };
    Vector2d<half3> sums;
    ASSERT_TRUE(sums.resize({3, 2}));
    for (const Case& c : cases) {
        for (uint32 i = 0; i < sums.count; ++i) sums.data[i] = {};
        sums.at(2, 1) = {half(c.stored), half(c.stored), half(0.0f)};
        const half value[3] = {half(c.added), half(0.0f), half(c.added)};
        korvelAddAuxNormal(sums, value, 2 | 1 << 16);
        EXPECT_EQ(sums.at(2, 1).x.bits(), c.bits) << c.stored << " + " << c.added;
        EXPECT_EQ(sums.at(2, 1).y.bits(), half(c.stored).bits());
        EXPECT_EQ(sums.at(2, 1).z.bits(), half(c.added).bits());
        EXPECT_EQ(sums.at(1, 1).x.bits(), 0);
    }
}

TEST_F(SampleOutput, SharedBuffersFillChunkByChunkThenMoveToTheNextBuffer) {
    SharedSampleRing ring;
    ASSERT_TRUE(ring.create(nullptr));
    inputs.sharedSamples = &ring;
    inputs.phase.phase = 2;
    SampleCursor cursor;
    PathRecord& r = path({1, 2, 3});
    for (uint32 i = 0; i < SharedSampleRing::kEntries; ++i) {
        r.tag = uint8(i % 8);
        ASSERT_TRUE(splatSampleDeferred(inputs, r, cursor));
    }
    EXPECT_EQ(cursor.buffer, 0u);
    EXPECT_EQ(cursor.left, 0);
    EXPECT_EQ(ring.buffer(0).entries[5].pixel, 3u | 2u << 16);
    EXPECT_EQ(ring.buffer(0).entries[5].y, 2.0f);
    EXPECT_EQ(ring.buffer(0).tags[262143], 7);
    // The direct images are untouched, but the denoiser sums always go straight in.
    EXPECT_EQ(xyz.data[5].x, 7.0f);
    EXPECT_EQ(luminance[6][19], 0.0f);
    EXPECT_GT(float(albedo.at(3, 2).x), 0.0f);

    // The next sample finds the buffer full: buffer 1 is opened, buffer 0 kept for the merge.
    inputs.phase.phase = 0;
    ASSERT_TRUE(splatSampleDeferred(inputs, path({4, 5, 6}), cursor));
    EXPECT_EQ(ring.current(), 1u);
    EXPECT_EQ(cursor.buffer, 1u);
    EXPECT_EQ(ring.buffer(0).users.load(), 1u);
    EXPECT_EQ(ring.buffer(1).users.load(), 1u);
    // Phase 0 gives the pixel, not the sub-pixel.
    EXPECT_EQ(ring.buffer(1).entries[0].pixel, 1u | 1u << 16);
    EXPECT_EQ(ring.buffer(1).entries[0].z, 6.0f);
    ASSERT_TRUE(appendEmptySample(inputs, cursor, 3, 0));
    EXPECT_EQ(cursor.left, 62);
    // Leaving marks the rest of the chunk empty.
    ring.detach(cursor);
    EXPECT_EQ(cursor.buffer, SampleCursor::kNoBuffer);
    EXPECT_EQ(ring.buffer(1).users.load(), 0u);
    EXPECT_EQ(ring.buffer(1).entries[1].pixel, 3u);
    for (uint32 i = 2; i < 64; ++i) {
        ASSERT_EQ(ring.buffer(1).entries[i].pixel, SharedSample::kEmptyPixel) << i;
        ASSERT_EQ(ring.buffer(1).tags[i], SharedSampleRing::kEmptyTag) << i;
    }
    EXPECT_EQ(ring.buffer(1).fill.load(), 64u);
    ring.merged(0);
    EXPECT_EQ(ring.buffer(0).users.load(), 0u);
}

// Threads join the buffer the ring is at, counted while they stay; a cursor's old chunk is
// forgotten when it joins.
TEST_F(SampleOutput, AttachCountsUsersOfTheCurrentBuffer) {
    SharedSampleRing ring;
    ASSERT_TRUE(ring.create(nullptr));
    SampleCursor a, b;
    a.left = 9;
    ring.attach(a);
    ring.attach(b);
    EXPECT_EQ(a.buffer, 0u);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(ring.buffer(0).users.load(), 2u);
    // A claim keeps the buffer joined and counts no second use.
    ASSERT_TRUE(ring.claimChunk(a));
    EXPECT_EQ(ring.buffer(0).users.load(), 2u);
    ring.detach(a);
    ring.detach(b);
    EXPECT_EQ(ring.buffer(0).users.load(), 0u);
    // Leaving marks the claimed chunk, unwritten, empty.
    EXPECT_EQ(ring.buffer(0).fill.load(), 64u);
    for (uint32 i = 0; i < 64; ++i)
        ASSERT_EQ(ring.buffer(0).tags[i], SharedSampleRing::kEmptyTag) << i;
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

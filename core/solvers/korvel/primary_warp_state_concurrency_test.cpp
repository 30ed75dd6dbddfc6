/*
 * Checks that threads sharing one work counter hand out each due sample exactly once, with 1, 3
 * and 8 threads. visit restarts the counter, runs the threads to exhaustion and joins them before
 * merging their private lists. The production test repeats visits over the same counts until one
 * comes back empty, then compares a tally per pixel and sample with the starting counts. The
 * progressive test needs a single visit, as a pixel gets one sample per pass.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/solvers/korvel/primary_warp_state.h"
#include "corelib/test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

constexpr math::Vec2u kSize{37, 23};
// 851 pixels, fewer than the 1024 per worker that large blocks require, so claimWork deals out
// single items throughout and the threads interleave as finely as possible.
constexpr uint32 kPixels = kSize.x * kSize.y;

struct HandedOut {
    uint32 pixel, sample;
    bool countedBefore;  // the pixel's count already covered the sample when it was handed out
};

// Runs one visit of the work with `threads` threads, each with its own hand-out state, all
// claiming from the one shared cursor.
std::vector<HandedOut> visit(StageInputs& inputs, uint32 threads) {
    inputs.workCursor = 0;
    inputs.workerCount = threads;
    // Sized before any thread starts, so the references the threads capture stay valid and each
    // thread appends without a lock.
    std::vector<std::vector<HandedOut>> perThread(threads);
    std::vector<std::thread> running;
    for (uint32 t = 0; t < threads; ++t)
        running.emplace_back([&inputs, &out = perThread[t]] {
            PrimaryWarpState state;
            state.reset(kSize.x);
            uint32 cursor = 0, end = 0;
            // Zero means that no claim succeeded and no split batch is left, so the local state
            // can be discarded without losing samples.
            while (const uint32 filled = fetchPrimaryWork(inputs, state, cursor, end))
                for (uint32 e = 0; e < filled; ++e) {
                    const uint32 pixel = state.pixels[e].y * kSize.x + state.pixels[e].x;
                    // The phase 0 test sets no sampleCounts, hence the phase is tested first. In
                    // the other phases a pixel is listed once per visit, so no other thread
                    // changes this count meanwhile.
                    const bool counted = inputs.phase.phase == 0 ||
                                         inputs.sampleCounts->data[pixel] > state.samples[e];
                    out.push_back({pixel, state.samples[e], counted});
                }
        });
    for (std::thread& t : running) t.join();
    std::vector<HandedOut> all;
    for (const auto& part : perThread) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PrimaryWorkConcurrency, ProductionHandsEveryPixelSampleOutOnce) {
    struct Case {
        uint32 phase;
        uint16 factors[2];
        uint32 target;
    };
    // Targets 20 and 17 are not reached in whole batches of eight, which exercises the capped last
    // batch. In phase 4 the product is 6: class 0 takes 48 samples and then at most 12, while
    // classes 1 to 4 take 8 per visit.
    for (const Case& c :
         {Case{1, {1, 1}, 5}, Case{2, {1, 1}, 20}, Case{3, {1, 1}, 17}, Case{4, {2, 3}, 60}})
        for (uint32 threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(::testing::Message()
                         << "phase " << c.phase << ", " << threads << " threads");
            Vector2d<uint32> counts;
            ASSERT_TRUE(counts.resize(kSize));
            std::vector<uint8> classes(kPixels);
            std::vector<uint32> start(kPixels);
            for (uint32 i = 0; i < kPixels; ++i) {
                // Some pixels start part-way, some at the target already.
                start[i] = counts.data[i] = i % 11 == 0 ? c.target : (i * 7) % 5;
                // Classes 0 to 6 with other bits set; 5 and 6 take no samples in phase 4.
                classes[i] = uint8((i % 7) << 3 | 0x81);
            }
            // Every pixel once per visit in a scattered order, and one entry past the image.
            std::vector<uint32> list;
            // 97 shares no factor with 851 = 23 * 37, so the products modulo 851 reach each pixel
            // exactly once.
            for (uint32 i = 0; i < kPixels; ++i) list.push_back(i * 97 % kPixels);
            // Index 856 lies in row 23, column 5, one row below the last, so it must be dropped
            // without reaching a count or the tally.
            list.insert(list.begin() + 100, kPixels + 5);
            StageInputs inputs;
            inputs.resolution = kSize;
            inputs.phase = {c.phase, {c.factors[0], c.factors[1]}};
            inputs.targetSamples = c.target;
            inputs.sampleCounts = &counts;
            inputs.pixelList = list.data();
            inputs.pixelListLength = uint32(list.size());
            inputs.noiseClasses = classes.data();

            std::vector<std::vector<uint32>> seen(kPixels, std::vector<uint32>(c.target));
            uint32 visits = 0;
            qm::testing::consoleOutputOf([&] {
                for (; visits < 100; ++visits) {
                    const std::vector<HandedOut> got = visit(inputs, threads);
                    // Leaves before the increment, so the closing empty visit is not counted in
                    // `visits`.
                    if (got.empty()) break;
                    for (const HandedOut& h : got) {
                        // Guards the tally's index below. A failed assertion leaves only this
                        // lambda.
                        ASSERT_LT(h.sample, c.target);
                        ASSERT_TRUE(h.countedBefore);
                        ++seen[h.pixel][h.sample];
                    }
                }
            });
            ASSERT_LT(visits, 100u);
            uint64 sum = 0, expected = 0;
            for (uint32 i = 0; i < kPixels; ++i) {
                const bool sampled = c.phase != 4 || (i % 7) < 5;
                // Samples below the starting count must stay unseen, just like those of classes 5
                // and 6.
                for (uint32 n = 0; n < c.target; ++n)
                    ASSERT_EQ(seen[i][n], sampled && n >= start[i] ? 1u : 0u)
                        << "pixel " << i << " sample " << n;
                sum += counts.data[i];
                expected += sampled ? c.target : start[i];
            }
            EXPECT_EQ(sum, expected);
            // One visit per class batch at the least: phase 1 one sample a visit.
            if (c.phase == 1) EXPECT_EQ(visits, c.target);
        }
}

TEST(PrimaryWorkConcurrency, ProgressivePassHandsEachOfItsPixelsOutOnce) {
    std::vector<uint32> refinement(kPixels);
    for (uint32 i = 0; i < kPixels; ++i) refinement[i] = i % 3;
    for (uint32 threads : {1u, 3u, 8u}) {
        StageInputs inputs;
        inputs.resolution = kSize;
        inputs.refinement = refinement.data();
        inputs.refinementStride = kSize.x;
        inputs.refinementPass = 2;
        std::vector<uint32> seen(kPixels);
        for (const HandedOut& h : visit(inputs, threads)) {
            EXPECT_EQ(h.sample, 0u);
            ++seen[h.pixel];
        }
        // Pixels of the other passes are checked too: they must not appear at all.
        for (uint32 i = 0; i < kPixels; ++i)
            ASSERT_EQ(seen[i], i % 3 == 2 ? 1u : 0u) << threads << " threads, pixel " << i;
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

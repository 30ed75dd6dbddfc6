#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/solvers/korvel/path_output.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/solvers/korvel/primary_warp_state.h"

namespace qm::vessa::korvel::cpu {
namespace {

constexpr uint32 kThreads = 8;

// Eight render threads take a production pass's pixel samples from one cursor and add them into
// one image without locks: sound because each pixel's batch goes to one thread per visit.
TEST(PathOutputConcurrency, RenderThreadsSplatIntoOneImageOverAPass) {
    constexpr math::Vec2u kSize{32, 16};
    constexpr uint32 kPixels = kSize.x * kSize.y;
    Vector2d<math::Vec3f> xyz;
    Vector2d<uint32> counts;
    Vector2d<half3> albedo, normal;
    ASSERT_TRUE(xyz.resize(kSize) && counts.resize(kSize));
    ASSERT_TRUE(albedo.resize({2 * kSize.x, 2 * kSize.y}) &&
                normal.resize({2 * kSize.x, 2 * kSize.y}));
    for (uint32 i = 0; i < kPixels; ++i) {
        xyz.data[i] = {};
        counts.data[i] = 0;
    }
    for (uint32 i = 0; i < albedo.count; ++i) albedo.data[i] = normal.data[i] = {};
    std::vector<float> luminance[8];
    for (auto& image : luminance) image.assign(4 * kPixels, 0.0f);
    std::vector<uint32> list(kPixels);
    for (uint32 i = 0; i < kPixels; ++i) list[i] = i * 37 % kPixels;
    std::vector<uint8> classes(kPixels, 0);
    StageInputs inputs;
    inputs.resolution = kSize;
    inputs.phase.phase = 2;
    inputs.targetSamples = 8;
    inputs.sampleCounts = &counts;
    inputs.pixelList = list.data();
    inputs.pixelListLength = kPixels;
    inputs.noiseClasses = classes.data();
    inputs.workerCount = kThreads;
    inputs.xyz = &xyz;
    inputs.albedoSums = &albedo;
    inputs.normalSums = &normal;

    std::vector<std::thread> threads;
    for (uint32 t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            PrimaryWarpState state;
            state.reset(kSize.x);
            uint32 cursor = 0, end = 0;
            auto record = std::make_unique<PathRecord>();
            while (const uint32 filled = fetchPrimaryWork(inputs, state, cursor, end))
                for (uint32 e = 0; e < filled; ++e) {
                    const WarpPixel p = state.pixels[e];
                    const uint32 n = state.samples[e];
                    // Sample n lands in sub-pixel n % 4 of its pixel and batch n.
                    const uint32 sx = 2 * p.x + n % 2, sy = 2 * p.y + n / 2 % 2;
                    record->subPixelX = uint16(sx);
                    record->subPixelY = uint16(sy);
                    record->outputPixel = xyz.data + p.y * kSize.x + p.x;
                    record->outputWeight = luminance[n].data() + sy * 2 * kSize.x + sx;
                    record->xyz = {1, float(n), 2};
                    record->albedoSum = {0.5f, 0, 0};
                    record->normalSum = {0, 0, 1};
                    splatSample(inputs, *record);
                }
        });
    for (std::thread& t : threads) t.join();
    for (uint32 y = 0; y < kSize.y; ++y)
        for (uint32 x = 0; x < kSize.x; ++x) {
            const math::Vec3f v = xyz.at(x, y);
            ASSERT_EQ(v.x, 8.0f) << x << "," << y;
            ASSERT_EQ(v.y, 28.0f) << x << "," << y;  // 0 + 1 + ... + 7
            for (uint32 j = 0; j < 4; ++j) {
                const uint32 sx = 2 * x + j % 2, sy = 2 * y + j / 2;
                ASSERT_EQ(float(albedo.at(sx, sy).x), 1.0f);
                ASSERT_EQ(float(normal.at(sx, sy).z), 2.0f);
            }
        }
    for (uint32 n = 0; n < 8; ++n) {
        double sum = 0;
        for (float v : luminance[n]) sum += v;
        EXPECT_EQ(sum, double(n) * kPixels) << n;
    }
}

// The merge's side of the ring for the tests: takes each buffer the ring moved off once its
// writers have left, in ring order, and hands it back.
struct Merge {
    SharedSampleRing& ring;
    std::vector<uint8>& seen;  // per thread and sample number
    uint32 perThread;
    uint32 next = 0;

    void take(uint32 b, uint32 entries) {
        const SharedSampleRing::Buffer& buffer = ring.buffer(b);
        for (uint32 i = 0; i < entries; ++i) {
            const SharedSample& s = buffer.entries[i];
            if (s.pixel == SharedSample::kEmptyPixel) {
                ASSERT_EQ(buffer.tags[i], SharedSampleRing::kEmptyTag);
                continue;
            }
            ASSERT_LT(uint32(s.x), kThreads);
            ASSERT_EQ(buffer.tags[i], uint8(s.pixel));
            ++seen[uint32(s.x) * perThread + s.pixel];
        }
    }
    // Runs until `done`; false when a buffer never came free.
    void run(const std::atomic<bool>& done) {
        for (;;) {
            const uint32 b = next % SharedSampleRing::kBuffers;
            if (ring.current() != b && ring.buffer(b).users.load() == 1) {
                take(b, SharedSampleRing::kEntries);
                ring.merged(b);
                ++next;
            } else if (done.load()) {
                return;
            } else {
                std::this_thread::yield();
            }
        }
    }
};

TEST(PathOutputConcurrency, SharedBuffersTakeEverySampleOnce) {
    constexpr uint32 kSamples = 1000000;
    // Watchdog: a ring that locks up is aborted, and the writers' claims then fail.
    std::atomic<bool> abort{false};
    SharedSampleRing ring;
    ASSERT_TRUE(ring.create(&abort));
    StageInputs inputs;
    inputs.phase.phase = 2;
    inputs.sharedSamples = &ring;
    std::vector<uint8> seen(size_t(kThreads) * kSamples, 0);
    Merge merge{ring, seen, kSamples};
    std::atomic<bool> writersDone{false};
    std::thread merger([&] { merge.run(writersDone); });
    auto watchdog = std::async(std::launch::async, [&] {
        for (int i = 0; i < 600 && !writersDone.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort = !writersDone.load();
    });
    std::vector<std::thread> threads;
    for (uint32 t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            SampleCursor cursor;
            // The merge keeps only the pixel and tag; the pixel field carries the sample number.
            for (uint32 n = 0; n < kSamples; ++n) {
                SharedSample sample{float(t), 0, 0, n};
                if (cursor.left == 0) ASSERT_TRUE(ring.claimChunk(cursor));
                *cursor.next++ = sample;
                *cursor.tag++ = uint8(n);
                --cursor.left;
            }
            ring.detach(cursor);
        });
    for (std::thread& t : threads) t.join();
    writersDone = true;
    merger.join();
    watchdog.wait();
    ASSERT_FALSE(abort.load());
    // What is left in the open buffer: every writer has left it.
    const uint32 last = ring.current();
    ASSERT_EQ(ring.buffer(last).users.load(), 0u);
    merge.take(last, std::min(ring.buffer(last).fill.load(), SharedSampleRing::kEntries));
    EXPECT_GE(merge.next, uint32(uint64(kThreads) * kSamples / SharedSampleRing::kEntries));
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i;
}

// Without a merge to hand buffers back, the ring comes round to a buffer still in use: the wait
// ends when the render is aborted.
TEST(PathOutputConcurrency, AnAbortEndsTheWaitForABufferInUse) {
    std::atomic<bool> abort{false};
    SharedSampleRing ring;
    ASSERT_TRUE(ring.create(&abort));
    auto writer = std::async(std::launch::async, [&] {
        SampleCursor cursor;
        for (;;) {
            if (!ring.claimChunk(cursor)) return true;
            cursor.left = 0;
        }
    });
    // Watchdog: the writer must be waiting, not done, and must end soon after the abort.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    abort = true;
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(ring.current(), SharedSampleRing::kBuffers - 1);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu

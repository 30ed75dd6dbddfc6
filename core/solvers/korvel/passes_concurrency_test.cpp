// Render threads feed the passes without locks, each on pixels of its own; the depth pass keeps
// one range per thread. Eight threads at once, under the ThreadSanitizer leg too.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/solvers/korvel/passes.h"

namespace qm::vessa::korvel::cpu::Passes {
namespace {

constexpr uint32 kThreads = 8;
constexpr uint32 kWidth = 16, kHeight = 8;  // thread t owns row t
constexpr uint32 kSamples = 50;

TEST(PassesConcurrency, ThreadsOnDisjointPixelsAddEverySample) {
    const Frame frame{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    std::vector<std::unique_ptr<Pass>> passes;
    passes.push_back(std::make_unique<Z>());
    passes.push_back(std::make_unique<Normal>());
    passes.push_back(std::make_unique<Albedo>());
    passes.push_back(std::make_unique<Alpha>());
    passes.push_back(std::make_unique<UV>());
    for (auto& pass : passes) {
        ASSERT_TRUE(pass->setup(vessa_sdk::Node(), String(), {kWidth, kHeight}));
        pass->reset();
        // addSample gets threadIndex t below, so each pass needs a range for every t from 0 to 7
        // before the threads start.
        pass->resetRange(kThreads);
    }
    std::vector<std::thread> threads;
    for (uint32 t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32 n = 0; n < kSamples; ++n)
                for (uint32 x = 0; x < kWidth; ++x) {
                    PassSample s;
                    s.frame = &frame;
                    s.pixel = {x, t};
                    // Row t lies at depth 1 + t, so the merged range runs from 1 to 8 and row y
                    // must read (1 + y - 1) / (8 - 1) = y / 7: row 0 shows 0, row 7 shows 1.
                    s.depth = float(1 + t);
                    s.albedo = {0.5f, 0.25f, 0.125f};
                    s.uv = {0.5f, 0.5f};
                    // Pixel (x, t) gets one sample for each n, so n is also the count of samples
                    // it already holds, which a running mean needs as its weight.
                    s.previousCount = n;
                    s.threadIndex = t;
                    for (auto& pass : passes) pass->addSample(s);
                }
        });
    for (std::thread& thread : threads) thread.join();
    // The merge reads the ranges of all threads, so it must come after the joins.
    for (auto& pass : passes) pass->computeRange();
    const Z& z = static_cast<const Z&>(*passes[0]);
    EXPECT_EQ(z.zMin, 1.0f);
    EXPECT_EQ(z.zMax, float(kThreads));
    for (uint32 y = 0; y < kHeight; ++y)
        for (uint32 x = 0; x < kWidth; ++x) {
            EXPECT_FLOAT_EQ(passes[0]->value(x, y, kSamples).x, float(y) / float(kThreads - 1));
            // The normal (0, 0, 1) is shown as v * 0.5 + 0.5.
            EXPECT_EQ(passes[1]->value(x, y, kSamples), float3(0.5f, 0.5f, 1));
            EXPECT_EQ(passes[2]->value(x, y, kSamples), float3(0.5f, 0.25f, 0.125f));
            EXPECT_EQ(passes[3]->value(x, y, kSamples), float3(1, 1, 1));
            EXPECT_EQ(passes[4]->value(x, y, kSamples), float3(0.5f, 0.5f, 0));
        }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu::Passes

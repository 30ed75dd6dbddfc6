// In a program of its own, so that the gradients and the viewing conditions are first used here,
// by many threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/sampling/colour_appearance.h"
#include "core/sampling/colour_gradient.h"
#include "corelib/string.h"

namespace qm::vessa {
namespace {

TEST(ColourStaticsConcurrency, FirstUseFromManyThreadsBuildsOnce) {
    constexpr int kThreads = 8;
    std::vector<const ColorGradient*> gradients(kThreads);
    std::vector<const ViewingConditions*> conditions(kThreads);
    std::vector<float> lightness(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            gradients[t] = falseColorGradient(t % 2 ? "turbo" : "viridis");
            lightness[t] = ciecam02Forward({0.2f, 0.3f, 0.4f}, nullptr).x;
            conditions[t] = &defaultViewingConditions();
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(gradients[t], t % 2 ? &gradientTurbo() : &gradientViridis());
        EXPECT_EQ(conditions[t], &defaultViewingConditions());
        EXPECT_EQ(lightness[t], lightness[0]);
    }
    EXPECT_EQ(gradientTurbo().colors[3].x, gradientTurbo().colors[10].x);
}

}  // namespace
}  // namespace qm::vessa

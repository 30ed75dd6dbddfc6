// The colour configuration is one per process: threads that convert, list and look up spaces at
// once, the first of them making the configuration, all see the same spaces and results.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/color_config.h"

namespace qm::vessa_sdk {
namespace {

using math::Rgbad;

struct Seen {
    StringVector spaces;
    String found;
    Rgbad toAces, fromSrgb, toRec709;
};

Seen useTheConfiguration() {
    Seen seen;
    seen.spaces = ColorConfig::colorSpaces();
    seen.found = ColorConfig::findColorSpace(" acescg ");
    for (int i = 0; i < 50; ++i) {
        seen.toAces = ColorConfig::transform(Rgbad(0.2, 0.5, 0.8, 1), "linear", "ACEScg");
        seen.fromSrgb = ColorConfig::colorSpaceToLinear(Rgbad(0.5, 0.04, 1, 0.5), "sRGB");
        seen.toRec709 = ColorConfig::transform(Rgbad(0.3, 0.3, 0.3, 1), "ACEScg", "Rec709");
    }
    return seen;
}

void expectNear(const Rgbad& got, const Rgbad& expected) {
    EXPECT_NEAR(got.r, expected.r, 1e-6);
    EXPECT_NEAR(got.g, expected.g, 1e-6);
    EXPECT_NEAR(got.b, expected.b, 1e-6);
    EXPECT_EQ(got.a, expected.a);
}

TEST(ColorConfigConcurrency, ThreadsShareOneConfigurationFromItsFirstUse) {
    constexpr int kThreads = 6;
    std::barrier start(kThreads);
    std::vector<Seen> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = useTheConfiguration();
            });
    }
    const Seen alone = useTheConfiguration();
    EXPECT_EQ(alone.found, "ACEScg");
    EXPECT_NE(alone.toAces.r, 0.2);  // a real conversion, not the colour handed back
    for (const Seen& one : seen) {
        EXPECT_EQ(qm::testing::texts(one.spaces), qm::testing::texts(alone.spaces));
        EXPECT_EQ(one.found, alone.found);
        expectNear(one.toAces, alone.toAces);
        expectNear(one.fromSrgb, alone.fromSrgb);
        expectNear(one.toRec709, alone.toRec709);
    }
}

// A host that applies a configuration while other threads convert: every conversion gives the
// result of one whole configuration.
TEST(ColorConfigConcurrency, LoadingAConfigurationWhileOtherThreadsConvert) {
    const Seen before = useTheConfiguration();
    std::vector<Seen> seen(3);
    {
        std::vector<std::jthread> threads;
        for (Seen& one : seen) threads.emplace_back([&one] { one = useTheConfiguration(); });
        // The library's own configuration, the one the others started with.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(ColorConfig::loadOcioConfig("ocio://default").isEmpty());
    }
    for (const Seen& one : seen) {
        EXPECT_EQ(qm::testing::texts(one.spaces), qm::testing::texts(before.spaces));
        expectNear(one.toAces, before.toAces);
        expectNear(one.toRec709, before.toRec709);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk

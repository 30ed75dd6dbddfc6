/*
 * Feeds known samples to the render passes and checks the colour each shows for a pixel. The table
 * cases run through a small feeder that sets a pass up, adds samples, merges the depth range and
 * reads one pixel back; they rest on the difference between samples that were fed and samples that
 * were only counted. Separate tests cover direction decoding, shadow storage, depth ranges per
 * thread and pixels outside the image. The last tests build the set of passes from a scene's nodes
 * and check order, ownership and rebuilding.
 */
#include "core/solvers/korvel/passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/solvers/korvel/pass_set.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::korvel::cpu::Passes {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A pass of a 2 x 2 image fed samples at pixel (1, 0) by one thread, ranges merged as a
// render's pass writer does before it reads values.
struct Feed {
    std::unique_ptr<Pass> pass;
    uint32 samples = 0;  // the pixel's sample count: samples fed and not fed

    explicit Feed(std::unique_ptr<Pass> made) : pass(std::move(made)) {
        EXPECT_TRUE(pass->setup(vessa_sdk::Node(), String(), {2, 2}));
        pass->resetRange(1);
    }
    // The returned sample holds the count at the time of the call, so a case that feeds it again
    // and needs the right running weight must set previousCount anew.
    PassSample sample() const {
        PassSample s;
        s.pixel = {1, 0};
        s.previousCount = samples;
        return s;
    }
    // Counts the sample as well as adding it. Cases that call pass->addSample directly leave the
    // count alone, and cases that raise samples by hand add misses.
    void feed(const PassSample& s) {
        pass->addSample(s);
        ++samples;
    }
    // The range is merged first because depth is normalised by it; the count passed on includes
    // the misses.
    float3 value() {
        pass->computeRange();
        return pass->value(1, 0, samples);
    }
};

struct PassCase {
    const char* name;
    std::function<std::unique_ptr<Pass>()> make;
    std::function<void(Feed&)> fed;
    float3 expected;
    float tolerance = 1e-6f;
};

Frame frameOf(float3 normal, float3 tangent) {
    return {normal, tangent, float3::cross(normal, tangent)};
}

std::vector<PassCase> passCases() {
    // Static, because the lambdas use it without a capture and run after this function has
    // returned.
    static const Frame slanted = frameOf({0.6f, -0.8f, 0}, {0, 0, -1});
    return {
        {"depth without a hit is white",
         [] { return std::make_unique<Z>(); },
         [](Feed& f) { f.samples = 4; },
         {1, 1, 1}},
        {"depth: half the samples at the nearest depth",
         [] { return std::make_unique<Z>(); },
         [](Feed& f) {
             PassSample near = f.sample();
             near.depth = 2;
             f.feed(near);
             ++f.samples;  // a sample that hit nothing
             // Another pixel sets the far end of the range.
             PassSample far = f.sample();
             far.pixel = {0, 1};
             far.depth = 12;
             // Added past feed(), so the sample count of pixel (1, 0) stays 2. The range is now 2
             // to 12: the near hit shows (2 - 2) / 10 = 0, the miss counts as 1, and the mean is
             // 0.5.
             f.pass->addSample(far);
         },
         {0.5f, 0.5f, 0.5f}},
        {"depth of a flat scene is 0, not 0 / 0",
         [] { return std::make_unique<Z>(); },
         [](Feed& f) {
             for (int i = 0; i < 3; ++i) {
                 PassSample s = f.sample();
                 s.depth = 7;
                 f.feed(s);
             }
         },
         {0, 0, 0}},
        {"a depth that is not a number adds nothing",
         [] { return std::make_unique<Z>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.depth = kNan;
             f.feed(s);
             s.depth = std::numeric_limits<float>::infinity();
             f.feed(s);
         },
         {1, 1, 1}},
        {"normal decoded back",
         [] { return std::make_unique<Normal>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.frame = &slanted;
             f.feed(s);
             // Feeding the same direction twice leaves the mean as it is: 0.6 * 0.5 + 0.5 = 0.8,
             // -0.8 * 0.5 + 0.5 = 0.1, and 0 gives 0.5.
             f.feed(s);
         },
         {0.8f, 0.1f, 0.5f}},
        {"normal: running mean, a NaN direction left out",
         [] { return std::make_unique<Normal>(); },
         [](Feed& f) {
             static const Frame up = frameOf({0, 0, 1}, {1, 0, 0});
             static const Frame down = frameOf({0, 0, -1}, {1, 0, 0});
             static const Frame broken = frameOf({kNan, 0, 0}, {1, 0, 0});
             PassSample s = f.sample();
             for (const Frame* frame : {&up, &broken, &down, &up}) {
                 s.frame = frame;
                 // The broken direction leaves the mean alone but is still counted, so down comes
                 // in with 2 samples before it. The final mean has z = 0.5, shown as 0.5 * 0.5 +
                 // 0.5 = 0.75.
                 s.previousCount = f.samples;
                 f.feed(s);
             }
         },
         // (0, 0, 1), then (2 (0, 0, 1) + (0, 0, -1)) / 3, then (3 (0, 0, 1/3) + (0, 0, 1)) / 4.
         {0.5f, 0.5f, 0.75f}},
        {"tangent decoded back",
         [] { return std::make_unique<Tangent>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.frame = &slanted;
             f.feed(s);
         },
         {0.5f, 0.5f, 0}},
        {"albedo averaged and clamped",
         [] { return std::make_unique<Albedo>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.albedo = {0.2f, 1.5f, -1};
             f.feed(s);
             // x averages to (0.2 + 0.4) / 2 = 0.3, while y, at 1.5 in both samples, shows 1 and
             // the negative z shows 0.
             s.albedo = {0.4f, 1.5f, 0};
             f.feed(s);
         },
         {0.3f, 1, 0}},
        {"material colour",
         [] { return std::make_unique<Material>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.materialColour = {0.25f, 0.5f, 0.75f};
             s.albedo = {1, 1, 1};
             f.feed(s);
         },
         {0.25f, 0.5f, 0.75f}},
        {"object colour over samples of no object",
         [] { return std::make_unique<Object>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             s.objectColour = {0.8f, 0.4f, 0.2f};
             f.feed(s);
             // A sample that hit no object adds no colour but is counted, which halves the result:
             // 0.8 / 2 = 0.4.
             f.samples += 1;
         },
         {0.4f, 0.2f, 0.1f}},
        {"uv averaged",
         [] { return std::make_unique<UV>(); },
         [](Feed& f) {
             PassSample s = f.sample();
             // The second coordinate is 2 and then 0, a mean of 1. Clamping each sample to 1
             // before adding would give 0.5, so this also fixes where a clamp may sit.
             s.uv = {0.25f, 2};
             f.feed(s);
             s.uv = {0.75f, 0};
             f.feed(s);
         },
         {0.5f, 1, 0}},
        {"alpha: coverage",
         [] { return std::make_unique<Alpha>(); },
         [](Feed& f) {
             f.feed(f.sample());
             f.feed(f.sample());
             f.samples += 2;
         },
         {0.5f, 0.5f, 0.5f}},
        // At 2048 the half floats are 2 apart: 2049 rounds back to 2048.
        {"alpha count stops at 2048",
         [] { return std::make_unique<Alpha>(); },
         [](Feed& f) {
             for (int i = 0; i < 3000; ++i) f.feed(f.sample());
             // Replaces the 3000 counted by feed(). With the stored count held at 2048 the
             // coverage is 2048 / 4096 = 0.5; a count of 3000 would show about 0.73.
             f.samples = 4096;
         },
         {0.5f, 0.5f, 0.5f}},
        {"no sample: black", [] { return std::make_unique<Albedo>(); }, [](Feed&) {}, {0, 0, 0}},
        {"shadow without samples is blue",
         [] { return std::make_unique<Shadow>(); },
         [](Feed& f) { f.pass->addSample(f.sample()); },
         {0, 0, 1}},
    };
}

TEST(Passes, EachPassEncodesWhatItWasFed) {
    for (const PassCase& c : passCases()) {
        Feed feed(c.make());
        c.fed(feed);
        const float3 got = feed.value();
        EXPECT_NEAR(got.x, c.expected.x, c.tolerance) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, c.tolerance) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, c.tolerance) << c.name;
    }
}

// Directions of every octant through the half floats of the display and back: the decoded
// direction is within half-float precision of the normal or tangent fed.
TEST(Passes, DirectionsDecodeWithinHalfFloatPrecision) {
    for (float x : {-0.9f, -0.3f, 0.2f, 0.7f})
        for (float y : {-0.5f, 0.4f})
            for (bool tangent : {false, true}) {
                const float3 v = float3::normalized({x, y, 0.3f});
                const Frame frame = tangent ? frameOf({0, 0, 1}, v) : frameOf(v, {1, 0, 0});
                // The two make_unique calls give unrelated pointer types, so one branch is
                // converted to the base pointer to give the conditional a common type.
                Feed feed(tangent ? std::unique_ptr<Pass>(std::make_unique<Tangent>())
                                  : std::make_unique<Normal>());
                PassSample s = feed.sample();
                s.frame = &frame;
                feed.feed(s);
                const float3 shown = feed.value();
                // Halves between 0.5 and 1 are 2^-11 apart, so rounding is off by at most 2^-12,
                // and the decoding doubles that to about 0.0005, inside the 0.002 allowed.
                const auto stored = [](float c) { return float(half(c)); };
                const float3 decoded(stored(shown.x) * 2 - 1, stored(shown.y) * 2 - 1,
                                     stored(shown.z) * 2 - 1);
                EXPECT_NEAR(decoded.x, v.x, 2e-3f) << x << " " << y;
                EXPECT_NEAR(decoded.y, v.y, 2e-3f) << x << " " << y;
                EXPECT_NEAR(decoded.z, v.z, 2e-3f) << x << " " << y;
            }
}

// Writes the storage directly in place of feeding samples. With y / x = 1 / 2 and z / 4 = 3 / 4,
// pixel 0 shows 0.5 * 0.75 + (1 - 0.75) = 0.625: the share of samples not held in z counts as 1.
TEST(Passes, ShadowShowsLitOverUnlitLight) {
    Shadow shadow;
    ASSERT_TRUE(shadow.setup(vessa_sdk::Node(), String(), {3, 1}));
    Vector2d<float3>& s = shadow.storage();
    s.at(0, 0) = {2, 1, 3};  // half the light kept over 3 of 4 samples
    s.at(2, 0) = {0, 0.5f, 0};
    const float3 lit = shadow.value(0, 0, 4);
    EXPECT_FLOAT_EQ(lit.x, 0.5f * 0.75f + 0.25f);
    EXPECT_EQ(shadow.value(1, 0, 4), float3(1, 1, 1));  // no light either way
    EXPECT_EQ(shadow.value(2, 0, 4), float3(1, 0, 0));  // unlit light where none was lit
    EXPECT_EQ(shadow.value(0, 0, 0), float3(0, 0, 1));
}

// Each render thread tracks its own depth range; the merge spans them all, and the values are
// normalised by it.
TEST(Passes, DepthRangesOfTheThreadsAreMerged) {
    Z z;
    ASSERT_TRUE(z.setup(vessa_sdk::Node(), String(), {4, 1}));
    z.resetRange(3);
    const float depths[3] = {5, 2, 9};
    for (uint32 thread = 0; thread < 3; ++thread) {
        PassSample s;
        s.pixel = {thread, 0};
        s.depth = depths[thread];
        s.threadIndex = thread;
        z.addSample(s);
    }
    EXPECT_EQ(z.ranges[0], float2(5, 5));
    EXPECT_EQ(z.ranges[1], float2(2, 2));
    z.computeRange();
    EXPECT_EQ(z.zMin, 2.0f);
    EXPECT_EQ(z.zMax, 9.0f);
    EXPECT_FLOAT_EQ(z.value(0, 0, 1).x, 3.0f / 7.0f);
    EXPECT_EQ(z.value(2, 0, 1).x, 1.0f);
    EXPECT_EQ(z.value(3, 0, 1), float3(1, 1, 1));

    // A thread without a range still adds its depth, but not to any range.
    PassSample stray;
    stray.pixel = {3, 0};
    stray.depth = 1;
    // One past the three ranges 0 to 2, so a write to ranges[3] must not happen.
    stray.threadIndex = 3;
    z.addSample(stray);
    z.computeRange();
    EXPECT_EQ(z.zMin, 2.0f);

    z.reset();
    EXPECT_EQ(z.zMin, 3.4028235e38f);
    // An emptied range has the largest finite float as its minimum and 0 as its maximum, so the
    // first positive depth replaces both.
    EXPECT_EQ(z.ranges[2], float2(3.4028235e38f, 0));
    EXPECT_EQ(z.value(0, 0, 1), float3(1, 1, 1));
}

TEST(Passes, SamplesOutsideTheImageAreDropped) {
    Albedo albedo;
    ASSERT_TRUE(albedo.setup(vessa_sdk::Node(), String(), {2, 2}));
    PassSample s;
    // Column 2 is one past the last. In a row-major image its index 0 * 2 + 2 would be pixel (0,
    // 1), which is why every pixel is checked for black.
    s.pixel = {2, 0};
    s.albedo = {1, 1, 1};
    albedo.addSample(s);
    for (uint32 y = 0; y < 2; ++y)
        for (uint32 x = 0; x < 2; ++x) EXPECT_EQ(albedo.value(x, y, 1), float3()) << x << y;
}

// The set a scene's pass nodes give, through the built-in definitions.
struct PassSetFixture : vessa_sdk::testing::RenderSceneFixture {
    PassSet set;
};

TEST_F(PassSetFixture, ASceneWithoutExtraPassesGivesNone) {
    ASSERT_TRUE(set.build(scene, {4, 4}));
    EXPECT_TRUE(set.all.empty());
    EXPECT_TRUE(set.camera.empty());
    EXPECT_TRUE(set.shadow.empty());
}

TEST_F(PassSetFixture, EachPassNodeGetsItsPassInSceneOrder) {
    const char* const types[] = {"zPass",      "falsePass",    "normalPass", "tangentPass",
                                 "shadowPass", "materialPass", "objectPass", "albedoPass",
                                 "alphaPass",  "uvPass"};
    for (const char* type : types) addExtraPass(type);
    ASSERT_TRUE(set.build(scene, {3, 2}));
    // Ten nodes, but falsePass yields no pass and leaves no gap in the order.
    ASSERT_EQ(set.all.size(), 9u);
    EXPECT_EQ(set.camera.size(), 8u);
    ASSERT_EQ(set.shadow.size(), 1u);
    const std::vector<std::string> expected = {"zPass",      "normalPass",   "tangentPass",
                                               "shadowPass", "materialPass", "objectPass",
                                               "albedoPass", "alphaPass",    "uvPass"};
    for (uint64 i = 0; i < set.all.size(); ++i) {
        EXPECT_EQ(std::string(set.all[i]->node.type().buf()), expected[i]);
        EXPECT_EQ(set.all[i]->output.size(), 6u);
        EXPECT_TRUE(set.all[i]->outputPath == scene.outputPath(set.all[i]->node));
    }
    EXPECT_NE(dynamic_cast<Z*>(set.all[0]), nullptr);
    EXPECT_NE(dynamic_cast<Tangent*>(set.all[2]), nullptr);
    // The list of all passes points at the same object that shadow holds, so the pass has one
    // owner and a plain pointer in scene order.
    EXPECT_EQ(set.shadow[0].get(), set.all[3]);
    EXPECT_NE(dynamic_cast<Shadow*>(set.all[3]), nullptr);
    EXPECT_NE(dynamic_cast<UV*>(set.all[8]), nullptr);

    // Rebuilding replaces the set.
    ASSERT_TRUE(set.build(scene, {1, 1}));
    // Still 9, not 18: the second build drops the first set's passes.
    EXPECT_EQ(set.all.size(), 9u);
    EXPECT_EQ(set.all[0]->output.size(), 1u);
    set.release();
    // The list of all passes must be emptied with the owning lists, or its pointers would dangle.
    EXPECT_TRUE(set.all.empty() && set.camera.empty() && set.shadow.empty());
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu::Passes

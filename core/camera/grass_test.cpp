// Grass blades from scattered roots: which roots keep a blade, the blade's shape in the closed
// forms of stiff, straight and fully bent blades, UV mapping, and connected inputs per blade.
#include "core/camera/grass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/testing/shape_test_support.h"
#include "core/testing/strand_test_support.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa {
namespace {

using testing::InputsNode;

void expectNear(const float4& actual, const float3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Roots along x, standing on z with their tangent along x; root k has channel-0 UV (k / 10, 0.5)
// and (k, k) on every other channel. A grass node with the node's defaults except that every
// root keeps an equal blade bent along its tangent.
struct GrassFixture : ::testing::Test {
    static constexpr uint64 kRoots = 8;

    GrassFixture() {
        grassNode = testing::makeInputsNode(node);
        testing::setGrassDefaults(*node);
        node->set("densityMultiplier", 1);
        node->set("lengthVariation", 0);
        node->set("rotationVariation", 0);
        setRoots(kRoots);
    }
    void setRoots(uint64 n) {
        EXPECT_TRUE(positions.create(n) && frames.create(n) && uvs.create(16 * n));
        for (uint64 k = 0; k < n; ++k) {
            positions[k] = float3(float(k), 0, 0);
            frames[k] = {float3(0, 0, 1), float3(1, 0, 0), float3(0, 1, 0)};
            for (uint64 c = 0; c < 16; ++c) uvs[16 * k + c] = float2(float(k), float(k));
            uvs[16 * k] = float2(k / 10.0f, 0.5f);
        }
    }
    bool build() {
        return grass.createOrUpdate(vessa_sdk::Path(), grassNode, positions, frames, uvs);
    }

    InputsNode* node = nullptr;
    vessa_sdk::Node grassNode;
    Vector<float3> positions;
    Vector<Frame> frames;
    Vector<float2> uvs;
    Grass grass;
};

TEST_F(GrassFixture, DensityMultiplierKeepsRoots) {
    struct Case {
        double multiplier;
        uint64 lowest, highest;
    };
    // 0 keeps none, 1 (and above) every root; 0.5 keeps some of 1000.
    for (const Case& c : {Case{0, 0, 0}, Case{-1, 0, 0}, Case{1, 1000, 1000}, Case{3, 1000, 1000},
                          Case{0.5, 400, 600}}) {
        node->set("densityMultiplier", c.multiplier);
        setRoots(1000);
        ASSERT_TRUE(build());
        const uint64 blades = grass.curveStarts.size();
        EXPECT_GE(blades, c.lowest) << c.multiplier;
        EXPECT_LE(blades, c.highest) << c.multiplier;
        EXPECT_EQ(grass.controlPoints.size(), 4 * blades);
        for (uint64 k = 0; k < blades; ++k) EXPECT_EQ(grass.curveStarts[k], 4 * k);
    }
}

// The blade's control points in the closed forms of the shaping inputs: L = 10 cm = 0.1 at scale
// 1, stiff part e = L stiffness, bent part B = L - e, bending along +x from the root.
TEST_F(GrassFixture, BladeShapes) {
    struct Case {
        const char* name;
        double stiffness, bend, roundness;
        float3 p1, p2, p3;
    };
    const Case cases[] = {
        {"stiffness 1: straight, all at the tip", 1, 0.5, 0.5, float3(0, 0, 0.1f),
         float3(0, 0, 0.1f), float3(0, 0, 0.1f)},
        {"bend 0: straight, P2 halfway along the bent part", 0.4, 0, 0.5, float3(0, 0, 0.04f),
         float3(0, 0, 0.07f), float3(0, 0, 0.1f)},
        // beta = pi/2: s = 1, a = 0.5, gamma = acos(-1) / 2 = pi/2; the bent part ends level with
        // the stiff one.
        {"bend 1, roundness 1: horizontal bent part", 0.5, 1, 1, float3(0, 0, 0.05f),
         float3(0.025f, 0, 0.075f), float3(0.05f, 0, 0.05f)},
        {"bend 1, roundness 0: the chord's middle", 0.5, 1, 0, float3(0, 0, 0.05f),
         float3(0.025f, 0, 0.05f), float3(0.05f, 0, 0.05f)},
    };
    for (const Case& c : cases) {
        node->set("stiffness", c.stiffness);
        node->set("bend", c.bend);
        node->set("roundness", c.roundness);
        ASSERT_TRUE(build());
        ASSERT_EQ(grass.curveStarts.size(), kRoots) << c.name;
        for (uint64 k = 0; k < kRoots; ++k) {
            const float3 root(float(k), 0, 0);
            const float4* p = &grass.controlPoints[4 * k];
            expectNear(p[0], root, 1e-7f, c.name);
            expectNear(p[1], root + c.p1, 1e-6f, c.name);
            expectNear(p[2], root + c.p2, 1e-6f, c.name);
            expectNear(p[3], root + c.p3, 1e-6f, c.name);
            // Radii from the base (0.25 cm) to the tip (0).
            EXPECT_FLOAT_EQ(p[0].w, 0.0025f);
            EXPECT_NEAR(p[1].w, 0.0025f * 2 / 3, 1e-9f);
            EXPECT_NEAR(p[2].w, 0.0025f / 3, 1e-9f);
            EXPECT_EQ(p[3].w, 0);
        }
    }
}

// Without variation every blade has the same length; with it, lengths spread over
// [L (1 - Y), L (1 + Y)] times the multiplier, and a scene scale of 2 halves them.
TEST_F(GrassFixture, LengthsFollowVariationMultiplierAndScale) {
    node->set("stiffness", 1);
    const auto lengths = [&] {
        EXPECT_TRUE(build());
        std::vector<float> out;
        for (uint64 k = 0; k < grass.curveStarts.size(); ++k)
            out.push_back(grass.controlPoints[4 * k + 3].z);
        return out;
    };
    setRoots(200);
    for (float length : lengths()) EXPECT_NEAR(length, 0.1f, 1e-7f);

    node->set("lengthMultiplier", 3);
    node->set("lengthVariation", 0.5);
    const std::vector<float> varied = lengths();
    const auto [low, high] = std::minmax_element(varied.begin(), varied.end());
    EXPECT_GE(*low, 0.15f - 1e-6f);
    EXPECT_LE(*high, 0.45f + 1e-6f);
    EXPECT_GT(*high - *low, 0.2f);

    node->setScale(2, 2, 2);
    const std::vector<float> scaled = lengths();
    ASSERT_EQ(scaled.size(), varied.size());
    for (size_t k = 0; k < scaled.size(); ++k) EXPECT_NEAR(scaled[k], varied[k] / 2, 1e-6f);

    // A blade of length 0 is no blade, nor is one in a scene of scale 0.
    node->setScale(0, 0, 0);
    EXPECT_TRUE(lengths().empty());
    node->setScale(1, 1, 1);
    node->set("length", 0);
    EXPECT_TRUE(lengths().empty());
}

TEST_F(GrassFixture, MappingAndType) {
    node->text("mapping", "area");
    node->text("type", "ROUND");
    ASSERT_TRUE(build());
    EXPECT_FALSE(grass.flat);
    ASSERT_EQ(grass.curveUvs.size(), kRoots);
    for (uint64 k = 0; k < kRoots; ++k) EXPECT_EQ(grass.curveUvs[k], float2(k / 10.0f, 0.5f));

    // "Area" is not "area": the mapping is compared exactly, the type without case.
    node->text("mapping", "Area");
    node->text("type", "Flat");
    ASSERT_TRUE(build());
    EXPECT_TRUE(grass.flat);
    EXPECT_TRUE(grass.curveUvs.empty());
}

TEST_F(GrassFixture, MismatchedListsClearTheGrass) {
    ASSERT_TRUE(build());
    ASSERT_FALSE(grass.curveStarts.empty());
    ASSERT_TRUE(frames.create(kRoots - 1));
    grass.dirty = false;
    EXPECT_FALSE(build());
    EXPECT_TRUE(grass.curveStarts.empty() && grass.controlPoints.empty());
    EXPECT_GT(grass.bounds.min.x, grass.bounds.max.x);
    EXPECT_TRUE(grass.dirty);

    setRoots(kRoots);
    ASSERT_TRUE(uvs.create(16 * kRoots + 1));
    EXPECT_FALSE(build());
    EXPECT_TRUE(grass.curveStarts.empty());
}

// A connected input is evaluated at each root: changing its value at one root changes that
// blade alone, and the blades after it still draw the same random numbers.
TEST_F(GrassFixture, ChangedConnectedInputChangesOnlyThatBlade) {
    node->set("lengthVariation", 0.5);
    node->set("rotationVariation", 0.5);
    node->set("densityMultiplier", 0.7);
    setRoots(40);
    node->at("length").evaluator = [](const vessa_sdk::EvalCtx&) { return 10.0; };
    ASSERT_TRUE(build());
    std::vector<float4> before(grass.controlPoints.begin(), grass.controlPoints.end());
    ASSERT_GT(before.size(), 8u);

    // The root at x = 5 grows twice as long blades.
    node->at("length").evaluator = [](const vessa_sdk::EvalCtx& ctx) {
        return ctx.localPosition().x == 5 ? 20.0 : 10.0;
    };
    ASSERT_TRUE(build());
    ASSERT_EQ(grass.controlPoints.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); i += 4) {
        const bool differs = !(grass.controlPoints[i + 3] == before[i + 3]);
        changed += differs;
        EXPECT_EQ(differs, grass.controlPoints[i].x == 5) << i / 4;
    }
    EXPECT_EQ(changed, 1);
}

TEST_F(GrassFixture, BladesAreTracedAsCurves) {
    node->set("stiffness", 1);
    node->set("baseRadius", 2);
    node->set("tipRadius", 2);
    node->text("type", "round");
    ASSERT_TRUE(build());
    EXPECT_EQ(grass.bounds.min, float3(-0.02f, -0.02f, -0.02f));
    testing::ShapeWorld world("threads=1");
    world.place(grass, testing::placement(1, 1, 1, 0, 0, 0));
    const RTCRayHit q = world.trace(float3(3, -5, 0.05f), float3(0, 1, 0));
    ASSERT_FALSE(testing::missed(q));
    EXPECT_EQ(q.hit.primID, 3u);
    EXPECT_NEAR(q.ray.tfar, 5 - 0.02f, 1e-4f);
}

}  // namespace
}  // namespace qm::vessa

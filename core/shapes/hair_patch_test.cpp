// Hair patches: the sphere chain's closed forms (straight, curled on a circle, all at the tip),
// the clamped inputs, the length input the node type offers, and the cap on the hair count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/shapes/hair_patch.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/strand_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using testing::InputsNode;

float3 centre(const float4& s) {
    return {s.x, s.y, s.z};
}

float3 unit(const float3& v) {
    return v * (1 / float3::length(v));
}

struct HairFixture : ::testing::Test {
    HairFixture() {
        handle = testing::makeInputsNode(node);
        node->set("sizeX", 0.1);
        node->set("sizeY", 0.2);
        node->set("hairs", 50);
        node->set("lengthMax", 30);
        node->set("lengthDeviation", 0);
        node->set("thicknessBase", 2);
        node->set("thicknessTip", 0.5);
        node->set("inclinationBase", 0.3);
        node->set("curveBegin", 0.3);
        node->set("curveDuration", 0.6);
        node->set("curveRotation", 0.4);
    }
    // The hair count built, checked against the sphere count.
    uint64 build() {
        surface.buildHairPatch(handle);
        EXPECT_EQ(surface.spheres.size() % 7, 0u);
        return surface.spheres.size() / 7;
    }
    const float4* hair(uint64 h) const { return &surface.spheres[7 * h]; }
    // The hair's direction: it leaves its root along D.
    float3 direction(uint64 h) const { return unit(centre(hair(h)[1]) - centre(hair(h)[0])); }

    InputsNode* node = nullptr;
    vessa_sdk::Node handle;
    Spheres surface;
};

TEST_F(HairFixture, CurveBeginOneStacksSpheresOneToSixAtTheTip) {
    node->set("curveBegin", 1);
    ASSERT_EQ(build(), 50u);
    for (uint64 h = 0; h < 50; ++h) {
        const float4* s = hair(h);
        const float3 d = direction(h);
        // The hair leans by 0.3 x 90 degrees and is lengthMax (30 mm) long.
        EXPECT_NEAR(d.z, std::cos(1.5707964f * 0.3f), 1e-5f);
        EXPECT_NEAR(float3::length(centre(s[1]) - centre(s[0])), 0.03f, 1e-6f);
        for (int k = 2; k < 7; ++k) EXPECT_EQ(centre(s[k]), centre(s[1])) << k;
        // The root lies in the patch.
        EXPECT_EQ(s[0].z, 0);
        EXPECT_LE(std::fabs(s[0].x), 0.05f);
        EXPECT_LE(std::fabs(s[0].y), 0.1f);
    }
}

// curveRotation 0: the curved part is straight along D, at sigma + k kappa / 2.
TEST_F(HairFixture, ZeroRotationIsStraight) {
    node->set("curveRotation", 0);
    ASSERT_EQ(build(), 50u);
    const float length = 0.03f, straight = length * 0.3f, curved = (length - straight) * 0.6f;
    for (uint64 h = 0; h < 50; ++h) {
        const float4* s = hair(h);
        const float3 root = centre(s[0]), d = direction(h);
        for (int k = 1; k <= 4; ++k) {
            const float3 expected = root + d * (straight + k * curved / 2);
            EXPECT_NEAR(float3::length(centre(s[k + 1]) - expected), 0, 1e-6f) << k;
        }
        const float3 tip = centre(s[5]) + d * (length - straight - curved);
        EXPECT_NEAR(float3::length(centre(s[6]) - tip), 0, 1e-6f);
    }
}

// Spheres 2 to 5 lie on the circle of radius rho = kappa (2 / pi) / curveRotation that leaves
// sphere 1 along D, curling towards the hair's azimuth; sphere 6 runs on for the rest.
TEST_F(HairFixture, CurledPartFollowsItsCircle) {
    ASSERT_EQ(build(), 50u);
    const float length = 0.03f, straight = length * 0.3f, curved = (length - straight) * 0.6f;
    const float rho = curved * 0.63661975f / 0.4f;
    for (uint64 h = 0; h < 50; ++h) {
        const float4* s = hair(h);
        const float3 d = direction(h);
        const float3 azimuth = unit(float3(d.x, d.y, 0));
        const float3 across = unit(azimuth - d * float3::dot(azimuth, d));
        const float3 middle = centre(s[1]) + across * rho;
        for (int k = 2; k <= 5; ++k)
            EXPECT_NEAR(float3::length(centre(s[k]) - middle), rho, 2e-6f) << h << " " << k;
        EXPECT_NEAR(float3::length(centre(s[6]) - centre(s[5])), length - straight - curved, 1e-6f);
        // Sphere 6 leaves the circle along its tangent.
        EXPECT_NEAR(float3::dot(centre(s[6]) - centre(s[5]), centre(s[5]) - middle), 0, 1e-8f);
    }
}

TEST_F(HairFixture, RadiiGoFromBaseToTip) {
    node->set("hairs", 3);
    ASSERT_EQ(build(), 3u);
    // Diameters in millimetres: 2 at the base, 0.5 at the tip.
    const float b = 0.001f, p = 0.00025f;
    const float expected[7] = {
        b, p / 6 + 5 * b / 6, p / 3 + 2 * b / 3, (p + b) / 2, 2 * p / 3 + b / 3, 5 * p / 6 + b / 6,
        p};
    for (uint64 h = 0; h < 3; ++h)
        for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(hair(h)[k].w, expected[k]) << k;
    // The bounds hold every sphere.
    for (const float4& s : surface.spheres) {
        EXPECT_LE(surface.bounds.min.x, s.x - s.w);
        EXPECT_GE(surface.bounds.max.z, s.z + s.w);
    }
}

TEST_F(HairFixture, InputsAreClampedToTheirRanges) {
    node->set("hairs", 0);
    node->set("inclinationBase", 1);
    node->set("curveRotation", 0.5);  // at most 1 - inclinationBase
    node->set("sizeX", std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(build(), 1u);
    EXPECT_NEAR(direction(0).z, std::cos(1.5707964f * 0.99f), 1e-5f);
    EXPECT_LE(std::fabs(hair(0)[0].x), 0.5e-6f);
}

// The node type offers "lengthMax"; "lengthMean" counts only on a node without it.
TEST_F(HairFixture, LengthComesFromLengthMax) {
    struct Case {
        const char* name;
        double lengthMax, lengthMean;  // < 0: the node has no such input
        float length;
    };
    const Case cases[] = {
        {"lengthMax 30", 30, -1, 0.03f},
        {"both", 30, 50, 0.03f},
        {"an older node with lengthMean alone", -1, 50, 0.05f},
    };
    for (const Case& c : cases) {
        InputsNode* spheresNode = nullptr;
        const vessa_sdk::Node other = testing::makeInputsNode(spheresNode);
        spheresNode->set("sizeX", 0.1);
        spheresNode->set("sizeY", 0.1);
        spheresNode->set("hairs", 4);
        spheresNode->set("curveBegin", 1);
        if (c.lengthMax >= 0) spheresNode->set("lengthMax", c.lengthMax);
        if (c.lengthMean >= 0) spheresNode->set("lengthMean", c.lengthMean);
        surface.buildHairPatch(other);
        ASSERT_EQ(surface.spheres.size(), 28u) << c.name;
        for (uint64 h = 0; h < 4; ++h)
            EXPECT_NEAR(float3::length(centre(hair(h)[6]) - centre(hair(h)[0])), c.length, 1e-6f)
                << c.name;
    }
}

TEST_F(HairFixture, SamePatchEveryTime) {
    ASSERT_EQ(build(), 50u);
    Vector<float4> first;
    ASSERT_TRUE(first.create(surface.spheres.size()));
    std::memcpy(first.data(), surface.spheres.data(), first.size() * sizeof(float4));
    ASSERT_EQ(build(), 50u);
    EXPECT_EQ(std::memcmp(first.data(), surface.spheres.data(), first.size() * sizeof(float4)), 0);
}

// The count of hairs: raised to 1, capped at 20 million with a warning, counted in 64 bits.
TEST(HairPatchHairs, RaisedToOneAndCapped) {
    struct Case {
        uint64 requested, hairs;
        bool warns;
    };
    for (const Case& c : {Case{0, 1, false}, Case{1, 1, false}, Case{20000000, 20000000, false},
                          Case{20000001, 20000000, true}, Case{4000000000ull, 20000000, true},
                          Case{~0ull, 20000000, true}}) {
        uint64 hairs = 0;
        const std::string log =
            qm::testing::consoleOutputOf([&] { hairs = hairPatchHairs(c.requested); });
        EXPECT_EQ(hairs, c.hairs) << c.requested;
        EXPECT_EQ(log.find("Restricting hair patch to 20 million hairs.") != std::string::npos,
                  c.warns)
            << c.requested;
    }
}

}  // namespace
}  // namespace qm::vessa

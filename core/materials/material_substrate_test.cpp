/*
 * Checks the lone-lobe material mostly by running it beside the standard material on the same node
 * and asking for equal results. Both get the same view and copies of one random generator, so
 * exact equality can be demanded of draws, evaluations and albedo. The remaining tests cover what
 * the comparison leaves open: the side a subsurface lobe answers on, the clamped priority, and
 * node types that have no lobe.
 */
#include "core/materials/material_substrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/materials/material_std.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

struct SubstrateMaterial : testing::MaterialSceneFixture {
    void SetUp() override {
        MaterialSceneFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no lobe is compared
        // without its tables.
        ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    }
};

// Unit direction from its cosine to +z and its azimuth. A cosine of 0.6 gives a sine of 0.8, and a
// negative cosine points below the surface. The cosine has to lie in [-1, 1], or the root is NaN.
float3 towardsAt(double cosine, double phi) {
    const double s = std::sqrt(1 - cosine * cosine);
    return float3(float(s * std::cos(phi)), float(s * std::sin(phi)), float(cosine));
}

// A substrate on its own answers exactly as the standard material of the same node without a
// layer: same set-up, and from the same numbers the same draws, evaluations and albedo.
TEST_F(SubstrateMaterial, AnswersAsTheStandardMaterialOfTheNode) {
    struct Row {
        const char* type;
        double roughness;  // negative: the type's default
    };
    for (const Row& row : {Row{"conductor", 35}, Row{"conductor", 0}, Row{"dielectric", 40},
                           Row{"dielectric", 0}, Row{"orenNayar", -1}, Row{"subsurface", -1}}) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.roughness);
        vessa_sdk::Node node = create(row.type, nullptr);
        if (row.roughness >= 0) node.input("roughness").setReal(row.roughness);
        MaterialStd standard(node);
        MaterialSubstrate substrate(node);
        standard.prepare();
        substrate.prepare();
        // Equality is only expected without a layer, so a layered standard material ends the test
        // here.
        ASSERT_FALSE(standard.layered());
        EXPECT_EQ(substrate.sides, standard.sides);
        EXPECT_EQ(substrate.smoothnessMin, standard.smoothnessMin);
        EXPECT_EQ(substrate.smoothnessMax, standard.smoothnessMax);
        EXPECT_EQ(substrate.contributionCount, standard.contributionCount);
        EXPECT_EQ(substrate.shadingRecordSize, standard.shadingRecordSize);
        EXPECT_EQ(substrate.priority, standard.priority);

        testing::HitBench a(standard), b(substrate);
        // The second generator is a copy, so both deliver the same numbers as long as the two
        // materials consume equally many. One extra draw on either side would shift all later
        // samples.
        StandardRandomManager randomA = testing::seededRandom(5), randomB = randomA;
        const float3 wo = towardsAt(0.7, 0.4);
        ASSERT_TRUE(a.setUp(wo, randomA));
        ASSERT_TRUE(b.setUp(wo, randomB));
        int drawn = 0;
        for (int i = 0; i < 40; ++i) {
            BsdfSample sa, sb;
            standard.sample(sa, randomA, a.state());
            substrate.sample(sb, randomB, b.state());
            ASSERT_EQ(sa.pdf, sb.pdf) << i;
            // A density of 0 means that nothing was drawn, so the other members are not compared.
            if (sa.pdf == 0) continue;
            ++drawn;
            EXPECT_EQ(sa.direction.x, sb.direction.x);
            EXPECT_EQ(sa.direction.z, sb.direction.z);
            EXPECT_EQ(sa.smoothness, sb.smoothness);
            EXPECT_EQ(sa.lobe, sb.lobe);
            EXPECT_EQ(sa.continuation == nullptr, sb.continuation == nullptr);
            for (int k = 0; k < 8; ++k) EXPECT_EQ(sa.weights[k], sb.weights[k]) << i;
        }
        // Keeps the loop from passing with every sample skipped.
        EXPECT_GT(drawn, 0);
        int evaluated = 0;
        // Two directions above the surface and two below, so that reflection and transmission are
        // both asked for.
        for (const double cosine : {0.9, 0.3, -0.5, -0.9}) {
            const float3 wi = towardsAt(cosine, 2.0);
            MaterialEvaluate la, lb;
            standard.evaluate(la, a.state(), wi, a.geometricNormal);
            substrate.evaluate(lb, b.state(), wi, b.geometricNormal);
            // Fatal on a mismatch, because the loop below indexes both lists by the first one's
            // count.
            ASSERT_EQ(la.numContributions, lb.numContributions) << cosine;
            evaluated += int(la.numContributions);
            for (uint32 e = 0; e < la.numContributions; ++e) {
                EXPECT_EQ(la.entries[e].pdf, lb.entries[e].pdf);
                EXPECT_EQ(la.entries[e].smoothness, lb.entries[e].smoothness);
                for (int k = 0; k < 8; ++k)
                    EXPECT_EQ(la.entries[e].weights[k], lb.entries[e].weights[k]);
            }
        }
        // Smooth lobes are only drawn, never evaluated.
        if (row.roughness != 0) EXPECT_GT(evaluated, 0);
        float albedoA[8], albedoB[8];
        ASSERT_EQ(standard.albedo(albedoA, a.state()), substrate.albedo(albedoB, b.state()));
        for (int k = 0; k < 8; ++k) EXPECT_EQ(albedoA[k], albedoB[k]);
    }
}

// A random walk is entered from the far side only: light from above gives nothing.
TEST_F(SubstrateMaterial, SubsurfaceEvaluatesOnTheTransmissionSide) {
    MaterialSubstrate substrate(create("subsurface", nullptr));
    substrate.prepare();
    EXPECT_EQ(substrate.sides, Material::kBackScatters);
    testing::HitBench hit(substrate);
    StandardRandomManager random = testing::seededRandom(2);
    ASSERT_TRUE(hit.setUp(towardsAt(0.8, 0), random));
    for (const double cosine : {0.6, -0.6}) {
        MaterialEvaluate list;
        substrate.evaluate(list, hit.state(), towardsAt(cosine, 1), hit.geometricNormal);
        // The view is above the surface, so the cosine of -0.6 is the transmission side and gives
        // the one entry.
        EXPECT_EQ(list.numContributions, cosine < 0 ? 1u : 0u) << cosine;
    }
}

// The standard material shifts an auto-boolean dielectric's priority; a substrate does not, and
// still clamps what the node holds.
TEST_F(SubstrateMaterial, PriorityIsTheNodesClamped) {
    struct Row {
        double priority;
        int32 expected;
    };
    // -3e9 and 5e12 do not fit an int32, so these rows also fail if the value is narrowed before
    // it is clamped.
    for (const Row& row : {Row{7, 7}, Row{-3e9, -1000000}, Row{5e12, 1000000}}) {
        vessa_sdk::Node node = create("dielectric", nullptr);
        node.input("autoBoolean").setBool(true);
        node.input("priority").setInt(int64(row.priority));
        const MaterialSubstrate substrate(node);
        EXPECT_EQ(substrate.priority, row.expected) << row.priority;
        EXPECT_EQ(substrate.kindFlags & MaterialStd::kAutoBoolean, 0u);
        // Compared only in the row that is not clamped, where the standard material's shift shows
        // as a plain difference from 7.
        if (row.priority == 7)
            EXPECT_EQ(MaterialStd(node).priority, 7 - MaterialStd::kAutoBooleanShift);
    }
}

// A node without a substrate lobe makes no material, quietly.
TEST_F(SubstrateMaterial, OtherNodeTypesAreRefusedWithoutAMessage) {
    for (const char* type : {"lambert", "sheet", "layer", "emitter"}) {
        vessa_sdk::Node node = create(type, nullptr);
        std::unique_ptr<MaterialSubstrate> made;
        // The construction itself is captured, because the constructor already reads the node.
        EXPECT_EQ(
            qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialSubstrate>(node); }),
            "")
            << type;
        // The constructor drops the result of its own read, so update() is called again to see the
        // refusal.
        EXPECT_FALSE(made->update()) << type;
        EXPECT_EQ(made->current, nullptr);
    }
}

}  // namespace
}  // namespace qm::vessa

#include "core/materials/layer_stack_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/materials/optics/microfacet_terms.h"
#include "core/testing/logged_random_test_support.h"

namespace qm::vessa {
namespace {

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

using qm::testing::LoggedRandom;

// A drawn block starts with one number pair of the sequence, then seven plain pairs; a filled
// one starts with the pair it is given.
TEST(LayerStackTerms, RandomBlocksDrawInOrder) {
    const std::string seven =
        "random2Float random2Float random2Float random2Float random2Float random2Float "
        "random2Float";
    LoggedRandom drawn;
    RandomBlock block;
    drawRandomBlock(block, drawn);
    EXPECT_EQ(drawn.log, "sample2DFloat " + seven);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(block.pairs[i].x, float(2 * i + 1) / 64) << i;
        EXPECT_EQ(block.pairs[i].y, float(2 * i + 2) / 64) << i;
    }
    LoggedRandom filled;
    fillRandomBlock(block, float2(0.25f, 0.75f), filled);
    EXPECT_EQ(filled.log, seven);
    EXPECT_EQ(block.pairs[0].x, 0.25f);
    EXPECT_EQ(block.pairs[0].y, 0.75f);
    EXPECT_EQ(block.pairs[7].y, 14.0f / 64);
}

TEST(LayerStackTerms, InterfaceSmoothness) {
    struct Row {
        float view, far, roughness;
        float expected;
    };
    for (const Row& row : {
             Row{1.5f, 1.5f, 0.4f, -1},
             Row{1.5f, 1.5000005f, 0.4f, -1},               // within 1e-6: no interface
             Row{1, 2, 0.4f, 0.6f}, Row{2, 1, 0.4f, 0.6f},  // the contrast either way
             Row{1, 1.5f, 0.4f, 0.6f}, Row{1, 1.3f, 0.4f, 1 - 0.4f * (0.1f + 2.25f * 0.2f)},
             Row{1, 1.05f, 0.4f, 1 - 0.4f * 0.05f}, Row{1, 1.05f, 0, 1},
             Row{kNotANumber, 1.5f, 0.4f, -1},
             Row{1, 0, 0.4f, -1},  // a zero index is no interface, not an infinite contrast
         }) {
        SCOPED_TRACE(::testing::Message() << row.view << " " << row.far);
        float view[8], far[8];
        std::fill(std::begin(view), std::end(view), 9.0f);
        std::fill(std::begin(far), std::end(far), 3.0f);
        // Only the hero wavelength counts.
        view[5] = row.view;
        far[5] = row.far;
        BsdfRecord record;
        record.lobe.etaView = view;
        record.lobe.etaFar = far;
        record.lobe.heroIndex = 5;
        record.lobe.roughness = float2(row.roughness * 0.5f, row.roughness);
        EXPECT_NEAR(interfaceSmoothness(record), row.expected, 1e-6f);
    }
}

TEST(LayerStackTerms, LayerPathLengthRows) {
    struct Row {
        bool scatters;
        float albedo, meanAbsorption, z;
        float expected, length;
    };
    for (const Row& row : {
             Row{false, 0.5f, 2, 0.5f, 1, 2},
             Row{true, 1, 2, 0.5f, 0, 2},
             Row{true, 0.25f, 0, 0.5f, 0.75f, 2},
             Row{true, 0.5f, 1, 0.5f, (std::exp(-2.0f) * 0.5f + 0.5f) * 0.5f, 2},
             // Grazing: the length stops at the cap.
             Row{true, 0.5f, 1, 1e-4f, (std::exp(-10.555f) * 0.5f + 0.5f) * 0.5f, 10.555f},
             Row{true, 0.5f, 1, kNotANumber, 0.5f, 0},
         }) {
        SCOPED_TRACE(::testing::Message() << row.albedo << " " << row.z);
        SlabAtHit slab;
        slab.scatteringAlbedo = row.albedo;
        slab.meanAbsorption = row.meanAbsorption;
        float length = -1;
        EXPECT_NEAR(layerPathLength(length, slab, row.scatters, row.z), row.expected, 1e-6f);
        EXPECT_NEAR(length, row.length, 1e-5f);
    }
}

// Whatever the slab and the direction, the length never passes the cap and the chance is one.
TEST(LayerStackTerms, LayerPathLengthIsBounded) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 10000; ++i) {
        SlabAtHit slab;
        slab.thickness = unit(rng) * 1e-3f;
        slab.thicknessPath = slab.thickness * LayerSlab::kPathCap;
        slab.scatteringAlbedo = unit(rng);
        slab.meanAbsorption = unit(rng) * 30;
        const float z = unit(rng) * 2 - 1;
        float length;
        const float w = layerPathLength(length, slab, true, z);
        ASSERT_LE(length, slab.thicknessPath) << i;
        ASSERT_GE(w, 0) << i;
        ASSERT_LE(w, 1) << i;
    }
}

TEST(LayerStackTerms, ChoiceProbabilityClamp) {
    struct Row {
        float p, expected;
    };
    for (const Row& row :
         {Row{0.04f, 0.125f}, Row{0.0002f, 0.03125f}, Row{0.5f, 0.5f}, Row{0.99f, 0.875f},
          Row{0.9995f, 0.95f}, Row{0.9999995f, 1}, Row{0.125f, 0.125f}, Row{0.875f, 0.875f},
          Row{5e-7f, 0}, Row{kNotANumber, 0}, Row{-1, 0}, Row{2, 1}})
        // 1e-5: 100 (1 - p) carries a hundred times the single-precision rounding of p.
        EXPECT_NEAR(lobeProbability(row.p), row.expected, 1e-5f) << row.p;
}

}  // namespace
}  // namespace qm::vessa

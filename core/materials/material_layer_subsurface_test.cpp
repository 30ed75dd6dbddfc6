// A coat over a random walk: the order of the decisions' draws from outside and from inside the
// walk's medium, what sampling and evaluation offer on either side, and that a path into the
// walk is matte whatever the coat.
#include <gtest/gtest.h>

#include <string>

#include "core/testing/layered_material_test_support.h"
#include "core/testing/logged_random_test_support.h"

namespace qm::vessa {
namespace {

struct LayeredWalk : testing::LayerMaterialFixture {
    vessa_sdk::Node walk(double albedo) {
        vessa_sdk::Node node = material("subsurface", nullptr, 100, "ignore");
        layerOf(node).input("roughness").setReal(30);
        if (albedo >= 0) greySlab(node, 0.6, albedo);
        return node;
    }
    InterfaceRecord interior;
    void SetUp() override {
        LayerMaterialFixture::SetUp();
        for (float& index : interior.ior) index = 1.3f;
    }
};

// From outside: the coat's block and choice, then a block for the light's side when the slab
// scatters; from inside: the walk's exit lobe alone.
TEST_F(LayeredWalk, DecisionsDrawInOrder) {
    std::string block = "sample2DFloat";
    for (int i = 1; i < 8; ++i) block += " random2Float";
    struct Row {
        bool fromInside;
        double albedo;
        std::string draws;
    };
    for (const Row& row :
         {Row{false, -1, block + " sample1D"}, Row{false, 0.5, block + " sample1D " + block},
          Row{true, 0.5, "sample2D"}}) {
        SCOPED_TRACE(::testing::Message() << row.fromInside << " " << row.albedo);
        testing::LayeredHit bench(walk(row.albedo));
        if (row.fromInside) bench.hit.inside = &interior;
        StandardRandomManager random = testing::seededRandom(3);
        ASSERT_TRUE(bench.hit.setUp(float3(0, 0.6f, 0.8f), random));
        qm::testing::LoggedRandom logged;
        BsdfSampleOld path;
        path.sampler = &logged;
        bench.made->scatterInteriorOld(path, bench.hit.state(), 0);
        EXPECT_EQ(logged.log, row.draws);
        EXPECT_NE(bench.hit.state().spectral, nullptr);
    }
}

// From outside a sample is the coat's reflection (no medium change) or a matte entry into the
// walk, or, where the slab scatters it back, an exit through the coat; evaluation offers the
// coat's reflection alone. From inside the sample is the hit's drawn exit, and evaluation the
// exit lobe below.
TEST_F(LayeredWalk, WhatEachSideOffers) {
    for (bool fromInside : {false, true}) {
        SCOPED_TRACE(fromInside);
        testing::LayeredHit bench(walk(0.5));
        if (fromInside) bench.hit.inside = &interior;
        StandardRandomManager random = testing::seededRandom(5);
        int entered = 0;
        for (int n = 0; n < 200; ++n) {
            ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
            const BsdfSampleOld drawn = bench.sample(random);
            const LayerHitState& decided = MaterialLayer::hitStateOf(bench.hit.state());
            if (fromInside) {
                ASSERT_EQ(drawn.count, 1u);
                EXPECT_EQ(drawn.entry.direction.z, decided.firstRefraction.direction.z);
                EXPECT_EQ(bench.evaluate(double3(0, 0, 1)).count, 0u);
                const MaterialEvaluateOld below = bench.evaluate(double3(0.6, 0, -0.8));
                ASSERT_EQ(below.count, 1u);
                EXPECT_EQ(testing::smoothnessOf(below.entries[0]), 0.0f);
                continue;
            }
            EXPECT_LE(bench.evaluate(double3(0.6, 0, 0.8)).count, 1u);
            EXPECT_EQ(bench.evaluate(double3(0.6, 0, -0.8)).count, 0u);
            if (drawn.count == 0 || !drawn.entry.continuation) continue;
            if (drawn.entry.direction.z < 0) {
                ++entered;
                EXPECT_EQ(drawn.entry.smoothness, 0.0f);
            }
        }
        if (!fromInside) EXPECT_GT(entered, 50);
    }
}

}  // namespace
}  // namespace qm::vessa

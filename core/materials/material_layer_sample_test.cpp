// The layered hits' sampling against their evaluation: over freshly decided hits the mean
// sampled weight is the light a uniform dome sends toward the viewer, and so is the mean of the
// evaluated values over uniformly drawn light directions; a white furnace never gains; a coat
// reflection's reverse density is the forward one of the swapped evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/testing/bsdf_test_support.h"
#include "core/testing/layered_material_test_support.h"

namespace qm::vessa {
namespace {

struct LayerSampling : testing::LayerMaterialFixture {
    // A layered node over the substrate type with rough lobes and the given slab.
    vessa_sdk::Node layered(const char* type, double transmittance, double albedo,
                            double anisotropy = 0.3, bool white = false, double roughness = 30) {
        vessa_sdk::Node node = material(type, nullptr, 100, "ignore");
        const std::string kind = type;
        if (kind == "conductor" || kind == "dielectric") node.input("roughness").setReal(roughness);
        if (white && kind == "conductor") node.input("reflectance").setRgba(math::Rgba(1, 1, 1, 1));
        layerOf(node).input("roughness").setReal(roughness);
        if (transmittance < 1 || albedo >= 0) greySlab(node, transmittance, albedo, anisotropy);
        return node;
    }
};

constexpr int kHits = 40000;
const float3 kView(0, 0.6f, 0.8f);

// The mean sampled weight over hits decided afresh for each sample. Left out unless asked for:
// straight crossings (smoothness -1), which no evaluation finds.
testing::Estimate sampled(testing::LayeredHit& bench, uint64 seed, bool withStraight = false) {
    StandardRandomManager random = testing::seededRandom(seed);
    return testing::estimateOf(kHits, [&](double(&value)[8]) {
        std::fill(std::begin(value), std::end(value), 0.0);
        if (!bench.decide(kView, random)) return;
        const BsdfSampleOld list = bench.sample(random);
        if (list.count == 0 || (list.entry.smoothness == -1 && !withStraight)) return;
        for (int k = 0; k < 8; ++k) value[k] = list.entry.value[k];
    });
}

// The mean of value x forward pdf over light directions drawn uniformly over the sphere.
testing::Estimate evaluated(testing::LayeredHit& bench, uint64 seed) {
    StandardRandomManager random = testing::seededRandom(seed);
    return testing::estimateOf(kHits, [&](double(&value)[8]) {
        std::fill(std::begin(value), std::end(value), 0.0);
        if (!bench.decide(kView, random)) return;
        const MaterialEvaluateOld list =
            bench.evaluate(wide(testing::uniformSphereDirection(random)));
        for (uint32 e = 0; e < list.count; ++e)
            for (int k = 0; k < 8; ++k)
                value[k] += list.entries[e].value[k] * list.entries[e].forwardPdf * 4 * M_PI;
    });
}

void expectAgree(const testing::Estimate& a, const testing::Estimate& b) {
    for (int k = 0; k < 8; k += 3)
        EXPECT_NEAR(a.mean[k], b.mean[k], 3 * std::hypot(a.sigma[k], b.sigma[k]))
            << "wavelength " << k;
}

// Over an opaque substrate, with and without a slab, absorbing or scattering (forward and
// backward), over a conductor and a matte lobe.
TEST_F(LayerSampling, OpaqueSamplingAgreesWithEvaluation) {
    struct Row {
        const char* type;
        double transmittance, albedo, anisotropy;
    };
    for (const Row& row :
         {Row{"conductor", 1, -1, 0}, Row{"conductor", 0.5, -1, 0}, Row{"conductor", 0.5, 0.5, 0.3},
          Row{"conductor", 0.7, 0.8, -0.4}, Row{"orenNayar", 0.5, 0.5, 0.3}}) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.transmittance << " "
                                          << row.albedo << " " << row.anisotropy);
        testing::LayeredHit bench(layered(row.type, row.transmittance, row.albedo, row.anisotropy));
        const testing::Estimate s = sampled(bench, 21), e = evaluated(bench, 22);
        EXPECT_GT(s.mean[0], 0.05);
        expectAgree(s, e);
    }
}

// A dielectric under its coat and a sheet, from outside and from inside, clear, absorbing or
// scattering.
TEST_F(LayerSampling, TwoInterfaceSamplingAgreesWithEvaluation) {
    InterfaceRecord interior;
    for (float& index : interior.ior) index = 1.3f;
    struct Row {
        const char* type;
        double transmittance, albedo, anisotropy;
        bool fromInside;
    };
    for (const Row& row :
         {Row{"dielectric", 1, -1, 0, false}, Row{"dielectric", 0.5, -1, 0, false},
          Row{"dielectric", 0.5, 0.5, 0.3, false}, Row{"dielectric", 0.6, 0.7, -0.3, true},
          Row{"sheet", 1, -1, 0, false}, Row{"sheet", 0.5, 0.5, 0.3, false},
          Row{"sheet", 0.7, 0.8, -0.4, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << row.type << " " << row.transmittance << " " << row.albedo << " "
                     << row.anisotropy << " " << row.fromInside);
        // Rough interfaces, so that uniform light directions find the refracted light often
        // enough for a stable verdict.
        testing::LayeredHit bench(
            layered(row.type, row.transmittance, row.albedo, row.anisotropy, false, 80));
        if (row.fromInside) bench.hit.inside = &interior;
        const testing::Estimate s = sampled(bench, 23), e = evaluated(bench, 24);
        EXPECT_GT(s.mean[0], 0.01);
        expectAgree(s, e);
    }
}

// Without a layer the material is its substrate's lobe, sampled and evaluated alike.
TEST_F(LayerSampling, WithoutALayerSamplingAgreesWithEvaluation) {
    for (const char* type : {"conductor", "dielectric", "orenNayar"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = material(type, nullptr);
        if (std::string(type) != "orenNayar") node.input("roughness").setReal(60);
        testing::LayeredHit bench(node);
        ASSERT_FALSE(bench.made->layered());
        const testing::Estimate s = sampled(bench, 25), e = evaluated(bench, 26);
        EXPECT_GT(s.mean[0], 0.1);
        expectAgree(s, e);
    }
}

// White, non-absorbing inputs: what leaves never exceeds what arrives, reflected and
// transmitted together, straight crossings included.
TEST_F(LayerSampling, WhiteFurnaceNeverGains) {
    struct Row {
        const char* type;
        double albedo;  // negative: no scattering
    };
    for (const Row& row :
         {Row{"conductor", -1}, Row{"conductor", 0.5}, Row{"conductor", 0.99},
          Row{"dielectric", -1}, Row{"dielectric", 0.9}, Row{"sheet", -1}, Row{"sheet", 0.9}}) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.albedo);
        testing::LayeredHit bench(layered(row.type, 1, row.albedo, 0.3, true));
        const testing::Estimate s = sampled(bench, 31, true), e = evaluated(bench, 32);
        for (const testing::Estimate* estimate : {&s, &e})
            for (int k = 0; k < 8; k += 3)
                EXPECT_LE(estimate->mean[k], 1 + 3 * estimate->sigma[k]) << k;
        EXPECT_GT(s.mean[0], 0.5);
    }
}

// A shading-frame direction of the bench's hit in the world.
double3 worldOf(const ShadingState& state, const double3& local) {
    return wide(state.frame.tangent) * local.x + wide(state.frame.bitangent) * local.y +
           wide(state.frame.normal) * local.z;
}

// A sampled coat reflection is the evaluation's coat entry for the same direction, and its
// reverse density is the forward one of the hit seen from that direction (each over its own
// coat probability, which depends on the view).
TEST_F(LayerSampling, CoatReflectionsPairWithTheirEvaluation) {
    testing::LayeredHit bench(layered("conductor", 0.5, 0.5));
    testing::LayeredHit swapped(layered("conductor", 0.5, 0.5));
    StandardRandomManager random = testing::seededRandom(41);
    int checked = 0;
    for (int n = 0; n < 400 && checked < 20; ++n) {
        ASSERT_TRUE(bench.decide(kView, random));
        const BsdfSampleOld list = bench.sample(random);
        if (list.count == 0 || list.entry.continuation) continue;
        ++checked;
        const BsdfSampleOld::Entry& drawn = list.entry;
        ShadingState& state = bench.hit.state();
        const double3 wi = worldOf(state, drawn.direction);
        const MaterialEvaluateOld evaluated = bench.evaluate(wi);
        ASSERT_GE(evaluated.count, 1u);
        const MaterialEvaluateOld::Entry& coat = evaluated.entries[0];
        EXPECT_NEAR(coat.forwardPdf, drawn.forwardPdf, 1e-5 * drawn.forwardPdf);
        EXPECT_NEAR(coat.reversePdf, drawn.reversePdf, 1e-5 * drawn.reversePdf);
        for (int k = 0; k < 8; k += 7) EXPECT_NEAR(coat.value[k], drawn.value[k], 1e-4);
        const float P = MaterialLayer::hitStateOf(state).coatProbability;

        if (!swapped.decide(float3(float(wi.x), float(wi.y), float(wi.z)), random)) continue;
        const MaterialEvaluateOld back = swapped.evaluate(wide(kView));
        ASSERT_GE(back.count, 1u);
        const float swappedP = MaterialLayer::hitStateOf(swapped.hit.state()).coatProbability;
        EXPECT_NEAR(back.entries[0].forwardPdf / swappedP, drawn.reversePdf / P,
                    1e-4 * drawn.reversePdf / P);
    }
    EXPECT_EQ(checked, 20);
}

// With a coat that takes every path (coat probability 1), only coat reflections are drawn and
// evaluated.
TEST_F(LayerSampling, ACoatThatTakesEverythingIsAllThereIs) {
    testing::LayeredHit bench(layered("conductor", 0.5, 0.5));
    StandardRandomManager random = testing::seededRandom(43);
    for (int n = 0; n < 50; ++n) {
        ASSERT_TRUE(bench.decide(kView, random));
        MaterialLayer::hitStateOf(bench.hit.state()).coatProbability = 1;
        const BsdfSampleOld list = bench.sample(random);
        if (list.count == 1) EXPECT_EQ(list.entry.continuation, nullptr);
        const MaterialEvaluateOld evaluated =
            bench.evaluate(wide(testing::uniformSphereDirection(random)));
        EXPECT_LE(evaluated.count, 1u);
    }
}

// A path leaving the slab through a skipped layer passes it whole; through a present coat it
// loses the coat's reflectance when the list asks for it.
TEST_F(LayerSampling, CoatExitPassesASkippedLayer) {
    for (const double opacity : {0.0, 100.0}) {
        SCOPED_TRACE(opacity);
        vessa_sdk::Node node = layered("conductor", 1, -1);
        layerOf(node).input("surfaceOpacity").setReal(opacity);
        testing::LayeredHit bench(node);
        StandardRandomManager random = testing::seededRandom(47);
        ASSERT_TRUE(bench.decide(kView, random));
        BsdfSampleOld list;
        list.frontViewOnly = true;
        BsdfSampleOld::Entry exit;
        const double3 up = double3::normalized(double3(0.2, 0.1, 0.9));
        ASSERT_TRUE(bench.made->coatExit(exit, list, up, bench.hit.state()));
        EXPECT_EQ(exit.smoothness, 1);
        EXPECT_EQ(exit.forwardPdf, 1);
        EXPECT_EQ(exit.direction.z, -up.z);
        for (int k = 0; k < 8; ++k) {
            if (opacity == 0)
                EXPECT_EQ(exit.value[k], 1);
            else
                EXPECT_TRUE(exit.value[k] > 0.9f && exit.value[k] < 1) << exit.value[k];
        }
    }
}

}  // namespace
}  // namespace qm::vessa

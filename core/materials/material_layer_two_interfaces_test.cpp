// The decisions and paths of the layered hits with two interfaces (a dielectric under its coat, a
// sheet): the order of their draws, what a skipped layer leaves, what the far side of a
// dielectric offers, and that inputs out of range or not numbers never give a path that is not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/testing/layered_material_test_support.h"
#include "core/testing/logged_random_test_support.h"

namespace qm::vessa {
namespace {

struct TwoInterfaces : testing::LayerMaterialFixture {};

bool finiteEntry(double forward, double reverse, const float (&value)[8],
                 const float (&weight)[8]) {
    bool finite = std::isfinite(forward) && std::isfinite(reverse);
    for (int k = 0; k < 8; ++k)
        finite = finite && std::isfinite(value[k]) && std::isfinite(weight[k]);
    return finite;
}

// The set-up draws from the path's sampler in a fixed order: the first interface's block and
// choice, the second's block (a dielectric's from the path's two numbers, a sheet's drawn), the
// light's block and the second's choice, then the slab's event. Every block the hit reads is
// filled, and sampling a path that does not scatter on the way up draws nothing more.
TEST_F(TwoInterfaces, DecisionsDrawInOrder) {
    std::string seven = "random2Float";
    for (int i = 1; i < 7; ++i) seven += " random2Float";
    const std::string block = "sample2DFloat " + seven;
    const std::string first = block + " sample1D ";
    struct Row {
        const char* type;
        double transmittance, albedo;
        std::string draws;
    };
    for (const Row& row : {
             Row{"dielectric", 1, -1, first + seven + " " + block + " sample1D"},
             Row{"dielectric", 0.5, -1,
                 first + seven + " " + block + " sample1D sample1D sample1D"},
             Row{"dielectric", 0.5, 0.5,
                 first + seven + " " + block + " sample1D sample1D sample1D sample2D sample1D"},
             Row{"sheet", 1, -1, first + block + " " + block + " sample1D"},
             Row{"sheet", 0.5, 0.5,
                 first + block + " " + block + " sample1D sample1D sample1D sample2D sample1D"},
         }) {
        SCOPED_TRACE(::testing::Message()
                     << row.type << " " << row.transmittance << " " << row.albedo);
        vessa_sdk::Node node = material(row.type, nullptr, 100, "ignore");
        layerOf(node).input("roughness").setReal(30);
        if (row.transmittance < 1) greySlab(node, row.transmittance, row.albedo);
        testing::LayeredHit bench(node);
        StandardRandomManager random = testing::seededRandom(5);
        ASSERT_TRUE(bench.hit.setUp(float3(0, 0.6f, 0.8f), random));
        LayerHitState& decided = MaterialLayer::hitStateOf(bench.hit.state());
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (RandomBlock* b : {&decided.firstBlock, &decided.lowerBlock, &decided.lightBlock})
            for (float2& pair : b->pairs) pair = float2(nan, nan);
        qm::testing::LoggedRandom logged;
        BsdfSampleOld path;
        path.sampler = &logged;
        path.random[0] = 0.25;
        path.random[1] = 0.75;
        bench.made->scatterInteriorOld(path, bench.hit.state(), 0);
        EXPECT_EQ(logged.log, row.draws);
        ASSERT_NE(bench.hit.state().spectral, nullptr);
        for (const RandomBlock* b : {&decided.firstBlock, &decided.lowerBlock, &decided.lightBlock})
            for (const float2& pair : b->pairs) EXPECT_TRUE(pair.x > 0 && pair.y < 1);
        const bool dielectric = std::string(row.type) == "dielectric";
        EXPECT_EQ(decided.lowerBlock.pairs[0].x == 0.25f, dielectric);
        if (row.albedo < 0) {
            qm::testing::LoggedRandom more;
            BsdfSampleOld list;
            list.sampler = &more;
            bench.made->sampleOld(list, bench.hit.state());
            EXPECT_EQ(more.log, "");
        }
    }
}

// A skipped layer: met first from outside, the coat is not there (no reflectance, a straight
// crossing that passes everything); met from inside the dielectric, the first interface is the
// dielectric's own and keeps its reflectance.
TEST_F(TwoInterfaces, ASkippedLayerOnADielectric) {
    InterfaceRecord interior;
    for (float& index : interior.ior) index = 1.5f;
    for (bool fromInside : {false, true}) {
        SCOPED_TRACE(fromInside);
        vessa_sdk::Node node = material("dielectric", nullptr, 0, "ignore");
        node.input("ior").setReal(1.8);
        testing::LayeredHit bench(node);
        if (fromInside) bench.hit.inside = &interior;
        StandardRandomManager random = testing::seededRandom(7);
        ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
        const LayerHitState& decided = MaterialLayer::hitStateOf(bench.hit.state());
        ASSERT_TRUE(decided.slab.layerSkipped);
        for (float F : decided.coatFresnel) {
            if (fromInside)
                EXPECT_GT(F, 0.001f);
            else
                EXPECT_EQ(F, 0.0f);
        }
        if (fromInside) continue;
        EXPECT_EQ(decided.coatProbability, 0.0f);
        EXPECT_EQ(decided.firstRefraction.smoothness, -1.0f);
        for (float v : decided.firstRefraction.value) EXPECT_FLOAT_EQ(v, 1.0f);
    }
}

// A dielectric whose lobe stores an index leaves its far side to the sampling: nothing is
// evaluated there; without one its far side has entries, as its reflection side does.
TEST_F(TwoInterfaces, ADielectricsFarSideWithAStoredIndex) {
    vessa_sdk::Node node = material("dielectric", nullptr, 100, "ignore");
    node.input("roughness").setReal(30);
    layerOf(node).input("roughness").setReal(30);
    greySlab(node, 0.5, 0.5);
    for (const float stored : {0.0f, 1.8f}) {
        SCOPED_TRACE(stored);
        testing::LayeredHit bench(node);
        bench.made->substrateBsdf.ior = stored;
        StandardRandomManager random = testing::seededRandom(9);
        uint32 far = 0, near = 0;
        for (int n = 0; n < 20; ++n) {
            ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
            far += bench.evaluate(double3::normalized(double3(0.1, -0.5, -0.8))).count;
            near += bench.evaluate(double3::normalized(double3(0.2, 0.1, 0.9))).count;
        }
        EXPECT_EQ(far == 0, stored != 0) << far;
        EXPECT_GT(near, 20u);
    }
}

// A hit set up but not yet decided offers nothing, whatever an earlier hit left in its state.
TEST_F(TwoInterfaces, BeforeItsDecisionsAHitGivesNothing) {
    for (const char* type : {"conductor", "dielectric", "sheet"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = material(type, nullptr, 100, "ignore");
        layerOf(node).input("roughness").setReal(30);
        greySlab(node, 0.5, 0.5);
        testing::LayeredHit bench(node);
        StandardRandomManager random = testing::seededRandom(17);
        const double3 wi = double3::normalized(double3(0.2, 0.1, 0.9));
        uint32 decided = 0;
        for (int n = 0; n < 10; ++n) {
            ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
            decided += bench.evaluate(wi).count + bench.sample(random).count;
        }
        EXPECT_GT(decided, 0u);
        ASSERT_TRUE(bench.hit.setUp(float3(0, 0.6f, 0.8f), random));
        EXPECT_EQ(bench.evaluate(wi).count, 0u);
        EXPECT_EQ(bench.sample(random).count, 0u);
    }
}

// A light direction on the shading frame's side that the geometric surface hides gives nothing,
// over an opaque substrate, a dielectric and a sheet alike.
TEST_F(TwoInterfaces, HiddenLightDirectionsGiveNothing) {
    for (const char* type : {"conductor", "dielectric", "sheet"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = material(type, nullptr, 100, "ignore");
        layerOf(node).input("roughness").setReal(30);
        if (std::string(type) != "sheet") node.input("roughness").setReal(30);
        testing::LayeredHit bench(node);
        StandardRandomManager random = testing::seededRandom(23);
        const double3 wi = double3::normalized(double3(0.9, 0, 0.2));
        uint32 seen = 0, hidden = 0;
        for (int n = 0; n < 20; ++n) {
            bench.hit.geometricNormal = float3(0, 0, 1);
            ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
            seen += bench.evaluate(wi).count;
            bench.hit.geometricNormal = float3::normalized(float3(-1, 0, 0.3f));
            hidden += bench.evaluate(wi).count;
        }
        EXPECT_GT(seen, 0u);
        EXPECT_EQ(hidden, 0u);
    }
}

// Inputs out of range or not numbers (a slab's colour, the scattering's albedo and anisotropy,
// the layer's index and roughness): every hit either has no decisions or gives entries and
// samples whose densities and spectra are numbers.
TEST_F(TwoInterfaces, InputsThatAreNotNumbersGiveNoPathThatIsNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* input;  // of the layer, or of its scattering node with "scattering."
        double value;
    };
    for (const char* type : {"conductor", "orenNayar", "dielectric", "sheet"})
        for (const Row& row :
             {Row{"transmittance", nan}, Row{"transmittance", -1}, Row{"transmittance", inf},
              Row{"scattering.albedo", nan}, Row{"scattering.albedo", -0.5},
              Row{"scattering.albedo", inf}, Row{"scattering.anisotropy", nan}, Row{"ior", nan},
              Row{"ior", -2}, Row{"roughness", nan}}) {
            SCOPED_TRACE(::testing::Message() << type << " " << row.input << " " << row.value);
            vessa_sdk::Node node = material(type, nullptr, 100, "ignore");
            vessa_sdk::Node layer = layerOf(node);
            greySlab(node, 0.5, 0.5);
            const std::string input = row.input;
            if (input == "transmittance")
                layer.input("transmittance").setRgba(math::Rgba(row.value, 0.5, row.value, 1));
            else if (input.rfind("scattering.", 0) == 0)
                layer.input("scattering")
                    .asNode(false)
                    .input(input.substr(11).c_str())
                    .setReal(row.value);
            else
                layer.input(row.input).setReal(row.value);
            testing::LayeredHit bench(node);
            StandardRandomManager random = testing::seededRandom(13);
            for (int n = 0; n < 100; ++n) {
                if (!bench.decide(float3(0, 0.6f, 0.8f), random)) continue;
                const BsdfSampleOld drawn = bench.sample(random);
                if (drawn.count == 1)
                    ASSERT_TRUE(finiteEntry(drawn.entry.forwardPdf, drawn.entry.reversePdf,
                                            drawn.entry.value, drawn.entry.weight));
                const MaterialEvaluateOld list =
                    bench.evaluate(wide(testing::uniformSphereDirection(random)));
                for (uint32 e = 0; e < list.count; ++e) {
                    const MaterialEvaluateOld::Entry& entry = list.entries[e];
                    ASSERT_TRUE(
                        finiteEntry(entry.forwardPdf, entry.reversePdf, entry.value, entry.weight));
                }
            }
        }
}

}  // namespace
}  // namespace qm::vessa

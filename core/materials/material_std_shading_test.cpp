// The standard material's layered hits: white furnaces of each coated lobe and of a scattering
// sheet, sampling and evaluation giving the same reflected light, the stochastic skip of a
// partly transparent layer, grazing views, the smoothness a path reports, what a connected NaN
// does, and the factory's maker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/materials/material_std.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"
#include "core/world/material_makers.h"

namespace qm::vessa {
namespace {

using testing::Estimate;
using testing::HitBench;

float3 layeredViewAt(double cosine) {
    return float3(float(std::sqrt(1 - cosine * cosine)), 0, float(cosine));
}

struct LayeredShading : testing::MaterialSceneFixture {
    void SetUp() override {
        MaterialSceneFixture::SetUp();
        ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    }
    // A node of the type under a rough coat (a sheet is its own coat).
    vessa_sdk::Node coated(const char* type, double coatRoughness = 30) {
        vessa_sdk::Node made = create(type, nullptr);
        vessa_sdk::Node coat = made;
        if (std::string(type) != "sheet") {
            coat = create("layer", nullptr);
            made.input("layer").set(coat);
        }
        coat.input("roughness").setReal(coatRoughness);
        return made;
    }
    static vessa_sdk::Node layerOf(const vessa_sdk::Node& made) {
        return made.isTypeOf("layer") ? made : made.input("layer").asNode(false);
    }
    // A scattering node on the layer of `made` with a white colour.
    vessa_sdk::Node scatterIn(const vessa_sdk::Node& made, double albedo, double anisotropy) {
        vessa_sdk::Node scattering = create("scattering", nullptr);
        scattering.input("albedo").setReal(albedo);
        scattering.input("anisotropy").setReal(anisotropy);
        layerOf(made).input("scattering").set(scattering);
        return scattering;
    }
    static std::unique_ptr<MaterialStd> made(const vessa_sdk::Node& from) {
        auto out = std::make_unique<MaterialStd>(from);
        out->prepare();
        return out;
    }
};

// A fresh hit seen from wo with its pre-pass, as the path stages run them at every vertex.
bool shadeLayeredHit(HitBench& bench, const float3& wo, RandomManager& random) {
    if (!bench.setUp(wo, random)) return false;
    bench.material.scatterInterior(bench.state(), random, 0);
    return true;
}

// The light reflected toward wo under a white dome, over fresh hits: the mean sampled weight.
Estimate sampledLayeredLight(HitBench& bench, const float3& wo, int samples, uint64 seed) {
    StandardRandomManager random = testing::seededRandom(seed);
    return testing::estimateOf(samples, [&](double(&value)[8]) {
        for (double& v : value) v = 0;
        if (!shadeLayeredHit(bench, wo, random)) return;
        BsdfSample out;
        bench.material.sample(out, random, bench.state());
        if (out.pdf > 0)
            for (int k = 0; k < 8; ++k) value[k] = out.weights[k];
    });
}

// The same from light directions drawn uniformly over the sphere: value x cosine x 4 pi.
Estimate evaluatedLayeredLight(HitBench& bench, const float3& wo, int samples, uint64 seed) {
    StandardRandomManager random = testing::seededRandom(seed);
    return testing::estimateOf(samples, [&](double(&value)[8]) {
        for (double& v : value) v = 0;
        if (!shadeLayeredHit(bench, wo, random)) return;
        bench.valueTimesCosine(value, testing::uniformSphereDirection(random));
        for (double& v : value) v *= 4 * M_PI;
    });
}

// With white inputs nothing absorbs: each hit returns at most all the light. The bound is three
// deviations of the mean; the floor catches a lobe that went dark.
TEST_F(LayeredShading, WhiteFurnacesStayAtOrBelowOne) {
    struct Row {
        const char* name;
        vessa_sdk::Node node;
        double floor;
    };
    vessa_sdk::Node metal = coated("conductor");
    metal.input("reflectance").setRgba(math::Rgba(1, 1, 1, 1));
    metal.input("roughness").setReal(30);
    vessa_sdk::Node matte = coated("orenNayar");
    matte.input("reflectance").setRgba(math::Rgba(1, 1, 1, 1));
    matte.input("gd").setReal(50);
    vessa_sdk::Node walk = coated("subsurface");
    vessa_sdk::Node sheet = coated("sheet");
    scatterIn(sheet, 0.5, 0.3);
    vessa_sdk::Node polished = coated("conductor", 0);
    polished.input("reflectance").setRgba(math::Rgba(1, 1, 1, 1));
    polished.input("roughness").setReal(20);
    // The floors are what each keeps of the light: a rough Oren-Nayar lobe itself returns about
    // 3/4; a glossy substrate's light beyond the coat's critical angle is lost, as is a sheet's
    // scattered light there.
    for (const Row& row :
         {Row{"coated conductor", metal, 0.6}, Row{"smooth coat", polished, 0.6},
          Row{"coated Oren-Nayar", matte, 0.65}, Row{"coated walk entry", walk, 0.85},
          Row{"scattering sheet", sheet, 0.55}}) {
        const auto m = made(row.node);
        HitBench bench(*m);
        for (const double cosine : {0.9, 0.5}) {
            const Estimate e = sampledLayeredLight(bench, layeredViewAt(cosine), 200000, 41);
            for (int k = 0; k < 8; ++k) {
                EXPECT_LE(e.mean[k], 1 + 3 * e.sigma[k]) << row.name << " " << cosine << " " << k;
                EXPECT_GE(e.mean[k], row.floor) << row.name << " " << cosine << " " << k;
            }
        }
    }
}

// For a fixed view and a constant environment the sampled continuation and the evaluated light
// directions estimate the same light: each within three deviations of their difference (fixed
// seeds; a missing Jacobian, density or factor moves them apart by many).
TEST_F(LayeredShading, SamplingAndEvaluationReflectTheSameLight) {
    struct Row {
        const char* name;
        vessa_sdk::Node node;
    };
    vessa_sdk::Node metal = coated("conductor");
    metal.input("reflectance").setRgba(math::Rgba(0.9, 0.6, 0.3, 1));
    metal.input("roughness").setReal(40);
    vessa_sdk::Node tinted = coated("conductor", 40);
    tinted.input("roughness").setReal(50);
    layerOf(tinted).input("transmittance").setRgba(math::Rgba(0.7, 0.8, 0.5, 1));
    scatterIn(tinted, 0.5, 0.4);
    vessa_sdk::Node matte = coated("orenNayar");
    matte.input("gd").setReal(60);
    vessa_sdk::Node walk = coated("subsurface", 50);
    for (const Row& row : {Row{"coated conductor", metal}, Row{"scattering slab", tinted},
                           Row{"coated Oren-Nayar", matte}, Row{"coated walk entry", walk}}) {
        const auto m = made(row.node);
        HitBench bench(*m);
        const float3 wo = layeredViewAt(0.7);
        const Estimate sampled = sampledLayeredLight(bench, wo, 400000, 7);
        const Estimate evaluated = evaluatedLayeredLight(bench, wo, 400000, 8);
        for (int k = 0; k < 8; ++k) {
            const double sigma = std::hypot(sampled.sigma[k], evaluated.sigma[k]);
            EXPECT_NEAR(sampled.mean[k], evaluated.mean[k], 3 * sigma) << row.name << " " << k;
            EXPECT_GT(sampled.mean[k], 0.05) << row.name << " " << k;
        }
    }
}

// One bounce of direct light from a white dome on a coated-metal sphere, seen along -z by an
// orthographic 24 x 24 image: every pixel's frame is the sphere's own, and the light of each is
// estimated from light directions drawn over the sphere. Its mean over the disc equals the mean
// of the furnace values that sampling gives at the same view cosines in a fixed frame, within
// three deviations of the difference: a frame turned the wrong way, or an evaluation that read
// the light direction in the wrong frame, moves the image mean off.
TEST_F(LayeredShading, OneBounceSphereUnderAWhiteDomeReflectsTheFurnaceLight) {
    vessa_sdk::Node metal = coated("conductor", 40);
    metal.input("reflectance").setRgba(math::Rgba(0.9, 0.7, 0.4, 1));
    metal.input("roughness").setReal(35);
    metal.input("anisotropy").setReal(0.5);
    const auto m = made(metal);
    std::vector<float3> normals;
    constexpr int kSide = 24;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float px = (x + 0.5f) / kSide * 2 - 1, py = (y + 0.5f) / kSide * 2 - 1;
            const float r2 = px * px + py * py;
            if (r2 < 0.95f) normals.push_back(float3(px, py, std::sqrt(1 - r2)));
        }
    const float3 eye(0, 0, 1);
    const int pixels = int(normals.size()), draws = pixels * 400;

    HitBench sphere(*m);
    sphere.lobeBlend = 0;  // the sphere's normals are its shading normals
    StandardRandomManager lightRandom = testing::seededRandom(21);
    int pixel = 0;
    const Estimate lit = testing::estimateOf(draws, [&](double(&value)[8]) {
        for (double& v : value) v = 0;
        const float3 n = normals[size_t(pixel++ % pixels)];
        Frame::fromNormalTangent(sphere.frame, n, float3(0, 1, 0));
        sphere.geometricNormal = n;
        if (!shadeLayeredHit(sphere, eye, lightRandom)) return;
        sphere.valueTimesCosine(value, testing::uniformSphereDirection(lightRandom));
        for (double& v : value) v *= 4 * M_PI;
    });

    // The same views in the fixed frame, their azimuth about the normal kept.
    HitBench flat(*m);
    flat.lobeBlend = 0;
    StandardRandomManager sampleRandom = testing::seededRandom(22);
    pixel = 0;
    const Estimate furnace = testing::estimateOf(draws, [&](double(&value)[8]) {
        for (double& v : value) v = 0;
        const float3 n = normals[size_t(pixel++ % pixels)];
        Frame frame;
        Frame::fromNormalTangent(frame, n, float3(0, 1, 0));
        if (!shadeLayeredHit(flat, toLocal(frame, eye), sampleRandom)) return;
        BsdfSample out;
        m->sample(out, sampleRandom, flat.state());
        if (out.pdf > 0)
            for (int k = 0; k < 8; ++k) value[k] = out.weights[k];
    });
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(lit.mean[k], furnace.mean[k], 3 * std::hypot(lit.sigma[k], furnace.sigma[k]))
            << k;
        EXPECT_GT(lit.mean[k], 0.1) << k;
    }
}

// A layer at 40 % is skipped on 60 % of the hits: within 1 %, over six deviations of 10^5 draws.
TEST_F(LayeredShading, PartlyTransparentLayerIsSkippedStochastically) {
    vessa_sdk::Node metal = coated("conductor");
    layerOf(metal).input("surfaceOpacity").setReal(40);
    const auto m = made(metal);
    HitBench bench(*m);
    StandardRandomManager random = testing::seededRandom(3);
    int skipped = 0;
    constexpr int kHits = 100000;
    for (int i = 0; i < kHits; ++i) {
        ASSERT_TRUE(shadeLayeredHit(bench, layeredViewAt(0.8), random));
        const LayeredHit& hit = bench.state().record<LayeredHit>();
        if (hit.layerSkipped) {
            ++skipped;
            // A skipped coat reflects nothing: the light meets the metal alone.
            EXPECT_FALSE(hit.coatChosen);
        }
    }
    EXPECT_NEAR(double(skipped) / kHits, 0.6, 0.01);
}

// A path that leaves a layered hit below its surface continues in the medium there: a coated
// walk's entry in the walk's own far side under the coat (the coat's index, not the outside's),
// a sheet's crossing in the medium beyond (the outside one when the solver names none). A
// reflection stays on the incoming side.
TEST_F(LayeredShading, APathLeavingBelowContinuesInTheFarSidesIndices) {
    vessa_sdk::Node walk = coated("subsurface", 0);
    layerOf(walk).input("ior").setReal(1.8);
    vessa_sdk::Node sheet = coated("sheet", 0);
    InterfaceRecord beyond;
    for (float& index : beyond.ior) index = 1.33f;
    struct Row {
        const char* name;
        vessa_sdk::Node node;
        const InterfaceRecord* inside;
        float continued;
    };
    for (const Row& row : {Row{"coated walk entry", walk, nullptr, 1.8f},
                           Row{"sheet crossing", sheet, nullptr, 1.0f},
                           Row{"sheet crossing into a medium", sheet, &beyond, 1.33f}}) {
        SCOPED_TRACE(row.name);
        const auto m = made(row.node);
        HitBench bench(*m);
        bench.inside = row.inside;
        StandardRandomManager random = testing::seededRandom(13);
        int below = 0;
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(shadeLayeredHit(bench, layeredViewAt(0.8), random));
            BsdfSample out;
            m->sample(out, random, bench.state());
            if (!(out.pdf > 0)) continue;
            if (out.direction.z > 0) {
                EXPECT_EQ(out.continuation, nullptr);
                continue;
            }
            ++below;
            ASSERT_NE(out.continuation, nullptr);
            for (const float index : out.continuation->ior) ASSERT_FLOAT_EQ(index, row.continued);
        }
        EXPECT_GT(below, 100);
    }
}

TEST_F(LayeredShading, GrazingViewGivesNoSampleAndNoEntries) {
    vessa_sdk::Node sheet = coated("sheet");
    scatterIn(sheet, 0.5, 0);
    for (const vessa_sdk::Node& node : {coated("conductor"), sheet}) {
        const auto m = made(node);
        HitBench bench(*m);
        bench.lobeBlend = 0;  // no normal bent toward the viewer
        StandardRandomManager random = testing::seededRandom(5);
        EXPECT_FALSE(shadeLayeredHit(bench, float3(1, 0, 5e-7f), random));
        BsdfSample out;
        m->sample(out, random, bench.state());
        EXPECT_EQ(out.pdf, 0);
        MaterialEvaluate list;
        m->evaluate(list, bench.state(), float3(0, 0.6f, 0.8f), bench.geometricNormal);
        m->evaluate(list, bench.state(), float3(0, 0.6f, -0.8f), bench.geometricNormal);
        EXPECT_EQ(list.numContributions, 0u);
    }
}

TEST_F(LayeredShading, ScatteringSmoothnessAndItsCombination) {
    struct Row {
        float g, smoothness;
    };
    for (const Row& row :
         {Row{1, 0.995f}, Row{0.5f, 0.0625f}, Row{0, 0}, Row{-0.3f, 0}, Row{-1, 0}})
        EXPECT_FLOAT_EQ(MaterialStd::scatteringSmoothness(row.g), row.smoothness) << row.g;
    // Two segments: the rougher one, lowered as the smoother leaves 1.
    EXPECT_FLOAT_EQ(combineFactors(0.9f, 0.2f), 0.198f);
}

// A texture may give NaN at a hit: the slab's colour and weights stay finite.
TEST_F(LayeredShading, ConnectedNaNScatteringColourReadsAsBlack) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    vessa_sdk::Node sheet = coated("sheet");
    vessa_sdk::Node scattering = scatterIn(sheet, 0.8, 0);
    ASSERT_TRUE(connect(scattering.input("color"), create("testColour", "c").output("outColor")));
    testing::testNodeAnswers().colour = math::Rgba(kNaN, kNaN, kNaN, 1);
    const auto m = made(sheet);
    ASSERT_TRUE(m->hasScattering);
    HitBench bench(*m);
    StandardRandomManager random = testing::seededRandom(9);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(shadeLayeredHit(bench, layeredViewAt(0.6), random));
        const LayeredHit& hit = bench.state().record<LayeredHit>();
        for (const float c : hit.scatteringColour) ASSERT_EQ(c, 0);
        BsdfSample out;
        m->sample(out, random, bench.state());
        for (const float w : out.weights) ASSERT_TRUE(std::isfinite(w));
        double value[8];
        bench.valueTimesCosine(value, float3(0.3f, 0, -0.95f));
        for (const double v : value) ASSERT_TRUE(std::isfinite(v));
    }
}

// The albedo pass sees the substrate under the coat; a sheet and a hit that left at the coat
// have none.
TEST_F(LayeredShading, AlbedoIsTheSubstratesUnlessTheCoatReflected) {
    vessa_sdk::Node matte = coated("orenNayar");
    matte.input("reflectance").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    vessa_sdk::Node sheet = coated("sheet");
    const auto diffuse = made(matte), thin = made(sheet);
    HitBench bench(*diffuse), sheetBench(*thin);
    StandardRandomManager random = testing::seededRandom(11);
    int answered = 0, coatHits = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(shadeLayeredHit(bench, layeredViewAt(0.3), random));
        float albedo[8];
        const bool coat = bench.state().record<LayeredHit>().coatChosen;
        ASSERT_EQ(diffuse->albedo(albedo, bench.state()), !coat);
        coatHits += coat;
        if (coat) continue;
        ++answered;
        for (const float a : albedo) EXPECT_NEAR(a, 0.5, 0.02);
        ASSERT_TRUE(shadeLayeredHit(sheetBench, layeredViewAt(0.3), random));
        EXPECT_FALSE(thin->albedo(albedo, sheetBench.state()));
    }
    EXPECT_GT(answered, 100);
    EXPECT_GT(coatHits, 0);
}

TEST_F(LayeredShading, FactoryMakesTheStandardMaterial) {
    const vessa_sdk::Node metal = coated("conductor");
    const MaterialMaker maker = materialMaker(MaterialClass::Std);
    ASSERT_TRUE(maker.make);
    const std::unique_ptr<Material> material = maker.make(metal);
    auto* standard = dynamic_cast<MaterialStd*>(material.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(standard->layered());
    EXPECT_TRUE(maker.update(*material, MaterialUpdate()));
}

}  // namespace
}  // namespace qm::vessa

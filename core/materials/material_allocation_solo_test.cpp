// A material's per-hit work runs at every path vertex on every render thread: the set-up with its
// connected inputs, the samples and evaluations in both precisions, the albedo, opacity and
// shadow of a Lambert, a blend whose weight is evaluated at the hit, the cutter, the shadow
// catcher and a volume of connected density, with the medium each reports, allocate nothing; nor do
// the microfacet lobe's record, roughness and coating look-ups with connected inputs, and the
// interface optics they feed; nor the microfacet BSDF's set-up, evaluation and sampling with its
// medium; nor the rough diffuse and subsurface entry lobes with connected colours and roughness;
// nor the standard material's layered hits (set-up, the slab's pre-pass, sampling, evaluation and
// albedo) with a connected coat opacity and slab, nor the developer solver's. This program counts
// every allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/materials/bsdf_msa.h"
#include "core/materials/bsdf_oren_nayar.h"
#include "core/materials/bssdf_rw.h"
#include "core/materials/material_boolean.h"
#include "core/materials/material_composition.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_shadow.h"
#include "core/materials/material_std.h"
#include "core/materials/material_volumetric.h"
#include "core/materials/medium_record.h"
#include "core/materials/microfacet_ggx.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/materials/shading_records.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

TEST(MaterialAllocation, PerHitWorkAllocatesNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node faded = sdk.createNode("lambert", "faded");
    ASSERT_TRUE(faded.input("opacity").connect(half.output("outValue")));
    vessa_sdk::Node plain = sdk.createNode("lambert", "plain");
    vessa_sdk::Node mix = sdk.createNode("blendMaterial", "mix");
    for (const vessa_sdk::Node& leaf : {faded, plain}) {
        vessa_sdk::Input element = mix.input("materials").appendElement();
        element.input("material").set(leaf);
        ASSERT_TRUE(element.input("opacity").connect(half.output("outValue")));
    }

    MaterialLambert fadedLambert(faded), plainLambert(plain);
    MaterialComposition::MaterialMap map;
    map.set(faded, &fadedLambert);
    map.set(plain, &plainLambert);
    MaterialComposition blend(mix);
    blend.update(mix, &map);
    MaterialBoolean cutter{vessa_sdk::Node()};
    MaterialShadow shadow;
    vessa_sdk::Node fog = sdk.createNode("volumetricMaterial", "fog");
    ASSERT_TRUE(fog.input("scatteringDensity").connect(half.output("outValue")));
    MaterialVolumetric volume(fog);
    std::vector<const Material*> shaded = {&fadedLambert, &plainLambert, &blend,
                                           &cutter,       &shadow,       &volume};
    for (const Material* material : shaded) const_cast<Material*>(material)->prepare();
    ASSERT_TRUE(blend.hasDynamicWeights);

    std::vector<std::unique_ptr<testing::HitBench>> hits;
    for (const Material* material : shaded)
        hits.push_back(std::make_unique<testing::HitBench>(*material));
    StandardRandomManager random = testing::seededRandom(3);
    math::Vec2f uvs[16];
    InterfaceRecord record{};
    const float3 view = float3::normalized(float3(0.2f, 0.1f, 1));
    const float3 light = float3::normalized(float3(-0.3f, 0.4f, 0.8f));

    volatile float sink = 0;
    int shadedHits = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 50; ++i)
            for (const std::unique_ptr<testing::HitBench>& hit : hits) {
                const Material& material = hit->material;
                if (!hit->setUp(view, random)) continue;
                ++shadedHits;
                ShadingState& state = hit->state();
                BsdfSample out;
                material.sample(out, random, state);
                MaterialEvaluate list;
                material.evaluate(list, state, light, hit->geometricNormal);
                BsdfSampleOld old;
                old.sampler = &random;
                old.random[0] = 0.3;
                material.sampleOld(old, state);
                MaterialEvaluateOld oldList;
                material.evaluateOld(oldList, wide(light), wide(hit->geometricNormal), state);
                float values[8];
                double distance = 0;
                ShadowQuery query;
                query.uvs = uvs;
                query.recordA = &record;
                material.shadowTransmittance(values, distance, query);
                MediumRecord medium;
                material.interiorMedium(medium, hit->ctx, *hit->wavelengths);
                material.mediumAttenuation(values, hit->ctx, *hit->wavelengths);
                sink = sink + out.pdf + material.opacity(values, hit->ctx) +
                       (material.albedo(values, state) ? values[0] : 0);
            }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(shadedHits, 50 * 6);
}

TEST(MaterialAllocation, MicrofacetLobeAtAHitAllocatesNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node metal = sdk.createNode("conductor", "metal");
    for (const char* name : {"roughness", "anisotropy", "rotation"})
        ASSERT_TRUE(metal.input(name).connect(half.output("outValue"))) << name;
    vessa_sdk::Node film = sdk.createNode("thinFilm", "film");
    ASSERT_TRUE(film.input("thickness").connect(half.output("outValue")));
    MicrofacetGGX lobe;
    lobe.setupColourConductor(metal.input("reflectance"), metal.input("roughness"),
                              metal.input("anisotropy"), metal.input("rotation"), film);
    ASSERT_FALSE(lobe.roughnessIsConstant);
    const double pairs[] = {380, 0.5, 725, 0.5, 380, 0.7, 725, 0.7};
    BufRef curves;
    curves.ptr = const_cast<double*>(pairs);
    curves.type = DataType::Vec2d;
    curves.count = 4;
    lobe.setCoatingCurves(2, 2, 2, curves, curves, curves, "coat");
    ASSERT_EQ(lobe.curveCount, 2u);

    testing::StateBlock block(ShadingState::kHeaderSize);
    ShadingState& state = block.state();
    PathEvalCtx ctx;
    state.ctx = &ctx;
    state.spectral = &testing::builtWavelengthSets()[0];
    state.roughnessFloor = 0.2f;
    MicrofacetRecord record;
    record.state = &state;
    const float eta[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const uint32 bins[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 50; ++i) {
            lobe.setupRecord(record, eta, nullptr, 1);
            float2 pair;
            sink = sink + lobe.roughnessAt(pair, ctx) + pair.x;
            float values[8];
            lobe.transmittanceAt(values, bins, 0.3f);
            spectralFresnel(values, 0.4f, eta, record.colour, nullptr, record.colour2,
                            state.spectral->wavelength, 300, 1.4f, false);
            spectralExp(values, values, 2);
            double3 m;
            ggx::sampleVisibleNormal(m, double3(0, 0, 1), record.roughness, math::Vec2d(0.3, 0.6));
            float3 dir;
            sink = sink + values[3] + float(m.z) +
                   SchlickPhase::sample(dir, float3(0, 0, 1), 0.3f, float2(0.2f, 0.7f));
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(MaterialAllocation, MicrofacetBsdfAtAHitAllocatesNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node metal = sdk.createNode("conductor", "metal");
    ASSERT_TRUE(metal.input("roughness").connect(half.output("outValue")));
    vessa_sdk::Node fog = sdk.createNode("scattering", "fog");
    vessa_sdk::Node glass = sdk.createNode("dielectric", "glass");
    glass.input("roughness").setReal(40);
    glass.input("depth").setReal(0);
    glass.input("scattering").setNode(fog);
    vessa_sdk::Node tint = sdk.createNode("checker", "tint");
    ASSERT_TRUE(glass.input("transmittance").connect(tint.output("outColor")));
    BsdfMSA conductor, dielectric;
    conductor.setupFromNode(metal, 3);
    dielectric.setupFromNode(glass, 3);

    testing::StateBlock block(ShadingState::kHeaderSize);
    ShadingState& state = block.state();
    PathEvalCtx ctx;
    state.ctx = &ctx;
    state.spectral = &testing::builtWavelengthSets()[0];
    state.flags = ShadingState::kNoInsideRecord;
    StandardRandomManager random = testing::seededRandom(3);
    const float eta[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float3 view = float3::normalized(float3(0.2f, 0.1f, 1));
    const float3 light = float3::normalized(float3(-0.3f, 0.4f, 0.8f));
    alignas(16) unsigned char storage[BsdfMSA::kRecordSize];
    BsdfRecord& record = *reinterpret_cast<BsdfRecord*>(storage);
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 50; ++i)
            for (const BsdfMSA* bsdf : {&conductor, &dielectric}) {
                bsdf->setup(storage, state, eta, nullptr, 2, true);
                BsdfValue value;
                bsdf->evaluate(value, light, view, record);
                bsdf->evaluate(value, float3(-light.x, -light.y, -light.z), view, record);
                BsdfDraw draw;
                float fresnel[8];
                bsdf->sample(draw, fresnel, random, record, view);
                sink = sink + value.pdf + draw.pdf;
                BsdfValuePair pair;
                bsdf->evaluatePair(pair, wide(light), wide(view), record);
                bsdf->evaluatePair(pair, wide(light * -1.0f), wide(view), record);
                BsdfDrawPair pairDraw;
                bsdf->samplePair(pairDraw, fresnel, random, record, wide(view));
                sink = sink + float(pair.pdf[1] + pairDraw.pdf[0]);
            }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(MaterialAllocation, DiffuseAndSubsurfaceLobesAtAHitAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node tint = sdk.createNode("color");
    vessa_sdk::Node clay = sdk.createNode("orenNayar", "clay");
    ASSERT_TRUE(clay.input("gd").connect(half.output("outValue")));
    ASSERT_TRUE(clay.input("reflectance").connect(tint.output("outColor")));
    vessa_sdk::Node skin = sdk.createNode("subsurface", "skin");
    ASSERT_TRUE(skin.input("color").connect(tint.output("outColor")));
    ASSERT_TRUE(skin.input("radius").connect(tint.output("outColor")));
    BsdfOrenNayar rough;
    rough.setupFromNode(clay);
    BssdfRW walk;
    walk.setupFromNode(skin);

    testing::StateBlock block(ShadingState::kHeaderSize + BssdfRW::kRecordSize);
    ShadingState& state = block.state();
    PathEvalCtx ctx;
    state.ctx = &ctx;
    state.spectral = &testing::builtWavelengthSets()[0];
    state.woLocal = float3::normalized(float3(0.2f, 0.1f, 1));
    const float eta[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float3 light = float3::normalized(float3(-0.3f, 0.4f, 0.8f));
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 50; ++i) {
            rough.setup(&state.record<OrenNayarRecord>(), state, eta, nullptr, 0, false);
            const OrenNayarRecord& diffuse = state.record<OrenNayarRecord>();
            BsdfValue value;
            rough.evaluate(value, diffuse, light);
            BsdfDraw draw;
            rough.sample(draw, diffuse, {0.3f, 0.6f});
            MaterialEvaluateOld::Entry pair;
            rough.evaluatePair(pair, diffuse, wide(light), wide(state.woLocal));
            sink = sink + value.pdf + draw.pdf + float(pair.forwardPdf);
            walk.setup(&state.record<BssdfRecord>(), state, eta, nullptr, 0, true);
            walk.evaluate(value, float3(-light.x, -light.y, -light.z));
            walk.sampleEntry(draw, state.record<BssdfRecord>(), {0.3f, 0.6f});
            sink = sink + value.pdf + draw.pdf + state.record<BssdfRecord>().sigmaS[3];
        }
    });
    EXPECT_EQ(allocations, 0);
}

TEST(MaterialAllocation, LayeredStandardHitsAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node tint = sdk.createNode("color");
    vessa_sdk::Node scattering = sdk.createNode("scattering");
    ASSERT_TRUE(scattering.input("albedo").connect(half.output("outValue")));
    ASSERT_TRUE(scattering.input("color").connect(tint.output("outColor")));
    vessa_sdk::Node metal = sdk.createNode("conductor", "metal");
    vessa_sdk::Node coat = sdk.createNode("layer", "coat");
    coat.input("roughness").setReal(30);
    ASSERT_TRUE(coat.input("surfaceOpacity").connect(half.output("outValue")));
    ASSERT_TRUE(coat.input("transmittance").connect(tint.output("outColor")));
    coat.input("scattering").set(scattering);
    metal.input("layer").set(coat);
    vessa_sdk::Node sheet = sdk.createNode("sheet", "sheet");
    sheet.input("roughness").setReal(30);
    sheet.input("scattering").set(scattering);
    MaterialStd coated(metal), thin(sheet);
    coated.prepare();
    thin.prepare();

    const float3 view = float3::normalized(float3(0.2f, 0.1f, 1));
    const float3 light = float3::normalized(float3(-0.3f, 0.4f, 0.8f));
    for (const MaterialStd* material : {&coated, &thin}) {
        testing::HitBench hit(*material);
        StandardRandomManager random = testing::seededRandom(3);
        volatile float sink = 0;
        const long allocations = allocationsOf([&] {
            for (int i = 0; i < 50; ++i) {
                if (!hit.setUp(view, random)) continue;
                material->scatterInterior(hit.state(), random, 0);
                BsdfSample out;
                material->sample(out, random, hit.state());
                MaterialEvaluate list;
                material->evaluate(list, hit.state(), light, hit.geometricNormal);
                material->evaluate(list, hit.state(), light * -1.0f, hit.geometricNormal);
                float albedo[8];
                sink = sink + out.pdf + float(list.numContributions) +
                       float(material->albedo(albedo, hit.state()));
            }
        });
        EXPECT_EQ(allocations, 0);
    }
}

// The developer solver's layered hits over a conductor, a dielectric and as a sheet, with a
// connected coat opacity and slab: decisions, sampling and evaluation on both sides.
TEST(MaterialAllocation, DeveloperLayeredHitsAllocateNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node tint = sdk.createNode("color");
    vessa_sdk::Node scattering = sdk.createNode("scattering");
    ASSERT_TRUE(scattering.input("albedo").connect(half.output("outValue")));
    std::vector<std::unique_ptr<MaterialLayer>> materials;
    for (const char* type : {"conductor", "dielectric", "sheet"}) {
        vessa_sdk::Node node = sdk.createNode(type);
        vessa_sdk::Node coat = std::string(type) == "sheet" ? node : sdk.createNode("layer");
        coat.input("roughness").setReal(30);
        coat.input("mediumOpacity").setString("ignore");
        ASSERT_TRUE(coat.input("surfaceOpacity").connect(half.output("outValue")));
        ASSERT_TRUE(coat.input("transmittance").connect(tint.output("outColor")));
        coat.input("scattering").set(scattering);
        if (coat != node) node.input("layer").set(coat);
        materials.push_back(std::make_unique<MaterialLayer>(node));
        materials.back()->prepare();
        ASSERT_EQ(materials.back()->layerFlag, 0) << type;
    }
    const float3 view = float3::normalized(float3(0.2f, 0.1f, 1));
    const double3 light = double3::normalized(double3(-0.3, 0.4, 0.8));
    for (const std::unique_ptr<MaterialLayer>& material : materials) {
        testing::HitBench hit(*material);
        StandardRandomManager random = testing::seededRandom(3);
        volatile double sink = 0;
        const long allocations = allocationsOf([&] {
            for (int i = 0; i < 50; ++i) {
                if (!hit.setUp(view, random)) continue;
                BsdfSampleOld list;
                list.sampler = &random;
                material->scatterInteriorOld(list, hit.state(), 0);
                material->sampleOld(list, hit.state());
                MaterialEvaluateOld evaluated;
                material->evaluateOld(evaluated, light, wide(hit.geometricNormal), hit.state());
                material->evaluateOld(evaluated, light * -1.0, wide(hit.geometricNormal),
                                      hit.state());
                sink = sink + list.entry.forwardPdf * list.count + double(evaluated.count);
            }
        });
        EXPECT_EQ(allocations, 0);
    }
}

}  // namespace
}  // namespace qm::vessa

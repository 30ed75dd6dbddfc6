#include "core/materials/material_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/material_std.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/materials/shading_records.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
#include "core/testing/layered_material_test_support.h"
#include "core/testing/logged_random_test_support.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/material_makers.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

struct LayerMaterial : testing::LayerMaterialFixture {};

// What the update makes of each kind of node: a substrate renders, and so does every layered
// node (a dielectric keeps its layer); the kinds it cannot render log their message.
TEST_F(LayerMaterial, UpdateByNode) {
    struct Row {
        const char* type;
        double opacity;  // of a layer; negative: none
        const char* mode;
        bool renders;
        std::string message;  // a part of what is logged; empty: nothing
    };
    for (const Row& row : {
             Row{"conductor", -1, "inherit", true, ""},
             Row{"orenNayar", -1, "inherit", true, ""},
             Row{"subsurface", -1, "inherit", true, ""},
             Row{"dielectric", -1, "inherit", true, ""},
             // A fully transparent layer that inherits is no layer; any other mode keeps it.
             Row{"conductor", 0, "inherit", true, ""},
             Row{"conductor", 0, "opaque", true, ""},
             Row{"conductor", 100, "inherit", true, ""},
             Row{"dielectric", 50, "inherit", true, ""},
             Row{"subsurface", 100, "inherit", true, ""},
             // A sheet is its own layer, kept at any opacity.
             Row{"sheet", -1, "inherit", true, ""},
             Row{"sheet", 0, "inherit", true, ""},
             Row{"emitter", -1, "inherit", false,
                 "Cannot create MaterialLayerOld from an emitter."},
             Row{"lambert", -1, "inherit", false, "Cannot create MaterialLayerOld from a lambert."},
             Row{"blendMaterial", -1, "inherit", false,
                 "Cannot render base material with no layers."},
         }) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.opacity << " " << row.mode);
        const vessa_sdk::Node node = material(row.type, "m", row.opacity, row.mode);
        std::unique_ptr<MaterialLayer> made;
        const std::string log =
            qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        if (row.message.empty())
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(row.message), std::string::npos) << log;
        EXPECT_EQ(made->layerFlag, row.renders ? 0 : 1);
        made->prepare();
        testing::HitBench hit(*made);
        StandardRandomManager random = testing::seededRandom(4);
        EXPECT_EQ(hit.setUp(float3(0, 0.6f, 0.8f), random), row.renders);
        BsdfSample drawn;
        made->sample(drawn, random, hit.state());
        if (!row.renders) EXPECT_EQ(drawn.pdf, 0);
    }
}

// What the layered build makes of each layered node: the variant that renders it, the sides it
// scatters to, whether shadow rays pass, and a shading state that holds the header, the layer
// hit state and both interface records.
TEST_F(LayerMaterial, LayeredBuildByNode) {
    using Layering = MaterialLayer::Layering;
    struct Row {
        const char* type;
        double scatteringAlbedo;  // of a scattering node on the layer; negative: none
        Layering layering;
        uint8 sides;
        bool seeThrough;
        uint32 lowerRecordSize;
    };
    for (const Row& row : {
             Row{"conductor", -1, Layering::Opaque, 0x1, false, BsdfMSA::kRecordSize},
             Row{"complexMaterial", -1, Layering::Opaque, 0x1, false, BsdfMSA::kRecordSize},
             Row{"orenNayar", -1, Layering::Opaque, 0x1, false, BsdfOrenNayar().recordSize()},
             Row{"subsurface", -1, Layering::Subsurface, 0x3, false, BssdfRW().recordSize()},
             // Unlike the main solver's material, a dielectric keeps its layer.
             Row{"dielectric", -1, Layering::Dielectric, 0x7, false, BsdfMSA::kRecordSize},
             Row{"sheet", -1, Layering::Sheet, 0x7, true, BsdfMSA::kRecordSize},
             Row{"sheet", 0.5, Layering::Sheet, 0x7, true, BsdfMSA::kRecordSize},
             // A full sheet whose medium scatters all it lets in stops shadow rays.
             Row{"sheet", 1, Layering::Sheet, 0x7, false, BsdfMSA::kRecordSize},
             Row{"complexSheet", -1, Layering::Sheet, 0x1, false, BsdfMSA::kRecordSize},
         }) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.scatteringAlbedo);
        const bool ownLayer = std::string(row.type).find("heet") != std::string::npos;
        vessa_sdk::Node node = material(row.type, nullptr, ownLayer ? -1 : 100);
        vessa_sdk::Node layer = ownLayer ? node : node.input("layer").asNode(false);
        layer.input("surfaceOpacity").setReal(100);
        if (row.scatteringAlbedo >= 0) {
            vessa_sdk::Node scattering = create("scattering", nullptr);
            scattering.input("albedo").setReal(row.scatteringAlbedo);
            layer.input("scattering").set(scattering);
        }
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        ASSERT_TRUE(made->layered());
        EXPECT_EQ(made->layering(), row.layering);
        EXPECT_EQ(made->sides, row.sides);
        EXPECT_EQ((made->kindFlags & Material::kSeeThrough) != 0, row.seeThrough);
        EXPECT_EQ(made->contributionCount, 2);
        made->prepare();
        EXPECT_EQ(made->shadingRecordSize,
                  MaterialLayer::kLayeredHeaderSize + BsdfMSA::kRecordSize + row.lowerRecordSize);
        EXPECT_TRUE(made->isPrepared());
    }
}

// The slab's absorption per crossing: an "opaque" medium is black, halved where the light
// crosses twice (down to an opaque substrate and back); any unknown mode disables the medium.
TEST_F(LayerMaterial, MediumModesAfterPreparation) {
    struct Row {
        const char* type;
        const char* mode;
        bool absorbs;
        float absorption;  // every bin
    };
    for (const Row& row : {
             Row{"dielectric", "opaque", true, 27.631021f},
             Row{"conductor", "OPAQUE", true, 13.8155105f},
             Row{"conductor", "disabled", false, 0},
             Row{"conductor", "anything", false, 0},
         }) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.mode);
        vessa_sdk::Node node = material(row.type, nullptr, 100, row.mode);
        vessa_sdk::Node scattering = create("scattering", nullptr);
        scattering.input("albedo").setReal(0.5);
        node.input("layer").asNode(false).input("scattering").set(scattering);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        EXPECT_EQ(made->hasAbsorption, row.absorbs);
        EXPECT_FALSE(made->hasScattering);  // these modes drop the scattering node
        if (row.absorbs) {
            for (uint32 i = 0; i < kSpectralBins; i += 51)
                EXPECT_FLOAT_EQ(made->absorption[i], row.absorption) << i;
            EXPECT_NEAR(made->meanAbsorption, row.absorption, 1e-4f);
        }
    }
}

// A grey slab with a scattering node: the colour is reached after one crossing over a
// dielectric, after the way down and up over a conductor; the scattering inputs are read.
TEST_F(LayerMaterial, GreySlabAbsorbsAndScatters) {
    for (const char* type : {"dielectric", "conductor"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = material(type, nullptr, 100);
        vessa_sdk::Node layer = node.input("layer").asNode(false);
        layer.input("transmittance").setRgba(math::Rgba(0.25, 0.25, 0.25, 1));
        vessa_sdk::Node scattering = create("scattering", nullptr);
        scattering.input("albedo").setReal(0.75);
        scattering.input("anisotropy").setReal(-0.4);
        layer.input("scattering").set(scattering);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        ASSERT_TRUE(made->hasAbsorption);
        ASSERT_TRUE(made->hasScattering);
        const float crossings = std::string(type) == "dielectric" ? 1.0f : 0.5f;
        float grey[kSpectralBins];
        rgbToReflectance256(grey, math::Vec3f(0.25f, 0.25f, 0.25f));
        for (uint32 i = 0; i < kSpectralBins; i += 37)
            EXPECT_NEAR(made->absorption[i], -std::log(grey[i]) * crossings, 1e-5f) << i;
        EXPECT_FLOAT_EQ(made->scatteringAlbedo, 0.75f);
        EXPECT_FLOAT_EQ(made->scatteringAnisotropy, -0.4f);
    }
}

// The interface records of a layered hit: which medium each side of the coat and of the lobe
// below it sees, for a path from outside and from inside a dielectric, and the layer taken away
// at a hit where it is skipped.
TEST_F(LayerMaterial, InterfaceRecordsOfALayeredHit) {
    constexpr float kCoat = 1.5f, kGlass = 1.8f, kInside = 1.3f;
    InterfaceRecord interior;
    for (float& index : interior.ior) index = kInside;
    struct Row {
        const char* type;
        double opacity;
        bool fromInside;  // the solver passes the record on the far side
        bool skipped;
    };
    for (const Row& row : {
             Row{"conductor", 100, false, false},
             Row{"conductor", 0, false, true},
             Row{"dielectric", 100, false, false},
             Row{"dielectric", 100, true, false},
             Row{"dielectric", 0, false, true},
             Row{"sheet", 100, false, false},
             Row{"sheet", 100, true, false},
         }) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.fromInside << row.skipped);
        vessa_sdk::Node node = material(row.type, nullptr, row.opacity, "ignore");
        const bool sheet = std::string(row.type) == "sheet";
        (sheet ? node : node.input("layer").asNode(false)).input("ior").setReal(kCoat);
        if (std::string(row.type) == "dielectric") node.input("ior").setReal(kGlass);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        testing::HitBench hit(*made);
        hit.outside.ior[3] = 1.0f;
        if (row.fromInside) hit.inside = &interior;
        StandardRandomManager random = testing::seededRandom(3);
        ASSERT_TRUE(hit.setUp(float3(0, 0.6f, 0.8f), random));
        ShadingState& state = hit.state();
        const SlabAtHit& slab = state.record<SlabAtHit>();
        EXPECT_EQ(slab.layerSkipped, row.skipped);
        const BsdfRecord& upper = MaterialLayer::upperRecordOf(state);
        const float coatView = upper.lobe.etaView[0];
        EXPECT_FLOAT_EQ(coatView, row.fromInside ? kInside : 1.0f);
        EXPECT_FLOAT_EQ(upper.lobe.etaFar[0], row.skipped ? coatView : kCoat);
        const BsdfRecord& lower =
            *static_cast<const BsdfRecord*>(MaterialLayer::lowerRecordOf(state));
        if (sheet) {
            // Both sides of a sheet are the medium around it: the path goes on into the far one.
            EXPECT_FLOAT_EQ(lower.lobe.etaView[0], 1.0f);
            EXPECT_FLOAT_EQ(lower.lobe.etaFar[0], kCoat);
            EXPECT_EQ(state.insideInterface, row.fromInside ? &interior : &hit.outside);
        } else if (std::string(row.type) == "conductor") {
            // The substrate lies under the coat (or the bare outside), seen from its side only.
            EXPECT_EQ(lower.lobe.etaView, upper.lobe.etaFar);
            EXPECT_NE(state.flags & ShadingState::kNoInsideRecord, 0u);
            EXPECT_EQ(state.insideInterface, &hit.outside);
        } else if (!row.fromInside) {
            EXPECT_EQ(lower.lobe.etaView, upper.lobe.etaFar);
            EXPECT_FLOAT_EQ(lower.lobe.etaFar[0], kGlass);
            // The path goes on into the glass.
            EXPECT_FLOAT_EQ(state.insideInterface->ior[0], kGlass);
        } else {
            // From inside the glass the path meets the substrate first, then the coat, and
            // leaves into the medium beyond.
            EXPECT_FLOAT_EQ(lower.lobe.etaView[0], 1.0f);
            EXPECT_EQ(lower.lobe.etaFar, upper.lobe.etaFar);
            EXPECT_EQ(state.insideInterface, &interior);
        }
    }
}

// A random walk under a coat: entered from outside, the lower record sees the coat's far side
// and the path goes on into the walk's medium; from inside the walk the coat sees the exit.
TEST_F(LayerMaterial, InterfaceRecordsOverARandomWalk) {
    InterfaceRecord interior;
    for (float& index : interior.ior) index = 1.3f;
    for (bool fromInside : {false, true}) {
        SCOPED_TRACE(fromInside);
        vessa_sdk::Node node = material("subsurface", nullptr, 100, "ignore");
        node.input("layer").asNode(false).input("ior").setReal(1.5);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        testing::HitBench hit(*made);
        if (fromInside) hit.inside = &interior;
        StandardRandomManager random = testing::seededRandom(3);
        ASSERT_TRUE(hit.setUp(float3(0, 0.6f, 0.8f), random));
        ShadingState& state = hit.state();
        const BsdfRecord& upper = MaterialLayer::upperRecordOf(state);
        const auto& lower = *static_cast<const BssdfRecord*>(MaterialLayer::lowerRecordOf(state));
        EXPECT_FLOAT_EQ(upper.lobe.etaView[0], fromInside ? 1.3f : 1.0f);
        EXPECT_EQ(lower.etaView, upper.lobe.etaFar);
        if (fromInside) {
            EXPECT_EQ(lower.etaFar, interior.ior);
            EXPECT_EQ(state.insideInterface, &interior);
        } else {
            EXPECT_EQ(state.insideInterface->ior, lower.etaFar);
        }
    }
}

// The layered albedo: all of it for a dielectric and a smooth substrate; a rough conductor's
// Fresnel at normal incidence under the coat, which a skipped layer leaves as the bare metal's;
// none for a random walk or a sheet that does not scatter; a scattering sheet's colour.
TEST_F(LayerMaterial, LayeredAlbedo) {
    const auto albedoOf = [&](const vessa_sdk::Node& node, float(&out)[8]) {
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        testing::HitBench hit(*made);
        StandardRandomManager random = testing::seededRandom(5);
        EXPECT_TRUE(hit.setUp(float3(0, 0, 1), random));
        return made->albedo(out, hit.state());
    };
    float out[8];
    for (const char* type : {"dielectric", "conductor"}) {
        vessa_sdk::Node node = material(type, nullptr, 100);
        node.input("roughness").setReal(0);
        ASSERT_TRUE(albedoOf(node, out)) << type;
        for (float v : out) EXPECT_EQ(v, 1.0f) << type;
    }
    EXPECT_FALSE(albedoOf(material("subsurface", nullptr, 100), out));
    EXPECT_FALSE(albedoOf(material("sheet", nullptr), out));

    // A rough reflectance-colour metal: its colour at normal incidence whatever lies above it,
    // as the bare metal reports it.
    vessa_sdk::Node bare = material("conductor", nullptr);
    bare.input("roughness").setReal(40);
    MaterialSubstrate alone(bare);
    alone.prepare();
    testing::HitBench aloneHit(alone);
    StandardRandomManager random = testing::seededRandom(5);
    ASSERT_TRUE(aloneHit.setUp(float3(0, 0, 1), random));
    float expected[8];
    ASSERT_TRUE(alone.albedo(expected, aloneHit.state()));
    for (double opacity : {0.0, 100.0}) {
        vessa_sdk::Node coated = material("conductor", nullptr, opacity, "ignore");
        coated.input("roughness").setReal(40);
        ASSERT_TRUE(albedoOf(coated, out));
        for (int j = 0; j < 8; ++j) EXPECT_NEAR(out[j], expected[j], 1e-6f) << j;
    }
    for (float v : expected) EXPECT_NEAR(v, 0.8f, 0.01f);

    vessa_sdk::Node sheet = material("sheet", nullptr);
    vessa_sdk::Node scattering = create("scattering", nullptr);
    scattering.input("albedo").setReal(0.5);
    scattering.input("color").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    sheet.input("scattering").set(scattering);
    sheet.input("transmittance").setRgba(math::Rgba(0.9, 0.9, 0.9, 1));
    ASSERT_TRUE(albedoOf(sheet, out));
    for (float v : out) EXPECT_NEAR(v, 0.5f, 0.02f);
}

// Shadow rays through a layered surface: a clear sheet passes what its front and back let
// through (against the textbook Fresnel equations), a layered conductor stops the ray, and a
// surface opacity below 1 lets the rest pass by.
TEST_F(LayerMaterial, ShadowRaysThroughTheLayer) {
    InterfaceRecord air;
    for (float& index : air.ior) index = 1;
    ShadowQuery query;
    query.recordA = &air;
    query.spectral = &testing::builtWavelengthSets()[0];
    query.cosine = 0.5f;
    const auto made = [&](const vessa_sdk::Node& node) {
        std::unique_ptr<MaterialLayer> m;
        qm::testing::consoleOutputOf([&] { m = std::make_unique<MaterialLayer>(node); });
        m->prepare();
        return m;
    };

    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "sheet.bin");
    for (double ior : {1.2, 1.5, 2.4}) {
        vessa_sdk::Node sheet = material("sheet", nullptr);
        sheet.input("surfaceOpacity").setReal(100);
        sheet.input("ior").setReal(ior);
        const std::unique_ptr<MaterialLayer> m = made(sheet);
        ASSERT_FALSE(m->hasAbsorption);
        float passed[8];
        double distance = -1;
        ASSERT_EQ(m->shadowTransmittance(passed, distance, query), &air) << ior;
        EXPECT_EQ(distance, 0);
        for (int j = 0; j < 8; ++j) out.put(0.5).put(1.0).put(ior).put(double(passed[j]));
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_MATERIALS_TESTDATA, "bsdf_oracle.py",
                                     "sheet " + (folder / "sheet.bin")),
              0);

    vessa_sdk::Node sheet = material("sheet", nullptr);
    sheet.input("surfaceOpacity").setReal(100);
    vessa_sdk::Node coated = material("conductor", nullptr, 100);
    struct Row {
        const vessa_sdk::Node* node;
        float opacity;  // the caller's; negative: the material's own (1)
        float cosine;
        bool passes;
        float lower, upper;  // the range of every wavelength's transmittance
    };
    for (const Row& row : {
             Row{&coated, -1, 0.5f, false, 0, 0},
             Row{&coated, 0.4f, 0.5f, true, 0.6f, 0.6f},
             Row{&sheet, -1, 0, false, 0, 0},
             Row{&sheet, -1, std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
             Row{&sheet, 0.5f, 0.5f, true, 0.5f, 1},
         }) {
        SCOPED_TRACE(::testing::Message() << row.opacity << " " << row.cosine);
        const std::unique_ptr<MaterialLayer> m = made(*row.node);
        ShadowQuery asked = query;
        asked.opacity = row.opacity;
        asked.cosine = row.cosine;
        float passed[8];
        double distance = 0;
        const InterfaceRecord* record = m->shadowTransmittance(passed, distance, asked);
        ASSERT_EQ(record != nullptr, row.passes);
        if (!record) continue;
        for (float v : passed) {
            EXPECT_GE(v, row.lower);
            EXPECT_LE(v, row.upper);
        }
    }
}

// Without a layer the material is its substrate: the same set-up and, from the same numbers, the

// The decisions over an opaque substrate come from the path's sampler in a fixed order: the
// coat's block, the coat choice, the substrate's block (from the path's two pre-drawn numbers
// unless the slab scatters, which needs a pair of the sequence for it), the light side's block,
// then the slab's event numbers and, for a matte substrate, its own pair.
TEST_F(LayerMaterial, OpaqueDecisionsDrawInOrder) {
    std::string seven = "random2Float";
    for (int i = 1; i < 7; ++i) seven += " random2Float";
    const std::string block = "sample2DFloat " + seven;
    const std::string coat = block + " randomDouble ";
    struct Row {
        const char* type;
        bool absorbs, scatters;
        std::string draws;
    };
    for (const Row& row : {
             Row{"conductor", false, false, coat + seven + " " + block},
             Row{"conductor", true, false, coat + seven + " " + block + " sample1D sample1D"},
             Row{"conductor", true, true,
                 coat + block + " " + block + " sample1D sample1D sample2D"},
             Row{"orenNayar", false, false, coat + seven + " " + block + " sample2D"},
             Row{"orenNayar", true, true,
                 coat + block + " " + block + " sample2D sample1D sample1D sample2D"},
         }) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.absorbs << row.scatters);
        vessa_sdk::Node node = material(row.type, nullptr, 100, "ignore");
        if (row.absorbs) greySlab(node, 0.5, row.scatters ? 0.5 : -1);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        ASSERT_EQ(made->layering(), MaterialLayer::Layering::Opaque);
        ASSERT_EQ(made->hasScattering, row.scatters);
        testing::HitBench hit(*made);
        StandardRandomManager random = testing::seededRandom(5);
        ASSERT_TRUE(hit.setUp(float3(0, 0.6f, 0.8f), random));
        qm::testing::LoggedRandom logged;
        BsdfSampleOld path;
        path.sampler = &logged;
        path.random[0] = 0.25;
        path.random[1] = 0.75;
        ShadingState& state = hit.state();
        made->scatterInteriorOld(path, state, 0);
        EXPECT_EQ(logged.log, row.draws);
        ASSERT_NE(state.spectral, nullptr);
        const LayerHitState& decided = MaterialLayer::hitStateOf(state);
        if (!row.scatters) {
            EXPECT_EQ(decided.lowerBlock.pairs[0].x, 0.25f);
            EXPECT_EQ(decided.lowerBlock.pairs[0].y, 0.75f);
        } else {
            EXPECT_GT(decided.eventDirectionA.z, 0.0f);
            EXPECT_GT(decided.eventPdfA, 0.0f);
            EXPECT_TRUE(std::isfinite(decided.eventWeight[0]));
        }
        EXPECT_GT(decided.secondReflection.forwardPdf, 0.0);
        EXPECT_GT(decided.secondReflection.direction.z, 0.0);
    }
}

// The coat's choice over an opaque substrate: a smooth coat reflects at the view cosine by the
// Fresnel equations, its share of what coat and substrate send back clamped; an absent layer
// never reflects.
TEST_F(LayerMaterial, OpaqueCoatChoice) {
    constexpr float kCoat = 1.5f, kCosine = 0.8f;
    // The unpolarised reflectance of a dielectric interface from index 1, in closed form.
    const double sinT = std::sqrt(1 - kCosine * kCosine) / kCoat;
    const double cosT = std::sqrt(1 - sinT * sinT);
    const double rs = (kCosine - kCoat * cosT) / (kCosine + kCoat * cosT);
    const double rp = (cosT - kCoat * kCosine) / (cosT + kCoat * kCosine);
    const double fresnel = (rs * rs + rp * rp) / 2;
    for (const double opacity : {100.0, 0.0}) {
        SCOPED_TRACE(opacity);
        vessa_sdk::Node node = material("conductor", nullptr, opacity, "ignore");
        vessa_sdk::Node layer = node.input("layer").asNode(false);
        layer.input("ior").setReal(kCoat);
        layer.input("roughness").setReal(0);
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        testing::HitBench hit(*made);
        StandardRandomManager random = testing::seededRandom(7);
        ASSERT_TRUE(hit.setUp(float3(0, 0.6f, kCosine), random));
        BsdfSampleOld path;
        path.sampler = &random;
        ShadingState& state = hit.state();
        made->scatterInteriorOld(path, state, 0);
        ASSERT_NE(state.spectral, nullptr);
        const LayerHitState& decided = MaterialLayer::hitStateOf(state);
        if (opacity == 0) {
            for (float F : decided.coatFresnel) EXPECT_EQ(F, 0.0f);
            EXPECT_EQ(decided.coatProbability, 0.0f);
            EXPECT_FALSE(decided.coatChosen);
            continue;
        }
        double share = 0;
        for (int j = 0; j < 8; ++j) {
            EXPECT_NEAR(decided.coatFresnel[j], fresnel, 1e-5) << j;
            const double S = decided.lowerFresnel[j];
            EXPECT_TRUE(S > 0 && S <= 1) << j;
            share += fresnel / (fresnel + (1 - fresnel) * S) / 8;
        }
        EXPECT_NEAR(decided.coatProbability,
                    share < 0.125 ? std::clamp(100 * share, 0.03125, 0.125) : share, 1e-5);
    }
}

// A rotated anisotropic substrate's pre-drawn reflection is the mirror of the layer direction
// about the drawn normal, turned back out of the anisotropy frame once.
TEST_F(LayerMaterial, RotatedSubstrateReflectionIsTurnedBackOnce) {
    vessa_sdk::Node node = material("conductor", nullptr, 100, "ignore");
    node.input("roughness").setReal(40);
    node.input("anisotropy").setReal(0.8);
    node.input("rotation").setReal(50);
    testing::LayeredHit bench(node);
    StandardRandomManager random = testing::seededRandom(19);
    ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
    ShadingState& state = bench.hit.state();
    const auto& lower = *static_cast<const BsdfRecord*>(MaterialLayer::lowerRecordOf(state));
    ASSERT_NE(lower.lobe.rotation, 0.0f);
    const LayerHitState& decided = MaterialLayer::hitStateOf(state);
    const double3& m = decided.secondNormal;
    const double3& wo = decided.layerDirection;
    const double3 mirror = m * (2 * double3::dot(wo, m)) - wo;
    const double3 expected = AnisotropyFrame<double>(lower.lobe.rotation).back(mirror);
    EXPECT_NEAR(decided.secondReflection.direction.x, expected.x, 1e-9);
    EXPECT_NEAR(decided.secondReflection.direction.y, expected.y, 1e-9);
    EXPECT_NEAR(decided.secondReflection.direction.z, expected.z, 1e-9);
}

using OpaqueHit = testing::LayeredHit;
using testing::smoothnessOf;

// The paths an evaluation over an opaque substrate adds: an absent layer leaves the bare
// substrate's own value; a smooth coat adds no entry of its own (its mirror is the sampling's),
// a rough one does; a scattering slab adds its single-scattering paths.
TEST_F(LayerMaterial, OpaqueEvaluationEntries) {
    struct Row {
        double opacity, coatRoughness;
        bool scatters;
        uint32 entries;
    };
    const double3 wi = double3::normalized(double3(0.3, -0.2, 0.7));
    for (const Row& row : {Row{0, 30, false, 1}, Row{100, 0, false, 1}, Row{100, 30, false, 2},
                           Row{100, 0, true, 5}}) {
        SCOPED_TRACE(::testing::Message() << row.opacity << " " << row.coatRoughness);
        vessa_sdk::Node node = material("conductor", nullptr, row.opacity, "ignore");
        node.input("roughness").setReal(40);  // percent
        node.input("layer").asNode(false).input("roughness").setReal(row.coatRoughness);
        if (row.scatters) greySlab(node, 0.5, 0.5);
        OpaqueHit bench(node);
        StandardRandomManager random = testing::seededRandom(11);
        ASSERT_TRUE(bench.decide(float3(0, 0.6f, 0.8f), random));
        const MaterialEvaluateOld list = bench.evaluate(wi);
        EXPECT_EQ(list.count, row.entries);
        for (uint32 e = 0; e < list.count; ++e) {
            const MaterialEvaluateOld::Entry& entry = list.entries[e];
            EXPECT_TRUE(entry.forwardPdf >= 1e-6 && std::isfinite(entry.forwardPdf)) << e;
            EXPECT_TRUE(entry.reversePdf >= 1e-6 && std::isfinite(entry.reversePdf)) << e;
            for (int j = 0; j < 8; ++j) EXPECT_TRUE(std::isfinite(entry.value[j])) << e;
        }
        if (row.opacity == 0) {
            // Nothing of the layer is left: the substrate's paired value as it is.
            ShadingState& state = bench.hit.state();
            const auto& lower =
                *static_cast<const BsdfRecord*>(MaterialLayer::lowerRecordOf(state));
            BsdfValuePair bare;
            const double3 local = toLocal(state.frame, wi);
            bench.made->substrateBsdf.evaluateReflectionPair(bare, local, wide(state.woLocal),
                                                             lower);
            ASSERT_EQ(list.count, 1u);
            EXPECT_NEAR(list.entries[0].forwardPdf, bare.pdf[0], 1e-9 * bare.pdf[0]);
            EXPECT_NEAR(list.entries[0].reversePdf, bare.pdf[1], 1e-9 * bare.pdf[1]);
            for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(list.entries[0].value[j], bare.value[0][j]);
        }
        if (row.coatRoughness > 0 && row.opacity > 0)
            EXPECT_GT(smoothnessOf(list.entries[0]), 0.5f);  // the coat's, rougher substrate last
    }
}

// The cosine ratio of the scattering paths stays at 16 however grazing the light.
TEST_F(LayerMaterial, OpaqueCosineRatioIsCapped) {
    vessa_sdk::Node node = material("conductor", nullptr, 100, "ignore");
    greySlab(node, 0.5, 0.5);
    OpaqueHit bench(node);
    StandardRandomManager random = testing::seededRandom(13);
    ASSERT_TRUE(bench.decide(float3(0, 0.1f, 0.995f), random));
    const MaterialEvaluateOld list = bench.evaluate(double3::normalized(double3(1, 0, 1e-4)));
    ASSERT_GT(list.count, 0u);
    for (uint32 e = 0; e < list.count; ++e)
        for (int j = 0; j < 8; ++j)
            EXPECT_LE(list.entries[e].weight[j], 16 * list.entries[e].value[j] * (1 + 1e-6f));
}

// A white furnace seen through the evaluation: the reflected light of a uniform environment,
// estimated with uniformly drawn light directions over freshly decided hits, never exceeds
// what arrives (4 sigma over 2 x 10^4 hits, so that a fixed seed fails a true excess only
// by a fault).
TEST_F(LayerMaterial, OpaqueEvaluationWhiteFurnace) {
    struct Row {
        double coatRoughness;
        bool scatters;
    };
    for (const Row& row : {Row{30, false}, Row{30, true}, Row{0, true}}) {
        SCOPED_TRACE(::testing::Message() << row.coatRoughness << " " << row.scatters);
        vessa_sdk::Node node = material("conductor", nullptr, 100, "ignore");
        node.input("roughness").setReal(30);  // percent
        node.input("layer").asNode(false).input("roughness").setReal(row.coatRoughness);
        if (row.scatters) greySlab(node, 0.5, 0.5);
        OpaqueHit bench(node);
        StandardRandomManager random = testing::seededRandom(17);
        constexpr int kHits = 20000;
        double sum = 0, sumSquares = 0;
        for (int n = 0; n < kHits; ++n) {
            double value = 0;
            if (bench.decide(float3(0, 0.5f, 0.866f), random)) {
                // Uniform over the upper hemisphere: density 1 / (2 pi).
                const double z = random.randomDouble(), phi = 2 * M_PI * random.randomDouble();
                const double r = std::sqrt(std::max(0.0, 1 - z * z));
                const MaterialEvaluateOld list =
                    bench.evaluate(double3(r * std::cos(phi), r * std::sin(phi), z));
                // value x forward pdf is the light times the cosine per solid angle.
                for (uint32 e = 0; e < list.count; ++e)
                    value += list.entries[e].value[0] * list.entries[e].forwardPdf * 2 * M_PI;
            }
            sum += value;
            sumSquares += value * value;
        }
        const double mean = sum / kHits;
        const double sigma = std::sqrt((sumSquares / kHits - mean * mean) / kHits);
        EXPECT_GT(mean, 0.05);
        EXPECT_LE(mean, 1 + 4 * sigma);
    }
}

// A hit whose decisions cannot be drawn (no sampler on the path) gives nothing, in every
// variant.
TEST_F(LayerMaterial, UndecidedHitsAreCleared) {
    for (const char* type : {"conductor", "dielectric", "sheet", "subsurface"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = material(type, nullptr, 100, "ignore");
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        testing::HitBench hit(*made);
        StandardRandomManager random = testing::seededRandom(9);
        ASSERT_TRUE(hit.setUp(float3(0, 0.6f, 0.8f), random));
        BsdfSampleOld path;
        made->scatterInteriorOld(path, hit.state(), 0);
        EXPECT_EQ(hit.state().spectral, nullptr);
    }
}

// same draws.
TEST_F(LayerMaterial, WithoutALayerItIsTheSubstrate) {
    const vessa_sdk::Node node = material("conductor", "metal");
    node.input("roughness").setReal(30);
    MaterialLayer layered(node);
    MaterialSubstrate substrate(node);
    layered.prepare();
    substrate.prepare();
    EXPECT_EQ(layered.shadingRecordSize, substrate.shadingRecordSize);
    EXPECT_EQ(layered.sides, substrate.sides);
    EXPECT_EQ(layered.smoothnessMax, substrate.smoothnessMax);
    EXPECT_EQ(layered.contributionCount, 1);
    testing::HitBench a(layered), b(substrate);
    StandardRandomManager randomA = testing::seededRandom(8), randomB = randomA;
    ASSERT_TRUE(a.setUp(float3(0.3f, 0, 0.9539392f), randomA));
    ASSERT_TRUE(b.setUp(float3(0.3f, 0, 0.9539392f), randomB));
    for (int i = 0; i < 10; ++i) {
        BsdfSample sa, sb;
        layered.sample(sa, randomA, a.state());
        substrate.sample(sb, randomB, b.state());
        ASSERT_EQ(sa.pdf, sb.pdf);
        EXPECT_EQ(sa.weights[2], sb.weights[2]);
        EXPECT_EQ(sa.direction.y, sb.direction.y);
    }
    float albedoA[8], albedoB[8];
    ASSERT_TRUE(layered.albedo(albedoA, a.state()));
    ASSERT_TRUE(substrate.albedo(albedoB, b.state()));
    EXPECT_EQ(albedoA[0], albedoB[0]);
}

// This material takes the node's priority unclamped, saturated to the 32-bit range.
TEST_F(LayerMaterial, PriorityIsTheNodesUnclamped) {
    struct Row {
        int64 priority;
        int32 expected;
    };
    for (const Row& row :
         {Row{-7, -7}, Row{3000000, 3000000}, Row{int64(5e12), std::numeric_limits<int32>::max()},
          Row{int64(-5e12), std::numeric_limits<int32>::min()}}) {
        vessa_sdk::Node node = material("dielectric", nullptr);
        node.input("autoBoolean").setBool(true);
        node.input("priority").setInt(row.priority);
        EXPECT_EQ(MaterialLayer(node).priority, row.expected) << row.priority;
    }
}

// Without a main solver the render world makes layer nodes through this class.
TEST_F(LayerMaterial, IsTheLayerClassesMaker) {
    const MaterialMaker maker = materialMaker(MaterialClass::Layer);
    ASSERT_TRUE(maker.make);
    const std::unique_ptr<Material> made = maker.make(material("orenNayar", nullptr));
    ASSERT_NE(dynamic_cast<MaterialLayer*>(made.get()), nullptr);
    EXPECT_TRUE(maker.update(*made, MaterialUpdate()));
}

}  // namespace
}  // namespace qm::vessa

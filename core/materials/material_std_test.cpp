// The standard material read from real nodes: which lobe each layer type takes and the sides,
// contributions and flags it gives, when a layer is dropped, the medium modes and the slab's
// absorption and scattering after preparation, priorities of auto-boolean dielectrics, the
// layer search and the messages of unusable nodes, and the interior a closed dielectric reports.
#include "core/materials/material_std.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/materials/medium_record.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

struct StdMaterial : testing::MaterialSceneFixture {
    // A node of the type, with a layer of the given roughness when `coated`.
    vessa_sdk::Node material(const char* type, bool coated = false, double coatRoughness = 0) {
        vessa_sdk::Node made = create(type, nullptr);
        if (coated) {
            vessa_sdk::Node coat = create("layer", nullptr);
            coat.input("roughness").setReal(coatRoughness);
            made.input("layer").set(coat);
        }
        return made;
    }
    static vessa_sdk::Node layerOf(const vessa_sdk::Node& made) {
        return made.isTypeOf("layer") ? made : made.input("layer").asNode(false);
    }
    // The material made from the node and prepared, with what it logged.
    std::unique_ptr<MaterialStd> made(const vessa_sdk::Node& from, std::string* log = nullptr) {
        std::unique_ptr<MaterialStd> out;
        const std::string logged =
            qm::testing::consoleOutputOf([&] { out = std::make_unique<MaterialStd>(from); });
        if (log) *log = logged;
        out->prepare();
        return out;
    }
};

TEST_F(StdMaterial, EachLayerTypeTakesItsLobe) {
    struct Row {
        const char* type;
        bool coated;
        double coatRoughness;
        uint8 sides;
        int32 contributions;
        bool layered;
        int lobe;  // 0 substrate BSDF, 1 Oren-Nayar, 2 random walk
    };
    for (const Row& row : {
             Row{"conductor", false, 0, 0x1, 1, false, 0},
             Row{"dielectric", false, 0, 0x7, 1, false, 0},
             Row{"complexMaterial", false, 0, 0x7, 1, false, 0},
             Row{"orenNayar", false, 0, 0x1, 1, false, 1},
             Row{"subsurface", false, 0, 0x2, 1, false, 2},
             Row{"conductor", true, 30, 0x1, 3, true, 0},
             Row{"orenNayar", true, 30, 0x1, 3, true, 1},
             // Under a smooth coat light reaches the walk only from the far side's view.
             Row{"subsurface", true, 0, 0x2, 3, true, 2},
             Row{"subsurface", true, 30, 0x3, 3, true, 2},
             Row{"sheet", false, 0, 0x7, 3, true, 0},
             // A complex sheet is a layer over no substrate.
             Row{"complexSheet", false, 0, 0x1, 3, true, 0},
             // A dielectric has its own medium: it renders without the layer.
             Row{"dielectric", true, 30, 0x7, 1, false, 0},
         }) {
        SCOPED_TRACE(std::string(row.type) + (row.coated ? " coated" : ""));
        std::string log;
        const auto m = made(material(row.type, row.coated, row.coatRoughness), &log);
        // The complex types warn while their index node has no tabulated data.
        if (!std::string(row.type).starts_with("complex")) EXPECT_EQ(log, "");
        EXPECT_EQ(m->layerFlag, 0);
        EXPECT_EQ(m->sides, row.sides);
        EXPECT_EQ(m->contributionCount, row.contributions);
        EXPECT_EQ(m->layered(), row.layered);
        const Bsdf* lobes[] = {&m->substrateBsdf, &m->orenNayar, &m->bssdf};
        EXPECT_EQ(m->current, lobes[row.lobe]);
        EXPECT_TRUE(m->isPrepared());
        const uint32 header = row.layered ? MaterialStd::kLayeredHeaderSize : 160;
        const uint32 coat = row.layered ? m->layerBsdf.recordSize() : 0;
        EXPECT_EQ(m->shadingRecordSize, header + coat + m->current->recordSize());
    }
}

TEST_F(StdMaterial, SmoothnessOfACoatedLobeMultipliesTheCoats) {
    vessa_sdk::Node node = material("conductor", true, 40);
    node.input("roughness").setReal(20);
    const auto m = made(node);
    EXPECT_NEAR(m->smoothnessMin, m->substrateBsdf.minSmoothness() * m->layerBsdf.minSmoothness(),
                1e-7);
    EXPECT_LT(m->smoothnessMin, m->substrateBsdf.minSmoothness());
    const auto rough = made(material("orenNayar", true, 40));
    EXPECT_EQ(rough->smoothnessMin, 0);
    EXPECT_EQ(rough->smoothnessMax, 0);
}

TEST_F(StdMaterial, AutoBooleanDielectricYieldsItsPriority) {
    vessa_sdk::Node node = material("dielectric", true);
    node.input("priority").setInt(7);
    EXPECT_EQ(made(node)->priority, 7) << "the layer is dropped, the priority kept";
    EXPECT_FALSE(made(node)->kindFlags & MaterialStd::kAutoBoolean);
    node.input("autoBoolean").setBool(true);
    const auto m = made(node);
    EXPECT_EQ(m->priority, 7 - 50000000);
    EXPECT_TRUE(m->kindFlags & MaterialStd::kAutoBoolean);
    // Updating again keeps one shift, not two.
    EXPECT_TRUE(m->update());
    EXPECT_EQ(m->priority, 7 - 50000000);
}

// A transparent layer that inherits its medium is no layer, unless the surface is a sheet, the
// opacity is connected or the medium ignores it.
TEST_F(StdMaterial, TransparentInheritingLayerIsDropped) {
    struct Row {
        const char* type;
        const char* mode;
        bool connected;
        bool layered;
    };
    for (const Row& row :
         {Row{"conductor", "inherit", false, false}, Row{"conductor", "INHERIT", false, false},
          Row{"conductor", "ignore", false, true}, Row{"conductor", "inherit", true, true},
          Row{"orenNayar", "inherit", false, false}, Row{"sheet", "inherit", false, true}}) {
        SCOPED_TRACE(std::string(row.type) + " " + row.mode);
        vessa_sdk::Node node = material(row.type, true);
        vessa_sdk::Node coat = layerOf(node);
        coat.input("surfaceOpacity").setReal(0);
        coat.input("mediumOpacity").setString(row.mode);
        if (row.connected) ASSERT_TRUE(connect(coat.input("surfaceOpacity"), number(0)));
        const auto m = made(node);
        EXPECT_EQ(m->layered(), row.layered);
        EXPECT_EQ(m->contributionCount, row.layered ? 3 : 1);
    }
}

TEST_F(StdMaterial, MediumModesShapeTheSlab) {
    struct Row {
        const char* type;
        const char* mode;
        bool absorbs, scatters;
        float absorption;  // per bin, or -1 for a tinted one
    };
    for (const Row& row : {
             // Opaque is black at every bin, counted once per crossing: twice over a conductor.
             Row{"sheet", "opaque", true, false, MaterialStd::kOpaqueAbsorption},
             Row{"conductor", "opaque", true, false, MaterialStd::kOpaqueAbsorption / 2},
             Row{"conductor", "OPAQUE", true, false, MaterialStd::kOpaqueAbsorption / 2},
             Row{"conductor", "disabled", false, false, 0},
             Row{"conductor", "nonsense", false, false, 0},
             Row{"conductor", "inherit", true, true, -1},
             Row{"conductor", "ignore", true, true, -1},
         }) {
        SCOPED_TRACE(std::string(row.type) + " " + row.mode);
        vessa_sdk::Node node = material(row.type, true);
        vessa_sdk::Node coat = layerOf(node);
        coat.input("mediumOpacity").setString(row.mode);
        coat.input("transmittance").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
        vessa_sdk::Node scattering = create("scattering", nullptr);
        scattering.input("albedo").setReal(1);
        scattering.input("anisotropy").setReal(0.3);
        coat.input("scattering").set(scattering);
        const auto m = made(node);
        ASSERT_TRUE(m->layered());
        EXPECT_EQ(m->hasAbsorption, row.absorbs);
        EXPECT_EQ(m->hasScattering, row.scatters);
        EXPECT_EQ(bool(m->scatteringNode), row.scatters);
        if (row.absorption >= 0 && row.absorbs) {
            for (float a : m->absorption) ASSERT_FLOAT_EQ(a, row.absorption);
            EXPECT_FLOAT_EQ(m->meanAbsorption, row.absorption);
        }
        if (row.absorption < 0) {
            // -ln of the grey's spectrum, halved for the two crossings of an opaque substrate.
            float grey[kSpectralBins];
            rgbToReflectance256(grey, math::Vec3f(0.5f, 0.5f, 0.5f));
            for (uint32 i = 0; i < kSpectralBins; i += 51)
                EXPECT_NEAR(m->absorption[i], -std::log(grey[i]) / 2, 1e-5) << i;
            EXPECT_FLOAT_EQ(m->scatteringAlbedo, 1);
            EXPECT_FLOAT_EQ(m->scatteringAnisotropy, 0.3f);
        }
    }
}

// NaN and out-of-range numbers from a file take their limits, never NaN weights for the slab.
TEST_F(StdMaterial, FileNaNsInTheLayerTakeTheirLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vessa_sdk::Node node = material("complexSheet");
    node.input("mediumOpacity").setString("ignore");
    node.input("surfaceOpacity").setReal(nan);
    node.input("thickness").setReal(nan);
    node.input("transmittance").setRgba(math::Rgba(nan, 0.5, -1, 1));
    vessa_sdk::Node scattering = create("scattering", nullptr);
    scattering.input("albedo").setReal(nan);
    scattering.input("anisotropy").setReal(nan);
    scattering.input("color").setRgba(math::Rgba(nan, 2, 0.5, 1));
    node.input("scattering").set(scattering);
    auto m = made(node);
    ASSERT_TRUE(m->layered());
    EXPECT_EQ(m->layerOpacity, 0);
    EXPECT_EQ(m->thicknessMicrometres, 0);
    EXPECT_EQ(m->scatteringAlbedo, 0);
    EXPECT_EQ(m->scatteringAnisotropy, 0);
    EXPECT_FALSE(m->hasScattering) << "an albedo of 0 does not scatter";
    for (float a : m->absorption) ASSERT_TRUE(a >= 0 && a <= MaterialStd::kOpaqueAbsorption) << a;
    EXPECT_FALSE(std::isnan(m->meanAbsorption));

    node.input("thickness").setReal(1e9);
    scattering.input("albedo").setReal(5);
    m = made(node);
    EXPECT_EQ(m->thicknessMicrometres, 10000);
    EXPECT_EQ(m->scatteringAlbedo, 1);
    EXPECT_TRUE(m->hasScattering);
    for (float c : m->scatteringColour) ASSERT_TRUE(c >= 0 && c <= 1) << c;
}

TEST_F(StdMaterial, WhiteSlabWithoutScatteringAbsorbsNothing) {
    const auto m = made(material("conductor", true));
    EXPECT_FALSE(m->hasAbsorption);
    EXPECT_FALSE(m->hasScattering);
    vessa_sdk::Node node = material("conductor", true);
    ASSERT_TRUE(connect(layerOf(node).input("transmittance"),
                        create("testColour", "c").output("outColor")));
    EXPECT_TRUE(made(node)->hasAbsorption) << "a connected colour is read at each hit";
}

TEST_F(StdMaterial, SheetIsSeeThroughUnlessItScattersEverything) {
    struct Row {
        double albedo;
        const char* mode;
        double surfaceOpacity;
        bool seeThrough;
    };
    for (const Row& row : {Row{-1, "inherit", 100, true}, Row{1, "inherit", 100, false},
                           Row{0.5, "inherit", 100, true}, Row{1, "inherit", 50, true},
                           Row{1, "ignore", 50, false}}) {
        vessa_sdk::Node node = material("sheet");
        node.input("surfaceOpacity").setReal(row.surfaceOpacity);
        node.input("mediumOpacity").setString(row.mode);
        if (row.albedo >= 0) {
            vessa_sdk::Node scattering = create("scattering", nullptr);
            scattering.input("albedo").setReal(row.albedo);
            node.input("scattering").set(scattering);
        }
        EXPECT_EQ(bool(made(node)->kindFlags & Material::kSeeThrough), row.seeThrough)
            << row.albedo << " " << row.mode << " " << row.surfaceOpacity;
    }
}

// Node type names reach the message only as its argument.
TEST_F(StdMaterial, LayerSearchAndUnusableNodesLogTheirMessages) {
    vessa_sdk::Node coated = material("conductor", true);
    EXPECT_EQ(MaterialStd::findLayer(coated), layerOf(coated));
    const vessa_sdk::Node sheet = material("sheet");
    EXPECT_EQ(MaterialStd::findLayer(sheet), sheet);
    std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(MaterialStd::findLayer(material("lambert"))); });
    EXPECT_NE(log.find("Cannot retrieve layer from node of type lambert."), std::string::npos)
        << log;
    log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(MaterialStd::findLayer(vessa_sdk::Node())); });
    EXPECT_NE(log.find("Cannot retrieve layer from null material."), std::string::npos) << log;
    log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(MaterialStd::findLayer(create("scattering", "%s%n"))); });
    EXPECT_NE(log.find("Cannot retrieve layer from node of type scattering."), std::string::npos)
        << log;

    struct Row {
        const char* type;
        const char* message;
    };
    for (const Row& row : {Row{"lambert", "Cannot create MaterialLayerOld from a lambert."},
                           Row{"emitter", "Cannot create MaterialLayerOld from an emitter."}}) {
        std::string logged;
        const auto m = made(material(row.type), &logged);
        EXPECT_NE(logged.find(row.message), std::string::npos) << logged;
        EXPECT_EQ(m->layerFlag, 1);
        EXPECT_FALSE(m->update());
    }
    // A complex sheet whose layer is dropped has nothing left to render.
    vessa_sdk::Node bare = material("complexSheet");
    bare.input("surfaceOpacity").setReal(0);
    std::string logged;
    const auto m = made(bare, &logged);
    EXPECT_NE(logged.find("No Substrate or Layer defined in the material."), std::string::npos)
        << logged;
    EXPECT_EQ(m->layerFlag, 1);
}

TEST_F(StdMaterial, ClosedDielectricReportsItsInterior) {
    vessa_sdk::Node node = material("dielectric");
    node.input("ior").setReal(1.5);
    node.input("roughness").setReal(30);
    node.input("transmittance").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    const auto m = made(node);
    const WavelengthSet& set = testing::builtWavelengthSets()[3];
    PathEvalCtx ctx;
    MediumRecord record;
    m->interiorMedium(record, ctx, set);
    EXPECT_EQ(record.flags,
              MediumRecord::kInUse | MediumRecord::kEntered | MediumRecord::kHasExtinction);
    float attenuation[8], indices[8];
    const float surrounding[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(m->mediumAttenuation(attenuation, ctx, set));
    ASSERT_TRUE(m->ior(indices, surrounding, ctx, set));
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(record.indices[k], 1.5f);
        EXPECT_FLOAT_EQ(indices[k], 1.5f);
        EXPECT_GT(record.extinction[k], 0);
        EXPECT_EQ(record.extinction[k], attenuation[k]);
    }
    EXPECT_EQ(m->transparency(ctx), 0) << "a rough dielectric is no window";
    EXPECT_FALSE(m->kindFlags & Material::kClearThin);

    // A file's NaN or negative depth is no depth: the interior does not attenuate.
    for (const double depth : {std::numeric_limits<double>::quiet_NaN(), -5.0}) {
        node.input("depth").setReal(depth);
        const auto undepthed = made(node);
        MediumRecord none;
        undepthed->interiorMedium(none, ctx, set);
        EXPECT_EQ(none.flags, MediumRecord::kInUse | MediumRecord::kEntered) << depth;
        ASSERT_TRUE(undepthed->mediumAttenuation(attenuation, ctx, set));
        EXPECT_EQ(attenuation[0], -1) << depth;
    }

    // An opaque lobe has no interior to give.
    const auto metal = made(material("conductor"));
    EXPECT_FALSE(metal->mediumAttenuation(attenuation, ctx, set));
    EXPECT_FALSE(metal->ior(indices, surrounding, ctx, set));
    const auto walk = made(material("subsurface"));
    EXPECT_FALSE(walk->ior(indices, surrounding, ctx, set));
}

// A smooth dielectric's refraction continues in the index beyond the surface: its own when the
// path enters it (no inside record), the record of the medium beyond when the path leaves, and
// bends as Snell's law says (within the spread its least roughness leaves).
TEST_F(StdMaterial, SmoothDielectricCrossesIntoTheIndexBeyond) {
    vessa_sdk::Node node = material("dielectric");
    node.input("ior").setReal(1.5);
    node.input("roughness").setReal(0);
    node.input("transmittance").setRgba(math::Rgba(1, 1, 1, 1));
    const auto m = made(node);
    InterfaceRecord air;
    for (float& index : air.ior) index = 1;
    struct Row {
        const char* name;
        float outside;
        bool leaves;
        float sine;
    };
    for (const Row& row : {Row{"entering", 1.0f, false, 0.6f}, Row{"leaving", 1.5f, true, 0.3f}}) {
        SCOPED_TRACE(row.name);
        testing::HitBench bench(*m);
        for (float& index : bench.outside.ior) index = row.outside;
        bench.inside = row.leaves ? &air : nullptr;
        const float3 wo(row.sine, 0, std::sqrt(1 - row.sine * row.sine));
        StandardRandomManager random = testing::seededRandom(7);
        BsdfSample out;
        for (int tries = 0; tries < 64 && !out.continuation; ++tries) {
            ASSERT_TRUE(bench.setUp(wo, random));
            m->sample(out, random, bench.state());
            ASSERT_GE(out.pdf, 1e-6f);
        }
        ASSERT_NE(out.continuation, nullptr);
        if (row.leaves) EXPECT_EQ(out.continuation, &air);
        const float beyond = row.leaves ? 1.0f : 1.5f;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(out.continuation->ior[k], beyond) << k;
        EXPECT_LT(out.direction.z, 0);
        EXPECT_NEAR(-out.direction.x, row.sine * row.outside / beyond, 5e-3);
    }
}

}  // namespace
}  // namespace qm::vessa

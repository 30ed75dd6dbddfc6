#include "core/materials/material_layer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/materials/material_std.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/material_makers.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

struct LayerMaterial : testing::MaterialSceneFixture {
    void SetUp() override {
        MaterialSceneFixture::SetUp();
        ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    }
    // A node of the type named `name`, with a layer of the given surface opacity (percent) and
    // medium mode when `opacity` is not negative.
    vessa_sdk::Node material(const char* type, const char* name, double opacity = -1,
                             const char* mode = "inherit") {
        vessa_sdk::Node made = create(type, name);
        if (opacity >= 0) {
            vessa_sdk::Node coat = create("layer", nullptr);
            coat.input("surfaceOpacity").setReal(opacity);
            coat.input("mediumOpacity").setString(mode);
            made.input("layer").set(coat);
        }
        return made;
    }
};

// What the update makes of each kind of node: a substrate renders, everything that needs the
// layer stack (a dielectric's layer included) is refused with one message naming the material.
TEST_F(LayerMaterial, UpdateByNode) {
    const std::string refused = "the layer stack is not available in this build.";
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
             Row{"conductor", 0, "opaque", false, refused},
             Row{"conductor", 100, "inherit", false, refused},
             Row{"dielectric", 50, "inherit", false, refused},
             // A sheet is its own layer, kept at any opacity.
             Row{"sheet", -1, "inherit", false, refused},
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
        if (row.message == refused)
            EXPECT_NE(log.find("Cannot create MaterialLayer for material '" +
                               std::string(node.name().buf()) + "': "),
                      std::string::npos)
                << log;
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

// Without a layer the material is its substrate: the same set-up and, from the same numbers, the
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

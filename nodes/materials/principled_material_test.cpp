// The graph of the principled material: its lobes, their slots in the mixer, the base colour and
// the coat, resolved as the render world resolves a material.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// The id must name a node that is in the scene. The material is called "m", so "m_layer" is the
// node it generates with the suffix "_layer".
Input at(Scene& scene, const char* node, const char* path) {
    return scene.findNode(node).findInput(path);
}

// The lobe each slot of the mixer holds ("" for none) and its opacity.
std::vector<std::string> slots(Scene& scene) {
    // A filled slot reads as the id and the opacity with six decimals, for instance "m_blendO
    // 100.000000". An empty slot gives "" whatever its opacity is.
    std::vector<std::string> held;
    for (int i = 0; i < 4; ++i) {
        const std::string slot = "materials[" + std::to_string(i) + "].";
        const Node lobe = at(scene, "m_blend", (slot + "material").c_str()).asNode(false);
        held.push_back(
            lobe
                ? std::string(lobe.id().buf()) + " " +
                      std::to_string(at(scene, "m_blend", (slot + "opacity").c_str()).asReal(false))
                : "");
    }
    return held;
}

// Alpha stays 1: a base weight of zero blackens the colour without making it transparent.
const math::Rgba kBlack(0.0, 0.0, 0.0, 1.0);

// The matte and metal lobes share one base colour, so both are checked: a constant stored on the
// input, with nothing connected to it.
void expectReflectance(Scene& scene, const math::Rgba& value) {
    for (const char* lobe : {"m_blendO", "m_blendC"}) {
        EXPECT_EQ(at(scene, lobe, "reflectance").asRgba(false), value) << lobe;
        EXPECT_FALSE(at(scene, lobe, "reflectance").connected()) << lobe;
    }
}

void expectReflectanceFrom(Scene& scene, const Output& output) {
    for (const char* lobe : {"m_blendO", "m_blendC"})
        EXPECT_EQ(at(scene, lobe, "reflectance").output(), output) << lobe;
}

// A null setup leaves the material at its defaults; otherwise it runs before the graph is
// resolved.
const GraphCase kCases[] = {
    {"Defaults", nullptr,
     [](Scene& scene) {
         for (const char* node :
              {"m_layer", "m_blend", "m_blendS", "m_blendD", "m_blendC", "m_blendO"})
             EXPECT_TRUE(scene.findNode(node)) << node;
         // All the lobes are built, but just the matte one has weight by default and so takes a
         // slot.
         EXPECT_THAT(slots(scene), ::testing::ElementsAre("", "", "", "m_blendO 100.000000"));
         // The coat is set on lobes that hold no slot as well.
         for (const char* lobe : {"m_blendO", "m_blendS", "m_blendD", "m_blendC"})
             EXPECT_EQ(at(scene, lobe, "layer").asNode(false), scene.findNode("m_layer")) << lobe;
         // The opacity is the specular weight times 100, so a default weight of 1 gives 100.
         EXPECT_DOUBLE_EQ(at(scene, "m_layer", "surfaceOpacity").asReal(false), 100.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_layer", "roughness").asReal(false), 10.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_layer", "ior").asReal(false), 1.5);
         EXPECT_EQ(at(scene, "m_layer", "mediumOpacity").asString(false), String("ignore"));
         expectReflectance(scene, math::Rgba(0.5, 0.5, 0.5, 1.0));
         EXPECT_FALSE(scene.findNode("m_blendColorAO"));
     }},
    {"FullyMetallic", setReal("base.metallic", 1.0),
     [](Scene& scene) {
         // Full metal hides the matte lobe, whose slot is emptied rather than kept at 100.
         EXPECT_THAT(slots(scene), ::testing::ElementsAre("m_blendC 100.000000", "", "", ""));
     }},
    {"AlmostFullyMetallic", setReal("base.metallic", 0.9999995),
     [](Scene& scene) {
         // The opacity is stored unrounded, 0.9999995 * 100 = 99.99995, yet the weight already
         // counts as full and the matte slot is empty.
         EXPECT_DOUBLE_EQ(at(scene, "m_blend", "materials[0].opacity").asReal(false), 99.99995);
         EXPECT_THAT(slots(scene), ::testing::ElementsAre(::testing::_, "", "", ""));
     }},
    {"NoBaseWeight", setReal("base.weight", 0.0),
     [](Scene& scene) { expectReflectance(scene, kBlack); }},
    // A channel above 1 is kept as it is, with the alpha at 1.
    {"BrightBaseColour",
     [](Scene&, Node material) {
         material.findInput("base.color").setRgba(math::Rgba(2.0, 1.0, 1.0, 1.0));
     },
     [](Scene& scene) { expectReflectance(scene, math::Rgba(2.0, 1.0, 1.0, 1.0)); }},
    {"BaseColourFromAComplexIor",
     [](Scene& scene, Node material) {
         material.findInput("base.color")
             .connect(scene.createNode("complexIor", "c").output("outColor"));
         material.findInput("base.weight").setReal(0.5);
     },
     [](Scene& scene) {
         // A complexIor colour is connected to the lobes directly: the weight of 0.5 builds no
         // multiply node.
         expectReflectanceFrom(scene, scene.findNode("c").output("outColor"));
         EXPECT_FALSE(scene.findNode("m_blendColorAO"));
     }},
    {"TexturedBaseColourWeighted",
     [](Scene& scene, Node material) {
         material.findInput("base.color")
             .connect(scene.createNode("checker", "t").output("outColor"));
         material.findInput("base.weight").setReal(0.5);
     },
     [](Scene& scene) {
         expectReflectanceFrom(scene, scene.findNode("m_blendColorAO").output("outColor"));
         EXPECT_EQ(at(scene, "m_blendColorAO", "colors[0].blendMode").asString(false),
                   String("multiply"));
         // The constant weight becomes a grey of 0.5 that multiplies the texture in the layer
         // below.
         EXPECT_EQ(at(scene, "m_blendColorAO", "colors[0].color").asRgba(false),
                   math::Rgba(0.5, 0.5, 0.5, 1.0));
         EXPECT_FALSE(at(scene, "m_blendColorAO", "colors[0].color").connected());
         EXPECT_EQ(at(scene, "m_blendColorAO", "colors[1].color").output(),
                   scene.findNode("t").output("outColor"));
         // The number-to-vector node is needed only when the weight is itself connected.
         EXPECT_FALSE(scene.findNode("m_baseWeightS2V"));
         // The checker's first colour (0.2 grey of alpha 0) at half weight; the weight layer
         // brings the alpha.
         Node blend = scene.findNode("m_blendColorAO");
         ASSERT_TRUE(blend.nodePrep());
         const math::Rgba blended = blend.output("outColor").asRgba();
         // 0.2 * 0.5 = 0.1, compared with a tolerance because 0.2 and 0.1 have no exact binary
         // form.
         EXPECT_NEAR(blended.r, 0.1, 1e-15);
         EXPECT_NEAR(blended.b, 0.1, 1e-15);
         EXPECT_EQ(blended.a, 1.0);
     }},
    {"BaseWeightConnected",
     [](Scene& scene, Node material) {
         material.findInput("base.weight")
             .connect(scene.createNode("number", "n").output("outValue"));
     },
     [](Scene& scene) {
         const Node toVector = scene.findNode("m_baseWeightS2V");
         // A number can't vary the grey by itself, so it is spread over all the components of a
         // vector that feeds the colour input.
         EXPECT_EQ(toVector.input("all").output(), scene.findNode("n").output("outValue"));
         EXPECT_EQ(at(scene, "m_blendColorAO", "colors[0].color").output(),
                   toVector.output("outVec3"));
         // The base colour is still a constant here, so its layer has no connection.
         EXPECT_FALSE(at(scene, "m_blendColorAO", "colors[1].color").connected());
         expectReflectanceFrom(scene, scene.findNode("m_blendColorAO").output("outColor"));
     }},
    // The coat comes off every lobe, the subsurface one included, and keeps its settings.
    {"NoSpecular",
     [](Scene&, Node material) {
         // This first Prep puts the coat on the lobes. Only then does the resolve after the weight
         // change show that it is taken off again.
         material.nodePrep();
         material.findInput("specular.weight").setReal(0.0);
     },
     [](Scene& scene) {
         for (const char* lobe : {"m_blendO", "m_blendS", "m_blendD", "m_blendC"})
             EXPECT_FALSE(at(scene, lobe, "layer").asNode(false)) << lobe;
         // Still the 100 of the first Prep: a weight of 0 skips the coat's settings instead of
         // writing an opacity of 0.
         EXPECT_DOUBLE_EQ(at(scene, "m_layer", "surfaceOpacity").asReal(false), 100.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_layer", "roughness").asReal(false), 10.0);
     }},
    {"FullSubsurface", setReal("subsurface.weight", 1.0),
     [](Scene& scene) {
         // At full weight the subsurface lobe covers the matte one, so it alone holds a slot; full
         // transmission below works the same way.
         EXPECT_THAT(slots(scene), ::testing::ElementsAre("", "m_blendS 100.000000", "", ""));
     }},
    {"FullTransmission", setReal("transmission.weight", 1.0),
     [](Scene& scene) {
         EXPECT_THAT(slots(scene), ::testing::ElementsAre("", "", "m_blendD 100.000000", ""));
     }},
    {"MetallicConnected",
     [](Scene& scene, Node material) {
         Node number = scene.createNode("number", "n");
         material.findInput("base.metallic").connect(number.output("outValue"));
     },
     [](Scene& scene) {
         // The connection goes straight to the slot's opacity. The metal could take any weight, so
         // the matte lobe stays in its slot at 100.
         EXPECT_EQ(at(scene, "m_blend", "materials[0].opacity").output(),
                   scene.findNode("n").output("outValue"));
         EXPECT_THAT(slots(scene), ::testing::ElementsAre(::testing::StartsWith("m_blendC"), "", "",
                                                          "m_blendO 100.000000"));
     }},
};

class PrincipledGraphs : public MaterialGraphCases {};

// The type to create, then the id of the node it must resolve to; each row's own check covers the
// rest.
TEST_P(PrincipledGraphs, ResolveToTheMixer) {
    checkGraph("principled", "m_blend");
}

INSTANTIATE_TEST_SUITE_P(Principled, PrincipledGraphs, ::testing::ValuesIn(kCases), graphCaseName);

}  // namespace
}  // namespace qm::vessa_sdk::testing

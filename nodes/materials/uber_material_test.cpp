// The graph of the uber material: the lobes' slots, the sheet with its tint, scattering and thin
// film, and the material's normal, resolved as the render world resolves a material.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

// The generated nodes: the mixer and its lobes carry the fixed infix.
const std::string kMixer = "mt1gy2fk_w4";

// The node is looked up by name on each call, so the checks read the graph as it stands after it
// was resolved.
Input at(Scene& scene, const std::string& node, const char* path) {
    return scene.findNode(node.c_str()).findInput(path);
}

// The node each slot of the mixer holds ("" for none) and its opacity.
std::vector<std::string> slots(Scene& scene) {
    // There is one entry per slot, six in all, so a lobe in the wrong slot shows as clearly as a
    // missing one. std::to_string prints six decimals, which is why the expected texts end in
    // "100.000000".
    std::vector<std::string> held;
    for (int i = 0; i < 6; ++i) {
        const std::string slot = "materials[" + std::to_string(i) + "].";
        const Node lobe = at(scene, kMixer, (slot + "material").c_str()).asNode(false);
        held.push_back(
            lobe ? std::string(lobe.id().buf()) + " " +
                       std::to_string(at(scene, kMixer, (slot + "opacity").c_str()).asReal(false))
                 : "");
    }
    return held;
}

void expectFilm(Scene& scene, bool onMetal, bool onSheet) {
    const Node film = scene.findNode("m_TF");
    ASSERT_TRUE(film);
    // Comparing the result of == with the flag checks both directions: the film must be there when
    // expected and absent when not.
    EXPECT_EQ(at(scene, kMixer + "C", "thinFilm").asNode(false) == film, onMetal);
    EXPECT_EQ(at(scene, "m_sheet", "thinFilm").asNode(false) == film, onSheet);
}

// The returned function keeps only the pointer to `applyTo`, so callers must pass text that
// outlives the table, such as a literal. Any thickness above zero would switch the film on.
std::function<void(Scene&, Node)> film(const char* applyTo) {
    return [=](Scene&, Node material) {
        material.findInput("thinFilm.thickness").setReal(300.0);
        material.findInput("thinFilm.applyTo").setString(applyTo);
    };
}

const GraphCase kCases[] = {
    {"Defaults", nullptr,
     [](Scene& scene) {
         // By default the matte lobe alone has weight, and it takes slot 5 at full opacity.
         EXPECT_THAT(slots(scene), ElementsAre("", "", "", "", "", kMixer + "O 100.000000"));
         // All four lobes carry the sheet as their layer, also the three that are in no slot.
         for (const char* lobe : {"S", "D", "C", "O"})
             EXPECT_EQ(at(scene, kMixer + lobe, "layer").asNode(false), scene.findNode("m_sheet"))
                 << lobe;
         // The specular weight times 100, so this also pins a default weight of 1.
         EXPECT_DOUBLE_EQ(at(scene, "m_sheet", "surfaceOpacity").asReal(false), 100.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_sheet", "roughness").asReal(false), 10.0);
         EXPECT_DOUBLE_EQ(at(scene, "m_sheet", "ior").asReal(false), 1.5);
         EXPECT_EQ(at(scene, "m_sheet", "transmittance").asRgba(false),
                   math::Rgba(1.0, 1.0, 1.0, 1.0));
         EXPECT_FALSE(at(scene, "m_sheet", "transmittance").connected());
         EXPECT_FALSE(at(scene, "m_sheet", "scattering").asNode(false));
         // The film, the tint blend, the scattering medium and the product node are made on
         // demand, so none may appear in a plain material.
         for (const char* absent : {"m_TF", "m_tcb", "m_lss", "m_lssa"})
             EXPECT_FALSE(scene.findNode(absent)) << absent;
     }},
    {"SubstrateDisabled",
     [](Scene&, Node material) {
         material.findInput("thinMedium.substrate").setString("disabled");
         // With no specular weight, the disabled substrate must be reason enough for the sheet to
         // exist.
         material.findInput("specular.weight").setReal(0.0);
     },
     [](Scene& scene) {
         // The matte lobe keeps its default weight, yet slot 5 stays empty because the lobes are
         // not filled in at all.
         EXPECT_THAT(slots(scene), ElementsAre("m_sheet 100.000000", "", "", "", "", ""));
     }},
    {"MediumTint",
     [](Scene&, Node material) {
         material.findInput("thinMedium.weight").setReal(0.5);
         material.findInput("thinMedium.color").setRgba(math::Rgba(1.0, 0.0, 0.0, 1.0));
         // Takes away the specular reason for the sheet, so the tinted medium alone has to bring
         // it in.
         material.findInput("specular.weight").setReal(0.0);
     },
     [](Scene& scene) {
         EXPECT_EQ(at(scene, "m_tcb", "colors[0].color").asRgba(false),
                   math::Rgba(1.0, 0.0, 0.0, 1.0));
         EXPECT_DOUBLE_EQ(at(scene, "m_tcb", "colors[0].opacity").asReal(false), 0.5);
         EXPECT_EQ(at(scene, "m_tcb", "colors[0].blendMode").asString(false), String("multiply"));
         EXPECT_EQ(at(scene, "m_tcb", "colors[1].color").asRgba(false),
                   math::Rgba(1.0, 1.0, 1.0, 1.0));
         EXPECT_DOUBLE_EQ(at(scene, "m_tcb", "colors[1].opacity").asReal(false), 1.0);
         EXPECT_EQ(at(scene, "m_tcb", "colors[1].blendMode").asString(false), String("normal"));
         // The transmittance holds both a connection to the blend and a stored colour; this checks
         // the first and the lines below check the second.
         EXPECT_EQ(at(scene, "m_sheet", "transmittance").output(),
                   scene.findNode("m_tcb").output("outColor"));
         // Red multiplied onto white at half its weight, stored when the graph was made.
         const math::Rgba tint(1.0, 0.5, 0.5, 1.0);
         EXPECT_EQ(at(scene, "m_sheet", "transmittance").asRgba(false), tint);
         EXPECT_EQ(scene.findNode("m_tcb").output("outColor").asRgba(), tint);
     }},
    {"ScatteringAlbedo",
     [](Scene&, Node material) {
         // The scattering colour is left at its default, so this case also relies on that default
         // not being black.
         material.findInput("thinMedium.albedo").setReal(0.5);
         material.findInput("thinMedium.weight").setReal(0.2);
     },
     [](Scene& scene) {
         EXPECT_EQ(at(scene, "m_sheet", "scattering").asNode(false), scene.findNode("m_lss"));
         // Both factors are plain numbers, so 0.5 * 0.2 is stored directly and the product node
         // must not exist.
         EXPECT_DOUBLE_EQ(at(scene, "m_lss", "albedo").asReal(false), 0.1);
         EXPECT_FALSE(at(scene, "m_lss", "albedo").connected());
         EXPECT_FALSE(scene.findNode("m_lssa"));
     }},
    {"ScatteringAlbedoConnected",
     [](Scene& scene, Node material) {
         Node number = scene.createNode("number", "n");
         number.input("value").setReal(0.5);
         // One connected factor is enough to need the product node; the weight stays a plain
         // number.
         material.findInput("thinMedium.albedo").connect(number.output("outValue"));
         material.findInput("thinMedium.weight").setReal(0.2);
     },
     [](Scene& scene) {
         const Node product = scene.findNode("m_lssa");
         EXPECT_EQ(product.input("operation").asString(false), String("multiply"));
         // The value is stored beside the connection, worked out from the connected number when
         // the graph was built.
         EXPECT_DOUBLE_EQ(at(scene, "m_lss", "albedo").asReal(false), 0.5 * 0.2);
         EXPECT_EQ(at(scene, "m_lss", "albedo").output(), product.output("outValue"));
     }},
    {"ScatteringColourBlackIsOff",
     [](Scene&, Node material) {
         material.findInput("thinMedium.albedo").setReal(0.5);
         material.findInput("thinMedium.weight").setReal(0.2);
         // Albedo and weight would both allow scattering here, so the black colour is the only
         // thing that turns it off.
         material.findInput("thinMedium.scattering").setRgba(math::Rgba(0.0, 0.0, 0.0, 1.0));
     },
     [](Scene& scene) {
         EXPECT_FALSE(at(scene, "m_sheet", "scattering").asNode(false));
         EXPECT_FALSE(scene.findNode("m_lss"));
     }},
    {"FilmOnMetal", film("metallic"), [](Scene& scene) { expectFilm(scene, true, false); }},
    {"FilmOnSpecular", film("specular"), [](Scene& scene) { expectFilm(scene, false, true); }},
    {"FilmOnBoth", film("both"), [](Scene& scene) { expectFilm(scene, true, true); }},
    {"FullyMetallic", setReal("base.metallic", 1.0),
     [](Scene& scene) {
         // Full metal takes everything from the matte lobe: slot 1 holds the conductor at 100 and
         // slot 5 is empty.
         EXPECT_THAT(slots(scene), ElementsAre("", kMixer + "C 100.000000", "", "", "", ""));
     }},
    {"NormalReachesEverySlot",
     [](Scene& scene, Node material) {
         // Half metal puts both the conductor and the matte lobe into slots. The other two lobes
         // get no normal, as only materials held by a slot receive it, so they are not checked.
         material.findInput("base.metallic").setReal(0.5);
         material.input("normal").connect(
             scene.createNode("scalarToVector", "v").output("outVec3"));
     },
     [](Scene& scene) {
         const Output normal = scene.findNode("v").output("outVec3");
         for (const char* lobe : {"C", "O"})
             EXPECT_EQ(at(scene, kMixer + lobe, "normal").output(), normal) << lobe;
         // The mixer must end without the normal, although the material's inputs were forwarded to
         // it.
         EXPECT_FALSE(at(scene, kMixer, "normal").connected());
     }},
};

class UberGraphs : public MaterialGraphCases {};

TEST_P(UberGraphs, ResolveToTheMixer) {
    checkGraph("uber", "mt1gy2fk_w4");
}

// Each row of the table runs as a test of its own, so one failing case does not hide the others.
INSTANTIATE_TEST_SUITE_P(Uber, UberGraphs, ::testing::ValuesIn(kCases), graphCaseName);

// Switching a part of the graph on, off and on again leaves the document of the first "on": the
// nodes made for it stay, and the references to them come back as they were.
TEST_F(MaterialScene, UberPartsSwitchedOffAndOnAgainLeaveTheSameDocument) {
    struct Toggle {
        const char* path;
        double on;
        double off;
    };
    // Each row ends switched on, so later rows run on top of earlier ones: the medium's weight is
    // toggled with the film and a specular weight of 0.8 in place.
    const Toggle toggles[] = {{"thinFilm.thickness", 300.0, 0.0},
                              {"specular.weight", 0.8, 0.0},
                              {"thinMedium.weight", 0.5, 0.0},
                              {"thinMedium.albedo", 0.5, 0.0}};
    Node material = m_scene.createNode("uber", "m");
    // A medium colour other than white is needed for the tint to be part of the graph.
    material.findInput("thinMedium.color").setRgba(math::Rgba(1.0, 0.0, 0.0, 1.0));
    // The first row, the film's, thus starts without specular weight, which its own row brings in
    // later.
    material.findInput("specular.weight").setReal(0.0);
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.path);
        Input input = material.findInput(toggle.path);
        input.setReal(toggle.on);
        ASSERT_TRUE(resolve(material));
        const std::string on = documentText();
        input.setReal(toggle.off);
        ASSERT_TRUE(resolve(material));
        // Shows that switching off really changed the document; otherwise the comparison after
        // switching on again would prove nothing.
        EXPECT_NE(documentText(), on);
        input.setReal(toggle.on);
        ASSERT_TRUE(resolve(material));
        // The whole text is compared, so a leftover connection, a changed stored value or an extra
        // node would each show up.
        EXPECT_EQ(documentText(), on);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

// The graphs the simple materials build, resolved as the render world resolves a material.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "nodes/framework/material_presets.h"
#include "nodes/testing/material_test_support.h"
#include "sdk/testing/python_rows_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// One material named "m" of `type`, given its inputs by `setup`; `check` reads the graph.
struct SimpleGraphCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    const char* type;
    // Runs before the material is resolved. It may be null, which leaves the definition's defaults
    // in force.
    std::function<void(Scene&, Node)> setup;
    // Receives the scene and the resolved top node. It is called without a test for null, so each
    // row has to supply one.
    std::function<void(Scene&, Node top)> check;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const SimpleGraphCase& row, std::ostream* out) {
    *out << row.name;
}

// Passing false reads the value stored in the input and does not follow its connection, so a case
// can check the written value and the connection separately.
double real(Scene& scene, const char* node, const char* input) {
    return scene.findNode(node).input(input).asReal(false);
}

math::Rgba rgba(Scene& scene, const char* node, const char* input) {
    return scene.findNode(node).input(input).asRgba(false);
}

// A "number" node answering `value` through its outValue.
Output numberOf(Scene& scene, double value) {
    // The node is always named "n", and the checks look it up under that name to compare
    // connections.
    Node number = scene.createNode("number", "n");
    // The maximum is set before the value and lies above both numbers the cases use, 60 and 150.
    number.input("max").setReal(1000.0);
    number.input("value").setReal(value);
    return number.output("outValue");
}

// Checks the two-node graph of ceramic and plastic: a base with a fixed roughness under a coat
// that carries the user's roughness and specularity.
void expectCoat(Scene& scene, double baseRoughness, double coatIor, double coatRoughness) {
    EXPECT_DOUBLE_EQ(real(scene, "m_base", "roughness"), baseRoughness);
    EXPECT_DOUBLE_EQ(real(scene, "m_layer", "ior"), coatIor);
    EXPECT_DOUBLE_EQ(real(scene, "m_layer", "roughness"), coatRoughness);
    // The values alone would not prove a coat: unless the base refers to the layer, the second
    // node has no effect on the material.
    EXPECT_EQ(scene.findNode("m_base").input("layer").asNode(false), scene.findNode("m_layer"));
}

const math::Rgba kWhite(1.0, 1.0, 1.0, 1.0);
// The three channels differ, so a swapped or dropped channel shows up in a comparison.
const math::Rgba kColor(0.1, 0.2, 0.3, 1.0);

// The names looked up below are the material's name "m" with the suffix of a generated node, as
// generatedNode composes them: m_base, m_layer, m_sss, m_ior and m_custom.
const SimpleGraphCase kGraphs[] = {
    {"CeramicDefaults", "ceramic", nullptr,
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.type(), String("conductor"));
         EXPECT_EQ(rgba(scene, "m_base", "reflectance"), math::Rgba(0.643, 0.643, 0.643, 1.0));
         // The coat roughness is half the input: 25 gives 12.5. Its index is 1.35 + 0.2 *
         // specularity with specularity held to 0..1, so 0.25 gives 1.4, and the cases with 2 and
         // -1 give 1.55 and 1.35.
         expectCoat(scene, 92.5, 1.4, 12.5);
     }},
    {"PlasticDefaults", "plastic", nullptr,
     [](Scene& scene, Node) {
         EXPECT_EQ(rgba(scene, "m_base", "reflectance"), math::Rgba(0.008, 0.027, 0.262, 1.0));
         // Plastic spans a wider range, 1.05 + 0.35 * specularity: 0.5 gives 1.225 and the limits
         // are 1.05 and 1.4. Roughness is limited to 0..100 before halving, so 150 gives 50 and -5
         // gives 0.
         expectCoat(scene, 100.0, 1.225, 12.5);
     }},
    {"CeramicSpecularityAboveOne", "ceramic", setReal("specularity", 2.0),
     [](Scene& scene, Node) { expectCoat(scene, 92.5, 1.55, 12.5); }},
    {"CeramicSpecularityBelowZero", "ceramic", setReal("specularity", -1.0),
     [](Scene& scene, Node) { expectCoat(scene, 92.5, 1.35, 12.5); }},
    {"PlasticSpecularityAboveOne", "plastic", setReal("specularity", 2.0),
     [](Scene& scene, Node) { expectCoat(scene, 100.0, 1.4, 12.5); }},
    {"PlasticSpecularityBelowZero", "plastic", setReal("specularity", -1.0),
     [](Scene& scene, Node) { expectCoat(scene, 100.0, 1.05, 12.5); }},
    {"RoughnessAboveRange", "ceramic", setReal("roughness", 150.0),
     [](Scene& scene, Node) { expectCoat(scene, 92.5, 1.4, 50.0); }},
    {"RoughnessBelowRange", "plastic", setReal("roughness", -5.0),
     [](Scene& scene, Node) { expectCoat(scene, 100.0, 1.225, 0.0); }},
    {"ColourConnectionReachesTheBase", "ceramic",
     [](Scene& scene, Node material) {
         material.input("color").connect(scene.createNode("complexIor", "c").output("outColor"));
     },
     [](Scene& scene, Node) {
         // The base is wired straight to the source's output, not to the material's color input.
         EXPECT_EQ(scene.findNode("m_base").input("reflectance").output(),
                   scene.findNode("c").output("outColor"));
     }},
    {"GlassDefaults", "glass", nullptr,
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.type(), String("dielectric"));
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "depth"), 10.0);
         EXPECT_EQ(rgba(scene, "m_base", "transmittance"), math::Rgba(0.94, 1.0, 1.0, 1.0));
         // Glass passes its roughness on unchanged, 5 in and 5 out, where the coated materials
         // halve it.
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "roughness"), 5.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "ior"), 1.51);
         EXPECT_FALSE(top.input("ior").connected());
     }},
    {"GlassIorFromAComplexIor", "glass",
     [](Scene& scene, Node material) {
         material.input("ior").connect(scene.createNode("complexIor", "c").output("outValue"));
     },
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.input("ior").output(), scene.findNode("c").output("outValue"));
         // The stored index remains 1.51 beside the connection, so disconnecting the input would
         // leave a usable value.
         EXPECT_DOUBLE_EQ(top.input("ior").asReal(false), 1.51);
     }},
    {"WaterIor", "water", setReal("ior", 1.5),
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.type(), String("dielectric"));
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "ior"), 1.5);
         // Water uses a depth of 1000 where glass uses 10; both are set by the graph, since
         // neither type has a depth input.
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "depth"), 1000.0);
         EXPECT_EQ(rgba(scene, "m_base", "transmittance"), kWhite);
     }},
    {"WaterIorFromAComplexIor", "water",
     [](Scene& scene, Node material) {
         material.input("ior").connect(scene.createNode("complexIor", "c").output("outValue"));
     },
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.input("ior").output(), scene.findNode("c").output("outValue"));
     }},
    {"PolypropyleneDefaults", "polypropylene", nullptr,
     [](Scene& scene, Node top) {
         // One roughness input feeds both nodes, halved: 40 becomes 20 on the base and on the
         // layer.
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "roughness"), 20.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_layer", "roughness"), 20.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "ior"), 1.49);
         EXPECT_DOUBLE_EQ(real(scene, "m_layer", "ior"), 1.49);
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "depth"), 0.0);
         EXPECT_EQ(top.input("layer").asNode(false), scene.findNode("m_layer"));
         // The chain runs from the base through layer to m_layer and from there through scattering
         // to m_sss. The medium, not a surface, receives the material's colour.
         EXPECT_EQ(scene.findNode("m_layer").input("scattering").asNode(false),
                   scene.findNode("m_sss"));
         EXPECT_EQ(rgba(scene, "m_sss", "color"), math::Rgba(0.643, 0.643, 0.643, 1.0));
         // Zero transparency gives an anisotropy of 0; the case with transparency 1 reaches 0.995,
         // just short of 1.
         EXPECT_DOUBLE_EQ(real(scene, "m_sss", "anisotropy"), 0.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_sss", "albedo"), 1.0);
     }},
    {"PolypropyleneRoughnessConnected", "polypropylene",
     [](Scene& scene, Node material) { material.input("roughness").connect(numberOf(scene, 60)); },
     [](Scene& scene, Node) {
         for (const char* node : {"m_base", "m_layer"}) {
             EXPECT_EQ(scene.findNode(node).input("roughness").output(),
                       scene.findNode("n").output("outValue"))
                 << node;
             // The source answers 60, and the stored value is its half, 30, although the
             // connection itself still points at the unhalved output.
             EXPECT_DOUBLE_EQ(real(scene, node, "roughness"), 30.0) << node;
         }
     }},
    {"PolypropyleneTransparent", "polypropylene", setReal("transparency", 1.0),
     [](Scene& scene, Node) { EXPECT_DOUBLE_EQ(real(scene, "m_sss", "anisotropy"), 0.995); }},
    {"MetalGold", "metal", nullptr,
     [](Scene& scene, Node top) {
         // The top node is called m_custom even when the metal's type is a preset such as gold.
         EXPECT_EQ(top.id(), String("m_custom"));
         EXPECT_EQ(top.type(), String("conductor"));
         EXPECT_DOUBLE_EQ(real(scene, "m_custom", "roughness"), 10.0);
         Node ior = scene.findNode("m_ior");
         EXPECT_EQ(ior.type(), String("complexIor"));
         EXPECT_EQ(ior.input("type").asString(false), String("gold"));
         // A preset's colour arrives through a connection to the generated complexIor, so the
         // conductor follows that node if it changes.
         EXPECT_EQ(top.input("reflectance").output(), ior.output("outColor"));
     }},
    // The conductor's reflectance holds the colour the generated node gives and follows it.
    {"MetalSilver", "metal",
     [](Scene&, Node material) { material.input("type").setString("silver"); },
     [](Scene& scene, Node top) {
         Node ior = scene.findNode("m_ior");
         EXPECT_EQ(ior.input("type").asString(false), String("silver"));
         math::Rgba silver;
         nodes::complexIorPresetColor(silver, "silver");
         // Rules out mid grey as the expected colour, so the equality below cannot succeed merely
         // because both sides hold that grey.
         EXPECT_NE(silver, math::Rgba(0.5, 0.5, 0.5, 1.0));
         EXPECT_EQ(top.input("reflectance").asRgba(false), silver);
         EXPECT_EQ(top.input("reflectance").output(), ior.output("outColor"));
     }},
    {"MetalCustom", "metal",
     [](Scene&, Node material) {
         material.input("type").setString("custom");
         material.input("color").setRgba(kColor);
     },
     [](Scene& scene, Node top) {
         // With a custom type no complexIor is generated, and the colour is written directly
         // without a connection.
         EXPECT_FALSE(scene.findNode("m_ior"));
         EXPECT_EQ(top.input("reflectance").asRgba(false), kColor);
         EXPECT_FALSE(top.input("reflectance").connected());
     }},
    {"MetalRoughnessThroughAConnection", "metal",
     [](Scene& scene, Node material) { material.input("roughness").connect(numberOf(scene, 150)); },
     [](Scene& scene, Node top) {
         // The source's 150 is limited to 100 and then halved to 50. Reading 50 also shows that
         // asReal(false) returns the stored value and not the connected one.
         EXPECT_DOUBLE_EQ(top.input("roughness").asReal(false), 50.0);
         EXPECT_EQ(top.input("roughness").output(), scene.findNode("n").output("outValue"));
     }},
    {"UrethaneCoat", "urethane", nullptr,
     [](Scene& scene, Node top) {
         EXPECT_DOUBLE_EQ(real(scene, "m_layer", "roughness"), 12.5);
         // All the roughness sits on the layer, 25 halved to 12.5, while the base is perfectly
         // smooth.
         EXPECT_DOUBLE_EQ(top.input("roughness").asReal(false), 0.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_base", "ior"), 1.5);
         EXPECT_DOUBLE_EQ(real(scene, "m_layer", "ior"), 1.5);
         // The layer stays white because the urethane's colour goes into the medium that its
         // scattering input refers to.
         EXPECT_EQ(rgba(scene, "m_layer", "transmittance"), kWhite);
         EXPECT_EQ(scene.findNode("m_layer").input("scattering").asNode(false),
                   scene.findNode("m_sss"));
     }},
};

class MaterialGraphs : public MaterialScene,
                       public ::testing::WithParamInterface<SimpleGraphCase> {};

TEST_P(MaterialGraphs, ResolveToTheirTopNode) {
    const SimpleGraphCase& row = GetParam();
    Node material = m_scene.createNode(row.type, "m");
    ASSERT_TRUE(material);
    // Inputs must be set before resolve, since preparation reads them while it builds the graph.
    if (row.setup) row.setup(m_scene, material);
    Node top = resolve(material);
    // A fatal assertion, so check is never given an empty top node.
    ASSERT_TRUE(top);
    row.check(m_scene, top);
}

INSTANTIATE_TEST_SUITE_P(Simple, MaterialGraphs, ::testing::ValuesIn(kGraphs),
                         [](const auto& info) { return std::string(info.param.name); });

// The medium of a urethane from its colour and translucence, against the same formula on
// Python's own HSV conversion.
TEST_F(MaterialScene, UrethaneMediumFollowsHueSaturationAndRaisedValue) {
    struct Case {
        math::Rgba color;
        double translucence;
    };
    // The cases cover the edges of the formula: no translucence leaves V unchanged, black has V =
    // 0 and no hue, white has no room to rise because 1 - V is 0, and the last uses the default
    // translucence.
    const Case cases[] = {{{0.5, 0.2, 0.1, 1.0}, 0.0},
                          {{0.0, 0.0, 0.0, 1.0}, 0.5},
                          {{1.0, 1.0, 1.0, 1.0}, 1.0},
                          {{0.223, 0.004, 0.032, 1.0}, 1.0},
                          {{0.1, 0.6, 0.3, 1.0}, 0.25}};
    std::string script = "import colorsys, math\n";
    // std::to_string writes six decimals, enough for these inputs exactly. A case with finer
    // values would be rounded in the script and could miss the 1e-9 tolerance.
    for (const Case& c : cases)
        script += "r, g, b, t = " + std::to_string(c.color.r) + ", " + std::to_string(c.color.g) +
                  ", " + std::to_string(c.color.b) + ", " + std::to_string(c.translucence) +
                  "\nh, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
                  "l = 0.3 * r + 0.59 * g + 0.11 * b\n"
                  "v = min(1.0, v + math.sqrt(v) * (1 - v) * (1 - l) * t)\n"
                  "print(*colorsys.hsv_to_rgb(h, s, v), 1.372 * t - 0.49, v)\n";
    const Rows rows = pythonRows(script);
    // The rows are indexed together with the cases, so a script that failed or printed too little
    // must stop the test here. Each row holds r, g, b, the anisotropy and V.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Distinct names u0, u1 and so on give each material its own medium; with a shared name,
        // generatedNode would find the node of the previous case.
        Node material = m_scene.createNode("urethane", String::format("u%d", int(i)));
        material.input("color").setRgba(cases[i].color);
        material.input("translucence").setReal(cases[i].translucence);
        ASSERT_TRUE(resolve(material));
        Node medium = m_scene.findNode(material.id() + "_sss");
        const math::Rgba color = medium.input("color").asRgba(false);
        // The colour goes to HSV and back in two implementations, hence a looser tolerance than
        // for the anisotropy, which is linear in t: 1.372 * 1 - 0.49 = 0.882 for full
        // translucence.
        EXPECT_NEAR(color.r, rows[i][0], 1e-9);
        EXPECT_NEAR(color.g, rows[i][1], 1e-9);
        EXPECT_NEAR(color.b, rows[i][2], 1e-9);
        EXPECT_EQ(color.a, 1.0);
        EXPECT_NEAR(medium.input("anisotropy").asReal(false), rows[i][3], 1e-12);
    }
    // The worked value: t = 1 on (0.223, 0.004, 0.032) raises V from 0.223 to about 0.563.
    EXPECT_NEAR(rows[3][4], 0.563, 5e-4);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

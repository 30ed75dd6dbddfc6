// The quick material: the graph each type builds, the priority its Changed sets, the texture
// channels it takes on its own, and what its outputs give.
#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/testing/material_test_support.h"

// Runs the quick material against a scene and reads back the graph it builds there. Most presets
// are rows of one table: a row names a type and the expected top node, may change the material
// first, and may inspect the result. A shared test body builds the graph, checks it, then prepares
// again and compares the document text. What needs several steps has its own test: a change of
// type, the priority callback, outColor through the raw entry points, and texture channels, which
// need a real image on disk.
QM_C_API void quickMaterialChanged(const qm::vessa_sdk::interfaces::IInput* changed);

namespace qm::vessa_sdk::testing {
namespace {

// One table row. The material under test is named "m", so `top` is "m_" plus the type text, with a
// further suffix where the preset adds one, as in "m_archGlass_sheet". An empty setup or check is
// skipped.
struct QuickCase {
    const char* name;
    const char* type;
    const char* top;      // the resolved node's name
    const char* topType;  // and type
    std::function<void(Scene&, Node)> setup;
    std::function<void(Scene&, Node top)> check;
};

// GoogleTest finds this by argument lookup and prints the row's name for a failing parameter.
// Without it the struct, which has no stream operator, would be dumped as raw bytes.
void PrintTo(const QuickCase& row, std::ostream* out) {
    *out << row.name;
}

// The path may reach into an array, as in "materials[0].opacity". The node is looked up by name at
// the call, so the graph must have been built by then.
Input at(Scene& scene, const char* node, const char* path) {
    return scene.findNode(node).findInput(path);
}

// Passing false reads the value stored on the input even when a connection is present.
// PlasticRoughnessConnected depends on that difference.
double real(Scene& scene, const char* node, const char* path) {
    return at(scene, node, path).asReal(false);
}

// A "number" node named `name` answering `value`.
Output numberOf(Scene& scene, const char* name, double value) {
    Node number = scene.createNode("number", name);
    // The maximum goes in first so that the largest value used below, 300, lies within the node's
    // range.
    number.input("max").setReal(1000.0);
    number.input("value").setReal(value);
    return number.output("outValue");
}

const math::Rgba kRed(1.0, 0.0, 0.0, 1.0);
const math::Rgba kWhite(1.0, 1.0, 1.0, 1.0);
// The colour the ruby preset must give, whatever the material's own colour is.
const math::Rgba kRuby(0.7454, 0.0056, 0.1144, 1.0);

// The closure copies the pointer and not the text, so `path` must outlive the table; the string
// literals passed below do.
std::function<void(Scene&, Node)> set(const char* path, double value) {
    return [=](Scene&, Node m) { m.findInput(path).setReal(value); };
}

// Type texts are matched exactly, case included. "skin", "wax" and "Plastic" match no preset and
// take the diffuse graph, yet the text still goes into the node name, giving "m_Plastic" for an
// orenNayar node.
const QuickCase kCases[] = {
    {"Diffuse", "diffuse", "m_diffuse", "orenNayar", nullptr, nullptr},
    {"SkinIsDiffuse", "skin", "m_skin", "orenNayar", nullptr, nullptr},
    {"WaxIsDiffuse", "wax", "m_wax", "orenNayar", nullptr, nullptr},
    {"CapitalPlasticIsDiffuse", "Plastic", "m_Plastic", "orenNayar", nullptr, nullptr},
    {"MetalCopiesRoughnessUnclamped", "metal", "m_metal", "conductor",
     [](Scene& scene, Node m) {
         m.input("roughness").setReal(150.0);  // above the range: the stored value is kept
         m.input("metalAnisotropy").setReal(40.0);
         m.input("metalRotation").setReal(90.0);
         m.input("topcoat").setNode(scene.createNode("layer", "coat"));
     },
     [](Scene& scene, Node top) {
         // Metal copies the material's input itself and not QuickInputs::roughness, which would
         // have been clamped to 100, so the 150 arrives whole.
         EXPECT_DOUBLE_EQ(top.input("roughness").asReal(false), 150.0);
         EXPECT_DOUBLE_EQ(top.input("anisotropy").asReal(false), 40.0);
         EXPECT_DOUBLE_EQ(top.input("rotation").asReal(false), 90.0);
         EXPECT_EQ(top.input("layer").asNode(false), scene.findNode("coat"));
     }},
    {"MetalWithoutTopcoat", "metal", "m_metal", "conductor", nullptr,
     [](Scene&, Node top) { EXPECT_FALSE(top.input("layer").asNode(false)); }},
    {"PlasticDefaults", "plastic", "m_plastic", "blendMaterial", nullptr,
     [](Scene& scene, Node) {
         // The defaults are translucence 0.25 and specularity 0.5. They give opacity 0.25 * 100 =
         // 25, coat ior 0.5 * 0.25 + 1.2 = 1.325, anisotropy 1 - 2 * 0.25 = 0.5 and scale 0.25 *
         // 10 = 2.5.
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic", "materials[0].opacity"), 25.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_layer", "ior"), 1.325);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_sss", "anisotropy"), 0.5);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_sss", "scale"), 2.5);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_base", "gd"), 50.0);
         EXPECT_EQ(at(scene, "m_plastic", "materials[1].material").asNode(false),
                   scene.findNode("m_plastic_base"));
     }},
    {"PlasticTranslucenceClampedExceptScale", "plastic", "m_plastic", "blendMaterial",
     set("translucence", 3.0),
     [](Scene& scene, Node) {
         // Opacity and anisotropy use the translucence clamped to 1, giving 100 and 1 - 2 = -1.
         // The scale reads the input again without the clamp, so it is 3 * 10 = 30.
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic", "materials[0].opacity"), 100.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_sss", "anisotropy"), -1.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_sss", "scale"), 30.0);
     }},
    {"PlasticRoughness60", "plastic", "m_plastic", "blendMaterial", set("roughness", 60.0),
     [](Scene& scene, Node) {
         EXPECT_DOUBLE_EQ(real(scene, "m_plastic_layer", "roughness"), 30.0);
         // Connecting the coat to the empty output of an unconnected roughness leaves it
         // disconnected, so the stored half is in force.
         EXPECT_FALSE(at(scene, "m_plastic_layer", "roughness").connected());
     }},
    {"PlasticRoughnessConnected", "plastic", "m_plastic", "blendMaterial",
     [](Scene& scene, Node m) { m.input("roughness").connect(numberOf(scene, "n", 300.0)); },
     [](Scene& scene, Node) {
         const Input coat = at(scene, "m_plastic_layer", "roughness");
         // The coat is wired to the number node itself, while its stored value is computed apart
         // from that: 300 is clamped to 100 and halved to 50.
         EXPECT_EQ(coat.output(), scene.findNode("n").output("outValue"));
         EXPECT_DOUBLE_EQ(coat.asReal(false), 50.0) << "half the clamped evaluated 300";
     }},
    {"CeramicFullSpecularity", "ceramic", "m_ceramic", "blendMaterial", set("specularity", 1.0),
     [](Scene& scene, Node) {
         // Ceramic has a steeper ior slope than plastic: 1.0 * 0.3 + 1.2 = 1.5. Its base roughness
         // of 90 and subsurface anisotropy of -0.5 are constants that follow no input of the
         // material.
         EXPECT_DOUBLE_EQ(real(scene, "m_ceramic_layer", "ior"), 1.5);
         EXPECT_EQ(scene.findNode("m_ceramic_base").type(), String("conductor"));
         EXPECT_DOUBLE_EQ(real(scene, "m_ceramic_base", "roughness"), 90.0);
         EXPECT_DOUBLE_EQ(real(scene, "m_ceramic_sss", "anisotropy"), -0.5);
     }},
    {"CeramicNoSpecularity", "ceramic", "m_ceramic", "blendMaterial", set("specularity", 0.0),
     [](Scene& scene, Node) { EXPECT_DOUBLE_EQ(real(scene, "m_ceramic_layer", "ior"), 1.2); }},
    {"EmitterUnitTakesOwnValueUnconnected", "emitter", "m_emitter", "emitter",
     [](Scene& scene, Node m) {
         m.input("emitterUnit").setString("watts");
         Node text = scene.createNode("string", "s");
         m.input("emitterUnit").connect(text.output(0));
     },
     [](Scene&, Node top) {
         // fixValue copies the unit and then disconnects, so the top keeps the stored "watts"
         // although the material's input is wired to the string node.
         EXPECT_EQ(top.input("unit").asString(false), String("watts"));
         EXPECT_FALSE(top.input("unit").connected());
         EXPECT_DOUBLE_EQ(top.input("energy").asReal(false), 1000.0);
     }},
    {"RubyWhateverIorAndColour", "gem", "m_gem", "dielectric",
     [](Scene&, Node m) {
         // Gem names are found whatever their case. A gem from the table brings its own ior and
         // colour, so the 3.0 and the white set here must not show up in the result.
         m.input("gemType").setString("Ruby");
         m.input("gemIor").setReal(3.0);
         m.input("color").setRgba(kWhite);
     },
     [](Scene&, Node top) {
         EXPECT_DOUBLE_EQ(top.input("ior").asReal(false), 1.76);
         EXPECT_EQ(top.input("transmittance").asRgba(false), kRuby);
         EXPECT_FALSE(top.input("ior").connected());
         EXPECT_FALSE(top.input("transmittance").connected());
     }},
    {"DiamondHasSpectralIor", "gem", "m_gem", "dielectric", nullptr,
     [](Scene& scene, Node top) {
         // No gemType was set, so this also pins diamond as the default. A table gem gets a helper
         // node for its ior; the top is connected to that node and stores the plain 2.42 as well.
         const Node ior = scene.findNode("m_gem_ior");
         ASSERT_TRUE(ior);
         EXPECT_EQ(ior.input("type").asString(false), String("diamond"));
         EXPECT_FALSE(ior.input("ignoreK").asBool(false));
         EXPECT_EQ(top.input("ior").output(), ior.output("outAverage"));
         EXPECT_DOUBLE_EQ(top.input("ior").asReal(false), 2.42);
         EXPECT_TRUE(top.input("dispersion").asBool(false));
         EXPECT_DOUBLE_EQ(top.input("abbe").asReal(false), 40.0);
         EXPECT_DOUBLE_EQ(top.input("depth").asReal(false), 0.2);
         EXPECT_DOUBLE_EQ(top.input("roughness").asReal(false), 0.0);
     }},
    {"SapphireIgnoresK", "gem", "m_gem", "dielectric",
     [](Scene&, Node m) { m.input("gemType").setString("sapphire"); },
     [](Scene& scene, Node) { EXPECT_TRUE(at(scene, "m_gem_ior", "ignoreK").asBool(false)); }},
    {"CustomGemFollowsItsIor", "gem", "m_gem", "dielectric",
     [](Scene& scene, Node m) {
         // "custom" is not one of the seven table gems, so the top follows the material's gemIor
         // and its connection, and no "m_gem_ior" helper may be created.
         m.input("gemType").setString("custom");
         m.input("gemIor").connect(scene.createNode("complexIor", "c").output("outAverage"));
     },
     [](Scene& scene, Node top) {
         EXPECT_EQ(top.input("ior").output(), scene.findNode("c").output("outAverage"));
         EXPECT_FALSE(scene.findNode("m_gem_ior"));
     }},
    {"ArchGlassWhite", "archGlass", "m_archGlass_sheet", "sheet",
     [](Scene&, Node m) { m.input("color").setRgba(kWhite); },
     [](Scene&, Node top) { EXPECT_EQ(top.input("transmittance").asRgba(false), kWhite); }},
    {"ArchGlassRed", "archGlass", "m_archGlass_sheet", "sheet",
     [](Scene&, Node m) { m.input("color").setRgba(kRed); },
     [](Scene&, Node top) {
         // Red has hue 0, saturation 1 and value 1. The tint scales saturation to 0.3 and value to
         // 1 * 0.1 + 0.9 = 1, so red stays 1 and the other two channels become 1 - 0.3 = 0.7.
         EXPECT_EQ(top.input("transmittance").asRgba(false), math::Rgba(1.0, 0.7, 0.7, 1.0));
     }},
    {"ArchGlassFilm", "archGlass", "m_archGlass_blend", "blendMaterial",
     set("archGlassFilmWeight", 0.4),
     [](Scene& scene, Node top) {
         // The opacity is no plain percentage of the weight: 0.4 gives 30, not 40. With a film the
         // top is the "_blend" mixer instead of the sheet.
         EXPECT_DOUBLE_EQ(top.findInput("materials[0].opacity").asReal(false), 30.0);
         EXPECT_EQ(top.findInput("materials[0].material").asNode(false),
                   scene.findNode("m_archGlass_coating"));
     }},
    {"ArchGlassConnectedWeightWithoutValue", "archGlass", "m_archGlass_sheet", "sheet",
     [](Scene& scene, Node m) {
         // The weight input's own value decides whether there is a film. The connected 0.5 does
         // not count, so the sheet stays the top and no mixer is made.
         m.input("archGlassFilmWeight").connect(numberOf(scene, "n", 0.5));
     },
     [](Scene& scene, Node) { EXPECT_FALSE(scene.findNode("m_archGlass_blend")); }},
    {"LiquidDepthInCentimetres", "liquid", "m_liquid", "dielectric",
     [](Scene& scene, Node m) { m.input("liquidDepth").connect(numberOf(scene, "n", 7.0)); },
     [](Scene&, Node top) {
         // The connected 7 does not arrive: the depth is written as a constant and left without a
         // connection.
         EXPECT_DOUBLE_EQ(top.input("depth").asReal(false), 500.0);
         EXPECT_FALSE(top.input("depth").connected());
     }},
    {"Leaf", "leaf", "m_leaf", "sheet", nullptr,
     [](Scene& scene, Node top) {
         EXPECT_DOUBLE_EQ(top.input("ior").asReal(false), 1.275);
         EXPECT_DOUBLE_EQ(real(scene, "m_leaf_scattering", "anisotropy"), -0.075);
         EXPECT_EQ(top.input("scattering").asNode(false), scene.findNode("m_leaf_scattering"));
         EXPECT_EQ(at(scene, "m_leaf_scattering", "color").output(),
                   scene.findNode("m_leaf_cm").output("outColor"));
     }},
};

// MaterialScene already brings the GoogleTest Test base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class QuickMaterialGraphs : public MaterialScene,
                            public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickMaterialGraphs, ResolveToTheTypesTopNode) {
    const QuickCase& row = GetParam();
    Node material = m_scene.createNode("quickMaterial", "m");
    ASSERT_TRUE(material);
    material.input("type").setString(row.type);
    // Setup has to run before the graph is resolved, because the presets read the material's
    // inputs while they build.
    if (row.setup) row.setup(m_scene, material);
    const Node top = resolve(material);
    ASSERT_TRUE(top);
    EXPECT_EQ(std::string(top.id().buf()), row.top);
    EXPECT_EQ(std::string(top.type().buf()), row.topType);
    if (row.check) row.check(m_scene, top);
    // A second Prep leaves the document as the first did (the leaf's stored colour settles on
    // the second, so it is compared from there).
    if (std::string(row.type) == "leaf") {
        ASSERT_TRUE(material.nodePrep());
    }
    // Equal text shows that the second Prep found its nodes by name instead of making new ones,
    // and that a mixer's materials list was grown to two elements once rather than lengthened
    // again.
    const std::string once = documentText();
    ASSERT_TRUE(material.nodePrep());
    EXPECT_EQ(documentText(), once);
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Presets, QuickMaterialGraphs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The leaf's scattering colour is the colour transform's value, stored by the Prep after the one
// that made the transform.
TEST_F(MaterialScene, QuickLeafScatteringTakesTheTransformedColour) {
    Node material = m_scene.createNode("quickMaterial", "m");
    material.input("type").setString("leaf");
    material.input("color").setRgba(math::Rgba(1.0, 0.0, 0.0, 1.0));
    material.input("leafSaturation").setReal(-1.0);
    ASSERT_TRUE(resolve(material));
    ASSERT_TRUE(material.nodePrep());
    // No saturation leaves red's luminance.
    const math::Rgba transformed = m_scene.findNode("m_leaf_cm").output("outColor").asRgba();
    // Green and blue are 0 in the input, so red's weight of 0.2125 is the whole luminance, and a
    // grey has it in all three channels.
    EXPECT_NEAR(transformed.r, 0.2125, 1e-12);
    EXPECT_NEAR(transformed.g, 0.2125, 1e-12);
    EXPECT_NEAR(transformed.b, 0.2125, 1e-12);
    // Reading with false checks the stored colour, which the connection to the transform would
    // otherwise hide.
    EXPECT_EQ(m_scene.findNode("m_leaf_scattering").input("color").asRgba(false), transformed);
}

// The tinted archGlass colour as Python's colorsys gives it.
TEST_F(MaterialScene, QuickArchGlassTintMatchesColorsys) {
    // By hand: saturation 0.75 * 0.3 = 0.225 and value 0.8 * 0.1 + 0.9 = 0.98 at hue 210 degrees
    // give about (0.7595, 0.86975, 0.98).
    const math::Rgba colour(0.2, 0.5, 0.8, 1.0);
    Node material = m_scene.createNode("quickMaterial", "m");
    material.input("type").setString("archGlass");
    material.input("color").setRgba(colour);
    const math::Rgba got = resolve(material).input("transmittance").asRgba(false);
    // The command repeats the colour's numbers as text, so the two must be changed together.
    // Python prints floats with enough digits to read back exactly, which allows the 1e-12
    // tolerance below.
    const std::string command =
        "/usr/bin/python3 -c \"import colorsys; h,s,v=colorsys.rgb_to_hsv(0.2,0.5,0.8); "
        "print(*colorsys.hsv_to_rgb(h,s*0.3,v*0.1+0.9))\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    double r = 0, g = 0, b = 0;
    // A missing Python shows up here and not at popen, which only starts a shell: no numbers are
    // read and the test fails.
    ASSERT_EQ(fscanf(pipe, "%lf %lf %lf", &r, &g, &b), 3);
    pclose(pipe);
    EXPECT_NEAR(got.r, r, 1e-12);
    EXPECT_NEAR(got.g, g, 1e-12);
    EXPECT_NEAR(got.b, b, 1e-12);
    EXPECT_EQ(got.a, 1.0);
}

TEST_F(MaterialScene, QuickMaterialChangedSetsPriorityFromType) {
    Node material = m_scene.createNode("quickMaterial", "m");
    const struct {
        const char* type;
        int64 priority;
    } rows[] = {{"liquid", 2}, {"glass", 1}, {"gem", 1}, {"archGlass", 1},
                {"metal", 0},  {"leaf", 0},  {"wax", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // No type gives 7, so each row passes only if the callback writes the priority. Otherwise
        // "gem" could pass on the 1 left by "glass".
        material.input("priority").setInt(7);
        material.input("type").setString(row.type);
        quickMaterialChanged(material.input("type").impl());
        EXPECT_EQ(material.input("priority").asInt(false), row.priority);
    }
    material.input("priority").setInt(7);
    // An input other than the type, or a null one, must leave the priority alone.
    quickMaterialChanged(material.input("roughness").impl());
    quickMaterialChanged(nullptr);
    EXPECT_EQ(material.input("priority").asInt(false), 7);
}

TEST_F(MaterialScene, QuickMaterialTypeChangeKeepsTheOldNodes) {
    Node material = m_scene.createNode("quickMaterial", "m");
    EXPECT_EQ(resolve(material).id(), String("m_diffuse"));
    material.input("type").setString("glass");
    EXPECT_EQ(resolve(material).id(), String("m_glass"));
    // Node names contain the type, so glass is built beside the diffuse graph and nothing removes
    // the earlier nodes.
    EXPECT_TRUE(m_scene.findNode("m_diffuse"));
}

// A type text that is no legal node name: the diffuse graph is made under the repaired name once
// and found again by the next Prep, so the document does not grow.
TEST_F(MaterialScene, QuickMaterialOfAnUnnamableTypeIsBuiltOnce) {
    Node material = m_scene.createNode("quickMaterial", "m");
    material.input("type").setString("g e m");
    EXPECT_EQ(resolve(material).id(), String("m_g_e_m"));
    // Counted after the first build, so any difference below comes from the second one alone.
    const size_t count = m_scene.nodes().size();
    EXPECT_EQ(resolve(material).id(), String("m_g_e_m"));
    EXPECT_EQ(m_scene.nodes().size(), count);
}

TEST_F(MaterialScene, QuickMaterialOutColorIsCachedOrEvaluated) {
    Node material = m_scene.createNode("quickMaterial", "m");
    // The test holds the node's record itself: Init fills the slot, Prep and Eval work on it, and
    // Free must clear it.
    void* slot = nullptr;
    ASSERT_TRUE(quickMaterialInit(material.impl(), &slot));
    const auto outColor = [&] {
        EvalCtx ctx = EvalCtx::make(material.output("outColor").impl());
        ctx.setData(slot);
        math::Rgba out;
        EXPECT_TRUE(quickMaterialEval(&ctx, &out));
        return out;
    };
    material.input("color").setRgba(kRed);
    // Prep runs after the colour is set and again after it is connected, since Eval answers from
    // the record that Prep refreshes.
    ASSERT_TRUE(quickMaterialPrep(material.impl(), slot));
    EXPECT_EQ(outColor(), kRed);
    // Another quick material's outColor stands in for a texture.
    Node texture = m_scene.createNode("quickMaterial", "x");
    texture.input("color").setRgba(kWhite);
    ASSERT_TRUE(texture.nodePrep());
    material.input("color").connect(texture.output("outColor"));
    ASSERT_TRUE(quickMaterialPrep(material.impl(), slot));
    EXPECT_EQ(outColor(), kWhite);
    EvalCtx other = EvalCtx::make(material.output("outNode").impl());
    other.setData(slot);
    // A null result pointer is refused before the output is even looked at.
    EXPECT_FALSE(quickMaterialEval(&other, nullptr));
    // This output belongs to the other material while the record is this one's. It matches neither
    // of the record's outputs, so Eval must refuse it instead of answering with the wrong colour.
    EvalCtx wrong = EvalCtx::make(texture.output("outColor").impl());
    wrong.setData(slot);
    math::Rgba ignored;
    EXPECT_FALSE(quickMaterialEval(&wrong, &ignored));
    EXPECT_TRUE(quickMaterialFree(material.impl(), &slot));
    EXPECT_EQ(slot, nullptr);
}

// A colour texture whose file exists hands its alpha (and, for a path type with one, its normal)
// to the graph while the material's own opacity and normal are left as they are.
class QuickMaterialChannels : public MaterialScene {
protected:
    void SetUp() override {
        // The base set-up comes first because the type definition below goes into its scene. A
        // failed assertion in SetUp keeps the test body from running.
        MaterialScene::SetUp();
        ASSERT_TRUE(m_folder.path().size());
        const std::string png = m_folder / "t.png";
        // The channels are handed over only if the path names an existing file, so a real image is
        // written: 4 by 4 pixels with four channels. oiiotool must be on the PATH, or the tests of
        // this fixture fail here.
        ASSERT_EQ(std::system(("oiiotool --pattern constant:color=1,0,0,0.5 4x4 4 -d uint8 -o " +
                               png + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // fileTexture has no outNormal, so a path type that has one is defined here, before any
        // node of that type is created.
        ASSERT_TRUE(m_scene.parseDefs(R"({"testNormalPath": {
            "bases": ["texture", "inputImagePath"], "outputs": {"outNormal": {"type": "vec3"}}}})"));
    }

    // A texture of `type` naming the PNG (or a missing file), connected to a new material's
    // colour.
    Node materialWith(const char* type, const char* materialType, bool exists = true) {
        // The names "tex" and "m" are fixed and the tests look "tex" up by name, so call this once
        // per scene.
        Node texture = m_scene.createNode(type, "tex");
        texture.input("dir").setString(m_folder.path().c_str());
        texture.input("file").setString(exists ? "t" : "missing");
        texture.input("ext").setString(".png");
        Node material = m_scene.createNode("quickMaterial", "m");
        material.input("type").setString(materialType);
        material.input("color").connect(texture.output("outColor"));
        return material;
    }

    qm::testing::TempFolder m_folder;
};

TEST_F(QuickMaterialChannels, AlphaReachesTheTopNode) {
    Node material = materialWith("fileTexture", "diffuse");
    const Node top = resolve(material);
    EXPECT_EQ(top.input("opacity").output(), m_scene.findNode("tex").output("outAlpha"));
    // With no outNormal on the texture, the top's normal falls back to the material's own, which
    // is unconnected.
    EXPECT_FALSE(top.input("normal").connected()) << "a file texture has no normal";
}

TEST_F(QuickMaterialChannels, AlphaReachesEveryMixedMaterial) {
    Node material = materialWith("fileTexture", "plastic");
    ASSERT_TRUE(resolve(material));
    Node mixer = m_scene.findNode("m_plastic");
    // A third material is added by hand after the preset made its two. The next Prep must keep it
    // and hand it the alpha too, since the hand-over walks the mixer's actual element count.
    Input third = mixer.input("materials").appendElement();
    third.input("material").setNode(m_scene.createNode("orenNayar", "extra"));
    ASSERT_TRUE(resolve(material));
    const Output alpha = m_scene.findNode("tex").output("outAlpha");
    // The mixer's own opacity is left unconnected; the alpha goes to the mixed materials instead.
    EXPECT_FALSE(mixer.input("opacity").connected());
    for (const char* name : {"m_plastic_sss", "m_plastic_base", "extra"}) {
        EXPECT_EQ(m_scene.findNode(name).input("opacity").output(), alpha) << name;
    }
}

TEST_F(QuickMaterialChannels, OwnOpacityWinsWhenChangedOrConnected) {
    Node material = materialWith("fileTexture", "diffuse");
    // The alpha steps in only while the opacity is 100 to within 1e-12, so 99.9 already counts as
    // the material's own choice.
    material.input("opacity").setReal(99.9);
    EXPECT_FALSE(resolve(material).input("opacity").connected());
    const Output own = numberOf(m_scene, "n", 50.0);
    // Back at 100, the value alone would let the alpha in again, so what wins below is the
    // connection.
    material.input("opacity").setReal(100.0);
    material.input("opacity").connect(own);
    EXPECT_EQ(resolve(material).input("opacity").output(), own);
}

TEST_F(QuickMaterialChannels, MissingFileGivesNoChannel) {
    // This type has both an alpha and a normal output, so the missing file is the one reason for
    // neither being connected.
    const Node top = resolve(materialWith("testNormalPath", "diffuse", false));
    EXPECT_FALSE(top.input("opacity").connected());
    EXPECT_FALSE(top.input("normal").connected());
}

TEST_F(QuickMaterialChannels, PathTypeWithNormalHandsItOver) {
    const Node top = resolve(materialWith("testNormalPath", "diffuse"));
    EXPECT_EQ(top.input("normal").output(), m_scene.findNode("tex").output("outNormal"));
    EXPECT_EQ(top.input("opacity").output(), m_scene.findNode("tex").output("outAlpha"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

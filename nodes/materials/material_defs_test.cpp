// The definitions of the simple materials and of the native nodes their graphs are made of: the
// inputs, defaults, choices, accepted sources and layouts that the materials' preparation and
// the user rely on.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/layout_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

// Checks node definitions against literal expectations: each test compares the inputs, base types,
// choices and layouts of some types with the values written beside it. Most checks read the
// definition through the fixture's def() and scene() without preparing anything, so a failure here
// points at a definition and not at the code that builds a graph. Table rows go through
// expectDefRow, while choices, accepted sources and layout headers are compared as ordered lists.
// The defaults matter beyond this file, because the graph tests derive their expected numbers from
// them.
constexpr const char* kSubstrateBases = "node surface material substrate";
// A bases string lists type names separated by spaces, from the general "node" to the more
// specific. Types that differ in one ancestor need another string, as lambert does below, which
// has no "surface".
constexpr const char* kSmartBases = "node material smart";

// Preparation looks inputs up by name, and inputOf answers an empty handle for a name the node
// lacks. A renamed input therefore has to be caught here, by its row.
TEST_F(CoreDefsFixture, GeneratedNodeTypesHaveTheInputsTheMaterialsWrite) {
    for (const DefRow& row : {
             // A row reads: type, its bases, input, the input's attribute type, its default as
             // text. Inputs that hold a node carry nullptr in place of a default text. Roughness
             // and opacity are on a scale of 0 to 100, so 80 is a rough conductor and not a value
             // out of range.
             DefRow{"conductor", kSubstrateBases, "reflectance", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"conductor", kSubstrateBases, "roughness", AttrType_Real, "80"},
             DefRow{"conductor", kSubstrateBases, "anisotropy", AttrType_Real, "0"},
             DefRow{"conductor", kSubstrateBases, "rotation", AttrType_Real, "0"},
             DefRow{"conductor", kSubstrateBases, "layer", AttrType_Node, nullptr},
             DefRow{"conductor", kSubstrateBases, "thinFilm", AttrType_Node, nullptr},
             DefRow{"conductor", kSubstrateBases, "normal", AttrType_Vec3, "0 0 0"},
             DefRow{"conductor", kSubstrateBases, "opacity", AttrType_Real, "100"},
             DefRow{"dielectric", kSubstrateBases, "roughness", AttrType_Real, "0"},
             DefRow{"dielectric", kSubstrateBases, "ior", AttrType_Real, "1.51"},
             DefRow{"dielectric", kSubstrateBases, "transmittance", AttrType_Rgba, "0.9 0.9 0.9 1"},
             DefRow{"dielectric", kSubstrateBases, "depth", AttrType_Real, "3"},
             DefRow{"dielectric", kSubstrateBases, "anisotropy", AttrType_Real, "0"},
             DefRow{"dielectric", kSubstrateBases, "rotation", AttrType_Real, "0"},
             DefRow{"dielectric", kSubstrateBases, "abbe", AttrType_Real, "59"},
             DefRow{"dielectric", kSubstrateBases, "dispersion", AttrType_Bool, "false"},
             DefRow{"dielectric", kSubstrateBases, "autoBoolean", AttrType_Bool, "false"},
             DefRow{"dielectric", kSubstrateBases, "layer", AttrType_Node, nullptr},
             DefRow{"dielectric", kSubstrateBases, "thinFilm", AttrType_Node, nullptr},
             DefRow{"dielectric", kSubstrateBases, "priority", AttrType_Int, "1"},
             DefRow{"scattering", "node", "color", AttrType_Rgba, "1 1 1 1"},
             DefRow{"scattering", "node", "anisotropy", AttrType_Real, "0"},
             DefRow{"scattering", "node", "albedo", AttrType_Real, "1"},
         })
        expectDefRow(scene(), row);
}

// What the render materials read: a Lambert's colour, a bevel's settings, a blend's elements and
// the settings' switch for every bevel.
TEST_F(CoreDefsFixture, RenderedTypesHaveTheInputsTheRenderMaterialsRead) {
    // The materials array has nullptr for its default, like the node inputs above; its elements
    // are examined separately at the end of this test.
    for (const DefRow& row : {
             // These bases lack "surface", so kSubstrateBases cannot be used for lambert although
             // it is a substrate too.
             DefRow{"lambert", "node material substrate", "reflectance", AttrType_Rgba,
                    "0.8 0.8 0.8 1"},
             DefRow{"lambert", "node material substrate", "opacity", AttrType_Real, "100"},
             DefRow{"bevel", "node", "samples", AttrType_UInt, "8"},
             DefRow{"bevel", "node", "radius", AttrType_Real, "2"},
             DefRow{"bevel", "node", "interaction", AttrType_String, "all"},
             DefRow{"blendMaterial", "node material", "mixing", AttrType_String, "ordered"},
             DefRow{"blendMaterial", "node material", "materials", AttrType_Array, nullptr},
             DefRow{"blendMaterial", "node material", "normal", AttrType_Vec3, "0 0 0"},
             DefRow{"settings", "node", "bevel", AttrType_String, "enabled"},
         })
        expectDefRow(scene(), row);
    // ElementsAre demands the same items in the same order and nothing more, so adding a choice or
    // reordering the choices fails here as well as removing one.
    EXPECT_THAT(enumTexts(def("bevel"), "interaction"), ElementsAre("all", "self"));
    EXPECT_THAT(enumTexts(def("settings"), "bevel"), ElementsAre("enabled", "disabled"));
    // Reflectance may be driven by two kinds of node; the order of the accepted types is part of
    // the expectation.
    EXPECT_THAT(acceptedTypes(def("lambert"), "reflectance"), ElementsAre("texture", "maths"));

    // A blend mixes the substrates as leaves.
    for (const char* type : {"conductor", "dielectric", "orenNayar", "subsurface", "lambert"})
        EXPECT_TRUE(def(type)->isTypeOf(String("substrate"))) << type;
    // The negative checks matter as much as the positive ones: a sheet that became a substrate
    // would pass for a leaf of a blend.
    EXPECT_FALSE(def("sheet")->isTypeOf(String("substrate")));
    // The tabulated types read their index as an index node; the sheet is a layer, no substrate.
    EXPECT_TRUE(def("complexMaterial")->isTypeOf(String("substrate")));
    // complexIor is both a type of its own and a base of the tabulated types, so one isTypeOf
    // question finds the index node and the types that read like it.
    EXPECT_TRUE(def("complexMaterial")->isTypeOf(String("complexIor")));
    EXPECT_TRUE(def("complexSheet")->isTypeOf(String("layer")));
    EXPECT_TRUE(def("complexSheet")->isTypeOf(String("complexIor")));
    EXPECT_FALSE(def("complexSheet")->isTypeOf(String("substrate")));
    // Despite its name complexSheet does not derive from sheet, so code that asks for "sheet" will
    // not find it; "layer" does.
    EXPECT_FALSE(def("complexSheet")->isTypeOf(String("sheet")));
    EXPECT_TRUE(def("substrate")->isAbstract());

    // An element's opacity takes a connection, read as a fraction.
    Node blend(scene().createNode("blendMaterial", "b", ""));
    // The members of an element are defined by the array's element type, so an element has to be
    // appended before they can be looked at. This is why the test creates a real node and does not
    // stop at the definition.
    const Input element = blend.input("materials").appendElement();
    EXPECT_EQ(element.input("opacity").type(), AttrType_Real);
    // The argument false asks for the stored value without evaluating a connection. A fresh
    // element holds 100, full opacity on the percent scale.
    EXPECT_EQ(element.input("opacity").asReal(false), 100);
    EXPECT_EQ(element.input("material").type(), AttrType_Node);
    EXPECT_TRUE(element.input("opacity").accepts(String("texture")));
}

// Changing a default here also changes expected results in the graph tests. Ceramic's roughness of
// 25 becomes a coat roughness of 12.5 there, and its specularity of 0.25 a coat index of 1.4.
TEST_F(CoreDefsFixture, SimpleMaterialsHaveTheirInputsAndDefaults) {
    // Specularity, translucence and transparency are fractions from 0 to 1, while roughness and
    // opacity are percentages. Metal's type of "gold" means that an untouched metal takes its
    // reflectance from a generated complexIor node.
    for (const DefRow& row : {
             DefRow{"ceramic", kSmartBases, "color", AttrType_Rgba, "0.643 0.643 0.643 1"},
             DefRow{"ceramic", kSmartBases, "roughness", AttrType_Real, "25"},
             DefRow{"ceramic", kSmartBases, "specularity", AttrType_Real, "0.25"},
             DefRow{"ceramic", kSmartBases, "opacity", AttrType_Real, "100"},
             DefRow{"glass", kSmartBases, "color", AttrType_Rgba, "0.94 1 1 1"},
             DefRow{"glass", kSmartBases, "roughness", AttrType_Real, "5"},
             DefRow{"glass", kSmartBases, "ior", AttrType_Real, "1.51"},
             DefRow{"plastic", kSmartBases, "color", AttrType_Rgba, "0.008 0.027 0.262 1"},
             DefRow{"plastic", kSmartBases, "roughness", AttrType_Real, "25"},
             DefRow{"plastic", kSmartBases, "specularity", AttrType_Real, "0.5"},
             DefRow{"water", kSmartBases, "color", AttrType_Rgba, "1 1 1 1"},
             DefRow{"water", kSmartBases, "ior", AttrType_Real, "1.33"},
             DefRow{"polypropylene", kSmartBases, "color", AttrType_Rgba, "0.643 0.643 0.643 1"},
             DefRow{"polypropylene", kSmartBases, "transparency", AttrType_Real, "0"},
             DefRow{"polypropylene", kSmartBases, "roughness", AttrType_Real, "40"},
             DefRow{"metal", kSmartBases, "type", AttrType_String, "gold"},
             DefRow{"metal", kSmartBases, "color", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"metal", kSmartBases, "roughness", AttrType_Real, "20"},
             DefRow{"urethane", kSmartBases, "color", AttrType_Rgba, "0.223 0.004 0.032 1"},
             DefRow{"urethane", kSmartBases, "translucence", AttrType_Real, "0.25"},
             DefRow{"urethane", kSmartBases, "roughness", AttrType_Real, "25"},
         })
        expectDefRow(scene(), row);
}

// The headers of a type's layout, each with the inputs it shows.
std::vector<std::string> layoutText(const char* type) {
    std::vector<std::string> headers;
    // The handle wraps the definition itself, so the layout can be read without creating a node in
    // the scene.
    Node node(CoreDefsFixture::scene().findDef(type));
    // Two levels are walked, the headers and their direct items; anything nested deeper would not
    // show in the text.
    for (const Layout& header : node.layout().layouts()) {
        // A header is written by its English label and its items by their input names, so a header
        // without items, such as "Name", stays a single word.
        std::string text = header.label("en").buf();
        // An item with an empty name still adds its space, which is where the double spaces in
        // some expected strings come from, as in "Gem gemType  color gemIor". They must be kept.
        for (const Layout& item : header.layouts()) text += " " + std::string(item.name().buf());
        headers.push_back(text);
    }
    return headers;
}

// Each shows the node's name, the inputs every material shares and a group of its own.
TEST_F(CoreDefsFixture, SimpleMaterialsAreInternalWithCommonAndOwnLayouts) {
    // The type to look up, and the text layoutText should give for its last header.
    struct Case {
        const char* type;
        const char* group;
    };
    // Water has an ior input but its group shows color alone, so having an input does not imply
    // showing it. Opacity appears under Common and is not repeated in the groups.
    for (const Case& c :
         {Case{"ceramic", "Ceramic color roughness specularity"},
          Case{"glass", "Glass color roughness ior"},
          Case{"plastic", "Plastic color roughness specularity"},
          Case{"metal", "Metal type color roughness"},
          Case{"urethane", "Urethane color translucence roughness"}, Case{"water", "Water color"},
          Case{"polypropylene", "Polypropylene color transparency roughness"}}) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(def(c.type)->isInternal());
        // outNode is a string because evaluateOutNode writes the name of the graph's top node, not
        // a colour or a node handle.
        EXPECT_EQ(Node(def(c.type)).findOutput("outNode").type(), AttrType_String);
        // The three headers must come in this order, with the type's own group last.
        EXPECT_THAT(layoutText(c.type),
                    ElementsAre("Name", "Common opacity priority id normal bevel", c.group));
    }
}

TEST_F(CoreDefsFixture, SimpleMaterialsOfferTheirChoicesAndSources) {
    // The names other than "custom" are handed on as the type of the generated complexIor, so they
    // must match that node's own choices. "custom" uses the color input instead.
    EXPECT_THAT(enumTexts(def("metal"), "type"),
                ElementsAre("custom", "aluminum", "brass", "copper", "gold", "iron", "lead",
                            "mercury", "platinum", "silver", "titanium"));
    // A complexIor is the one accepted source, which fits the graph tests that connect its
    // outValue to ior.
    for (const char* type : {"glass", "water"})
        EXPECT_THAT(acceptedTypes(def(type), "ior"), ElementsAre("complexIor")) << type;
    // Input handles taken from a definition answer presentation data such as precision, step,
    // label and help just as those of a node do.
    const Input ior = Node(def("water")).findInput("ior");
    EXPECT_EQ(ior.precision(), 4u);
    EXPECT_DOUBLE_EQ(ior.step(), 0.05);
    EXPECT_EQ(std::string(ior.label("en").buf()), "IOR");
    EXPECT_EQ(std::string(ior.help("en").buf()),
              "The index of refraction of the surface (affects both reflection & refraction).");
    // Units and precision affect how the value is shown; the default of 40 checked above is
    // already in percent.
    const Input roughness = Node(def("polypropylene")).findInput("roughness");
    EXPECT_EQ(roughness.precision(), 2u);
    EXPECT_EQ(std::string(roughness.units().buf()), "%");
    EXPECT_EQ(std::string(roughness.help("en").buf()), "The roughness of the surface.");
}

// The quick material is the one a user places: visible, with a group per type to show.
TEST_F(CoreDefsFixture, QuickMaterialShowsAGroupPerType) {
    const Node quick(def("quickMaterial"));
    EXPECT_FALSE(def("quickMaterial")->isInternal());
    EXPECT_EQ(std::string(quick.label("en").buf()), "Quick");
    EXPECT_EQ(quick.findOutput("outColor").type(), AttrType_Rgba);
    // One input may be listed under several headers: color is in each group after "Quick" and
    // roughness is shared by several, whereas the indices are separate inputs (glassIor, gemIor,
    // liquidIor) with defaults of their own.
    EXPECT_THAT(
        layoutText("quickMaterial"),
        ElementsAre("Name", "Common opacity priority id normal bevel", "Quick type",
                    "Diffuse color topcoat", "Plastic color roughness specularity translucence",
                    "Ceramic color roughness specularity translucence",
                    "Metal color roughness metalAnisotropy metalRotation topcoat",
                    "Glass color roughness glassIor glassDepth", "Gem gemType  color gemIor",
                    "ArchGlass color archGlassIor archGlassFilmWeight archGlassFilmColor",
                    "Liquid color liquidIor liquidDepth", "Emitter color emitterUnit emitterEnergy",
                    "Leaf color roughness specularity translucence leafHue leafSaturation"));
    // The order of the choices differs from that of the groups above: metal is second here, but
    // its group follows Plastic and Ceramic. Neither list can be derived from the other.
    EXPECT_THAT(enumTexts(def("quickMaterial"), "type"),
                ElementsAre("diffuse", "metal", "plastic", "ceramic", "glass", "gem", "archGlass",
                            "liquid", "emitter", "leaf"));
    const Input unit = quick.findInput("emitterUnit");
    // The unit is fetched by position, so inserting one ahead of it breaks this check. The label
    // contains a superscript two, so the comparison also relies on the same text encoding on both
    // sides.
    EXPECT_EQ(std::string(unit.enumItem(3).label("en").buf()), "Luminance - Nit (lm/m²sr)");
    EXPECT_EQ(std::string(unit.label("en").buf()), "Unit");
    // The depth is shown in decimetres, and the four digits of precision leave room for small
    // values.
    const Input depth = quick.findInput("liquidDepth");
    EXPECT_EQ(std::string(depth.units().buf()), "dm");
    EXPECT_EQ(depth.precision(), 4u);
    EXPECT_EQ(std::string(depth.help("en").buf()),
              "The depth at which color will visibly match the specified transmittance color.");
    EXPECT_THAT(acceptedTypes(def("quickMaterial"), "gemIor"), ElementsAre("complexIor"));
    // The emitter rows are here to keep both energies at 1000, so the quick material and the node
    // it is named after start from the same default.
    for (const DefRow& row : {
             DefRow{"quickMaterial", kSmartBases, "color", AttrType_Rgba, "0.5776 0.5776 0.5776 1"},
             DefRow{"quickMaterial", kSmartBases, "translucence", AttrType_Real, "0.25"},
             DefRow{"quickMaterial", kSmartBases, "gemType", AttrType_String, "diamond"},
             DefRow{"quickMaterial", kSmartBases, "glassIor", AttrType_Real, "1.51"},
             DefRow{"quickMaterial", kSmartBases, "emitterEnergy", AttrType_Real, "1000"},
             DefRow{"emitter", "node material", "unit", AttrType_String, "lumen"},
             DefRow{"emitter", "node material", "energy", AttrType_Real, "1000"},
         })
        expectDefRow(scene(), row);
}

// The file-based materials are placed by the user: labelled, explained and laid out.
TEST_F(CoreDefsFixture, FileMaterialsShowTheirPathsAndGroups) {
    // Adjacent literals join into one string, so the space at the end of "aniso " is what
    // separates it from "anisoRotation". The double space after "ext" is again an unnamed item.
    EXPECT_THAT(
        layoutText("pbr"),
        ElementsAre("Name", "Common opacity priority id normal bevel",
                    "PBR dir file ext  specularity variation interpolation borderColor",
                    "Normals normalStrength normalFlipRed normalFlipGreen",
                    "Mapping uvCoord rgbXform projection space xform",
                    "Channel Files opacity color roughness metallic specular glossiness aniso "
                    "anisoRotation bump normal displacement emission scattering ao"));
    // The reference material offers a node or a file path in one group, parted by an unnamed item.
    EXPECT_THAT(layoutText("refMaterial"),
                ElementsAre("Name", "Common opacity priority id normal bevel",
                            "Reference node  dir file ext"));
    // Unlike the simple materials, these must not be internal, and each needs a help text; its
    // wording is left open.
    for (const char* type : {"pbr", "refMaterial"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(def(type)->isInternal());
        EXPECT_FALSE(std::string(Node(def(type)).help("en").buf()).empty());
    }
    EXPECT_EQ(std::string(Node(def("pbr")).label("en").buf()), "PBR");
    EXPECT_EQ(std::string(Node(def("refMaterial")).label("en").buf()), "Reference Material");
    EXPECT_EQ(std::string(Node(def("pbr")).findInput("normalFlipGreen").label("en").buf()),
              "Flip Green");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
